#include "data/gui/guard.h"

#include <QApplication>

#include "data/user_interaction.h"

namespace tovk {

void ShowUnexpectedError() noexcept {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    try {
        ShowInfo(kUnexpectedErrorText, "提示");
    } catch (...) {
        // The message itself failed: nothing more can be said.
    }
}

void RunGuarded(const std::function<void()>& work) noexcept {
    try {
        work();
    } catch (...) {
        ShowUnexpectedError();
    }
}

}  // namespace tovk
