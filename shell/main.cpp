// tovk: the program's entry. No command-line arguments are read.
#include "data/memory_tuning.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    tovk::TuneAllocatorForLargeProjects();
    return tovk::RunProgram(argc, argv);
}
