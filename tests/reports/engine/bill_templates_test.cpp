// The bill-part and check reports through the engine: the shipped check report prints
// the findings with their check names from the staged configurations, and a template
// that prints a data set the report keeps closed is refused with the format message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <optional>

#include "checking/check_intf.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/services.h"
#include "data/gui/fonts.h"
#include "reports/data/bill_reports.h"
#include "reports/data/other_reports.h"
#include "reports/data/run_report.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/report_template.h"
#include "tests/reports/engine/pdf_support.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/project_builder.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

// The tests run check and bill reports through a real engine whose printers write one PDF file, so
// results are read back as PDF text, a preview page count or the messages the run showed. The
// fixture installs the engine as the report runner, and its UI accepts the printer dialog and
// counts previewed pages. A test points a report at a template file and the fixture's database,
// then prints it. Setting the template comes before filling or printing.
class CountingUi : public ReportUi {
public:
    void Preview(const PreparedReport& report, const std::function<bool()>&) override {
        previewPages = static_cast<int>(report.pages.size());
    }
    void Design(const DesignRequest&) override {}
    bool AskPrinter(QPrinter&) override { return true; }
    // Starts at -1 so that a preview that was never opened differs from one opened on a report
    // with no pages.
    int previewPages = -1;
};

class BillTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        InstallFontSubstitutions();
        db_ = TYQDataBase::Create((dir_ / "ATemp.dat").string());
        // The engine must exist before the services are set up, because the scope on the next line
        // is given its raw pointer.
        engine_ = std::make_unique<ReportEngine>(ui_, PdfPrinters(pdf_));
        services_.emplace(ProgramServices{.reportRunner = engine_.get()});
    }
    // The scope goes first, while the engine it was given is still alive.
    void TearDown() override { services_.reset(); }

    GlobalsGuard globals_;
    TempDir dir_;
    std::unique_ptr<TYQDataBase> db_;
    FakeInteraction messages_;
    CountingUi ui_;
    // Built from dir_ in its initializer, so it has to stay declared after dir_.
    QString pdf_ = QString::fromStdString((dir_ / "out.pdf").string());
    std::unique_ptr<ReportEngine> engine_;
    std::optional<ServicesScope> services_;
};

TEST_F(BillTemplates, ShippedCheckReportPrintsFindingsWithTheirCheckNames) {
    g_AppPath = std::string(TOVK_DIST_DIR) + "/";
    g_SetInfo.TenderSide = true;
    InitCheckManagers();
    // A local destructor rather than a call at the end, because a failing ASSERT returns from the
    // test early and the managers must still be freed. The reports below are declared later and so
    // are destroyed before the managers go.
    struct Free {
        ~Free() { FreeCheckManagers(); }
    } freeManagers;
    g_CheckManager->AddResult("JZBF", new TCheckResult("{00000000-0000-0000-0000-000000000001}", "FBFXFBMCKZ", 3,
                                                       "500101", "土石方开挖工程", "", "", true));
    g_CheckManager->AddResult("XYZ", new TCheckResult("{00000000-0000-0000-0000-000000000002}", "NOSUCHCHECK", 4,
                                                      "500102", "混凝土工程", "12.5", "13", false));

    TCheckReport report;
    report.SetTemplate(g_AppPath + std::string(kCheckReportFolder) + "符合性检查报表" + std::string(kReportTemplateExt),
                       db_.get());
    // Every field the template names is one of the report's.
    report.FillData();
    const ReportTemplate tpl = ReportTemplate::Load(QString::fromStdString(report.TemplateFile()));
    ASSERT_FALSE(tpl.Fields().empty());
    // Walks the set and field pairs the template refers to, so a misspelt name is reported as such
    // and not as a blank in the output. The null check must be an ASSERT, since the next line
    // dereferences the set.
    for (const auto& [set, field] : tpl.Fields()) {
        const MemDataSet* ds = report.FindDataSet(set);
        ASSERT_NE(ds, nullptr) << set;
        EXPECT_GE(ds->FieldIndex(field), 0) << set << "." << field;
    }
    ASSERT_TRUE(report.Print(1));
    const QString text = PdfText(pdf_);
    for (const char* expected : {"符合性检查报表", "分类分项-建筑工程", "分部名称为空检查", "土石方开挖工程", "混凝土工程",
                                 "12.5"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(messages_.Messages().empty());

    // The check window's preview goes through the same template.
    TPrintReport print(nullptr, db_.get());
    EXPECT_TRUE(print.RunCheckReport());
    // CountingUi ignores the print callback, so this run leaves only the page count behind.
    EXPECT_EQ(ui_.previewPages, 1);
}

TEST_F(BillTemplates, DetailBandOverTheEvaluationListsClosedSetIsAFormatError) {
    // One bill row gives the master band something to print. Without it the second half could not
    // find 土方开挖 in the PDF.
    ProjectBuilder(*db_).Bill(db_->JZGC(), {.type = "8", .name = "土方开挖"});
    const std::string file = (dir_ / "清单条目.xrp").string();
    WriteBytes(file, R"(<report version="1">
  <band kind="master" name="M" dataset="Dataset" height="6"><text rect="0 0 100 6">[Dataset.名称]</text></band>
  <band kind="detail" master="M" dataset="frxDatasetDehl" height="6"><text rect="0 0 100 6">[frxDatasetDehl.编码]</text></band>
</report>
)");
    TJOINPSQDItemsReport report;
    report.SetTemplate(file, db_.get());
    EXPECT_FALSE(report.Print(1));
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].text, "报表模板[清单条目.xrp]格式错误：数据集frxDatasetDehl在此报表中没有数据");
    // The folder is new for each test and nothing has printed yet, so a file here could only come
    // from the refused run.
    EXPECT_FALSE(std::filesystem::exists(pdf_.toStdString()));

    // The same template over the composition report, whose detail sets are open, prints.
    messages_.Clear();
    // Clearing the messages first matters, because the refusal above would otherwise still be
    // counted in the check for no messages.
    TGCLQDReport composition;
    composition.SetTemplate(file, db_.get());
    EXPECT_TRUE(composition.Print(1));
    EXPECT_TRUE(messages_.Messages().empty());
    EXPECT_TRUE(PdfText(pdf_).contains(QString::fromUtf8("土方开挖")));
}

}  // namespace
