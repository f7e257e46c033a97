// The project document driven directly, with a host that records what the main window
// would show (offscreen, a staged program folder of the tendering side): the life of a
// project from New to a reopened file, and a data file that cannot be written during
// each kind of save.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/attrfile.h"
#include "data/globals.h"
#include "data/gui/inputdialog.h"
#include "data/gui/prjattrdialog.h"
#include "data/grid_store.h"
#include "data/work_folder.h"
#include "shell/document/childform.h"
#include "shell/project/project_document.h"
#include "shell/project/project_life.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeInteraction;
using tovk::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// The main window as the document sees it: the window kept, its close run through
// the document's question, the menu states and the status bar recorded.
class FakeHost : public IProjectHost {
public:
    void ApplyMenuState(ProjectState state, MenuMode mode) override { states.emplace_back(state, mode); }
    void ShowProjectWindow(std::unique_ptr<TfrmChild> w) override { window = std::move(w); }
    bool CloseProjectWindow() override {
        if (!document->CloseQuery()) return false;
        document->Closed();
        window.reset();
        return true;
    }
    void SetStatusFile(const std::string& path) override {
        status = path;
        ++statusWrites;
    }

    TProjectDocument* document = nullptr;
    std::unique_ptr<TfrmChild> window;
    std::vector<std::pair<ProjectState, MenuMode>> states;
    std::string status;
    int statusWrites = 0;
};

class ProjectDocument : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        const fs::path dist(TOVK_DIST_DIR);
        for (const char* f : {"GridColumns.ini", "Config.ini", "费率设置.ini"}) fs::copy_file(dist / f, tmp_ / f);
        fs::copy(dist / "模板数据", tmp_ / "模板数据", fs::copy_options::recursive);
        ASSERT_TRUE(InitApplicationPaths(tmp_.path().string()));
        g_SetInfo.TenderSide = true;
        host_.document = &document_;
    }
    // New with the dialog filled in.
    void New(const char* name) {
        QTimer::singleShot(0, [name] {
            auto* dlg = qobject_cast<TfrmPrjAttr*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->edtName->setText(QString::fromUtf8(name));
            dlg->edtUnit->setText(QStringLiteral("某水利局"));
            for (QLineEdit* e : {dlg->edtPassword, dlg->edtRePass, dlg->edtLockPass, dlg->edtRepLockPass})
                e->setText(QStringLiteral("pw1"));
            dlg->btnOk->click();
        });
        document_.New();
        ASSERT_NE(document_.Window(), nullptr);
    }
    // The content of the first basic-information row of that name.
    std::string Content(const char* rowName) const {
        GridStore& jbxx = *document_.Window()->Store("DataViewjbxx");
        for (TreeNode r = jbxx.FirstRow(); r; r = jbxx.NextRow(r))
            if (jbxx.CellText(r, jbxx.FindColumnByName("CxTLCName")) == rowName)
                return jbxx.CellText(r, jbxx.FindColumnByName("CxTLCContent"));
        ADD_FAILURE() << rowName << " is no row";
        return {};
    }
    // Answers the next password prompt.
    static void TypePassword(const char* password) {
        QTimer::singleShot(0, [password] {
            auto* prompt = qobject_cast<TfrmInput*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            prompt->edtPsw->setText(QString::fromUtf8(password));
            prompt->accept();
        });
    }
    // Answers the next save dialog with the file it proposes.
    static void AcceptProposedFile() {
        auto* ui = dynamic_cast<FakeInteraction*>(CurrentUserInteraction());
        ASSERT_NE(ui, nullptr);
        ui->AcceptProposedFile();
    }
    static bool Says(const FakeInteraction& ui, std::string_view part) {
        for (const auto& m : ui.Messages())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }

    tovk::testing::GlobalsGuard globals_;
    TempDir tmp_;
    FakeHost host_;
    TProjectDocument document_{host_};
};

}  // namespace

// New shows the window in the tendering state; Save writes the project file of the
// side's folder; No on closing removes the work files; the saved file opens where it
// is after its password, in the bidding state; Yes on closing saves again.
TEST_F(ProjectDocument, FromNewToTheReopenedFile) {
    FakeInteraction ui;
    New("水库工程");
    const std::string file = g_AppPath + "招标文件/水库工程.SL";
    EXPECT_EQ(host_.status, file);
    // What the new-project dialog asked for is in the basic information, so the
    // required 建设单位 does not stop the first save.
    EXPECT_EQ(Content("工程名称"), "水库工程");
    EXPECT_EQ(Content("建设单位"), "某水利局");
    ASSERT_EQ(host_.states.size(), 1u);
    EXPECT_EQ(host_.states[0], std::pair(ProjectState::Open, MenuMode::Tendering));
    document_.New();
    EXPECT_EQ(ui.Messages().back().text, "只能对一个工程进行操作！");

    document_.Save();
    EXPECT_EQ(ui.Messages().back().text.rfind("工程保存成功！耗时:", 0), 0u) << ui.Messages().back().text;
    EXPECT_NE(ui.Messages().back().text.find(file), std::string::npos) << ui.Messages().back().text;
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_FALSE(fs::exists(TProjectDocument::Folder().Archive())) << "the archive goes once copied";

    ui.Answer(MessageResult::No);
    document_.Close();
    EXPECT_EQ(document_.Window(), nullptr);
    EXPECT_EQ(host_.states.back(), std::pair(ProjectState::None, MenuMode::Tendering));
    EXPECT_FALSE(fs::exists(g_TempPath));
    EXPECT_EQ(host_.status, "") << "no project, no file";

    // A project that does not open leaves nothing unpacked and names no file.
    TypePassword("wrong");
    EXPECT_FALSE(document_.OpenProjectFile(file));
    EXPECT_EQ(ui.Messages().back().text, "请输入正确的密码！");
    EXPECT_EQ(document_.Window(), nullptr);
    EXPECT_FALSE(fs::exists(g_TempPath));
    EXPECT_EQ(host_.status, "");
    TypePassword("pw1");
    ASSERT_TRUE(document_.OpenProjectFile(file));
    ASSERT_NE(document_.Window(), nullptr);
    EXPECT_EQ(g_PrjAttri.ProjectName, "水库工程");
    EXPECT_EQ(host_.states.back(), std::pair(ProjectState::Open, MenuMode::Bidding));
    EXPECT_EQ(host_.status, file);

    ui.Answer(MessageResult::Yes);
    document_.Close();
    EXPECT_EQ(ui.Messages().back().text, "工程保存成功！\n保存位置：" + file);
    EXPECT_EQ(document_.Window(), nullptr);
}

// The status bar names the file the project was last read from or written to: a save
// under a new name names the new file (and so does its message), a failed open or a
// cancelled dialog none.
TEST_F(ProjectDocument, StatusBarFollowsTheProjectsFile) {
    FakeInteraction ui;
    New("水库工程");
    TfrmChild& window = *document_.Window();
    GridStore& jbxx = *window.Store("DataViewjbxx");
    for (TreeNode r = jbxx.FirstRow(); r; r = jbxx.NextRow(r))
        if (jbxx.CellText(r, jbxx.FindColumnByName("CxTLCYyh")) == "JBXX_GCSX_GCMC") {
            const int content = jbxx.FindColumnByName("CxTLCContent");
            jbxx.SetCellText(r, content, "河道工程");
            window.DataViewjbxxEdited(r, content);
        }
    ASSERT_EQ(g_PrjAttri.ProjectName, "河道工程");
    const std::string renamed = g_AppPath + "招标文件/河道工程.SL";
    document_.Save();
    EXPECT_EQ(host_.status, renamed);
    EXPECT_NE(ui.Messages().back().text.find(renamed), std::string::npos) << ui.Messages().back().text;
    EXPECT_TRUE(fs::is_regular_file(renamed));

    // The project exported: the bar names the exported file.
    const std::string exported = g_AppPath + "投标文件/导出.SL";
    ui.AnswerFile(exported);
    document_.ExportDocument();
    ASSERT_EQ(ui.Messages().back().text, "导出标书成功！");
    EXPECT_EQ(host_.status, exported);

    ui.Answer(MessageResult::No);
    document_.Close();
    EXPECT_EQ(host_.status, "");

    // Open through the dialog: a wrong password or a cancelled dialog leaves the bar
    // empty; the right password names the chosen file.
    ui.AnswerFile(renamed);
    TypePassword("wrong");
    document_.Open();
    EXPECT_EQ(document_.Window(), nullptr);
    EXPECT_EQ(host_.status, "");
    EXPECT_FALSE(fs::exists(g_TempPath)) << "nothing stays unpacked";
    ui.AnswerFile("");
    document_.Open();
    EXPECT_EQ(host_.status, "");
    ui.AnswerFile(renamed);
    TypePassword("pw1");
    document_.Open();
    ASSERT_NE(document_.Window(), nullptr);
    EXPECT_EQ(host_.status, renamed);
    ui.Answer(MessageResult::No);
    document_.Close();
}

// The data file that cannot be written stops Save, Save As, Generate and Export
// document alike with "文件正在保存，请稍候": no success, no project file, and a
// generated label falls back to the temporary one.
TEST_F(ProjectDocument, DataFileWriteFailureDuringEverySave) {
    const struct {
        const char* name;
        std::function<void(TProjectDocument&)> run;
        const char* file;  // the file the command would write, relative to the program folder
    } cases[] = {
        {"Save", [](TProjectDocument& d) { d.Save(); }, "招标文件/测试工程.SL"},
        {"SaveAs", [](TProjectDocument& d) { EXPECT_FALSE(d.SaveAs()); }, "招标文件/测试工程.SL"},
        {"Generate",
         [](TProjectDocument& d) {
             AcceptProposedFile();
             d.Generate();
         },
         "招标文件/[招标文件]测试工程.SL"},
        {"ExportDocument", [](TProjectDocument& d) { d.ExportDocument(); }, "投标文件/测试工程.SL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInteraction ui;
        New("测试工程");
        ASSERT_TRUE(tovk::testing::BlockTemporaryFiles(g_TempPath));
        c.run(document_);
        ASSERT_FALSE(ui.Messages().empty());
        EXPECT_EQ(ui.Messages().back().text, "文件正在保存，请稍候");
        EXPECT_FALSE(Says(ui, "成功"));
        EXPECT_FALSE(fs::exists(fs::path(g_AppPath) / c.file));
        EXPECT_FALSE(fs::exists(TProjectDocument::Folder().Archive()));
        if (std::string_view(c.name) == "Generate") {
            EXPECT_EQ(g_PrjAttri.FileLabel, "测试工程[临时文件]");
        }
        EXPECT_NE(document_.Window(), nullptr);

        // Closing without saving ends the round; the blocked Temp folder goes with it.
        ui.Answer(MessageResult::No);
        document_.Close();
        ASSERT_EQ(document_.Window(), nullptr);
        TProjectDocument::Folder().Empty();
    }
}

// The navigation tree of a reopened project is made anew: its root is named after the
// project opened, not after the one before, and keeps its name when the layout is
// applied again (maintenance mode, tab settings).
TEST_F(ProjectDocument, TheTreesRootIsTheOpenedProjectsName) {
    FakeInteraction ui;
    auto root = [this] { return document_.Window()->VirTree()->topLevelItem(0)->text(0).toStdString(); };
    for (const char* name : {"甲工程", "乙工程"}) {
        New(name);
        EXPECT_EQ(root(), name);
        document_.Save();
        ui.Answer(MessageResult::No);
        document_.Close();
    }
    for (const char* name : {"甲工程", "乙工程", "甲工程"}) {
        SCOPED_TRACE(name);
        TypePassword("pw1");
        ASSERT_TRUE(document_.OpenProjectFile(g_AppPath + "招标文件/" + name + ".SL"));
        ASSERT_EQ(document_.Window()->VirTree()->topLevelItemCount(), 1);
        EXPECT_EQ(root(), name);
        document_.Window()->ApplyLayout();
        EXPECT_EQ(document_.Window()->VirTree()->topLevelItemCount(), 1);
        EXPECT_EQ(root(), name);
        ui.Answer(MessageResult::No);
        document_.Close();
    }
}

// Importing a document writes the status bar once: the imported file when its project
// opened, else no file.
TEST_F(ProjectDocument, ImportingADocumentWritesTheStatusBarOnce) {
    FakeInteraction ui;
    New("导入工程");
    document_.Save();
    ui.Answer(MessageResult::No);
    document_.Close();
    const std::string file = g_AppPath + "投标文件/导入工程.SL";
    fs::create_directories(fs::path(file).parent_path());
    fs::copy_file(g_AppPath + "招标文件/导入工程.SL", file);
    const struct {
        const char* name;
        std::string chosen;
        const char* password;  // null: no prompt
        std::string status;
    } cases[] = {
        {"cancelled", "", nullptr, ""},
        {"wrong password", file, "wrong", ""},
        {"opened", file, "pw1", file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_.statusWrites = 0;
        ui.AnswerFile(c.chosen);
        if (c.password) TypePassword(c.password);
        document_.ImportDocument();
        EXPECT_EQ(host_.statusWrites, 1);
        EXPECT_EQ(host_.status, c.status);
    }
    ASSERT_NE(document_.Window(), nullptr);
    ui.Answer(MessageResult::No);
    document_.Close();
}

// The question before a file is replaced (the default extension is the file
// dialog's, tested with it).
TEST_F(ProjectDocument, OverwriteQuestion) {
    FakeInteraction ui;
    const std::string file = (tmp_ / "x.SL").string();
    EXPECT_TRUE(ConfirmOverwrite(file, OverwriteQuestion::YesNo));
    EXPECT_TRUE(ui.Messages().empty()) << "no question for a new file";
    tovk::testing::WriteBytes(file, "old");
    ui.Answer(MessageResult::No);
    EXPECT_FALSE(ConfirmOverwrite(file, OverwriteQuestion::YesNo));
    EXPECT_EQ(ui.Messages().back().text, "文件已存在，要覆盖吗？");
    EXPECT_EQ(ui.Messages().back().kind, MessageKind::YesNoDefaultNo);
    ui.Answer(MessageResult::Cancel);
    EXPECT_FALSE(ConfirmOverwrite(file, OverwriteQuestion::OkCancel));
    EXPECT_TRUE(fs::exists(file));
    ui.Answer(MessageResult::Ok);
    EXPECT_TRUE(ConfirmOverwrite(file, OverwriteQuestion::OkCancel));
    EXPECT_EQ(ui.Messages().back().text, "文件已存在，是否覆盖 [" + file + "] 文件？");
    EXPECT_FALSE(fs::exists(file)) << "OK deletes the old file";
}
