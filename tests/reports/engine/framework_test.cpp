// Report runs end to end: a temporary program folder with templates, the engine with a
// recording UI and printers that write PDF files, the messages read from the fake.
#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <filesystem>

#include <optional>

#include "data/base/guid_util.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/services.h"
#include "data/gui/fonts.h"
#include "data/gui/rtf.h"
#include "data/routines.h"
#include "reports/data/report_classes.h"
#include "reports/data/run_report.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/report_template.h"
#include "tests/support/fake_child.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"
#include "tests/reports/engine/pdf_support.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

// Whole report runs are driven from a template on disk to a PDF, a designer call or a message. The
// fixture builds a temporary program folder with a database and project notes, writes templates
// there and runs them through TPrintReport, which reaches the engine through the installed
// services. The engine calls back into a recording UI, which logs the calls in order and can print
// from the preview or save from the designer. Tests compare that log, the messages and the PDF
// text. The engine refers to the recorder and the services to the engine, so both must outlive
// their users.
class RecordingUi : public ReportUi {
public:
    void Preview(const PreparedReport& report, const std::function<bool()>& print) override {
        calls.push_back("Preview " + std::to_string(report.pages.size()));
        if (printFromPreview) printed = print();
    }
    void Design(const DesignRequest& request) override {
        calls.push_back(std::string("Design") + (request.isNew ? " new" : ""));
        names = request.names;
        if (!saveText.isEmpty()) saved = request.save(saveText, &saveError);
    }
    bool AskPrinter(QPrinter&) override {
        calls.push_back("AskPrinter");
        return true;
    }
    std::vector<std::string> calls;
    bool printFromPreview = false;
    bool printed = false;
    QByteArray saveText;
    bool saved = false;
    QString saveError;
    QStringList names;
};

// A basic-information template: the title, the project name field, the page count and
// the notes object "Rich1" with its own text.
const char* kBasicTemplate = R"(<report version="1">
  <page paper="A4" margins="10 10 10 10"/>
  <band kind="overlay"><picture name="Picture1" rect="0 0 210 297"/></band>
  <band kind="title" height="12"><text rect="0 0 190 12" align="center" size="16">工程信息表</text>
    <text name="Rich1" rect="0 12 190 6" grow="true">模板说明</text></band>
  <band kind="master" dataset="Dataset" height="6"><text rect="0 0 190 6">[Dataset.项目名称]：[Dataset.内容]</text></band>
  <band kind="pageFooter" height="8"><text rect="0 0 190 8" align="center">第[Page]页 共[TotalPages]页</text></band>
</report>
)";

// The same with a rich "Rich1".
std::string RichTemplate() {
    // The search text must match the line in kBasicTemplate character for character. If the two
    // drift apart, find returns npos and replace throws std::out_of_range.
    std::string t = kBasicTemplate;
    const std::string text = R"(<text name="Rich1" rect="0 12 190 6" grow="true">模板说明</text>)";
    t.replace(t.find(text), text.size(), R"(<rich name="Rich1" rect="0 12 190 6" grow="true">模板说明</rich>)");
    return t;
}

// Builds the notes through a real document with bold text, so the result carries formatting as
// well as characters.
std::string NotesRtf(const QString& text) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(text, bold);
    return WriteRtf(doc);
}

// Holds one program folder, database and engine per test. Members are destroyed in reverse order,
// so services_ and engine_ stay declared after recording_, which the engine refers to.
class ReportRuns : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        InstallFontSubstitutions();
        // The trailing slash is needed because folder names are appended to this path directly.
        g_AppPath = app_.path().string() + "/";
        // Both folders must exist before Write puts a template in them, one for tender reports and
        // one for bid reports.
        for (const char* f : {"招标报表", "投标报表"}) std::filesystem::create_directories(app_ / f);
        db_ = TYQDataBase::Create((app_ / "ATemp.dat").string());
        // This row is what the master band of kBasicTemplate prints, as 工程名称：某水库工程.
        Info("工程名称", "某水库工程", "");
        // The plain and rich notes differ in wording, the rich ones containing （富文本）, so the PDF
        // text shows which of the two was placed in Rich1.
        child_.fillingNotes = "填表须知：单价含税";
        child_.tenderNotes = "总说明：工期一年";
        child_.fillingNotesRtf = NotesRtf("填表须知（富文本）：单价含税");
        child_.tenderNotesRtf = NotesRtf("总说明（富文本）：工期一年");
        UsePrinters(pdf_);
    }
    // A fresh engine whose printers write to path, installed as the runner.
    void UsePrinters(const QString& path) {
        // The old scope holds a raw pointer to the old engine, so it has to go before the next
        // line destroys that engine.
        services_.reset();
        engine_ = std::make_unique<ReportEngine>(recording_, PdfPrinters(path));
        services_.emplace(ProgramServices{.reportRunner = engine_.get()});
    }
    // Gives a new report runner for each run, over the same project child and database.
    TPrintReport Printer() { return TPrintReport(&child_, db_.get()); }
    void TearDown() override { services_.reset(); }
    // Adds one basic-information row. The variable is the name a template reads with @, and an
    // empty one is given for rows that are printed only as data.
    void Info(const char* name, const char* content, const char* variable) {
        TJBXXRecord& r = *db_->JBXX().Rec(db_->JBXX().Add());
        r.Name.set(name);
        r.Content.set(content);
        r.Variable.set(variable);
    }
    std::string Write(const std::string& folder, const std::string& name, const std::string& text,
                      const char* token = nullptr) {
        // The template and its optional .rrx file share this base name, which is how the token
        // gets paired with the template. With no token, an .rrx left by an earlier case under the
        // same name is deleted, since otherwise that case's token would still apply and the
        // fallback would not be tested.
        const auto base = (app_ / folder / name).string();
        WriteBytes(base + ".xrp", text);
        if (token)
            WriteBytes(base + ".rrx", std::string("[DataSet]\r\nToken=") + token + "\r\n");
        else
            std::filesystem::remove(base + ".rrx");
        return base + ".xrp";
    }
    QString Pdf(int run = 1) const { return run == 1 ? pdf_ : pdf_ + "." + QString::number(run); }

    GlobalsGuard globals_;
    TempDir app_;
    std::unique_ptr<TYQDataBase> db_;
    FakeChild child_;
    FakeInteraction ui_;
    RecordingUi recording_;
    QString pdf_ = QString::fromStdString((app_ / "out.pdf").string());
    std::unique_ptr<ReportEngine> engine_;
    std::optional<ServicesScope> services_;
};

// A template whose expression on line 7 does not parse.
const char* kBrokenTemplate = "<report version=\"1\">\n\n\n\n\n<band kind=\"title\" height=\"5\">\n"
                              "<text rect=\"0 0 10 5\">[Dataset.a +]</text></band></report>\n";
// Used as a marker that is recognised by its address, so a case has to pass this very pointer.
const char* kMissing = "";  // no template file
// Templates that would exhaust the stack or hold a number that is none: 24 KB of
// brackets, a 60 KB chain, NaN decimals.
const std::string kDeepTemplate = "<report version=\"1\">\n<band kind=\"title\" height=\"5\">\n<text rect=\"0 0 10 5\">[" +
                                  std::string(12000, '(') + "1" + std::string(12000, ')') + "]</text></band></report>\n";
// Builds 1+1+…+1 with 30000 additions, about 60 KB, in a lambda so that the constant is ready
// before any test runs.
const std::string kChainTemplate = [] {
    std::string chain;
    for (int i = 0; i < 30000; ++i) chain += "1+";
    return "<report version=\"1\">\n<band kind=\"title\" height=\"5\">\n<text rect=\"0 0 10 5\">[" + chain +
           "1]</text></band></report>\n";
}();
const char* kNanTemplate = "<report version=\"1\">\n<band kind=\"title\" height=\"5\">\n"
                           "<text rect=\"0 0 10 5\" decimals=\"NaN\">1</text></band></report>\n";

// One row of the table below. The rows are filled by position, so a new field belongs at the end
// with a default, or existing rows shift their values.
struct RunCase {
    const char* label;
    bool rich;  // the template's "Rich1" is a rich object
    bool tender;
    const char* name;
    // Null writes no .rrx file, so the run has to find its data set from the report's name.
    const char* token;
    // 0 previews, 1 prints and 2 does nothing, except that in maintenance mode each of them opens
    // the designer.
    int mode;
    // When printing directly, 0 asks for the printer and 1 does not. The preview rows pass -1.
    int sequence;
    bool printFromPreview;
    std::vector<std::string> calls;  // of the recording UI
    const char* pdfHolds;            // nullptr: no PDF written
    // Optional: the template text (kBasicTemplate when null), maintenance mode, a
    // printer that cannot begin, the message shown (its beginning), the outcome.
    const char* templateText = nullptr;
    bool maintenance = false;
    bool badPrinter = false;
    std::string message = {};
    bool ran = true;
};

TEST_F(ReportRuns, CaseTable) {
    // The messages for a missing template quote the full path, and the temporary folder is known
    // only at run time.
    const std::string tenderFolder = g_AppPath + "招标报表/";
    // A row that expects PDF text must use the basic template or its rich form, because the loop
    // also looks for their page footer and their picture.
    const std::vector<RunCase> cases = {
        {"token jbxx, preview, print from it: the dialog", false, true, "表1-1 封面", "jbxx", 0, -1, true,
         {"Preview 1", "AskPrinter"}, "工程名称：某水库工程"},
        {"sequence 0 asks for the printer", false, false, "表1-1 封面", "JBXX", 1, 0, false, {"AskPrinter"}, "工程信息表"},
        {"sequence 1 does not", false, false, "表1-1 封面", "JBXX", 1, 1, false, {}, "第1页共1页"},
        {"filling notes through the fallback", false, true, "表2-2 填表说明", nullptr, 1, 1, false, {}, "填表须知：单价含税"},
        {"rich filling notes through the fallback", true, true, "表2-2 填表说明", nullptr, 1, 1, false, {},
         "填表须知（富文本）：单价含税"},
        {"rich tender notes", true, true, "表2-3 总说明", "JBXXEX", 1, 1, false, {}, "总说明（富文本）：工期一年"},
        {"tender notes, preview, print from it: no dialog", false, true, "表2-3 总说明", "JBXXEX", 0, -1, true, {"Preview 1"},
         "总说明：工期一年"},
        {"JBXXEX beside a bid template: Rich1 unchanged", false, false, "表2-2 填表说明", "JBXXEX", 1, 1, false, {}, "模板说明"},
        {"a name without a blank is its title", false, false, "封面", nullptr, 1, 1, false, {}, "工程信息表"},
        {"a title in no table: nothing, silently", false, true, "表9-9 无此表", nullptr, 1, 1, false, {}, nullptr, nullptr,
         false, false, "", false},
        {"mode 2: nothing", false, true, "表1-1 封面", "JBXX", 2, 1, false, {}, nullptr, nullptr, false, false, "", false},
        {"maintenance, mode 0: designer", false, true, "表1-1 封面", "JBXX", 0, 1, false, {"Design"}, nullptr, nullptr, true},
        {"maintenance, mode 1: designer", false, true, "表1-1 封面", "JBXX", 1, 1, false, {"Design"}, nullptr, nullptr, true},
        {"maintenance, mode 2: designer", false, true, "表2-2 填表说明", nullptr, 2, 1, false, {"Design"}, nullptr, nullptr,
         true},
        {"an unknown token", false, true, "表3-01 x", "XYZ", 0, -1, false, {}, nullptr, nullptr, false, false,
         "表3-01 x.xrp报表数据集不存在！", false},
        {"print of a missing template", false, true, "表1-1 封面", "JBXX", 1, 1, false, {}, nullptr, kMissing, false, false,
         "当前打印的报表模板" + tenderFolder + "表1-1 封面.xrp不存在！", false},
        {"preview of a missing template", false, true, "表1-1 封面", "JBXX", 0, -1, false, {}, nullptr, kMissing, false,
         false, "当前打印的报表模板" + tenderFolder + "表1-1 封面.xrp不存在！", false},
        {"a printer that cannot begin", false, true, "表1-1 封面", "JBXX", 1, 1, false, {}, nullptr, nullptr, false, true,
         "未找到可用的打印机，报表没有打印！", false},
        {"an expression error on line 7", false, true, "表3-01 x", "GCHZ", 1, 1, false, {}, nullptr, kBrokenTemplate, false,
         false, "报表模板[表3-01 x.xrp]格式错误：第7行：", false},
        {"brackets nested too deep", false, true, "表3-01 x", "GCHZ", 0, -1, false, {}, nullptr, kDeepTemplate.c_str(), false,
         false, "报表模板[表3-01 x.xrp]格式错误：第3行：表达式“((((", false},
        {"a chain too long", false, false, "表3-01 x", "GCHZ", 1, 1, false, {}, nullptr, kChainTemplate.c_str(), false, false,
         "报表模板[表3-01 x.xrp]格式错误：第3行：表达式“1+1+", false},
        {"NaN decimals", false, true, "表3-01 x", "GCHZ", 1, 1, false, {}, nullptr, kNanTemplate, false, false,
         "报表模板[表3-01 x.xrp]格式错误：第3行：decimals应为整数：NaN", false},
    };
    // The folder in this path is never created, so a printer sent there cannot open its file.
    const QString bad = QString::fromStdString((app_ / "no such folder" / "out.pdf").string());
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Assigned in place and not replaced by a new object, because the engine keeps referring
        // to recording_.
        recording_ = RecordingUi();
        recording_.printFromPreview = c.printFromPreview;
        ui_.Clear();
        // Without this a PDF from the previous case could satisfy or break the checks of this one.
        QFile::remove(pdf_);
        UsePrinters(c.badPrinter ? bad : pdf_);
        const std::string folder = c.tender ? "招标报表" : "投标报表";
        // A template given by the case takes precedence, and the rich flag then has no effect.
        const std::string text = c.templateText ? c.templateText : (c.rich ? RichTemplate() : kBasicTemplate);
        Write(folder, c.name, text, c.token);
        // This compares pointers, not text. Write has just created the file, so it is removed
        // again, while the .rrx stays and the run gets as far as looking for the template.
        if (c.templateText == kMissing) std::filesystem::remove(app_ / folder / (std::string(c.name) + ".xrp"));
        g_MaintenanceMode = c.maintenance;
        const bool ran = c.tender ? Printer().RunTenderReport(c.name, c.mode, c.sequence)
                                  : Printer().RunBidReport(c.name, c.mode, c.sequence);
        // Switched off before the checks, since a failing ASSERT below would leave the test with
        // the mode still on.
        g_MaintenanceMode = false;
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(recording_.calls, c.calls);
        if (c.message.empty()) {
            // The message text is read only when the check fails, and then there is at least one
            // message to read.
            EXPECT_TRUE(ui_.Messages().empty()) << ui_.Messages()[0].text;
        } else {
            ASSERT_EQ(ui_.Messages().size(), 1u);
            // Only the beginning is compared, so a case need not repeat the parser's full
            // explanation.
            EXPECT_TRUE(ui_.Messages()[0].text.starts_with(c.message)) << ui_.Messages()[0].text;
            EXPECT_EQ(ui_.Messages()[0].caption, c.message.ends_with("报表数据集不存在！") ? "报表" : "提示");
        }
        // Neither path may hold a file when the run was refused, cancelled or sent to the
        // designer.
        if (c.pdfHolds == nullptr) {
            EXPECT_FALSE(QFile::exists(pdf_));
            EXPECT_FALSE(QFile::exists(bad));
            continue;
        }
        const QString pdfText = PdfText(pdf_);
        // Blanks are taken out of the expected text to match the extracted text, where the footer
        // 第1页 共1页 is also looked for as 第1页共1页.
        const QString needle = QString::fromUtf8(c.pdfHolds).remove(' ');
        EXPECT_TRUE(pdfText.contains(needle)) << pdfText.toStdString();
        EXPECT_TRUE(pdfText.contains("第1页共1页")) << pdfText.toStdString();
        // The watermark: one image on the page.
        EXPECT_EQ(PdfImages(pdf_).size(), 1);
    }
}

// The designer lists the run's data fields.
TEST_F(ReportRuns, DesignerListsTheRunsFields) {
    Write("招标报表", "表1-1 封面", kBasicTemplate, "JBXX");
    // The third argument makes this row a variable, which the designer should then offer as
    // @YSST_GCHZ_HJ.
    Info("总价", "100", "YSST_GCHZ_HJ");
    g_MaintenanceMode = true;
    Printer().RunTenderReport("表1-1 封面", 0, 1);
    EXPECT_EQ(recording_.calls, (std::vector<std::string>{"Design"}));
    // The list mixes the data set's fields, the variables and the aggregate functions, so one of
    // each kind is looked for.
    EXPECT_TRUE(recording_.names.contains("Dataset.项目名称"));
    EXPECT_TRUE(recording_.names.contains("@YSST_GCHZ_HJ"));
    EXPECT_TRUE(recording_.names.contains("SUM(值, 数据区域)"));
    EXPECT_TRUE(recording_.names.contains("COUNT(数据区域)"));
}

// Designing a missing template opens the designer on a new one, which "保存" creates;
// a text that does not parse is refused.
TEST_F(ReportRuns, DesignOfAMissingTemplate) {
    g_MaintenanceMode = true;
    // This is well-formed XML with an unknown band kind, so the refusal comes from reading it as a
    // template and not from the XML itself.
    recording_.saveText = "<report version=\"1\"><band kind=\"x\"/></report>";
    Printer().RunTenderReport("表1-1 封面", 0, 1);
    EXPECT_FALSE(recording_.saved);
    EXPECT_FALSE(recording_.saveError.isEmpty());
    // A refused save must leave no file behind. The second run depends on that, since it expects
    // to be opened as a new template again.
    EXPECT_FALSE(std::filesystem::exists(app_ / "招标报表/表1-1 封面.xrp"));
    recording_.saveText = ReportTemplate::NewTemplateText();
    Printer().RunTenderReport("表1-1 封面", 0, 1);
    EXPECT_TRUE(recording_.saved);
    EXPECT_EQ(recording_.calls, (std::vector<std::string>{"Design new", "Design new"}));
    // The saved file must hold the designer's text byte for byte.
    EXPECT_EQ(ReadBytes(app_ / "招标报表/表1-1 封面.xrp"), ReportTemplate::NewTemplateText().toStdString());
}

// Variables print as they are stored; the later of two rows wins; RMB of a text that is
// no number ends the run with the conversion error, past Preview and RunReport.
TEST_F(ReportRuns, VariablesAndUserFunctions) {
    // The value contains a quote, a bracketed expression and a variable sign, so it would print
    // differently if it were ever parsed again.
    Info("a", "'[Page]壹+贰@x", "YSST_A");
    // This row and the next share one variable name, and 乙 must print 第二, the content of the row
    // added later.
    Info("b", "第一", "YSST_B");
    Info("c", "第二", "YSST_B");
    Info("d", "12.05", "YSST_GCHZ_HJ");
    Write("投标报表", "表1-2 投标总价", R"(<report version="1"><band kind="title" height="30">
        <text rect="0 0 190 6">甲=[@YSST_A]</text><text rect="0 6 190 6">乙=[@YSST_B]</text>
        <text rect="0 12 190 6">[IIF(@YSST_GCHZ_HJ = '', '', RMB(@YSST_GCHZ_HJ))] [RoundTo(@YSST_GCHZ_HJ, -1)]</text>
        </band></report>)");
    // Mode 1 with sequence 1 prints straight to the PDF without a dialog, so this run adds nothing
    // to the recorded calls.
    ASSERT_TRUE(Printer().RunBidReport("表1-2 投标总价", 1, 1));
    const QString text = PdfText(pdf_);
    // (No digits in the stored text: Qt's PDF writer leaves some digit glyphs of the CJK
    // font without a text mapping, so pdftotext would not show them.)
    EXPECT_TRUE(text.contains("甲='[Page]壹+贰@x")) << text.toStdString();
    EXPECT_TRUE(text.contains("乙=第二"));
    // The two expressions are joined without the blank between them, as the extracted text has
    // none. RoundTo with -1 keeps one decimal of 12.05, and the expected text comes from the same
    // routine.
    const QString total = QString::fromStdString(MoneyToChineseUpper(12.05) + FormatRound2(-1, 12.05));
    EXPECT_TRUE(text.contains(total)) << text.toStdString();

    Write("投标报表", "表1-2 投标总价", R"(<report version="1"><band kind="title" height="6">
        <text rect="0 0 190 6">[RMB('abc')]</text></band></report>)");
    // Run as a preview, so the empty call list shows that the exception left before the preview
    // opened. It also covers the first run, which asked for nothing.
    EXPECT_THROW(Printer().RunBidReport("表1-2 投标总价", 0, -1), ConvertError);
    EXPECT_TRUE(recording_.calls.empty());
}

}  // namespace
