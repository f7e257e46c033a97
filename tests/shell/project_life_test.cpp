// A project's life through the main window (offscreen, a staged program folder of the
// tendering side): New, the required rows, Save into the side's folder, the close
// question, and the faults a save must not hide.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QFileDialog>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>

#include "checking/check_base.h"
#include "checking/check_config.h"
#include "checking/check_intf.h"
#include "data/archive.h"
#include "data/work_folder.h"
#include "data/attrfile.h"
#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"
#include "data/base/posix_file.h"
#include "data/database.h"
#include "data/fielddefs.h"
#include "data/globals.h"
#include "data/gui/filedialogs.h"
#include "data/gui/fonts.h"
#include "data/gui/guard.h"
#include "data/gui/rtf.h"
#include "data/services.h"
#include "data/grid_store.h"
#include "data/machineid.h"
#include "exchange_interfaces/library_exports.h"
#include "data/gui/inputdialog.h"
#include "data/gui/prjattrdialog.h"
#include "reports/disc/burn_dialog.h"
#include "reports/disc/burner/fake_disc_burner.h"
#include "reports/disc/burner/libburn_disc_burner.h"
#include "reports/data/report_classes.h"
#include "reports/engine/report_engine.h"
#include "reports/print/print_dialog.h"
#include "shell/document/childform.h"
#include "shell/document/grid_defs.h"
#include "shell/document/notes_editor.h"
#include "shell/project/project_life.h"
#include "shell/document/uid_index.h"
#include "shell/mainwindow.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/file_dialog.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/qt/typing.h"
#include "tests/support/qt/when_shown.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeInteraction;
using tovk::testing::TempDir;
namespace fs = std::filesystem;

namespace {

class ProjectLife : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        const fs::path dist(TOVK_DIST_DIR);
        for (const char* f : {"GridColumns.ini", "MenuSet.ini", "Config.ini", "费率设置.ini"})
            fs::copy_file(dist / f, tmp_ / f);
        fs::copy(dist / "模板数据", tmp_ / "模板数据", fs::copy_options::recursive);
        ASSERT_TRUE(InitApplicationPaths(tmp_.path().string()));
        g_SetInfo.TenderSide = true;
    }
    // The next test in this process gets working event loops, as in a process of its
    // own: a bidding side whose start is cancelled asks the application to end.
    void TearDown() override { tovk::testing::ClearExitRequest(); }
    // New with the dialog filled with name (and every other field).
    static void NewProject(TfrmMain& main, const char* name) {
        QTimer::singleShot(0, [name] {
            auto* dlg = qobject_cast<TfrmPrjAttr*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->edtName->setText(QString::fromUtf8(name));
            dlg->edtUnit->setText(QStringLiteral("某水利局"));
            for (QLineEdit* e : {dlg->edtPassword, dlg->edtRePass, dlg->edtLockPass, dlg->edtRepLockPass})
                e->setText(QStringLiteral("pw1"));
            dlg->btnOk->click();
        });
        main.TbxNewClick();
    }
    // Open with the file dialog answered by file and the password prompt by password
    // (null: no prompt expected).
    static void OpenProject(TfrmMain& main, const fs::path& file, const char* password) {
        auto* ui = dynamic_cast<FakeInteraction*>(CurrentUserInteraction());
        ASSERT_NE(ui, nullptr);
        ui->AnswerFile(file.string());
        if (password) {
            QTimer::singleShot(0, [password] {
                auto* prompt = qobject_cast<TfrmInput*>(QApplication::activeModalWidget());
                ASSERT_NE(prompt, nullptr);
                prompt->edtPsw->setText(QString::fromUtf8(password));
                prompt->accept();
            });
        }
        main.TbxOpenClick();
    }
    static TreeNode Row(GridStore& jbxx, const char* name) {
        const int c = jbxx.FindColumnByName("CxTLCName");
        for (TreeNode r = jbxx.FirstRow(); r; r = jbxx.NextRow(r))
            if (jbxx.CellText(r, c) == name) return r;
        return nullptr;
    }
    static std::string Content(GridStore& jbxx, const char* name) {
        return jbxx.CellText(Row(jbxx, name), jbxx.FindColumnByName("CxTLCContent"));
    }
    static void SetContent(GridStore& jbxx, const char* name, const char* text) {
        jbxx.SetCellText(Row(jbxx, name), jbxx.FindColumnByName("CxTLCContent"), text);
    }

    // The check managers as the test found them (at first none): a test that made
    // them or put its own in place leaves neither behind, also when it stops at a
    // failed assertion.
    struct CheckManagersGuard {
        ICheckManager* const check = g_CheckManager;
        ICalculatorManager* const calculator = g_CalculatorManager;
        ~CheckManagersGuard() {
            if (!check) FreeCheckManagers();
            g_CheckManager = check;
            g_CalculatorManager = calculator;
        }
    };

    tovk::testing::GlobalsGuard globals_;
    CheckManagersGuard checkManagers_;
    TempDir tmp_;
};

}  // namespace

TEST_F(ProjectLife, NewSaveCloseOnTheTenderingSide) {
    FakeInteraction ui;
    TfrmMain main;
    // A stale data file of an earlier session must not become the new project.
    tovk::testing::WriteBytes(fs::path(g_TempPath) / "ATemp.dat", "stale");
    NewProject(main, "测试工程");
    TfrmChild* child = main.ActiveChild();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(main.Item("TbxSave")->isVisible());
    EXPECT_EQ(main.SBState[2]->text(), QString::fromStdString(g_AppPath + "招标文件/测试工程.SL"));
    GridStore& jbxx = *child->Store("DataViewjbxx");
    EXPECT_EQ(Content(jbxx, "工程名称"), "测试工程");

    // A second project is refused.
    main.TbxNewClick();
    EXPECT_EQ(ui.Messages().back().text, "只能对一个工程进行操作！");

    // A required row of the side left blank stops the save; the other side's does not.
    SetContent(jbxx, "建设单位", "  ");
    main.TbxSaveClick();
    EXPECT_EQ(ui.Messages().back().text, "必须填写[建设单位]！");
    const fs::path target = fs::path(g_AppPath) / "招标文件/测试工程.SL";
    EXPECT_FALSE(fs::exists(target));

    SetContent(jbxx, "建设单位", "某水利局");
    main.TbxSaveClick();
    EXPECT_EQ(ui.Messages().back().text.rfind("工程保存成功！耗时:", 0), 0u) << ui.Messages().back().text;
    std::string sl;
    ASSERT_TRUE(ReadWholeFile(target, sl));
    EXPECT_EQ(sl.substr(0, 4), std::string("\xAF\x88\x25\x1B", 4));
    EXPECT_FALSE(fs::exists(fs::path(g_WorkPath) / "ATemp.vip"));
    TempDir unpacked;
    ASSERT_TRUE(UnpackProject(target.string(), unpacked.path().string() + "/", ""));
    for (std::string_view f : kPackedWorkFiles) EXPECT_TRUE(fs::exists(unpacked / f)) << f;
    const ProjectAttrTexts attr = ReadProjectAttrFile((unpacked / "ATemp.arr").string());
    EXPECT_EQ(attr.Password, "pw1");
    EXPECT_EQ(attr.ProjectName, "测试工程");
    EXPECT_TRUE(attr.MachineIdentity.empty());
    std::string zb;
    ASSERT_TRUE(ReadWholeFile(unpacked / "ATemp.zb", zb));
    EXPECT_EQ(zb.rfind("{\\rtf", 0), 0u);

    // Close while a check runs: refused without a question.
    const size_t before = ui.Messages().size();
    g_Busy = true;
    main.TbxCloseClick();
    EXPECT_EQ(main.ActiveChild(), child);
    EXPECT_EQ(ui.Messages().size(), before);
    g_Busy = false;

    // Cancel keeps the window; No closes it without saving and removes Temp.
    ui.Answer(MessageResult::Cancel);
    main.TbxCloseClick();
    EXPECT_EQ(main.ActiveChild(), child);
    EXPECT_EQ(ui.Messages().back().text, "是否保存 [测试工程] 工程？");
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
    QApplication::processEvents();
    EXPECT_EQ(main.ActiveChild(), nullptr);
    EXPECT_FALSE(fs::exists(g_TempPath));
    EXPECT_FALSE(main.Item("TbxSave")->isVisible());
    EXPECT_TRUE(main.Item("TbxNew")->isVisible());
    EXPECT_EQ(sl.size(), fs::file_size(target)) << "No leaves the project file as it was";

    // Open: a wrong password opens nothing; the right one the saved project.
    OpenProject(main, target, "pw2");
    EXPECT_EQ(ui.Messages().back().text, "请输入正确的密码！");
    EXPECT_EQ(main.ActiveChild(), nullptr);
    OpenProject(main, target, "pw1");
    child = main.ActiveChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Content(*child->Store("DataViewjbxx"), "建设单位"), "某水利局");
    EXPECT_EQ(g_PrjAttri.ProjectName, "测试工程");
    EXPECT_EQ(child->windowTitle(), QStringLiteral("测试工程"));
    EXPECT_TRUE(main.Item("TbxSave")->isVisible());
    EXPECT_EQ(main.SBState[2]->text(), QString::fromStdString(target.string()));
}

// 工程名称 edited in the basic information renames the window at once: its caption,
// the main window's title beside it, and the close question.
TEST_F(ProjectLife, AnEditedProjectNameRenamesTheWindowAndTheCloseQuestion) {
    FakeInteraction ui;
    TfrmMain main;
    main.resize(1280, 800);
    main.show();
    NewProject(main, "测试工程");
    TfrmChild* child = main.ActiveChild();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(main.windowTitle().endsWith(QStringLiteral("[测试工程]"))) << main.windowTitle().toStdString();
    GridStore& jbxx = *child->Store("DataViewjbxx");
    SetContent(jbxx, "工程名称", "引水工程");
    child->DataViewjbxxEdited(Row(jbxx, "工程名称"), jbxx.FindColumnByName("CxTLCContent"));
    EXPECT_EQ(child->windowTitle(), QStringLiteral("引水工程"));
    EXPECT_TRUE(main.windowTitle().endsWith(QStringLiteral("[引水工程]"))) << main.windowTitle().toStdString();
    ui.Answer(MessageResult::Cancel);
    main.TbxCloseClick();
    EXPECT_EQ(ui.Messages().back().text, "是否保存 [引水工程] 工程？");
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
    QApplication::processEvents();
}

// A project file kept in the work folder opens: the folder is emptied before the
// copy is made, so the chosen file must not go with it.
TEST_F(ProjectLife, AFileInsideTheWorkFolderOpensAndIsKept) {
    FakeInteraction ui;
    TfrmMain main;
    NewProject(main, "工作区工程");
    ASSERT_NE(main.ActiveChild(), nullptr);
    SetContent(*main.ActiveChild()->Store("DataViewjbxx"), "建设单位", "某水利局");
    main.TbxSaveClick();
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
    QApplication::processEvents();
    ASSERT_EQ(main.ActiveChild(), nullptr);

    std::string saved;
    ASSERT_TRUE(ReadWholeFile(fs::path(g_AppPath) / "招标文件/工作区工程.SL", saved));
    fs::create_directories(g_WorkPath);
    for (const char* name : {"工作区工程.SL", "sub/../其他名称.SL"}) {
        const fs::path kept = fs::path(g_WorkPath) / name;
        const fs::path written = fs::path(g_WorkPath) / fs::path(name).filename();
        tovk::testing::WriteBytes(written, saved);
        OpenProject(main, kept, "pw1");
        ASSERT_NE(main.ActiveChild(), nullptr) << name << ": " << (ui.Messages().empty() ? "" : ui.Messages().back().text);
        EXPECT_EQ(g_PrjAttri.ProjectName, "工作区工程");
        std::string after;
        ASSERT_TRUE(ReadWholeFile(written, after)) << name;
        EXPECT_EQ(after, saved) << name;
        ui.Answer(MessageResult::No);
        main.TbxCloseClick();
        QApplication::processEvents();
    }
}

// A new project made from the shipped templates on either side saves, and every row
// of the saved data file has its own valid identity and one of the templates' locks.
TEST_F(ProjectLife, NewProjectFromTheTemplatesSavesValidRows) {
    for (const bool tender : {true, false}) {
        SCOPED_TRACE(tender ? "tendering side" : "bidding side");
        g_SetInfo.TenderSide = tender;
        FakeInteraction ui;
        TfrmMain main;
        g_PrjAttri = TPrjAttri{};
        g_PrjAttri.ProjectName = "模板工程";
        g_PrjAttri.Password = "pw1";
        // The bidding side has no New command: its window is made the same way.
        main.AddChild(NewOrOpenProject(&main, ""));
        TfrmChild* child = main.ActiveChild();
        ASSERT_NE(child, nullptr);
        GridStore& jbxx = *child->Store("DataViewjbxx");
        for (const char* row : {"工程名称", "建设单位", "投标人名称"}) SetContent(jbxx, row, "某单位");
        main.TbxSaveClick();
        ASSERT_EQ(ui.Messages().back().text.rfind("工程保存成功！耗时:", 0), 0u) << ui.Messages().back().text;

        TempDir unpacked;
        ASSERT_TRUE(UnpackProject(SideFolder() + "模板工程.SL", unpacked.path().string() + "/", ""));
        TYQDataBase db((unpacked / "ATemp.dat").string());
        db.LoadAll();
        std::set<std::string> uids;
        int rows = 0;
        for (int t = 0; t < TYQDataBase::kTableCount; ++t) {
            TDataList& table = db.TableAt(t);
            const FieldDef* uid = table.Def().Find("UID");
            const FieldDef* lock = table.Def().Find("FlagLock");
            ASSERT_TRUE(uid && lock) << TYQDataBase::CodeAt(t);
            for (int32_t i = 0; i < table.Count(); ++i, ++rows) {
                const uint8_t* rec = table.Item(i)->Data();
                const std::string text = GuidToString(GetGuidField(rec, *uid));
                Guid parsed;
                EXPECT_TRUE(text.size() == 38 && TryStringToGuid(text, parsed) && !SameGuid(parsed, Guid{}))
                    << TYQDataBase::CodeAt(t) << " row " << i << ": " << text;
                EXPECT_TRUE(uids.insert(text).second) << TYQDataBase::CodeAt(t) << " row " << i << ": " << text;
                const int32_t l = GetIntField(rec, *lock);
                EXPECT_TRUE(l >= 0 && l <= 3) << TYQDataBase::CodeAt(t) << " row " << i << ": lock " << l;
            }
        }
        EXPECT_GT(db.JBXX().Count(), 0);
        EXPECT_GT(db.FLSZ().Count(), 0);
        EXPECT_GT(db.GCHZ().Count(), 0);
        EXPECT_GT(rows, db.JBXX().Count());
        ui.Answer(MessageResult::No);
        main.TbxCloseClick();
    }
}

// The summary tables of a new project as the templates lay them out: the cost-summary
// report (which never prints the table's first record) prints every part, the
// sporadic-work report completes every empty group, and totals that are the sums of
// their parts pass the total checks.
TEST_F(ProjectLife, NewProjectSummariesPrintTheirPartsAndPassTheTotalChecks) {
    FakeInteraction ui;
    TfrmMain main;
    g_PrjAttri = TPrjAttri{};
    g_PrjAttri.ProjectName = "汇总工程";
    g_PrjAttri.Password = "pw1";
    main.AddChild(NewOrOpenProject(&main, ""));
    ASSERT_NE(main.ActiveChild(), nullptr);
    GridStore& jbxx = *main.ActiveChild()->Store("DataViewjbxx");
    for (const char* row : {"工程名称", "建设单位", "投标人名称"}) SetContent(jbxx, row, "某单位");
    main.TbxSaveClick();
    ASSERT_EQ(ui.Messages().back().text.rfind("工程保存成功！耗时:", 0), 0u) << ui.Messages().back().text;
    TempDir unpacked;
    ASSERT_TRUE(UnpackProject(SideFolder() + "汇总工程.SL", unpacked.path().string() + "/", ""));
    TYQDataBase db((unpacked / "ATemp.dat").string());
    db.LoadAll();

    TGCHZReport report;
    report.SetTemplate("", &db);
    report.FillData();
    const MemDataSet* set = report.FindDataSet("Dataset");
    ASSERT_NE(set, nullptr);
    std::vector<std::string> printed;
    for (int32_t i = 0; i < set->RecordCount(); ++i) printed.push_back(set->AsText(i, set->FieldIndex("项目名称")));
    EXPECT_EQ(printed, (std::vector<std::string>{"建筑工程", "机电设备及安装工程", "金属结构设备及安装工程",
                                                 "施工临时工程", "其他项目"}));

    // The sporadic work: every heading of an empty group gets its two blank lines, the
    // machinery group too, as the last one.
    TLXXMReport sporadic;
    sporadic.SetTemplate("", &db);
    sporadic.FillData();
    const MemDataSet* work = sporadic.FindDataSet("Dataset");
    ASSERT_NE(work, nullptr);
    printed.clear();
    for (int32_t i = 0; i < work->RecordCount(); ++i) printed.push_back(work->AsText(i, work->FieldIndex("项目名称")));
    EXPECT_EQ(printed, (std::vector<std::string>{"合计", "人工", "", "", "材料", "", "", "机械", "", ""}));

    // Every row but the total gets a distinct amount; the total row gets their sum.
    const struct {
        const char* key;
        TOOUnitDataList& table;
        const char* total;
    } tables[] = {{"GCHZHJ", db.GCHZ(), "YSST_GCHZ_HJ"},
                  {"QTXMHJ", db.QTXM(), "YSST_QTXM_HH"},
                  {"LXXMHJ", db.LXXM(), "YSST_LXGZ_HJ"}};
    InitCheckManagers();
    for (const auto& t : tables) {
        SCOPED_TRACE(t.key);
        double sum = 0;
        TOOUnitRecord* total = nullptr;
        for (int32_t i = 0; i < t.table.Count(); ++i) {
            TOOUnitRecord& r = *t.table.Rec(i);
            if (r.Variable.get() == t.total) {
                total = &r;
            } else {
                r.Total = 1000.25 * (i + 1);
                sum += r.Total;
            }
        }
        ASSERT_NE(total, nullptr);
        total->Total = sum;
        TCheckConfigItem item(t.key, "合计", "", t.key, true);
        g_CheckManager->GetResults().clear();
        CheckFactory().CreateCheck(t.key, &item, nullptr)->Execute(&db, {});
        EXPECT_TRUE(g_CheckManager->GetResults().empty());
        // A total that is not the sum of the parts is still found.
        total->Total = sum + 1;
        CheckFactory().CreateCheck(t.key, &item, nullptr)->Execute(&db, {});
        EXPECT_EQ(g_CheckManager->GetResults().size(), 1u);
        g_CheckManager->GetResults().clear();
    }
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
}

// A shipped template that cannot be read is named at New instead of leaving its grid
// silently empty; the other templates still load.
TEST_F(ProjectLife, AnUnreadableTemplateIsNamedAtNew) {
    const fs::path bad = tmp_ / "模板数据/工程汇总.GCHZ";
    tovk::testing::WriteBytes(bad, "{\"format\":\"tovk-grid-template\",\"version\":1,\"grid\":\"DataViewqtxm\"}");
    FakeInteraction ui;
    TfrmMain main;
    NewProject(main, "模板坏了");
    TfrmChild* child = main.ActiveChild();
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "模板导入失败：" + bad.string() + "\n模板不属于这个表格");
    EXPECT_EQ(child->Store("DataViewgchz")->RowCount(), 0);
    EXPECT_GT(child->Store("DataViewqtxm")->RowCount(), 0);
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
}

// A file that is no project archive (a plain zip) opens nothing and says so.
TEST_F(ProjectLife, DamagedProjectFileOpensNothing) {
    FakeInteraction ui;
    TfrmMain main;
    const fs::path bad = fs::path(g_AppPath) / "招标文件/坏.SL";
    fs::create_directories(bad.parent_path());
    tovk::testing::WriteBytes(bad, std::string("PK\x03\x04", 4) + std::string(60, '\0'));
    OpenProject(main, bad, nullptr);
    // The reason names the file as it was chosen, not its copy in the work folder.
    EXPECT_EQ(ui.Messages().back().text, "打开工程失败！\n文件 " + bad.string() + " 不是本程序的压缩文件，或已损坏");
    EXPECT_EQ(main.ActiveChild(), nullptr);
}

// A project file from another party whose fee choices unpack beyond what they can
// hold is refused before anything is extracted or the password asked: the message
// names the file and its bound, and no window opens.
TEST_F(ProjectLife, AWorkFileBeyondItsBoundOpensNothing) {
    FakeInteraction ui;
    TfrmMain main;
    const fs::path parts = tmp_ / "parts";
    fs::create_directories(parts);
    for (std::string_view name : kPackedWorkFiles) tovk::testing::WriteBytes(parts / name, "");
    tovk::testing::WriteBytes(parts / "FLSZ.ini", std::string(kMaxFeeChoicesBytes + 1, '\n'));
    const fs::path file = fs::path(g_AppPath) / "招标文件/大.SL";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(PackProjectFolder(parts.string() + "/", file.string(), ""));
    OpenProject(main, file, nullptr);
    ASSERT_FALSE(ui.Messages().empty());
    const std::string& text = ui.Messages().back().text;
    EXPECT_TRUE(text.starts_with("打开工程失败！\n工程文件 " + file.string() + " 中的 ")) << text;
    EXPECT_EQ(text.find(g_WorkPath), std::string::npos) << text;
    EXPECT_NE(text.find("FLSZ.ini（费率选择）解压后有 1048577 字节，超过上限 1048576 字节，未解压"), std::string::npos)
        << text;
    EXPECT_EQ(main.ActiveChild(), nullptr);
    EXPECT_FALSE(fs::exists(fs::path(g_TempPath) / "FLSZ.ini"));
}

namespace {

// Notes the rich-text reader refuses: more paragraphs than it takes.
std::string RefusedNotes() {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg936 ";
    for (size_t i = 0; i < kMaxRtfParagraphs; ++i) rtf += "\\par ";
    return rtf + "}";
}

// The bytes of one entry of a project file.
std::string PackedEntry(const fs::path& file, std::string_view entry) {
    TempDir out;
    EXPECT_TRUE(UnpackProject(file.string(), out.path().string() + "/", ""));
    return tovk::testing::ReadBytes(out / entry);
}

}  // namespace

// A project file whose 招标说明 the reader refuses opens, and then says so once, naming
// the page and the reason. The page keeps the stored notes, shows why in their place
// and takes no edits; the reports, the page's 保存 and the project's Save give the
// stored bytes unchanged, until the page's 打开 replaces them with notes it can read.
TEST_F(ProjectLife, RefusedNotesAreNamedKeptAndReplaced) {
    FakeInteraction ui;
    TfrmMain main;
    NewProject(main, "说明工程");
    ASSERT_NE(main.ActiveChild(), nullptr);
    main.TbxSaveClick();
    const fs::path file = fs::path(g_AppPath) / "招标文件/说明工程.SL";
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
    QApplication::processEvents();
    const fs::path parts = tmp_ / "parts";
    ASSERT_TRUE(UnpackProject(file.string(), parts.string() + "/", ""));
    const std::string stored = RefusedNotes();
    tovk::testing::WriteBytes(parts / "ATemp.zb", stored);
    ASSERT_TRUE(PackProjectFolder(parts.string() + "/", file.string(), ""));
    std::string reason;
    {
        QTextDocument probe;
        ASSERT_FALSE(ReadRtf(stored, probe, &reason));
    }

    ui.Clear();
    OpenProject(main, file, "pw1");
    TfrmChild* child = main.ActiveChild();
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].caption, "提示");
    const std::string& said = ui.Messages()[0].text;
    EXPECT_NE(said.find("“招标说明”：" + reason), std::string::npos) << said;
    EXPECT_EQ(said.find("填表须知"), std::string::npos) << said;
    EXPECT_EQ(main.SBState[2]->text(), QString::fromStdString(file.string()));

    TNotesEditor& page = *child->TenderNotesEditor();
    auto* bar = child->findChild<QToolBar*>("sptbxtlbrWordTools");
    ASSERT_NE(bar, nullptr);
    auto item = [bar](const char* name) { return bar->findChild<QAction*>(name); };
    const QString shown = page.toPlainText();
    EXPECT_TRUE(shown.contains(QString::fromStdString(reason))) << shown.toStdString();
    EXPECT_TRUE(page.isReadOnly());
    page.moveCursor(QTextCursor::End);
    tovk::testing::Type(&page, QStringLiteral("键入"));
    EXPECT_EQ(page.toPlainText(), shown);
    EXPECT_TRUE(item("SpTOpen")->isEnabled());
    for (const char* name : {"SpTCut", "SpTCip", "SpTBold", "SpTColor", "SpTLeft"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    EXPECT_FALSE(child->FillNotesEditor()->isReadOnly()) << "the other page is an ordinary one";

    EXPECT_TRUE(child->GetTenderNotes(false).rtf == stored) << "the reports get the stored notes";
    EXPECT_EQ(child->GetTenderNotes(true).text, "");
    const fs::path copy = tmp_ / "招标说明.rtf";
    ui.AnswerFile(copy.string());
    item("SpTSave")->trigger();
    EXPECT_TRUE(tovk::testing::ReadBytes(copy) == stored);

    main.TbxSaveClick();
    ASSERT_TRUE(ui.Messages().back().text.starts_with("工程保存成功！")) << ui.Messages().back().text;
    EXPECT_TRUE(PackedEntry(file, "ATemp.zb") == stored) << "Save packs the stored notes byte for byte";

    // 打开 of notes the reader refuses too says why; the page holds what it held.
    ui.AnswerFile(copy.string());
    item("SpTOpen")->trigger();
    EXPECT_EQ(ui.Messages().back().text, reason);
    EXPECT_TRUE(page.Held());
    EXPECT_EQ(page.toPlainText(), shown);

    // Notes it can read make it an ordinary page, saved as edited.
    const fs::path other = tmp_ / "新说明.rtf";
    {
        QTextDocument notes;
        notes.setPlainText(QStringLiteral("新的招标说明"));
        tovk::testing::WriteBytes(other, WriteRtf(notes));
    }
    ui.AnswerFile(other.string());
    item("SpTOpen")->trigger();
    EXPECT_FALSE(page.Held());
    EXPECT_FALSE(page.isReadOnly());
    EXPECT_TRUE(item("SpTBold")->isEnabled());
    page.moveCursor(QTextCursor::End);
    tovk::testing::Type(&page, QStringLiteral("一"));
    EXPECT_EQ(page.toPlainText(), QStringLiteral("新的招标说明一"));
    main.TbxSaveClick();
    QTextDocument packed;
    ASSERT_TRUE(ReadRtf(PackedEntry(file, "ATemp.zb"), packed));
    EXPECT_EQ(packed.toPlainText(), QStringLiteral("新的招标说明一"));
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
}

// A target that cannot be written (a folder in its place: permissions do not stop
// root) is a failed save: its message, no success, the window open, the place as it
// was; Yes on closing then keeps the window too.
TEST_F(ProjectLife, FailedCopyIsReportedAndKeepsTheWindow) {
    FakeInteraction ui;
    TfrmMain main;
    NewProject(main, "测试工程");
    TfrmChild* child = main.ActiveChild();
    ASSERT_NE(child, nullptr);
    SetContent(*child->Store("DataViewjbxx"), "建设单位", "某水利局");
    fs::create_directories(fs::path(g_AppPath) / "招标文件/测试工程.SL/inner");

    main.TbxSaveClick();
    EXPECT_EQ(ui.Messages().back().text, "工程保存失败！");
    ui.Answer(MessageResult::Yes);
    main.TbxCloseClick();
    QApplication::processEvents();
    EXPECT_EQ(ui.Messages().back().text, "工程保存失败！");
    EXPECT_EQ(main.ActiveChild(), child);
    EXPECT_TRUE(fs::is_directory(fs::path(g_AppPath) / "招标文件/测试工程.SL/inner"));
    for (const auto& m : ui.Messages()) EXPECT_EQ(m.text.find("成功"), std::string::npos) << m.text;

    // The failed copy left the archive in the work folder. A name that cannot name a
    // file refuses the save before anything is written.
    EXPECT_TRUE(fs::exists(fs::path(g_WorkPath) / "ATemp.vip"));
    fs::remove(fs::path(g_WorkPath) / "ATemp.vip");
    g_PrjAttri.ProjectName = "..";
    main.TbxSaveClick();
    EXPECT_EQ(ui.Messages().back().text, std::string(kBadProjectNameText));
    EXPECT_FALSE(fs::exists(fs::path(g_WorkPath) / "ATemp.vip"));
}

// A command that fails unexpectedly says the program's message and leaves one line in
// Log.txt naming the command and what failed (here the data file, damaged behind the
// program's back, which the save before the batch printing refuses to replace).
TEST_F(ProjectLife, AFailedCommandIsLoggedByName) {
    FakeInteraction ui;
    TfrmMain main;
    main.ApplyMenuState(ProjectState::None, MenuMode::Maintenance);
    NewProject(main, "测试工程");
    ASSERT_NE(main.ActiveChild(), nullptr);
    tovk::testing::WriteBytes(fs::path(g_TempPath) / "ATemp.dat", "no data file");
    main.Item("TspReport")->trigger();
    EXPECT_EQ(ui.Messages().back().text, kUnexpectedErrorText);
    const std::string log = GbkToUtf8(tovk::testing::ReadBytes(fs::path(g_AppPath) / "Log.txt"));
    ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    const size_t at = log.find("  : TspReport: ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("文件标示不对！", at), std::string::npos) << log;
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
}

TEST(ProjectFileNames, Cleaned) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"测试工程", "测试工程"}, {"../x", "..x"},  {"a/b", "ab"},      {" a\\b:c*d?e\"f<g>h|i ", "abcdefghi"},
                 {"a\tb\x01", "ab"},       {"..", ""},      {".", ""},         {"  ", ""},
                 {"/", ""},                {"x.", "x."}};
    for (const auto& c : cases) EXPECT_EQ(CleanFileName(c.name), c.file) << c.name;
}

// New does nothing on the bidding side.
TEST_F(ProjectLife, NewOnlyOnTheTenderingSide) {
    FakeInteraction ui;
    g_SetInfo.TenderSide = false;
    TfrmMain main;
    main.TbxNewClick();
    EXPECT_EQ(main.ActiveChild(), nullptr);
    EXPECT_TRUE(ui.Messages().empty());
}

// The check commands need a project; with one, the progress window opens, steps
// twice and closes again whatever the check window does (here: no rule folder).
// While a check runs they do nothing.
TEST_F(ProjectLife, CheckCommands) {
    FakeInteraction ui;
    TfrmMain main;
    main.ApplyMenuState(ProjectState::None, MenuMode::Maintenance);
    main.Item("TspCheck")->trigger();
    EXPECT_EQ(ui.Messages().back().text, "请首先打开工程项目，才能进行检查!");
    main.Item("TspSetPS")->trigger();
    EXPECT_EQ(ui.Messages().back().text, "请首先打开工程项目，才能进行详细评审设置");

    NewProject(main, "测试工程");
    ASSERT_NE(main.ActiveChild(), nullptr);
    main.ApplyMenuState(ProjectState::None, MenuMode::Maintenance);
    ui.Clear();
    g_Busy = true;
    main.Item("TspCalCheck")->trigger();
    EXPECT_TRUE(ui.Log().empty());
    g_Busy = false;
    main.Item("TspCalCheck")->trigger();
    ASSERT_GE(ui.Log().size(), 4u);
    EXPECT_EQ(ui.Log()[0], "ShowProgress 初始化相应配置... 100");
    EXPECT_EQ(ui.Log()[1], "StepProgress 1");
    EXPECT_EQ(ui.Log()[2], "StepProgress 1");
    EXPECT_EQ(ui.Log().back(), "CloseProgress");
    EXPECT_FALSE(ui.ProgressShown());

    // The navigation panel toggles.
    QWidget* dock = main.ActiveChild()->findChild<QWidget*>("SpDock");
    ASSERT_NE(dock, nullptr);
    const bool hidden = dock->isHidden();
    main.Item("TspDH")->trigger();
    EXPECT_EQ(dock->isHidden(), !hidden);
}

// The newest ".SL" of the tender folder (exact extension) is copied into a created
// bid folder; a copy already there is used as it is.
TEST_F(ProjectLife, NewestTenderFile) {
    EXPECT_EQ(FindNewestTenderFile(), "");
    const fs::path tender = fs::path(g_AppPath) / "招标文件";
    fs::create_directories(tender);
    const auto now = fs::file_time_type::clock::now();
    const struct {
        const char* name;
        int age;  // seconds
    } files[] = {{"旧.SL", 100}, {"新.SL", 10}, {"更新.sl", 1}, {"b.SL", 50}, {"a.SL", 50}};
    for (const auto& f : files) {
        tovk::testing::WriteBytes(tender / f.name, f.name);
        fs::last_write_time(tender / f.name, now - std::chrono::seconds(f.age));
    }
    const fs::path bid = fs::path(g_AppPath) / "投标文件";
    EXPECT_EQ(FindNewestTenderFile(), (bid / "新.SL").string());
    std::string copied;
    ASSERT_TRUE(ReadWholeFile(bid / "新.SL", copied));
    EXPECT_EQ(copied, "新.SL");

    tovk::testing::WriteBytes(bid / "新.SL", "priced");
    EXPECT_EQ(FindNewestTenderFile(), (bid / "新.SL").string());
    ASSERT_TRUE(ReadWholeFile(bid / "新.SL", copied));
    EXPECT_EQ(copied, "priced");

    fs::remove(tender / "新.SL");
    EXPECT_EQ(FindNewestTenderFile(), (bid / "b.SL").string()) << "equal times: the greater name";
}

// The bidding side opens the newest tender file at its first show, asks for its
// password and shows the project in the bidding state.
TEST_F(ProjectLife, BiddingSideOpensTheTenderFileAtStart) {
    FakeInteraction ui;
    fs::path sl;
    {
        TfrmMain main;
        NewProject(main, "测试工程");
        ASSERT_NE(main.ActiveChild(), nullptr);
        SetContent(*main.ActiveChild()->Store("DataViewjbxx"), "建设单位", "某水利局");
        main.TbxSaveClick();
        sl = fs::path(g_AppPath) / "招标文件/测试工程.SL";
        ASSERT_TRUE(fs::exists(sl));
        ui.Answer(MessageResult::No);
        main.TbxCloseClick();
    }
    g_SetInfo.TenderSide = false;
    TfrmMain bid;
    const fs::path copy = fs::path(g_AppPath) / "投标文件/测试工程.SL";
    EXPECT_EQ(bid.NewestTenderFile, copy.string());
    bool prompted = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            auto* prompt = qobject_cast<TfrmInput*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            prompted = true;
            prompt->edtPsw->setText(QStringLiteral("pw1"));
            prompt->accept();
        });
    });
    bid.show();
    for (int i = 0; i < 20 && !bid.ActiveChild(); ++i) QApplication::processEvents();
    EXPECT_TRUE(prompted);
    ASSERT_NE(bid.ActiveChild(), nullptr);
    EXPECT_EQ(bid.SBState[2]->text(), QString::fromStdString(copy.string()));
    EXPECT_EQ(bid.SBState[3]->text(), QStringLiteral("当前状态：【投标】"));
    EXPECT_TRUE(bid.Item("TbxSave")->isVisible());
    EXPECT_FALSE(bid.Item("TbxNew")->isVisible());
    EXPECT_TRUE(bid.Item("TspSetPS")->isVisible());

    // Import of a document is refused while a project is open.
    bid.TbxImportClick();
    EXPECT_EQ(ui.Messages().back().text, "请关闭当前工程后，再导入标书");
    ui.Answer(MessageResult::No);
    bid.TbxCloseClick();
}

// Cancelling the password of the tender file opened at start ends the program as
// closing it does: nothing of the project stays unpacked in the work folder.
TEST_F(ProjectLife, ACancelledPasswordAtStartLeavesTheWorkFolderEmpty) {
    FakeInteraction ui;
    {
        TfrmMain main;
        NewProject(main, "测试工程");
        ASSERT_NE(main.ActiveChild(), nullptr);
        SetContent(*main.ActiveChild()->Store("DataViewjbxx"), "建设单位", "某水利局");
        main.TbxSaveClick();
        ASSERT_TRUE(fs::exists(fs::path(g_AppPath) / "招标文件/测试工程.SL"));
        ui.Answer(MessageResult::No);
        main.TbxCloseClick();
    }
    g_SetInfo.TenderSide = false;
    TfrmMain bid;
    ASSERT_FALSE(bid.NewestTenderFile.empty());
    bool prompted = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            auto* prompt = qobject_cast<TfrmInput*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            prompted = true;
            prompt->reject();
        });
    });
    bid.show();
    for (int i = 0; i < 20 && !prompted; ++i) QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(prompted);
    EXPECT_EQ(bid.ActiveChild(), nullptr);
    EXPECT_FALSE(fs::exists(g_TempPath));
    EXPECT_TRUE(fs::is_empty(g_WorkPath));
}

namespace {

// The file the last file dialog proposed.
std::string LastProposal(const FakeInteraction& ui) {
    return ui.FileDialogs().empty() ? std::string() : FakeInteraction::ProposedFile(ui.FileDialogs().back());
}

// A check manager whose runs succeed or fail as scripted, with n findings each.
class ScriptedChecks : public ICheckManager {
public:
    std::vector<std::pair<bool, int>> runs;  // per kind 1, then kind 0
    std::vector<int> kinds;
    int32_t QueryInterface(const Guid&, void**) override { return -1; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    TResultList& GetResults() override { return results_; }
    TYQDataBase* GetCheckedData() override { return nullptr; }
    bool Check(int32_t kind, TYQDataBase*, IChildD*, const TCheckProgressEvent& onProgress) override {
        kinds.push_back(kind);
        onProgress(1, 10, "检查中");
        const auto [ok, n] = runs.at(kinds.size() - 1);
        for (int i = 0; i < n; ++i) results_.push_back(TResultLine{"M", nullptr});
        return ok;
    }
    bool Revise(TYQDataBase*, IChildD*, const TCheckProgressEvent&) override { return false; }
    void AddResult(const std::string&, TCheckResult*) override {}
    void RemoveResult(const std::string&, TCheckResult*) override {}
    void Reserved() override {}

private:
    TResultList results_;
};

}  // namespace

// Generating on the tendering side: the label and a new GUID go into the attribute
// file with the formal flag, which is cleared again afterwards.
TEST_F(ProjectLife, GenerateTenderDocument) {
    FakeInteraction ui;
    TfrmMain main;
    NewProject(main, "测试工程");
    ASSERT_NE(main.ActiveChild(), nullptr);
    SetContent(*main.ActiveChild()->Store("DataViewjbxx"), "建设单位", "某水利局");
    ui.AcceptProposedFile();
    main.TBXBSClick();
    const std::string proposed = LastProposal(ui);
    const fs::path expected = fs::path(g_AppPath) / "招标文件/[招标文件]测试工程.SL";
    EXPECT_EQ(proposed, expected.string());
    EXPECT_EQ(ui.Messages().back().text, "生成标书成功！");
    TempDir unpacked;
    ASSERT_TRUE(UnpackProject(expected.string(), unpacked.path().string() + "/", ""));
    const ProjectAttrTexts attr = ReadProjectAttrFile((unpacked / "ATemp.arr").string());
    EXPECT_EQ(attr.FormalFlag, "True");
    EXPECT_EQ(attr.FileLabel, "[招标文件]测试工程");
    EXPECT_EQ(attr.ProjectGuid.size(), 38u);
    EXPECT_TRUE(g_PrjAttri.FormalFlag.empty());
    EXPECT_EQ(ReadFormalFileLabel((unpacked / "ATemp.arr").string()), "[招标文件]测试工程");
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();

    // The generated document opens read-only but for its basic information.
    OpenProject(main, expected, "pw1");
    TfrmChild* opened = main.ActiveChild();
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(opened->Store("DataViewjbxx")->ReadOnly());
    for (const char* grid : {"DataViewJZGC", "DataViewqtxm", "DataViewRcjzycl", "DataViewJZ_DEHL"})
        EXPECT_TRUE(opened->Store(grid)->ReadOnly()) << grid;
    EXPECT_TRUE(opened->findChild<QTextEdit*>("redtZMain")->isReadOnly());
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
}

// The bidding side proposes a new GUID and the bidder's name, and writes the
// machine identity; with MustFix, findings of either check stop the generation.
TEST_F(ProjectLife, GenerateBidDocumentAndPreChecks) {
    FakeInteraction ui;
    TfrmMain main;
    NewProject(main, "测试工程");
    ASSERT_NE(main.ActiveChild(), nullptr);
    SetContent(*main.ActiveChild()->Store("DataViewjbxx"), "建设单位", "某水利局");
    g_SetInfo.TenderSide = false;
    SetContent(*main.ActiveChild()->Store("DataViewjbxx"), "投标人名称", "某建设公司");

    ScriptedChecks checks;
    ICheckManager* saved = g_CheckManager;
    g_CheckManager = &checks;
    g_MustFix = true;
    checks.runs = {{true, 2}, {true, 0}};
    main.TBXBSClick();
    EXPECT_EQ(checks.kinds, (std::vector<int>{1, 0}));
    EXPECT_EQ(ui.Messages().back().text, "规范性检查发现2个错误，请修正后再生成标书");
    EXPECT_FALSE(ui.ProgressShown());

    checks.kinds.clear();
    checks.GetResults().clear();
    checks.runs = {{true, 1}, {false, 0}};
    ui.Clear();
    main.TBXBSClick();
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[0].text, "规范性检查发现1个错误，请修正后再生成标书");
    EXPECT_EQ(ui.Messages()[1].text, "检查异常，停止生成标书.....");
    EXPECT_FALSE(fs::exists(fs::path(g_AppPath) / "投标文件"));

    checks.kinds.clear();
    checks.GetResults().clear();
    checks.runs = {{true, 0}, {true, 0}};
    ui.AcceptProposedFile();
    main.TBXBSClick();
    const std::string proposed = LastProposal(ui);
    g_CheckManager = saved;
    const std::string name = fs::path(proposed).filename().string();
    ASSERT_EQ(name.size(), 38u + std::string("某建设公司.SL").size()) << name;
    EXPECT_EQ(name.front(), '{');
    EXPECT_EQ(name.substr(38), "某建设公司.SL");
    EXPECT_EQ(ui.Messages().back().text, "生成标书成功！");
    TempDir unpacked;
    ASSERT_TRUE(UnpackProject(proposed, unpacked.path().string() + "/", ""));
    const ProjectAttrTexts attr = ReadProjectAttrFile((unpacked / "ATemp.arr").string());
    EXPECT_EQ(attr.FileLabel, name.substr(0, 38));
    EXPECT_EQ(std::count(attr.MachineIdentity.begin(), attr.MachineIdentity.end(), ';'), 4);
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
}

// With MustFix, a rule file that cannot be read is a check that did not run: it
// stops the generation as a failed check does.
TEST_F(ProjectLife, ABrokenRuleFileStopsTheGeneration) {
    FakeInteraction ui;
    TfrmMain main;
    NewProject(main, "测试工程");
    ASSERT_NE(main.ActiveChild(), nullptr);
    SetContent(*main.ActiveChild()->Store("DataViewjbxx"), "建设单位", "某水利局");
    fs::create_directories(tmp_ / "RuleSpecial/招标");
    tovk::testing::WriteBytes(tmp_ / "RuleSpecial/招标/CheckConfig.XML",
                              "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Config><Item CheckType=\"A\"></Config>");
    struct CheckManagers {
        CheckManagers() { InitCheckManagers(); }
        ~CheckManagers() { FreeCheckManagers(); }
    } checkManagers;
    g_MustFix = true;
    ui.Clear();
    main.TBXBSClick();
    EXPECT_TRUE(ui.FileDialogs().empty());
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[0].text, "[" + g_AppPath + "RuleSpecial/招标/CheckConfig.XML]文件格式错误");
    EXPECT_EQ(ui.Messages()[1].text, "检查异常，停止生成标书.....");
    EXPECT_FALSE(fs::exists(fs::path(g_AppPath) / "招标文件"));
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
}

// Generate and Export document ask their own question before they replace a file
// (No by default), and only that one: the save dialog does not ask first.
TEST_F(ProjectLife, ReplacingADocumentIsAskedOnce) {
    FakeInteraction ui;
    TfrmMain main;
    NewProject(main, "测试工程");
    ASSERT_NE(main.ActiveChild(), nullptr);
    SetContent(*main.ActiveChild()->Store("DataViewjbxx"), "建设单位", "某水利局");
    const struct {
        const char* command;
        fs::path file;
        const char* success;
    } cases[] = {{"TBXBS", fs::path(g_AppPath) / "招标文件/[招标文件]测试工程.SL", "生成标书成功！"},
                 {"TbxExport", fs::path(g_AppPath) / "投标文件/导出.SL", "导出标书成功！"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        fs::create_directories(c.file.parent_path());
        tovk::testing::WriteBytes(c.file, "old");
        for (const MessageResult answer : {MessageResult::No, MessageResult::Yes}) {
            ui.Clear();
            ui.Answer(answer);
            ui.AnswerFile(c.file.string());
            main.Item(c.command)->trigger();
            ASSERT_EQ(ui.FileDialogs().size(), 1u);
            EXPECT_FALSE(ui.FileDialogs()[0].confirmOverwrite);
            ASSERT_FALSE(ui.Messages().empty());
            EXPECT_EQ(ui.Messages()[0].kind, MessageKind::YesNoDefaultNo);
            EXPECT_EQ(ui.Messages()[0].text, "文件已存在，要覆盖吗？");
            std::string bytes;
            ASSERT_TRUE(ReadWholeFile(c.file, bytes));
            if (answer == MessageResult::No) {
                EXPECT_EQ(ui.Messages().size(), 1u);
                EXPECT_EQ(bytes, "old");
            } else {
                EXPECT_EQ(ui.Messages().back().text, c.success);
                EXPECT_EQ(bytes.substr(0, 4), std::string("\xAF\x88\x25\x1B", 4));
            }
        }
    }
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
}

// Exchange files on the tendering side with the real library: an export over an old
// file (after OK) that imports back; a missing file; a file the library refuses,
// which leaves the grids as they were; and, without the library, nothing at all.
TEST_F(ProjectLife, ExchangeExportAndImportOnTheTenderingSide) {
    const fs::path library = fs::path(g_AppPath) / std::string(kLibraryFileName);
    fs::copy_file(fs::path(TOVK_DIST_DIR) / std::string(kLibraryFileName), library);
    FakeInteraction ui;
    TfrmMain main;
    NewProject(main, "测试工程");
    TfrmChild* child = main.ActiveChild();
    ASSERT_NE(child, nullptr);
    GridStore& jbxx = *child->Store("DataViewjbxx");
    SetContent(jbxx, "建设单位", "某水利局");
    GridStore& summary = *child->Store("DataViewgchz");
    const int summaryRows = summary.RowCount();
    ASSERT_GT(summaryRows, 0);

    // A bill item typed with no kind and no title above it cannot go into the file:
    // the success says so, with its code.
    GridStore& bill = *child->Store("DataViewJZGC");
    child->findChild<QPushButton*>("btnJZAdd")->click();
    ASSERT_EQ(bill.RowCount(), 1);
    bill.SetCellText(bill.FirstRow(), bill.FindColumnByName("CxTLCJzgc_Code"), "500101001001");

    const fs::path file = tmp_ / "清单.投标文件";
    tovk::testing::WriteBytes(file, "old");
    ui.Answer(MessageResult::Ok);
    ui.AnswerFile(file.string());
    main.Item("TspExport")->trigger();
    ASSERT_GE(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[ui.Messages().size() - 2].text, "文件已存在，是否覆盖 [" + file.string() + "] 文件？");
    EXPECT_EQ(ui.Messages().back().text,
              "导出成功！\n\n有 1 行没有写入交换文件：\n建筑工程 1 行前面没有标题行（类别为 1 至 6 "
              "的行），类别为空的行也按清单项处理（500101001001）");
    EXPECT_GT(fs::file_size(file), 3u);
    bill.Clear();

    // Cancel keeps the existing file and exports nothing.
    const auto written = fs::last_write_time(file);
    const size_t before = ui.Messages().size();
    ui.Answer(MessageResult::Cancel);
    ui.AnswerFile(file.string());
    main.Item("TspExport")->trigger();
    EXPECT_EQ(ui.Messages().size(), before + 1);
    EXPECT_EQ(fs::last_write_time(file), written);

    // A place the library cannot write (its folder is a file), which the dialog takes:
    // the failure is reported, never a success.
    tovk::testing::WriteBytes(tmp_ / "文件夹", "a file");
    ui.AnswerFile((tmp_ / "文件夹/清单.投标文件").string());
    main.Item("TspExport")->trigger();
    EXPECT_EQ(ui.Messages().size(), before + 2);
    EXPECT_EQ(ui.Messages().back().text, "导出失败!");

    const auto importFile = [&](const fs::path& chosen) {
        ui.AnswerFile(chosen.string());
        main.Item("TspImport")->trigger();
        ASSERT_FALSE(ui.FileDialogs().empty());
        const FileDialogRequest& asked = ui.FileDialogs().back();
        EXPECT_EQ(asked.folder, g_AppPath);
        ASSERT_EQ(asked.types.size(), 1u);
        EXPECT_EQ(asked.types[0].label, "招标文件(*.招标清单)");
        EXPECT_EQ(asked.types[0].extensions, std::vector<std::string>{"招标清单"});
    };
    // The import rebuilds the summary from the file and the grid shows it again.
    summary.DeleteRow(summary.FirstRow());
    importFile(file);
    EXPECT_EQ(ui.Messages().back().text, "导入成功!");
    EXPECT_EQ(summary.RowCount(), summaryRows);
    EXPECT_EQ(Content(jbxx, "工程名称"), "测试工程");

    // The same through the dialog the user sees: it opens in the program folder, lists
    // the exchange file and no other kind, and imports the file picked in it.
    fs::copy_file(file, fs::path(g_AppPath) / "清单.招标清单", fs::copy_options::overwrite_existing);
    for (const char* other : {"报价.组价文件", "表格.xlsx", "旧表.xls", "工程.SL"})
        tovk::testing::WriteBytes(fs::path(g_AppPath) / other, "x");
    summary.DeleteRow(summary.FirstRow());
    ui.AnswerFilesWith([](const FileDialogRequest& request) { return RunFileDialog(request); });
    std::set<std::string> shown;
    tovk::testing::WhenShown<QFileDialog>([&shown](QFileDialog& d) {
        QTRY_VERIFY_WITH_TIMEOUT(tovk::testing::ListedFiles(d).count("清单.招标清单") == 1, 5000);
        shown = tovk::testing::ListedFiles(d);
        tovk::testing::PickFile(d, "清单.招标清单");
        static_cast<QDialog&>(d).accept();
    });
    main.Item("TspImport")->trigger();
    ui.AnswerFilesWith({});
    for (const std::string& name : shown)
        EXPECT_TRUE(name == "清单.招标清单" || fs::is_directory(fs::path(g_AppPath) / name)) << name;
    EXPECT_EQ(shown.count("清单.招标清单"), 1u);
    EXPECT_EQ(ui.Messages().back().text, "导入成功!");
    EXPECT_EQ(summary.RowCount(), summaryRows);

    importFile(tmp_ / "无此文件.招标清单");
    EXPECT_EQ(ui.Messages().back().text, "文件不存在,不能导入!");

    // An edit made before a failed import is still in the grid afterwards.
    SetContent(jbxx, "建设单位", "改后单位");
    const fs::path bad = tmp_ / "坏.招标清单";
    tovk::testing::WriteBytes(bad, "not an exchange file");
    summary.DeleteRow(summary.FirstRow());
    importFile(bad);
    EXPECT_EQ(ui.Messages().back().text.rfind("导入失败!\n\n交换文件“" + bad.string() + "”不是格式正确的 XML 文件", 0), 0u)
        << ui.Messages().back().text;
    EXPECT_EQ(summary.RowCount(), summaryRows - 1);
    EXPECT_EQ(Content(jbxx, "建设单位"), "改后单位");
    EXPECT_EQ(Content(jbxx, "工程名称"), "测试工程");

    fs::remove(library);
    const size_t count = ui.Messages().size();
    importFile(file);
    EXPECT_EQ(ui.Messages().size(), count);

    // While a check runs the commands do nothing.
    fs::copy_file(fs::path(TOVK_DIST_DIR) / std::string(kLibraryFileName), library);
    g_Busy = true;
    importFile(file);
    main.Item("TspExport")->trigger();
    g_Busy = false;
    EXPECT_EQ(ui.Messages().size(), count);

    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
}

namespace {

// A bill of quantities as the pricing program exchanges it: building works with one
// division and three bill items 变量 "JZBF_1".."JZBF_3", each at its rate (0: not
// priced).
std::string BillFile(const double (&rates)[3], const char* extraCode = nullptr) {
    // The part's total and the cost summary's agree with the items, as a pricing
    // program writes them.
    const std::string total = FormatNumber((rates[0] + rates[1] + rates[2]) * 100);
    std::string x =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Project>\r\n  <ConstructionTable>\r\n"
        "    <ConstrucTable>\r\n      <ConstrucTitle OrdCode=\"1\" Name=\"建筑工程\" Variable=\"JZBF\" Total=\"" +
        total + "\">\r\n";
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        x += "        <ConstructList OrdCode=\"" + n + "\" Code=\"50010100100" + n + "\" Name=\"混凝土浇筑 C2" + n +
             "\" Type=\"8\" Unit=\"m3\" Quantity=\"100\" Rate=\"" + FormatNumber(rates[i]) + "\" Total=\"" +
             FormatNumber(rates[i] * 100) + "\" Variable=\"JZBF_" + n + "\"/>\r\n";
    }
    if (extraCode)
        x += std::string("        <ConstructList OrdCode=\"9\" Code=\"") + extraCode +
             "\" Name=\"钢筋制安\" Type=\"8\" Unit=\"t\" Quantity=\"1\" Rate=\"5\" Variable=\"JZBF_9\"/>\r\n";
    x += "      </ConstrucTitle>\r\n    </ConstrucTable>\r\n  </ConstructionTable>\r\n  <CostTable>\r\n"
         "    <CostItem OrdCode=\"1\" Name=\"工程总价\" Total=\"" + total + "\" Variable=\"YSST_GCHZ_HJ\" Level=\"0\"/>\r\n"
         "    <CostItem OrdCode=\"2\" Name=\"建筑工程\" Total=\"" + total + "\" Variable=\"YSST_JZBF_HJ\" Level=\"1\"/>\r\n"
         "  </CostTable>\r\n</Project>\r\n";
    return Utf8ToGbk(x);
}

// The machine a bid is generated on, as a fake that names its parts.
class NamedMachine : public IMachineProbe {
public:
    std::string ProcessorId() override { return "CPU-7"; }
    std::string BoardSerial() override { return "BOARD-7"; }
    DiskSerialSource DiskSerial() override { return {DiskSerialSource::Kind::Text, "DISK-7"}; }
    std::vector<NetAdapter> Adapters() override { return {{"eth0", true, "00:11:22:33:44:55"}}; }
};

// The price shown for each bill item, by its identity (UID cell) and its 变量.
std::map<std::string, std::pair<std::string, std::string>> BillItems(GridStore& bill) {
    const int uid = LastColumnCaptioned(bill, "UID");
    const int variable = LastColumnCaptioned(bill, "变量");
    const int price = LastColumnCaptioned(bill, "建安单价");
    std::map<std::string, std::pair<std::string, std::string>> items;
    for (TreeNode r = bill.FirstRow(); r; r = bill.NextRow(r))
        if (bill.CellText(r, variable).starts_with("JZBF_"))
            items[bill.CellText(r, uid)] = {bill.CellText(r, variable), bill.CellText(r, price)};
    return items;
}

}  // namespace

// The bidding side's road with the real exchange library and the shipped rules: the
// tender document made on the tendering side from an imported bill, opened at start,
// priced by the exchange import, and generated as the bid; with MustFix an unpriced
// item stops the generation before anything is written.
TEST_F(ProjectLife, BiddingSideMainRoad) {
    const fs::path dist(TOVK_DIST_DIR);
    const fs::path library = fs::path(g_AppPath) / std::string(kLibraryFileName);
    fs::copy_file(dist / std::string(kLibraryFileName), library);
    for (const char* rules : {"Rule", "RuleSpecial"})
        fs::copy(dist / rules, tmp_ / rules, fs::copy_options::recursive);
    FakeInteraction ui;
    const auto importFile = [&ui](TfrmMain& main, const fs::path& file) {
        ui.AnswerFile(file.string());
        main.Item("TspImport")->trigger();
    };

    // The tendering side imports its bill and generates the tender document.
    std::map<std::string, std::pair<std::string, std::string>> tendered;
    {
        TfrmMain main;
        NewProject(main, "测试工程");
        TfrmChild* child = main.ActiveChild();
        ASSERT_NE(child, nullptr);
        const fs::path bill = tmp_ / "清单.招标清单";
        tovk::testing::WriteBytes(bill, BillFile({0, 0, 0}));
        importFile(main, bill);
        EXPECT_EQ(ui.Messages().back().text, "导入成功!");
        tendered = BillItems(*child->Store("DataViewJZGC"));
        ASSERT_EQ(tendered.size(), 3u);
        GridStore& jbxx = *child->Store("DataViewjbxx");
        SetContent(jbxx, "工程名称", "测试工程");
        SetContent(jbxx, "建设单位", "某水利局");
        ui.AcceptProposedFile();
        main.TBXBSClick();
        const std::string proposed = LastProposal(ui);
        ASSERT_EQ(ui.Messages().back().text, "生成标书成功！");
        EXPECT_EQ(proposed, g_AppPath + "招标文件/[招标文件]测试工程.SL");
        ui.Answer(MessageResult::No);
        main.TbxCloseClick();
    }

    // Start: the tender file copied into a new bid folder and opened with its password.
    g_SetInfo.TenderSide = false;
    ASSERT_FALSE(fs::exists(fs::path(g_AppPath) / "投标文件"));
    TfrmMain bid;
    const fs::path copy = fs::path(g_AppPath) / "投标文件/[招标文件]测试工程.SL";
    EXPECT_EQ(bid.NewestTenderFile, copy.string());
    QTimer::singleShot(0, [] {
        QTimer::singleShot(0, [] {
            auto* prompt = qobject_cast<TfrmInput*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            prompt->edtPsw->setText(QStringLiteral("pw1"));
            prompt->accept();
        });
    });
    bid.show();
    for (int i = 0; i < 20 && !bid.ActiveChild(); ++i) QApplication::processEvents();
    TfrmChild* child = bid.ActiveChild();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(bid.Item("TspSetPS")->isVisible()) << "the menu state tb_new";
    EXPECT_FALSE(bid.Item("TbxNew")->isVisible());
    EXPECT_EQ(bid.SBState[2]->text(), QString::fromStdString(copy.string()));
    for (const GridDef& def : kGridDefs)
        EXPECT_EQ(child->Store(def.name)->ReadOnly(), std::string_view(def.name) != "DataViewjbxx") << def.name;
    GridStore& bill = *child->Store("DataViewJZGC");
    EXPECT_EQ(BillItems(bill), tendered);

    // The priced file of the pricing program: each item priced, found by its identity.
    const fs::path priced = tmp_ / "报价.组价文件";
    tovk::testing::WriteBytes(priced, BillFile({12.5, 20, 31.25}));
    fs::remove(library);
    const size_t before = ui.Messages().size();
    importFile(bid, priced);
    EXPECT_EQ(ui.Messages().size(), before) << "without the library nothing happens";
    EXPECT_EQ(BillItems(bill), tendered);
    fs::copy_file(dist / std::string(kLibraryFileName), library);
    importFile(bid, priced);
    EXPECT_EQ(ui.Messages().back().text, "导入成功!\n\n建筑工程：匹配 4 行，新增 0 行");
    const auto pricedItems = BillItems(bill);
    ASSERT_EQ(pricedItems.size(), 3u);
    const std::map<std::string, std::string> prices = {{"JZBF_1", "12.5"}, {"JZBF_2", "20"}, {"JZBF_3", "31.25"}};
    for (const auto& [uid, item] : tendered) {
        ASSERT_TRUE(pricedItems.contains(uid)) << item.first;
        EXPECT_EQ(pricedItems.at(uid).first, item.first);
        EXPECT_EQ(pricedItems.at(uid).second, prices.at(item.first)) << item.first;
    }

    // The bid: a new GUID and the bidder name, the machine's identity in its attributes.
    // MustFix is on: the real checks pass on the priced bill.
    SetContent(*child->Store("DataViewjbxx"), "投标人名称", "某建设公司");
    struct CheckManagers {
        CheckManagers() { InitCheckManagers(); }
        ~CheckManagers() { FreeCheckManagers(); }
    } checkManagers;
    g_MustFix = true;
    const MachineProbeMaker saved = SetMachineProbeMaker([] { return std::make_unique<NamedMachine>(); });
    ui.AcceptProposedFile();
    bid.TBXBSClick();
    const std::string proposed = LastProposal(ui);
    SetMachineProbeMaker(saved);
    EXPECT_EQ(ui.Messages().back().text, "生成标书成功！");
    const std::string name = fs::path(proposed).filename().string();
    EXPECT_EQ(fs::path(proposed).parent_path(), copy.parent_path());
    ASSERT_EQ(name.size(), 38u + std::string("某建设公司.SL").size()) << name;
    Guid label;
    EXPECT_TRUE(TryStringToGuid(name.substr(0, 38), label)) << name;
    EXPECT_EQ(name.substr(38), "某建设公司.SL");
    TempDir unpacked;
    ASSERT_TRUE(UnpackProject(proposed, unpacked.path().string() + "/", ""));
    const ProjectAttrTexts attr = ReadProjectAttrFile((unpacked / "ATemp.arr").string());
    EXPECT_EQ(attr.MachineIdentity, ";CPU-7;BOARD-7;DISK-7;00:11:22:33:44:55");
    EXPECT_EQ(attr.FileLabel, name.substr(0, 38));
    EXPECT_EQ(attr.FormalFlag, "True");

    // MustFix with an item left unpriced: the conformity check stops the generation.
    tovk::testing::WriteBytes(priced, BillFile({12.5, 0, 31.25}));
    importFile(bid, priced);
    EXPECT_EQ(ui.Messages().back().text, "导入成功!\n\n建筑工程：匹配 4 行，新增 0 行");
    std::set<fs::path> files;
    for (const auto& e : fs::directory_iterator(copy.parent_path())) files.insert(e.path());
    ui.Clear();
    bid.TBXBSClick();
    EXPECT_TRUE(ui.FileDialogs().empty());
    EXPECT_FALSE(ui.ProgressShown());
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "规范性检查发现1个错误，请修正后再生成标书");
    std::set<fs::path> after;
    for (const auto& e : fs::directory_iterator(copy.parent_path())) after.insert(e.path());
    EXPECT_EQ(after, files);
    EXPECT_FALSE(fs::exists(fs::path(g_WorkPath) / "ATemp.vip"));

    // A priced file with a row the tender never had: imported as a new row, and the
    // bidder is told before the check.
    tovk::testing::WriteBytes(priced, BillFile({12.5, 20, 31.25}, "500101001009"));
    importFile(bid, priced);
    EXPECT_EQ(ui.Messages().back().text,
              "导入成功!\n\n建筑工程：匹配 4 行，新增 1 行（500101001009）\n\n"
              "新增的行在招标清单中没有对应的行，请在检查前核对。");
    EXPECT_EQ(BillItems(bill).size(), 4u);
    ui.Answer(MessageResult::No);
    bid.TbxCloseClick();
}

namespace {

// Closes the next modal dialog once it shows, noting its class.
void CloseNextDialog(std::string* seen) {
    QTimer::singleShot(0, [seen] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* burn = qobject_cast<TfrmCD*>(w)) {
            *seen = "burn";
            burn->btnCan->click();
        } else if (auto* print = qobject_cast<TPrintReportDialog*>(w)) {
            *seen = "print";
            print->btnCancel->click();
        } else if (w) {
            *seen = w->metaObject()->className();
            w->close();
        }
    });
}

}  // namespace

// Burning needs a generated document: a formal label on the tendering side, a GUID
// label on the bidding side; otherwise the warning. Report printing saves the grids
// and shows the batch-print dialog. Both do nothing while a check runs.
TEST_F(ProjectLife, BurnAndReportPrintingCommands) {
    FakeInteraction ui;
    const ServicesScope services(ProgramServices{
        .makeDiscBurner = []() -> std::unique_ptr<IDiscBurner> { return std::make_unique<FakeDiscBurner>(); }});
    TfrmMain main;
    NewProject(main, "测试工程");
    ASSERT_NE(main.ActiveChild(), nullptr);
    const std::string attrFile = g_TempPath + "ATemp.arr";
    auto label = [&](const std::string& fileLabel, const char* formal = "True") {
        TPrjAttri a = g_PrjAttri;
        a.FileLabel = fileLabel;
        a.FormalFlag = formal;
        WriteProjectAttrFile(attrFile, a);
    };
    struct Case {
        bool tender;
        std::string label;
        const char* formal;
        bool burns;
    };
    const Case cases[] = {
        {true, "测试工程[临时文件]", "", false},
        {true, "[招标文件]测试工程", "True", true},
        {false, "[招标文件]测试工程", "True", false},
        {false, "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", "", false},
        {false, "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}", "True", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        g_SetInfo.TenderSide = c.tender;
        label(c.label, c.formal);
        for (const char* item : {"TbxWrite", "TspKL"}) {
            ui.Clear();
            std::string seen;
            CloseNextDialog(&seen);
            main.Item(item)->trigger();
            QCoreApplication::processEvents();
            if (c.burns) {
                EXPECT_EQ(seen, "burn");
                EXPECT_TRUE(ui.Messages().empty());
            } else {
                EXPECT_EQ(seen, "");
                ASSERT_EQ(ui.Messages().size(), 1u);
                EXPECT_EQ(ui.Messages()[0].kind, MessageKind::Warning);
                EXPECT_EQ(ui.Messages()[0].text, "请检查是否已经生成标书！");
                EXPECT_EQ(ui.Messages()[0].caption, "警告");
            }
        }
    }

    // The grids are saved before the dialog shows.
    g_SetInfo.TenderSide = true;
    SetContent(*main.ActiveChild()->Store("DataViewjbxx"), "建设单位", "某水利局");
    std::string seen;
    CloseNextDialog(&seen);
    main.Item("TspReport")->trigger();
    EXPECT_EQ(seen, "print");
    bool saved = false;
    TJBXXDataList& jbxx = main.ActiveChild()->Data()->JBXX();
    for (int32_t i = 0; i < jbxx.Count(); ++i) saved = saved || jbxx.Rec(i)->Content.get() == "某水利局";
    EXPECT_TRUE(saved);

    g_Busy = true;
    seen.clear();
    ui.Clear();
    for (const char* item : {"TspReport", "TbxWrite", "TspKL"}) main.Item(item)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, "");
    EXPECT_TRUE(ui.Messages().empty());
    g_Busy = false;
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
}

namespace {

// The low-level write of a disc that is full.
ssize_t FullDisc(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

}  // namespace

// A data file that cannot be written stops every command that saves the grids before
// it reads the project: the project save's message, once, and nothing of the command
// (no dialog, no file chosen or written, the data file as it was).
TEST_F(ProjectLife, AnUnwritableDataFileStopsTheCommandsThatReadTheProject) {
    fs::copy_file(fs::path(TOVK_DIST_DIR) / std::string(kLibraryFileName),
                  fs::path(g_AppPath) / std::string(kLibraryFileName));
    FakeInteraction ui;
    const ServicesScope services(ProgramServices{
        .makeDiscBurner = []() -> std::unique_ptr<IDiscBurner> { return std::make_unique<FakeDiscBurner>(); }});
    TfrmMain main;
    NewProject(main, "测试工程");
    TfrmChild* child = main.ActiveChild();
    ASSERT_NE(child, nullptr);
    main.ApplyMenuState(ProjectState::None, MenuMode::Maintenance);
    // A generated document, so that burning gets as far as the save.
    TPrjAttri generated = g_PrjAttri;
    generated.FileLabel = "[招标文件]测试工程";
    generated.FormalFlag = "True";
    WriteProjectAttrFile(g_TempPath + "ATemp.arr", generated);
    const fs::path bill = tmp_ / "清单.招标清单";
    tovk::testing::WriteBytes(bill, "<x/>");
    const fs::path dataFile = fs::path(g_TempPath) / "ATemp.dat";
    child->SaveAll({});

    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"TspSetPS", [&] { main.Item("TspSetPS")->trigger(); }},
        {"TspReport", [&] { main.Item("TspReport")->trigger(); }},
        {"SpTBXSubmenuItem1", [&] { main.onReport("表1", true); }},
        {"TbxWrite", [&] { main.Item("TbxWrite")->trigger(); }},
        {"TspImport",
         [&] {
             ui.AnswerFile(bill.string());
             main.Item("TspImport")->trigger();
         }},
        {"TspExport", [&] { main.Item("TspExport")->trigger(); }},
        {"TBXBS on the bidding side",
         [&] {
             g_SetInfo.TenderSide = false;
             main.Item("TBXBS")->trigger();
             g_SetInfo.TenderSide = true;
         }},
        {"btnJZImport", [&] { child->findChild<QPushButton*>("btnJZImport")->click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetContent(*child->Store("DataViewjbxx"), "建设单位", c.name);
        const std::string before = tovk::testing::ReadBytes(dataFile);
        child->Data()->FileIO().SetWriteFn(&FullDisc);
        ui.Clear();
        std::string seen;
        CloseNextDialog(&seen);
        c.run();
        QCoreApplication::processEvents();
        child->Data()->FileIO().SetWriteFn(nullptr);
        EXPECT_EQ(seen, "");
        ASSERT_EQ(ui.Messages().size(), 1u) << ui.Messages().back().text;
        EXPECT_EQ(ui.Messages()[0].text, "文件正在保存，请稍候");
        EXPECT_EQ(ui.Messages()[0].caption, "提示");
        EXPECT_EQ(ui.FileDialogs().size(), std::string_view(c.name) == "TspImport" ? 1u : 0u)
            << "the import chooses its file first";
        EXPECT_TRUE(tovk::testing::ReadBytes(dataFile) == before);
    }
    for (const char* written : {"投标文件", "招标文件"}) EXPECT_FALSE(fs::exists(fs::path(g_AppPath) / written)) << written;
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
}

namespace {

// Calls step on the modal dialog of type D every 20 ms until it returns true; a
// dialog still open after 90 s is rejected, *timedOut set.
template <class D>
void DriveModal(std::function<bool(D&)> step, bool* timedOut) {
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, step, timedOut, ticks] {
        auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget());
        const bool late = ++*ticks > 4500;
        if (dlg && late) {
            *timedOut = true;
            static_cast<QDialog*>(dlg)->reject();
        }
        if (late || (dlg && step(*dlg))) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

int PdfPageCount(const fs::path& pdf) {
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(pdf.string())});
    info.waitForFinished(60000);
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    static const QRegularExpression pages(R"(Pages:\s+(\d+))");
    const auto m = pages.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

// A machine without a burner: Setting.ini names an image file, the burn dialog lists
// it as "光盘映像文件" and burns the generated bid into it, and the batch print's disc
// check reads it as the disc and prints every bid report into the file the print
// dialog chose.
TEST_F(ProjectLife, BidBurnedIntoTheImageFileAndPrinted) {
    FakeInteraction ui;
    fs::copy(fs::path(TOVK_DIST_DIR) / "投标报表", tmp_ / "投标报表", fs::copy_options::recursive);
    fs::create_directories(tmp_ / "光盘映像");
    tovk::testing::WriteBytes(tmp_ / "Setting.ini", Utf8ToGbk("[Set]\r\nDiscImageFile=光盘映像/投标.iso\r\n"));
    const fs::path image = tmp_ / "光盘映像" / "投标.iso";
    EXPECT_EQ(DiscImageFileSetting(g_AppPath), image.string());
    struct PrintToFile : ReportUi {
        void Preview(const PreparedReport&, const std::function<bool()>&) override {}
        void Design(const DesignRequest&) override {}
        bool AskPrinter(QPrinter& printer) override {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            return true;
        }
        fs::path pdf;
        int asked = 0;
    } printUi;
    printUi.pdf = tmp_ / "投标报表.pdf";
    ReportEngine engine(printUi);
    // The program's burner and a report engine whose print dialog chooses a file.
    const ServicesScope services(ProgramServices{
        .reportRunner = &engine, .makeDiscBurner = [] { return MakeProgramDiscBurner(g_AppPath); }});
    ScriptedChecks checks;
    ICheckManager* checksBefore = g_CheckManager;
    g_CheckManager = &checks;
    struct Restore {
        ICheckManager* checks;
        ~Restore() { g_CheckManager = checks; }
    } restore{checksBefore};

    // The bid.
    InstallFontSubstitutions();
    TfrmMain main;
    NewProject(main, "测试工程");
    ASSERT_NE(main.ActiveChild(), nullptr);
    g_SetInfo.TenderSide = false;
    SetContent(*main.ActiveChild()->Store("DataViewjbxx"), "投标人名称", "某建设公司");
    ui.AcceptProposedFile();
    main.TBXBSClick();
    ASSERT_EQ(ui.Messages().back().text, "生成标书成功！");
    const std::string bid = LastProposal(ui);

    // Burned into the image.
    checks.runs = {{true, 0}, {true, 0}};
    ui.AnswerFile(bid);  // 添加文件
    bool timedOut = false;
    QStringList drives;
    QString log;
    QString closedWith;
    DriveModal<TfrmCD>(
        [&, started = false](TfrmCD& burn) mutable {
            if (!started) {
                if (!burn.mmoDetali->toPlainText().contains(QStringLiteral("计算性检查没有发现错误"))) return false;
                for (int i = 0; i < burn.cbb->count(); ++i) drives << burn.cbb->itemText(i);
                burn.cbb->setCurrentIndex(burn.cbb->findText(QStringLiteral("光盘映像文件")));
                burn.cbbChange();
                burn.btnAdd->click();
                burn.btnKL->click();
                started = true;
                return false;
            }
            if (burn.Burning()) return false;
            log = burn.mmoDetali->toPlainText();
            closedWith = burn.btnCan->text();
            burn.btnCan->click();
            return true;
        },
        &timedOut);
    main.Item("TspKL")->trigger();
    ASSERT_FALSE(timedOut) << log.toStdString();
    EXPECT_TRUE(drives.contains(QStringLiteral("光盘映像文件"))) << drives.join('|').toStdString();
    EXPECT_EQ(closedWith, QStringLiteral("完成！")) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("刻录完成....."))) << log.toStdString();
    ASSERT_TRUE(fs::exists(image));
    EXPECT_GT(fs::file_size(image), fs::file_size(bid));

    // The bid reports print after the disc check read the image.
    ui.Clear();
    int listed = 0;
    DriveModal<TPrintReportDialog>(
        [&](TPrintReportDialog& print) {
            if (print.CheckListBox2->count() == 0) return false;
            listed = print.CheckListBox2->count();
            print.btnPrint->click();
            print.btnCancel->click();
            return true;
        },
        &timedOut);
    main.Item("TspReport")->trigger();
    ASSERT_FALSE(timedOut);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front().text;
    EXPECT_EQ(listed, int(ListReportTemplates(g_AppPath + "投标报表/").size()));
    EXPECT_GT(listed, 10);
    EXPECT_EQ(printUi.asked, 1);
    EXPECT_GE(PdfPageCount(printUi.pdf), listed);
    // The bid's reports, in list order, with the program's fonts: the text as printed.
    QProcess text;
    text.start("pdftotext", {QString::fromStdString(printUi.pdf.string()), "-"});
    text.waitForFinished(60000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).remove(QRegularExpression(R"(\s)"));
    const qsizetype total = printed.indexOf(QStringLiteral("投标总价"));
    EXPECT_GE(total, 0);
    EXPECT_GT(printed.indexOf(QStringLiteral("工程量清单计价汇总表")), total);
    EXPECT_GE(printed.count(QStringLiteral("某建设公司")), listed);
    ui.Answer(MessageResult::No);
    main.TbxCloseClick();
}
