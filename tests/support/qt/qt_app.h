#pragma once
// The one QApplication of a widget test executable, created on first use (offscreen
// unless QT_QPA_PLATFORM says otherwise, and with a private runtime folder unless
// XDG_RUNTIME_DIR names one). Call it from each fixture's SetUp.
class QApplication;

namespace tovk::testing {
QApplication& TestApp();
}  // namespace tovk::testing
