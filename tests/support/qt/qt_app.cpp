#include "tests/support/qt/qt_app.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tovk::testing {

QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "tovk-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            // mkdtemp makes the folder with mode 0700, as Qt wants it.
            static std::string runtime = (std::filesystem::temp_directory_path() / "tovk-test-XXXXXX").string();
            if (::mkdtemp(runtime.data())) {
                qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
                std::atexit([] {
                    std::error_code ec;
                    std::filesystem::remove_all(runtime, ec);
                });
            }
        }
        return new QApplication(argc, argv);
    }();
    return *app;
}

void ClearExitRequest() {
    // With the flag set a loop returns -1 before it processes anything; without it
    // this one ends at its own timer.
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
    if (probe.exec() != -1) return;
    // exec() clears the flag as it starts and again as it returns.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

}  // namespace tovk::testing
