// Windows opened over the check window and over the report preview, as the X server
// shows them (run under Xvfb without a window manager, never offscreen): the check
// window's filter drop-down, the message after 修正, the preview and the print
// dialog opened from it. Each is read back from the screen and must not be black.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "checking/check_intf.h"
#include "checking/ui/check_tree_model.h"
#include "checking/ui/check_window.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/gui/qtuserinteraction.h"
#include "data/services.h"
#include "reports/data/run_report.h"
#include "reports/engine/report_dialogs.h"
#include "reports/engine/report_engine.h"
#include "shell/document/childform.h"
#include "shell/document/grid_view.h"
#include "shell/mainwindow.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/qt/when_shown.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
namespace fs = std::filesystem;

namespace {

// The share of the window's pixels on the screen that are not black.
double DrawnShare(QWidget& window) {
    if (!QTest::qWaitForWindowExposed(&window)) return 0;
    QTest::qWait(300);
    const QRect r = window.frameGeometry();
    const QImage shown =
        QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    if (shown.isNull()) return 0;
    qint64 drawn = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) drawn += qGray(shown.pixel(x, y)) > 16;
    return static_cast<double>(drawn) / (static_cast<double>(shown.width()) * shown.height());
}

class OverWindows : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "these tests read the X screen";
        ASSERT_TRUE(InitApplicationPaths(dir.path().string()));
        for (const char* part : {"GridColumns.ini", "Rule", "工程资源", "检查报表"})
            fs::copy(fs::path(TOVK_DIST_DIR) / part, dir / part, fs::copy_options::recursive);
        SetUserInteraction(&ui);
        InitCheckManagers();
        ProgramServices program;
        program.reportRunner = &engine;
        program.runCheckReport = [](IChildD* child, TYQDataBase* data) {
            TPrintReport::Create(child, data).RunCheckReport();
        };
        services.emplace(std::move(program));
        g_SetInfo.TenderSide = true;
    }
    void TearDown() override {
        delete g_CheckWindow.data();
        services.reset();
        FreeCheckManagers();
        SetUserInteraction(nullptr);
    }

    // The main window with a project window whose one bill item has a wrong total,
    // which the calculation check finds.
    TfrmChild* OpenProject(TfrmMain& main) {
        const std::string file = g_TempPath + "ATemp.dat";
        {
            TYQDataBase db(file);
            TFBFXRecord& r = *db.JZGC().Rec(db.JZGC().Add());
            r.Type.set("8");
            r.Code.set("500101001001");
            r.Name.set("土方开挖");
            r.Unit.set("m3");
            r.Quantity = 100;
            r.Rate = 10;
            r.Total = 999;
            db.SaveAll();
        }
        auto child = std::make_unique<TfrmChild>();
        child->InitData(file);
        child->ApplyLayout();
        child->LoadAll();
        TfrmChild* shown = child.get();
        main.AddChild(std::move(child));
        return shown;
    }

    tovk::testing::GlobalsGuard globals;
    tovk::testing::TempDir dir;
    QtUserInteraction ui;
    QtReportUi reportUi;
    ReportEngine engine{reportUi};
    std::optional<ServicesScope> services;
};

}  // namespace

TEST_F(OverWindows, TheCheckWindowsDropDownAndMessagesAreDrawn) {
    TfrmMain main;
    main.showMaximized();
    TfrmChild* child = OpenProject(main);
    ShowCheckWindow(child, child->Data(), 0);
    ASSERT_TRUE(g_CheckWindow);
    TfrmCheckResult& w = *g_CheckWindow;
    EXPECT_GT(DrawnShare(w), 0.9);
    w.btnClick();
    ASSERT_FALSE(g_CheckManager->GetResults().empty());

    // The filter's drop-down on the page 详细.
    w.Pages->setCurrentWidget(w.tsDetail);
    w.cbb->showPopup();
    QWidget* popup = w.cbb->view()->window();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_GT(DrawnShare(*popup), 0.9);
    w.cbb->hidePopup();

    // The message after 修正.
    double message = 0;
    tovk::testing::OnModal(nullptr, [&](QWidget& box) {
        message = DrawnShare(box);
        if (auto* m = qobject_cast<QMessageBox*>(&box)) m->button(QMessageBox::Ok)->click();
    });
    w.Action1Execute();
    EXPECT_GT(message, 0.9);
}

TEST_F(OverWindows, ThePreviewAndItsPrintDialogAreDrawnOverTheCheckWindow) {
    TfrmMain main;
    main.showMaximized();
    TfrmChild* child = OpenProject(main);
    ShowCheckWindow(child, child->Data(), 0);
    ASSERT_TRUE(g_CheckWindow);
    TfrmCheckResult& w = *g_CheckWindow;
    w.btnClick();

    double preview = 0, print = 0;
    tovk::testing::OnModal(nullptr, [&](QWidget& shown) {
        preview = DrawnShare(shown);
        tovk::testing::OnModal(&shown, [&](QWidget& dialog) {
            print = DrawnShare(dialog);
            EXPECT_NE(qobject_cast<QPrintDialog*>(&dialog), nullptr);
            if (auto* d = qobject_cast<QDialog*>(&dialog)) d->reject();
        });
        for (QPushButton* b : shown.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("打印(&P)")) b->click();
        if (auto* d = qobject_cast<QDialog*>(&shown)) d->reject();
    });
    w.btn1Click();
    EXPECT_GT(preview, 0.9);
    EXPECT_GT(print, 0.9);
}

// The double-click on a finding shows its row in the project window, and the check
// window (on top) no longer covers it.
TEST_F(OverWindows, TheJumpedToRowIsNotCoveredByTheCheckWindow) {
    TfrmMain main;
    main.showMaximized();
    TfrmChild* child = OpenProject(main);
    ShowCheckWindow(child, child->Data(), 0);
    ASSERT_TRUE(g_CheckWindow);
    TfrmCheckResult& w = *g_CheckWindow;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.btnClick();
    w.Pages->setCurrentWidget(w.tsDetail);
    // The finding: the first row below the groups.
    const CheckTreeModel& findings = w.Findings();
    const CheckTreeRow* row = &findings.Root();
    while (!row->children.empty()) row = row->children.front().get();
    ASSERT_EQ(row->Text(TfrmCheckResult::shuju), QStringLiteral("1"));
    w.CheckListDblClick(findings.IndexOf(row, TfrmCheckResult::Name));
    QTest::qWait(300);

    GridView& grid = *child->Grid("DataViewJZGC");
    ASSERT_TRUE(grid.isVisible());
    const QRect cell = grid.visualRect(grid.currentIndex());
    ASSERT_TRUE(grid.viewport()->rect().intersects(cell));
    const QRect onScreen(grid.viewport()->mapToGlobal(cell.topLeft()), cell.size());
    EXPECT_FALSE(w.frameGeometry().intersects(onScreen));
}
