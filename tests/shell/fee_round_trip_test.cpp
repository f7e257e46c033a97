// The fee rates of a new project through the main window with the shipped program
// files: New, the fee choices, Save, Close, Open and Save again keep every fee value,
// and the saved fee rows carry the integer ids that the norm rows' fee classes name,
// so the fee-rate check finds them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checking/check_base.h"
#include "checking/check_config.h"
#include "checking/check_intf.h"
#include "data/archive.h"
#include "data/base/ini_file.h"
#include "data/base/number.h"
#include "data/database.h"
#include "data/fielddefs.h"
#include "data/globals.h"
#include "data/grid_store.h"
#include "data/gui/inputdialog.h"
#include "data/gui/prjattrdialog.h"
#include "shell/document/childform.h"
#include "shell/mainwindow.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/project_builder.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeInteraction;
using tovk::testing::ProjectBuilder;
using tovk::testing::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFeeColumns[] = {"CxTLCFLSZ_Name", "CxTLCFLSZ_CSFS", "CxTLCFLSZ_CSFX", "CxTLCFLSZ_GLF",
                                       "CxTLCFLSZ_GF",   "CxTLCFLSZ_LR",   "CxTLCFLSZ_SJ",   "CxTLCFLSZ_FLID"};

// Every fee row's texts in the columns above.
std::vector<std::vector<std::string>> FeeRows(TfrmChild& child) {
    GridStore& s = *child.Store("DataViewflsz");
    std::vector<std::vector<std::string>> rows;
    for (TreeNode r = s.FirstRow(); r; r = s.NextRow(r)) {
        rows.emplace_back();
        // A rate shows as the catalogue's text ("6.0") before a save and as the stored
        // number ("6") after one: numbers are compared as numbers.
        for (const char* c : kFeeColumns) {
            const std::string text = s.CellText(r, s.FindColumnByName(c));
            const std::optional<double> number = ParseNumber(text);
            rows.back().push_back(number ? FormatNumber(*number) : text);
        }
    }
    return rows;
}

void SetContent(GridStore& jbxx, const char* name, const char* text) {
    const int n = jbxx.FindColumnByName("CxTLCName");
    for (TreeNode r = jbxx.FirstRow(); r; r = jbxx.NextRow(r))
        if (jbxx.CellText(r, n) == name) jbxx.SetCellText(r, jbxx.FindColumnByName("CxTLCContent"), text);
}

QComboBox* Box(TfrmChild& child, const char* name) { return child.findChild<QComboBox*>(name); }

}  // namespace

TEST(FeeRoundTrip, NewChooseSaveReopenSaveKeepsEveryFeeValue) {
    tovk::testing::TestApp();
    tovk::testing::GlobalsGuard globals;
    TempDir tmp;
    const fs::path dist(TOVK_DIST_DIR);
    for (const char* f : {"GridColumns.ini", "MenuSet.ini", "Config.ini", "费率设置.ini"})
        fs::copy_file(dist / f, tmp / f);
    fs::copy(dist / "模板数据", tmp / "模板数据", fs::copy_options::recursive);
    ASSERT_TRUE(InitApplicationPaths(tmp.path().string()));
    g_SetInfo.TenderSide = true;
    FakeInteraction ui;
    TfrmMain main;

    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TfrmPrjAttr*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->edtName->setText(QStringLiteral("费率工程"));
        dlg->edtUnit->setText(QStringLiteral("某水利局"));
        for (QLineEdit* e : {dlg->edtPassword, dlg->edtRePass, dlg->edtLockPass, dlg->edtRepLockPass})
            e->setText(QStringLiteral("pw1"));
        dlg->btnOk->click();
    });
    main.TbxNewClick();
    TfrmChild* child = main.ActiveChild();
    ASSERT_NE(child, nullptr);
    SetContent(*child->Store("DataViewjbxx"), "建设单位", "某水利局");
    Box(*child, "cbbgcxz")->setCurrentText(QStringLiteral("引水工程"));
    Box(*child, "cbbgclb")->setCurrentText(QStringLiteral("二类"));
    Box(*child, "cbbgcdq")->setCurrentText(QStringLiteral("县城镇"));

    // The catalogue filled every rate of every row.
    const std::vector<std::vector<std::string>> chosen = FeeRows(*child);
    ASSERT_EQ(chosen.size(), 4u);
    const IniFile catalogue(tmp / "费率设置.ini");
    for (const auto& row : chosen) {
        SCOPED_TRACE(row[0]);
        for (size_t c = 1; c < row.size(); ++c) EXPECT_FALSE(row[c].empty()) << kFeeColumns[c];
        EXPECT_EQ(row[3], catalogue.ReadString("管理费", row[7], "?"));
        EXPECT_EQ(row[2], catalogue.ReadString("引水工程(下)", row[7], "?"));
        EXPECT_EQ(row[6], catalogue.ReadString("县城镇", row[7], "?"));
    }

    main.TbxSaveClick();
    ASSERT_EQ(ui.Messages().back().text.rfind("工程保存成功！", 0), 0u) << ui.Messages().back().text;
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
    QApplication::processEvents();
    ASSERT_EQ(main.ActiveChild(), nullptr);

    const fs::path file = fs::path(g_AppPath) / "招标文件/费率工程.SL";
    ui.AnswerFile(file.string());
    QTimer::singleShot(0, [] {
        auto* prompt = qobject_cast<TfrmInput*>(QApplication::activeModalWidget());
        ASSERT_NE(prompt, nullptr);
        prompt->edtPsw->setText(QStringLiteral("pw1"));
        prompt->accept();
    });
    main.TbxOpenClick();
    child = main.ActiveChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(FeeRows(*child), chosen);
    EXPECT_EQ(Box(*child, "cbbgcxz")->currentText(), QStringLiteral("引水工程"));
    EXPECT_EQ(Box(*child, "cbbgcdq")->currentText(), QStringLiteral("县城镇"));

    // A second save stores the same values: the fee ids are the integers the norm
    // rows' fee classes are compared with, and no rate is stored as "not set".
    main.TbxSaveClick();
    ASSERT_EQ(ui.Messages().back().text.rfind("工程保存成功！", 0), 0u) << ui.Messages().back().text;
    TempDir unpacked;
    ASSERT_TRUE(UnpackProject(file.string(), unpacked.path().string() + "/", ""));
    TYQDataBase db((unpacked / "ATemp.dat").string());
    db.LoadAll();
    TDataList& fees = db.FLSZ();
    ASSERT_EQ(fees.Count(), 4);
    std::set<int32_t> ids;
    for (int32_t i = 0; i < fees.Count(); ++i) {
        const uint8_t* rec = fees.Item(i)->Data();
        const int32_t id = GetIntField(rec, *fees.Def().Find("RateID"));
        SCOPED_TRACE(id);
        EXPECT_GT(id, 0);
        ids.insert(id);
        EXPECT_EQ(std::to_string(id), chosen[static_cast<size_t>(i)][7]);
        for (const char* f : {"MeasuresUpper", "MeasuresLower", "Overhead", "Fees", "Profit", "Taxes"})
            EXPECT_NE(GetDoubleField(rec, *fees.Def().Find(f)), -1.0) << f;
        EXPECT_EQ(GetDoubleField(rec, *fees.Def().Find("Overhead")),
                  ParseNumber(catalogue.ReadString("管理费", std::to_string(id), "")).value_or(0));
    }
    EXPECT_EQ(ids.size(), 4u);

    // The fee-rate check finds the saved fee row of a norm row's fee class and its
    // rates: a management fee of 70 against the catalogue's 75 for fee class 2, a tax
    // that agrees with the chosen area.
    ProjectBuilder(db).Bill(db.JZGC(), {.type = "10", .rateClass = 2, .feeRows = {{"管理费", 70}, {"税金", 3.41}}});
    InitCheckManagers();
    g_CheckManager->GetResults().clear();
    TCheckConfigItem item("DEQFXYFJC", "费率", "", "费率检查", true);
    CheckFactory().CreateCheck("DEQFXYFJC", &item, child)->Execute(&db, {});
    std::vector<std::string> findings;
    for (const TResultLine& line : g_CheckManager->GetResults())
        findings.push_back(line.Module + ":" + line.Result->ReportedValue + ":" + line.Result->ComputedValue);
    g_CheckManager->GetResults().clear();
    FreeCheckManagers();
    EXPECT_EQ(findings, std::vector<std::string>{"JZBF:管理费70:75"});
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
    QApplication::processEvents();
}
