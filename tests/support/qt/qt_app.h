#pragma once
// The one QApplication of a widget test executable, created on first use (offscreen
// unless QT_QPA_PLATFORM says otherwise, and with a private runtime folder unless
// XDG_RUNTIME_DIR names one). Call it from each fixture's SetUp.
class QApplication;

namespace tovk::testing {
QApplication& TestApp();

// Puts the application's event loops back in order after QCoreApplication::exit was
// called outside exec() (a program that ends at its first show, say): Qt then keeps
// its thread flagged to quit, and every later event loop, each modal dialog's
// included, returns at once. Only exec() clears that flag, so when it is set one pass
// of exec(), left again at once, clears it. Call it when a test that may have ended
// the program is over.
void ClearExitRequest();
}  // namespace tovk::testing
