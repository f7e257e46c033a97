#include "data/gui/guard.h"

#include <QApplication>

#include <exception>
#include <string>

#include "data/globals.h"
#include "data/user_interaction.h"

namespace tovk {

namespace {

// The log line of a failed command: its name and what failed, on one line.
std::string FailureLine(std::string_view command, std::string_view what) {
    std::string line(command);
    line += ": ";
    for (char c : what) line += (c == '\r' || c == '\n') ? ' ' : c;
    return line;
}

void Fail(std::string_view command, std::string_view what) noexcept {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    try {
        // Without a program folder (before start-up has fixed it) there is no log.
        if (!g_AppPath.empty()) AppendLog(FailureLine(command, what));
    } catch (...) {
        // The log cannot be written: the message still says that the command failed.
    }
    try {
        ShowInfo(kUnexpectedErrorText, "提示");
    } catch (...) {
        // The message itself failed: nothing more can be said.
    }
}

}  // namespace

void RunGuarded(std::string_view command, const std::function<void()>& work) noexcept {
    try {
        work();
    } catch (const std::exception& e) {
        Fail(command, e.what());
    } catch (...) {
        Fail(command, "未知异常");
    }
}

}  // namespace tovk
