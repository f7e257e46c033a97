// The burn dialog driven as a user drives it, on the scripted burner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "checking/check_intf.h"
#include "data/archive.h"
#include "data/attrfile.h"
#include "data/globals.h"
#include "data/services.h"
#include "data/gui/qtext.h"
#include "reports/disc/burn_dialog.h"
#include "reports/disc/burner/fake_disc_burner.h"
#include "tests/support/fake_child.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/project_builder.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

namespace tovk {
namespace {

namespace fs = std::filesystem;
using testing::FakeChild;
using testing::FakeInteraction;
using testing::GlobalsGuard;
using testing::TempDir;
using testing::WriteBytes;

// The three ways a scripted run can end. Fails makes Check return false, Findings returns true
// with one result added, and Clean returns true and adds nothing.
enum class Outcome { Fails, Findings, Clean };

// A check manager whose runs end as scripted per kind (0 calculation, 1 conformity).
class ScriptedChecks final : public ICheckManager {
public:
    // Both outcomes are read at the moment Check runs, so a test has to set them before Open.
    Outcome conformity = Outcome::Clean;
    Outcome calculation = Outcome::Clean;
    // Holds the kinds in call order, so a test can see both which checks ran and in what sequence.
    std::vector<int> kinds;

    int32_t QueryInterface(const Guid&, void**) override { return -1; }
    // The counts are constant because the fixture holds this object as a plain member; releasing a
    // reference must never delete it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    TResultList& GetResults() override { return results_; }
    TYQDataBase* GetCheckedData() override { return nullptr; }
    // Records the kind first, so a run that is scripted to fail is counted too. Findings pile up
    // in results_ until Reset is called or a caller empties the list it gets from GetResults.
    bool Check(int32_t kind, TYQDataBase*, IChildD*, const TCheckProgressEvent& progress) override {
        kinds.push_back(kind);
        // The single progress report stops at 3 of 10, so the full bar that PreChecks expects
        // cannot come from here.
        CallProgress(progress, 3, 10, "");
        const Outcome o = kind == 1 ? conformity : calculation;
        if (o == Outcome::Fails) return false;
        if (o == Outcome::Findings)
            results_.push_back({"QD", std::make_unique<TCheckResult>("u", "t", 1, "c", "n", "1", "2", true)});
        return true;
    }
    bool Revise(TYQDataBase*, IChildD*, const TCheckProgressEvent&) override { return true; }
    void AddResult(const std::string&, TCheckResult*) override {}
    void RemoveResult(const std::string&, TCheckResult*) override {}
    void Reserved() override {}
    // Clears what earlier runs left but keeps the scripted outcomes; PreChecks sets those anew
    // right afterwards.
    void Reset() {
        results_.clear();
        kinds.clear();
    }

private:
    TResultList results_;
};

class BurnDialogTest : public ::testing::Test {
protected:
    // The application object has to exist before any widget is built. The three paths build on one
    // another, so their order matters, and the project set here is the one that FormalBid matches.
    void SetUp() override {
        testing::TestApp();
        g_AppPath = tmp.path().string() + "/";
        g_WorkPath = g_AppPath + "我的工程/";
        g_TempPath = g_WorkPath + "Temp/";
        fs::create_directories(fs::path(g_TempPath));
        // The bid side is the default; tests that need the tender side switch it themselves.
        g_SetInfo.TenderSide = false;
        g_PrjAttri = TPrjAttri{};
        g_PrjAttri.ProjectName = "某水库工程";
        g_PrjAttri.FileLabel = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
        child.bidderName = "某某公司";
        burner.drives = {FakeDrive{"Drive A"}};
    }
    // The dialog was built on child, checks and burner, so it goes while all three still exist.
    void TearDown() override {
        dlg.reset();
    }

    // Packs a project document with these attributes into the bid or tender folder.
    std::string MakeDocument(const std::string& name, const TPrjAttri& attributes,
                             const std::string* rawAttrFile = nullptr) {
        // The target lies in 投标文件 whichever side a test is on. The dialog does not depend on that,
        // since it is given the full path as the answer to its file question.
        const fs::path target = fs::path(g_AppPath) / "投标文件" / name;
        fs::create_directories(target.parent_path());
        std::string error;
        // A raw attribute file takes the place of the encoded attributes, which lets a test pack
        // damaged content. A packing failure is recorded but the path is still returned.
        EXPECT_TRUE(tovk::testing::PackTestDocument(target, tmp / "stage",
                                                    rawAttrFile ? *rawAttrFile : EncodeProjectAttrFile(attributes),
                                                    &error))
            << error;
        return target.string();
    }
    // By default name and label equal those of the project in SetUp. FormalFlag is text, not a
    // bool; ChoosingTheDocument sets it to "False" to get a refusal.
    TPrjAttri FormalBid(const std::string& label = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}") {
        TPrjAttri a;
        a.ProjectName = "某水库工程";
        a.FileLabel = label;
        a.FormalFlag = "True";
        return a;
    }
    std::string ValidBid() { return MakeDocument("某某公司投标.SL", FormalBid()); }

    // The burner is initialised here because the dialog is built directly, without going through
    // ShowBurnDialog.
    void Open() {
        burner.Initialize();
        dlg = std::make_unique<TfrmCD>(nullptr, &child, burner, &checks);
        dlg->show();
        // Runs the event loop until the log shows that the checks have begun. Tests look at
        // buttons and log lines straight after Open, so they rely on the checks being through by
        // then.
        QTRY_VERIFY(Log().find("开始错误检查.....") != std::string::npos);
    }
    std::string Log() const { return ToUtf8(dlg->mmoDetali->toPlainText()); }
    // Compares whole lines, so a text that is merely part of a longer line does not count.
    bool Logged(const std::string& line) const {
        for (const QString& l : dlg->mmoDetali->toPlainText().split('\n'))
            if (ToUtf8(l) == line) return true;
        return false;
    }
    // The answer has to be in place before the click, because the dialog asks for the file while
    // it handles the click.
    void Choose(const std::string& path) {
        ui.AnswerFile(path);
        QTest::mouseClick(dlg->btnAdd, Qt::LeftButton);
    }
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> t;
        for (const auto& m : ui.Messages()) t.push_back(m.text);
        return t;
    }
    // A folder that does not exist counts as empty. The existence test comes first because
    // is_empty throws on a missing path.
    bool BurnFolderEmpty() const {
        const fs::path f(TfrmCD::BurnFolder());
        return !fs::exists(f) || fs::is_empty(f);
    }

    GlobalsGuard guard;
    TempDir tmp;
    FakeInteraction ui;
    FakeChild child;
    ScriptedChecks checks;
    // The clock is declared before the burner that is given its address, and dlg comes last.
    // Members are destroyed in reverse order, so each outlives what was built on it.
    FakeBurnerClock clock;
    FakeDiscBurner burner{&clock};
    std::unique_ptr<TfrmCD> dlg;
};

// Each row runs one dialog from opening through choosing and burning to leaving, on a burner
// scripted for that row.
TEST_F(BurnDialogTest, BurnCases) {
    struct Case {
        const char* name;
        // Changes the fresh burner before the dialog opens; a null script leaves its single drive
        // as it was made.
        std::function<void(FakeDiscBurner&)> script;
        bool withFile;
        bool finish;  // the write job ends
        std::vector<std::string> messages;
        std::vector<std::string> logged;
        std::vector<std::string> notLogged;
        // Counts the write jobs that reached the burner, not the successful ones: "write fails"
        // expects 1.
        size_t written;
        const char* btnCan;  // caption afterwards
        int result;          // the dialog's result when btnCan is clicked; -1: stays open
    };
    // The button caption tells how a row ended: 退出 where it stopped early, 关闭 after a
    // write-address error or a failed write, 完成！ after a success. Take "no disc": the drive is not
    // ready, one message appears, 开始刻录 is never logged, nothing is written, and the button still
    // reads 退出 and rejects.
    const std::vector<Case> cases = {
        {"no device", [](FakeDiscBurner& b) { b.drives.clear(); }, true, false, {"请选择刻录机！"},
         {"刻录进度>>>>>> 请选择刻录机！"}, {"开始刻录....."}, 0, "退出", QDialog::Rejected},
        {"no disc", [](FakeDiscBurner& b) { b.drives[0].ready = false; }, true, false, {"请插入光盘！"},
         {"刻录进度>>>>>> 请插入光盘！"}, {"开始刻录....."}, 0, "退出", QDialog::Rejected},
        {"full disc", [](FakeDiscBurner& b) { b.drives[0].status = kDiscStatusFull; }, true, false,
         {"刻录不成功：光盘不能追加文件"}, {}, {"开始刻录....."}, 0, "退出", QDialog::Rejected},
        {"unknown status", [](FakeDiscBurner& b) { b.drives[0].status = kDiscStatusUnknown; }, true, false,
         {"刻录不成功：光盘不能追加文件"}, {}, {"开始刻录....."}, 0, "退出", QDialog::Rejected},
        {"unreadable information", [](FakeDiscBurner& b) { b.drives[0].infoReadable = false; }, true, true, {},
         {"刻录进度>>>获取光盘信息错误！", "刻录完成....."}, {}, 1, "完成！", QDialog::Accepted},
        {"appendable disc", [](FakeDiscBurner& b) { b.drives[0].status = kDiscStatusAppendable; }, true, true, {},
         {"刻录完成....."}, {}, 1, "完成！", QDialog::Accepted},
        {"empty burn folder", nullptr, false, false, {}, {"刻录进度>>>未发现刻录文件"}, {"刻录完成....."}, 0,
         "退出", -1},
        {"write-address error",
         [](FakeDiscBurner& b) {
             b.drives[0].status = kDiscStatusAppendable;
             b.drives[0].nwaError = true;
         },
         true, false, {"无法写入文件！"}, {}, {"刻录完成....."}, 0, "关闭", QDialog::Rejected},
        {"success", nullptr, true, true, {}, {"设定写入速度为：0", "写入光盘名称:某某公司{3F2504E0-4F89-11D3-9A0C-0305E82C3301}",
                                              "刻录进度>>>添加文件！", "刻录完成....."},
         {}, 1, "完成！", QDialog::Accepted},
        {"write fails", [](FakeDiscBurner& b) { b.writeSucceeds = false; }, true, true, {"刻录失败！"},
         {"刻录失败：Cannot write desired amount of data"}, {"刻录完成....."}, 1, "关闭", QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a new burner resets the written jobs and the counters, which are compared as
        // absolute numbers below. It also drops the drive from SetUp, so the drive is added again.
        burner = FakeDiscBurner{&clock};
        burner.drives = {FakeDrive{"Drive A"}};
        if (c.script) c.script(burner);
        ui.Clear();
        const std::string doc = c.withFile ? ValidBid() : std::string();
        Open();
        ASSERT_TRUE(dlg->btnKL->isEnabled());
        if (c.withFile) Choose(doc);
        // Choosing must have put a copy into the burn folder. Without a choice the folder must be
        // empty, which also proves that no earlier row left anything.
        ASSERT_EQ(BurnFolderEmpty(), !c.withFile);
        QTest::mouseClick(dlg->btnKL, Qt::LeftButton);
        // The scripted write stays open until FinishWrite, which gives the test time to see the
        // buttons locked.
        if (c.finish) {
            ASSERT_TRUE(dlg->Burning());
            EXPECT_FALSE(dlg->btnCan->isEnabled());
            EXPECT_FALSE(dlg->btnAdd->isEnabled());
            burner.FinishWrite();
        }
        // Lets the event loop run so that the dialog can take in the end of the job before
        // anything is compared.
        QTRY_VERIFY(!dlg->Burning());
        EXPECT_EQ(MessageTexts(), c.messages);
        for (const std::string& l : c.logged) EXPECT_TRUE(Logged(l)) << l << "\n" << Log();
        for (const std::string& l : c.notLogged) EXPECT_FALSE(Logged(l)) << l;
        // This has to stop the test on a mismatch, since the block below indexes the first written
        // job.
        ASSERT_EQ(burner.written.size(), c.written);
        EXPECT_EQ(ToUtf8(dlg->btnCan->text()), c.btnCan);
        // The "write fails" row comes through here as well: after a failure too, the folder is
        // emptied, the disc ejected once and the bar filled.
        if (c.written) {
            EXPECT_EQ(burner.written[0].files.size(), 1u);
            EXPECT_FALSE(burner.written[0].settings.finalizeDisc);
            EXPECT_EQ(burner.written[0].appended, burner.drives[0].status == kDiscStatusAppendable);
            EXPECT_TRUE(BurnFolderEmpty());
            EXPECT_EQ(burner.ejects, 1);
            EXPECT_EQ(dlg->pb->value(), dlg->pb->maximum());
        }
        // The || binds tighter than the ?:, so this reads (no drives or readable) ? 0 : 1, and the
        // empty test keeps drives[0] from being touched in "no device". Only "unreadable
        // information" yields 1.
        EXPECT_EQ(burner.closeAfterNextRequests, burner.drives.empty() || burner.drives[0].infoReadable ? 0 : 1);
        // In the row with the empty burn folder both buttons stay disabled, so there is nothing to
        // click and the dialog is simply destroyed.
        if (c.result < 0) {
            EXPECT_FALSE(dlg->btnCan->isEnabled());
            EXPECT_FALSE(dlg->btnAdd->isEnabled());
        } else {
            ASSERT_TRUE(dlg->btnCan->isEnabled());
            QTest::mouseClick(dlg->btnCan, Qt::LeftButton);
            EXPECT_FALSE(dlg->isVisible());
            EXPECT_EQ(dlg->result(), c.result);
        }
        // The dialog must be gone before the next row replaces the burner under it. Clearing the
        // folder then keeps a document that was not burned out of the following row.
        dlg.reset();
        ClearFolder(TfrmCD::BurnFolder());
    }
    // The not-ready case waited out its time-out on the clock only.
    EXPECT_GE(clock.now, 5000);
}

// Escape reaches a dialog through its key handling and close() through its close event, so both
// ways out are tried during the write and close() once more after it.
TEST_F(BurnDialogTest, NoClosingWhileWriting) {
    Open();
    Choose(ValidBid());
    QTest::mouseClick(dlg->btnKL, Qt::LeftButton);
    ASSERT_TRUE(dlg->Burning());
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    dlg->close();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(Logged("正在刻录，请等待刻录完成....."));
    burner.FinishWrite();
    QTRY_VERIFY(!dlg->Burning());
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
}

// On the tender side only the conformity check runs, and its outcome decides whether burning is
// enabled. On the bid side both run, conformity first, but only the calculation check decides.
TEST_F(BurnDialogTest, PreChecks) {
    struct Case {
        bool tender;
        Outcome conformity, calculation;
        std::vector<std::string> lines;
        bool enabled;
    };
    // The first row scripts calculation findings on the tender side; since that check must not run
    // there, they may neither show in the log nor block burning. The fourth row has conformity
    // findings on the bid side, which are logged yet leave the button enabled.
    const std::vector<Case> cases = {
        {true, Outcome::Clean, Outcome::Findings, {"规范性检查没有发现错误....."}, true},
        {true, Outcome::Findings, Outcome::Clean, {"发现规范性错误，请注意修正....."}, false},
        {true, Outcome::Fails, Outcome::Clean, {"检查异常，刻录终止....."}, false},
        {false, Outcome::Findings, Outcome::Clean, {"发现规范性错误，请注意修正.....", "计算性检查没有发现错误....."}, true},
        {false, Outcome::Clean, Outcome::Findings,
         {"规范性检查没有发现错误.....", "发现计算性性错误，请修正后再进行刻录....."}, false},
        {false, Outcome::Fails, Outcome::Clean, {"检查异常，刻录终止.....", "计算性检查没有发现错误....."}, true},
        {false, Outcome::Clean, Outcome::Fails, {"规范性检查没有发现错误.....", "检查异常，刻录终止....."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lines));
        g_SetInfo.TenderSide = c.tender;
        checks.Reset();
        checks.conformity = c.conformity;
        checks.calculation = c.calculation;
        Open();
        std::vector<std::string> expected = {"开始错误检查....."};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        std::vector<std::string> lines;
        for (const QString& l : dlg->mmoDetali->toPlainText().split('\n')) lines.push_back(ToUtf8(l));
        // The complete log is compared here, so an extra line or a changed order fails too.
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(checks.kinds, (c.tender ? std::vector<int>{1} : std::vector<int>{1, 0}));
        EXPECT_EQ(dlg->btnKL->isEnabled(), c.enabled);
        EXPECT_EQ(dlg->pb->value(), dlg->pb->maximum());
        // Picking a device enables burning whatever the checks found.
        dlg->cbb->activated(0);
        EXPECT_TRUE(dlg->btnKL->isEnabled());
        // The signal alone, sent with index 0, must have passed the drive on to the burner.
        EXPECT_EQ(burner.selected(), "Drive A");
        dlg.reset();
    }
}

// On the tender side the project name decides, without regard to case. On the bid side the
// document's label has to contain the label of the open project, and the document has to be
// formal.
TEST_F(BurnDialogTest, ChoosingTheDocument) {
    // The lengths are given explicitly because the text holds zero bytes, at which a plain literal
    // would end. The bytes 40 42 0F 00, lowest first, make 0x000F4240, which is 1,000,000.
    std::string damaged("\0\0", 2);
    damaged += std::string("\x40\x42\x0f\x00", 4) + "x";  // a count of a million, one byte left
    TPrjAttri notFormal = FormalBid();
    notFormal.FormalFlag = "False";
    // The tender document has no label, so only its name can make it match.
    TPrjAttri tender = FormalBid("");
    tender.ProjectName = "某水库工程 dam";
    struct Case {
        const char* name;
        bool tenderSide;
        // Run inside the loop rather than when the table is built, because some rows also change
        // g_PrjAttri and that must hold for their own row only.
        std::function<std::string()> make;
        bool accepted;
        const char* reason;  // second log line when refused
    };
    // In the second row both labels are empty and the names differ; the refusal shows that two
    // empty labels are no match. In the third the label is "x", the open label and "y", so
    // containing it is enough.
    const std::vector<Case> cases = {
        {"tender file, name in another case", true,
         [&] {
             g_PrjAttri.ProjectName = "某水库工程 DAM";
             return MakeDocument("某水库工程[招标文件].SL", tender);
         },
         true, ""},
        {"tender file of another project", true,
         [&] {
             g_PrjAttri.FileLabel.clear();
             return MakeDocument("别的工程[招标文件].SL", tender);
         },
         false, "请确认该文件是否为本工程标书文件，然后重新选择...."},
        {"bid whose label holds the open label", false,
         [&] { return MakeDocument("a.SL", FormalBid("x" + g_PrjAttri.FileLabel + "y")); }, true, ""},
        {"bid of another project", false, [&] { return MakeDocument("b.SL", FormalBid("{00000000-0000-0000-0000-000000000001}")); },
         false, "请确认该文件是否为本工程标书文件，然后重新选择...."},
        {"not formal", false, [&] { return MakeDocument("c.SL", notFormal); }, false,
         "获取标书信息失败，请确认文件是否正确...."},
        {"text file", false,
         [&] {
             // The name ends in .SL, so the refusal has to come from the content and not from the
             // extension.
             const fs::path p = tmp / "d.SL";
             WriteBytes(p, "just text");
             return p.string();
         },
         false, "获取标书信息失败，请确认文件是否正确...."},
        {"damaged attribute file", false, [&] { return MakeDocument("e.SL", {}, &damaged); }, false,
         "获取标书信息失败，请确认文件是否正确...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_SetInfo.TenderSide = c.tenderSide;
        const std::string path = c.make();
        Open();
        const std::string sideFolder = g_AppPath + (c.tenderSide ? "招标文件/" : "投标文件/");
        // MakeDocument creates only the bid folder, so the tender folder is made here, before the
        // click that asks for a start folder.
        fs::create_directories(fs::path(sideFolder));
        ui.AnswerFile(path);
        QTest::mouseClick(dlg->btnAdd, Qt::LeftButton);
        // Without a request, back() would be undefined. The list is not cleared between rows, so
        // the last entry is the one for this row.
        ASSERT_FALSE(ui.FileDialogs().empty());
        const FileDialogRequest& asked = ui.FileDialogs().back();
        EXPECT_EQ(asked.caption, "选择刻录文件");
        EXPECT_EQ(asked.kind, FileDialogKind::Open);
        ASSERT_EQ(asked.types.size(), 1u);
        EXPECT_EQ(asked.types[0].label, "SL文件（*.SL）");
        EXPECT_EQ(asked.types[0].extensions, std::vector<std::string>{"SL"});
        EXPECT_EQ(asked.folder, sideFolder);
        const std::string head = "添加文件:【" + path + "】   " + (c.accepted ? "成功...." : "失败....");
        EXPECT_TRUE(Logged(head)) << Log();
        if (c.accepted) {
            EXPECT_TRUE(fs::exists(fs::path(TfrmCD::BurnFolder()) / fs::path(path).filename()));
        } else {
            // Nothing clears the folder between rows. The first row leaves its copy there, so
            // finding the folder empty in the second shows that the dialog dropped it.
            EXPECT_TRUE(Logged(c.reason)) << Log();
            EXPECT_TRUE(BurnFolderEmpty());
        }
        dlg.reset();
        // Undoes what a row's make function did to the open project, so that the next row starts
        // from the values of SetUp.
        g_PrjAttri.ProjectName = "某水库工程";
        g_PrjAttri.FileLabel = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
    }
}

// A second document replaces the first; a refused one leaves nothing to burn.
TEST_F(BurnDialogTest, OnlyTheLastAcceptedDocumentIsBurned) {
    Open();
    Choose(MakeDocument("first.SL", FormalBid()));
    Choose(MakeDocument("second.SL", FormalBid()));
    EXPECT_FALSE(fs::exists(fs::path(TfrmCD::BurnFolder()) / "first.SL"));
    EXPECT_TRUE(fs::exists(fs::path(TfrmCD::BurnFolder()) / "second.SL"));
    const fs::path text = tmp / "t.SL";
    WriteBytes(text, "not a project");
    // second.SL was accepted before this, yet the refused text file must clear it away, so burning
    // ends as it does with an empty folder.
    Choose(text.string());
    QTest::mouseClick(dlg->btnKL, Qt::LeftButton);
    EXPECT_TRUE(Logged("刻录进度>>>未发现刻录文件"));
    EXPECT_TRUE(burner.written.empty());
}

// ShowBurnDialog makes its own burner through the service and runs modally, so the test acts from
// a timer inside that call.
TEST_F(BurnDialogTest, ShowBurnDialogReportsAFailedInitialisationAndStillOpens) {
    // Only compared with null afterwards: the burner belongs to whoever called the factory and may
    // be gone once the dialog has closed.
    FakeDiscBurner* made = nullptr;
    const ServicesScope services(ProgramServices{.makeDiscBurner = [&]() -> std::unique_ptr<IDiscBurner> {
        auto b = std::make_unique<FakeDiscBurner>();
        // The drive is there although initialising fails, so the expected count of 0 shows that
        // the dialog lists no devices after a failure.
        b->initializeResult = false;
        b->drives = {FakeDrive{"Drive A"}};
        made = b.get();
        return b;
    }});
    int devices = -1;
    // Queued before the blocking call and run by the dialog's own event loop. The click on btnCan
    // ends that loop; without it ShowBurnDialog would not return.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmCD*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        QTRY_VERIFY(d->mmoDetali->toPlainText().contains("开始错误检查"));
        // Taken while the dialog is alive. The starting value of -1 would remain if this point
        // were never reached, which differs from an empty list.
        devices = d->cbb->count();
        QTest::mouseClick(d->btnCan, Qt::LeftButton);
    });
    const bool prev = g_SetInfo.TenderSide;
    EXPECT_FALSE(ShowBurnDialog(nullptr, &child));
    g_SetInfo.TenderSide = prev;
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(devices, 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"刻录机初始化失败！"});
}

}  // namespace
}  // namespace tovk
