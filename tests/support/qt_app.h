#pragma once
// The one QApplication of a widget test executable, created on first use (offscreen
// unless QT_QPA_PLATFORM says otherwise). Call it from each fixture's SetUp.
class QApplication;

namespace tovk::testing {
QApplication& TestApp();
}  // namespace tovk::testing
