/*
 * Builds the project window and keeps its grids, their controls and the project database in step.
 * The constructor makes a store, model and view per grid definition, places the views in the tab
 * pages by name, and connects the buttons and choices. InitData later opens the database and gives
 * each grid its control; LoadAll then fills the grids from the tables, and SaveAll carries them
 * back just before each table is written. The parts find each other through grids_ and through Qt
 * object names, so a name in a definition table must match the one the widget was built with.
 * Visibility and editing follow from g_MaintenanceMode, the tender or bidding side and two ini
 * files, and can be applied again at any time.
 */
#include "shell/document/childform.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "checking/ui/evaluation_kind.h"
#include "data/base/deflate_stream.h"
#include "data/base/ini_file.h"
#include "data/base/number.h"
#include "data/child_closing.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/gui/fonts.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/routines.h"
#include "data/user_interaction.h"
#include "data/work_folder.h"
#include "shell/document/child_layout.h"
#include "shell/document/child_pages.h"
#include "shell/document/grid_model.h"
#include "shell/document/grid_view.h"
#include "shell/document/uid_index.h"

namespace tovk {

namespace {

// What a cell's editor accepts: what the field its column is bound to can store. The
// lock column holds an Int32; a bill row's kind is one of the listed kinds; a text
// field takes its capacity, and line breaks when it is multi-line.
GridModel::EditorInput InputOf(const TDataControl* control, int position) {
    using Input = GridModel::CellInput;
    // A grid has no control until InitData has run; its columns then get the default input
    // description.
    if (!control) return {};
    // Tested before the slots, so the lock column takes an integer even if a slot is bound to the
    // same position.
    if (position == control->LockColumn) return {Input::Integer};
    for (const KeySlot& slot : control->Slots()) {
        if (slot.column != position) continue;
        // The kind is picked out by its key before the switch on the field type, which would
        // otherwise treat it like any other field of that type.
        if (std::string_view(slot.key) == "类别") return {Input::BillKind, slot.field->Capacity()};
        switch (slot.field->type) {
        case FieldType::Int32: return {Input::Integer};
        case FieldType::Double: return {Input::Number};
        default: return {Input::Text, slot.field->Capacity(), slot.field->MultiLine()};
        }
    }
    // Reached when no slot is bound to the column, that is, when the layout gave it no field key
    // the control knows.
    return {};
}

// Returns the pointer with its own type, so a widget can be made, named and stored in one
// expression. The name is more than a label: findChild, the tab settings and Navigate look widgets
// up by it.
template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(ToQString(name));
    return w;
}

// The layout installs itself on w, so w must not have one yet.
QVBoxLayout* Column(QWidget* w) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    return l;
}

// The grids of these two tables show the norm records of a bill item. They get no table of their
// own in InitData and are passed over by LoadAll and SaveAll, because the bill grid's control
// works them.
bool IsSubGrid(const GridDef& def) {
    return std::string_view(def.table) == "DEHL" || std::string_view(def.table) == "ZMQF";
}

// The Config.ini section of a button kind, by tag; nullptr for a button without one.
const char* ButtonSection(int tag) {
    // ApplyButtonSettings puts the side's prefix in front of the result: tag 102 is looked up in
    // "ZbInsert" for the tendering side and in "TbInsert" for the bidding side. Tags 201 and 301
    // share one section, as do 202 and 302.
    switch (tag) {
    case 101: return "Add";
    case 102: return "Insert";
    case 103: return "Del";
    case 104: return "DelAll";
    case 201:
    case 301: return "Export";
    case 202:
    case 302: return "Import";
    default: return nullptr;
    }
}

// Searches the main panels first, then those of the sub-grids. A null result makes ButtonPanel
// return a panel without buttons.
const ButtonPanelDef* FindPanel(std::string_view panel) {
    for (auto list : {GridButtonPanels(), SubGridButtonPanels()})
        for (const ButtonPanelDef& p : list)
            if (panel == p.panel) return &p;
    return nullptr;
}

// BillPage and InitData use the result without a test, so every page built as a bill page must
// have an entry in BillLowerPanels.
const LowerPanelDef* LowerPanelOf(std::string_view page) {
    for (const LowerPanelDef& l : BillLowerPanels())
        if (page == l.page) return &l;
    return nullptr;
}

}  // namespace

// The order matters: BuildPages takes the finished views out of grids_, and the Connect functions
// need the buttons and choice lists that BuildPages creates.
TfrmChild::TfrmChild(QWidget* parent) : QWidget(parent), dataFilePieces_(std::make_unique<DeflatedPieceCache>()) {
    setObjectName("frmChild");
    BuildGrids();
    BuildPages();
    ConnectFeeChoices(*this);
    ConnectTemplateButtons(*this);
    ConnectExcelExportButtons(*this);
    ConnectExcelImportButtons(*this);
    // The first page is chosen before currentChanged is connected, so building the window does not
    // run CxPCMainPageChanging.
    main_->setCurrentWidget(findChild<QWidget*>("CxTSjbxx"));
    connect(main_, &QTabWidget::currentChanged, this, [this] { CxPCMainPageChanging(); });
    // The caption, and with it the close question, names the project as it is named now.
    connect(this, &TfrmChild::projectRenamed, this, &QWidget::setWindowTitle);
    hotKey_ = new TMaintenanceHotKey(this, [this] { MaintenanceSwitched(); });
}

// Reads g_MaintenanceMode, which must already hold the new value. Entering the mode gives the menu
// the maintenance state; leaving it returns the menu to an open project with the mode of the
// current side. Without a main window only the grids, notes and layout are updated.
void TfrmChild::MaintenanceSwitched() {
    ApplyEditingState();
    if (MainWindow) {
        if (g_MaintenanceMode)
            MainWindow->ApplyMenuState(ProjectState::None, MenuMode::Maintenance);
        else
            MainWindow->ApplyMenuState(ProjectState::Open, SideMenuMode());
    }
    ApplyLayout();
}

TfrmChild::~TfrmChild() {
    // Whoever still holds the interface or the database lets go before either goes.
    AnnounceChildClosing(this);
    // The controls go first, in the reverse order of their making (a bill control
    // empties its grid, frees the row holders and detaches its sub-grid controls),
    // then the views and models, which observe the stores.
    for (auto it = kGridDefs.rbegin(); it != kGridDefs.rend(); ++it) grids_.at(it->name).control.reset();
    // The row index and the model were built on the store, and the view on the model, so they go
    // in that order of dependence. The stores themselves are freed last, with grids_. Deleting a
    // view here also takes it out of its Qt parent, so the parent does not delete it a second
    // time.
    for (auto& [name, g] : grids_) {
        g.marks.reset();
        delete g.view;
        delete g.model;
    }
}

// ---- building ----

void TfrmChild::BuildGrids() {
    // Makes the parts of each grid without a control; the rules given to the model below therefore
    // have to cope with a missing one.
    for (const GridDef& def : kGridDefs) {
        GridParts g;
        g.def = &def;
        g.store = std::make_unique<GridStore>(def.name);
        for (const GridColumnDef& c : def.columns)
            g.store->AddColumn(GridColumn{.name = c.name, .caption = c.caption, .formCaption = c.caption,
                                          .checkBox = c.checkBox});
        g.model = new GridModel(*g.store, def.rowIndicator, this);
        g.model->SetUserSort(def.userSort);
        // The rules capture the name by value and look the control up at each call. They must not
        // keep a control pointer, since InitData creates the controls later and replaces them when
        // it runs again.
        const std::string name = def.name;
        g.model->SetEditRule([this, name](TreeNode row, int position) {
            const TDataControl* c = Control(name);
            // Without a control this rule refuses no cell.
            return !c || c->MayEdit(row, position);
        });
        g.model->SetInputRule([this, name](int position) { return InputOf(Control(name), position); });
        g.model->SetEntryRule([this, name](int position, std::string_view text) {
            const TDataControl* c = Control(name);
            // The control may turn the typed text into another value; without one the text is
            // stored just as it was typed.
            return c ? c->EntryFor(position, text) : CellEntry{GridCell(std::string(text))};
        });
        g.model->SetAddRowsRule([this, name](int count) { return AddRowsAsShown(name, count); });
        // Made without a parent. The page layouts in BuildPages take the view over.
        g.view = Named(new GridView(*g.model), def.name);
        // The form's width of a column is at least what its caption needs, so that
        // no caption is cut; a width from the layout file still wins.
        for (int p = 0; p < g.store->ColumnCount(); ++p) {
            // ViewColumn translates the store's position into the header's. A column 60 wide whose
            // caption needs 84 becomes 84, while one 120 wide is left alone.
            const int needed = g.view->header()->sectionSizeHint(g.model->ViewColumn(p));
            if (g.store->Column(p).width >= needed) continue;
            GridColumn wider = g.store->Column(p);
            wider.width = needed;
            g.store->SetColumn(p, std::move(wider));
        }
        // Remembers the grid that last got the focus; changing the main page clears it again.
        connect(g.view, &GridView::gotFocus, this, [this](GridView* v) { currentGrid_ = v; });
        if (name == "DataViewjbxx")
            ConnectGuarded(g.model, &GridModel::cellEdited, this, "DataViewjbxxEdited",
                           [this](const void* row, int position) { DataViewjbxxEdited(row, position); });
        // Moving the parts into the map is possible because the store lives on the heap: the
        // references that the model and view hold to it stay valid.
        grids_.emplace(name, std::move(g));
    }
}

// The click handlers keep the grid pointer itself, not a copy of the text, so grid must point to a
// string that outlives the buttons, such as a literal or a name from a definition table.
QWidget* TfrmChild::ButtonPanel(const char* panel, const char* grid) {
    auto* w = Named(new QWidget, panel);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(2, 2, 2, 2);
    if (const ButtonPanelDef* def = FindPanel(panel)) {
        for (const GridButtonDef& b : def->buttons) {
            // The object name is what ApplyButtonSettings, ApplyEditingState and AddRowsAsShown
            // later use to find this button again.
            auto* button = Named(new QPushButton(ToQString(b.caption)), b.name);
            button->setProperty("tag", b.tag);
            // The row buttons act on the grid's control; the template and Excel buttons
            // belong to the exchange of grid contents with files.
            if (b.command != GridCommand::None)
                ConnectGuarded(button, &QPushButton::clicked, this, "RowCommand",
                               [this, grid, command = b.command] { RowCommand(grid, command); });
            l->addWidget(button);
        }
    }
    l->addStretch(1);
    return w;
}

// A null panel gives a page with the grid alone, as for the water, power and sand-and-stone
// prices. The grid must already be in grids_.
QWidget* TfrmChild::GridPage(const char* page, const char* grid, const char* panel) {
    auto* w = Named(new QWidget, page);
    auto* l = Column(w);
    l->addWidget(Grid(grid), 1);
    if (panel) l->addWidget(ButtonPanel(panel, grid));
    return w;
}

// Puts the bill grid with its buttons above and the two norm sub-grids, on tabs of their own,
// below. The lower half carries the name from the page's LowerPanelDef, which is how ApplyLayout
// shows or hides it as a whole.
QWidget* TfrmChild::BillPage(const char* page, const char* grid, const char* panel) {
    const LowerPanelDef* lower = LowerPanelOf(page);
    auto* w = Named(new QWidget, page);
    auto* splitter = Named(new QSplitter(Qt::Vertical), lower->splitter);
    splitter->setChildrenCollapsible(false);
    auto* top = new QWidget;
    auto* tl = Column(top);
    tl->addWidget(Grid(grid), 1);
    tl->addWidget(ButtonPanel(panel, grid));
    splitter->addWidget(top);

    auto* bottom = Named(new QWidget, lower->panel);
    auto* subPages = Named(new QTabWidget, lower->pageControl);
    for (const char* sub : {lower->resourceGrid, lower->feeGrid}) {
        const char* subPanel = nullptr;
        // The panel is found through the grid it serves, not by its own name. Each sub-grid needs
        // such an entry, since ButtonPanel takes the result as a name.
        for (const ButtonPanelDef& p : SubGridButtonPanels())
            if (std::string_view(p.grid) == sub) subPanel = p.panel;
        auto* subPage = new QWidget;
        auto* sl = Column(subPage);
        sl->addWidget(Grid(sub), 1);
        sl->addWidget(ButtonPanel(subPanel, sub));
        // Comparing the pointers is enough here, because sub is a copy of one of the two pointers
        // in the list.
        subPages->addTab(subPage, ToQString(sub == lower->resourceGrid ? "定额含量" : "定额取费"));
    }
    Column(bottom)->addWidget(subPages);
    splitter->addWidget(bottom);
    // Extra height is shared about 3 to 2: of 100 more pixels the bill grid gets roughly 60 and
    // the sub-grids 40.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    Column(w)->addWidget(splitter);
    return w;
}

void TfrmChild::BuildPages() {
    // The order of the addTab calls below is the order of the pages, which the navigation tree
    // follows. Each page's object name is also its key in Config.ini, so renaming a page cuts it
    // off from its settings.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal);
    outer->addWidget(split);

    dock_ = Named(new QWidget, "SpDock");
    auto* dl = Column(dock_);
    auto* close = Named(new QToolButton, "sp1");
    close->setText(ToQString("×"));
    connect(close, &QToolButton::clicked, dock_, &QWidget::hide);
    dl->addWidget(close, 0, Qt::AlignRight);
    tree_ = Named(new QTreeWidget, "VirTree");
    tree_->setHeaderHidden(true);
    dl->addWidget(tree_, 1);
    split->addWidget(dock_);

    main_ = Named(new QTabWidget, "CxPCMain");
    main_->tabBar()->hide();  // pages are chosen through the navigation tree or by code
    split->addWidget(main_);
    // The dock keeps the stretch factor 0, so a wider window gives the additional width to the
    // pages and not to the tree.
    split->setStretchFactor(1, 1);
    split->setSizes({180, 900});

    // The editor comes back through a reference to the member pointer, so tenderNotes_ and
    // fillNotes_ are set while the pages are built. The font is set before the toolbar is made, as
    // the toolbar shows the state of the text at the cursor.
    auto richPage = [&](const char* page, const char* toolbar, const char* editor, TNotesEditor*& edit) {
        auto* w = Named(new QWidget, page);
        auto* l = Column(w);
        auto* bar = Named(new QToolBar, toolbar);
        edit = Named(new TNotesEditor, editor);
        // A new text starts in the program's face, whatever the desktop's font.
        QFont notes(QString::fromUtf8(kNotesFamily));
        notes.setPointSizeF(kNotesPointSize);
        edit->setFont(notes);
        l->addWidget(bar);
        l->addWidget(edit, 1);
        BuildRichTextTools(*bar, *edit, std::string_view(page) == "CxTSzbsm");
        return w;
    };
    main_->addTab(richPage("CxTSzbsm", "sptbxtlbrWordTools", "redtZMain", tenderNotes_), ToQString("招标说明"));
    main_->addTab(richPage("CxTStbsm", "sptbxtlbr1", "redtTMain", fillNotes_), ToQString("填表须知"));
    main_->addTab(GridPage("CxTSjbxx", "DataViewjbxx", "pnlbot"), ToQString("基本信息"));

    // Put together by hand instead of through GridPage because the three choice lists stand above
    // the grid. They start empty; LoadFeeCatalogue fills them.
    auto* fee = Named(new QWidget, "CxTSflsz");
    auto* fl = Column(fee);
    auto* choices = Named(new QWidget, "pnlflszt");
    auto* cl = new QHBoxLayout(choices);
    for (auto [combo, label] : {std::pair{"cbbgcxz", "工程性质："}, std::pair{"cbbgclb", "工程类别："},
                                std::pair{"cbbgcdq", "计税施工地区："}}) {
        cl->addWidget(new QLabel(ToQString(label)));
        auto* box = Named(new QComboBox, combo);
        box->setMinimumWidth(140);
        cl->addWidget(box);
    }
    cl->addStretch(1);
    fl->addWidget(choices);
    fl->addWidget(Grid("DataViewflsz"), 1);
    fl->addWidget(ButtonPanel("pnlflb", "DataViewflsz"));
    main_->addTab(fee, ToQString("费率设置"));

    // The inner tab widget sits in a plain widget, so the main page and the page control each have
    // an object name of their own: the first is a key in Config.ini, the second is how
    // ApplyTabSettings finds the inner pages.
    auto* bills = Named(new QWidget, "CxTSfbfx");
    auto* billPages = Named(new QTabWidget, "CxPCfbfx");
    billPages->addTab(BillPage("CxTSfbfxjzgc", "DataViewJZGC", "pnljzbb"), ToQString("建筑工程"));
    billPages->addTab(BillPage("CxTSfbfxjdgc", "DataViewJDGC", "pnljdbb"), ToQString("机电设备及安装工程"));
    billPages->addTab(BillPage("CxTSfbfxjsgc", "DataViewJSGC", "pnljsbb"), ToQString("金属结构及安装工程"));
    Column(bills)->addWidget(billPages);
    main_->addTab(bills, ToQString("分类分项"));
    main_->addTab(BillPage("CxTCSXM", "DataViewCSXM", "pnlcsbb"), ToQString("措施项目"));
    main_->addTab(GridPage("CxTSqtxm", "DataViewqtxm", "pnlqtb"), ToQString("其他项目"));
    main_->addTab(GridPage("CxTSlxxm", "DataViewlxxm", "pnllxb"), ToQString("零星工作"));
    main_->addTab(GridPage("CxTSgchz", "DataViewgchz", "pnlhzb"), ToQString("工程汇总"));

    auto* resources = Named(new QWidget, "CxTSrcj");
    auto* resourcePages = Named(new QTabWidget, "CxPCrcj");
    resourcePages->addTab(GridPage("CxTSrcjzycl", "DataViewRcjzycl", "pnlRcjzyclb"), ToQString("主要材料"));
    resourcePages->addTab(GridPage("CxTSrcjcjhz", "DataViewRcjhz", "pnlRcjhzb"), ToQString("人材机汇总"));
    resourcePages->addTab(GridPage("CxTSrcjjgcl", "DataViewRcjjgcl", "pnlRcjjgclb"), ToQString("甲供材料"));
    resourcePages->addTab(GridPage("CxTSrcjjgjx", "DataViewRcjjgjx", "pnlRcjjgjxb"), ToQString("甲供机械"));
    resourcePages->addTab(GridPage("CxTSrcjphb", "DataViewRcjphb", "pnlRcjPHBB"), ToQString("混凝土砂浆配合比"));
    resourcePages->addTab(GridPage("CxTSrcjjxtb", "DataViewRcjjxtb", "pnlRcjJxtbb"), ToQString("施工机械台班"));
    Column(resources)->addWidget(resourcePages);
    main_->addTab(resources, ToQString("工料分析"));

    auto* prices = Named(new QWidget, "CxTSFB");
    auto* pricePages = Named(new QTabWidget, "CxPCXZ");
    pricePages->addTab(GridPage("CxTFDJ", "DataViewFDJ", "pnl1"), ToQString("风单价"));
    pricePages->addTab(GridPage("CxTSDJ", "DataViewSDJ", nullptr), ToQString("水单价"));
    pricePages->addTab(GridPage("CxTDDJ", "DataViewDDJ", nullptr), ToQString("电单价"));
    pricePages->addTab(GridPage("CxTSSL", "DataViewSSL", nullptr), ToQString("砂石料"));
    pricePages->addTab(GridPage("CxSSLGX", "DataViewSSLGX", nullptr), ToQString("砂石料工序"));
    Column(prices)->addWidget(pricePages);
    main_->addTab(prices, ToQString("风水电"));
}

// ---- parts ----

GridView* TfrmChild::Grid(std::string_view name) const {
    // Null for a name that is not in grids_. Callers that pass a name from the definitions use the
    // result directly.
    auto it = grids_.find(name);
    return it == grids_.end() ? nullptr : it->second.view;
}

GridStore* TfrmChild::Store(std::string_view name) const {
    auto it = grids_.find(name);
    return it == grids_.end() ? nullptr : it->second.store.get();
}

TDataControl* TfrmChild::Control(std::string_view gridName) const {
    auto it = grids_.find(gridName);
    // Null in two cases: an unknown grid, and a known one before InitData has given it a control.
    return it == grids_.end() ? nullptr : it->second.control.get();
}

// The model calls this when it needs more rows than the grid has. It allows them only where the
// user could press the grid's own Add button, so adding rows this way cannot get round the
// settings that hide or disable that button. An empty result means that no row was added.
std::vector<TreeNode> TfrmChild::AddRowsAsShown(std::string_view grid, int count) {
    TDataControl* control = Control(grid);
    if (!control) return {};
    for (auto panels : {GridButtonPanels(), SubGridButtonPanels()})
        for (const ButtonPanelDef& p : panels) {
            if (grid != p.grid) continue;
            for (const GridButtonDef& b : p.buttons) {
                if (b.command != GridCommand::Add) continue;
                const auto* button = findChild<QPushButton*>(b.name);
                const auto* panel = findChild<QWidget*>(p.panel);
                // isHidden asks whether the widget itself was hidden. isVisible would not do: it
                // is also false when the button merely lies on a page that is not in front.
                if (!button || !panel || button->isHidden() || panel->isHidden() || !button->isEnabled()) return {};
                return control->AddRows(count);
            }
        }
    return {};
}

// Runs a row button's command on the grid's control. An exception ends the command and is shown as
// a message; the focus is then left where it was.
void TfrmChild::RowCommand(const char* grid, GridCommand command) {
    TDataControl* c = Control(grid);
    if (!c) return;
    try {
        switch (command) {
        case GridCommand::Add: c->AddRow(); break;
        case GridCommand::Insert: c->InsertRow(); break;
        case GridCommand::Delete: c->DeleteSelected(); break;
        case GridCommand::DeleteAll: c->DeleteAll(); break;
        case GridCommand::None: break;
        }
        // The keyboard goes back to the grid, on the row a command made or left
        // current, so that typing fills it without a click on a cell first.
        if (GridView* view = Grid(grid)) view->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception& e) {
        ShowInfo(e.what());
    }
}

// ---- layout ----

void TfrmChild::ApplyLayout() {
    // Reads the mode and the side afresh, so it can be run again after either changes. Several
    // branches below leave a widget as it is instead of setting it; their result depends on what
    // an earlier run or the building of the window left behind.
    const bool maintenance = g_MaintenanceMode;
    const bool tender = g_SetInfo.TenderSide;
    // Read once for all the grids; the overload without an IniFile argument opens the file by
    // itself for a single grid.
    const IniFile gridColumns(g_AppPath + "GridColumns.ini");
    for (const GridDef& def : kGridDefs) {
        GridView& grid = *Grid(def.name);
        const TreeListUpdate update(grid.Store());
        ApplyGridColumns(grid, maintenance, tender, gridColumns);
    }

    const IniFile config(g_AppPath + "Config.ini");
    ApplyTabSettings(*main_, config, tender);

    // Lower bill panels (the norm sub-grids): the tendering side sees them only in
    // maintenance mode, the bidding side always.
    for (const LowerPanelDef& lower : BillLowerPanels()) {
        // In maintenance mode only the tendering side needs a change, since the bidding side's
        // panels are already shown. Leaving the mode hides them again for the tendering side and
        // keeps them for the bidding side.
        if (maintenance) {
            if (tender) ShowLowerPanel(lower.panel, true);
        } else {
            ShowLowerPanel(lower.panel, !tender);
        }
    }
    // The fee choices: the bidding side cannot change them outside maintenance mode.
    for (const char* name : {"cbbgcxz", "cbbgclb", "cbbgcdq"}) {
        // On the tendering side outside maintenance mode neither branch applies, and the lists
        // keep the state they have.
        auto* box = findChild<QComboBox*>(name);
        if (maintenance)
            box->setEnabled(true);
        else if (!tender)
            box->setEnabled(false);
    }
    ApplyButtonSettings(config, tender, maintenance);
    for (const ButtonPanelDef& p : SubGridButtonPanels()) {
        auto* panel = findChild<QWidget*>(p.panel);
        // Nothing is done for the tendering side outside maintenance mode: its sub-grid buttons
        // are inside the lower panels, which were hidden above.
        if (maintenance)
            panel->show();
        else if (!tender)
            panel->hide();
    }
    // The navigation tree is built once, after the first layout.
    BuildNavigationTree(*this);
}

void TfrmChild::ShowLowerPanel(const char* name, bool show) {
    auto* panel = findChild<QWidget*>(name);
    // The splitter hides its handle together with the panel.
    if (!show)
        panel->hide();
    else if (panel->isHidden())
        panel->show();
}

void TfrmChild::ApplyGridColumns(GridView& grid, bool all, bool tenderSide) {
    ApplyGridColumns(grid, all, tenderSide, IniFile(g_AppPath + "GridColumns.ini"));
}

void TfrmChild::ApplyGridColumns(GridView& grid, bool all, bool tenderSide, const IniFile& ini) {
    // Without the file nothing changes: order, captions, widths and field bindings stay as they
    // are.
    if (!ini.Loaded()) return;
    GridStore& store = grid.Store();
    const std::string section(store.Name());
    const TreeListUpdate update(store);
    // The new order: by _Order, the current position breaking ties and standing in
    // for a missing value, so duplicates and gaps still give every column a place.
    const int n = store.ColumnCount();
    std::vector<int32_t> orders(static_cast<size_t>(n));
    std::vector<int> ids(static_cast<size_t>(n));
    for (int p = 0; p < n; ++p) {
        // The ids are noted before any column moves. Positions shift with each MoveColumn, whereas
        // an id keeps pointing to its column.
        ids[static_cast<size_t>(p)] = store.Column(p).id;
        orders[static_cast<size_t>(p)] = ini.ReadInteger(section, store.Column(p).name + "_Order", p);
    }
    // order[i] is the old position of the column that goes to place i. For columns A, B, C with
    // _Order 2, 0, 2 it holds 1, 0, 2, and the new order is B, A, C: A comes before C because it
    // stood first.
    const std::vector<int> order = StableColumnOrder(orders);
    const char* visibleKey = tenderSide ? "_ZBVisibled" : "_TBVisibled";
    const char* lockKey = tenderSide ? "_ZBLock" : "_TBLock";
    for (int i = 0; i < n; ++i) {
        const int id = ids[static_cast<size_t>(order[static_cast<size_t>(i)])];
        // Filling the places from left to right leaves those before i final. The column's present
        // position is asked for by id, as earlier moves may have shifted it.
        store.MoveColumn(store.ColumnPosition(id), i);
        GridColumn c = store.Column(i);
        const std::string& k = c.name;
        c.caption = ini.ReadString(section, k + "_Caption", c.caption);
        c.fieldKey = ini.ReadString(section, k + "_FlagSave", "");
        // A missing key counts as 0 and is applied. A value out of range, such as 7, is ignored
        // and the column keeps the alignment it had.
        const int32_t align = ini.ReadInteger(section, k + "_Alignment", 0);
        if (align >= 0 && align <= 2) c.alignment = align;
        const int32_t vert = ini.ReadInteger(section, k + "_Alignment_Vert", 2);
        if (vert >= 0 && vert <= 2) c.alignmentVert = vert;
        c.type = ini.ReadInteger(section, k + "_Type", 0);
        // A missing, zero or negative width keeps the present one, including the minimum that
        // BuildGrids worked out from the caption.
        const int32_t width = ini.ReadInteger(section, k + "_Width", 0);
        if (width > 0) c.width = width;
        if (all) {
            c.visible = true;
            c.locked = false;
        } else {
            // The default is false, so outside maintenance mode a column without a visibility key
            // for this side is hidden.
            c.visible = ini.ReadBool(section, k + visibleKey, false);
            c.locked = ini.ReadBool(section, k + lockKey, false);
        }
        store.SetColumn(i, std::move(c));
    }
    // Every slot bound anew from the new order, the lock and identity columns found
    // again: a moved key or column never leaves a slot on the wrong column.
    if (TDataControl* control = Control(section)) BindGridColumns(*control);
}

// Captions and visibility are looked up by the page's object name. A page without an entry keeps
// its caption and is shown. The call for main_ goes on to the three inner page controls; these are
// not main_ themselves, so the recursion ends after one level.
void TfrmChild::ApplyTabSettings(QTabWidget& pages, const IniFile& config, bool tenderSide) {
    const char* visibility = tenderSide ? "ZbVisibel" : "TbVisibel";
    for (int i = 0; i < pages.count(); ++i) {
        const std::string name = ToUtf8(pages.widget(i)->objectName());
        pages.setTabText(i, ToQString(config.ReadString("TabCaption", name, ToUtf8(pages.tabText(i)))));
        pages.setTabVisible(i, config.ReadBool(visibility, name, true));
    }
    // The page controls placed directly on the main pages; the norm sub-pages, inside
    // the lower panels, are not touched.
    if (&pages == main_)
        for (const char* name : {"CxPCfbfx", "CxPCrcj", "CxPCXZ"})
            ApplyTabSettings(*findChild<QTabWidget*>(name), config, tenderSide);
}

// Sets the visibility of the main panels' buttons from Config.ini, by section for the kind of
// button and by key for the page. The sub-grid panels are not part of it; ApplyLayout handles
// them.
void TfrmChild::ApplyButtonSettings(const IniFile& config, bool tenderSide, bool maintenanceMode) {
    const std::string prefix = tenderSide ? "Zb" : "Tb";
    for (const ButtonPanelDef& p : GridButtonPanels()) {
        int hidden = 0;
        for (const GridButtonDef& b : p.buttons) {
            // In maintenance mode every button is shown and the file is not asked. Otherwise a
            // button is hidden if its tag has no section, or if the section has no entry for the
            // page.
            bool visible = maintenanceMode;
            if (!maintenanceMode)
                if (const char* section = ButtonSection(b.tag)) visible = config.ReadBool(prefix + section, p.page, false);
            findChild<QPushButton*>(b.name)->setVisible(visible);
            hidden += !visible;
        }
        // Outside maintenance mode the panel is hidden only when the number of hidden buttons
        // equals hideAt exactly: with hideAt 4, four hidden buttons take the panel away and three
        // leave it. This branch does not show a panel again; entering maintenance mode does.
        auto* panel = findChild<QWidget*>(p.panel);
        if (maintenanceMode)
            panel->show();
        else if (hidden == p.hideAt)
            panel->hide();
    }
}

// Chooses by the project's FormalFlag. If it is not blank, every grid but the basic information
// and both notes can be edited only in maintenance mode. If it is blank, the same holds for just
// the three grids named in the other branch, and the rest are left as they are.
void TfrmChild::ApplyEditingState() {
    const bool editable = g_MaintenanceMode;
    if (!TrimBlanks(g_PrjAttri.FormalFlag).empty()) {
        for (const GridDef& def : kGridDefs)
            if (std::string_view(def.name) != "DataViewjbxx") Store(def.name)->SetReadOnly(!editable);
        for (TNotesEditor* editor : {tenderNotes_, fillNotes_}) editor->SetEditable(editable);
    } else {
        for (const char* grid : {"DataViewqtxm", "DataViewlxxm", "DataViewgchz"}) Store(grid)->SetReadOnly(!editable);
    }
    // Whatever Config.ini shows, a grid that takes no edits takes no new, deleted or
    // imported rows either.
    for (auto panels : {GridButtonPanels(), SubGridButtonPanels()})
        for (const ButtonPanelDef& p : panels) {
            // Read after the stores were set above, so that the buttons follow the new state. Only
            // buttons that change rows are switched; the others stay usable on a read-only grid.
            const bool rowsEditable = !Store(p.grid)->ReadOnly();
            for (const GridButtonDef& b : p.buttons)
                if (ChangesRows(b)) findChild<QPushButton*>(b.name)->setEnabled(rowsEditable);
        }
}

// ---- window events ----

void TfrmChild::DataViewjbxxEdited(TreeNode row, int column) {
    // Runs after an edit of any cell of the basic information. Rows are recognised by the code in
    // the column CxTLCYyh and not by their visible name.
    GridStore& s = *Store("DataViewjbxx");
    const int reference = s.FindColumnByName("CxTLCYyh");
    if (reference < 0) return;
    // The total of the summary, the 内容 of its row, is a number: any other text there
    // is not kept. The row's other cells (its 备注, say) take any text.
    if (row && column == s.FindColumnByName("CxTLCContent") && s.CellText(row, reference) == "YSST_GCHZ_HJ" &&
        !ParseNumber(s.CellText(row, column)))
        s.SetCell(row, column, GridCell{});
    // The first row with this code supplies the project name. The global is set before the signal
    // goes out, so a listener may read either. The signal is sent after every edit in the grid,
    // even if the name stayed the same.
    for (TreeNode r = s.FirstRow(); r; r = s.NextRow(r)) {
        if (s.CellText(r, reference) != "JBXX_GCSX_GCMC") continue;
        g_PrjAttri.ProjectName = s.CellText(r, s.FindColumnByName("CxTLCContent"));
        emit projectRenamed(ToQString(g_PrjAttri.ProjectName));
        break;
    }
}

void TfrmChild::CxPCMainPageChanging() {
    // The remembered grid belongs to the page being left, so none counts as current until a grid
    // gets the focus again.
    currentGrid_ = nullptr;
    // However the page was changed (the tree, a command, a jump from the check
    // window), the tree highlights its node.
    SelectNavigationNode(*this);
}

// ---- the grid operations of the window's interface ----

void TfrmChild::InitData(const std::string& dataFile) {
    // The database is loaded through a local pointer and stored in db_ only afterwards. If opening
    // or loading throws, db_ still holds what it held before. An empty file name means the data
    // file of the current work folder.
    auto db = TYQDataBase::Create(dataFile.empty() ? WorkFolder::Current().DataFile() : dataFile);
    db->LoadAll();
    db_ = std::move(db);
    for (const GridDef& def : kGridDefs) {
        GridParts& g = grids_.at(def.name);
        const std::string_view cls = def.controlClass;
        // A sub-grid gets null here, and the two control classes used for sub-grids do not ask for
        // a table.
        TDataList* table = IsSubGrid(def) ? nullptr : db_->Table(def.table);
        if (cls == "TDEHLDataControl") {
            // Held by its own type until BindGrid has been called, and only then moved into the
            // general control pointer.
            auto c = std::make_unique<TDEHLDataControl>();
            c->BindGrid(g.store.get());
            g.control = std::move(c);
        } else if (cls == "TDEQFDataControl") {
            auto c = std::make_unique<TDEQFDataControl>();
            c->BindGrid(g.store.get());
            g.control = std::move(c);
        } else if (cls == "TFBFXDataControl") {
            // The bill control receives the controls of its two sub-grids, so these must exist
            // already: kGridDefs has to list the sub-grids before the bill grid. The destructor
            // goes through the same list backwards for this reason.
            const LowerPanelDef* lower = LowerPanelOf(def.page);
            auto c = std::make_unique<TFBFXDataControl>(static_cast<TFBFXDataList*>(table),
                                                        static_cast<TDEQFDataControl*>(Control(lower->feeGrid)),
                                                        static_cast<TDEHLDataControl*>(Control(lower->resourceGrid)));
            c->BindGrid(g.store.get());
            g.control = std::move(c);
        } else {
            // The casts below are not checked at run time. The table code and the control class in
            // a grid's definition must therefore belong together.
            if (cls == "TJBXXDataControl")
                g.control = std::make_unique<TJBXXDataControl>(static_cast<TJBXXDataList*>(table));
            else if (cls == "TFeeDataControl")
                g.control = std::make_unique<TFeeDataControl>(static_cast<TFeeCalDataList*>(table));
            else if (cls == "TGCHZDataControl")
                g.control = std::make_unique<TGCHZDataControl>(static_cast<TOOUnitDataList*>(table));
            else if (cls == "TQTXMDataControl")
                g.control = std::make_unique<TQTXMDataControl>(static_cast<TOOUnitDataList*>(table));
            else if (cls == "TLXXMDataControl")
                g.control = std::make_unique<TLXXMDataControl>(static_cast<TOOUnitDataList*>(table));
            else if (cls == "TZYCLDataControl")
                g.control = std::make_unique<TZYCLDataControl>(static_cast<TRCJUnitDataList*>(table));
            else if (cls == "TCJHZDataControl")
                g.control = std::make_unique<TCJHZDataControl>(static_cast<TRCJUnitDataList*>(table));
            else if (cls == "TJGCLDataControl")
                g.control = std::make_unique<TJGCLDataControl>(static_cast<TRCJUnitDataList*>(table));
            else if (cls == "TJGJXDataControl")
                g.control = std::make_unique<TJGJXDataControl>(static_cast<TRCJUnitDataList*>(table));
            else if (cls == "TPHBDataControl")
                g.control = std::make_unique<TPHBDataControl>(static_cast<TPHBCalDataList*>(table));
            else if (cls == "TConstructControl")
                g.control = std::make_unique<TConstructControl>(static_cast<TConstructDataList*>(table));
            else if (cls == "TFSDControl")
                g.control = std::make_unique<TFSDControl>(static_cast<TFSDDataList*>(table));
            else if (cls == "TSSLControl")
                g.control = std::make_unique<TSSLControl>(static_cast<TSSLDataList*>(table));
            else if (cls == "TSSLGXControl")
                g.control = std::make_unique<TSSLGXControl>(static_cast<TSSLGXDataList*>(table));
            else
                throw std::logic_error(std::string("no control class ") + def.controlClass);
            g.control->Bind(g.store.get());
        }
        // Columns already shaped by a layout keep their field keys.
        BindGridColumns(*g.control);
    }
}

void TfrmChild::SaveAll(const TProgressCallback& progress) { SaveAll(progress, nullptr); }

void TfrmChild::SaveAll(const TProgressCallback& progress, DeflateStream* stream) {
    // Without a database there is nothing to write, and the progress callback is not called
    // either.
    if (!db_) return;
    // Each grid goes into its table right before the table is written, so the first
    // tables are in the file (and being deflated) while the later grids are still
    // read. The norm records travel inside the bill items: the sub-grid controls are
    // not saved here.
    db_->SaveAll(
        progress,
        [this](int table) {
            // The database announces a table by its index; the code at that index leads to the
            // grids that show it. A table that no grid shows is written as it stands in memory.
            const std::string_view code = TYQDataBase::CodeAt(table);
            for (const GridDef& def : kGridDefs)
                if (!IsSubGrid(def) && code == def.table) grids_.at(def.name).control->SaveFromGrid();
        },
        stream);
}

// Refills the grids from the tables in memory and does not read the file again; call InitData
// first. Edits not yet saved into the tables are replaced.
void TfrmChild::LoadAll() {
    if (!db_) return;
    for (const GridDef& def : kGridDefs)
        if (!IsSubGrid(def)) grids_.at(def.name).control->LoadToGrid();
}

// A row matches if part occurs anywhere in its name. The loop does not stop at the first match, so
// with two matching rows, contents A and then B, the result is B. No match, or a missing column,
// gives an empty string.
std::string TfrmChild::ContentOfLastRowNamed(std::string_view part) const {
    const GridStore& s = *Store("DataViewjbxx");
    const int name = s.FindColumnByName("CxTLCName");
    const int content = s.FindColumnByName("CxTLCContent");
    std::string result;
    if (name < 0 || content < 0) return result;
    for (TreeNode r = s.FirstRow(); r; r = s.NextRow(r))
        if (s.CellText(r, name).find(part) != std::string::npos) result = s.CellText(r, content);
    return result;
}

std::string TfrmChild::GetBidderName() { return ContentOfLastRowNamed("投标人名称"); }
std::string TfrmChild::GetProjectName() { return ContentOfLastRowNamed("工程名称"); }

int32_t TfrmChild::QueryInterface(const Guid& iid, void** out) {
    return QueryOneInterface<IChildD>(this, IID_IChildD, iid, out);
}

// Fills only the form that was asked for; asText tells the receiver whether to read text or rtf.
TChildNotes TfrmChild::Notes(const TNotesEditor* editor, bool asText) const {
    TChildNotes notes;
    notes.asText = asText;
    if (asText)
        notes.text = editor->PlainText();
    else
        notes.rtf = editor->Rtf();
    return notes;
}

TChildNotes TfrmChild::GetFillingNotes(bool asText) { return Notes(fillNotes_, asText); }
TChildNotes TfrmChild::GetTenderNotes(bool asText) { return Notes(tenderNotes_, asText); }

// Gives the text now shown in the list, which is empty when nothing is chosen.
std::string TfrmChild::ChoiceText(const char* combo) const {
    return ToUtf8(findChild<QComboBox*>(combo)->currentText());
}

std::string TfrmChild::GetTaxArea() { return ChoiceText("cbbgcdq"); }
std::string TfrmChild::GetProjectCategory() { return ChoiceText("cbbgclb"); }
std::string TfrmChild::GetProjectNature() { return ChoiceText("cbbgcxz"); }

// Brings the grid of a table to the front and, if possible, one of its rows. The result is 0 in
// every case, so a caller cannot tell from it whether the code was known.
int32_t TfrmChild::Navigate(const std::string& tableCode, int32_t row) {
    if (tableCode.empty()) return 0;
    for (const NavigationDef& t : NavigationTargets()) {
        if (tableCode != t.code) continue;
        main_->setCurrentWidget(findChild<QWidget*>(t.page));
        if (t.subPage) {
            // A tab widget keeps its pages in an inner stack, so the tab widget itself is the
            // page's grandparent. If it is something else, the cast gives null and no inner page
            // is switched.
            auto* sub = findChild<QWidget*>(t.subPage);
            if (auto* pages = qobject_cast<QTabWidget*>(sub->parentWidget()->parentWidget())) pages->setCurrentWidget(sub);
        }
        GridView& grid = *Grid(t.grid);
        // The focus is set after the page change, because that change clears currentGrid_ and the
        // grid's gotFocus signal sets it again.
        grid.setFocus();
        GridStore& s = grid.Store();
        // Rows count from 1. With five rows, 1 to 5 are selected and scrolled into view; 0 or 6
        // still opens the page but leaves the selection alone.
        if (row >= 1 && row <= s.RowCount()) {
            const TreeNode node = TreeListNodeByIndex(s, row);
            s.FocusAndSelect(node);
            grid.scrollTo(grid.Model().IndexOf(node, grid.Model().ViewColumn(0)));
        }
        break;
    }
    return 0;
}

// Sets the flag cell of the row with this uid. The bill grids and the main-materials grid differ
// in the flag column's caption and in which rows are indexed: in a bill only rows whose 类别 passes
// IsMainItemKind count. A missing column or an unknown uid is passed over silently.
void TfrmChild::Mark(const char* grid, const std::string& uid, bool flag) {
    GridParts& g = grids_.at(grid);
    const bool bill = std::string_view(grid) != "DataViewRcjzycl";
    const int column = LastColumnCaptioned(*g.store, bill ? "主要清单" : "评审项");
    if (column < 0) return;
    // The index is built at the first mark and kept for later ones, so marking many rows does not
    // search the whole grid each time.
    if (!g.marks) {
        if (bill)
            g.marks = std::make_unique<UidIndex>(*g.store, "类别", IsMainItemKind);
        else
            g.marks = std::make_unique<UidIndex>(*g.store);
    }
    if (TreeNode row = g.marks->Find(uid)) g.store->SetCell(row, column, flag);
}

void TfrmChild::MarkMainItemJZGC(const std::string& uid, bool flag) { Mark("DataViewJZGC", uid, flag); }
void TfrmChild::MarkMainItemJDGC(const std::string& uid, bool flag) { Mark("DataViewJDGC", uid, flag); }
void TfrmChild::MarkMainItemJSGC(const std::string& uid, bool flag) { Mark("DataViewJSGC", uid, flag); }
void TfrmChild::MarkMainItemCSXM(const std::string& uid, bool flag) { Mark("DataViewCSXM", uid, flag); }
void TfrmChild::MarkEvaluatedMaterial(const std::string& uid, bool flag) { Mark("DataViewRcjzycl", uid, flag); }

}  // namespace tovk
