// The building works' bill form previewed from the report menu under X, as a user
// opens it on the tendering side: the open preview does no work while nobody touches
// it, and 关闭 closes it at once after it has been open for ten seconds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>

#include "data/globals.h"
#include "data/gui/prjattrdialog.h"
#include "data/services.h"
#include "shell/document/childform.h"
#include "shell/document/grid_view.h"
#include "shell/mainwindow.h"
#include "tests/shell/xvfb/new_project_fill.h"
#include "tests/shell/xvfb/x_program.h"
#include "tests/support/qt/preview_work.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/typing.h"
#include "tests/support/qt/when_shown.h"
#include "tests/support/temp_dir.h"

using namespace tovk;

TEST(ReportPreview, AnOpenPreviewDoesNoWorkAndClosesAtOnce) {
    using tovk::testing::PreviewWork;
    tovk::testing::TestApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    tovk::testing::XProgram program;
    ASSERT_TRUE(program.Ready());
    g_SetInfo.TenderSide = true;
    ServicesScope services(program.Services());

    tovk::testing::QtMessageRecorder messages;
    TfrmMain main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    tovk::testing::OnModal(nullptr, [](QWidget& w) {
        auto* d = qobject_cast<TfrmPrjAttr*>(&w);
        ASSERT_NE(d, nullptr);
        tovk::testing::FillNewProject(*d);
    });
    main.TbxNewClick();
    TfrmChild* child = main.ActiveChild();
    ASSERT_NE(child, nullptr);

    // One bill item of the building works, typed in.
    child->CxPCMain()->setCurrentWidget(child->findChild<QWidget*>("CxTSfbfx"));
    GridView* bills = child->Grid("DataViewJZGC");
    ASSERT_NE(bills, nullptr);
    child->findChild<QPushButton*>("btnJZAdd")->click();
    bills->setFocus();
    for (const QString& cell : {QStringLiteral("1"), QStringLiteral("500101001001"), QStringLiteral("8"),
                                QStringLiteral("土方开挖")}) {
        tovk::testing::Type(bills, cell);
        tovk::testing::Press(bills, Qt::Key_Tab);
    }
    tovk::testing::Press(bills, Qt::Key_Escape);
    ASSERT_EQ(bills->Store().RowCount(), 1);

    QMenu* reports = main.Submenu("SpTBXSubmenuItem1");
    ASSERT_NE(reports, nullptr);
    QAction* form = nullptr;
    for (QAction* a : reports->actions())
        if (a->text().startsWith(QStringLiteral("表3-02"))) form = a;
    ASSERT_NE(form, nullptr);

    // The preview window opens at its own size, where the landscape page fitted to the
    // view's width lies between needing the vertical scroll bar and not.
    std::unique_ptr<PreviewWork> work;
    QString idle, open, closing;
    tovk::testing::OnModal(nullptr, [&](QWidget& w) {
        QElapsedTimer shown;
        shown.start();
        auto* dialog = qobject_cast<ReportPreviewDialog*>(&w);
        ASSERT_NE(dialog, nullptr);
        work = std::make_unique<PreviewWork>(*dialog->PreviewWidget());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QTest::qWait(500);
        work->Reset();
        QTest::qWait(1000);
        idle = work->Total() > 0 ? work->Text() : QString();
        work->Reset();
        QTest::qWait(std::max<qint64>(0, 10000 - shown.elapsed()));
        open = work->Total() > 0 ? work->Text() : QString();
        // 关闭, queued behind whatever the preview still has to do.
        work->Reset();
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("关闭")) QMetaObject::invokeMethod(b, &QPushButton::click, Qt::QueuedConnection);
    });
    form->trigger();
    ASSERT_NE(work, nullptr);
    closing = work->Total() > 0 ? work->Text() : QString();
    EXPECT_TRUE(idle.isEmpty()) << "in one second of the open preview: " << idle.toStdString();
    EXPECT_TRUE(open.isEmpty()) << "in the ten seconds it was open: " << open.toStdString();
    EXPECT_TRUE(closing.isEmpty()) << "between 关闭 and the closed window: " << closing.toStdString();
    EXPECT_TRUE(work->Runaway().isEmpty()) << work->Runaway().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The close question: not saved.
    tovk::testing::OnModal(nullptr, [](QWidget& w) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->button(QMessageBox::No), nullptr);
        box->button(QMessageBox::No)->click();
    });
    main.TbxCloseClick();
    QTest::qWait(100);
    for (const char* warning : {"QAbstractItemView", "QWidget::", "QObject::", "QPainter::", "QGraphicsView"})
        EXPECT_TRUE(messages.Containing(QString::fromLatin1(warning)).isEmpty())
            << messages.Containing(QString::fromLatin1(warning)).join('\n').toStdString();
}
