// Templates read and refused, the layout of bands into pages, and printing the pages
// into PDF files that the poppler tools read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <fstream>
#include <functional>

#include "data/base/guid_util.h"
#include "data/gui/fonts.h"
#include "reports/engine/layout.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/report_template.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/peak_memory.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"
#include "tests/reports/engine/pdf_support.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

class ReportLayout : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        InstallFontSubstitutions();
    }
    // A main data set of n rows: 序号 i, 名称, 单价 (row 1's a null marker), ID i.
    static void FillRows(TReportBase& report, int n, const std::string& name = "材料") {
        MemDataSet& ds = report.DataSet();
        ds.AddField("序号", DataFieldType::String, 100);
        ds.AddField("名称", DataFieldType::Memo);
        ds.AddField("单价", DataFieldType::Float);
        ds.AddField("ID", DataFieldType::Integer);
        ds.AddField("选中", DataFieldType::Boolean);
        ds.Open();
        for (int i = 0; i < n; ++i) {
            ds.Append();
            ds.SetText("序号", std::to_string(i + 1));
            ds.SetText("名称", name + std::to_string(i + 1));
            ds.SetFloat(2, i == 1 ? NullDouble : 10.5 * (i + 1));
            ds.SetInt(3, i);
            ds.SetBool(4, i % 2 == 0);
            ds.Post();
        }
    }
    static ReportTemplate Tpl(const std::string& bands) {
        return ReportTemplate::Parse(QByteArray::fromStdString(
            "<report version=\"1\">\n<page paper=\"A4\" margins=\"10 10 10 10\" font=\"宋体\" size=\"10\"/>\n" + bands +
            "\n</report>\n"));
    }
    static const std::string kFooter;
};

const std::string ReportLayout::kFooter =
    "<band kind=\"pageFooter\" height=\"8\"><text rect=\"0 0 190 8\" align=\"center\">第[Page]页 共[TotalPages]页</text></band>";

TEST_F(ReportLayout, TemplateErrorsNameTheLine) {
    struct Case {
        const char* xml;
        int line;
    };
    const std::vector<Case> cases = {
        {"<report version=\"1\">\n<band kind=\"title\" height=\"5\">\n\n\n\n\n<text rect=\"0 0 1 1\">[1 +]</text>\n</band></report>", 7},
        {"<report version=\"1\">\n<band kind=\"nothing\"/></report>", 2},
        {"<report version=\"1\">\n<page paper=\"A9\"/></report>", 2},
        {"<report version=\"1\">\n<band kind=\"master\" height=\"5\"/></report>", 2},
        {"<report version=\"1\">\n<band kind=\"master\" dataset=\"D\" filter=\"D.a +\"/></report>", 2},
        {"<report version=\"1\">\n<band kind=\"title\"><text rect=\"0 0 1\">x</text></band></report>", 2},
        {"<report version=\"1\">\n<band kind=\"title\"><box/></band></report>", 2},
        {"<report version=\"2\"/>", 1},
        {"<report version=\"1\"><band kind=\"title\">", 1},
        {"<report version=\"1\">\n<band kind=\"title\" keepWithNext=\"True\"/></report>", 2},
        {"<report version=\"1\">\n<band kind=\"continued\" height=\"5\"/></report>", 2},
        {"<report version=\"1\">\n<band kind=\"continued\" band=\"M\" height=\"5\"/></report>", 2},
        {"<report version=\"1\">\n<band kind=\"master\" dataset=\"D\" keepWithNext=\"COUNT() > 1\"/></report>", 2},
    };
    for (const Case& c : cases) {
        try {
            ReportTemplate::Parse(c.xml);
            ADD_FAILURE() << "accepted: " << c.xml;
        } catch (const TemplateError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.xml << " " << e.what();
        }
    }
    // Names are unique without regard to case; a detail band needs its master.
    EXPECT_THROW(Tpl("<band kind=\"title\"><picture name=\"Picture1\" rect=\"0 0 1 1\"/>"
                     "<text name=\"picture1\" rect=\"0 0 1 1\"/></band>"),
                 TemplateError);
    EXPECT_THROW(Tpl("<band kind=\"detail\" master=\"M\" dataset=\"D\"/>"), TemplateError);
}

// Sixty rows under a column header that repeats on every page; the page footer counts
// the pages on page 1 already; the null marker is hidden.
TEST_F(ReportLayout, RowsRepeatedHeaderAndPageCount) {
    TReportBase report;
    FillRows(report, 60);
    const ReportTemplate tpl = Tpl(
        "<band kind=\"title\" height=\"10\"><text rect=\"0 0 190 10\" align=\"center\" size=\"16\">材料价格表</text></band>"
        "<band kind=\"columnHeader\" height=\"8\"><text rect=\"0 0 20 8\" frame=\"ltrb\">序号</text>"
        "<text rect=\"20 0 100 8\" frame=\"ltrb\">材料名称</text></band>"
        "<band kind=\"master\" dataset=\"Dataset\" height=\"10\">"
        "<text rect=\"0 0 20 10\" frame=\"ltrb\">[Dataset.序号]</text>"
        "<text rect=\"20 0 100 10\" frame=\"ltrb\">[Dataset.名称]</text>"
        "<text rect=\"120 0 30 10\" align=\"right\" decimals=\"2\" hide=\"null\">[Dataset.单价]</text></band>" +
        kFooter);
    const PreparedReport prepared = LayoutReport(tpl, report);
    ASSERT_EQ(prepared.pages.size(), 3u);
    int rows = 0;
    for (size_t p = 0; p < prepared.pages.size(); ++p) {
        const QStringList texts = prepared.pages[p].Texts();
        EXPECT_EQ(texts.count("材料名称"), 1) << p;
        EXPECT_EQ(texts.contains("材料价格表"), p == 0);
        EXPECT_TRUE(texts.contains(QString("第%1页 共3页").arg(p + 1))) << texts.join('|').toStdString();
        for (const QString& t : texts) rows += t.startsWith("材料") && t != "材料名称" && t != "材料价格表";
    }
    EXPECT_EQ(rows, 60);
    const QStringList first = prepared.pages[0].Texts();
    EXPECT_TRUE(first.contains("10.50"));
    EXPECT_FALSE(first.contains("-2147483648.00"));
    EXPECT_TRUE(first.contains("31.50"));
}

// A 2,047-byte name taller than what is left of the page breaks at a line boundary:
// nothing is lost, the header repeats above the rest.
TEST_F(ReportLayout, TallRowBreaksAtALine) {
    TReportBase report;
    FillRows(report, 20);
    std::string longName;
    while (longName.size() + 3 <= 2047) longName += "坝";  // 682 characters, 2,046 bytes of UTF-8
    report.DataSet().Edit(19);
    report.DataSet().SetText("名称", longName);
    report.DataSet().Post();
    const ReportTemplate tpl = Tpl(
        "<band kind=\"columnHeader\" height=\"8\"><text rect=\"0 0 30 8\" frame=\"ltrb\">名称</text></band>"
        "<band kind=\"master\" dataset=\"Dataset\" height=\"10\">"
        "<text rect=\"0 0 30 10\" frame=\"ltrb\" grow=\"true\">[Dataset.名称]</text>"
        "<text rect=\"30 0 20 10\" frame=\"ltrb\">[Dataset.序号]</text></band>" +
        kFooter);
    const PreparedReport prepared = LayoutReport(tpl, report);
    ASSERT_GE(prepared.pages.size(), 2u);
    QString joined;
    for (const PreparedPage& page : prepared.pages) {
        const QStringList texts = page.Texts();
        EXPECT_EQ(texts.first(), "名称");
        for (const QString& t : texts)
            if (t.startsWith("坝")) joined += QString(t).remove('\n');
    }
    EXPECT_EQ(joined.toStdString(), longName);
    // The row starts on page 1, under the other 19 rows.
    bool onFirst = false;
    for (const QString& t : prepared.pages[0].Texts()) onFirst |= t.startsWith("坝");
    EXPECT_TRUE(onFirst);
}

// A filter keeps some rows of a master band; a detail band lists the rows whose "PID"
// is the master row's "ID", in their order.
TEST_F(ReportLayout, FilterAndDetailBand) {
    TReportBase report;
    FillRows(report, 4);
    MemDataSet& detail = report.DataSet("frxDatasetDehl");
    detail.AddField("PID", DataFieldType::Integer);
    detail.AddField("名称", DataFieldType::String, 50);
    detail.Open();
    for (auto [pid, name] : std::vector<std::pair<int, const char*>>{{2, "水泥"}, {0, "砂"}, {2, "石"}, {1, "水"}}) {
        detail.Append();
        detail.SetInt(0, pid);
        detail.SetText("名称", name);
        detail.Post();
    }
    const ReportTemplate tpl = Tpl(
        "<band kind=\"master\" name=\"M\" dataset=\"Dataset\" filter=\"Dataset.选中\" height=\"6\">"
        "<text rect=\"0 0 50 6\">[Dataset.名称]</text></band>"
        "<band kind=\"detail\" master=\"m\" dataset=\"frxDatasetDehl\" height=\"5\">"
        "<text rect=\"10 0 50 5\">-[frxDatasetDehl.名称]</text></band>");
    const PreparedReport prepared = LayoutReport(tpl, report);
    ASSERT_EQ(prepared.pages.size(), 1u);
    EXPECT_EQ(prepared.pages[0].Texts(), (QStringList{"材料1", "-砂", "材料3", "-水泥", "-石"}));
}

// The prepared pages print into a PDF of as many pages, with their texts.
TEST_F(ReportLayout, PrintsIntoPdf) {
    TempDir dir;
    FakeInteraction ui;
    TReportBase report;
    FillRows(report, 60);
    const ReportTemplate tpl = Tpl(
        "<band kind=\"master\" dataset=\"Dataset\" height=\"10\"><text rect=\"0 0 100 10\">[Dataset.名称] "
        "[Dataset.单价]</text></band>" +
        kFooter);
    const PreparedReport prepared = LayoutReport(tpl, report);
    struct NoUi : ReportUi {
        void Preview(const PreparedReport&, const std::function<bool()>&) override {}
        void Design(const DesignRequest&) override {}
        bool AskPrinter(QPrinter&) override { return true; }
    } noUi;
    const QString pdf = QString::fromStdString((dir / "out.pdf").string());
    ReportEngine engine(noUi, PdfPrinters(pdf));
    ASSERT_TRUE(engine.PrintPrepared(prepared, false));
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(PdfPages(pdf), static_cast<int>(prepared.pages.size()));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("第1页共3页")) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains("材料60630")) << text.right(300).toStdString();
    EXPECT_TRUE(PdfImages(pdf).isEmpty());
}

// Every character printed reads back from the PDF as the code point printed, upright
// and bold: ideographs whose glyphs the CJK fonts share with radicals (工 and U+2F2F,
// 厂 and U+2F1A), the full-width tilde whose glyph the wave dash shares, digits in a
// Latin run (which the fonts' substitutions would turn into glyphs no character
// reaches), and a radical printed as itself.
TEST_F(ReportLayout, PrintedTextReadsBackExactly) {
    TempDir dir;
    const QString lines[] = {"工程量清单第1页共2页", "水面页厂一人大口合计", "1～3（甲）、【乙】；“丙”",
                             "m3 12.05 x 3 y ABC fi", "⼯"};
    std::string texts;
    int y = 0;
    for (const QString& line : lines) {
        for (const char* bold : {"false", "true"}) {
            texts += "<text rect=\"0 " + std::to_string(y) + " 190 8\" bold=\"" + bold + "\">" + line.toStdString() +
                     "</text>";
            y += 10;
        }
    }
    const std::string bands = "<band kind=\"summary\" height=\"" + std::to_string(y) + "\">" + texts + "</band>";
    TReportBase report;
    report.DataSet().Open();
    const PreparedReport prepared = LayoutReport(Tpl(bands), report);
    struct NoUi : ReportUi {
        void Preview(const PreparedReport&, const std::function<bool()>&) override {}
        void Design(const DesignRequest&) override {}
        bool AskPrinter(QPrinter&) override { return true; }
    } noUi;
    const QString pdf = QString::fromStdString((dir / "exact.pdf").string());
    ReportEngine engine(noUi, PdfPrinters(pdf));
    ASSERT_TRUE(engine.PrintPrepared(prepared, false));
    QString expected;
    for (const QString& line : lines) expected += QString(line).remove(' ') + QString(line).remove(' ');
    EXPECT_EQ(PdfText(pdf), expected);
}

// A rich object taller than a page slices across pages at line boundaries: every line
// once, in order, the column header above each slice.
TEST_F(ReportLayout, RichTextAcrossPages) {
    TReportBase report;
    report.DataSet().Open();
    ReportTemplate tpl = Tpl(
        "<band kind=\"columnHeader\" height=\"8\"><text rect=\"0 0 100 8\">说明</text></band>"
        "<band kind=\"summary\" height=\"10\"><rich name=\"Rich1\" rect=\"0 0 190 10\" grow=\"true\"/></band>" +
        kFooter);
    auto doc = std::make_shared<QTextDocument>();
    QTextCursor cursor(doc.get());
    QStringList paragraphs;
    for (int i = 1; i <= 120; ++i) paragraphs << QString("第%1条 投标人应按招标文件的要求填写。").arg(i);
    cursor.insertText(paragraphs.join('\n'));
    tpl.FindObject("rich1")->rich = doc;
    const PreparedReport prepared = LayoutReport(tpl, report);
    ASSERT_GE(prepared.pages.size(), 2u);
    QStringList seen;
    for (const PreparedPage& page : prepared.pages) {
        const QStringList texts = page.Texts();
        EXPECT_EQ(texts.first(), "说明");
        for (const QString& t : texts.mid(1, texts.size() - 2)) seen << t.split('\n');
    }
    EXPECT_EQ(seen, paragraphs);
}

// A page header taller than the page leaves no room for the rows: they overflow the
// first page, and the layout ends instead of adding pages for ever.
TEST_F(ReportLayout, HeadersFillingThePageEnd) {
    TReportBase report;
    FillRows(report, 3);
    const ReportTemplate tpl = Tpl(
        "<band kind=\"pageHeader\" height=\"290\"><text rect=\"0 0 100 8\">页眉</text></band>"
        "<band kind=\"master\" dataset=\"Dataset\" height=\"10\">"
        "<text rect=\"0 0 100 10\" grow=\"true\">[Dataset.名称]</text></band>");
    const PreparedReport prepared = LayoutReport(tpl, report);
    EXPECT_EQ(prepared.pages.size(), 1u);
}

// Sums of the numbers in texts, as printed ("1,234.50" is not written by the engine).
double SumOf(const QStringList& texts) {
    double sum = 0;
    for (const QString& t : texts) sum += t.toDouble();
    return sum;
}

// Totals: a group footer sums the printed rows of its band (a filtered row adds
// nothing, a null adds nothing but counts as a printed row, each value rounded as it
// prints); the summary sums the whole report; COUNT counts printed rows.
TEST_F(ReportLayout, AggregatesOverPrintedRows) {
    TReportBase report;
    FillRows(report, 6);  // 选中: rows 1, 3, 5 (10.50, 31.50, 52.50)
    MemDataSet& price = report.DataSet("frxDatasetPrice");
    price.AddField("限价", DataFieldType::Float);
    price.Open();
    for (double v : {1.006, 1.006, NullDouble, 1.006}) {
        price.Append();
        price.SetFloat(0, v);
        price.Post();
    }
    const ReportTemplate tpl = Tpl(
        "<band kind=\"master\" name=\"M\" dataset=\"Dataset\" filter=\"Dataset.选中\" height=\"6\">"
        "<text rect=\"0 0 50 6\" decimals=\"2\">[Dataset.单价]</text></band>"
        "<band kind=\"groupFooter\" band=\"M\" height=\"6\">"
        "<text rect=\"0 0 50 6\" decimals=\"2\">甲[SUM(Dataset.单价)]/[COUNT()]</text></band>"
        "<band kind=\"master\" name=\"P\" dataset=\"frxDatasetPrice\" height=\"6\">"
        "<text rect=\"0 0 50 6\" decimals=\"2\" hide=\"null\">[frxDatasetPrice.限价]</text></band>"
        "<band kind=\"groupFooter\" band=\"p\" height=\"6\">"
        "<text rect=\"0 0 50 6\" decimals=\"2\">乙[SUM(frxDatasetPrice.限价)]/[COUNT()]</text></band>"
        "<band kind=\"summary\" height=\"6\">"
        "<text rect=\"0 0 50 6\" decimals=\"2\">丙[SUM(Dataset.单价) + SUM(frxDatasetPrice.限价, P)]</text>"
        "<text rect=\"50 0 50 6\">丁[SUM(frxDatasetPrice.限价, P)]</text></band>");
    const PreparedReport prepared = LayoutReport(tpl, report);
    ASSERT_EQ(prepared.pages.size(), 1u);
    EXPECT_EQ(prepared.pages[0].Texts(),
              (QStringList{"10.50", "31.50", "52.50", "甲94.50/3.00", "1.01", "1.01", "", "1.01", "乙3.03/4.00",
                           "丙97.53", "丁3.018"}));
}

// A page footer's SUM is the subtotal of the rows printed on its page; the rows that
// a page break moves on count on the next page.
TEST_F(ReportLayout, PageSubtotalsAcrossABreak) {
    TReportBase report;
    FillRows(report, 60);
    const ReportTemplate tpl = Tpl(
        "<band kind=\"master\" dataset=\"Dataset\" height=\"10\">"
        "<text rect=\"0 0 50 10\" decimals=\"2\" hide=\"null\">[Dataset.单价]</text></band>"
        "<band kind=\"summary\" height=\"8\"><text rect=\"0 0 50 8\" decimals=\"2\">合计[SUM(Dataset.单价)]</text></band>"
        "<band kind=\"pageFooter\" height=\"8\"><text rect=\"0 0 50 8\" decimals=\"2\">本页小计[SUM(Dataset.单价)]</text>"
        "<text rect=\"50 0 50 8\">第[Page]页</text></band>");
    const PreparedReport prepared = LayoutReport(tpl, report);
    ASSERT_EQ(prepared.pages.size(), 3u);
    double all = 0;
    for (const PreparedPage& page : prepared.pages) {
        QStringList texts = page.Texts();
        const QString footer = texts[texts.size() - 2];
        ASSERT_TRUE(footer.startsWith("本页小计")) << footer.toStdString();
        QStringList rows;
        for (const QString& t : texts)
            if (!t.isEmpty() && t[0].isDigit()) rows << t;
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(footer, "本页小计" + QString::number(SumOf(rows), 'f', 2));
        all += SumOf(rows);
    }
    EXPECT_TRUE(prepared.pages.back().Texts().contains("合计" + QString::number(all, 'f', 2)));
    // Row 2's null marker prints nothing and adds nothing.
    EXPECT_DOUBLE_EQ(all, 10.5 * (60 * 61 / 2) - 21);
}

// A detail header prints before the first detail row of each master row that has
// any, and again at the top of the page when a break falls among them; a second
// master band's header prints once, over its own rows only.
TEST_F(ReportLayout, DetailHeadersAndRepeatAfterABreak) {
    TReportBase report;
    FillRows(report, 3);
    MemDataSet& detail = report.DataSet("frxDatasetDehl");
    detail.AddField("PID", DataFieldType::Integer);
    detail.AddField("名称", DataFieldType::String, 50);
    detail.Open();
    auto add = [&](int pid, const std::string& name) {
        detail.Append();
        detail.SetInt(0, pid);
        detail.SetText("名称", name);
        detail.Post();
    };
    add(0, "砂");
    add(0, "石");
    for (int i = 0; i < 40; ++i) add(2, "水泥" + std::to_string(i));
    MemDataSet& price = report.DataSet("frxDatasetPrice");
    price.AddField("编码", DataFieldType::String, 50);
    price.Open();
    for (const char* code : {"C1", "C2"}) {
        price.Append();
        price.SetText("编码", code);
        price.Post();
    }
    const ReportTemplate tpl = Tpl(
        "<band kind=\"columnHeader\" height=\"8\"><text rect=\"0 0 50 8\">清单表头</text></band>"
        "<band kind=\"master\" name=\"M\" dataset=\"Dataset\" height=\"10\"><text rect=\"0 0 50 10\">[Dataset.名称]</text></band>"
        "<band kind=\"detailHeader\" band=\"D\" height=\"8\"><text rect=\"10 0 50 8\">人材机表头</text></band>"
        "<band kind=\"detail\" name=\"D\" master=\"M\" dataset=\"frxDatasetDehl\" height=\"10\">"
        "<text rect=\"10 0 50 10\">[frxDatasetDehl.名称]</text></band>"
        "<band kind=\"detailHeader\" band=\"P\" height=\"8\"><text rect=\"0 0 50 8\">价格表头</text></band>"
        "<band kind=\"master\" name=\"P\" dataset=\"frxDatasetPrice\" height=\"10\">"
        "<text rect=\"0 0 50 10\">[frxDatasetPrice.编码]</text></band>" +
        kFooter);
    const PreparedReport prepared = LayoutReport(tpl, report);
    ASSERT_EQ(prepared.pages.size(), 2u);
    const QStringList first = prepared.pages[0].Texts();
    const QStringList second = prepared.pages[1].Texts();
    ASSERT_GE(first.size(), 9);
    EXPECT_EQ(first.mid(0, 8),
              (QStringList{"清单表头", "材料1", "人材机表头", "砂", "石", "材料2", "材料3", "人材机表头"}));
    EXPECT_EQ(first.count("人材机表头"), 2);
    // Page 2: the column header, the detail header again, the rest of the rows.
    EXPECT_EQ(second.mid(0, 2), (QStringList{"清单表头", "人材机表头"}));
    EXPECT_EQ(second.mid(2, 1).value(0).left(2), "水泥");
    EXPECT_EQ(first.count("价格表头") + second.count("价格表头"), 1);
    const int at = static_cast<int>(second.indexOf("价格表头"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(second.mid(at - 1, 4), (QStringList{"水泥39", "价格表头", "C1", "C2"}));
    int cement = 0;
    for (const QString& t : first + second) cement += t.startsWith("水泥");
    EXPECT_EQ(cement, 40);
}

// Where a line of an item stands on its page: the bottom of its line box, in mm.
double LineBottom(const PreparedItem& item, int line) {
    const auto& lines = *item.lines;
    return item.rect.top() + item.textOffset + lines[static_cast<size_t>(line)].bottom -
           lines[static_cast<size_t>(item.firstLine)].top;
}

const PreparedItem& ItemOf(const PreparedPage& page, const QString& text) {
    for (const PreparedItem& item : page.items) {
        QStringList lines;
        if (item.lines)
            for (const TextLine& l : *item.lines) lines << l.text;
        if (lines.join("") == text) return item;
    }
    ADD_FAILURE() << "no item " << text.toStdString();
    static const PreparedItem none;
    return none;
}

// A text keeps its vertical alignment within the height its box ends up with: a
// growing value aligned to the bottom stands on its label's line, and a box stretched
// with its band places its text at the band's bottom or middle.
TEST_F(ReportLayout, AlignmentWithinTheGrownHeight) {
    TReportBase report;
    const ReportTemplate tpl = Tpl(
        "<band kind=\"title\" height=\"10\"><text rect=\"0 0 40 10\" align=\"right\" valign=\"bottom\">投标总价：</text>"
        "<text rect=\"42 0 60 10\" frame=\"b\" valign=\"bottom\" grow=\"true\">12345.67</text></band>"
        "<band kind=\"title\" height=\"7\"><text rect=\"0 0 20 7\" grow=\"true\">甲乙丙丁戊己庚辛壬癸子丑寅卯</text>"
        "<text rect=\"20 0 30 7\" valign=\"bottom\">底</text><text rect=\"50 0 30 7\" valign=\"center\">中</text>"
        "<text rect=\"80 0 30 7\">顶</text></band>");
    const PreparedReport prepared = LayoutReport(tpl, report);
    ASSERT_EQ(prepared.pages.size(), 1u);
    const PreparedPage& page = prepared.pages[0];
    EXPECT_NEAR(LineBottom(ItemOf(page, "12345.67"), 0), LineBottom(ItemOf(page, "投标总价："), 0), 0.01);
    const PreparedItem& tall = ItemOf(page, "甲乙丙丁戊己庚辛壬癸子丑寅卯");
    ASSERT_GE(tall.lineCount, 3);
    const PreparedItem& bottom = ItemOf(page, "底");
    const PreparedItem& middle = ItemOf(page, "中");
    const PreparedItem& top = ItemOf(page, "顶");
    EXPECT_DOUBLE_EQ(bottom.rect.height(), tall.rect.height());
    EXPECT_NEAR(LineBottom(bottom, 0), LineBottom(tall, tall.lineCount - 1), 0.01);
    EXPECT_NEAR(LineBottom(top, 0), LineBottom(tall, 0), 0.01);
    const double center = middle.rect.center().y();
    EXPECT_NEAR(LineBottom(middle, 0) - (*middle.lines)[0].bottom / 2 + (*middle.lines)[0].top / 2, center, 0.01);
}

// The prepared page marks a text that does not fit its box: taller than a box that may
// not grow, or wider than a box that does not wrap (a number even drawn as small as it
// may be). A growing box holds any text.
TEST_F(ReportLayout, ClippedTextsAreMarked) {
    struct Case {
        const char* object;
        bool clipped;
    };
    const std::vector<Case> cases = {
        {"<text rect=\"0 0 40 7\">水泥</text>", false},
        {"<text rect=\"0 0 20 7\">甲乙丙丁戊己庚辛壬癸子丑寅卯</text>", true},
        {"<text rect=\"0 0 20 7\" grow=\"true\">甲乙丙丁戊己庚辛壬癸子丑寅卯</text>", false},
        {"<text rect=\"0 0 20 7\" wrap=\"false\">99999999999999999999.99</text>", true},
        {"<text rect=\"0 0 20 7\" wrap=\"false\" grow=\"true\">99999999999999999999.99</text>", true},
        {"<text rect=\"0 0 20 7\" wrap=\"false\">水泥甲乙丙丁戊己庚辛壬癸</text>", true},
        {"<text rect=\"0 0 28 7\" wrap=\"false\">9999999999.99</text>", false},
        {"<text rect=\"0 0 40 4\">水泥</text>", true},
    };
    for (const Case& c : cases) {
        TReportBase report;
        const ReportTemplate tpl = Tpl(std::string("<band kind=\"title\" height=\"7\">") + c.object + "</band>");
        const PreparedReport prepared = LayoutReport(tpl, report);
        ASSERT_EQ(prepared.pages.size(), 1u);
        ASSERT_EQ(prepared.pages[0].items.size(), 1u);
        EXPECT_EQ(prepared.pages[0].items[0].clipped, c.clipped) << c.object;
    }
}

// A number, code or 序号 never breaks over lines: where it does not fit its box on one
// line it is drawn smaller, down to 60 % of its size, and cut beyond that; a text with
// a blank or with Chinese characters wraps as before, and a text that fits keeps its
// size.
TEST_F(ReportLayout, NumbersAndCodesStayOnOneLine) {
    struct Case {
        const char* object;
        const char* text;
        double maxPoints, minPoints;  // the size it is drawn in
        int lines;
        bool clipped;
    };
    const std::vector<Case> cases = {
        {"<text rect=\"0 0 22 7\" align=\"right\" grow=\"true\" decimals=\"3\">[9999999.999]</text>", "9999999.999", 10, 10,
         1, false},
        {"<text rect=\"0 0 20 7\" align=\"right\" grow=\"true\" decimals=\"3\">[1234567.891]</text>", "1234567.891", 9.9, 8,
         1, false},
        {"<text rect=\"0 0 10 7\" grow=\"true\">9.3000</text>", "9.3000", 9.9, 7, 1, false},
        {"<text rect=\"0 0 24 7\" align=\"right\" grow=\"true\">9876543210.12</text>", "9876543210.12", 9.9, 8, 1, false},
        {"<text rect=\"0 0 20 7\" wrap=\"false\">9999999999.99</text>", "9999999999.99", 9.9, 6, 1, false},
        {"<text rect=\"0 0 14 7\" grow=\"true\" size=\"8\">100100100001</text>", "100100100001", 7.9, 4.8, 1, false},
        {"<text rect=\"0 0 10 7\" grow=\"true\">500101001001001001</text>", "500101001001001001", 6, 6, 1, true},
        {"<text rect=\"0 0 20 7\" grow=\"true\">GB 50501 第3.2节</text>", "GB 50501 第3.2节", 10, 10, 2, false},
        {"<text rect=\"0 0 20 7\" grow=\"true\">土方开挖工程甲乙</text>", "土方开挖工程甲乙", 10, 10, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        TReportBase report;
        const PreparedReport prepared =
            LayoutReport(Tpl(std::string("<band kind=\"title\" height=\"7\">") + c.object + "</band>"), report);
        ASSERT_EQ(prepared.pages.size(), 1u);
        ASSERT_EQ(prepared.pages[0].items.size(), 1u);
        const PreparedItem& item = prepared.pages[0].items[0];
        QStringList lines;
        for (const TextLine& line : *item.lines) lines << line.text;
        EXPECT_EQ(lines.join(""), c.text);
        EXPECT_EQ(item.lineCount, c.lines) << lines.join(" | ").toStdString();
        EXPECT_EQ(item.clipped, c.clipped);
        const double points = item.text->font().pointSizeF();
        EXPECT_LE(points, c.maxPoints + 1e-9);
        EXPECT_GE(points, c.minPoints - 1e-9);
    }
    // Drawn smaller, a number stands on the baseline of the row's other texts.
    TReportBase report;
    const PreparedReport prepared = LayoutReport(
        Tpl("<band kind=\"title\" height=\"7\"><text rect=\"0 0 10 7\">9.3000</text><text rect=\"10 0 20 7\">水泥</text></band>"),
        report);
    ASSERT_EQ(prepared.pages.size(), 1u);
    ASSERT_EQ(prepared.pages[0].items.size(), 2u);
    auto baseline = [](const PreparedItem& item) {
        const QTextLine line = item.text->lineAt(0);
        return item.rect.top() + item.textOffset + (line.y() + line.ascent()) / 10 - (*item.lines)[0].top;
    };
    EXPECT_LT(prepared.pages[0].items[0].text->font().pointSizeF(), 10);
    EXPECT_NEAR(baseline(prepared.pages[0].items[0]), baseline(prepared.pages[0].items[1]), 0.01);
}

// Rows that belong together share a page: the 合计 row takes the last row with it to
// the next page rather than standing alone there; a row marked keepWithNext goes on
// with its detail rows and the row after it; a chain of kept rows taller than a page
// prints as it comes. 26 rows of 10 mm fill a page.
TEST_F(ReportLayout, RowsKeptTogether) {
    auto pageOf = [](const PreparedReport& prepared, const QString& text) {
        for (size_t p = 0; p < prepared.pages.size(); ++p)
            if (prepared.pages[p].Texts().contains(text)) return static_cast<int>(p);
        return -1;
    };
    const std::string row =
        "height=\"10\"><text rect=\"0 0 50 10\">[Dataset.名称]</text>"
        "<text rect=\"50 0 30 10\">[Dataset.序号]/[COUNT()]</text></band>";
    {
        TReportBase report;
        FillRows(report, 26);
        const PreparedReport prepared = LayoutReport(
            Tpl("<band kind=\"master\" name=\"M\" dataset=\"Dataset\" " + row +
                "<band kind=\"groupFooter\" band=\"M\" height=\"10\"><text rect=\"0 0 50 10\">合计</text></band>" + kFooter),
            report);
        ASSERT_EQ(prepared.pages.size(), 2u);
        EXPECT_EQ(pageOf(prepared, "材料25"), 0);
        EXPECT_EQ(pageOf(prepared, "材料26"), 1);
        EXPECT_EQ(pageOf(prepared, "合计"), 1);
    }
    {
        TReportBase report;
        FillRows(report, 30);
        MemDataSet& detail = report.DataSet("frxDatasetDehl");
        detail.AddField("PID", DataFieldType::Integer);
        detail.AddField("名称", DataFieldType::String, 50);
        detail.Open();
        for (const char* name : {"砂", "石"}) {
            detail.Append();
            detail.SetInt(0, 23);  // under 材料24
            detail.SetText("名称", name);
            detail.Post();
        }
        const PreparedReport prepared = LayoutReport(
            Tpl("<band kind=\"master\" name=\"M\" dataset=\"Dataset\" keepWithNext=\"Dataset.序号 = '24'\" " + row +
                "<band kind=\"detailHeader\" band=\"D\" height=\"10\"><text rect=\"10 0 50 10\">人材机表头</text></band>"
                "<band kind=\"detail\" name=\"D\" master=\"M\" dataset=\"frxDatasetDehl\" height=\"10\">"
                "<text rect=\"10 0 50 10\">[frxDatasetDehl.名称]</text></band>" +
                kFooter),
            report);
        ASSERT_EQ(prepared.pages.size(), 2u);
        EXPECT_EQ(pageOf(prepared, "材料23"), 0);
        for (const char* text : {"材料24", "人材机表头", "砂", "石", "材料25"}) EXPECT_EQ(pageOf(prepared, text), 1) << text;
        // Without the mark the group breaks where the page ends.
        const PreparedReport loose = LayoutReport(
            Tpl("<band kind=\"master\" name=\"M\" dataset=\"Dataset\" " + row +
                "<band kind=\"detailHeader\" band=\"D\" height=\"10\"><text rect=\"10 0 50 10\">人材机表头</text></band>"
                "<band kind=\"detail\" name=\"D\" master=\"M\" dataset=\"frxDatasetDehl\" height=\"10\">"
                "<text rect=\"10 0 50 10\">[frxDatasetDehl.名称]</text></band>" +
                kFooter),
            report);
        EXPECT_EQ(pageOf(loose, "材料24"), 0);
        EXPECT_EQ(pageOf(loose, "材料25"), 1);
    }
    {
        TReportBase report;
        FillRows(report, 60);
        const PreparedReport prepared =
            LayoutReport(Tpl("<band kind=\"master\" name=\"M\" dataset=\"Dataset\" keepWithNext=\"True\" " + row + kFooter),
                         report);
        ASSERT_EQ(prepared.pages.size(), 3u);
        QStringList names;
        for (const PreparedPage& page : prepared.pages)
            for (const QString& t : page.Texts())
                if (t.startsWith("材料")) names << t;
        ASSERT_EQ(names.size(), 60);
        for (int i = 0; i < 60; ++i) EXPECT_EQ(names[i], QString("材料%1").arg(i + 1));
    }
}

// A row with details keeps its first detail row on its page; where its details go on
// over a page, the continued band names the row at the top of the next page, under the
// master band's captions and above the detail captions. Held with its details and the
// next row by keepWithNext, the chain is taller than a page and breaks between the
// details instead. 26 rows of 10 mm fill a page.
TEST_F(ReportLayout, RowsKeepTheirFirstDetailAndAreNamedOverAPage) {
    TReportBase report;
    FillRows(report, 30);
    MemDataSet& detail = report.DataSet("frxDatasetDehl");
    detail.AddField("PID", DataFieldType::Integer);
    detail.AddField("名称", DataFieldType::String, 50);
    detail.Open();
    for (int i = 0; i < 30; ++i) {
        detail.Append();
        detail.SetInt(0, 24);  // under 材料25, the last row of the first page
        detail.SetText("名称", "水泥" + std::to_string(i));
        detail.Post();
    }
    for (const char* mark : {"", " keepWithNext=\"Dataset.序号 = '25'\""}) {
        SCOPED_TRACE(mark);
        const PreparedReport prepared = LayoutReport(
            Tpl("<band kind=\"detailHeader\" band=\"M\" height=\"10\"><text rect=\"0 0 50 10\">清单表头</text></band>"
                "<band kind=\"master\" name=\"M\" dataset=\"Dataset\"" + std::string(mark) +
                " height=\"10\"><text rect=\"0 0 50 10\">[Dataset.名称]</text></band>"
                "<band kind=\"continued\" band=\"m\" height=\"10\"><text rect=\"0 0 50 10\">[Dataset.名称]（续）</text></band>"
                "<band kind=\"detailHeader\" band=\"D\" height=\"10\"><text rect=\"10 0 50 10\">人材机表头</text></band>"
                "<band kind=\"detail\" name=\"D\" master=\"M\" dataset=\"frxDatasetDehl\" height=\"10\">"
                "<text rect=\"10 0 50 10\">[frxDatasetDehl.名称]</text></band>" +
                kFooter),
            report);
        ASSERT_EQ(prepared.pages.size(), 3u);
        const QStringList first = prepared.pages[0].Texts();
        const QStringList second = prepared.pages[1].Texts();
        const QStringList third = prepared.pages[2].Texts();
        ASSERT_GE(first.size(), 2);
        EXPECT_EQ(first[first.size() - 2], "材料24");
        EXPECT_EQ(second.mid(0, 4), (QStringList{"清单表头", "材料25", "人材机表头", "水泥0"}));
        EXPECT_FALSE(second.join("").contains("（续）"));
        EXPECT_EQ(third.mid(0, 4), (QStringList{"清单表头", "材料25（续）", "人材机表头", "水泥23"}));
        EXPECT_EQ(third.mid(9, 2), (QStringList{"水泥29", "材料26"}));
        // The prepared items name their band and data row.
        for (const PreparedItem& item : prepared.pages[1].items)
            if (item.lines && (*item.lines)[0].text == "材料25") {
                EXPECT_EQ(item.band, 1);
                EXPECT_EQ(item.row, 24);
            }
    }
}

// In a data band an aggregate over the band counts its own row: a running number and a
// running total of the printed rows.
TEST_F(ReportLayout, RunningNumbersInADataBand) {
    TReportBase report;
    FillRows(report, 6);  // 选中: rows 1, 3, 5 (10.50, 31.50, 52.50)
    const ReportTemplate tpl = Tpl(
        "<band kind=\"master\" name=\"M\" dataset=\"Dataset\" filter=\"Dataset.选中\" height=\"6\">"
        "<text rect=\"0 0 20 6\">[COUNT()]</text>"
        "<text rect=\"20 0 30 6\" decimals=\"2\">[SUM(Dataset.单价)]</text>"
        "<text rect=\"50 0 20 6\">[SUM(IIF(Dataset.序号 = '1', 0, 1))]</text></band>");
    const PreparedReport prepared = LayoutReport(tpl, report);
    ASSERT_EQ(prepared.pages.size(), 1u);
    EXPECT_EQ(prepared.pages[0].Texts(),
              (QStringList{"1", "10.50", "0", "2", "42.00", "1", "3", "94.50", "2"}));
}

// Templates that could exhaust the stack or hold numbers that are no lengths are
// refused when they load, with the line and the reason; the bounds themselves pass.
TEST_F(ReportLayout, BoundedTemplatesAndNumbers) {
    auto title = [](const std::string& text, const std::string& attributes = "") {
        return "<report version=\"1\">\n<band kind=\"title\" height=\"5\">\n<text rect=\"0 0 10 5\"" + attributes + ">" +
               text + "</text></band></report>";
    };
    auto page = [](const std::string& attributes) { return "<report version=\"1\">\n<page " + attributes + "/></report>"; };
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        std::string xml;
        int line;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {title("[" + repeat("(", 12000) + "1" + repeat(")", 12000) + "]"), 3, "嵌套超过64层"},
        {title("[" + repeat("1+", 30000) + "1]"), 3, "运算超过256层"},
        {title("[" + repeat("not ", 100) + "True]"), 3, "嵌套超过64层"},
        {title("[" + repeat("-", 100) + "1]"), 3, "嵌套超过64层"},
        {title("[" + repeat("IIF(True, ", 70) + "1" + repeat(", 0)", 70) + "]"), 3, "嵌套超过64层"},
        {title("x", " decimals=\"nan\""), 3, "decimals应为整数"},
        {title("x", " decimals=\"2.5\""), 3, "decimals应为整数"},
        {title("x", " decimals=\"99999999999\""), 3, "decimals应为整数"},
        {title("x", " decimals=\"16\""), 3, "decimals应在0到15之间"},
        {title("x", " decimals=\"-1\""), 3, "decimals应在0到15之间"},
        {title("x", " size=\"inf\""), 3, "size不是有效的数值"},
        {title("x", " size=\"1e9\""), 3, "size超出范围"},
        {"<report version=\"1\">\n<band kind=\"title\" height=\"5\">\n<text rect=\"0 0 nan 5\">x</text></band></report>", 3,
         "rect不是有效的数值"},
        {"<report version=\"1\">\n<band kind=\"title\" height=\"5\">\n<text rect=\"0 0 1e400 5\">x</text></band></report>",
         3, "rect不是有效的数值"},
        {"<report version=\"1\">\n<band kind=\"title\" height=\"1e300\"/></report>", 2, "height超出范围"},
        {"<report version=\"1\">\n<band kind=\"title\" height=\"-inf\"/></report>", 2, "height不是有效的数值"},
        {page("copies=\"nan\""), 2, "copies应为整数"},
        {page("copies=\"4294967297\""), 2, "copies应为整数"},
        {page("copies=\"1e3\""), 2, "copies应为整数"},
        {page("copies=\"0\""), 2, "copies应在1到999之间"},
        {page("margins=\"10 nan 10 10\""), 2, "margins不是有效的数值"},
        {page("paper=\"nanx297\""), 2, "未知的纸张"},
        {page("paper=\"210xinf\""), 2, "未知的纸张"},
        {page("paper=\"1e9x297\""), 2, "未知的纸张"},
        {title("[SUM(SUM(1))]"), 3, "汇总函数不能嵌套"},
        {title("[SUM(1, Nope)]"), 2, "汇总函数的数据区域不存在：Nope"},
        {title("[COUNT(1)]"), 3, "应为名称"},
        {title("[SUM()]"), 3, "应为名称"},
        {"<report version=\"1\">\n<band kind=\"master\" dataset=\"D\" filter=\"SUM(D.a) > 1\"/></report>", 2,
         "筛选条件中不能使用汇总函数"},
        {"<report version=\"1\">\n<band kind=\"detailHeader\" band=\"D\"/></report>", 2, "明细表头的数据区域不存在：D"},
        {"<report version=\"1\">\n<band kind=\"groupFooter\"/></report>", 2, "区域缺少 band"},
        {"<report version=\"1\">\n<band kind=\"master\" name=\"A\" dataset=\"D\"/>\n<band kind=\"master\" name=\"B\" "
         "dataset=\"E\"/>\n<band kind=\"groupFooter\" band=\"A\"><text rect=\"0 0 1 1\">[SUM(E.x, B)]</text></band></report>",
         4, "分组页脚只能汇总其主区域的数据"},
    };
    for (const Case& c : cases) {
        try {
            ReportTemplate::Parse(QByteArray::fromStdString(c.xml));
            ADD_FAILURE() << "accepted: " << c.xml.substr(0, 200);
        } catch (const TemplateError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.reason << " " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // A file beyond the size bound is refused before it is read as XML.
    const std::string big = title(std::string(static_cast<size_t>(kMaxReportTemplateBytes), 'x'));
    EXPECT_THROW(ReportTemplate::Parse(QByteArray::fromStdString(big)), TemplateError);
    // At the bounds: 64 brackets, a chain 255 deep, 15 decimals, 999 copies.
    TReportBase report;
    FillRows(report, 1);
    const ReportTemplate ok = Tpl(
        "<band kind=\"title\" height=\"5\"><text rect=\"0 0 190 5\" decimals=\"15\">[" + repeat("(", 64) + "1" +
        repeat(")", 64) + "] [" + repeat("1+", 254) + "1]</text></band>");
    EXPECT_EQ(LayoutReport(ok, report).pages[0].Texts(), QStringList{"1.000000000000000 255.000000000000000"});
    EXPECT_EQ(ReportTemplate::Parse(QByteArray::fromStdString(page("copies=\"999\""))).page.copies, 999);
}

// The process's peak memory in KiB past what it used before fn, the peak reset first.
long PeakGrowthKb(const std::function<void()>& fn) {
    auto status = [](const char* key) {
        std::ifstream in("/proc/self/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
        return -1L;
    };
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const long before = status("VmRSS:");
    fn();
    return status("VmHWM:") - before;
}

// The fixtures of templates that would exhaust the stack or hold numbers that are
// none: a run refuses each with the template's name, the line and the reason, within
// 2 s and 32 MiB more memory, and prints nothing.
TEST_F(ReportLayout, BoundedFixtures) {
    const std::vector<std::pair<std::string, std::string>> fixtures = {
        {"deep_brackets.xrp", "第4行：表达式“((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((…”第66个字符处嵌套超过64层"},
        {"long_chain.xrp", "第4行：表达式“1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+…”第514个字符处运算超过256层，表达式过长"},
        {"nan_decimals.xrp", "第4行：decimals应为整数：NaN"},
        {"infinite_rect.xrp", "第4行：rect不是有效的数值：inf"},
        {"huge_copies.xrp", "第3行：copies应为整数：99999999999"},
    };
    struct NoUi : ReportUi {
        void Preview(const PreparedReport&, const std::function<bool()>&) override { ADD_FAILURE(); }
        void Design(const DesignRequest&) override { ADD_FAILURE(); }
        bool AskPrinter(QPrinter&) override { return true; }
    } noUi;
    TempDir dir;
    const QString pdf = QString::fromStdString((dir / "out.pdf").string());
    ReportEngine engine(noUi, PdfPrinters(pdf));
    for (const auto& [file, reason] : fixtures) {
        SCOPED_TRACE(file);
        FakeInteraction ui;
        TReportBase report;
        report.SetTemplate(std::string(TOVK_SOURCE_DIR) + "/tests/reports/engine/fixtures/" + file, nullptr);
        bool ran = true;
        const auto t0 = std::chrono::steady_clock::now();
        const long grownKb = PeakGrowthKb([&] { ran = engine.Run(report, ReportRun{.action = ReportAction::Print}); });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_FALSE(ran);
        EXPECT_LT(seconds, 2.0);
        EXPECT_LT(grownKb, 32 * 1024);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0].text, "报表模板[" + file + "]格式错误：" + reason);
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

// A large template's checks take one pass each: 116,352 named objects in 4 MB (a
// check took 25 s before) over 500 master bands with their details, detail headers
// and group footers summing by band name read within 10 s and 64 MiB more memory; a
// name repeated in other case at the very end, and a detail whose master comes after
// it, are still found in a template of 20,000 objects. The sanitizer build runs
// several times slower and pads each of the model's many small blocks: its bounds
// are wider.
TEST_F(ReportLayout, LargeTemplateChecksTakeOnePass) {
    constexpr int kGroups = 500, kObjects = 116352, kSmaller = 20000;
    auto name = [](int n) {  // base 36, lower case
        std::string s;
        do s.insert(s.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
        while ((n /= 36) > 0);
        return s;
    };
    auto build = [&](int objects, const std::string& tail) {
        std::string xml = "<report version=\"1\">\n";
        int object = 0;
        for (int g = 0; g < kGroups; ++g) {
            const std::string m = "M" + std::to_string(g), d = "D" + std::to_string(g);
            xml += "<band kind=\"master\" name=\"" + m + "\" dataset=\"S\"/>\n";
            xml += "<band kind=\"detailHeader\" band=\"" + d + "\"/>\n";
            xml += "<band kind=\"detail\" name=\"" + d + "\" master=\"" + m + "\" dataset=\"T\">\n";
            for (int k = 0; k < objects / kGroups - 1; ++k)
                xml += "<line name=\"" + name(object++) + "\" rect=\"0 0 1 1\"/>";
            xml += "\n</band>\n<band kind=\"groupFooter\" band=\"" + m + "\"><text name=\"" + name(object++) +
                   "\" rect=\"0 0 1 1\">[SUM(T.a, " + d + ")]</text></band>\n";
        }
        xml += "<band kind=\"summary\">";
        while (object < objects) xml += "<text name=\"" + name(object++) + "\" rect=\"0 0 1 1\">[SUM(T.a, m0)]</text>";
        return QByteArray::fromStdString(xml + "</band>\n" + tail + "</report>\n");
    };
    const std::string last = QString::fromStdString(name(kSmaller - 1)).toUpper().toStdString();
    const struct {
        const char* what;
        QByteArray xml;
        std::string refusal;  // empty: reads
    } cases[] = {
        {"read", build(kObjects, ""), ""},
        {"a name again", build(kSmaller, "<band kind=\"title\"><line name=\"" + last + "\" rect=\"0 0 1 1\"/></band>\n"),
         "对象名称重复：" + last},
        {"a master after its detail",
         build(kSmaller,
               "<band kind=\"detail\" master=\"Late\" dataset=\"T\"/>\n<band kind=\"master\" name=\"Late\" dataset=\"S\"/>\n"),
         "明细区域的主区域不存在：Late"},
    };
    const bool sanitizer = tovk::testing::kSanitizerHeldMemory > 0;
    const double maxSeconds = sanitizer ? 60.0 : 10.0;
    const long long maxGrownKb = 64 * 1024 * (sanitizer ? 4 : 1) + tovk::testing::kSanitizerHeldMemory / 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.xml.size(), kMaxReportTemplateBytes);
        std::string error;
        size_t aggregates = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const long grownKb = PeakGrowthKb([&] {
            try {
                aggregates = ReportTemplate::Parse(c.xml).aggregates.size();
            } catch (const TemplateError& e) {
                error = e.what();
            }
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(seconds, maxSeconds);
        EXPECT_LT(grownKb, maxGrownKb);
        if (!c.refusal.empty()) {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(aggregates, static_cast<size_t>(kGroups + kObjects - kObjects / kGroups * kGroups));
        }
    }
}

TEST_F(ReportLayout, FontsAreSubstituted) {
    EXPECT_EQ(QFontInfo(QFont("宋体")).family(), kPrintSerifFamily);
    EXPECT_EQ(QFontInfo(QFont("Arial")).family(), "DejaVu Sans");
}

}  // namespace
