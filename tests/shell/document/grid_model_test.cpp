// The Qt model and view over a grid store: what the view shows (texts, check boxes,
// row numbers, row colours), what may be edited, and that the store's rows, columns,
// focus and selection stay in step with the view.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

#include "data/base/gbk.h"
#include "data/grid_store.h"
#include "shell/document/grid_model.h"
#include "shell/document/grid_view.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/typing.h"

using namespace tovk;

namespace {

class GridModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        for (const char* n : {"A", "B", "C"}) store.AddColumn(GridColumn{.name = n, .caption = n});
    }
    // Three top-level rows; the first has two children: depth-first r0, c0, c1, r1, r2.
    void Fill() {
        for (int i = 0; i < 3; ++i) top.push_back(store.AppendRow());
        kids = {store.AppendRow(top[0]), store.AppendRow(top[0])};
        int n = 0;
        for (TreeNode r = store.FirstRow(); r; r = store.NextRow(r)) store.SetCellText(r, 0, std::to_string(n++));
    }
    QString Text(const GridModel& m, TreeNode row, int pos) { return m.IndexOf(row, m.ViewColumn(pos)).data().toString(); }

    GridStore store{"Grid"};
    std::vector<TreeNode> top, kids;
};

TEST_F(GridModelTest, PassesTheModelTesterThroughEveryKindOfChange) {
    for (bool indicator : {true, false}) {
        GridStore s("G");
        for (const char* n : {"A", "B", "C"}) s.AddColumn(GridColumn{.name = n, .caption = n});
        GridModel model(s, indicator);
        model.SetUserSort(true);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        TreeNode a = s.AppendRow();
        TreeNode b = s.AppendRow();
        s.AppendRow(a);
        s.AppendRow(a);
        s.InsertRowBefore(b);
        s.SetCellText(b, 1, "9");
        s.SetCellText(a, 1, "1");
        s.MoveColumn(0, 2);
        s.MoveColumn(2, 1);
        model.sort(model.ViewColumn(1), Qt::DescendingOrder);
        s.DeleteRow(a);
        s.BeginUpdate();
        s.Clear();
        for (int i = 0; i < 5; ++i) s.AppendRow();
        s.MoveColumn(1, 0);
        s.EndUpdate();
        s.AddColumn(GridColumn{.name = "D", .caption = "D"});
        EXPECT_EQ(model.rowCount(), 5);
        EXPECT_EQ(model.columnCount(), indicator ? 5 : 4);
    }
}

TEST_F(GridModelTest, ShowsTheStoresTextWhateverTheLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German));
    GridModel model(store, true);
    TreeNode r = store.AppendRow();
    store.SetCell(r, 0, 1234.5);
    store.SetCell(r, 1, -2147483648.0);
    store.SetCell(r, 2, true);
    EXPECT_EQ(Text(model, r, 0), "1234.5");
    EXPECT_EQ(Text(model, r, 1), "");  // the null marker of a number
    EXPECT_EQ(Text(model, r, 2), "True");
    // A stored text cut in the middle of a character: the lone byte shows as U+FFFD
    // and stays in the store.
    const std::string cut = GbkToUtf8Lossless(Utf8ToGbk("水泥").substr(0, 3));
    store.SetCellText(r, 2, cut);
    EXPECT_EQ(Text(model, r, 2), QString::fromUtf8("水\uFFFD"));
    EXPECT_EQ(Utf8ToGbkLossless(store.CellText(r, 2)), Utf8ToGbk("水泥").substr(0, 3));
    // An edit stores the typed text as it is; the binding converts it when it saves.
    EXPECT_TRUE(model.setData(model.IndexOf(r, model.ViewColumn(0)), QString("1.234,5")));
    EXPECT_EQ(store.Cell(r, 0), GridCell(std::string("1.234,5")));
    QLocale::setDefault(saved);
}

TEST_F(GridModelTest, IndicatorAndRowColoursFollowTheDepthFirstPosition) {
    Fill();
    GridModel model(store, true);
    const std::vector<TreeNode> order = {top[0], kids[0], kids[1], top[1], top[2]};
    auto check = [&](const std::vector<TreeNode>& rows) {
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(model.RowPosition(rows[i]), static_cast<int>(i));
            const QVariant bg = model.IndexOf(rows[i], 2).data(Qt::BackgroundRole);
            if (i % 2 == 0)
                EXPECT_EQ(bg.value<QBrush>().color(), QColor(232, 255, 255));
            else
                EXPECT_FALSE(bg.isValid());
        }
    };
    check(order);
    EXPECT_TRUE(model.headerData(0, Qt::Horizontal).toString().isEmpty());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "A");
    // A caption's line breaks at its ends do not show; those inside it do.
    for (const auto& [caption, shown] : {std::pair{"人工费\n", "人工费"}, std::pair{"\r\n备注\r\n", "备注"},
                                         std::pair{"型号\n规格", "型号\n规格"}}) {
        GridColumn c = store.Column(1);
        c.caption = caption;
        store.SetColumn(1, c);
        EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8(shown)) << caption;
    }
    // A structural change renumbers: a row inserted before the first child.
    TreeNode added = store.InsertRowBefore(kids[0]);
    check({top[0], added, kids[0], kids[1], top[1], top[2]});
    store.DeleteRow(top[0]);
    check({top[1], top[2]});

    GridModel plain(store, false);
    EXPECT_EQ(plain.columnCount(), 3);
    EXPECT_EQ(plain.IndexOf(top[1], 0).data().toString(), "3");  // column A, not a number
}

TEST_F(GridModelTest, EditingFollowsTheRuleTheLockedColumnsAndTheReadOnlyGrid) {
    Fill();
    GridColumn checked = store.Column(2);
    checked.checkBox = true;
    store.SetColumn(2, checked);
    GridModel model(store, true);
    model.SetEditRule([&](TreeNode row, int) { return row != top[1]; });
    auto editable = [&](TreeNode row, int pos) {
        return bool(model.IndexOf(row, model.ViewColumn(pos)).flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    };
    EXPECT_TRUE(editable(top[0], 0));
    EXPECT_FALSE(editable(top[1], 0));                            // the rule says no
    EXPECT_FALSE(model.IndexOf(top[0], 0).flags() & Qt::ItemIsEditable);  // the indicator
    EXPECT_TRUE(model.IndexOf(top[0], 3).flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.IndexOf(top[0], 3).flags() & Qt::ItemIsEditable);

    // A click on the check box stores a Bool; the refused row keeps its cell.
    EXPECT_TRUE(model.setData(model.IndexOf(top[0], 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(store.Cell(top[0], 2), GridCell(true));
    EXPECT_EQ(model.IndexOf(top[0], 3).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(model.setData(model.IndexOf(top[1], 1), QString("x")));
    EXPECT_EQ(store.CellText(top[1], 0), "3");

    GridColumn locked = store.Column(0);
    locked.locked = true;
    store.SetColumn(0, locked);
    EXPECT_FALSE(editable(top[0], 0));
    EXPECT_TRUE(editable(top[0], 1));
    store.SetReadOnly(true);
    EXPECT_FALSE(editable(top[0], 1));
}

TEST_F(GridModelTest, CheckBoxCellsReadTextsAndNumbers) {
    struct Case {
        GridCell cell;
        bool checked;
    } cases[] = {
        {GridCell{}, false},         {GridCell{true}, true},          {GridCell{std::string("TRUE")}, true},
        {GridCell{std::string(" true ")}, true}, {GridCell{std::string("False")}, false},
        {GridCell{std::string("2")}, true},      {GridCell{std::string("0")}, false},
        {GridCell{std::string("yes")}, false},   {GridCell{int32_t{-1}}, true}, {GridCell{0.0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(CellChecked(c.cell), c.checked) << c.cell.index();
}

TEST_F(GridModelTest, SortingReordersTheStoredRowsOnlyWhereTheGridAllowsIt) {
    GridModel model(store, true);
    for (const char* v : {"10", "9", "abc", "", "100"}) store.SetCellText(store.AppendRow(), 1, v);
    auto order = [&] {
        std::vector<std::string> texts;
        for (TreeNode r = store.FirstRow(); r; r = store.NextRow(r)) texts.push_back(store.CellText(r, 1));
        return texts;
    };
    const auto before = order();
    model.sort(model.ViewColumn(1));
    EXPECT_EQ(order(), before);
    model.SetUserSort(true);
    model.sort(model.ViewColumn(1));
    EXPECT_EQ(order(), (std::vector<std::string>{"", "9", "10", "100", "abc"}));
    model.sort(0);  // the indicator sorts nothing
    EXPECT_EQ(order(), (std::vector<std::string>{"", "9", "10", "100", "abc"}));
}

TEST_F(GridModelTest, TheViewFollowsColumnMovesSettingsFocusAndSelection) {
    Fill();
    GridModel model(store, true);
    GridView view(model);
    view.resize(400, 300);
    store.SetCellText(top[1], 2, "c");
    store.MoveColumn(2, 0);  // C first: its cells move with it
    EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal).toString(), "C");
    EXPECT_EQ(Text(model, top[1], 0), "c");
    GridColumn hidden = store.Column(1);
    hidden.visible = false;
    store.SetColumn(1, hidden);
    GridColumn wide = store.Column(2);
    wide.width = 120;
    store.SetColumn(2, wide);
    EXPECT_TRUE(view.isColumnHidden(2));
    EXPECT_EQ(view.columnWidth(3), 120);
    EXPECT_FALSE(view.isColumnHidden(0));

    store.FocusAndSelect(top[2]);
    EXPECT_EQ(model.Node(view.currentIndex()), top[2]);
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
    // The user's click: the store's focus and selection follow.
    view.setCurrentIndex(model.IndexOf(kids[1], 1));
    EXPECT_EQ(store.FocusedRow(), kids[1]);
    EXPECT_EQ(store.SelectedCount(), 1);
    EXPECT_EQ(store.Selected(0), kids[1]);
    view.selectionModel()->select(model.IndexOf(top[0], 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(store.SelectedCount(), 2);
}

TEST_F(GridModelTest, TypingIntoACellStoresTheTypedText) {
    Fill();
    tovk::testing::QtMessageRecorder messages;
    GridModel model(store, true);
    GridView view(model);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    view.setFocus();
    view.setCurrentIndex(model.IndexOf(top[1], model.ViewColumn(1)));
    QTest::keyClick(&view, Qt::Key_F2);
    auto* editor = view.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "12.5");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits on Return through a queued call
    EXPECT_EQ(store.Cell(top[1], 1), GridCell(std::string("12.5")));
    // Only the grid takes its editor back: the row numbers beside it are no party.
    EXPECT_TRUE(messages.Containing("QAbstractItemView").isEmpty()) << messages.Messages().join('\n').toStdString();

    // The indicator stays at the left as a view of its own over the same rows and
    // selection: its rows line up with the grid's, and a click there picks the row.
    auto* indicator = view.findChild<QTreeView*>("indicator");
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->selectionModel(), view.selectionModel());
    EXPECT_FALSE(indicator->isColumnHidden(0));
    for (int c = 1; c < model.columnCount(); ++c) EXPECT_TRUE(indicator->isColumnHidden(c)) << c;
    const QModelIndex last = model.IndexOf(top[2], 0);
    EXPECT_EQ(indicator->visualRect(last), view.visualRect(last));
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {}, indicator->visualRect(last).center());
    EXPECT_EQ(store.FocusedRow(), top[2]);
    store.AddColumn(GridColumn{.name = "D", .caption = "D"});
    EXPECT_TRUE(indicator->isColumnHidden(model.ViewColumn(3)));

    GridModel plain(store, false);
    GridView without(plain);
    EXPECT_EQ(without.findChild<QTreeView*>("indicator"), nullptr);
}

// A grid of seven wide columns A..G (B hidden, D locked) and 30 rows, shown in a
// view narrower than its columns, with the keyboard focus.
class GridKeyboardTest : public GridModelTest {
protected:
    void SetUp() override {
        GridModelTest::SetUp();
        for (const char* n : {"D", "E", "F", "G"}) store.AddColumn(GridColumn{.name = n, .caption = n});
        for (int p = 0; p < store.ColumnCount(); ++p) {
            GridColumn c = store.Column(p);
            c.width = 150;
            c.visible = c.name != "B";
            c.locked = c.name == "D";
            store.SetColumn(p, c);
        }
        for (int i = 0; i < 30; ++i) {
            rows.push_back(store.AppendRow());
            for (int p = 0; p < store.ColumnCount(); ++p)
                store.SetCellText(rows.back(), p, store.Column(p).name + std::to_string(i));
        }
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        view.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.setCurrentIndex(model.IndexOf(rows[0], model.ViewColumn(0)));
    }
    // The current cell as "column name + row number" (its text at the start).
    std::string Current() const {
        const QModelIndex i = view.currentIndex();
        return store.Column(model.Position(i.column())).name + std::to_string(model.RowPosition(model.Node(i)));
    }
    // The current cell lies inside the viewport, clear of the row numbers at the left.
    bool CurrentInView() const {
        const QRect cell = view.visualRect(view.currentIndex());
        return cell.left() >= view.columnWidth(0) && view.viewport()->rect().contains(cell);
    }
    QWidget* Focus() { return tovk::testing::KeyTarget(&view); }

    QApplication& app = tovk::testing::TestApp();  // before the widgets
    std::vector<TreeNode> rows;
    GridModel model{store, true};
    GridView view{model};
};

TEST_F(GridKeyboardTest, KeysMoveTheCurrentCellOverHiddenColumnsAndTheViewFollows) {
    using tovk::testing::Press;
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* current;
    } steps[] = {
        {Qt::Key_Right, {}, "C0"},  // B is hidden
        {Qt::Key_Right, {}, "D0"},  // D takes no edits but can be current
        {Qt::Key_Left, {}, "C0"},
        {Qt::Key_End, {}, "G0"},
        {Qt::Key_Right, {}, "G0"},
        {Qt::Key_Tab, {}, "A1"},     // wraps to the next row
        {Qt::Key_Backtab, Qt::ShiftModifier, "G0"},  // and back
        {Qt::Key_Home, {}, "A0"},
        {Qt::Key_Left, {}, "A0"},
        {Qt::Key_Down, {}, "A1"},
        {Qt::Key_Return, {}, "A2"},  // Enter moves down, Shift+Enter up
        {Qt::Key_Return, Qt::ShiftModifier, "A1"},
        {Qt::Key_End, Qt::ControlModifier, "G29"},
        {Qt::Key_Home, Qt::ControlModifier, "A0"},
        {Qt::Key_Right, {}, "C0"},
        {Qt::Key_PageDown, {}, ""},  // some rows down, the column kept
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("after ") + QKeySequence(step.key | step.modifiers).toString().toStdString());
        Press(&view, step.key, step.modifiers);
        if (*step.current) {
            EXPECT_EQ(Current(), step.current);
        }
        EXPECT_TRUE(CurrentInView());
        EXPECT_EQ(store.FocusedRow(), model.Node(view.currentIndex()));
        EXPECT_EQ(store.SelectedCount(), 1);
    }
    EXPECT_EQ(Current().substr(0, 1), "C");
    EXPECT_GT(model.RowPosition(model.Node(view.currentIndex())), 3);
    // Tab at the grid's last cell stays there, in the grid.
    Press(&view, Qt::Key_End, Qt::ControlModifier);
    Press(&view, Qt::Key_Tab);
    EXPECT_EQ(Current(), "G29");
    EXPECT_EQ(QApplication::focusWidget(), &view);
    // A click on a row number makes the row's first cell current.
    auto* indicator = view.findChild<QTreeView*>("indicator");
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {}, indicator->visualRect(model.IndexOf(rows[29], 0)).center());
    EXPECT_EQ(Current(), "A29");
}

// The road of a cost engineer who types a code, Enter, seven times Right and a
// quantity: each text lands in the cell that was current when it was typed.
TEST_F(GridKeyboardTest, TypingEditsTheCurrentCellAndEnterCommitsAndMovesDown) {
    using tovk::testing::Press;
    using tovk::testing::Type;
    Type(&view, "500101");
    ASSERT_NE(qobject_cast<QLineEdit*>(Focus()), nullptr);
    Press(&view, Qt::Key_Return);
    EXPECT_EQ(store.CellText(rows[0], 0), "500101");
    EXPECT_EQ(Current(), "A1");
    for (int i = 0; i < 4; ++i) Press(&view, Qt::Key_Right);
    EXPECT_EQ(Current(), "F1");
    Type(&view, "1200");
    Press(&view, Qt::Key_Return);
    EXPECT_EQ(store.CellText(rows[1], 5), "1200");
    EXPECT_EQ(store.CellText(rows[1], 0), "A1");
    EXPECT_EQ(Current(), "F2");

    // Tab in an editor commits and moves right, without an editor.
    Type(&view, "x");
    Press(&view, Qt::Key_Tab);
    EXPECT_EQ(store.CellText(rows[2], 5), "x");
    EXPECT_EQ(Current(), "G2");
    EXPECT_EQ(Focus(), &view);  // no editor
    // Esc leaves the cell as it was; F2 edits it with the cursor at its end.
    Type(&view, "y");
    Press(&view, Qt::Key_Escape);
    EXPECT_EQ(store.CellText(rows[2], 6), "G2");
    Press(&view, Qt::Key_F2);
    Type(&view, "z");
    Press(&view, Qt::Key_Return);
    EXPECT_EQ(store.CellText(rows[2], 6), "G2z");
    // A cell that takes no edits takes no typing either, and the current cell stays.
    for (int i = 0; i < 3; ++i) Press(&view, Qt::Key_Left);
    EXPECT_EQ(Current(), "D3");
    Type(&view, "q");
    EXPECT_EQ(Focus(), &view);
    EXPECT_EQ(store.CellText(rows[3], 3), "D3");
    EXPECT_EQ(Current(), "D3");
    // Ctrl+V pastes into the current cell; Ctrl+C copies it.
    QApplication::clipboard()->setText("粘贴");
    Press(&view, Qt::Key_Left);
    Press(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(store.CellText(rows[3], 2), "粘贴");
    Press(&view, Qt::Key_Right);
    Press(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "D3");
}

// The two modes of the editor. Typing starts entry mode, where every arrow commits
// and moves the current cell; F2 or a double click starts edit mode, where the arrows
// move the text cursor; F2 or a click in an entry-mode editor switches it to edit
// mode. A click only makes a cell current.
TEST_F(GridKeyboardTest, TypingEntersAndArrowsMoveOnWhileF2AndDoubleClickEditInPlace) {
    using tovk::testing::Press;
    using tovk::testing::Type;
    // Entry mode: each arrow commits what was typed and moves.
    Type(&view, "500101003001");
    Press(&view, Qt::Key_Right);
    EXPECT_EQ(store.CellText(rows[0], 0), "500101003001");
    EXPECT_EQ(Current(), "C0");
    EXPECT_EQ(Focus(), &view);
    Type(&view, "8");
    Press(&view, Qt::Key_Left);
    EXPECT_EQ(store.CellText(rows[0], 2), "8");
    EXPECT_EQ(Current(), "A0");
    Type(&view, "x");
    Press(&view, Qt::Key_Down);
    EXPECT_EQ(store.CellText(rows[0], 0), "x");
    EXPECT_EQ(Current(), "A1");
    Type(&view, "y");
    Press(&view, Qt::Key_Up);
    EXPECT_EQ(store.CellText(rows[1], 0), "y");
    EXPECT_EQ(Current(), "A0");

    // Edit mode: the arrows move the text cursor; Enter commits and moves down.
    Press(&view, Qt::Key_F2);
    Type(&view, "z");
    Press(&view, Qt::Key_Left);
    Press(&view, Qt::Key_Left);
    Type(&view, "q");
    Press(&view, Qt::Key_Right);
    EXPECT_NE(qobject_cast<QLineEdit*>(Focus()), nullptr);
    Press(&view, Qt::Key_Return);
    EXPECT_EQ(store.CellText(rows[0], 0), "qxz");
    EXPECT_EQ(Current(), "A1");
    // F2 in entry mode switches to edit mode.
    Type(&view, "ab");
    Press(&view, Qt::Key_F2);
    Press(&view, Qt::Key_Left);
    Type(&view, "c");
    Press(&view, Qt::Key_Return);
    EXPECT_EQ(store.CellText(rows[1], 0), "acb");
    EXPECT_EQ(Current(), "A2");

    // A click makes a cell current, also a click on the current cell: no editor.
    auto centre = [&](int row, int position) {
        return view.visualRect(model.IndexOf(rows[static_cast<size_t>(row)], model.ViewColumn(position))).center();
    };
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(3, 2));
    EXPECT_EQ(Current(), "C3");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(3, 2));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(Focus(), &view);
    // A click in an entry-mode editor puts the cursor there: the arrows are its.
    Type(&view, "mn");
    auto* line = qobject_cast<QLineEdit*>(Focus());
    ASSERT_NE(line, nullptr);
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() - 4, line->height() / 2));
    Press(&view, Qt::Key_Left);
    EXPECT_EQ(Focus(), line);
    Press(&view, Qt::Key_Return);
    EXPECT_EQ(store.CellText(rows[3], 2), "mn");
    // A double click edits in place; Esc leaves the cell as it was.
    // (QTest's double click is the second click's event alone.)
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(4, 2));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre(4, 2));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, centre(4, 2));
    line = qobject_cast<QLineEdit*>(Focus());
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->hasSelectedText());
    Press(&view, Qt::Key_Left);
    Press(&view, Qt::Key_Right);
    EXPECT_EQ(Focus(), line);
    Press(&view, Qt::Key_Escape);
    EXPECT_EQ(store.CellText(rows[4], 2), "C4");
    EXPECT_EQ(Current(), "C4");

    // An input method's text (a Chinese name) starts entry mode as typing does; what
    // it composes before opens no editor, which would end the composition.
    QInputMethodEvent composing(QStringLiteral("tufang"), {});
    QApplication::sendEvent(&view, &composing);
    EXPECT_EQ(Focus(), &view);
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("土方开挖"));
    QApplication::sendEvent(&view, &composed);
    line = qobject_cast<QLineEdit*>(Focus());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("土方开挖"));
    Press(&view, Qt::Key_Right);
    EXPECT_EQ(store.CellText(rows[4], 2), "土方开挖");
    EXPECT_EQ(Current(), "D4");
}

// A block copied from a spreadsheet goes from the current cell rightwards over the
// visible columns and downwards; cells that take no edits are skipped; what has no
// cell to go into is left out, or goes into rows the grid adds; one message says it.
TEST_F(GridKeyboardTest, ABlockFillsCellsRightAndDownAndNamesWhatItLeftOut) {
    using tovk::testing::Press;
    tovk::testing::FakeInteraction ui;
    auto paste = [&](const char* text) {
        QApplication::clipboard()->setText(QString::fromUtf8(text));
        Press(&view, Qt::Key_V, Qt::ControlModifier);
    };
    view.setCurrentIndex(model.IndexOf(rows[0], model.ViewColumn(2)));
    paste("1\t2\t3\r\n4\t5\t6\r\n");
    EXPECT_EQ(store.CellText(rows[0], 2), "1");
    EXPECT_EQ(store.CellText(rows[0], 3), "D0");  // locked: skipped
    EXPECT_EQ(store.CellText(rows[0], 4), "3");
    EXPECT_EQ(store.CellText(rows[1], 2), "4");
    EXPECT_EQ(store.CellText(rows[1], 4), "6");
    EXPECT_EQ(store.CellText(rows[2], 2), "C2");
    EXPECT_EQ(Current(), "C0");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "粘贴的内容有以下部分没有照原样粘贴：\n· 单元格不能修改，没有粘贴：第1行【D】、第2行【D】");

    // Below the last row and right of the last column nothing goes without added rows.
    view.setCurrentIndex(model.IndexOf(rows[28], model.ViewColumn(5)));
    paste("a\tb\tc\nd\te\tf\ng\th\ti\n");
    EXPECT_EQ(store.CellText(rows[28], 5), "a");
    EXPECT_EQ(store.CellText(rows[28], 6), "b");
    EXPECT_EQ(store.CellText(rows[29], 5), "d");
    EXPECT_EQ(store.CellText(rows[29], 6), "e");
    EXPECT_EQ(store.RowCount(), 30);
    EXPECT_EQ(Current(), "F28");
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[1].text,
              "粘贴的内容有以下部分没有照原样粘贴：\n· 表格最后一行的下面还有1行，没有粘贴\n· 表格最后一列的右边还有1列，没有粘贴");
    // A grid that adds rows takes the rest into new rows; the current cell stays.
    model.SetAddRowsRule([&](int count) {
        std::vector<TreeNode> added;
        for (int i = 0; i < count; ++i) {
            added.push_back(store.AppendRow());
            store.SetCellText(added.back(), 0, "new");
            store.FocusAndSelect(added.back());
        }
        return added;
    });
    view.setCurrentIndex(model.IndexOf(rows[29], model.ViewColumn(6)));
    paste("x\r\ny\r\n\"z1\r\nz2\"\r\n");
    ASSERT_EQ(store.RowCount(), 32);
    EXPECT_EQ(store.CellText(rows[29], 6), "x");
    EXPECT_EQ(store.CellText(store.Child(nullptr, 30), 6), "y");
    EXPECT_EQ(store.CellText(store.Child(nullptr, 31), 6), "z1\r\nz2");
    EXPECT_EQ(store.CellText(store.Child(nullptr, 31), 0), "new");
    EXPECT_EQ(Current(), "G29");
    EXPECT_EQ(store.FocusedRow(), rows[29]);
    EXPECT_EQ(ui.Messages().size(), 2u);  // nothing left out
}

}  // namespace
