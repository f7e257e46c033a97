// The shipped report templates, as the build staged them: each parses and agrees with
// its companion, the title tables and the data of its report class (what each prints
// is the table of shipped_forms_test.cpp).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <typeinfo>

#include "data/base/ini_file.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/gui/fonts.h"
#include "data/gui/rtf.h"
#include "data/routines.h"
#include "reports/data/report_classes.h"
#include "reports/data/report_factory.h"
#include "reports/data/report_fallback.h"
#include "reports/data/run_report.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/report_template.h"
#include "tests/reports/engine/pdf_support.h"
#include "tests/support/fake_child.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

struct Shipped {
    std::string folder;  // "招标报表", ...
    std::string name;    // without extension
    std::string token;   // of the companion; empty without one
    bool companion = false;
};

std::vector<Shipped> ShippedTemplates() {
    std::vector<Shipped> out;
    for (const char* folder : {"招标报表", "投标报表", "检查报表"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TOVK_DIST_DIR) / folder)) {
            if (entry.path().extension() != ".xrp") continue;
            Shipped s{folder, entry.path().stem().string(), {}, false};
            const auto companion = std::filesystem::path(entry.path()).replace_extension(".rrx");
            s.companion = std::filesystem::exists(companion);
            s.token = IniFile(companion).ReadString("DataSet", "Token", "");
            out.push_back(s);
        }
    }
    std::sort(out.begin(), out.end(), [](const Shipped& a, const Shipped& b) {
        return std::tie(a.folder, a.name) < std::tie(b.folder, b.name);
    });
    return out;
}

std::string PathOf(const Shipped& s) {
    return (std::filesystem::path(TOVK_DIST_DIR) / s.folder / (s.name + ".xrp")).string();
}

class ShippedReports : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        InstallFontSubstitutions();
    }
};

TEST_F(ShippedReports, LintAgainstTablesAndData) {
    const std::vector<Shipped> all = ShippedTemplates();
    std::map<std::string, int> perFolder;
    for (const Shipped& s : all) ++perFolder[s.folder];
    EXPECT_EQ(perFolder["招标报表"], 12);
    EXPECT_EQ(perFolder["投标报表"], 24);
    EXPECT_EQ(perFolder["检查报表"], 1);

    TempDir dir;
    auto empty = TYQDataBase::Create((dir / "ATemp.dat").string());
    for (const Shipped& s : all) {
        SCOPED_TRACE(s.folder + "/" + s.name);
        ReportTemplate tpl;
        ASSERT_NO_THROW(tpl = ReportTemplate::Load(QString::fromStdString(PathOf(s))));
        const std::string title = ReportTitleOf(s.name);
        ASSERT_NE(tpl.FindObject("Picture1"), nullptr);
        ASSERT_NE(tpl.FindObject("Title"), nullptr);
        // A cover's title is the name of the document it covers.
        if (title != "封面") {
            EXPECT_EQ(tpl.FindObject("Title")->source, title);
        }

        if (s.folder == "检查报表") {
            EXPECT_EQ(s.name, "符合性检查报表");
            EXPECT_FALSE(s.companion);
            continue;
        }
        ASSERT_TRUE(s.companion);
        ASSERT_FALSE(s.token.empty());
        // "表" + number + blank + title; the two notes templates are named exactly.
        EXPECT_TRUE(s.name.starts_with("表") && s.name.find(' ') != std::string::npos);
        const bool notes = s.token == "JBXXEX";
        EXPECT_EQ(notes, s.folder == "招标报表" && (s.name == "表2-2 填表说明" || s.name == "表2-3 总说明"));
        if (notes) {
            ASSERT_NE(tpl.FindObject("Rich1"), nullptr);
            EXPECT_EQ(tpl.FindObject("Rich1")->kind, ReportObject::Kind::Rich);
        }

        // The title table of the folder has this title, for a class of the same kind.
        const auto& table = s.folder == "招标报表" ? TenderReportFallbacks() : BidReportFallbacks();
        const TReportFallback* row = nullptr;
        for (const auto& r : table)
            if (r.title == title) row = &r;
        if (g_ReportFactory.IndexOf(s.token) < 0) continue;  // a class not built yet
        ASSERT_NE(row, nullptr) << "title not in the table";
        EXPECT_EQ(row->notes, notes);
        std::unique_ptr<TReportBase> byToken = g_ReportFactory.CreateReport(s.token);
        std::unique_ptr<TReportBase> byTitle = row->create();
        EXPECT_EQ(typeid(*byToken).name(), typeid(*byTitle).name());

        // Every data set and field the template names exists after FillData.
        byToken->SetTemplate(PathOf(s), empty.get());
        byToken->FillData();
        for (const auto& [set, field] : tpl.Fields()) {
            const MemDataSet* ds = byToken->FindDataSet(set);
            ASSERT_NE(ds, nullptr) << set;
            EXPECT_GE(ds->FieldIndex(field), 0) << set << "." << field;
        }
    }
}

// Every shipped form fits its page, and the cells of its tables line up: across any
// row of a table band (captions, rows, totals) the cells follow each other without a
// gap or an overlap, and none reaches past the right margin.
TEST_F(ShippedReports, TablesFitTheirPages) {
    using Kind = ReportBand::Kind;
    for (const Shipped& s : ShippedTemplates()) {
        SCOPED_TRACE(s.folder + "/" + s.name);
        const ReportTemplate tpl = ReportTemplate::Load(QString::fromStdString(PathOf(s)));
        const double width = tpl.page.PageSizeMm().width() - tpl.page.marginLeft - tpl.page.marginRight;
        for (const ReportBand& band : tpl.bands) {
            if (band.kind == Kind::Overlay) continue;
            for (const ReportObject& o : band.objects) EXPECT_LE(o.rect.right(), width + 0.01) << o.source;
            const bool table = band.kind == Kind::ColumnHeader || band.kind == Kind::Master || band.kind == Kind::Detail ||
                               band.kind == Kind::DetailHeader || band.kind == Kind::Continued ||
                               band.kind == Kind::GroupFooter;
            if (!table) continue;
            for (const ReportObject& line : band.objects) {
                // The cells crossed by a line just below this one's top, left to right.
                const double y = line.rect.top() + 0.25;
                std::vector<QRectF> cells;
                for (const ReportObject& o : band.objects)
                    if (o.rect.top() < y && o.rect.bottom() > y) cells.push_back(o.rect);
                std::sort(cells.begin(), cells.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
                for (size_t i = 1; i < cells.size(); ++i)
                    EXPECT_NEAR(cells[i].left(), cells[i - 1].right(), 0.01)
                        << "cells at " << cells[i - 1].left() << " and " << cells[i].left() << ", y " << y;
            }
        }
    }
}

}  // namespace
