// The watermark: its text, the geometry of its lines, the drawn picture and its one
// copy in a printed PDF.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSet>

#include "data/database.h"
#include "data/globals.h"
#include "data/gui/fonts.h"
#include "reports/engine/layout.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/report_template.h"
#include "reports/engine/watermark.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"
#include "tests/reports/engine/pdf_support.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

// Builds a scratch project database and checks the watermark from its text to the printed file.
// Basic-info rows and the file label give the text, MakeWatermark draws it into the picture
// objects of a parsed template, and LayoutReport and PrintPrepared carry that picture into a PDF.
// A report must get its database through SetTemplate before MakeWatermark runs, because the text
// is drawn from that project. The colour is a program-wide global, so the fixture saves it at
// construction and puts it back after each test.
class Watermark : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        InstallFontSubstitutions();
        db_ = TYQDataBase::Create((dir_ / "ATemp.dat").string());
    }
    void TearDown() override { g_WatermarkColor = color_; }
    // Appends a new row even when the name exists already, so the order of calls in a test decides
    // which row is the later one.
    void AddInfo(const char* name, const char* content) {
        TJBXXRecord& r = *db_->JBXX().Rec(db_->JBXX().Add());
        r.Name.set(name);
        r.Content.set(content);
    }
    GlobalsGuard globals_;
    QColor color_ = g_WatermarkColor;
    // Declared before db_, so the database object is destroyed before the folder holding its file
    // is removed.
    TempDir dir_;
    std::unique_ptr<TYQDataBase> db_;
};

TEST_F(Watermark, Text) {
    EXPECT_EQ(WatermarkTextOf(db_.get()), "[临时文件]");
    AddInfo("建设单位", "某局");
    AddInfo("工程名称", "某水库工程");
    EXPECT_EQ(WatermarkTextOf(db_.get()), "某水库工程[临时文件]");
    AddInfo("单项工程名称", "某坝");  // also contains 工程名称: the later row wins
    EXPECT_EQ(BasicInfoProjectName(*db_), "某坝");
    // A set file label replaces the whole text: neither the project name nor the bracketed suffix
    // remains.
    g_PrjAttri.FileLabel = "投标文件";
    EXPECT_EQ(WatermarkTextOf(db_.get()), "投标文件");
}

TEST_F(Watermark, Geometry) {
    const WatermarkLayout a4 = WatermarkLayout::Compute("某水库工程[临时文件]", 794, 1123, 20, 200);
    EXPECT_EQ(a4.ys, (std::vector<int>{0, 312, 623, 934, 1245, 1556, 1867, 2178}));
    // The text has 11 characters and 12 blanks follow it, giving the unit of 23; ceil(794 / 23) =
    // 35 copies cover the page width.
    EXPECT_EQ(a4.copies, 35);  // a unit of 23 characters
    EXPECT_EQ(a4.line.size(), 23 * 35);
    EXPECT_EQ(WatermarkLayout::Compute("x", 1123, 794, 20, 200).ys.size(), 6u);
    const WatermarkLayout one = WatermarkLayout::Compute("坝", 794, 1123, 20, 200);
    EXPECT_EQ(one.copies, 62);  // ceil(794 / 13)
    EXPECT_TRUE(one.line.startsWith("坝            坝"));
}

// The colour set for the program run reaches every later watermark: red pixels just
// below the line from (0, 312) to (312, 0), white far from every line.
TEST_F(Watermark, DrawnInTheRunsColour) {
    g_WatermarkColor = Qt::red;
    AddInfo("工程名称", "某水库工程");
    TReportBase report;
    report.SetTemplate("", db_.get());
    ReportTemplate tpl = ReportTemplate::Parse(
        "<report version=\"1\"><band kind=\"overlay\"><picture name=\"Picture1\" rect=\"0 0 210 297\"/></band></report>");
    MakeWatermark(report, tpl);
    ASSERT_TRUE(tpl.FindObject("Picture1")->picture);
    const QImage& image = *tpl.FindObject("Picture1")->picture;
    int red = 0;
    // Along the line x + y = 312, 270 columns of 16 rows are sampled, 4320 pixels in total. Glyphs
    // cover just part of them and their edges are blended, hence the loose colour limits and the
    // low threshold of 200.
    for (int x = 20; x < 290; x += 1)
        for (int dy = 2; dy < 18; ++dy) {
            const QColor c = image.pixelColor(x, 312 - x + dy);
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(red, 200);
    // Halfway between the first two lines, above the second line's glyph cells.
    for (int x = 10; x < 120; x += 7) EXPECT_EQ(image.pixelColor(x, 130 - x), QColor(Qt::white)) << x;
}

// Both pictures share one image; the PDF of 200 pages embeds it once.
TEST_F(Watermark, OneImageInEveryPage) {
    FakeInteraction ui;
    TReportBase report;
    report.SetTemplate("", db_.get());
    MemDataSet& ds = report.DataSet();
    ds.AddField("n", DataFieldType::Integer);
    ds.Open();
    // One row of 270 mm fills a 297 mm page, so 200 rows make 200 pages, and the 5 mm title still
    // fits above the first row.
    for (int i = 0; i < 200; ++i) {
        ds.Append();
        ds.SetInt(0, i);
        ds.Post();
    }
    ReportTemplate tpl = ReportTemplate::Parse(
        "<report version=\"1\"><page paper=\"A4\"/>"
        "<band kind=\"overlay\"><picture name=\"Picture1\" rect=\"0 0 210 297\"/></band>"
        "<band kind=\"title\" height=\"5\"><picture name=\"picture2\" rect=\"0 0 20 5\"/></band>"
        "<band kind=\"master\" dataset=\"Dataset\" height=\"270\"><text rect=\"0 0 50 10\">[Dataset.n]</text></band>"
        "</report>");
    MakeWatermark(report, tpl);
    ASSERT_TRUE(tpl.FindObject("PICTURE1")->picture);
    // Equal cache keys mean that the two QImage objects share the same pixel data; the lookups
    // also show that object names match regardless of case.
    EXPECT_EQ(tpl.FindObject("Picture1")->picture->cacheKey(), tpl.FindObject("Picture2")->picture->cacheKey());
    EXPECT_EQ(tpl.FindObject("Picture1")->picture->size(), QSize(794, 1123));
    EXPECT_EQ(report.WatermarkText, "[临时文件]");

    const PreparedReport prepared = LayoutReport(tpl, report);
    ASSERT_EQ(prepared.pages.size(), 200u);
    struct NoUi : ReportUi {
        void Preview(const PreparedReport&, const std::function<bool()>&) override {}
        void Design(const DesignRequest&) override {}
        bool AskPrinter(QPrinter&) override { return true; }
    } noUi;
    const QString pdf = QString::fromStdString((dir_ / "wm.pdf").string());
    ASSERT_TRUE(ReportEngine(noUi, PdfPrinters(pdf)).PrintPrepared(prepared, false));
    const QStringList rows = PdfImages(pdf);
    EXPECT_EQ(rows.size(), 201);  // every page, and the title's second use on page 1
    QSet<QString> objects;
    // simplified() collapses the column padding, so section 10, counted from zero, is the object
    // number. A set with one entry proves that the 201 uses refer to a single embedded image.
    for (const QString& row : rows) objects.insert(row.simplified().section(' ', 10, 10));
    EXPECT_EQ(objects.size(), 1) << rows.first().toStdString();
}

TEST_F(Watermark, NoPicturesNoImage) {
    TReportBase report;
    report.SetTemplate("", db_.get());
    ReportTemplate tpl = ReportTemplate::Parse(
        "<report version=\"1\"><band kind=\"title\" height=\"5\"><text rect=\"0 0 20 5\">x</text></band></report>");
    MakeWatermark(report, tpl);
    report.FillData();
    const PreparedReport prepared = LayoutReport(tpl, report);
    for (const PreparedItem& item : prepared.pages[0].items) EXPECT_FALSE(item.picture);
    // The text is still stored in the report when the template has no picture to draw it into.
    EXPECT_EQ(report.WatermarkText, "[临时文件]");
}

}  // namespace
