#pragma once
// The program sequence of tovk:
//   single-instance lock (a second instance ends at once, silently, exit code 0)
//   -> QApplication -> InitApplicationPaths and the start-up archive
//   -> splash shown and painted -> a wait without event processing
//   -> main window -> splash freed -> event loop -> lock released.
// A start that cannot go on (no lock, no work folder, an unreadable start-up
// archive) ends after its message, on stderr and in a message box: exit code 1.
#include <chrono>

namespace tovk {

struct ProgramOptions {
    std::chrono::milliseconds splashWait{1000};
};

int RunProgram(int argc, char** argv, const ProgramOptions& options = {});

}  // namespace tovk
