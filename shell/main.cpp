// tovk: the program's entry. No command-line arguments are read.
#include "shell/program.h"

int main(int argc, char** argv) { return tovk::RunProgram(argc, argv); }
