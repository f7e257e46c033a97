// The binding to the exchange library, against stand-in libraries: loading, binding,
// releasing and unloading, the progress window, g_Busy, and what a failure leaves.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/globals.h"
#include "exchange_client/library_binding.h"
#include "exchange_interfaces/library_exports.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/project_builder.h"
#include "tests/support/temp_dir.h"

namespace {
// What the stand-in libraries report, with g_Busy at that moment.
std::vector<std::string> g_probes;
}  // namespace

// Uses C linkage and default visibility so that a library loaded at run time can find this symbol
// by its plain name in the test executable. The value follows the event name, and " busy" is added
// only while g_Busy is set: event "exterior" with value 0 during an import is recorded as
// "exterior 0 busy".
extern "C" __attribute__((visibility("default"))) void tovk_fake_probe(const char* event, long value) {
    g_probes.push_back(std::string(event) + " " + std::to_string(value) + (tovk::g_Busy ? " busy" : ""));
}

namespace tovk::testing {
namespace {

namespace fs = std::filesystem;

// A program folder holding the given stand-in library (none for ""), a leftover
// temporary database and a project.
struct ProgramFolder {
    // Members are destroyed in reverse order, so the database goes first, then the globals guard,
    // and the folder last. The guard is also built before the constructor body changes any global;
    // keep this order.
    TempDir dir;
    GlobalsGuard globals;
    std::unique_ptr<TYQDataBase> db;

    explicit ProgramFolder(const std::string& variant) {
        if (!variant.empty())
            fs::copy_file(fs::path(TOVK_FAKE_LIBRARY_DIR) / variant / std::string(kLibraryFileName),
                          dir / std::string(kLibraryFileName));
        // Tells success from failure later: the import tests expect this file to be gone after a
        // successful import and still there after a failed one.
        WriteBytes(dir / std::string(kTempDatabaseName), "temp");
        g_AppPath = dir.path().string() + "/";
        g_SetInfo.TenderSide = false;
        g_PrjAttri.SoftCode = "old";
        db = TYQDataBase::Create((dir / "ATemp.dat").string());
        // Lock 6 is open to imports on the bidding side chosen above, so the basic information row
        // and the bill row can take values from the library. The rate 1.0 differs from the 2.5
        // expected after a successful import.
        AddRow(db->JBXX(), 3, 6);
        AddBill(db->JZGC(), 1, "8", 6)->Rate = 1.0;
        AddRow(db->PHB(), 2, 11);
        // The probe list is global and outlives each folder, so it is emptied here to keep one
        // case's events out of the next.
        g_probes.clear();
    }
    bool TempDatabaseLeft() const { return fs::exists(dir / std::string(kTempDatabaseName)); }
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking does
    // not load it. A handle obtained this way adds a reference, which dlclose must drop, or the
    // check itself would keep the library loaded.
    bool LibraryStillLoaded() const {
        void* h = dlopen((dir / std::string(kLibraryFileName)).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h) dlclose(h);
        return h != nullptr;
    }
};

TEST(ImportXML, Variants) {
    const std::vector<std::string> shown = {"ShowProgress 正在查询接口..... 100", "SetProgressText 正在准备数据.......",
                                            "StepProgress 5"};
    struct Case {
        const char* variant;
        bool result;
        std::vector<std::string> probes;
        bool progress;  // the window was shown (and closed)
        const char* message = nullptr;  // the whole message, when the case pins it
    };
    // The probes show how far each import got. With "oldabi" the library is loaded and unloaded
    // but no window appears, while "noexport" shows the window yet never reaches the exterior
    // call. With no library at all nothing is reported.
    const Case cases[] = {
        {"ok", true, {"exterior 0 busy", "server 0 busy", "unload 0 busy"}, true},
        {"noexport", false, {"unload 0 busy"}, true},
        {"null", false, {"exterior 0 busy", "unload 0 busy"}, true},
        {"noiface", false, {"exterior 0 busy", "unload 0 busy"}, true},
        {"fail", false, {"exterior 0 busy", "unload 0 busy"}, true, "the file is not XML"},
        // The server's failed call ends the import with the server's reason.
        {"fail_kind5", false, {"exterior 0 busy", "server 0 busy", "unload 0 busy"}, true, "server failure"},
        {"oldabi", false, {"unload 0 busy"}, false, "无法加载交换接口库“libTOVK.so”"},
        {"", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        ProgramFolder folder(c.variant);
        std::vector<std::string> before;
        for (int i = 0; i < TYQDataBase::kTableCount; ++i) before.push_back(TableBytes(folder.db->TableAt(i)));
        FakeInteraction ui;
        std::string message;
        g_Busy = false;
        EXPECT_EQ(TImportXML::Import(*folder.db, (folder.dir / "file.xml").string(), &message), c.result) << message;
        EXPECT_FALSE(g_Busy);
        EXPECT_EQ(g_probes, c.probes);
        EXPECT_FALSE(folder.LibraryStillLoaded());
        EXPECT_EQ(folder.TempDatabaseLeft(), !c.result);
        if (!c.progress) {
            EXPECT_TRUE(ui.Log().empty());
        } else {
            ASSERT_GE(ui.Log().size(), 2u);
            EXPECT_EQ(ui.Log().front(), shown.front());
            EXPECT_EQ(ui.Log().back(), "CloseProgress");
            EXPECT_FALSE(ui.ProgressShown());
        }
        if (c.result) {
            EXPECT_EQ(g_PrjAttri.SoftCode, "FAKE");
            // Still one row, now with rate 2.5 instead of 1.0: the existing item was priced and no
            // second one was added.
            EXPECT_EQ(folder.db->JZGC().Count(), 1);
            EXPECT_EQ(folder.db->JZGC().Rec(0)->Rate, 2.5);
            EXPECT_EQ(folder.db->PHB().Rec(0)->Code.get(), "P1");
            continue;
        }
        EXPECT_FALSE(message.empty());
        if (c.message) {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(g_PrjAttri.SoftCode, "old");
        // Compared inside EXPECT_TRUE so that a mismatch prints the table's code rather than its
        // raw bytes.
        for (int i = 0; i < TYQDataBase::kTableCount; ++i)
            EXPECT_TRUE(TableBytes(folder.db->TableAt(i)) == before[static_cast<size_t>(i)]) << TYQDataBase::CodeAt(i);
    }
}

TEST(ImportXML, ProgressTextsInOrder) {
    ProgramFolder folder("ok");
    FakeInteraction ui;
    ASSERT_TRUE(TImportXML::Import(*folder.db, "file.xml"));
    std::vector<std::string> log = ui.Log();
    // Six entries are needed: the five compared from the front, plus a separate closing one.
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5),
              (std::vector<std::string>{"ShowProgress 正在查询接口..... 100", "SetProgressText 正在准备数据.......",
                                        "StepProgress 5", "SetProgressText 准备导入数据......",
                                        "SetProgressText 正在导入基本信息....."}));
    EXPECT_EQ(log.back(), "CloseProgress");
}

TEST(ImportXML, BusyFlagComesBackAsItWas) {
    // Starting from true as well shows that the earlier value is restored, not merely cleared; the
    // failing variant checks this on the error path.
    for (bool before : {false, true}) {
        ProgramFolder folder("fail");
        g_Busy = before;
        EXPECT_FALSE(TImportXML::Import(*folder.db, "file.xml"));
        EXPECT_EQ(g_Busy, before);
        EXPECT_EQ(g_probes.front(), "exterior 0 busy");
    }
}

// Unlike an import, an export is expected to log nothing to the user interface, whether it
// succeeds or fails, and the target file must exist only after success.
TEST(ExportXML, ReportsTheLibrarysResult) {
    struct Case {
        const char* variant;
        bool result;
        bool written;
    };
    for (const Case& c : {Case{"ok", true, true}, Case{"fail", false, false}, Case{"noexport", false, false},
                          Case{"", false, false}}) {
        SCOPED_TRACE(c.variant);
        ProgramFolder folder(c.variant);
        FakeInteraction ui;
        fs::path target = folder.dir / "out.xml";
        EXPECT_EQ(TExportXML::Export(*folder.db, target.string()), c.result);
        EXPECT_EQ(fs::exists(target), c.written);
        EXPECT_TRUE(ui.Log().empty());
        EXPECT_FALSE(folder.LibraryStillLoaded());
        EXPECT_FALSE(g_Busy);
    }
}

}  // namespace
}  // namespace tovk::testing
