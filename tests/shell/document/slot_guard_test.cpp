// Window actions whose work throws: the program's error message, nothing leaves the
// click, and the window does the same action once the fault is gone. The test
// application has no last-resort handler, so an exception that escaped a slot would
// come out of the click itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "data/datalist.h"
#include "data/grid_store.h"
#include "data/grid_template.h"
#include "data/gui/guard.h"
#include "reports/engine/report_dialogs.h"
#include "shell/document/child_pages.h"
#include "shell/document/childform.h"
#include "shell/document/grid_view.h"
#include "shell/excel/import_dialog.h"
#include "shell/excel/workbook/workbook.h"
#include "tests/shell/document/program_folder_test_base.h"
#include "tests/support/fake_interaction.h"

using namespace tovk;
using tovk::testing::FakeInteraction;

namespace {

struct NotAStdException {};

// Raises the case's exception at the end of every update of a grid while the test
// wants failures.
class FailingObserver : public GridObserver {
public:
    FailingObserver(GridStore& store, std::function<void()> fail) : store_(store), fail_(std::move(fail)) {
        store_.AddObserver(this);
    }
    ~FailingObserver() override { store_.RemoveObserver(this); }
    FailingObserver(const FailingObserver&) = delete;
    FailingObserver& operator=(const FailingObserver&) = delete;
    void ResetEnd() override { fail_(); }

private:
    GridStore& store_;
    std::function<void()> fail_;
};

// What a case sets up: the window, what the user does in it, and whether that did
// its work.
struct Scene {
    std::shared_ptr<QWidget> window;
    std::function<void()> act;
    std::function<bool()> worked;
};

class SlotGuardTest : public tovk::testing::ProgramFolderTest {
public:
    // Throws the case's exception while failing is set.
    std::function<void()> Fault() {
        return [this] {
            if (failing) throw_();
        };
    }
    // The next file dialog chooses file (the case's stand-in interaction answers it).
    static void AnswerFileDialog(const std::filesystem::path& file) {
        auto* ui = dynamic_cast<FakeInteraction*>(CurrentUserInteraction());
        ASSERT_NE(ui, nullptr);
        ui->AnswerFile(file.string());
    }

    // The grid-template import of the summary page, the grid's update failing.
    Scene TemplateImport() {
        auto w = std::make_shared<TfrmChild>();
        GridStore& summary = *w->Store("DataViewgchz");
        summary.SetCellText(summary.AppendRow(), summary.FindColumnByName("CxTLCGchz_yyh"), "YSST_GCHZ_HJ");
        const auto file = dir / "模板数据" / "汇总.GCHZ";
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(WriteGridTemplateFile(file, summary));
        summary.Clear();
        auto observer = std::make_shared<FailingObserver>(summary, Fault());
        auto* button = w->findChild<QPushButton*>("btnHZImport");
        auto* view = w->findChild<GridView*>("DataViewgchz");
        return {w,
                [observer, button, file] {
                    AnswerFileDialog(file);
                    QTest::mouseClick(button, Qt::LeftButton);
                },
                [&summary, view] { return summary.RowCount() == 1 && view->model()->rowCount() == 1; }};
    }

    // The fee page's choice of the project's nature, refilling the rates.
    Scene FeeChoice() {
        WriteIni("费率设置.ini", {{"FlszItems", "工程性质", "枢纽,河道,"}, {"枢纽(下)", "K1", "5"}, {"河道(下)", "K1", "2"}});
        auto w = std::make_shared<TfrmChild>();
        GridStore& fees = *w->Store("DataViewflsz");
        const TreeNode row = fees.AppendRow();
        fees.SetCellText(row, fees.FindColumnByName("CxTLCFLSZ_FLID"), "K1");
        LoadFeeCatalogue(*w, g_AppPath + "费率设置.ini", false);
        auto observer = std::make_shared<FailingObserver>(fees, Fault());
        auto* nature = w->findChild<QComboBox*>("cbbgcxz");
        return {w, [observer, nature] { QTest::keyClick(nature, Qt::Key_Down); },
                [&fees, row, nature] {
                    return nature->currentText() == "河道" &&
                           fees.CellText(row, fees.FindColumnByName("CxTLCFLSZ_CSFX")) == "2";
                }};
    }

    // The Excel import dialog's OK, the refill of the bill grid failing.
    Scene ExcelImport() {
        const auto book = dir / "bill.xlsx";
        {
            XlsxWriter x(book, "清单", false);
            x.Text(0, 0, "500101001001");
            x.Text(0, 1, "8");
            x.Text(0, 2, "土方开挖");
            EXPECT_TRUE(x.Finish());
        }
        auto table = std::make_shared<TFBFXDataList>();
        auto reloads = std::make_shared<int>(0);
        auto d = std::make_shared<TImportData>(*table, true, [fault = Fault(), reloads] {
            fault();
            ++*reloads;
        });
        d->OpenWorkbookFile(QString::fromStdString(book.string()));
        d->edtStart->setText("1");
        const char* columns[] = {"A", "B", "C", "D", "E", "F", "G"};
        for (int f = 0; f < 7; ++f) d->CxColumn->topLevelItem(f)->setText(1, columns[f]);
        d->chkqd->setChecked(true);
        return {d, [d = d.get(), table] { QTest::mouseClick(d->btnOk, Qt::LeftButton); },
                [d = d.get(), reloads] { return *reloads == 1 && d->result() == QDialog::Accepted; }};
    }

    // The report preview's print button, the printing failing.
    Scene ReportPrint() {
        auto printed = std::make_shared<int>(0);
        auto d = std::make_shared<ReportPreviewDialog>(PreparedReport{}, [fault = Fault(), printed] {
            fault();
            ++*printed;
            return true;
        });
        QPushButton* print = nullptr;
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == "打印(&P)") print = b;
        EXPECT_TRUE(print);
        return {d, [print] { QTest::mouseClick(print, Qt::LeftButton); }, [printed] { return *printed == 1; }};
    }

    bool failing = true;
    std::function<void()> throw_;
};

TEST_F(SlotGuardTest, AFailingActionEndsWithTheMessageAndTheWindowCarriesOn) {
    const struct {
        const char* name;
        Scene (SlotGuardTest::*scene)();
        std::function<void()> raise;
    } cases[] = {
        {"template import", &SlotGuardTest::TemplateImport, [] { throw NotAStdException(); }},
        {"fee choice", &SlotGuardTest::FeeChoice, [] { throw std::runtime_error("费率"); }},
        {"Excel import", &SlotGuardTest::ExcelImport, [] { throw std::bad_alloc(); }},
        {"report print", &SlotGuardTest::ReportPrint,
         [] { throw std::filesystem::filesystem_error("x", std::make_error_code(std::errc::io_error)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInteraction ui;
        failing = true;
        throw_ = c.raise;
        const Scene s = (this->*c.scene)();
        s.window->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);  // as long work leaves it

        EXPECT_NO_THROW(s.act());
        EXPECT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages().empty() ? "" : ui.Messages()[0].text, kUnexpectedErrorText);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(s.window->isVisible());

        failing = false;
        ui.Clear();
        EXPECT_NO_THROW(s.act());
        EXPECT_TRUE(s.worked());
        for (const auto& m : ui.Messages()) EXPECT_NE(m.text, kUnexpectedErrorText);
    }
}

}  // namespace
