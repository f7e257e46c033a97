/*
 * Hands out one QApplication, built on the first call and shared by later ones.
 */
#include "support/qt_app.h"

#include <QApplication>

namespace tovk::testing {

QApplication& TestApp() {
    // QApplication keeps references to argc and argv, so both must outlive it.
    static int argc = 1;
    static char name[] = "tovk-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace tovk::testing
