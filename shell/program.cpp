#include "shell/program.h"

#include <QApplication>
#include <QPrinter>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "checking/check_intf.h"
#include "reports/data/run_report.h"
#include "reports/disc/burner/libburn_disc_burner.h"
#include "reports/engine/report_dialogs.h"
#include "reports/engine/report_engine.h"
#include "data/cgs.h"
#include "data/globals.h"
#include "data/gui/fonts.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/gui/program_icon.h"
#include "data/gui/qtuserinteraction.h"
#include "data/gui/translations.h"
#include "data/services.h"
#include "shell/mainwindow.h"
#include "shell/singleinstance.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "shell/startup_password.h"

namespace tovk {

namespace {

// With TOVK_REPORT_STARTUP set, one line on stdout once the main window is shown,
// so that tests of the real program can see the side and the title it started with.
void ReportStartup() {
    if (qEnvironmentVariableIsEmpty("TOVK_REPORT_STARTUP")) return;
    std::string line = std::string("started side=") + (g_SetInfo.TenderSide ? "tendering" : "bidding") +
                       " checks=" + (g_CheckManager && g_CalculatorManager ? "ready" : "none") +
                       " title=" + AppTitle() + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

// The application with the last-resort error handler: an exception that a command's
// own guard did not catch ends that event's handling with the program's error
// message instead of crossing the event loop.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            RunGuarded("notify", [] { throw; });
            return false;
        }
    }
};

// The check and calculator managers with their rules and calculators exist from
// before the main window to after the last window.
struct CheckManagersScope {
    CheckManagersScope() { InitCheckManagers(); }
    ~CheckManagersScope() { FreeCheckManagers(); }
    CheckManagersScope(const CheckManagersScope&) = delete;
    CheckManagersScope& operator=(const CheckManagersScope&) = delete;
};

}  // namespace

int RunProgram(int argc, char** argv, const ProgramOptions& options) {
    RegisterCgsClasses();

    SingleInstanceLock lock;
    std::string lockError;
    const SingleInstanceLock::Result locked = lock.Acquire(&lockError);
    if (locked == SingleInstanceLock::Result::HeldElsewhere) return 0;

    TApplication app(argc, argv);
    InstallFontSubstitutions();
    InstallQtTranslations();
    QtUserInteraction ui;
    SetUserInteraction(&ui);
    struct Uninstall {
        ~Uninstall() { SetUserInteraction(nullptr); }
    } uninstall;

    // A start that cannot go on says why on stderr and in a message box, then ends.
    if (locked == SingleInstanceLock::Result::Failed) {
        ReportStartFailure("无法确认程序是否已在运行，程序无法启动：" + lockError);
        return 1;
    }
    if (!StartProgramFolder(ToUtf8(QCoreApplication::applicationDirPath()), kStartupArchivePassword)) return 1;
    InstallProgramIcon();

    auto splash = std::make_unique<Tfm_start>();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(options.splashWait);

    CheckManagersScope checks;
    // Reports preview in the report engine's windows; the check window's 预览 runs
    // the check report of its project; the burn and batch-print dialogs work on the
    // drives through libburn, and on the image file of Setting.ini when it names one.
    QtReportUi reportUi;
    ReportEngine reportEngine(reportUi);
    ProgramServices services;
    services.reportRunner = &reportEngine;
    services.runCheckReport = [](IChildD* child, TYQDataBase* data) {
        TPrintReport::Create(child, data).RunCheckReport();
    };
    services.makeDiscBurner = [] { return MakeProgramDiscBurner(g_AppPath); };
    const ServicesScope servicesScope(std::move(services));
    TfrmMain main;
    main.showMaximized();
    splash.reset();
    QTimer::singleShot(0, &main, &ReportStartup);
    return app.exec();
}

}  // namespace tovk
