#include "shell/program.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "data/archive.h"
#include "data/cgs.h"
#include "data/globals.h"
#include "data/gui/fonts.h"
#include "data/gui/qtext.h"
#include "data/gui/qtuserinteraction.h"
#include "shell/mainwindow.h"
#include "shell/singleinstance.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "shell/startup_password.h"

namespace tovk {

namespace {

void ErrorLine(const std::string& text) {
    std::fputs(("tovk: " + text + "\n").c_str(), stderr);
    std::fflush(stderr);
}

// With TOVK_REPORT_STARTUP set, one line on stdout once the main window is shown,
// so that tests of the real program can see the side and the title it started with.
void ReportStartup() {
    if (qEnvironmentVariableIsEmpty("TOVK_REPORT_STARTUP")) return;
    std::string line = std::string("started side=") + (g_SetInfo.TenderSide ? "tendering" : "bidding") +
                       " title=" + AppTitle() + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

// The start-up procedure: folders, then the start-up archive into the work folder.
bool InitProgramFolder(const std::string& appDir) {
    if (!InitApplicationPaths(appDir)) {
        ErrorLine("无法建立工作目录 " + g_WorkPath);
        return false;
    }
    const std::string archive = g_AppPath + "setinfo";
    std::error_code ec;
    if (!std::filesystem::exists(archive, ec)) return true;
    std::string error;
    switch (UnpackStartupArchive(archive, g_WorkPath, kStartupArchivePassword, &error)) {
        case StartupArchiveStatus::Extracted:
        case StartupArchiveStatus::NoEntries:
            return true;
        case StartupArchiveStatus::Failed:
            break;
    }
    ErrorLine("无法解开启动设置文件 setinfo" + (error.empty() ? std::string() : "：" + error));
    return false;
}

}  // namespace

int RunProgram(int argc, char** argv, const ProgramOptions& options) {
    RegisterCgsClasses();

    SingleInstanceLock lock;
    std::string lockError;
    switch (lock.Acquire(&lockError)) {
        case SingleInstanceLock::Result::Acquired:
            break;
        case SingleInstanceLock::Result::HeldElsewhere:
            return 0;
        case SingleInstanceLock::Result::Failed:
            ErrorLine(lockError);
            return 1;
    }

    QApplication app(argc, argv);
    InstallFontSubstitutions();
    QtUserInteraction ui;
    SetUserInteraction(&ui);
    struct Uninstall {
        ~Uninstall() { SetUserInteraction(nullptr); }
    } uninstall;

    if (!InitProgramFolder(ToUtf8(QCoreApplication::applicationDirPath()))) return 1;

    auto splash = std::make_unique<Tfm_start>();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(options.splashWait);

    TfrmMain main;
    main.show();
    splash.reset();
    QTimer::singleShot(0, &main, &ReportStartup);
    return app.exec();
}

}  // namespace tovk
