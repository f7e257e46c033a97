// The fee page with its catalogue, the navigation tree and the rich-text toolbars,
// driven as a user drives them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QCheckBox>
#include <QLineEdit>

#include <array>
#include <filesystem>
#include <tuple>

#include "data/base/ini_file.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/grid_template.h"
#include "data/gui/rtf.h"
#include "shell/document/child_pages.h"
#include "shell/document/childform.h"
#include "shell/excel/import_dialog.h"
#include "shell/excel/workbook/workbook.h"
#include "tests/shell/document/program_folder_test_base.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeInteraction;
using tovk::testing::TempDir;

namespace {

// Builds real TfrmChild windows over a temporary program folder and checks what their pages do
// with ini files, pictures, notes and workbooks placed there. The tests work through named widgets
// and grid columns, so renaming a widget, column or toolbar item breaks them. Order matters: files
// and the globals g_PrjAttri and g_MaintenanceMode are set before the call that reads them.
// Answers for file and colour dialogs are handed to FakeInteraction before the action that asks,
// and its recorded requests and messages are checked afterwards.
class ChildPagesTest : public tovk::testing::ProgramFolderTest {
protected:
    // Fee rows with the ids given, depth-first.
    static std::vector<TreeNode> FeeRows(TfrmChild& w, std::initializer_list<const char*> ids) {
        GridStore& s = *w.Store("DataViewflsz");
        std::vector<TreeNode> rows;
        for (const char* id : ids) {
            // The id cell ties a row to the catalogue: a row with "K2" takes its rates from the K2
            // keys. The returned nodes keep the order of the ids, so rows[0] belongs to the first
            // one.
            rows.push_back(s.AppendRow());
            s.SetCellText(rows.back(), s.FindColumnByName("CxTLCFLSZ_FLID"), id);
        }
        return rows;
    }
    // Looks the column up by name on each call and returns the text the grid holds; an empty
    // string means the row has no rate there.
    static std::string Cell(TfrmChild& w, TreeNode row, const char* column) {
        GridStore& s = *w.Store("DataViewflsz");
        return s.CellText(row, s.FindColumnByName(column));
    }
    // Returns the items in list order, so the comparisons check the order of the choices as well
    // as their names.
    static QStringList ItemsOf(TfrmChild& w, const char* box) {
        QStringList out;
        auto* b = w.findChild<QComboBox*>(box);
        for (int i = 0; i < b->count(); ++i) out << b->itemText(i);
        return out;
    }
    void WriteCatalogue() {
        // Three kinds of section: FlszItems holds the lists of the three boxes, 管理费 and 规费 hold
        // rates that depend on the row id alone, and the rest are named after a choice, with (上)
        // and (下) giving a nature two rates. In a list the comma ends an item, so "一类,二类," gives
        // two.
        WriteIni("费率设置.ini", {{"FlszItems", "工程性质", "枢纽,河道,引水"},  // "引水" has no comma: no item
                             {"FlszItems", "工程类别", "一类,二类,"},
                             {"FlszItems", "计税施工地区", "市区,"},
                             {"管理费", "K1", "9.5"},
                             {"规费", "K1", "3.8"},
                             {"规费", "K2", "3.6"},
                             {"枢纽(上)", "K1", "7"},
                             {"枢纽(下)", "K1", "5"},
                             {"河道(下)", "K1", "2"},  // no "河道(上)"
                             {"市区", "K1", "3.48"}});
    }

};

}  // namespace

// Loads the catalogue into two fee rows without restoring choices, then picks values in the boxes
// one at a time. K2 has an entry in 规费 only, so its row shows what happens to a row the other
// sections do not name.
TEST_F(ChildPagesTest, FeeCatalogueFillsChoicesAndRates) {
    WriteCatalogue();
    TfrmChild w;
    const auto rows = FeeRows(w, {"K1", "K2"});
    // The old value is set before the load because the catalogue has no rate for this column; a
    // cell that began empty could not show that the load clears it.
    w.Store("DataViewflsz")->SetCellText(rows[0], w.Store("DataViewflsz")->FindColumnByName("CxTLCFLSZ_LR"), "old");
    LoadFeeCatalogue(w, g_AppPath + "费率设置.ini", false);
    EXPECT_EQ(ItemsOf(w, "cbbgcxz"), (QStringList{"枢纽", "河道"}));
    EXPECT_EQ(ItemsOf(w, "cbbgclb"), (QStringList{"一类", "二类"}));
    EXPECT_EQ(ItemsOf(w, "cbbgcdq"), QStringList{"市区"});
    // Filling a box must not select its first item: with no stored choice the nature stays empty
    // until the user picks one.
    EXPECT_EQ(w.GetProjectNature(), "");
    EXPECT_EQ(Cell(w, rows[0], "CxTLCFLSZ_GLF"), "9.5");
    EXPECT_EQ(Cell(w, rows[1], "CxTLCFLSZ_GLF"), "");
    EXPECT_EQ(Cell(w, rows[1], "CxTLCFLSZ_GF"), "3.6");
    EXPECT_EQ(Cell(w, rows[0], "CxTLCFLSZ_LR"), "");  // a missing key empties the cell

    auto* nature = w.findChild<QComboBox*>("cbbgcxz");
    // One choice fills two columns, from two sections: 枢纽(上) gives K1 the 7 in CSFS and 枢纽(下) the
    // 5 in CSFX.
    nature->setCurrentText("枢纽");
    EXPECT_EQ(Cell(w, rows[0], "CxTLCFLSZ_CSFS"), "7");
    EXPECT_EQ(Cell(w, rows[0], "CxTLCFLSZ_CSFX"), "5");
    // 河道 has only a (下) section, so CSFX becomes 2 while CSFS must go from 7 to empty. Keeping the
    // 7 would leave a rate of the previous nature beside one of the new.
    nature->setCurrentText("河道");
    EXPECT_EQ(Cell(w, rows[0], "CxTLCFLSZ_CSFS"), "");
    EXPECT_EQ(Cell(w, rows[0], "CxTLCFLSZ_CSFX"), "2");
    w.findChild<QComboBox*>("cbbgcdq")->setCurrentText("市区");
    EXPECT_EQ(Cell(w, rows[0], "CxTLCFLSZ_SJ"), "3.48");
    EXPECT_EQ(Cell(w, rows[1], "CxTLCFLSZ_SJ"), "");
    w.findChild<QComboBox*>("cbbgclb")->setCurrentText("二类");  // changes no row
    EXPECT_EQ(w.GetProjectNature(), "河道");
    EXPECT_EQ(w.GetProjectCategory(), "二类");
    EXPECT_EQ(w.GetTaxArea(), "市区");
}

// Reopening a project selects its saved choices without running what a user's choice runs;
// otherwise catalogue rates would overwrite rates the project already stores.
TEST_F(ChildPagesTest, RestoredChoicesKeepTheStoredRates) {
    WriteCatalogue();
    // The saved tax area is under 施工地区, while the catalogue lists its choices under 计税施工地区; both
    // belong to the box cbbgcdq. The file is written before the window is built and the catalogue
    // loaded.
    WriteIni("FLSZ.ini", {{"费率设置", "工程性质", "枢纽"}, {"费率设置", "工程类别", "三类"}, {"费率设置", "施工地区", "市区"}});
    TfrmChild w;
    const auto rows = FeeRows(w, {"K1"});
    GridStore& s = *w.Store("DataViewflsz");
    // Both stored rates differ from the catalogue on purpose: 6.5 against 7 for 枢纽(上), and 3.1
    // against 3.48 for 市区. Had they been equal, a wrong refill would go unnoticed.
    s.SetCellText(rows[0], s.FindColumnByName("CxTLCFLSZ_CSFS"), "6.5");
    s.SetCellText(rows[0], s.FindColumnByName("CxTLCFLSZ_SJ"), "3.1");
    LoadFeeCatalogue(w, g_AppPath + "费率设置.ini", true);
    EXPECT_EQ(w.GetProjectNature(), "枢纽");
    EXPECT_EQ(w.GetProjectCategory(), "三类");  // not in the list: added
    EXPECT_EQ(ItemsOf(w, "cbbgclb"), (QStringList{"一类", "二类", "三类"}));
    EXPECT_EQ(w.GetTaxArea(), "市区");
    EXPECT_EQ(Cell(w, rows[0], "CxTLCFLSZ_CSFS"), "6.5");
    EXPECT_EQ(Cell(w, rows[0], "CxTLCFLSZ_SJ"), "3.1");

    // Without a catalogue nothing changes.
    TfrmChild bare;
    const auto kept = FeeRows(bare, {"K1"});
    LoadFeeCatalogue(bare, g_AppPath + "missing.ini", true);
    // FLSZ.ini still names 枢纽 here, and a stored choice outside the list is added when there is a
    // catalogue, as 三类 was. With the catalogue file missing not even that happens, so the box
    // stays empty.
    EXPECT_EQ(ItemsOf(bare, "cbbgcxz"), QStringList{});
    EXPECT_EQ(Cell(bare, kept[0], "CxTLCFLSZ_GLF"), "");
}

// Checks that the tree and the page control follow each other in both directions, and that at most
// one node carries the highlight. The nodes are addressed by child index below, so adding or
// moving a page shifts those numbers.
TEST_F(ChildPagesTest, NavigationTree) {
    // Hides the tab CxTSlxxm, which therefore gets no node. The test needs such a page further
    // down, where it is shown without a node to select.
    WriteIni("Config.ini", {{"ZbVisibel", "CxTSlxxm", "0"}});
    // The pictures must be in the program folder before the window lays itself out, or the icon
    // checks below have nothing to find.
    std::filesystem::copy(std::filesystem::path(TOVK_DIST_DIR) / "工程资源", dir / "工程资源");
    g_PrjAttri.ProjectName = "引水工程";
    TfrmChild w;
    w.ApplyLayout();
    w.ApplyLayout();  // built once
    QTreeWidget& tree = *w.VirTree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), "引水工程");
    EXPECT_TRUE(root->font(0).bold());
    QStringList nodes;
    for (int i = 0; i < root->childCount(); ++i) nodes << root->child(i)->text(0);
    // The order fixes the indices used from here on: 2 is 基本信息, 3 费率设置, 4 分类分项 and 7 工程汇总.
    EXPECT_EQ(nodes, (QStringList{"招标说明", "填表须知", "基本信息", "费率设置", "分类分项", "措施项目", "其他项目",
                                  "工程汇总", "工料分析", "风水电"}));
    EXPECT_EQ(root->child(0)->sizeHint(0).height(), 26);
    // The root's picture and the pages' picture of the program folder.
    EXPECT_FALSE(root->icon(0).isNull());
    for (int i = 0; i < root->childCount(); ++i) EXPECT_FALSE(root->child(i)->icon(0).isNull()) << i;
    // A QIcon's cacheKey identifies its contents: different keys mean the root has a picture of
    // its own, and equal keys mean two page nodes share one.
    EXPECT_NE(root->icon(0).cacheKey(), root->child(0)->icon(0).cacheKey());
    EXPECT_EQ(root->child(0)->icon(0).cacheKey(), root->child(1)->icon(0).cacheKey());
    // The page the window opens on, 基本信息, is highlighted from the start.
    EXPECT_EQ(tree.currentItem(), root->child(2));
    EXPECT_TRUE(root->child(2)->font(0).bold());
    EXPECT_EQ(root->child(2)->foreground(0).color(), QColor(Qt::blue));

    // Focusing a node shows its page and draws it bold, 13 points, blue.
    tree.setCurrentItem(root->child(3));
    EXPECT_EQ(w.CxPCMain()->currentWidget()->objectName(), "CxTSflsz");
    EXPECT_TRUE(root->child(3)->font(0).bold());
    EXPECT_EQ(root->child(3)->font(0).pointSize(), 13);
    EXPECT_EQ(root->child(3)->foreground(0).color(), QColor(Qt::blue));
    EXPECT_FALSE(root->child(2)->font(0).bold());
    tree.setCurrentItem(root->child(7));
    EXPECT_EQ(w.CxPCMain()->currentWidget()->objectName(), "CxTSgchz");
    // Moving on must undo each part of the highlight on the node left behind: bold goes off, 13
    // points return to 11 and blue returns to black.
    EXPECT_FALSE(root->child(3)->font(0).bold());
    EXPECT_EQ(root->child(3)->font(0).pointSize(), 11);
    EXPECT_EQ(root->child(3)->foreground(0).color(), QColor(Qt::black));

    // Navigate selects the node of the page it shows, and so does any other change
    // of the page; a page without a node (its tab hidden) highlights none.
    w.Navigate("FLSZ", 0);
    EXPECT_EQ(tree.currentItem(), root->child(3));
    w.CxPCMain()->setCurrentWidget(w.findChild<QWidget*>("CxTSfbfx"));
    EXPECT_EQ(tree.currentItem(), root->child(4));
    EXPECT_EQ(root->child(4)->foreground(0).color(), QColor(Qt::blue));
    EXPECT_EQ(root->child(3)->foreground(0).color(), QColor(Qt::black));
    // A page whose tab is hidden can still be made current from code. The tree then has no current
    // item, and the node highlighted before must lose its colour too.
    w.CxPCMain()->setCurrentWidget(w.findChild<QWidget*>("CxTSlxxm"));
    EXPECT_EQ(tree.currentItem(), nullptr);
    EXPECT_EQ(root->child(4)->foreground(0).color(), QColor(Qt::black));

    // Editing the project name in the basic information renames the root.
    GridStore& jbxx = *w.Store("DataViewjbxx");
    const TreeNode row = jbxx.AppendRow();
    // The row that holds the project name is known by this id in its CxTLCYyh cell, not by its
    // position.
    jbxx.SetCellText(row, jbxx.FindColumnByName("CxTLCYyh"), "JBXX_GCSX_GCMC");
    jbxx.SetCellText(row, jbxx.FindColumnByName("CxTLCContent"), "河道整治");
    // The text was set in the store and not typed, so the test calls the edit handler itself; the
    // handler carries the new name to the root node.
    w.DataViewjbxxEdited(row, jbxx.FindColumnByName("CxTLCContent"));
    EXPECT_EQ(root->text(0), "河道整治");
}

// Runs formatting through the toolbar and checks three things after it: the buttons show the
// format at the cursor, the exported RTF keeps the formats, and undo and redo work from the
// buttons and the keyboard alike.
TEST_F(ChildPagesTest, RichTextToolbarActsOnTheEditorAndFollowsIt) {
    FakeInteraction ui;
    TfrmChild w;
    auto* editor = w.findChild<QTextEdit*>("redtZMain");
    auto* bar = w.findChild<QToolBar*>("sptbxtlbrWordTools");
    auto item = [&](const char* name) {
        QAction* a = bar->findChild<QAction*>(name);
        EXPECT_TRUE(a) << name;
        return a;
    };
    EXPECT_FALSE(item("sptbxtm3")->isVisible());
    EXPECT_FALSE(item("sptbxtm4")->isVisible());

    editor->setPlainText("plain bold");
    // textCursor() returns a copy, so moving c changes nothing in the editor until setTextCursor
    // hands it back. That is why each move below is followed by that call.
    QTextCursor c = editor->textCursor();
    c.setPosition(6);
    // Positions 6 to 10 cover the word "bold". Bold applies to this selection only, while centring
    // applies to the whole paragraph.
    c.setPosition(10, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    item("SpTBold")->trigger();
    item("SpTCenter")->trigger();
    c.setPosition(8);
    editor->setTextCursor(c);
    EXPECT_TRUE(item("SpTBold")->isChecked());
    EXPECT_TRUE(item("SpTCenter")->isChecked());
    // The alignment buttons show one state between them: with the paragraph centred, left must be
    // off.
    EXPECT_FALSE(item("SpTLeft")->isChecked());
    c.setPosition(2);
    editor->setTextCursor(c);
    EXPECT_FALSE(item("SpTBold")->isChecked());

    // What the reports get carries the formats.
    QTextDocument back;
    // The RTF is read back into a fresh document, so the checks see what a reader of the notes
    // would get and not the editor's own state. Passing true to the getter gives plain text
    // instead.
    ASSERT_TRUE(ReadRtf(w.GetTenderNotes(false).rtf, back));
    EXPECT_EQ(back.toPlainText(), "plain bold");
    // The mask leaves only the horizontal flags, so a vertical flag in the alignment cannot spoil
    // the comparison.
    EXPECT_EQ(back.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTextCursor at(&back);
    at.setPosition(8);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(w.GetTenderNotes(true).text, "plain bold");

    // 撤消 undoes, 恢复 redoes.
    item("SpTUndo")->trigger();
    EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    item("SpTdo")->trigger();
    EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Ctrl+Y and Ctrl+Shift+Z redo as 恢复 does; not while the editor takes no edits.
    for (const QKeyCombination redo : {Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z}) {
        SCOPED_TRACE(QKeySequence(redo).toString().toStdString());
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        editor->setReadOnly(true);
        QTest::keyClick(editor, redo.key(), redo.keyboardModifiers());
        EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        editor->setReadOnly(false);
        QTest::keyClick(editor, redo.key(), redo.keyboardModifiers());
        EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }

    // The size box: a number sets the size, other text is refused with a message.
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    auto* size = bar->findChild<QComboBox*>("FontSize");
    ASSERT_TRUE(size);
    // The box acts on Return, not on each change of its text. The refused "abc" must appear in the
    // message, and a later valid number must still work.
    size->setEditText("abc");
    QTest::keyClick(size, Qt::Key_Return);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].text.find("abc"), std::string::npos);
    size->setEditText("20");
    QTest::keyClick(size, Qt::Key_Return);
    // Puts the cursor inside "plain", where the size was applied, so that the box has to show 20
    // because it follows the text.
    c.setPosition(3);
    editor->setTextCursor(c);
    EXPECT_EQ(editor->currentCharFormat().fontPointSize(), 20);
    EXPECT_EQ(size->currentText(), "20");

    // The other page's toolbar has its own names.
    auto* other = w.findChild<QToolBar*>("sptbxtlbr1");
    for (int k = 1; k <= 16; ++k) EXPECT_TRUE(other->findChild<QAction*>(QString("SpTBXItem%1").arg(k))) << k;
    EXPECT_TRUE(other->findChild<QComboBox*>("ComBFontStyle"));
    EXPECT_TRUE(other->findChild<QComboBox*>("SpEdFontSize"));
}

// The notes of a generated document are read-only outside maintenance mode, and so is
// every toolbar item that would change them; 保存 and 复制 stay. In maintenance mode
// the items work again.
TEST_F(ChildPagesTest, NotesToolbarFollowsTheEditorsReadOnlyState) {
    FakeInteraction ui;
    TfrmChild w;
    const struct {
        const char* editor;
        const char* toolbar;
        // Items that alter the text, its formats or its undo history, with opening a file among
        // them. They must be off whenever the editor is read-only, so a new item of this kind
        // belongs here.
        std::array<const char*, 12> changers;
        // Items that leave the text alone and so stay on in both states. Sort an item by what it
        // does and not by its name: SpTPast is in this group and SpTCip among the changers.
        std::array<const char*, 2> readers;
        std::array<const char*, 2> boxes;
    } pages[] = {
        {"redtZMain",
         "sptbxtlbrWordTools",
         {"SpTOpen", "SpTUndo", "SpTdo", "SpTCut", "SpTCip", "SpTBold", "SpTItalic", "SpTUnderline", "SpTColor",
          "SpTLeft", "SpTCenter", "SpTRight"},
         {"SpTSave", "SpTPast"},
         {"FontName", "FontSize"}},
        {"redtTMain",
         "sptbxtlbr1",
         {"SpTBXItem1", "SpTBXItem5", "SpTBXItem6", "SpTBXItem7", "SpTBXItem9", "SpTBXItem10", "SpTBXItem11",
          "SpTBXItem12", "SpTBXItem13", "SpTBXItem14", "SpTBXItem15", "SpTBXItem16"},
         {"SpTBXItem2", "SpTBXItem8"},
         {"ComBFontStyle", "SpEdFontSize"}},
    };
    g_PrjAttri.FormalFlag = "True";
    // The third pass repeats the first to show that leaving maintenance mode locks the editors and
    // items again, and not only that they start locked.
    for (const bool maintenance : {false, true, false}) {
        g_MaintenanceMode = maintenance;
        // The project flag and the mode are globals; this call carries them to the editors and
        // toolbars, so it has to come after they change.
        w.ApplyEditingState();
        for (const auto& page : pages) {
            SCOPED_TRACE(::testing::Message() << page.editor << (maintenance ? " in maintenance mode" : ""));
            auto* editor = w.findChild<QTextEdit*>(page.editor);
            auto* bar = w.findChild<QToolBar*>(page.toolbar);
            ASSERT_TRUE(editor && bar);
            EXPECT_EQ(editor->isReadOnly(), !maintenance);
            for (const char* name : page.changers) {
                QAction* a = bar->findChild<QAction*>(name);
                ASSERT_TRUE(a) << name;
                EXPECT_EQ(a->isEnabled(), maintenance) << name;
            }
            for (const char* name : page.boxes) EXPECT_EQ(bar->findChild<QComboBox*>(name)->isEnabled(), maintenance) << name;
            for (const char* name : page.readers) EXPECT_TRUE(bar->findChild<QAction*>(name)->isEnabled()) << name;

            // What a user clicks changes the text only when it takes edits.
            editor->setReadOnly(false);
            editor->setPlainText("工期一年");
            // Puts back the state the mode calls for before the items are triggered; the text had
            // to be the same at the start of each pass.
            editor->setReadOnly(!maintenance);
            // Cut, bold and the like need a selection; without one an unchanged text would prove
            // nothing.
            editor->selectAll();
            const QString before = editor->toHtml();
            const size_t dialogs = ui.FileDialogs().size();
            ui.AnswerFile((dir / "说明.rtf").string());
            // A disabled QAction ignores trigger(), so outside maintenance mode this loop must
            // have no effect at all.
            for (const char* name : page.changers) bar->findChild<QAction*>(name)->trigger();
            // Compares HTML and not plain text, because a change of weight, colour or alignment
            // leaves the words as they were. The two must be equal exactly when maintenance mode
            // is off.
            EXPECT_EQ(editor->toHtml() == before, !maintenance);
            // Counts from the number taken before the loop: in maintenance mode one file dialog is
            // added, by the open item, and otherwise none.
            EXPECT_EQ(ui.FileDialogs().size(), dialogs + (maintenance ? 1 : 0)) << "打开 asks for a file";
            ui.Clear();
        }
    }
}

// A page holding notes the reader refused takes no edits whatever the project's state:
// the items that change the text are off, 保存 stays, and 打开 follows whether the
// project lets its notes change (a generated document only in maintenance mode).
// Notes it can read make it an ordinary page of the state the project gives, with no
// way back to the explanation through 撤消.
TEST_F(ChildPagesTest, AHeldPageTakesNoEditsAndOpensWhenTheProjectAllows) {
    TfrmChild w;
    TNotesEditor& page = *w.FillNotesEditor();
    page.Hold("{\\rtf1 stored}", "文本太大，无法读取。");
    // A held page shows the explanation but still hands out the RTF it was given, unchanged.
    // Returning the shown text instead would replace the project's stored notes with the message.
    EXPECT_EQ(w.GetFillingNotes(false).rtf, "{\\rtf1 stored}");
    auto* bar = w.findChild<QToolBar*>("sptbxtlbr1");
    ASSERT_TRUE(bar);
    auto enabled = [bar](const char* name) { return bar->findChild<QAction*>(name)->isEnabled(); };
    const struct {
        const char* formal;
        bool maintenance;
        bool opens;
    } states[] = {{"", false, true}, {"True", false, false}, {"True", true, true}, {"True", false, false}};
    // The last state, a generated document outside maintenance mode, stays in force after the
    // loop, and the checks that follow Load rely on it.
    for (const auto& state : states) {
        SCOPED_TRACE(::testing::Message() << "formal " << state.formal << ", maintenance " << state.maintenance);
        g_PrjAttri.FormalFlag = state.formal;
        g_MaintenanceMode = state.maintenance;
        w.ApplyEditingState();
        EXPECT_TRUE(page.isReadOnly());
        // Opening is the one changing item that can be on while the page is read-only, since
        // loading another file is the way out of the held state.
        EXPECT_EQ(enabled("SpTBXItem1"), state.opens);
        for (const char* name : {"SpTBXItem5", "SpTBXItem7", "SpTBXItem9", "SpTBXItem10", "SpTBXItem13", "SpTBXItem14"})
            EXPECT_FALSE(enabled(name)) << name;
        EXPECT_FALSE(bar->findChild<QComboBox*>("SpEdFontSize")->isEnabled());
        EXPECT_TRUE(enabled("SpTBXItem2"));
    }

    ASSERT_TRUE(page.Load("new notes"));
    EXPECT_FALSE(page.Held());
    // Load ends the hold but does not unlock the page: read-only now comes from the project's
    // state alone, so the open item goes off with the others.
    EXPECT_TRUE(page.isReadOnly()) << "still a generated document outside maintenance mode";
    EXPECT_FALSE(enabled("SpTBXItem1"));
    g_MaintenanceMode = true;
    w.ApplyEditingState();
    EXPECT_FALSE(page.isReadOnly());
    EXPECT_TRUE(enabled("SpTBXItem10"));
    // Undo is tried only after the page takes edits, because a disabled item would leave the text
    // alone anyway. The text must stay "new notes", so the explanation is not in the undo history.
    bar->findChild<QAction*>("SpTBXItem5")->trigger();
    EXPECT_EQ(page.toPlainText(), QStringLiteral("new notes"));
    EXPECT_EQ(w.GetFillingNotes(true).text, "new notes");
    // From here the RTF is written from the document; the held original is no longer returned.
    EXPECT_EQ(w.GetFillingNotes(false).rtf, WriteRtf(*page.document()));
}

// Both notes editors start in the program's face and size, whatever the desktop's
// font is, and text typed into an empty one is stored in them.
TEST_F(ChildPagesTest, NotesStartInTheProgramsFaceAndSize) {
    TfrmChild w;
    for (auto [editorName, nameBox, sizeBox] :
         {std::tuple{"redtZMain", "FontName", "FontSize"}, std::tuple{"redtTMain", "ComBFontStyle", "SpEdFontSize"}}) {
        SCOPED_TRACE(editorName);
        auto* editor = w.findChild<QTextEdit*>(editorName);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->document()->defaultFont().family(), QStringLiteral("宋体"));
        EXPECT_DOUBLE_EQ(editor->document()->defaultFont().pointSizeF(), 10.5);
        EXPECT_EQ(w.findChild<QComboBox*>(nameBox)->currentText(), QStringLiteral("宋体"));
        EXPECT_EQ(w.findChild<QComboBox*>(sizeBox)->currentText(),
                  w.findChild<QComboBox*>("FontSize")->currentText());
    }
    auto* filling = w.FillNotesEditor();
    filling->setFocus();
    // Typed as key presses and not set as text, because the format given to the first characters
    // of an empty document is what is being checked.
    QTest::keyClicks(filling, "notes");
    const std::string rtf = w.GetFillingNotes(false).rtf;
    EXPECT_NE(rtf.find("\\'cb\\'ce\\'cc\\'e5"), std::string::npos) << rtf;  // 宋体 in GBK
    // RTF counts font sizes in half points, so 10.5 points are written as 21.
    EXPECT_NE(rtf.find("\\fs21"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("Sans"), std::string::npos) << rtf;
}

// The rich-text pages' save, open and colour ask through the interaction: the RTF
// dialogs in the program folder, the colour dialog on the text's colour.
TEST_F(ChildPagesTest, RichTextFileAndColourDialogs) {
    FakeInteraction ui;
    TfrmChild w;
    auto* editor = w.findChild<QTextEdit*>("redtZMain");
    auto* bar = w.findChild<QToolBar*>("sptbxtlbrWordTools");
    ASSERT_TRUE(editor && bar);
    const std::string file = (dir / "说明.rtf").string();
    editor->setPlainText("工期一年");
    ui.AnswerFile(file);
    bar->findChild<QAction*>("SpTSave")->trigger();
    ASSERT_TRUE(std::filesystem::exists(file));
    // Emptied before the open, so the text compared below can only come from the saved file.
    editor->clear();
    // Each dialog gets an answer of its own, so the same path is queued a second time for the
    // open.
    ui.AnswerFile(file);
    bar->findChild<QAction*>("SpTOpen")->trigger();
    EXPECT_EQ(editor->toPlainText().toStdString(), "工期一年");
    ASSERT_EQ(ui.FileDialogs().size(), 2u);
    for (const FileDialogRequest& asked : ui.FileDialogs()) {
        EXPECT_EQ(asked.folder, g_AppPath);
        ASSERT_EQ(asked.types.size(), 1u);
        EXPECT_EQ(asked.types[0].label, "*.rtf");
    }
    EXPECT_EQ(ui.FileDialogs()[0].caption, "请选择要保存的文件...");
    EXPECT_EQ(ui.FileDialogs()[0].kind, FileDialogKind::Save);
    EXPECT_EQ(ui.FileDialogs()[1].caption, "请选择要打开的文件...");
    EXPECT_EQ(ui.FileDialogs()[1].kind, FileDialogKind::Open);

    editor->selectAll();
    // The colours pass as 0xRRGGBB both ways: the text's blue (0, 0, 255) reaches the dialog as
    // 0x0000FF, and the answer 0xFF0000 comes back as red (255, 0, 0).
    editor->setTextColor(QColor(0x00, 0x00, 0xFF));
    ui.AnswerColor(0xFF0000);
    bar->findChild<QAction*>("SpTColor")->trigger();
    EXPECT_EQ(ui.ColorDialogs(), std::vector<Rgb>{0x0000FF});
    EXPECT_EQ(editor->textColor(), QColor(0xFF, 0x00, 0x00));
    // No answer is queued for this second request, which stands for a cancelled dialog.
    bar->findChild<QAction*>("SpTColor")->trigger();  // cancelled: unchanged
    EXPECT_EQ(editor->textColor(), QColor(0xFF, 0x00, 0x00));
}

// Exports the summary grid to a file and reads it back through the two buttons, with the id cell
// of a single row as the mark that shows the content survived.
TEST_F(ChildPagesTest, TemplateButtonsExportAndImportTheirGrid) {
    FakeInteraction ui;
    TfrmChild w;
    GridStore& summary = *w.Store("DataViewgchz");
    const TreeNode row = summary.AppendRow();
    summary.SetCellText(row, summary.FindColumnByName("CxTLCGchz_yyh"), "YSST_GCHZ_HJ");
    const auto file = dir / "模板数据" / "汇总.GCHZ";
    ui.AnswerFile(file.string());
    w.findChild<QPushButton*>("btnHZExport")->click();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(ui.Messages().back().text, "导出模板成功！");
    ASSERT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_EQ(ui.FileDialogs()[0].types.at(0).label, "*.GCHZ");

    // Emptied so that the row found afterwards must come from the template; a count of one also
    // shows that it is added only once.
    summary.Clear();
    ui.AnswerFile(file.string());
    w.findChild<QPushButton*>("btnHZImport")->click();
    EXPECT_EQ(ui.Messages().back().text, "模板导入成功");
    ASSERT_EQ(summary.RowCount(), 1);
    EXPECT_EQ(summary.CellText(summary.FirstRow(), summary.FindColumnByName("CxTLCGchz_yyh")), "YSST_GCHZ_HJ");
}

// Takes a small workbook through the real import dialog into the bill grid. FakeInteraction does
// not stand in for that dialog, so the test works its controls directly.
TEST_F(ChildPagesTest, ExcelImportButtonReplacesTheBillPart) {
    FakeInteraction ui;
    const auto book = dir / "bill.xlsx";
    {
        // The inner block ends the writer's life before the dialog opens the same file. The rows
        // fill columns A to C only, with the code first and the name third.
        XlsxWriter x(book, "清单", false);
        x.Text(0, 0, "500101001001");
        x.Text(0, 1, "8");
        x.Text(0, 2, "土方开挖");
        x.Text(1, 0, "500101001002");
        x.Text(1, 1, "8");
        x.Text(1, 2, "石方开挖");
        ASSERT_TRUE(x.Finish());
    }
    TfrmChild w;
    w.InitData("");
    w.ApplyLayout();
    w.LoadAll();
    // The click on the import button does not return until the modal dialog closes, so the work on
    // the dialog is queued first and runs inside the dialog's own event loop. Queued after the
    // click, it would never run.
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<TImportData*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->OpenWorkbookFile(QString::fromStdString(book.string()));
        // Rows are counted from 1 here but from 0 in the writer, so "1" takes in the sheet's first
        // row and both items are imported.
        d->edtStart->setText("1");
        const char* columns[] = {"A", "B", "C", "D", "E", "F", "G"};
        // Gives the seven fields the columns A to G in order; D to G are empty in this workbook.
        for (int f = 0; f < 7; ++f) d->CxColumn->topLevelItem(f)->setText(1, columns[f]);
        d->chkqd->setChecked(true);
        d->btnOk->click();
    });
    w.findChild<QPushButton*>("btnJZImport")->click();
    GridStore& bills = *w.Store("DataViewJZGC");
    ASSERT_EQ(bills.RowCount(), 2);
    // The table holds both rows as well as the grid, although the test calls no save after the
    // import.
    EXPECT_EQ(w.Data()->JZGC().Count(), 2);
    int name = bills.FindColumnByName("CxTLCJzgc_Name");
    EXPECT_EQ(bills.CellText(bills.FirstRow(), name), "土方开挖");
}
