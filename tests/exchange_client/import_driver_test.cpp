// The import driver over a whole project: order of the kinds, progress texts, and a
// failing kind leaving the project as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "data/database.h"
#include "data/globals.h"
#include "exchange_client/import_run.h"
#include "tests/exchange_client/fake_server.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/project_builder.h"
#include "tests/support/temp_dir.h"

namespace tovk::testing {
namespace {

// A project with one row in every table (two bill rows with sub-rows in JZGC).
std::unique_ptr<TYQDataBase> PopulatedProject(const TempDir& dir) {
    auto db = TYQDataBase::Create((dir / "ATemp.dat").string());
    for (int i = 0; i < TYQDataBase::kTableCount; ++i) {
        TDataList& t = db->TableAt(i);
        t.Add();
        std::memset(t.Item(0)->Data() + 20, 'a' + i, 8);  // something distinctive after UID and lock
    }
    AddBill(db->JZGC(), 1, "8", 6)->Rate = 3;
    AddBill(db->JZGC(), 2, "10", 13);
    db->JZGC().Items(2)->DEHL().Add();
    db->JZGC().Items(2)->DEQF().Add();
    AddRow(db->QTXM(), 3, 6)->Price = 5;
    AddRow(db->ZYCL(), 4, 6)->Price = 6;
    return db;
}

std::vector<std::string> AllTableBytes(TYQDataBase& db) {
    std::vector<std::string> out;
    for (int i = 0; i < TYQDataBase::kTableCount; ++i) out.push_back(TableBytes(db.TableAt(i)));
    return out;
}

// Compares table by table, naming the tables that differ (not their bytes).
void ExpectSameTables(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                      std::initializer_list<std::string_view> skip = {}) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        std::string_view code = TYQDataBase::CodeAt(static_cast<int>(i));
        if (std::find(skip.begin(), skip.end(), code) != skip.end()) continue;
        EXPECT_TRUE(actual[i] == expected[i]) << "table " << code << " differs";
    }
}

// A file for the project above: rows in every temporary table the import reads.
void FillFile(FakeServer& s) {
    s.Add("JBXX", {{"UID", std::string("")}, {"Variable", std::string("YSSoftCode")}, {"Content", std::string("S1")}});
    s.Add("JZBF", {{"UID", UidText(1)}, {"Type", std::string("8")}, {"Rate", 9.0}});
    int32_t norm = s.Add("JZBF", {{"UID", UidText(10)}, {"Type", std::string("10")}});
    s.Add("JZBF_DEHL", {{"UID", UidText(11)}, {"Code", std::string("R")}}, norm);
    s.Add("JDBF", {{"UID", UidText(12)}, {"Type", std::string("1")}});
    s.Add("QTXM", {{"UID", UidText(3)}, {"Price", 7.0}});
    s.Add("QTXM", {{"UID", UidText(13)}, {"Name", std::string("新")}});
    s.Add("GCHZ", {{"UID", UidText(14)}, {"Total", 1.0}});
    s.Add("ZYCL", {{"UID", UidText(4)}, {"Price", 8.0}});
    for (const char* t : {"LXXM", "CJHZ", "JGCL", "JGJX", "PHB", "PHB_CL", "JXTB", "JXTB_CL", "FDJ", "SDJ", "DDJ",
                          "SSL", "SSLGX"})
        s.Add(t, {{"UID", UidText(20)}, {"Code", std::string("c")}});
}

TEST(ImportRun, KindsInOrderWithTheirProgressTexts) {
    TempDir dir;
    GlobalsGuard globals;
    g_SetInfo.TenderSide = false;
    auto db = PopulatedProject(dir);
    FakeServer s;
    FillFile(s);
    FakeInteraction ui;
    TImport(*db, &s).Run();
    EXPECT_EQ(s.References(), 0u);
    // Handles: the JBXX row is 1, the JZBF rows 2 and 3, the norm resource 4, the JDBF row 5.
    EXPECT_EQ(s.Calls(), (std::vector<std::string>{
                             "JBXX 0", "JZBF 0", "JZBF_DEHL 3", "JZBF_DEQF 3", "JDBF 0", "JDBF_DEHL 5",
                             "JDBF_DEQF 5", "JSBF 0", "CSXM 0", "QTXM 0", "LXXM 0", "GCHZ 0", "ZYCL 0", "CJHZ 0", "JGCL 0", "JGJX 0", "PHB 0",
                             "PHB_CL 0", "JXTB 0", "JXTB_CL 0", "FDJ 0", "SDJ 0", "DDJ 0", "SSL 0", "SSLGX 0"}));
    EXPECT_EQ(ui.Log(), (std::vector<std::string>{
                            "SetProgressText 正在导入基本信息.....", "SetProgressText 正在导入分部分项.....",
                            "SetProgressText 正在导入分部分项.....", "SetProgressText 正在导入分部分项.....",
                            "SetProgressText 正在导入分部分项.....", "SetProgressText 正在导入其他项目.....",
                            "SetProgressText 正在导入零星项目.....", "SetProgressText 正在导入工程汇总.....",
                            "SetProgressText 正在导入主要材料.....", "SetProgressText 正在导入甲供材料.....",
                            "SetProgressText 正在导入甲供机械.....", "SetProgressText 正在导入配合比.....",
                            "SetProgressText 正在导入配合比材料.....", "SetProgressText 正在导入机械台班.....",
                            "SetProgressText 正在导入机械台班材料....."}));
    EXPECT_EQ(g_PrjAttri.SoftCode, "S1");
    EXPECT_EQ(UidNumbers(db->JZGC()), (std::vector<uint32_t>{1, 10}));
    EXPECT_EQ(db->JZGC().Rec(0)->Rate, 9.0);
    EXPECT_EQ(UidNumbers(db->QTXM()), (std::vector<uint32_t>{0, 3, 13}));
    EXPECT_EQ(db->ZYCL().Rec(1)->Price, 8.0);
    EXPECT_EQ(db->PHBCL().Count(), 1);
    EXPECT_EQ(db->FLSZ().Count(), 1);  // fee settings are not exchanged
}

TEST(ImportRun, QTXMVariantFollowsTheSwitch) {
    for (bool quantities : {false, true}) {
        TempDir dir;
        GlobalsGuard globals;
        g_SetInfo.TenderSide = true;
        g_IsImportQTXMQuantities = quantities;
        auto db = TYQDataBase::Create((dir / "ATemp.dat").string());
        FakeServer s;
        s.Add("QTXM", {{"UID", UidText(1)}, {"Quantity", std::string("3")}, {"Variable", std::string("V")}});
        TImport(*db, &s).Run();
        ASSERT_EQ(db->QTXM().Count(), 1);
        EXPECT_EQ(db->QTXM().Rec(0)->Quantity.get(), quantities ? "" : "3");
    }
}

// A failure in any kind puts every table and SoftCode back, byte for byte.
TEST(ImportRun, FailureLeavesTheProjectAsItWas) {
    for (int failAt : {1, 5, 12, 21}) {
        for (bool tender : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "call " << failAt << (tender ? " tendering" : " bidding"));
            TempDir dir;
            GlobalsGuard globals;
            g_SetInfo.TenderSide = tender;
            g_PrjAttri.SoftCode = "old";
            auto db = PopulatedProject(dir);
            std::vector<std::string> before = AllTableBytes(*db);
            TDataItem* firstBill = db->JZGC().Item(0);
            FakeServer s;
            FillFile(s);
            s.FailAtCall(failAt);
            EXPECT_THROW(TImport(*db, &s).Run(), std::runtime_error);
            ExpectSameTables(AllTableBytes(*db), before);
            EXPECT_EQ(db->JZGC().Item(0), firstBill);  // the very same rows, not copies
            EXPECT_EQ(g_PrjAttri.SoftCode, "old");
            EXPECT_EQ(s.References(), 0u);
        }
    }
}

TEST(ImportRun, BadIdentityFailsAndRestores) {
    TempDir dir;
    GlobalsGuard globals;
    g_SetInfo.TenderSide = false;
    auto db = PopulatedProject(dir);
    std::vector<std::string> before = AllTableBytes(*db);
    FakeServer s;
    FillFile(s);
    s.Add("GCHZ", {{"UID", std::string("{00000000-0000-0000-0000-00000000000}")}});
    EXPECT_THROW(TImport(*db, &s).Run(), ConvertError);
    ExpectSameTables(AllTableBytes(*db), before);
}

// Importing the same file twice gives the project of one import (new rows carry the
// file's identities, so nothing differs).
TEST(ImportRun, SecondImportOfTheSameFileChangesNothing) {
    for (bool tender : {false, true}) {
        TempDir dir;
        GlobalsGuard globals;
        g_SetInfo.TenderSide = tender;
        auto db = PopulatedProject(dir);
        FakeServer s;
        FillFile(s);
        TImport(*db, &s).Run();
        std::vector<std::string> once = AllTableBytes(*db);
        TImport(*db, &s).Run();
        // mix-ratio and machine-shift materials get fresh identities on every import
        ExpectSameTables(AllTableBytes(*db), once, {"PHBCL", "JXTBCL"});
    }
}

}  // namespace
}  // namespace tovk::testing
