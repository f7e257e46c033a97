// The label of long paths: elided in the middle when it does not fit, whole in its
// tooltip, and never wider than its panel beside others in a status bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "data/gui/elided_label.h"
#include "tests/support/qt/qt_app.h"

using namespace tovk;

TEST(ElidedLabel, LongPathIsElidedInTheMiddleAndNeverCoversItsNeighbours) {
    tovk::testing::TestApp();
    QMainWindow window;
    window.resize(1000, 400);
    QLabel* before = new QLabel(QStringLiteral("欢迎使用"));
    before->setMinimumWidth(250);
    ElidedLabel* path = new ElidedLabel;
    path->setMinimumWidth(200);
    QLabel* after = new QLabel(QStringLiteral("当前状态：【投标】"));
    after->setMinimumWidth(150);
    window.statusBar()->addWidget(before);
    window.statusBar()->addWidget(path, 1);
    window.statusBar()->addWidget(after);
    window.show();
    QCoreApplication::processEvents();

    const QString longPath = QStringLiteral("/home/用户/水利工程量清单招投标工具/投标文件/") + QString(60, QChar(u'某')) +
                             QStringLiteral("水库除险加固工程.SL");
    const QString shortPath = QStringLiteral("/data/工程.SL");
    for (const QString& full : {longPath, shortPath}) {
        path->SetFullText(full);
        QCoreApplication::processEvents();
        EXPECT_EQ(path->text(), full);
        EXPECT_EQ(path->toolTip(), full);
        EXPECT_FALSE(path->geometry().intersects(after->geometry()));
        EXPECT_FALSE(path->geometry().intersects(before->geometry()));
        EXPECT_LE(path->fontMetrics().horizontalAdvance(path->ShownText()), path->contentsRect().width());
        EXPECT_LE(after->geometry().right(), window.statusBar()->width());
        if (full == shortPath) {
            EXPECT_EQ(path->ShownText(), full);
        } else {
            // Both ends stay: the folder's start and the file's name.
            EXPECT_TRUE(path->ShownText().contains(QChar(0x2026))) << path->ShownText().toStdString();
            EXPECT_TRUE(path->ShownText().startsWith(QStringLiteral("/home/")));
            EXPECT_TRUE(path->ShownText().endsWith(QStringLiteral("工程.SL")));
        }
    }
    // A narrower window elides more, a wider one shows more.
    path->SetFullText(longPath);
    window.resize(700, 400);
    QCoreApplication::processEvents();
    const int narrow = path->ShownText().size();
    EXPECT_FALSE(path->geometry().intersects(after->geometry()));
    window.resize(1200, 400);
    QCoreApplication::processEvents();
    EXPECT_GT(path->ShownText().size(), narrow);
}
