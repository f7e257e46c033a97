// The batch-print dialog driven as a user drives it (offscreen): template lists,
// popup menu, preview, printing through the engine with recording printers, the
// watermark swatch, and the bid-disc check on the scripted burner and on a disc image
// burned with libburn.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "data/archive.h"
#include "data/attrfile.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/gui/fonts.h"
#include "data/gui/qtext.h"
#include "data/services.h"
#include "reports/disc/burner/fake_disc_burner.h"
#include "reports/disc/burner/libburn_disc_burner.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/watermark.h"
#include "reports/print/print_dialog.h"
#include "tests/support/fake_child.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/project_builder.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"
#include "tests/reports/engine/pdf_support.h"

namespace tovk {
namespace {

namespace fs = std::filesystem;
using testing::FakeChild;
using testing::FakeInteraction;
using testing::GlobalsGuard;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Runs the batch-print dialog against small generated templates and compares what it did with
// expected event lists, messages and PDF text. The fixture writes the templates, an open project's
// attribute file and an engine whose printer factory writes PDFs; Open then builds the dialog for
// the tendering or the bidding side. A click on a dialog button goes through the engine to the
// factory and RecordingUi, which append to one shared event list, so the order of printers and
// dialogs can be checked. Tests clear events, messages and PDF paths between runs, after opening
// the dialog and before clicking.
constexpr const char* kBidLabel = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
constexpr const char* kOtherLabel = "{9A0C4F89-3F25-11D3-04E0-0305E82C3302}";
// These three texts must match the dialog's wording exactly. BidDiscCheck also uses them to pick
// the cases in which the kind and caption of the message are checked.
constexpr const char* kNoDisc = "请插入光盘或光盘不正确！";
constexpr const char* kNotGenerated = "请先生成投标标书再打印";
constexpr const char* kMismatch = "光盘标书和当前打开投标标书不一致，请插入正确光盘！";

// Records what the engine shows: previews and print dialogs, by the template's printer.
class RecordingUi : public ReportUi {
public:
    // Holds a reference to the fixture's list, which therefore has to outlive this object; tests
    // empty that list but keep the same vector.
    explicit RecordingUi(std::vector<std::string>& events) : events_(events) {}
    void Preview(const PreparedReport& report, const std::function<bool()>&) override {
        events_.push_back("preview " + ToUtf8(report.page.printer));
    }
    void Design(const DesignRequest&) override { events_.push_back("design"); }
    // The printer passed in is left unchanged, so an accepted dialog keeps the PDF file the
    // factory set up. False stands for the user cancelling.
    bool AskPrinter(QPrinter&) override {
        events_.push_back("ask");
        return askAnswer;
    }
    bool askAnswer = true;

private:
    std::vector<std::string>& events_;
};

// The project name is fixed, so two attribute sets from here differ in label and formal flag
// alone, the two values the disc check cases vary.
TPrjAttri Attributes(const std::string& label, const std::string& formal = "True") {
    TPrjAttri a;
    a.ProjectName = "某水库工程";
    a.FileLabel = label;
    a.FormalFlag = formal;
    return a;
}

// Gives each test its own program folder, database, templates and engine. Members are destroyed in
// reverse order of declaration, so the dialog goes before the engine and the services it prints
// through, and the temporary folder goes after both.
class BatchPrint : public ::testing::Test {
protected:
    void SetUp() override {
        testing::TestApp();
        InstallFontSubstitutions();
        // The paths end in a slash because file names are appended to them as plain strings, as in
        // g_TempPath + "ATemp.dat". The folder has to exist before the database is created in it.
        g_AppPath = app.path().string() + "/";
        g_WorkPath = g_AppPath + "我的工程/";
        g_TempPath = g_WorkPath + "Temp/";
        fs::create_directories(fs::path(g_TempPath));
        db = TYQDataBase::Create(g_TempPath + "ATemp.dat");
        // The templates name their printers after themselves, so a recorded printer
        // tells which report went where.
        for (const char* name : {"表1-03 汇总", "表1-01 封面", "表1-02 目录", "表1-04 清单"})
            Template("招标报表", name);
        for (const char* name : {"表2-02 总价", "表2-01 封面"}) Template("投标报表", name);
        engine = std::make_unique<ReportEngine>(recording, [this](const PageSetup& page) -> std::unique_ptr<QPrinter> {
            // Recorded before the noPrinter test, so a report that gets no printer still shows up
            // in the events as an attempt.
            events.push_back("printer " + ToUtf8(page.printer));
            if (noPrinter) return nullptr;
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            // The counter is not reset between the cases of a test, so a later case cannot
            // overwrite or pick up an earlier case's PDF.
            const fs::path pdf = app / ("out" + std::to_string(++pdfCount) + ".pdf");
            printer->setOutputFileName(ToQString(pdf.string()));
            // The path is noted when the printer is made, not when something is printed; after a
            // cancelled dialog it names a file that does not exist.
            pdfs.push_back(pdf);
            return printer;
        });
        // Makes this engine the one CurrentReportRunner returns, which is how the dialog reaches
        // it without being given it in its constructor.
        services.emplace(ProgramServices{.reportRunner = engine.get()});
        // The attributes of the open project, which the bid-disc check compares with those on the
        // disc. Tests that need another state rewrite this file before they click.
        WriteProjectAttrFile(g_TempPath + "ATemp.arr", Attributes(kBidLabel));
    }
    void TearDown() override {
        // The dialog is closed while the services are still installed, then the services are
        // withdrawn, and the colour a test may have changed is restored last.
        dlg.reset();
        services.reset();
        g_WatermarkColor = watermark;
    }

    // The name serves as file name, printer name and printed text, so both the event list and the
    // PDF text identify a report. The single 10 mm title band keeps each report to one page. The
    // companion's token names the report class.
    void Template(const char* folder, const std::string& name) {
        const fs::path base = app / folder / name;
        fs::create_directories(base.parent_path());
        WriteBytes(base.string() + ".xrp",
                   "<report version=\"1\"><page paper=\"A4\" printer=\"" + name +
                       "\"/><band kind=\"title\" height=\"10\"><text rect=\"0 0 100 10\">" + name +
                       "</text></band></report>\n");
        WriteBytes(base.string() + ".rrx", "[DataSet]\r\nToken=JBXX\r\n");
    }

    // A project document with these attributes (or these raw attribute-file bytes), as
    // the bytes of its .SL file.
    std::string Document(const TPrjAttri& attributes, const std::string* rawAttrFile = nullptr) {
        const fs::path archive = app / "doc.SL";
        std::string error;
        EXPECT_TRUE(tovk::testing::PackTestDocument(archive, app / "stage",
                                                    rawAttrFile ? *rawAttrFile : EncodeProjectAttrFile(attributes),
                                                    &error))
            << error;
        return ReadBytes(archive);
    }

    void Open(bool tenderSide, IDiscBurner* burner) {
        // The side is set before the dialog is built and shown, because its tabs and lists depend
        // on it.
        g_SetInfo.TenderSide = tenderSide;
        // On a second Open the new dialog is constructed first and the old one destroyed by the
        // assignment, so for a moment both exist.
        dlg = std::make_unique<TPrintReportDialog>(&child, db.get(), burner);
        dlg->show();
    }
    static QStringList Names(const QListWidget* list) {
        QStringList names;
        for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
        return names;
    }
    static std::vector<int> Ticked(const QListWidget* list) {
        std::vector<int> ticked;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) ticked.push_back(i);
        return ticked;
    }
    static void Tick(QListWidget* list, std::initializer_list<int> positions) {
        // Templates start out ticked, so the old ticks are removed first; afterwards exactly the
        // given positions are ticked.
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
        for (int i : positions) list->item(i)->setCheckState(Qt::Checked);
    }
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> t;
        for (const auto& m : ui.Messages()) t.push_back(m.text);
        return t;
    }

    GlobalsGuard globals;
    TempDir app;
    std::unique_ptr<TYQDataBase> db;
    FakeChild child;
    FakeInteraction ui;
    std::vector<std::string> events;
    // Must stay below events, whose reference it takes when it is constructed.
    RecordingUi recording{events};
    bool noPrinter = false;
    int pdfCount = 0;
    std::vector<fs::path> pdfs;
    std::unique_ptr<ReportEngine> engine;
    std::optional<ServicesScope> services;
    QColor watermark = g_WatermarkColor;
    std::unique_ptr<TPrintReportDialog> dlg;
};

// The tendering side lists both folders, the bidding side the bid templates alone
// with the tender tab hidden; names sorted by table number, all ticked. The popup
// menu acts on the current tab's list, on the bidding side always on the bid list.
TEST_F(BatchPrint, ListsTabsAndPopupMenu) {
    FakeDiscBurner burner;
    Open(true, &burner);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("批量打印设置"));
    EXPECT_EQ(Names(dlg->CheckListBox1), (QStringList{"表1-01 封面", "表1-02 目录", "表1-03 汇总", "表1-04 清单"}));
    EXPECT_EQ(Names(dlg->CheckListBox2), (QStringList{"表2-01 封面", "表2-02 总价"}));
    EXPECT_EQ(Ticked(dlg->CheckListBox1), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(dlg->cxpgcntrl1->isTabVisible(0));
    EXPECT_EQ(dlg->cxpgcntrl1->currentIndex(), 0);
    dlg->N2->trigger();
    EXPECT_TRUE(Ticked(dlg->CheckListBox1).empty());
    EXPECT_EQ(Ticked(dlg->CheckListBox2).size(), 2u);
    dlg->CheckListBox1->item(1)->setCheckState(Qt::Checked);
    dlg->N3->trigger();
    EXPECT_EQ(Ticked(dlg->CheckListBox1), (std::vector<int>{0, 2, 3}));
    dlg->cxpgcntrl1->setCurrentIndex(1);
    dlg->N2->trigger();
    EXPECT_TRUE(Ticked(dlg->CheckListBox2).empty());
    dlg->N1->trigger();
    EXPECT_EQ(Ticked(dlg->CheckListBox2).size(), 2u);
    EXPECT_EQ(Ticked(dlg->CheckListBox1), (std::vector<int>{0, 2, 3}));

    Open(false, &burner);
    EXPECT_EQ(dlg->CheckListBox1->count(), 0);
    EXPECT_EQ(Names(dlg->CheckListBox2), (QStringList{"表2-01 封面", "表2-02 总价"}));
    EXPECT_FALSE(dlg->cxpgcntrl1->isTabVisible(0));
    EXPECT_EQ(dlg->cxpgcntrl1->currentIndex(), 1);
    // Tab 0 is hidden here but can still be requested by index; the active list has to remain the
    // bid list even so.
    dlg->cxpgcntrl1->setCurrentIndex(0);
    dlg->N2->trigger();
    EXPECT_TRUE(Ticked(dlg->CheckListBox2).empty());
    EXPECT_EQ(dlg->ActiveList(), dlg->CheckListBox2);
}

// Preview runs the highlighted template of the active list; without one, a message.
TEST_F(BatchPrint, PreviewOfTheHighlightedTemplate) {
    FakeDiscBurner burner;
    Open(true, &burner);
    // All templates are ticked at this point but none is highlighted. The message shows that
    // preview goes by the highlight and not by the ticks.
    QTest::mouseClick(dlg->btnPreView, Qt::LeftButton);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"请选择需要预览的报表"});
    EXPECT_TRUE(events.empty());

    dlg->CheckListBox1->item(2)->setSelected(true);
    QTest::mouseClick(dlg->btnPreView, Qt::LeftButton);
    EXPECT_EQ(events, std::vector<std::string>{"preview 表1-03 汇总"});
    EXPECT_TRUE(dlg->btnPreView->isEnabled());

    events.clear();
    dlg->cxpgcntrl1->setCurrentIndex(1);
    // Lets the newly shown tab finish its layout, since the click position below is computed from
    // the item's rectangle on screen.
    QCoreApplication::processEvents();
    const QRect r = dlg->CheckListBox2->visualItemRect(dlg->CheckListBox2->item(1));
    QTest::mouseClick(dlg->CheckListBox2->viewport(), Qt::LeftButton, {}, r.center());
    // The list holds one preview after a click and a double click, so the single click must not
    // start one. Both are sent to the viewport, whose coordinates visualItemRect uses.
    QTest::mouseDClick(dlg->CheckListBox2->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(events, std::vector<std::string>{"preview 表2-02 总价"});
}

// Printing the ticked tender reports in list order: the print dialog only for a
// ticked first item; the file printer chosen there takes every later report into its
// one PDF, in list order; without the dialog every report goes to its template's
// printer. A cancelled dialog or a missing printer ends the batch, the latter with
// one message.
TEST_F(BatchPrint, PrintsTheTickedTenderReports) {
    // One run of the print button. The lists are compared whole, so an extra printer, dialog,
    // message or file fails the case as surely as a missing one.
    struct Case {
        const char* what;
        std::initializer_list<int> ticked;
        bool askAnswer;
        bool noPrinter;
        std::vector<std::string> events;
        std::vector<std::string> messages;
        std::vector<QString> files;  // the text of each PDF written
    };
    // With 0, 2 and 3 ticked, one printer is made, one dialog asked and the three texts stand in
    // one PDF. With 2 and 3 ticked there is no dialog, and two printers write two files. In the
    // case without a printer, position 2 is never tried after position 1 fails. The expected texts
    // have no blanks, as PdfText returns them.
    const Case cases[] = {
        {"positions 0, 2, 3", {0, 2, 3}, true, false, {"printer 表1-01 封面", "ask"}, {},
         {"表1-01封面表1-03汇总表1-04清单"}},
        {"position 0 not ticked", {2, 3}, true, false, {"printer 表1-03 汇总", "printer 表1-04 清单"}, {},
         {"表1-03汇总", "表1-04清单"}},
        {"print dialog cancelled", {0, 1, 2}, false, false, {"printer 表1-01 封面", "ask"}, {}, {}},
        {"no printer", {1, 2}, true, true, {"printer 表1-02 目录"}, {"未找到可用的打印机，报表没有打印！"}, {}},
        {"nothing ticked", {}, true, false, {}, {"当前没有报表被选中，请选择需要打印的报表！"}, {}},
    };
    FakeDiscBurner burner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(true, &burner);
        events.clear();
        ui.Clear();
        pdfs.clear();
        recording.askAnswer = c.askAnswer;
        noPrinter = c.noPrinter;
        Tick(dlg->CheckListBox1, c.ticked);
        QTest::mouseClick(dlg->btnPrint, Qt::LeftButton);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(MessageTexts(), c.messages);
        EXPECT_TRUE(dlg->btnPrint->isEnabled());
        std::vector<QString> written;
        for (const fs::path& pdf : pdfs) {
            // A printer whose dialog was cancelled has a path but no file, and such a case expects
            // no text.
            if (!fs::exists(pdf)) continue;
            const QString file = ToQString(pdf.string());
            const QString text = testing::PdfText(file);
            written.push_back(text);
            // Each template name contains 表 once and each report takes one page, so the count of
            // that character is the expected page count: 3 for positions 0, 2 and 3.
            EXPECT_EQ(testing::PdfPages(file), text.count(QStringLiteral("表"))) << text.toStdString();
        }
        EXPECT_EQ(written, c.files);
    }
    // Printing must leave the fixture's engine installed as the current runner once the batches
    // are over.
    EXPECT_EQ(CurrentReportRunner(), engine.get());

    // A report that cannot be read ends the batch with its message; the file keeps the
    // pages printed before it.
    WriteBytes(app / "招标报表" / "表1-02 目录.xrp", "<report version=\"1\"><band");
    Open(true, &burner);
    events.clear();
    ui.Clear();
    pdfs.clear();
    recording.askAnswer = true;
    noPrinter = false;
    // Report 0 prints, report 1 cannot be parsed and report 2 is not reached, so the PDF holds the
    // first report's text alone.
    Tick(dlg->CheckListBox1, {0, 1, 2});
    QTest::mouseClick(dlg->btnPrint, Qt::LeftButton);
    EXPECT_EQ(events, (std::vector<std::string>{"printer 表1-01 封面", "ask"}));
    EXPECT_EQ(MessageTexts().size(), 1u);
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(testing::PdfText(ToQString(pdfs[0].string())), "表1-01封面");
    EXPECT_TRUE(dlg->btnPrint->isEnabled());

    // The bid tab of the tendering side prints without looking for a disc.
    Open(true, &burner);
    events.clear();
    ui.Clear();
    dlg->cxpgcntrl1->setCurrentIndex(1);
    QTest::mouseClick(dlg->btnPrint, Qt::LeftButton);
    EXPECT_EQ(events, (std::vector<std::string>{"printer 表2-01 封面", "ask"}));
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_TRUE(burner.selections.empty());
    ASSERT_FALSE(pdfs.empty());
    // The paths were not cleared for this run, hence the last one is read; it holds both bid
    // reports, one page each.
    EXPECT_EQ(testing::PdfPages(ToQString(pdfs.back().string())), 2);
}

// The bid-disc check of the bidding side, one scripted burner per case.
TEST_F(BatchPrint, BidDiscCheck) {
    const std::string bid = Document(Attributes(kBidLabel));
    const std::string otherBid = Document(Attributes(kOtherLabel));
    const std::string informal = Document(Attributes(kBidLabel, "False"));
    const std::string noGuid = Document(Attributes("[非正式投标文件]某某公司"));
    // The attribute file of the disc's document stops within its fourth text.
    std::string truncatedAttr = EncodeProjectAttrFile(Attributes(kBidLabel));
    // Cutting 20 bytes off the end leaves the start of the file readable, so the failure occurs
    // while its texts are being read.
    truncatedAttr.resize(truncatedAttr.size() - 20);
    const std::string truncated = Document({}, &truncatedAttr);
    const fs::path mounted = app / "mnt";
    fs::create_directories(mounted);
    // The hidden file holds the other project's bid: picking it would give the mismatch message
    // instead of a print. The lower-case extension of the right file shows that .SL is matched
    // regardless of case.
    WriteBytes(mounted / ".x.SL", otherBid);
    WriteBytes(mounted / "bid.sl", bid);

    auto drive = [](const char* text, std::vector<FakeDiscFile> root, bool ready = true) {
        FakeDrive d{text};
        d.ready = ready;
        d.root = std::move(root);
        return d;
    };
    // Both bid reports go into the file chosen in the first one's print dialog.
    const std::vector<std::string> printed = {"printer 表2-01 封面", "ask"};
    // An empty message means that the click must produce none. Otherwise the given text has to
    // occur in the single message, so the damaged-file cases can name just a fragment of it.
    struct Case {
        const char* what;
        std::vector<FakeDrive> drives;
        std::vector<std::string> events;
        std::string message;
        std::string caption = "提示";
        bool projectFormal = true;
    };
    // In "no .SL in the root" the three entries fail for different reasons: the extension, the
    // leading dot and the false flag. In "two .SL" the drive's own order counts: z.SL is compared
    // and gives a mismatch, whereas a search sorted by name would take a.SL and print. In "the
    // open project not generated" the labels agree, but the empty formal flag of the open project
    // still leads to a mismatch.
    const std::vector<Case> cases = {
        {"no drive", {}, {}, kNoDisc},
        {"no ready disc", {drive("A", {{"b.SL", true, bid}}, false)}, {}, kNoDisc},
        {"no .SL in the root", {drive("A", {{"a.txt", true, bid}, {".b.SL", true, bid}, {"c.SL", false, ""}})}, {},
         kNoDisc},
        {"formal flag not True", {drive("A", {{"b.SL", true, informal}})}, {}, kNotGenerated, "报表打印"},
        {"label not a GUID", {drive("A", {{"b.SL", true, noGuid}})}, {}, kNotGenerated, "报表打印"},
        {"another project's bid", {drive("A", {{"b.SL", true, otherBid}})}, {}, kMismatch},
        {"two .SL, the first compared", {drive("A", {{"z.SL", true, otherBid}, {"a.SL", true, bid}})}, {}, kMismatch},
        {"the open project not generated", {drive("A", {{"b.SL", true, bid}})}, {}, kMismatch, "提示", false},
        {"the right disc", {drive("A", {{"b.SL", true, bid}})}, printed, ""},
        {"the right disc in the second drive",
         {drive("A", {}, false), drive("B", {{"readme.txt", true, "x"}, {"b.sl", true, bid}})}, printed, ""},
        {"a damaged attribute file on the disc", {drive("A", {{"b.SL", true, truncated}})}, {}, "已损坏"},
        {"no project document", {drive("A", {{"b.SL", true, "not an archive"}})}, {}, "b.SL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new clock for each case starts the waiting time afresh; it is declared before the
        // burner, which keeps its address.
        FakeBurnerClock clock;
        FakeDiscBurner burner(&clock);
        burner.drives = c.drives;
        // Rewritten for each case, so that the cleared formal flag of one case does not carry over
        // into the next.
        WriteProjectAttrFile(g_TempPath + "ATemp.arr", Attributes(kBidLabel, c.projectFormal ? "True" : ""));
        Open(false, &burner);
        events.clear();
        ui.Clear();
        QTest::mouseClick(dlg->btnPrint, Qt::LeftButton);
        EXPECT_EQ(events, c.events);
        if (c.message.empty()) {
            EXPECT_TRUE(ui.Messages().empty());
        } else {
            ASSERT_EQ(ui.Messages().size(), 1u);
            EXPECT_NE(ui.Messages()[0].text.find(c.message), std::string::npos) << ui.Messages()[0].text;
            if (c.message == kNoDisc || c.message == kNotGenerated || c.message == kMismatch) {
                EXPECT_EQ(ui.Messages()[0].kind, MessageKind::Warning);
                EXPECT_EQ(ui.Messages()[0].caption, c.caption);
            }
        }
        // A drive without a disc is waited for 5 seconds, on the burner's clock.
        if (!c.drives.empty() && !c.drives[0].ready) {
            EXPECT_GE(clock.now, 5000);
        }
    }

    // A disc the system has mounted is read at its mount point; hidden names are
    // passed over.
    FakeDiscBurner burner;
    FakeDrive cd{"HL-DT-ST DVDRAM /dev/sr7"};
    cd.address = "/dev/sr7";
    // The burner itself reports no disc, so the document can be reached just through the mount
    // point registered for this address.
    cd.ready = false;
    burner.drives = {cd};
    ui.SetMountPoint("/dev/sr7", mounted.string());
    WriteProjectAttrFile(g_TempPath + "ATemp.arr", Attributes(kBidLabel));
    Open(false, &burner);
    events.clear();
    ui.Clear();
    QTest::mouseClick(dlg->btnPrint, Qt::LeftButton);
    EXPECT_EQ(events, printed);
    EXPECT_TRUE(ui.Messages().empty());
    // The check leaves a copy of the disc's document in the temporary folder; its bytes show that
    // bid.sl was taken and not .x.SL.
    EXPECT_EQ(ReadBytes(fs::path(g_TempPath) / "PrintTemp/PrintTemp.SL"), bid);
}

// The swatch starts grey in every new dialog; a confirmed colour becomes the
// watermark colour of the program run, a cancelled dialog changes nothing.
TEST_F(BatchPrint, WatermarkSwatch) {
    FakeDiscBurner burner;
    Open(true, &burner);
    EXPECT_EQ(dlg->PrintColor->Color(), QColor(0x80, 0x80, 0x80));
    ui.AnswerColor(0xFF0000);
    // Set after the dialog opened, so swatch and program colour differ. The colour dialog is then
    // expected to start from blue, 0x0000FF, which shows that it takes the program's colour and
    // not the grey of the swatch.
    g_WatermarkColor = Qt::blue;
    QTest::mouseClick(dlg->PrintColor, Qt::RightButton);
    EXPECT_EQ(ui.ColorDialogs(), std::vector<Rgb>{0x0000FF});
    EXPECT_EQ(dlg->PrintColor->Color(), QColor(Qt::red));
    EXPECT_EQ(g_WatermarkColor, QColor(Qt::red));
    ui.AnswerColor(std::nullopt);
    QTest::mouseClick(dlg->PrintColor, Qt::LeftButton);
    // The dialog did open a second time, so the unchanged colour comes from the cancelled answer
    // and not from an ignored click.
    EXPECT_EQ(ui.ColorDialogs().size(), 2u);
    EXPECT_EQ(g_WatermarkColor, QColor(Qt::red));

    Open(true, &burner);
    // The new swatch is grey while the program colour stays red: the swatch does not show the
    // colour in force until one is confirmed.
    EXPECT_EQ(dlg->PrintColor->Color(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(g_WatermarkColor, QColor(Qt::red));
}

// A formal bid burned with libburn into a file read as a disc: the check finds it
// there and the bid reports print; an address without a disc finds nothing.
TEST_F(BatchPrint, BidDiscBurnedIntoAnImage) {
    const fs::path folder = app / "CDFiles";
    fs::create_directories(folder);
    const std::string bid = Document(Attributes(kBidLabel));
    WriteBytes(folder / (std::string(kBidLabel) + "某某水利水电工程建设有限公司.SL"), bid);
    const fs::path image = app / "disc.iso";
    // The stdio: prefix makes libburn treat an ordinary file as a drive, so the test needs no
    // hardware.
    const std::string address = "stdio:" + image.string();
    {
        LibburnDiscBurner writer(address);
        bool done = false;
        bool success = false;
        std::string error;
        writer.SetEvents({{}, {}, [&](const std::string& e, bool ok) {
                              done = true;
                              success = ok;
                              error = e;
                          }});
        ASSERT_TRUE(writer.Initialize());
        writer.Devices();
        ASSERT_TRUE(writer.SelectDevice(address));
        DiscBurnSettings settings;
        settings.volumeLabel = std::string("某某公司") + kBidLabel;
        writer.ApplySettings(settings);
        writer.ClearImage(600000, 20000);
        // The pattern has to match exactly one file, the bid, which is placed in the root of the
        // disc, where the check looks for it.
        ASSERT_EQ(writer.AddFolderFiles(folder.string(), "*.SL", "\\"), 1);
        ASSERT_TRUE(writer.PrepareImage());
        ASSERT_TRUE(writer.StartWriting());
        // StartWriting returns before the burn is over; polling continues until the finish
        // callback sets done. The limit of 30 seconds turns a burn that never ends into a failed
        // assertion instead of a hanging test.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done && std::chrono::steady_clock::now() < end) {
            writer.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(done && success) << error;
    }

    LibburnDiscBurner reader(address);
    Open(false, &reader);
    BidDiscFile found;
    // The search is called directly first to inspect what it found; the click below then repeats
    // it as part of printing.
    ASSERT_TRUE(dlg->FindBidDisc(found));
    EXPECT_EQ(found.device, address);
    EXPECT_EQ(found.name, std::string(kBidLabel) + "某某水利水电工程建设有限公司.SL");
    // No mount point means that the file was found through the burner's own reading of the image.
    EXPECT_TRUE(found.mountPoint.empty());
    events.clear();
    QTest::mouseClick(dlg->btnPrint, Qt::LeftButton);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(events, (std::vector<std::string>{"printer 表2-01 封面", "ask"}));
    // Both bid reports must share one file, and the index below needs at least one path.
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(testing::PdfText(ToQString(pdfs[0].string())), "表2-01封面表2-02总价");
    // The bytes have made the full trip through burning, reading and copying, and must equal the
    // packed document.
    EXPECT_EQ(ReadBytes(fs::path(g_TempPath) / "PrintTemp/PrintTemp.SL"), bid);
    dlg.reset();

    // The prefix without a path names no image, so the search ends with the no-disc message and no
    // printer is requested.
    LibburnDiscBurner empty("stdio:");
    Open(false, &empty);
    events.clear();
    ui.Clear();
    QTest::mouseClick(dlg->btnPrint, Qt::LeftButton);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kNoDisc});
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace tovk
