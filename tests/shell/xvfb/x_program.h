#pragma once
// The program as the Xvfb roads run it: a program folder of the test's own, copied
// from the staged one, the real message boxes, the check managers and the report
// engine. Made at the start of a test, after TestApp(); the test asserts Ready()
// and hands Services() (or services of its own) to a ServicesScope.
#include <filesystem>
#include <string>

#include "checking/check_intf.h"
#include "checking/ui/check_window.h"
#include "data/globals.h"
#include "data/gui/qtuserinteraction.h"
#include "data/services.h"
#include "reports/data/run_report.h"
#include "reports/engine/report_dialogs.h"
#include "reports/engine/report_engine.h"
#include "tests/support/globals_guard.h"
#include "tests/support/temp_dir.h"

namespace tovk::testing {

// The staged program folder copied into a test's own folder, less the executable,
// the help, the exchange library and the start-up archive, which the Xvfb roads do
// not read: the roads then write their settings and documents beside the copy.
inline void CopyProgramFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == "tovk" || name == "help" || name == "libTOVK.so" || name == "setinfo") continue;
        fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}

class XProgram {
public:
    XProgram() {
        ready_ = InitApplicationPaths(dir_.path().string());
        if (ready_) CopyProgramFolder(TOVK_DIST_DIR, dir_.path());
        SetUserInteraction(&ui_);
        InitCheckManagers();
    }
    ~XProgram() {
        delete g_CheckWindow.data();
        FreeCheckManagers();
        SetUserInteraction(nullptr);
    }
    XProgram(const XProgram&) = delete;
    XProgram& operator=(const XProgram&) = delete;

    // Whether the program folder was set up.
    bool Ready() const { return ready_; }
    // The program folder.
    const TempDir& Dir() const { return dir_; }

    // The program's services: reports through the engine, the check report printed.
    ProgramServices Services() {
        ProgramServices program;
        program.reportRunner = &engine_;
        program.runCheckReport = [](IChildD* child, TYQDataBase* data) {
            TPrintReport::Create(child, data).RunCheckReport();
        };
        return program;
    }

private:
    GlobalsGuard globals_;
    TempDir dir_;
    bool ready_ = false;
    QtUserInteraction ui_;
    QtReportUi reportUi_;
    ReportEngine engine_{reportUi_};
};

}  // namespace tovk::testing
