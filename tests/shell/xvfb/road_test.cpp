// The main road of the tendering side through the real windows under Xvfb: New, an
// edit in a grid, Save, Close, Open, the calculation check, Generate and a report
// printed to PDF from its preview. Qt must not warn on the way (no message of
// QAbstractItemView, QWidget::, QObject:: or QPainter::).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "checking/ui/check_window.h"
#include "data/globals.h"
#include "data/gui/inputdialog.h"
#include "data/gui/prjattrdialog.h"
#include "data/services.h"
#include "reports/data/run_report.h"
#include "shell/document/childform.h"
#include "shell/document/grid_model.h"
#include "shell/document/grid_view.h"
#include "shell/mainwindow.h"
#include "tests/shell/xvfb/new_project_fill.h"
#include "tests/shell/xvfb/x_program.h"
#include "tests/support/qt/file_dialog.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/qt/when_shown.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/typing.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
namespace fs = std::filesystem;

namespace {

// Presses the message box's first button (OK, or Yes).
void Acknowledge(QWidget& w, QMessageBox::StandardButton button = QMessageBox::Ok) {
    auto* box = qobject_cast<QMessageBox*>(&w);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->button(button), nullptr) << box->text().toStdString();
    box->button(button)->click();
}

}  // namespace

TEST(Road, TheTenderingSidesRoadRunsWithoutAQtWarning) {
    tovk::testing::TestApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    tovk::testing::XProgram program;
    ASSERT_TRUE(program.Ready());
    const tovk::testing::TempDir& dir = program.Dir();
    g_SetInfo.TenderSide = true;
    ServicesScope services(program.Services());

    tovk::testing::QtMessageRecorder messages;
    TfrmMain main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    // New.
    tovk::testing::OnModal(nullptr, [](QWidget& w) {
        auto* d = qobject_cast<TfrmPrjAttr*>(&w);
        ASSERT_NE(d, nullptr);
        tovk::testing::FillNewProject(*d);
    });
    main.TbxNewClick();
    TfrmChild* child = main.ActiveChild();
    ASSERT_NE(child, nullptr);

    // An edit typed into the basic information's 内容 of its second row.
    GridView& grid = *child->Grid("DataViewjbxx");
    grid.setFocus();
    GridStore& store = grid.Store();
    const TreeNode row = store.NextRow(store.FirstRow());
    ASSERT_NE(row, nullptr);
    grid.setCurrentIndex(grid.Model().IndexOf(row, grid.Model().ViewColumn(store.FindColumnByName("CxTLCContent"))));
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* editor = grid.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "unit 2");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(100);

    // Save, Close (without a second save), Open with the password.
    tovk::testing::OnModal(nullptr, [](QWidget& w) { Acknowledge(w); });
    main.TbxSaveClick();
    const fs::path saved = fs::path(g_AppPath) / "招标文件" / "引水工程.SL";
    ASSERT_TRUE(fs::exists(saved));
    tovk::testing::OnModal(nullptr, [](QWidget& w) { Acknowledge(w, QMessageBox::No); });
    main.TbxCloseClick();
    QTest::qWait(100);
    ASSERT_EQ(main.ActiveChild(), nullptr);
    // The open dialog lists the saved file in the side's folder; picking it asks for
    // the password.
    tovk::testing::OnModal(nullptr, [&](QWidget& w) {
        auto* d = qobject_cast<QFileDialog*>(&w);
        ASSERT_NE(d, nullptr);
        tovk::testing::OnModal(d, [](QWidget& prompt) {
            auto* input = qobject_cast<TfrmInput*>(&prompt);
            ASSERT_NE(input, nullptr);
            input->edtPsw->setText("pw1");
            input->btnOk->click();
        });
        QTRY_VERIFY_WITH_TIMEOUT(tovk::testing::ListedFiles(*d).count(saved.filename().string()) == 1, 5000);
        tovk::testing::PickFile(*d, saved.filename().string());
        static_cast<QDialog*>(d)->accept();
    });
    main.TbxOpenClick();
    child = main.ActiveChild();
    ASSERT_NE(child, nullptr);

    // The calculation check.
    main.RunCheckCommand(0);
    ASSERT_TRUE(g_CheckWindow);
    g_CheckWindow->btnClick();
    g_CheckWindow->close();
    QTest::qWait(100);

    // Generate: the save dialog with the name it proposes, then the message.
    const fs::path document = fs::path(g_AppPath) / "招标文件" / "[招标文件]引水工程.SL";
    QString generated;
    tovk::testing::OnModal(nullptr, [&](QWidget& w) {
        auto* d = qobject_cast<QFileDialog*>(&w);
        ASSERT_NE(d, nullptr);
        tovk::testing::OnModal(d, [&](QWidget& box) {
            if (auto* m = qobject_cast<QMessageBox*>(&box)) generated = m->text();
            Acknowledge(box);
        });
        static_cast<QDialog*>(d)->accept();
    });
    main.TBXBSClick();
    EXPECT_EQ(generated, QStringLiteral("生成标书成功！"));
    EXPECT_TRUE(fs::exists(document));

    // A tender report previewed and printed to PDF through the print dialog.
    QMenu* reports = main.Submenu("SpTBXSubmenuItem1");
    ASSERT_NE(reports, nullptr);
    ASSERT_FALSE(reports->actions().isEmpty());
    const fs::path pdf = dir / "report.pdf";
    tovk::testing::OnModal(nullptr, [&](QWidget& preview) {
        tovk::testing::OnModal(&preview, [&](QWidget& w) {
            auto* d = qobject_cast<QPrintDialog*>(&w);
            ASSERT_NE(d, nullptr);
            // The dialog's own output-file line is what it gives the printer.
            auto* file = d->findChild<QLineEdit*>("filename");
            ASSERT_NE(file, nullptr);
            file->setText(QString::fromStdString(pdf.string()));
            d->accept();
        });
        for (QPushButton* b : preview.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("打印(&P)")) b->click();
        if (auto* d = qobject_cast<QDialog*>(&preview)) d->reject();
    });
    reports->actions().first()->trigger();
    EXPECT_TRUE(fs::exists(pdf));
    EXPECT_GT(fs::exists(pdf) ? fs::file_size(pdf) : 0, 1000u);

    for (const char* warning : {"QAbstractItemView", "QWidget::", "QObject::", "QPainter::"})
        EXPECT_TRUE(messages.Containing(QString::fromLatin1(warning)).isEmpty())
            << messages.Containing(QString::fromLatin1(warning)).join('\n').toStdString();
}

// A bill row typed with the keyboard alone (code, Tab, name, Tab, features, ...,
// quantity) in the real windows under X is saved and reopened as typed.
TEST(Road, ABillRowTypedWithTheKeyboardAloneIsSavedAndReopenedAsTyped) {
    using tovk::testing::Press;
    using tovk::testing::Type;
    tovk::testing::TestApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    tovk::testing::XProgram program;
    ASSERT_TRUE(program.Ready());
    g_SetInfo.TenderSide = true;
    ServicesScope services{ProgramServices{}};

    tovk::testing::QtMessageRecorder messages;
    TfrmMain main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    tovk::testing::OnModal(nullptr, [](QWidget& w) {
        auto* d = qobject_cast<TfrmPrjAttr*>(&w);
        ASSERT_NE(d, nullptr);
        tovk::testing::FillNewProject(*d);
    });
    main.TbxNewClick();
    TfrmChild* child = main.ActiveChild();
    ASSERT_NE(child, nullptr);
    // The keys go to the main window again once the dialog has gone.
    main.activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &main, 5000);

    // The owner unit, which saving asks for, typed into the basic information.
    GridView* basic = child->Grid("DataViewjbxx");
    basic->setFocus();
    const TreeNode unit = basic->Store().NextRow(basic->Store().FirstRow());
    basic->setCurrentIndex(
        basic->Model().IndexOf(unit, basic->Model().ViewColumn(basic->Store().FindColumnByName("CxTLCContent"))));
    Type(basic, QStringLiteral("某市水务局"));
    Press(basic, Qt::Key_Return);

    // 增加 on the building works, then the keys alone.
    child->CxPCMain()->setCurrentWidget(child->findChild<QWidget*>("CxTSfbfx"));
    GridView* bills = child->Grid("DataViewJZGC");
    child->findChild<QPushButton*>("btnJZAdd")->click();
    bills->setFocus();
    QTest::qWait(50);
    Type(bills, "1");
    Press(bills, Qt::Key_Tab);
    Type(bills, "500101001001");
    Press(bills, Qt::Key_Tab);
    Type(bills, "8");
    Press(bills, Qt::Key_Tab);
    Type(bills, QStringLiteral("土方开挖"));
    Press(bills, Qt::Key_Tab);
    Type(bills, QStringLiteral("1.土类：三类土"));
    Press(bills, Qt::Key_Return, Qt::AltModifier);
    Type(bills, QStringLiteral("2.运距：1km"));
    Press(bills, Qt::Key_Tab);
    Type(bills, "m3");
    for (int i = 0; i < 3; ++i) Press(bills, Qt::Key_Tab);
    Type(bills, "1.2e3");
    Press(bills, Qt::Key_Return);
    QTest::qWait(100);

    // Save, Close, Open with the password.
    QString said;
    tovk::testing::OnModal(nullptr, [&](QWidget& w) {
        if (auto* m = qobject_cast<QMessageBox*>(&w)) said = m->text();
        Acknowledge(w);
    });
    main.TbxSaveClick();
    const fs::path saved = fs::path(g_AppPath) / "招标文件" / "引水工程.SL";
    ASSERT_TRUE(fs::exists(saved)) << said.toStdString();
    tovk::testing::OnModal(nullptr, [](QWidget& w) { Acknowledge(w, QMessageBox::No); });
    main.TbxCloseClick();
    QTest::qWait(100);
    ASSERT_EQ(main.ActiveChild(), nullptr);
    tovk::testing::OnModal(nullptr, [&](QWidget& w) {
        auto* d = qobject_cast<QFileDialog*>(&w);
        ASSERT_NE(d, nullptr);
        tovk::testing::OnModal(d, [](QWidget& prompt) {
            auto* input = qobject_cast<TfrmInput*>(&prompt);
            ASSERT_NE(input, nullptr);
            input->edtPsw->setText("pw1");
            input->btnOk->click();
        });
        QTRY_VERIFY_WITH_TIMEOUT(tovk::testing::ListedFiles(*d).count(saved.filename().string()) == 1, 5000);
        tovk::testing::PickFile(*d, saved.filename().string());
        static_cast<QDialog*>(d)->accept();
    });
    main.TbxOpenClick();
    child = main.ActiveChild();
    ASSERT_NE(child, nullptr);

    const GridStore& store = child->Grid("DataViewJZGC")->Store();
    ASSERT_EQ(store.RowCount(), 1);
    const TreeNode row = store.FirstRow();
    auto cell = [&](const char* column) { return store.CellText(row, store.FindColumnByName(column)); };
    EXPECT_EQ(cell("CxTLCJzgc_Xh"), "1");
    EXPECT_EQ(cell("CxTLCJzgc_Code"), "500101001001");
    EXPECT_EQ(cell("CxTLCJzgc_Type"), "8");
    EXPECT_EQ(cell("CxTLCJzgc_Name"), "土方开挖");
    EXPECT_EQ(cell("CxTLCJzgc_Atrr"), "1.土类：三类土\r\n2.运距：1km");
    EXPECT_EQ(cell("CxTLCJzgc_Unit"), "m3");
    EXPECT_EQ(cell("CxTLCJzgc_Num"), "1200");

    tovk::testing::OnModal(nullptr, [](QWidget& w) { Acknowledge(w, QMessageBox::No); });
    main.TbxCloseClick();
    QTest::qWait(100);
    for (const char* warning : {"QAbstractItemView", "QWidget::", "QObject::", "QPainter::"})
        EXPECT_TRUE(messages.Containing(QString::fromLatin1(warning)).isEmpty())
            << messages.Containing(QString::fromLatin1(warning)).join('\n').toStdString();
}
