// The check window driven as a user drives it: opening for a kind, running a check
// against a scripted manager, the grade, the finding tree and its filter, jumping to
// a finding, revising, previewing and closing.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "checking/ui/check_tree_model.h"
#include "checking/ui/check_window.h"
#include "data/base/gbk.h"
#include "data/child_closing.h"
#include "data/globals.h"
#include "data/services.h"
#include "data/gui/guard.h"
#include "tests/checking/ui/check_support.h"
#include "tests/support/fake_child.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/finding_value_cases.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeChild;
using tovk::testing::FakeInteraction;
using tovk::testing::SpyCheckManager;
using tovk::testing::TempDir;
namespace fs = std::filesystem;

namespace {

using W = TfrmCheckResult;

class CheckWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        g_AppPath = dir.path().string() + "/";
        g_WorkPath = g_AppPath;
        g_SetInfo.TenderSide = true;
        g_Busy = false;
    }
    void TearDown() override { delete g_CheckWindow.data(); }

    // Writes the rule file of kind with items named N0.. of check types T0.. (names
    // given replace the defaults).
    void WriteItems(int kind, int n, std::vector<std::string> names = {}) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Config>";
        for (int i = 0; i < n; ++i) {
            const std::string name = i < static_cast<int>(names.size()) ? names[i] : "N" + std::to_string(i);
            xml += "<Item CheckType=\"T" + std::to_string(i) + "\" Name=\"" + name + "\" Description=\"描述" +
                   std::to_string(i) + "\" Expression=\"\" MustRepear=\"1\"/>";
        }
        xml += "</Config>";
        const fs::path folder = dir / (kind == 0 ? "Rule/招标" : "RuleSpecial/招标");
        fs::create_directories(folder);
        tovk::testing::WriteBytes(folder / "CheckConfig.XML", Utf8ToGbk(xml));
    }

    W& Open(int kind) {
        ShowCheckWindow(&child, nullptr, kind);
        EXPECT_TRUE(g_CheckWindow);
        return *g_CheckWindow;
    }

    static const CheckTreeRow& Project(const CheckTreeModel& m) { return *m.Root().children.at(0); }
    // The captions of a row's children.
    static std::vector<std::string> Captions(const CheckTreeRow& row, int column) {
        std::vector<std::string> out;
        for (const auto& c : row.children) out.push_back(c->Text(column).toStdString());
        return out;
    }
    static int Findings(const CheckTreeRow& row) {
        int n = row.View(W::shuju) == QLatin1String("1") ? 1 : 0;
        for (const auto& c : row.children) n += Findings(*c);
        return n;
    }

    tovk::testing::GlobalsGuard globals;
    TempDir dir;
    FakeInteraction ui;
    SpyCheckManager manager;
    FakeChild child;
};

TEST_F(CheckWindowTest, GradesByTheShareOfItemsWithFindings) {
    struct Case {
        int items, faulty;
        int grade;
        const char* word;
        QColor colour;
    } cases[] = {
        {10, 0, 0, "优", Qt::black}, {10, 1, 1, "优", QColor(0, 0x80, 0)}, {10, 3, 2, "良", Qt::blue},
        {10, 4, 3, "差", Qt::red},   {0, 0, 0, "优", Qt::black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faulty);
        WriteItems(0, c.items);
        delete g_CheckWindow.data();
        W& w = Open(0);
        manager.onCheck = [&](int32_t, const TCheckProgressEvent&) {
            manager.GetResults().clear();
            for (int i = 0; i < c.faulty; ++i) {
                manager.Add("JZBF", "T" + std::to_string(i));
                manager.Add("JDBF", "T" + std::to_string(i));  // a second finding counts the item once
            }
            return true;
        };
        QTest::mouseClick(w.btn, Qt::LeftButton);
        EXPECT_EQ(w.Grade(), c.grade);
        EXPECT_EQ(w.FaultCount, c.faulty);
        EXPECT_EQ(w.lblResult->text(), QStringLiteral("你的工程检查状况为:") + QString::fromUtf8(c.word));
        EXPECT_EQ(w.lblResult->palette().color(QPalette::WindowText), c.colour);
        EXPECT_EQ(w.lblCheckTips->text(),
                  QStringLiteral("检查完毕。总检查 %1 项，其中 %2 项有问题。").arg(c.items).arg(c.faulty));
        EXPECT_EQ(w.Pgsbar->value(), w.Pgsbar->maximum());
        EXPECT_EQ(w.btn->text(), QStringLiteral("重新检查"));
        const CheckTreeRow& project = Project(w.Items());
        ASSERT_EQ(static_cast<int>(project.children.size()), c.items);
        for (int i = 0; i < c.items; ++i)
            EXPECT_EQ(project.children[static_cast<size_t>(i)]->Text(W::TL_JG),
                      i < c.faulty ? QStringLiteral("点击查看错误(异常)") : QStringLiteral("未发现错误(异常)"));
    }
}

TEST_F(CheckWindowTest, AnItemWithoutANameIsNeverCountedFaulty) {
    WriteItems(0, 10, {""});
    W& w = Open(0);
    manager.onCheck = [&](int32_t, const TCheckProgressEvent&) {
        manager.Add("JZBF", "T0");
        return true;
    };
    w.btnClick();
    EXPECT_EQ(w.FaultCount, 0);
    EXPECT_EQ(w.Grade(), 0);
    // Its result still shows the findings.
    EXPECT_EQ(Project(w.Items()).children[0]->Text(W::TL_JG), QStringLiteral("点击查看错误(异常)"));
}

TEST_F(CheckWindowTest, OpensWithPendingItemsAndTheKindsCaption) {
    WriteItems(0, 3);
    WriteItems(1, 2);
    W& w = Open(0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("计算性检查"));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.btn->text(), QStringLiteral("检查"));
    EXPECT_EQ(w.lblCheckTips->text(), QStringLiteral("还未做工程检查，请点击“检查”按钮"));
    EXPECT_TRUE(w.lblResult->text().isEmpty());
    EXPECT_FALSE(w.IndexCheckList->isColumnHidden(W::TL_MustRepear));
    EXPECT_TRUE(w.IndexCheckList->isColumnHidden(W::TL_CheckType));
    EXPECT_TRUE(w.BtnUpDate->isHidden());
    EXPECT_TRUE(w.btnExport->isHidden());
    EXPECT_FALSE(w.cbb->isEnabled());
    EXPECT_EQ(w.cbb->count(), 4);  // the empty entry and the three items
    EXPECT_EQ(w.cbb->itemText(0), QString());
    const CheckTreeRow& project = Project(w.Items());
    EXPECT_EQ(project.Text(W::TL_index), QStringLiteral("工程项目"));
    EXPECT_EQ(Captions(project, W::TL_JG), std::vector<std::string>(3, "待检"));
    EXPECT_EQ(Captions(project, W::TL_MustRepear), std::vector<std::string>(3, "修正"));
    EXPECT_EQ(w.Items().data(w.Items().IndexOf(project.children[0].get(), W::TL_Name), Qt::ForegroundRole),
              QVariant(QColor(0x80, 0x80, 0x80)));
    // The progress window of the opening is closed again.
    EXPECT_EQ(ui.Log().front(), "ShowProgress 初始化相应配置... 100");
    EXPECT_FALSE(ui.ProgressShown());

    const QPointer<W> first = &w;
    W& conformity = Open(1);
    EXPECT_FALSE(first);  // the other kind: the old window is freed, a new one made
    EXPECT_EQ(conformity.windowTitle(), QStringLiteral("规范性检查"));
    EXPECT_TRUE(conformity.IndexCheckList->isColumnHidden(W::TL_MustRepear));
    EXPECT_EQ(Project(conformity.Items()).children.size(), 2u);
}

// A new window opened over the program's main window on the test's screen: as large
// as the screen's available area lets it be up to its own size, frame included, and
// centred in it.
TEST_F(CheckWindowTest, ANewWindowFitsTheScreen) {
    WriteItems(0, 1);
    QMainWindow main;
    main.show();
    W& w = Open(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.parentWidget(), &main);
    const QRect area = w.screen()->availableGeometry();
    const QRect frame = w.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.width() << "x" << frame.height();
    EXPECT_EQ(w.size(), W::kDefaultSize.boundedTo(area.size() - (frame.size() - w.size())));
    EXPECT_LE((frame.center() - area.center()).manhattanLength(), 2);
}

TEST_F(CheckWindowTest, TheSameKindReusesTheWindowAndClearsTheResults) {
    WriteItems(0, 2);
    W& w = Open(0);
    manager.onCheck = [&](int32_t, const TCheckProgressEvent&) {
        manager.Add("JZBF", "T1");
        return true;
    };
    w.btnClick();
    ASSERT_EQ(Findings(w.Findings().Root()), 1);
    W& again = Open(0);
    EXPECT_EQ(&again, &w);
    EXPECT_TRUE(manager.GetResults().empty());
    // Trees and grade stay as they were.
    EXPECT_EQ(Findings(w.Findings().Root()), 1);
    EXPECT_EQ(w.Grade(), 3);
    EXPECT_EQ(w.btn->text(), QStringLiteral("重新检查"));
}

TEST_F(CheckWindowTest, MissingRuleFolderOrFileIsReportedAndNothingOpens) {
    ShowCheckWindow(&child, nullptr, 0);
    EXPECT_FALSE(g_CheckWindow);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "缺失[" + g_AppPath + "Rule/招标/]文件夹");
    fs::create_directories(dir / "RuleSpecial/招标");
    ShowCheckWindow(&child, nullptr, 1);
    EXPECT_FALSE(g_CheckWindow);
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[1].text, "缺失[" + g_AppPath + "RuleSpecial/招标/CheckConfig.XML]文件");
    EXPECT_FALSE(ui.ProgressShown());
}

TEST_F(CheckWindowTest, FindingTreeKeepsTheModulesWithFindingsAndFollowsTheFilter) {
    WriteItems(0, 3);
    W& w = Open(0);
    manager.onCheck = [&](int32_t kind, const TCheckProgressEvent&) {
        EXPECT_EQ(kind, 0);
        manager.Add("SGJXTB", "T2", 4, "{A}");
        manager.Add("JBXX", "T0", 2);
        manager.Add("JZBF", "T1", 7);
        manager.Add("JZBF", "T0", 9);
        manager.Add("NOPE", "T0", 1);  // an unknown module is listed nowhere
        manager.GetResults().push_back({"JZBF", nullptr});
        return true;
    };
    w.btnClick();
    EXPECT_EQ(manager.lastChild, &child);
    const CheckTreeModel& m = w.Findings();
    ASSERT_EQ(m.Root().children.size(), 1u);
    const CheckTreeRow& project = Project(m);
    EXPECT_EQ(project.Text(W::XMMC), QStringLiteral("工程项目"));
    EXPECT_EQ(Captions(project, W::XMMC), (std::vector<std::string>{"基本信息", "分部分项", "人材机"}));
    const CheckTreeRow& bills = *project.children[1]->children.at(0);
    EXPECT_EQ(Captions(*project.children[1], W::XMMC), std::vector<std::string>{"建筑工程"});
    EXPECT_EQ(Captions(bills, W::RowId), (std::vector<std::string>{"7", "9"}));  // result order
    const CheckTreeRow& machine = *project.children[2]->children.at(0);
    EXPECT_EQ(machine.Text(W::XMMC), QStringLiteral("施工机械台班"));
    const CheckTreeRow& f = *machine.children.at(0);
    EXPECT_EQ(f.Text(W::shuju), "1");
    EXPECT_EQ(f.Text(W::CheckName), "T2");
    EXPECT_EQ(f.Text(W::TableId), "{A}");
    EXPECT_EQ(f.Text(W::Code), "C4");
    EXPECT_EQ(f.Text(W::Name), QStringLiteral("名T2"));
    EXPECT_EQ(f.Text(W::Value), "1.00");
    EXPECT_EQ(f.Text(W::CalValue), "2.00");
    EXPECT_EQ(f.Text(W::module), "SGJXTB");
    EXPECT_EQ(m.data(m.IndexOf(&f, W::Code), Qt::ForegroundRole), QVariant(QColor(Qt::red)));
    EXPECT_FALSE(m.data(m.IndexOf(&machine, W::XMMC), Qt::DecorationRole).isNull());
    EXPECT_TRUE(m.data(m.IndexOf(&f, W::XMMC), Qt::DecorationRole).isNull());
    EXPECT_TRUE(w.cbb->isEnabled());

    w.cbb->setCurrentIndex(1);  // T0
    EXPECT_EQ(Findings(m.Root()), 2);
    EXPECT_EQ(Captions(Project(m), W::XMMC), (std::vector<std::string>{"基本信息", "分部分项"}));
    w.cbb->setCurrentIndex(3);  // T2
    EXPECT_EQ(Captions(Project(m), W::XMMC), std::vector<std::string>{"人材机"});
    w.cbb->setCurrentIndex(0);  // the empty entry: everything again
    EXPECT_EQ(Findings(m.Root()), 4);

    manager.onCheck = [&](int32_t, const TCheckProgressEvent&) {
        manager.GetResults().clear();
        return true;
    };
    w.btnClick();
    EXPECT_TRUE(m.Root().children.empty());  // nothing found: not even the root
}

TEST_F(CheckWindowTest, FindingValuesShowWhatTheyAre) {
    WriteItems(0, 1);
    W& w = Open(0);
    for (const auto& c : tovk::testing::kFindingValueCases)
        manager.AddResult("JZBF", new TCheckResult("{U}", c.checkType, 1, "C", "N", c.reported, c.computed, true));
    w.BuildFindingTree();
    const CheckTreeRow* part = &w.Findings().Root();
    while (!part->children.empty() && part->children.front()->View(W::shuju) == QLatin1String("0"))
        part = part->children.front().get();
    ASSERT_EQ(part->children.size(), tovk::testing::kFindingValueCaseCount);
    for (size_t i = 0; i < part->children.size(); ++i) {
        const auto& c = tovk::testing::kFindingValueCases[i];
        EXPECT_EQ(part->children[i]->Text(W::Value).toStdString(), c.shownReported) << c.checkType << " " << c.reported;
        EXPECT_EQ(part->children[i]->Text(W::CalValue).toStdString(), c.shownComputed) << c.checkType << " " << c.computed;
    }
}

TEST_F(CheckWindowTest, GroupRowsAreIndentedUnderEachOther) {
    WriteItems(0, 2);
    W& w = Open(0);
    manager.onCheck = [&](int32_t, const TCheckProgressEvent&) {
        manager.Add("JZBF", "T1", 3);
        return true;
    };
    w.btnClick();
    w.Pages->setCurrentWidget(w.tsDetail);
    QCoreApplication::processEvents();
    const CheckTreeModel& m = w.Findings();
    const CheckTreeRow& project = Project(m);
    const CheckTreeRow& bills = *project.children.at(0);
    const CheckTreeRow& building = *bills.children.at(0);
    const CheckTreeRow& finding = *building.children.at(0);
    int left = -1;
    for (const CheckTreeRow* row : {&project, &bills, &building, &finding}) {
        const int x = w.CheckList->visualRect(m.IndexOf(row, W::XMMC)).left();
        EXPECT_GT(x, left) << row->Text(W::XMMC).toStdString();
        left = x;
    }
    const CheckTreeModel& items = w.Items();
    EXPECT_LT(w.IndexCheckList->visualRect(items.IndexOf(&Project(items), W::TL_index)).left(),
              w.IndexCheckList->visualRect(items.IndexOf(Project(items).children.at(0).get(), W::TL_index)).left());
}

// The window moved off the focused row of a grid: below it when there is room,
// above it, or with the row scrolled up to the grid's top.
TEST(KeepRowClear, TheWindowNoLongerCoversTheRow) {
    tovk::testing::TestApp();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        double at;         // where the row lies, as a share of the grid's height
        int windowHeight;
    };
    for (const Case c : {Case{0.1, 200}, Case{0.85, 200}, Case{0.5, area.height() / 2 + 60}}) {
        QTreeWidget grid;
        grid.setHeaderLabels({QStringLiteral("项目名称")});
        for (int i = 0; i < 200; ++i) grid.addTopLevelItem(new QTreeWidgetItem({QString::number(i)}));
        grid.setGeometry(area.left(), area.top(), 400, area.height());
        grid.show();
        QCoreApplication::processEvents();
        const QModelIndex at = grid.indexAt(QPoint(1, static_cast<int>(grid.viewport()->height() * c.at)));
        ASSERT_TRUE(at.isValid());
        grid.setCurrentIndex(at);
        const auto rowOnScreen = [&] {
            const QRect r = grid.visualRect(grid.currentIndex());
            return QRect(grid.viewport()->mapToGlobal(r.topLeft()), r.size());
        };
        QWidget window;
        window.resize(300, c.windowHeight);
        window.move(area.left(), std::max(area.top(), rowOnScreen().center().y() - c.windowHeight / 2));
        window.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(window.frameGeometry().intersects(rowOnScreen())) << c.at;
        KeepRowClear(window, grid);
        EXPECT_FALSE(window.frameGeometry().intersects(rowOnScreen())) << c.at;
        EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex()))) << c.at;
        EXPECT_TRUE(area.contains(window.frameGeometry())) << c.at;
    }
}

// The check window itself, centred on screens of the usual sizes, over a grid laid
// out as the project window's: after the jump the row is in sight and not covered,
// wherever it lies in the grid, and the window stays on the screen.
TEST(KeepRowClear, TheCheckWindowLeavesTheRowReadableOnEveryScreen) {
    tovk::testing::TestApp();
    tovk::testing::GlobalsGuard globals;
    for (const QSize screen : {QSize(800, 600), QSize(1024, 768), QSize(1280, 800)}) {
        for (const double at : {0.02, 0.5, 0.97}) {
            SCOPED_TRACE(::testing::Message() << screen.width() << "x" << screen.height() << " row at " << at);
            const QRect area(QPoint(0, 0), screen);
            // Menu, toolbar and page header above the grid; the status bar below it;
            // the navigation panel to its left.
            QTreeWidget grid;
            grid.setHeaderLabels({QStringLiteral("项目编码"), QStringLiteral("项目名称")});
            for (int i = 0; i < 300; ++i)
                grid.addTopLevelItem(new QTreeWidgetItem({QString::number(500101001000 + i), QStringLiteral("土方开挖")}));
            grid.setGeometry(190, 150, screen.width() - 200, screen.height() - 180);
            grid.show();
            grid.scrollToItem(grid.topLevelItem(120), QAbstractItemView::PositionAtTop);
            QCoreApplication::processEvents();
            const int y = std::clamp(static_cast<int>(grid.viewport()->height() * at), 1, grid.viewport()->height() - 2);
            const QModelIndex row = grid.indexAt(QPoint(1, y));
            ASSERT_TRUE(row.isValid());
            grid.setCurrentIndex(row);

            W window;
            window.move(area.center().x() - window.width() / 2, area.center().y() - window.height() / 2);
            window.show();
            QCoreApplication::processEvents();
            KeepRowClear(window, grid, area);
            QCoreApplication::processEvents();

            const QRect cell = grid.visualRect(grid.currentIndex());
            const QRect onScreen(grid.viewport()->mapToGlobal(QPoint(0, cell.top())),
                                 QSize(grid.viewport()->width(), cell.height()));
            const QRect frame = window.frameGeometry();
            EXPECT_FALSE(frame.intersects(onScreen)) << "row " << onScreen.top() << " window " << frame.top() << "+"
                                                     << frame.height();
            EXPECT_TRUE(grid.viewport()->rect().contains(cell)) << "the row is in sight";
            EXPECT_TRUE(area.contains(frame)) << frame.left() << "," << frame.top() << " " << frame.width() << "x"
                                              << frame.height();
            EXPECT_GE(window.height(), window.minimumSizeHint().height());
        }
    }
}

// A new check window takes its own size where the available area holds it with its
// frame, else as much as the area gives in the side that is short; either way its
// frame is centred in the area, which need not start at the screen's corner. A
// window placed before it is shown has no frame yet: with another window shown, its
// frame is taken to be as wide as that one's, and it is placed as a shown one is;
// with none shown, it is assumed wide enough that the window stays in the area.
TEST(PlaceNewWindow, TheCheckWindowFitsTheAvailableArea) {
    tovk::testing::TestApp();
    W shown;
    shown.show();
    QCoreApplication::processEvents();
    const QRect f = shown.frameGeometry(), g = shown.geometry();
    const QMargins frame(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    ASSERT_FALSE(frame.isNull()) << "the test's screen draws frames";
    const QSize framed = W::kDefaultSize.grownBy(frame);
    struct Case {
        QRect area;
        bool wide, tall;  // whether the area holds the framed default width, height
    } cases[] = {
        {QRect(0, 0, 800, 600), false, false},
        {QRect(0, 0, 1024, 768), true, true},
        {QRect(0, 0, 1280, 800), true, true},
        {QRect(0, 28, 1024, 740), true, true},   // a panel at the top
        {QRect(0, 0, 1024, 600), true, false},   // 1024x768 less a tall panel
        {QRect(48, 0, 976, 768), true, true},    // a panel at the left
        {QRect(10, 20, framed.width(), framed.height()), true, true},
        {QRect(10, 20, framed.width() - 1, framed.height() - 1), false, false},
    };
    const auto where = [](const QRect& r) {
        return ::testing::Message() << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(where(c.area));
        shown.resize(200, 150);  // as a user may have left it: the placing sets the size
        PlaceNewWindow(shown, W::kDefaultSize, c.area);
        W fresh;
        PlaceNewWindow(fresh, W::kDefaultSize, c.area);
        fresh.show();
        QCoreApplication::processEvents();
        for (const W* w : {&shown, &fresh}) {
            SCOPED_TRACE(w == &shown ? "shown" : "placed before shown");
            const QRect placed = w->frameGeometry();
            EXPECT_TRUE(c.area.contains(placed)) << where(placed);
            EXPECT_EQ(w->width(), c.wide ? W::kDefaultSize.width() : c.area.width() - frame.left() - frame.right());
            EXPECT_EQ(w->height(), c.tall ? W::kDefaultSize.height() : c.area.height() - frame.top() - frame.bottom());
            EXPECT_LE(std::abs(placed.center().x() - c.area.center().x()), 1);
            EXPECT_LE(std::abs(placed.center().y() - c.area.center().y()), 1);
        }
    }
    shown.hide();
    for (const Case& c : cases) {
        SCOPED_TRACE(where(c.area));
        W fresh;
        PlaceNewWindow(fresh, W::kDefaultSize, c.area);
        fresh.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.area.contains(fresh.frameGeometry())) << where(fresh.frameGeometry());
    }
}

TEST_F(CheckWindowTest, DoubleClicksOpenAnItemsFindingsAndNavigateToAFinding) {
    WriteItems(0, 2);
    W& w = Open(0);
    manager.onCheck = [&](int32_t, const TCheckProgressEvent&) {
        manager.Add("LSBF", "T1", 5);
        manager.Add("JZBF", "T1", 3);
        return true;
    };
    w.btnClick();
    const CheckTreeRow& project = Project(w.Items());
    // The 结果 cell of an item without findings, and another cell, do nothing.
    w.IndexCheckListDblClick(w.Items().IndexOf(project.children[0].get(), W::TL_JG));
    w.IndexCheckListDblClick(w.Items().IndexOf(project.children[1].get(), W::TL_Name));
    EXPECT_EQ(w.Pages->currentWidget(), w.tsItems);
    w.IndexCheckListDblClick(w.Items().IndexOf(project.children[1].get(), W::TL_JG));
    EXPECT_EQ(w.Pages->currentWidget(), w.tsDetail);
    EXPECT_EQ(w.cbb->currentText(), "N1");

    CheckTreeModel& m = w.Findings();
    const CheckTreeRow& bills = *Project(m).children.at(0);  // 分部分项
    CheckTreeRow* measures = bills.children.at(1)->children.at(0).get();
    ASSERT_EQ(measures->Text(W::module), "LSBF");
    w.CheckListDblClick(m.IndexOf(measures, W::Name));
    w.CheckListDblClick(m.IndexOf(&bills, W::XMMC));  // a grouping row
    m.SetText(measures, W::RowId, "x");
    w.CheckListDblClick(m.IndexOf(measures, W::Code));
    EXPECT_EQ(child.calls, (std::vector<std::string>{"Navigate LSBF 5", "Navigate LSBF 0"}));
}

// A run that stopped at an error lists the findings made before it, grades nothing,
// says so and unlocks no 修正; the window is usable again and the program no longer
// busy.
TEST_F(CheckWindowTest, AFailingRunListsItsFindingsUngradedAndClearsBusy) {
    WriteItems(0, 10);
    W& w = Open(0);
    manager.onCheck = [&](int32_t, const TCheckProgressEvent& p) -> bool {
        EXPECT_TRUE(g_Busy);
        EXPECT_FALSE(w.btn->isEnabled());
        EXPECT_FALSE(w.Pages->isEnabled());
        EXPECT_EQ(ui.ProgressTitle(), "检查开始...");
        p(1, 10, "第一项");
        manager.Add("JZBF", "T0");
        throw std::runtime_error("未知的检查类型");
    };
    w.btnClick();
    EXPECT_FALSE(g_Busy);
    EXPECT_TRUE(w.btn->isEnabled());
    EXPECT_TRUE(w.Pages->isEnabled());
    EXPECT_TRUE(w.cbb->isEnabled());
    EXPECT_EQ(w.Grade(), -1);
    EXPECT_FALSE(w.Checked());
    EXPECT_EQ(w.lblResult->text(), QStringLiteral("检查中途出错，没有评定等级"));
    EXPECT_EQ(w.lblCheckTips->text(), QStringLiteral("检查没有完成，只列出了出错前发现的问题。请排除错误后重新检查。"));
    EXPECT_EQ(Findings(w.Findings().Root()), 1);
    std::vector<std::string> results(10, "待检");
    results[0] = "点击查看错误(异常)";
    EXPECT_EQ(Captions(Project(w.Items()), W::TL_JG), results);
    EXPECT_FALSE(w.Action1->isEnabled());
    EXPECT_FALSE(ui.ProgressShown());
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "软件发生一个异常，请重新尝试。如果问题还存在，请与软件供应商联系！");
}

// A check that did not run its rules shows no grade, also after a graded run: no
// word, no pictures, the items pending again, and none of the earlier run's findings,
// which the manager's list still holds when the run ends before it would clear it:
// neither one that returned without running (its rules unreadable; the manager has
// said why) nor one that failed before its rules (the data file could not be saved or
// copied for the check), whose window would list them as found before the error and
// whose report would print them.
TEST_F(CheckWindowTest, ACheckThatDidNotRunShowsNoGrade) {
    WriteItems(0, 3);
    fs::create_directories(dir / "工程资源");
    for (const char* picture : {"chk_21.png", "chk_31.png"})  // grade 2
        fs::copy_file(fs::path(TOVK_SOURCE_DIR) / "resources/工程资源" / picture, dir / "工程资源" / picture);
    W& w = Open(0);
    const struct Case {
        const char* what;
        bool fails;
    } cases[] = {{"returned without running", false}, {"failed before its rules", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.onCheck = [&](int32_t, const TCheckProgressEvent&) {
            manager.Add("JZBF", "T0");
            return true;
        };
        w.btnClick();
        ASSERT_EQ(w.Grade(), 2);
        ASSERT_TRUE(w.Action1->isEnabled());
        ASSERT_FALSE(w.imgLeft->pixmap().isNull());
        ASSERT_FALSE(w.imgRight->pixmap().isNull());
        ui.Clear();
        manager.onCheck = [&](int32_t, const TCheckProgressEvent& p) {
            p(0, 0, "检查初始化...");  // as a run that stops before its rules, where the
            if (c.fails) throw std::runtime_error("文件正在保存，请稍候");  // list is as it was
            return false;
        };
        w.btnClick();
        EXPECT_EQ(w.Grade(), -1);
        EXPECT_FALSE(w.Checked());
        EXPECT_EQ(w.lblResult->text(), c.fails ? QStringLiteral("检查中途出错，没有评定等级")
                                               : QStringLiteral("检查没有运行，没有评定等级"));
        EXPECT_EQ(w.lblResult->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(w.lblCheckTips->text(),
                  c.fails ? QStringLiteral("检查没有完成，只列出了出错前发现的问题。请排除错误后重新检查。")
                          : QStringLiteral("检查没有运行。请排除提示的问题后重新检查。"));
        EXPECT_FALSE(w.lblResult->text().contains(QStringLiteral("优")));
        EXPECT_TRUE(w.imgLeft->pixmap().isNull());
        EXPECT_TRUE(w.imgRight->pixmap().isNull());
        EXPECT_GT(w.Pgsbar->maximum(), 0) << "no busy bar";
        EXPECT_EQ(w.Pgsbar->value(), 0);
        EXPECT_EQ(Captions(Project(w.Items()), W::TL_JG), std::vector<std::string>(3, "待检"));
        EXPECT_EQ(Findings(w.Findings().Root()), 0);
        EXPECT_TRUE(manager.GetResults().empty()) << "no preview or 修正 of the earlier run's findings";
        EXPECT_FALSE(w.Action1->isEnabled());
        EXPECT_EQ(ui.Messages().size(), c.fails ? 1u : 0u);  // the failure's message only
    }
}

TEST_F(CheckWindowTest, ReviseOnlyAfterACalculationCheckWithFindings) {
    WriteItems(0, 2);
    WriteItems(1, 2);
    manager.onCheck = [&](int32_t, const TCheckProgressEvent&) {
        manager.Add("JZBF", "T0");
        return true;
    };
    W& conformity = Open(1);
    conformity.btnClick();
    EXPECT_FALSE(conformity.Action1->isEnabled());
    EXPECT_FALSE(conformity.BtnUpDate->isEnabled());

    W& w = Open(0);
    EXPECT_FALSE(w.Action1->isEnabled());  // the opening cleared the results
    w.btnClick();
    EXPECT_TRUE(w.Action1->isEnabled());
    EXPECT_FALSE(w.BtnUpDate->isHidden());  // shown again by the change
    EXPECT_TRUE(w.BtnUpDate->isEnabled());

    for (bool ok : {true, false}) {
        ui.Clear();
        manager.onRevise = [&](const TCheckProgressEvent&) {
            EXPECT_EQ(ui.ProgressTitle(), "修正开始...");
            return ok;
        };
        QTest::mouseClick(w.BtnUpDate, Qt::LeftButton);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0].text, ok ? "修正完成，请重新检查!" : "修正出错!");
        EXPECT_FALSE(ui.ProgressShown());
    }
    EXPECT_EQ(manager.revisions, 2);
}

TEST_F(CheckWindowTest, ProgressIsRefreshedThrottledYetShowsEveryStep) {
    WriteItems(0, 1);
    W& w = Open(0);
    int refreshes = 0;
    manager.onCheck = [&](int32_t, const TCheckProgressEvent& p) {
        for (int i = 1; i <= 1037; ++i) p(i, 1037, "行 " + std::to_string(i));
        refreshes = static_cast<int>(std::count_if(ui.Log().begin(), ui.Log().end(), [](const std::string& l) {
            return l.rfind("StepProgress", 0) == 0;
        }));
        return true;
    };
    ui.Clear();
    w.btnClick();
    // 1037 single steps on a bar of 100 end at 37; far fewer refreshes did it.
    EXPECT_LT(refreshes, 100);
    EXPECT_EQ(ui.ProgressPosition(), 37);
    const auto text = std::find(ui.Log().rbegin(), ui.Log().rend(), "SetProgressText 行 1037");
    EXPECT_NE(text, ui.Log().rend());
}

TEST_F(CheckWindowTest, ClosingIsRefusedWhileBusyAndFreesTheWindow) {
    WriteItems(0, 1);
    W& w = Open(0);
    g_Busy = true;
    QTest::mouseClick(w.BtnCancel, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(g_CheckWindow);
    EXPECT_TRUE(w.isVisible());
    g_Busy = false;
    QTest::mouseClick(w.BtnCancel, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(g_CheckWindow);
}

TEST_F(CheckWindowTest, TheDocumentWindowsClosingClosesTheWindow) {
    WriteItems(0, 1);
    Open(0);
    FakeChild other;
    AnnounceChildClosing(&other);  // another window: nothing happens
    ASSERT_TRUE(g_CheckWindow);
    AnnounceChildClosing(&child);
    EXPECT_FALSE(g_CheckWindow);
    // A later opening makes a new window.
    Open(0);
    EXPECT_EQ(g_CheckWindow->Child, &child);
}

TEST_F(CheckWindowTest, PreviewRunsTheInstalledReportAndRemovesAStaleFile) {
    WriteItems(0, 1);
    std::vector<IChildD*> runs;
    const ServicesScope services(
        ProgramServices{.runCheckReport = [&](IChildD* c, TYQDataBase*) { runs.push_back(c); }});
    W& w = Open(0);
    ASSERT_TRUE(w.btn1->isEnabled());
    tovk::testing::WriteBytes(dir / "符合性检查报表.dat", "old");
    w.btn1Click();
    EXPECT_EQ(runs, std::vector<IChildD*>{&child});
    EXPECT_FALSE(fs::exists(dir / "符合性检查报表.dat"));
}

// A report run that throws ends with the program's message; the window stays and
// runs the report again once it works.
TEST_F(CheckWindowTest, AFailingReportRunEndsWithTheMessageAndTheWindowCarriesOn) {
    WriteItems(0, 1);
    bool failing = true;
    int runs = 0;
    const ServicesScope services(ProgramServices{.runCheckReport = [&](IChildD*, TYQDataBase*) {
        if (failing) throw std::runtime_error("报表");
        ++runs;
    }});
    W& w = Open(0);
    w.show();
    EXPECT_NO_THROW(QTest::mouseClick(w.btn1, Qt::LeftButton));
    EXPECT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages().empty() ? "" : ui.Messages()[0].text, kUnexpectedErrorText);
    EXPECT_TRUE(w.isVisible());
    failing = false;
    EXPECT_NO_THROW(QTest::mouseClick(w.btn1, Qt::LeftButton));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST_F(CheckWindowTest, GradePicturesAreLoadedWhenTheirFilesExist) {
    WriteItems(0, 1);
    fs::create_directories(dir / "工程资源");
    fs::copy_file(fs::path(TOVK_SOURCE_DIR) / "resources/工程资源/chk_11.png", dir / "工程资源/chk_11.png");
    W& w = Open(0);
    EXPECT_FALSE(w.imgLeft->pixmap().isNull());
    EXPECT_TRUE(w.imgRight->pixmap().isNull());  // chk_32.png is missing
    manager.onCheck = [&](int32_t, const TCheckProgressEvent&) {
        manager.Add("JZBF", "T0");
        return true;
    };
    w.btnClick();  // grade 3: chk_23.png is missing, the old picture is cleared
    EXPECT_TRUE(w.imgLeft->pixmap().isNull());
}

}  // namespace
