/*
 * Behaviour is attached here to the widgets of an already built project window: fee choices,
 * navigation tree, template and Excel buttons, and the rich-text toolbars. Widgets and grids are
 * found by name, and the handlers keep pointers to the window, grid or editor they act on. Where
 * code sets a control itself, signals are blocked or a signal is used that only the user raises,
 * so showing a value does not count as choosing it. The tree and the tabs are matched by caption,
 * so they steer each other without sharing indexes.
 */
#include "shell/document/child_pages.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QFontDatabase>
#include <QIcon>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <fstream>
#include <iterator>
#include <vector>

#include "data/base/atomic_file.h"
#include "data/base/ini_file.h"
#include "data/globals.h"
#include "data/save_grids.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/user_interaction.h"
#include "shell/document/childform.h"
#include "shell/document/notes_editor.h"
#include "shell/excel/excel_export.h"
#include "shell/excel/grid_templates.h"
#include "shell/excel/import_dialog.h"
#include "data/database.h"
#include "data/work_folder.h"

namespace tovk {

namespace {

// ---- fee page ----

constexpr const char* kNatureBox = "cbbgcxz";
// This box is filled and restored like the other two, but ConnectFeeChoices gives it no handler:
// choosing a category rewrites no fee column.
constexpr const char* kCategoryBox = "cbbgclb";
constexpr const char* kAreaBox = "cbbgcdq";

// Gives null when the window has no combo box of that name. The callers here use the result
// directly, so the three fee boxes must exist before the fee functions run.
QComboBox* Box(TfrmChild& w, const char* name) { return w.findChild<QComboBox*>(name); }

// The items of a comma-ended list: text after the last comma is no item.
QStringList Items(const std::string& list) {
    // "A,B," gives A and B, while "A,B" gives only A, and an empty list gives no items. The
    // catalogue's lists must therefore end in a comma for the last entry to appear.
    QStringList out;
    size_t start = 0;
    for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
        out << ToQString(list.substr(start, comma - start));
    return out;
}

// Sets the column of every fee row (depth-first) from section[fee id]; a missing key
// empties the cell.
void FillFeeColumn(TfrmChild& w, const IniFile& catalogue, const std::string& section, const char* column) {
    GridStore* store = w.Store("DataViewflsz");
    if (!store) return;
    const int c = store->FindColumnByName(column);
    // The cell of this column is the key looked up in the section: a row whose id is 12 receives
    // the value stored under key 12. Without either column the grid is left as it was.
    const int id = store->FindColumnByName("CxTLCFLSZ_FLID");
    if (c < 0 || id < 0) return;
    const TreeListUpdate update(*store);
    for (TreeNode row = store->FirstRow(); row; row = store->NextRow(row))
        store->SetCellText(row, c, catalogue.ReadString(section, store->CellText(row, id), ""));
}

// Opens the catalogue anew for each changed choice. LoadFeeCatalogue gets its path from the caller
// instead, so both must mean the same file if the offered names are to match the sections read
// here.
IniFile Catalogue() { return IniFile(g_AppPath + "费率设置.ini"); }

// One choice fills two columns from two sections, the chosen text followed by (上) and by (下). An
// empty text, as after clearing the selection, returns early and keeps the present values; going
// on would look up sections without a name and empty the cells.
void NatureChanged(TfrmChild& w, const QString& nature) {
    if (nature.isEmpty()) return;
    const IniFile catalogue = Catalogue();
    FillFeeColumn(w, catalogue, ToUtf8(nature) + "(上)", "CxTLCFLSZ_CSFS");
    FillFeeColumn(w, catalogue, ToUtf8(nature) + "(下)", "CxTLCFLSZ_CSFX");
}

// The area text is itself the section name. As with the nature, an empty choice keeps the column.
void AreaChanged(TfrmChild& w, const QString& area) {
    if (area.isEmpty()) return;
    FillFeeColumn(w, Catalogue(), ToUtf8(area), "CxTLCFLSZ_SJ");
}

// Shows a saved choice without running its change handler, so the fee columns are not refilled. A
// text that the catalogue no longer lists is added, so the saved choice is still shown. An empty
// text is not added, and findText then normally gives -1, which means no selection.
void Restore(QComboBox* box, const std::string& text) {
    const QString t = ToQString(text);
    const QSignalBlocker quiet(box);
    if (!t.isEmpty() && box->findText(t) < 0) box->addItem(t);
    box->setCurrentIndex(box->findText(t));
}

// ---- navigation tree ----

void Paint(QTreeWidgetItem* item, bool focused) {
    // The tree reports null for the previous item on the first selection and for the current item
    // when the selection is cleared.
    if (!item) return;
    QFont f = item->font(0);
    f.setPointSize(focused ? 13 : 11);
    // An item without a parent, the root, stays bold; a page node is bold only while focused. The
    // item must therefore already hang under its parent when it is painted.
    f.setBold(focused || !item->parent());
    item->setFont(0, f);
    item->setForeground(0, focused ? QBrush(Qt::blue) : QBrush(Qt::black));
}

// The node has no owner yet; the caller must add it to the tree or to another node, which then
// deletes it.
QTreeWidgetItem* NewNode(const QString& text, const QIcon& picture) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setSizeHint(0, QSize(0, 26));
    item->setIcon(0, picture);
    return item;
}

// A missing picture file gives an empty icon, and the node simply shows its text.
QIcon TreePicture(const char* file) {
    const QString path = ToQString(g_AppPath + "工程资源/" + file);
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

// ---- rich text ----

struct ToolNames {
    // One builder serves both rich-text pages; only the object names of the items differ. The two
    // tables below fill these fields by position, so a field added or moved here has to be matched
    // in both.
    const char *open, *save, *preview, *print, *undo, *redo, *cut, *copy, *paste, *bold, *italic, *underline,
        *fontName, *fontSize, *color, *left, *center, *right;
};

// Position decides what an item does, not its name: here the copy item is called SpTPast and the
// paste item SpTCip.
constexpr ToolNames kTenderTools{"SpTOpen",   "SpTSave",    "sptbxtm3", "sptbxtm4",     "SpTUndo", "SpTdo",
                                 "SpTCut",    "SpTPast",    "SpTCip",   "SpTBold",      "SpTItalic",
                                 "SpTUnderline", "FontName", "FontSize", "SpTColor", "SpTLeft", "SpTCenter",
                                 "SpTRight"};
constexpr ToolNames kFillingTools{"SpTBXItem1",  "SpTBXItem2",  "SpTBXItem3",    "SpTBXItem4",   "SpTBXItem5",
                                  "SpTBXItem6",  "SpTBXItem7",  "SpTBXItem8",    "SpTBXItem9",   "SpTBXItem10",
                                  "SpTBXItem11", "SpTBXItem12", "ComBFontStyle", "SpEdFontSize", "SpTBXItem13",
                                  "SpTBXItem14", "SpTBXItem15", "SpTBXItem16"};

// The toolbar creates and owns the action; the returned pointer is only for wiring it up.
QAction* Item(QToolBar& bar, const char* name, const char* caption, bool checkable = false) {
    QAction* a = bar.addAction(ToQString(caption));
    a->setObjectName(name);
    a->setCheckable(checkable);
    return a;
}

// Merging changes only the properties set in f, so making text bold keeps its font and colour.
// Focus goes back to the editor so that typing can continue after a click on the toolbar.
void MergeFormat(QTextEdit& editor, const QTextCharFormat& f) {
    editor.mergeCurrentCharFormat(f);
    editor.setFocus();
}

// The dialogs of the rich-text pages, in the program folder.
FileDialogRequest RtfDialog(FileDialogKind kind, std::string caption) {
    FileDialogRequest dialog;
    dialog.kind = kind;
    dialog.caption = std::move(caption);
    dialog.folder = g_AppPath;
    dialog.types = {{"*.rtf", {"rtf"}}};
    dialog.confirmOverwrite = true;
    return dialog;
}

void OpenRtf(TNotesEditor& editor) {
    const std::string file = ChooseFile(RtfDialog(FileDialogKind::Open, "请选择要打开的文件..."));
    if (file.empty()) return;
    // Binary mode hands the bytes to Load as they are in the file, without line-end translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ShowInfo("无法打开文件[" + file + "]");
        return;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::string error;
    if (!editor.Load(bytes, &error)) {
        ShowInfo(error);
        return;
    }
    editor.setFocus();
}

// Enables the toolbar items that change an editor's text exactly while the editor
// takes edits, and its 打开 while the project lets the notes change, now and
// whenever either changes.
class EditStateFollower final : public QObject {
public:
    // The editor is the parent, so the follower is deleted with it and needs no other owner. The
    // actions and widgets are plain pointers and must exist for as long as the editor's state can
    // change.
    EditStateFollower(TNotesEditor& editor, QAction* open, std::vector<QAction*> actions,
                      std::vector<QWidget*> widgets)
        : QObject(&editor), editor_(editor), open_(open), actions_(std::move(actions)), widgets_(std::move(widgets)) {
        editor.installEventFilter(this);
        connect(&editor, &TNotesEditor::editStateChanged, this, [this] { Follow(); });
        Follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only a look at the event: returning false lets the editor handle it as usual.
        if (watched == &editor_ && event->type() == QEvent::ReadOnlyChange) Follow();
        return false;
    }

private:
    void Follow() {
        const bool editable = !editor_.isReadOnly();
        for (QAction* a : actions_) a->setEnabled(editable);
        for (QWidget* w : widgets_) w->setEnabled(editable);
        // Opening has a wider condition than the other items. On a read-only editor it stays
        // enabled if Held() and Editable() are both true, although typing, pasting and formatting
        // are disabled.
        open_->setEnabled(editable || (editor_.Held() && editor_.Editable()));
    }

    TNotesEditor& editor_;
    QAction* open_;
    std::vector<QAction*> actions_;
    std::vector<QWidget*> widgets_;
};

void SaveRtf(const TNotesEditor& editor) {
    const std::string file = ChooseFile(RtfDialog(FileDialogKind::Save, "请选择要保存的文件..."));
    if (file.empty()) return;
    std::string error;
    if (!WriteFileAtomic(file, editor.Rtf(), &error)) ShowInfo(error);
}

}  // namespace

// Fills the three boxes, then the columns that depend on the fee id alone, and last the saved
// choices. If the catalogue is not loaded it returns before all of this, so even saved choices are
// not shown. Items are appended, so a second call on the same window would list them twice.
void LoadFeeCatalogue(TfrmChild& w, const std::string& catalogueFile, bool restore) {
    const IniFile catalogue(catalogueFile);
    if (!catalogue.Loaded()) return;
    for (auto [box, key] : {std::pair{kNatureBox, "工程性质"}, std::pair{kCategoryBox, "工程类别"},
                            std::pair{kAreaBox, "计税施工地区"}}) {
        QComboBox* b = Box(w, box);
        // A combo box selects its first item when an empty list is filled. Blocking signals keeps
        // that from reaching a handler as a choice, and index -1 then takes the selection back.
        const QSignalBlocker quiet(b);
        b->addItems(Items(catalogue.ReadString("FlszItems", key, "")));
        b->setCurrentIndex(-1);
    }
    FillFeeColumn(w, catalogue, "管理费", "CxTLCFLSZ_GLF");
    FillFeeColumn(w, catalogue, "规费", "CxTLCFLSZ_GF");
    FillFeeColumn(w, catalogue, "利润", "CxTLCFLSZ_LR");
    if (!restore) return;
    // Restoring comes after the lists are filled because Restore searches them; done earlier, it
    // would add each saved text as an extra item. The columns that follow nature and area are not
    // written here.
    const IniFile stored(WorkFolder::Current().Path(WorkFile::FeeChoices));
    Restore(Box(w, kNatureBox), stored.ReadString(kFeeSection, kFeeNatureKey, ""));
    Restore(Box(w, kCategoryBox), stored.ReadString(kFeeSection, kFeeCategoryKey, ""));
    Restore(Box(w, kAreaBox), stored.ReadString(kFeeSection, kFeeAreaKey, ""));
}

void ConnectFeeChoices(TfrmChild& w) {
    ConnectGuarded(Box(w, kNatureBox), &QComboBox::currentTextChanged, &w, "NatureChanged",
                   [&w](const QString& text) { NatureChanged(w, text); });
    ConnectGuarded(Box(w, kAreaBox), &QComboBox::currentTextChanged, &w, "AreaChanged",
                   [&w](const QString& text) { AreaChanged(w, text); });
}

void BuildNavigationTree(TfrmChild& w) {
    QTreeWidget* tree = w.VirTree();
    QTabWidget* pages = w.CxPCMain();
    // A tree that already has its root is left alone, which also keeps the connections below from
    // being made twice.
    if (tree->topLevelItemCount() > 0) return;
    tree->setUpdatesEnabled(false);
    tree->setUniformRowHeights(true);
    QTreeWidgetItem* root = NewNode(ToQString(g_PrjAttri.ProjectName), TreePicture(kTreeRootPicture));
    const QIcon page = TreePicture(kTreePagePicture);
    // Tabs hidden at this moment get no node, so tab visibility must be settled before the tree is
    // built.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i)) root->addChild(NewNode(pages->tabText(i), page));
    tree->addTopLevelItem(root);
    Paint(root, false);
    // Painted only after addChild: without a parent, a page node would be taken for the root and
    // made bold.
    for (int i = 0; i < root->childCount(); ++i) Paint(root->child(i), false);
    root->setExpanded(true);
    tree->setUpdatesEnabled(true);

    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [pages](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         Paint(previous, false);
                         Paint(current, true);
                         // The root is highlighted but leads to no page. Pages are found by
                         // caption because hidden tabs shift the numbering: with tab 1 of 0, 1, 2
                         // hidden, node 1 belongs to tab 2. If two tabs shared a caption, the
                         // first would open.
                         if (!current || !current->parent()) return;
                         for (int i = 0; i < pages->count(); ++i)
                             if (pages->tabText(i) == current->text(0)) {
                                 pages->setCurrentIndex(i);
                                 break;
                             }
                     });
    QObject::connect(&w, &TfrmChild::projectRenamed, tree, [root](const QString& name) { root->setText(0, name); });
    // The page the window opens on is the highlighted node from the start.
    SelectNavigationNode(w);
}

// The way back from page to node. Setting the current item runs the tree's handler, which selects
// the page that is already current, so the two directions do not chase each other.
void SelectNavigationNode(TfrmChild& w) {
    QTreeWidget* tree = w.VirTree();
    QTabWidget* pages = w.CxPCMain();
    if (tree->topLevelItemCount() == 0 || pages->currentIndex() < 0) return;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    const QString caption = pages->tabText(pages->currentIndex());
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == caption) {
            tree->setCurrentItem(root->child(i));
            return;
        }
    // A page without a node (its tab hidden after the tree was built): no node is
    // highlighted rather than another page's.
    tree->setCurrentItem(nullptr);
}

void ConnectTemplateButtons(TfrmChild& w) {
    struct Buttons {
        const char* grid;
        const char* extension;
        const char* exportButton;
        const char* importButton;
    };
    static constexpr Buttons kButtons[] = {
        {"DataViewjbxx", "JBXX", "btn1", "btn2"},          {"DataViewflsz", "FL", "btnFLExport", "btnFLImport"},
        {"DataViewgchz", "GCHZ", "btnHZExport", "btnHZImport"}, {"DataViewqtxm", "QTXM", "btnQTExport", "btnQTImport"},
        {"DataViewlxxm", "LXXM", "btnLXExport", "btnLXImport"}, {"DataViewFDJ", "FDJ", "btnFDJExport", "btnFDJImport"},
    };
    for (const Buttons& b : kButtons) {
        GridStore* store = w.Store(b.grid);
        auto* exportButton = w.findChild<QPushButton*>(b.exportButton);
        auto* importButton = w.findChild<QPushButton*>(b.importButton);
        // A page without the grid or either button is skipped, and the remaining pages are still
        // connected.
        if (!store || !exportButton || !importButton) continue;
        const std::string extension = b.extension;
        ConnectGuarded(exportButton, &QPushButton::clicked, &w, "ExportGridTemplate", [store, extension] {
            ExportGridTemplate(*store, g_AppPath + "模板数据", extension);
        });
        ConnectGuarded(importButton, &QPushButton::clicked, &w, "ImportGridTemplate", [store, extension] {
            ImportGridTemplate(*store, g_AppPath + "模板数据", extension);
        });
    }
}

void ConnectExcelExportButtons(TfrmChild& w) {
    for (auto [grid, button] : {std::pair{"DataViewJZGC", "btnJZeXPORT"}, std::pair{"DataViewJDGC", "btnJDExport"},
                                std::pair{"DataViewJSGC", "btnJSExport"}, std::pair{"DataViewCSXM", "btnFDJCSExport"}}) {
        GridStore* store = w.Store(grid);
        auto* b = w.findChild<QPushButton*>(button);
        if (!store || !b) continue;
        ConnectGuarded(b, &QPushButton::clicked, &w, "ExportGridToExcel", [store] { ExportGridToExcel(*store); });
    }
}

void ConnectExcelImportButtons(TfrmChild& w) {
    struct Part {
        const char* grid;
        const char* button;
        TFBFXDataList& (TYQDataBase::*table)();
    };
    // The table is kept as a member function pointer because the database object is only known
    // when the button is clicked.
    static const Part kParts[] = {{"DataViewJZGC", "btnJZImport", &TYQDataBase::JZGC},
                                  {"DataViewJDGC", "btnJDImport", &TYQDataBase::JDGC},
                                  {"DataViewJSGC", "btnJSImport", &TYQDataBase::JSGC},
                                  {"DataViewCSXM", "btnFDJCSImport", &TYQDataBase::CSXM}};
    for (const Part& p : kParts) {
        auto* b = w.findChild<QPushButton*>(p.button);
        if (!b) continue;
        ConnectGuarded(b, &QPushButton::clicked, &w, "ImportGridFromExcel", [&w, p] {
            // Control and data are looked up at each click, so the handler works with whatever the
            // window holds then, and does nothing if either is null.
            TDataControl* control = w.Control(p.grid);
            if (!w.Data() || !control) return;
            try {
                // The import works on the table and reloads the grid afterwards through the
                // callback, so this step has to come first. A false result or an exception ends
                // the click before the import starts.
                if (!SaveGridsFirst(w)) return;
            } catch (const std::exception& e) {
                ShowInfo(e.what());
                return;
            }
            ImportGridFromExcel((w.Data()->*p.table)(), g_SetInfo.TenderSide, [control] { control->LoadToGrid(); }, &w);
        });
    }
}

void BuildRichTextTools(QToolBar& bar, TNotesEditor& editor, bool tender) {
    const ToolNames& n = tender ? kTenderTools : kFillingTools;
    // The items that change the text; 保存 and 复制 only read it. 打开 replaces it.
    std::vector<QAction*> changers;
    QAction* open = Item(bar, n.open, "打开");
    ConnectGuarded(open, &QAction::triggered, &editor, "OpenRtf", [&editor] { OpenRtf(editor); });
    ConnectGuarded(Item(bar, n.save, "保存"), &QAction::triggered, &editor, "SaveRtf",
                   [&editor] { SaveRtf(editor); });
    // Preview and print are created under their names but stay hidden and have no handler.
    Item(bar, n.preview, "浏览")->setVisible(false);
    Item(bar, n.print, "打印")->setVisible(false);
    bar.addSeparator();
    QAction* undo = Item(bar, n.undo, "撤消");
    QAction* redo = Item(bar, n.redo, "恢复");
    QAction* cut = Item(bar, n.cut, "剪切");
    QAction* copy = Item(bar, n.copy, "复制");
    QAction* paste = Item(bar, n.paste, "粘贴");
    QObject::connect(undo, &QAction::triggered, &editor, &QTextEdit::undo);
    QObject::connect(redo, &QAction::triggered, &editor, &QTextEdit::redo);
    QObject::connect(cut, &QAction::triggered, &editor, &QTextEdit::cut);
    QObject::connect(copy, &QAction::triggered, &editor, &QTextEdit::copy);
    QObject::connect(paste, &QAction::triggered, &editor, &QTextEdit::paste);
    changers.insert(changers.end(), {undo, redo, cut, paste});
    bar.addSeparator();
    QAction* bold = Item(bar, n.bold, "加粗", true);
    QAction* italic = Item(bar, n.italic, "斜体", true);
    QAction* underline = Item(bar, n.underline, "下划线", true);
    changers.insert(changers.end(), {bold, italic, underline});
    // The item is checkable, so triggered passes its new state: true sets bold, false goes back to
    // normal weight.
    QObject::connect(bold, &QAction::triggered, &editor, [&editor](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        MergeFormat(editor, f);
    });
    QObject::connect(italic, &QAction::triggered, &editor, [&editor](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        MergeFormat(editor, f);
    });
    QObject::connect(underline, &QAction::triggered, &editor, [&editor](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        MergeFormat(editor, f);
    });

    auto* fontName = new QComboBox(&bar);
    fontName->setObjectName(n.fontName);
    fontName->setEditable(true);
    fontName->addItems(QFontDatabase::families());
    fontName->setMinimumContentsLength(10);
    bar.addWidget(fontName);
    // textActivated comes from the user's choice, not from setEditText. That lets the toolbar show
    // the font at the cursor without applying it to the text.
    QObject::connect(fontName, &QComboBox::textActivated, &editor, [&editor](const QString& family) {
        QTextCharFormat f;
        f.setFontFamilies(QStringList{family});
        MergeFormat(editor, f);
    });
    auto* fontSize = new QComboBox(&bar);
    fontSize->setObjectName(n.fontSize);
    fontSize->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) fontSize->addItem(QString::number(s));
    bar.addWidget(fontSize);
    QObject::connect(fontSize, &QComboBox::textActivated, &editor, [&editor](const QString& text) {
        RunGuarded("FontSize", [&] {
            bool ok = false;
            // The box is editable, so any text can arrive. " 12 " is accepted as 12; "10.5", "abc"
            // and "0" bring the message and leave the format alone.
            const int size = text.trimmed().toInt(&ok);
            if (!ok || size <= 0) {
                ShowInfo("“" + ToUtf8(text) + "”不是有效的字号");
                return;
            }
            QTextCharFormat f;
            f.setFontPointSize(size);
            MergeFormat(editor, f);
        });
    });
    QAction* color = Item(bar, n.color, "颜色");
    changers.push_back(color);
    QObject::connect(color, &QAction::triggered, &editor, [&editor] {
        // The mask drops the alpha byte of Qt's colour value, so opaque red 0xFFFF0000 is passed
        // as 0x00FF0000. On the way back QColor ignores alpha and makes the colour opaque.
        const std::optional<Rgb> c = ChooseColor(static_cast<Rgb>(editor.textColor().rgb() & 0xFFFFFF));
        if (!c) return;
        QTextCharFormat f;
        f.setForeground(QColor(static_cast<QRgb>(*c)));
        MergeFormat(editor, f);
    });
    bar.addSeparator();
    auto* group = new QActionGroup(&bar);
    group->setExclusive(true);
    const std::pair<const char*, Qt::Alignment> aligns[] = {
        {n.left, Qt::AlignLeft}, {n.center, Qt::AlignHCenter}, {n.right, Qt::AlignRight}};
    const char* captions[] = {"左对齐", "居中", "右对齐"};
    QAction* alignItems[3];
    for (int k = 0; k < 3; ++k) {
        QAction* a = Item(bar, aligns[k].first, captions[k], true);
        group->addAction(a);
        alignItems[k] = a;
        changers.push_back(a);
        const Qt::Alignment align = aligns[k].second;
        // triggered is not raised by setChecked, so checking an item to follow the cursor does not
        // realign the paragraph.
        QObject::connect(a, &QAction::triggered, &editor, [&editor, align] {
            editor.setAlignment(align);
            editor.setFocus();
        });
    }

    // The toolbar follows the text at the cursor.
    auto follow = [&editor, bold, italic, underline, fontName, fontSize, alignItems] {
        const QTextCharFormat f = editor.currentCharFormat();
        bold->setChecked(f.fontWeight() >= QFont::Bold);
        italic->setChecked(f.fontItalic());
        underline->setChecked(f.fontUnderline());
        // What the text does not set itself comes from the editor's own face and size.
        const QFont font = f.font().resolve(editor.document()->defaultFont());
        const QStringList families = f.fontFamilies().toStringList();
        fontName->setEditText(families.isEmpty() ? font.family() : families.front());
        // A point size of 0 means the text sets none. The number is rounded for display only: 10.5
        // shows as 11 and the text keeps 10.5 until a size is activated.
        const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : font.pointSizeF();
        fontSize->setEditText(QString::number(qRound(pt)));
        const Qt::Alignment a = editor.alignment() & Qt::AlignHorizontal_Mask;
        // The indexes follow the order of aligns: 0 left, 1 centre, 2 right. Anything else, such
        // as justified text, shows as left.
        alignItems[(a & Qt::AlignHCenter) ? 1 : (a & Qt::AlignRight) ? 2 : 0]->setChecked(true);
    };
    QObject::connect(&editor, &QTextEdit::currentCharFormatChanged, &bar, follow);
    // Needed besides the format signal, because moving to a paragraph with another alignment may
    // leave the character format the same.
    QObject::connect(&editor, &QTextEdit::cursorPositionChanged, &bar, follow);
    // No signal has arrived yet, so the first state is set by hand.
    follow();
    // Comes last because the list is moved into the follower and applied at once; an item added to
    // changers later would not be followed. The two boxes are widgets, not actions, and go in
    // separately.
    new EditStateFollower(editor, open, std::move(changers), {fontName, fontSize});
}

}  // namespace tovk
