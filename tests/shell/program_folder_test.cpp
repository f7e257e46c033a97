// The staged program folder of each side holds every file the program reads on its
// way from start to a saved, checked and printed project, and each of them parses:
// the settings, the new-project templates, the check rules, the report folders, the
// pictures and the start-up archive, which gives the folder's side.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QTextDocument>

#include <filesystem>
#include <string>
#include <vector>

#include "checking/check_config.h"
#include "data/base/ini_file.h"
#include "data/base/posix_file.h"
#include "data/globals.h"
#include "data/grid_store.h"
#include "data/grid_template.h"
#include "exchange_interfaces/library_exports.h"
#include "data/gui/rtf.h"
#include "reports/data/report_base.h"
#include "shell/document/child_pages.h"
#include "shell/document/grid_defs.h"
#include "shell/mainwindow.h"
#include "shell/startup.h"
#include "shell/startup_password.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
namespace fs = std::filesystem;

TEST(ProgramFolder, EachSideHoldsEveryFileItReadsAndEachParses) {
    tovk::testing::TestApp();
    struct Side {
        const char* dist;
        bool tender;
    } sides[] = {{TOVK_DIST_DIR, true}, {TOVK_DIST_BIDDING_DIR, false}};
    // Settings with one section each must hold (a file that fails to load or lacks
    // its section is as good as missing).
    const std::pair<const char*, const char*> settings[] = {
        {"GridColumns.ini", "DataViewjbxx"}, {"MenuSet.ini", "Zb_initialize"}, {"Config.ini", "Maintenance"},
        {"Setting.ini", "Set"},              {"Version.ini", "SoftVersion"},   {"费率设置.ini", "FlszItems"},
    };
    const std::pair<const char*, const char*> templates[] = {
        {"基本信息.JBXX", "DataViewjbxx"},    {"费率设置.FL", "DataViewflsz"},   {"工程汇总.GCHZ", "DataViewgchz"},
        {"其他项目.QTXM", "DataViewqtxm"},    {"零星工作项目.LXXM", "DataViewlxxm"},
    };
    for (const Side& side : sides) {
        SCOPED_TRACE(side.dist);
        const fs::path dist(side.dist);
        // The exchange library that each side loads from its own folder for every
        // import and export.
        const fs::path library = dist / std::string(kLibraryFileName);
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        const auto abi = reinterpret_cast<AbiVersionProc>(dlsym(handle, kAbiVersionExport));
        EXPECT_TRUE(abi != nullptr && abi() == kTovkAbiVersion);
        dlclose(handle);
        for (const auto& [file, section] : settings) {
            const IniFile ini(dist / file);
            EXPECT_TRUE(ini.Loaded()) << file;
            EXPECT_TRUE(ini.SectionExists(section)) << file << " [" << section << "]";
        }
        for (const auto& [file, grid] : templates) {
            const GridDef* def = FindGridDef(grid);
            ASSERT_TRUE(def) << grid;
            GridStore store(def->name);
            for (const GridColumnDef& c : def->columns) store.AddColumn(GridColumn{.name = c.name, .caption = c.caption});
            std::string error;
            EXPECT_TRUE(ReadGridTemplateFile(dist / "模板数据" / file, store, &error)) << file << ": " << error;
            EXPECT_GT(store.RowCount(), 0) << file;
        }
        QTextDocument notes;
        std::string bytes, error;
        ASSERT_TRUE(ReadWholeFile(dist / "模板数据/招标说明.rtf", bytes));
        EXPECT_TRUE(ReadRtf(bytes, notes, &error)) << error;
        EXPECT_FALSE(notes.toPlainText().trimmed().isEmpty());

        for (const char* rules : {"Rule/招标", "Rule/投标", "RuleSpecial/招标", "RuleSpecial/投标"}) {
            const auto config = TCheckRW::LoadCheckConfig((dist / rules / "CheckConfig.XML").string());
            ASSERT_TRUE(config) << rules;
            EXPECT_GT(config->Count(), 0) << rules;
        }
        for (std::string_view folder : {kTenderReportFolder, kBidReportFolder, kCheckReportFolder})
            EXPECT_FALSE(ListReportTemplates((dist / folder).string()).empty()) << folder;

        // The pictures: the main window's background, one for each toolbar command and
        // the navigation tree's two.
        std::vector<std::string> pictures = {"backpic.bmp", kTreeRootPicture, kTreePagePicture};
        for (const MainItem& item : MainItems())
            if (item.place == MainItem::Place::Toolbar && item.kind == MainItem::Kind::Action)
                pictures.push_back(std::string(item.name) + ".png");
        for (const std::string& picture : pictures) {
            const QImage image(QString::fromStdString((dist / "工程资源" / picture).string()));
            EXPECT_FALSE(image.isNull()) << picture;
        }

        // The start-up archive opens with the program's password and holds the splash
        // picture and the settings naming the folder's side.
        tovk::testing::GlobalsGuard globals;
        tovk::testing::TempDir app;
        fs::copy_file(dist / "setinfo", app / "setinfo");
        std::string message;
        ASSERT_TRUE(StartProgramFolder(app.path().string(), kStartupArchivePassword, &message)) << message;
        EXPECT_FALSE(TakeStartFiles().empty());
        EXPECT_EQ(g_SetInfo.TenderSide, side.tender);
    }
}
