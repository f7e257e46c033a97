/*
 * Builds the main window from one static table, then keeps its items in step with the project. The
 * constructor creates the widgets, lets BuildItems turn the table into named actions, and applies
 * the first menu state; later states find the same actions again by objectName, which is also
 * their key in MenuSet.ini. A triggered action passes the busy test and RunGuarded before its
 * command runs, and most project work is handed on to document_. The first show opens the starting
 * project from a timer, and closing goes through each document window before the work folder is
 * emptied.
 */
#include "shell/mainwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QDesktopServices>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <string>

#include "data/base/ini_file.h"
#include "data/globals.h"
#include "data/gui/elided_label.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/user_interaction.h"
#include "checking/ui/check_window.h"
#include "checking/ui/set_evaluate.h"
#include "reports/data/report_base.h"
#include "reports/data/run_report.h"
#include "reports/disc/burn_dialog.h"
#include "reports/print/print_dialog.h"
#include "shell/aboutbox.h"
#include "shell/help.h"
#include "shell/document/childform.h"
#include "shell/document/grid_view.h"
#include "shell/project/project_life.h"
#include "shell/settings/column_settings.h"
#include "shell/settings/menu_settings.h"
#include "shell/settings/tab_settings.h"
#include "shell/startup.h"
#include "shell/weblinks.h"

namespace tovk {

namespace {

using K = MainItem::Kind;
using P = MainItem::Place;

// Row order matters beyond the look: BuildItems finds a parent by name among the submenus already
// built, so a submenu's row must stand before the rows that name it. An action or separator whose
// parent is not found would be added through a null menu. The table must also outlive the window,
// because the connected commands keep references to its rows.
constexpr MainItem kMainItems[] = {
    {P::Menu, K::Submenu, "SpTFile", "", "文件", "", false, false},
    {P::Menu, K::Action, "TbxNew", "SpTFile", "新建", "Ctrl+N", true, false, &TfrmMain::TbxNewClick},
    {P::Menu, K::Action, "TbxOpen", "SpTFile", "打开", "Ctrl+O", true, false, &TfrmMain::TbxOpenClick},
    {P::Menu, K::Action, "TbxSave", "SpTFile", "保存", "Ctrl+S", true, false, &TfrmMain::TbxSaveClick, true},
    {P::Menu, K::Action, "TbxSaveF", "SpTFile", "保存标书", "", true, true, &TfrmMain::TbxSaveClick},
    {P::Menu, K::Action, "TbxClose", "SpTFile", "关闭", "", true, false, &TfrmMain::TbxCloseClick},
    {P::Menu, K::Separator, "", "SpTFile", "", "", false, false},
    {P::Menu, K::Action, "TBXBS", "SpTFile", "生成标书", "", false, false, &TfrmMain::TBXBSClick},
    {P::Menu, K::Action, "TbxExport", "SpTFile", "导出标书", "", false, false, &TfrmMain::TbxExportClick, true},
    {P::Menu, K::Action, "TbxImport", "SpTFile", "导入标书", "", false, false, &TfrmMain::TbxImportClick},
    {P::Menu, K::Separator, "", "SpTFile", "", "", false, false},
    {P::Menu, K::Action, "TbxMeunSet", "SpTFile", "菜单设置", "", false, false, &TfrmMain::TbxMeunSetClick},
    {P::Menu, K::Action, "TbxFrmSet", "SpTFile", "插页设置", "", false, false, &TfrmMain::TbxFrmSetClick},
    {P::Menu, K::Action, "TbxRowSet", "SpTFile", "列设置", "", false, false, &TfrmMain::TbxRowSetClick},
    {P::Menu, K::Action, "TbxStyle", "SpTFile", "风格设置", "", false, true},
    {P::Menu, K::Action, "TbxLock", "SpTFile", "修改单元锁定内容", "", false, true},
    {P::Menu, K::Separator, "", "SpTFile", "", "", false, false},
    {P::Menu, K::Action, "TbxExit", "SpTFile", "退出", "Ctrl+Q", true, false, &TfrmMain::TbxExitClick},
    {P::Menu, K::Submenu, "SpTBurn", "", "刻录", "", false, false},
    {P::Menu, K::Action, "TbxWrite", "SpTBurn", "刻录", "", true, false, &TfrmMain::TbxWriteClick},
    {P::Menu, K::Submenu, "SpTReport", "", "报表", "", false, false},
    {P::Menu, K::Submenu, "SpTBXSubmenuItem1", "SpTReport", "招标报表", "", false, false},
    {P::Menu, K::Submenu, "SpTBXSubmenuItem2", "SpTReport", "投标报表", "", false, false},
    {P::Menu, K::Submenu, "SpTWindow", "", "窗口", "", false, false},
    {P::Menu, K::Action, "Tbxcascade", "SpTWindow", "层叠窗口", "", false, false, &TfrmMain::TbxcascadeClick},
    {P::Menu, K::Action, "TbxHorizontal", "SpTWindow", "水平排列", "", false, false, &TfrmMain::TbxHorizontalClick},
    {P::Menu, K::Action, "TbxVertical", "SpTWindow", "垂直排列", "", false, false, &TfrmMain::TbxVerticalClick},
    {P::Menu, K::Submenu, "SpTHelp", "", "帮助", "", false, false},
    {P::Menu, K::Action, "TbxHelp", "SpTHelp", "帮助", "F1", false, false, &TfrmMain::TbxHelpClick},
    {P::Menu, K::Action, "TbxHomePage", "SpTHelp", "公司主页", "Ctrl+H", false, false, &TfrmMain::TbxHomePageClick},
    {P::Menu, K::Action, "TbxUpdate", "SpTHelp", "检查更新", "", false, false, &TfrmMain::TbxUpdateClick},
    {P::Menu, K::Separator, "", "SpTHelp", "", "", false, false},
    {P::Menu, K::Action, "bx6", "SpTHelp", "关于", "Ctrl+A", false, false, &TfrmMain::bx6Click},
    {P::Toolbar, K::Action, "TspNew", "", "新建", "", true, false, &TfrmMain::TbxNewClick},
    {P::Toolbar, K::Action, "TspOpen", "", "打开", "", true, false, &TfrmMain::TbxOpenClick},
    {P::Toolbar, K::Action, "TspSave", "", "保存", "", true, false, &TfrmMain::TbxSaveClick, true},
    {P::Toolbar, K::Action, "TspColse", "", "关闭", "", true, false, &TfrmMain::TbxCloseClick},
    {P::Toolbar, K::Separator, "TBSeparatorItem1", "", "", "", false, false},
    {P::Toolbar, K::Action, "TspImport", "", "导入组价文件", "", true, false, &TfrmMain::TspImportClick, true},
    {P::Toolbar, K::Action, "TspExport", "", "导出招标清单", "", true, false, &TfrmMain::TspExportClick},
    {P::Toolbar, K::Action, "TspSetPS", "", "设置评审", "", true, false, &TfrmMain::TspSetPSClick},
    {P::Toolbar, K::Separator, "TBSeparatorItem2", "", "", "", false, false},
    {P::Toolbar, K::Action, "TspCalCheck", "", "计算性检查", "", true, false, &TfrmMain::TspCalCheckClick, true},
    {P::Toolbar, K::Action, "TspCheck", "", "规范性检查", "", true, false, &TfrmMain::TspCheckClick, true},
    {P::Toolbar, K::Action, "TspReport", "", "报表打印", "", true, false, &TfrmMain::TspReportClick},
    {P::Toolbar, K::Separator, "TBSeparatorItem3", "", "", "", false, false},
    {P::Toolbar, K::Action, "TspKL", "", "刻录", "", true, false, &TfrmMain::TbxWriteClick},
    {P::Toolbar, K::Action, "TspDH", "", "项目导航栏", "", false, false, &TfrmMain::TspDHClick},
    {P::Toolbar, K::Separator, "TBSeparatorItem4", "", "", "", false, false},
    {P::Toolbar, K::Action, "TspExit", "", "退出", "", true, false, &TfrmMain::TbxExitClick},
};

// Menu-state sections of MenuSet.ini.
constexpr std::string_view kTenderInitial = "Zb_initialize";
constexpr std::string_view kTenderOpen = "Zb_New";
constexpr std::string_view kBidInitial = "Tb_initialize";
constexpr std::string_view kBidOpen = "tb_new";

// Goes down into submenus through each action's menu, so nested report items are covered too. It
// also shows items whose row says hidden, such as TbxStyle, and separators.
void MakeAllVisibleAndEnabled(const QList<QAction*>& actions) {
    for (QAction* a : actions) {
        a->setVisible(true);
        a->setEnabled(true);
        if (QMenu* m = a->menu()) MakeAllVisibleAndEnabled(m->actions());
    }
}

// Arranges the document windows side by side: as rows across the whole width
// (horizontal) or as columns over the whole height (vertical).
void TileSubWindows(QMdiArea* area, bool horizontal) {
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    if (windows.isEmpty()) return;
    const QRect r = area->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        // A maximised or minimised window has to return to its normal state first, or the geometry
        // set below would not be what is shown.
        w->showNormal();
        // Each size is the difference of two rounded edges, so the windows meet without gaps and
        // the last one ends at the area's edge. With a height of 100 and three windows the tops
        // are 0, 33 and 66 and the heights 33, 33 and 34.
        if (horizontal)
            w->setGeometry(0, r.height() * i / n, r.width(), r.height() * (i + 1) / n - r.height() * i / n);
        else
            w->setGeometry(r.width() * i / n, 0, r.width() * (i + 1) / n - r.width() * i / n, r.height());
    }
}

// The MDI frame of the project window: its close runs the document's close query and,
// when that agrees, the end of the project.
class TChildSubWindow : public QMdiSubWindow {
public:
    TChildSubWindow(TfrmChild* child, TProjectDocument& document) : document_(document) {
        // Without this attribute a closed frame would only be hidden and would stay in the MDI
        // area's list. setWidget makes the child part of the frame, so both are deleted together.
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(child);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // Starts as false so that only a CloseQuery that ran to its end and returned true lets the
        // window close.
        bool agreed = false;
        RunGuarded("CloseQuery", [&] { agreed = document_.CloseQuery(); });
        if (!agreed) {
            event->ignore();
            return;
        }
        // Runs before the base class handles the event, while the frame and its child still exist;
        // the deletion asked for by WA_DeleteOnClose comes later.
        RunGuarded("Close", [&] { document_.Closed(); });
        QMdiSubWindow::closeEvent(event);
    }

private:
    TProjectDocument& document_;
};

}  // namespace

std::span<const MainItem> MainItems() { return kMainItems; }

// Walks the store's columns by position p, which is not the view's column number:
// Model().ViewColumn(p) translates it before the view is asked anything.
GridColumnsInfo DescribeGridColumns(const GridView& grid) {
    const GridStore& store = grid.Store();
    GridColumnsInfo info;
    info.grid = std::string(store.Name());
    for (int p = 0; p < store.ColumnCount(); ++p) {
        const GridColumn& c = store.Column(p);
        const int view = grid.Model().ViewColumn(p);
        // Qt gives 0 as the width of a hidden column, so the stored width stands in for it.
        const int width = grid.isColumnHidden(view) ? c.width : grid.columnWidth(view);
        info.columns.push_back({c.name, c.caption, width});
    }
    info.defaultRowHeight = grid.DefaultRowHeight();
    return info;
}

void TMdiArea::SetBackPicture(const QPixmap& picture) {
    backPicture_ = picture;
    // A scroll area draws on its viewport, so updating the widget itself would not repaint the
    // picture.
    viewport()->update();
}

void TMdiArea::paintEvent(QPaintEvent* event) {
    // The base class paints the background first; called after the picture, it would cover it.
    QMdiArea::paintEvent(event);
    if (backPicture_.isNull()) return;
    QPainter painter(viewport());
    const QSize area = viewport()->size();
    // A picture larger than the area gets a negative offset and is cut equally on both sides: 1200
    // pixels in an area of 1000 start at -100.
    painter.drawPixmap((area.width() - backPicture_.width()) / 2, (area.height() - backPicture_.height()) / 2,
                       backPicture_);
}

// The order of the steps matters: the MDI area and the toolbar must exist before BuildItems, and
// the items before Item() or ApplyMenuState can find them. document_ is already constructed with a
// reference to this window when the body starts.
TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    LoadSettings();
    setWindowTitle(ToQString(AppTitle()));
    mdiArea = new TMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea);
    menuBar()->setObjectName(QStringLiteral("stbMenu"));
    stbTopMenu = addToolBar(QStringLiteral("stbTopMenu"));
    stbTopMenu->setObjectName(QStringLiteral("stbTopMenu"));
    stbTopMenu->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    stbTopMenu->setIconSize(QSize(32, 32));
    stbTopMenu->setMovable(false);
    BuildItems();
    actAbout = Item("bx6");

    // Four panels; the program writes panel 2 (the project file) and panel 3 (the side).
    // Panel 2 takes the room the others leave (750 of the form's width when there is
    // that much) and draws a longer path elided in the middle, so that no panel runs
    // over another; its tooltip is the whole path.
    statusBar()->setObjectName(QStringLiteral("SBState"));
    const int widths[4] = {250, 150, 120, 150};
    for (int i = 0; i < 4; ++i) {
        SBState[i] = i == 2 ? new ElidedLabel(statusBar()) : new QLabel(statusBar());
        SBState[i]->setObjectName(QStringLiteral("SBStatePanel%1").arg(i));
        SBState[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(SBState[i], i == 2 ? 1 : 0);
    }
    SBState[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Replaces the visibility the table gave the items by that of the state without a project. The
    // report submenus stay empty here, since no document window exists yet.
    ApplyMenuState(ProjectState::None, SideMenuMode());
    // The background picture, when the program folder has one.
    const QPixmap back(ToQString(g_AppPath + "工程资源/backpic.bmp"));
    if (!back.isNull()) mdiArea->SetBackPicture(back);
    // Set after the menu state, because ApplyItemState would overwrite the text with a caption
    // from MenuSet.ini.
    if (QAction* import = Item("TspImport"))
        import->setText(g_SetInfo.TenderSide ? QStringLiteral("导入招标清单") : QStringLiteral("导入组价文件"));
    // Only looked up here; FormShow passes it to OpenAtStart once the window is on screen.
    if (!g_SetInfo.TenderSide) NewestTenderFile = FindNewestTenderFile();
    onReport = [this](const std::string& name, bool tenderReport) {
        TfrmChild* child = document_.SavedWindow();
        // SavedWindow gives null when there is no window to report on, and the choice then ends
        // without a message.
        if (!child) return;
        TPrintReport report = TPrintReport::Create(child, child->Data());
        if (tenderReport)
            report.RunTenderReport(name, 0, -1);
        else
            report.RunBidReport(name, 0, -1);
    };
    resize(1024, 700);
}

// Creates each action without text in its place and then gives all kinds their name, caption,
// shortcut and command in the shared part below. For a submenu the action is its menuAction, so
// setting that text sets the menu's title.
void TfrmMain::BuildItems() {
    for (const MainItem& item : kMainItems) {
        const QString name = QString::fromUtf8(item.name);
        QAction* action = nullptr;
        if (item.place == P::Toolbar) {
            action = item.kind == K::Separator ? stbTopMenu->addSeparator() : stbTopMenu->addAction(QString());
        } else {
            QMenu* parentMenu = *item.parent ? Submenu(item.parent) : nullptr;
            if (item.kind == K::Submenu) {
                QMenu* menu = parentMenu ? parentMenu->addMenu(QString()) : menuBar()->addMenu(QString());
                // Later rows find their parent by this name through Submenu().
                menu->setObjectName(name);
                action = menu->menuAction();
            } else if (item.kind == K::Separator) {
                action = parentMenu->addSeparator();
            } else {
                action = parentMenu->addAction(QString());
            }
        }
        action->setObjectName(name);
        action->setText(QString::fromUtf8(item.caption));
        // A toolbar command shows its picture of the program folder above its caption.
        if (item.place == P::Toolbar && item.kind == K::Action) {
            const QPixmap picture(ToQString(g_AppPath + "工程资源/" + item.name + ".png"));
            // Without a picture file the button shows its caption alone.
            if (!picture.isNull()) action->setIcon(QIcon(picture));
        }
        if (*item.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
        if (item.hidden) action->setVisible(false);
        // Submenus, separators and a few actions, such as TbxStyle and TbxLock, have no command
        // and stay unconnected.
        if (item.command) ConnectCommand(action, item);
        if (item.checkLocked) checkLocked_.push_back(action);
    }
}

// Searches the whole window, menus and toolbar alike, and returns the first action of that name.
// If there is none, a submenu of that name answers with its menuAction.
QAction* TfrmMain::Item(std::string_view name) const {
    // The length is passed along because a string_view need not end in NUL.
    const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (QAction* a : findChildren<QAction*>(n)) return a;
    if (QMenu* m = Submenu(name)) return m->menuAction();
    return nullptr;
}

QMenu* TfrmMain::Submenu(std::string_view name) const {
    return findChild<QMenu*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// The keys are the objectName plus a suffix: for TbxSave in Zb_New these are TbxSaveVisible and
// TbxSaveEnabled in [Zb_New], and TbxSaveCaption in [_Caption]. A missing caption leaves the text
// alone, but a missing Visible or Enabled key counts as false, so a new table row stays hidden
// until MenuSet.ini has its keys.
void TfrmMain::ApplyItemState(QAction* action, const IniFile& ini, std::string_view section) {
    const std::string name = action->objectName().toStdString();
    // Report items made by BuildReportMenu have no objectName and keep the state they were created
    // with.
    if (name.empty()) return;
    if (auto caption = ini.Find("_Caption", name + "Caption")) action->setText(ToQString(*caption));
    action->setVisible(ini.ReadBool(section, name + "Visible", false));
    action->setEnabled(ini.ReadBool(section, name + "Enabled", false));
}

void TfrmMain::ApplyToMenu(QMenu* menu, const IniFile& ini, std::string_view section) {
    for (QAction* a : menu->actions()) {
        // Menu separators are left as they are, while those of the toolbar have names and follow
        // MenuSet.ini.
        if (a->isSeparator()) continue;
        ApplyItemState(a, ini, section);
        if (QMenu* sub = a->menu()) ApplyToMenu(sub, ini, section);
    }
}

// Picks a section from the side and the project state, rebuilds the report menus when a project is
// open, then sets every item. Bidding with an open project, for example, reads tb_new and rebuilds
// the reports; a combination without a section shows and enables everything.
void TfrmMain::ApplyMenuState(ProjectState state, MenuMode mode) {
    if (mode == MenuMode::CheckLock) {
        // The lock only disables items and leaves visibility, captions and reports alone. It has
        // no counterpart here: the items come back when a later call applies a full state.
        for (QAction* a : checkLocked_) a->setEnabled(false);
        return;
    }
    std::string_view section;
    bool rebuild = false;
    const bool initial = state == ProjectState::None || state == ProjectState::Closed;
    const bool open = state == ProjectState::Open;
    if (mode == MenuMode::Tendering && initial) {
        section = kTenderInitial;
    } else if (mode == MenuMode::Tendering && open) {
        section = kTenderOpen;
        rebuild = true;
    } else if (mode == MenuMode::Bidding && initial) {
        section = kBidInitial;
    } else if (mode == MenuMode::Bidding && open) {
        section = kBidOpen;
        rebuild = true;
    } else if (mode == MenuMode::Maintenance) {
        // section stays empty on purpose, which leads to the branch that enables everything.
        rebuild = true;
    }
    // Done before the states are applied, so that the pass over the menus also meets the new
    // report items.
    RebuildReportMenus(rebuild);
    if (section.empty()) {
        MakeAllVisibleAndEnabled(menuBar()->actions());
        MakeAllVisibleAndEnabled(stbTopMenu->actions());
    } else {
        const IniFile ini(g_AppPath + "MenuSet.ini");
        for (QAction* top : menuBar()->actions()) {
            if (top->isSeparator()) continue;
            ApplyItemState(top, ini, section);
            if (QMenu* m = top->menu()) ApplyToMenu(m, ini, section);
        }
        for (QAction* a : stbTopMenu->actions()) ApplyItemState(a, ini, section);
    }
    // Has to come last, because either branch above may just have made these items visible.
    HideUnsetWebItems();
}

void TfrmMain::HideUnsetWebItems() {
    // An item that could open nothing is not offered.
    const IniFile config(g_AppPath + "Config.ini");
    // Pairs each item with its key in [Web] of Config.ini. This step only hides; showing an item
    // again is left to the menu state applied before it.
    for (auto [item, key] : {std::pair{"TbxHomePage", "HomePage"}, std::pair{"TbxUpdate", "Download"}})
        if (!IsWebAddress(ToQString(config.ReadString("Web", key, ""))))
            if (QAction* a = Item(item)) a->setVisible(false);
}

void TfrmMain::RebuildReportMenus(bool projectOpen) {
    // Returning here leaves the submenus as they were, including the reports listed earlier.
    if (!projectOpen || mdiArea->subWindowList().isEmpty()) return;
    if (g_SetInfo.TenderSide) BuildReportMenu(Submenu("SpTBXSubmenuItem1"), true);
    BuildReportMenu(Submenu("SpTBXSubmenuItem2"), false);
}

void TfrmMain::BuildReportMenu(QMenu* submenu, bool tenderReports) {
    // Deletes the actions of the previous build, so repeated menu states do not list a template
    // twice.
    submenu->clear();
    const std::string folder = g_AppPath + std::string(tenderReports ? kTenderReportFolder : kBidReportFolder);
    for (const std::string& name : ListReportTemplates(folder)) {
        QAction* a = submenu->addAction(ToQString(name));
        // name and tenderReports are captured by value because the click comes long after the loop
        // has ended; the inner lambda may use references, as it runs at once.
        connect(a, &QAction::triggered, this, [this, name, tenderReports] {
            RunGuarded(tenderReports ? "SpTBXSubmenuItem1" : "SpTBXSubmenuItem2", [&] {
                // onReport is looked up at the click, so a handler assigned after the menu was
                // built is the one called.
                if (onReport) onReport(name, tenderReports);
            });
        });
    }
}

void TfrmMain::SetStatusFile(const QString& path) {
    SBState[3]->setText(QStringLiteral("当前状态：") +
                        (g_SetInfo.TenderSide ? QStringLiteral("【招标】") : QStringLiteral("【投标】")));
    SBState[2]->setText(path);
    SBState[2]->setToolTip(path);
}

void TfrmMain::ConnectCommand(QAction* action, const MainItem& item) {
    // item is captured by reference and must live as long as the action, which holds for rows of
    // kMainItems.
    connect(action, &QAction::triggered, this, [this, &item] {
        // Tested when the action is triggered rather than by disabling it, so the menu, the
        // toolbar and the shortcut all obey the current value of g_Busy.
        if (item.busyBlocked && g_Busy) return;
        RunGuarded(item.name, [&] { (this->*item.command)(); });
    });
}

void TfrmMain::TbxcascadeClick() { mdiArea->cascadeSubWindows(); }
void TfrmMain::TbxHorizontalClick() { TileSubWindows(mdiArea, true); }
void TfrmMain::TbxVerticalClick() { TileSubWindows(mdiArea, false); }

void TfrmMain::TbxHelpClick() { OpenHelp(); }

void TfrmMain::TbxHomePageClick() {
    // Read at each click, so a changed address counts without a restart.
    const IniFile config(g_AppPath + "Config.ini");
    OpenWebAddress(ToQString(config.ReadString("Web", "HomePage", "")));
}

void TfrmMain::TbxUpdateClick() {
    const IniFile config(g_AppPath + "Config.ini");
    OpenWebAddress(ToQString(config.ReadString("Web", "Download", "")));
}

void TfrmMain::bx6Click() { ShowAboutBox(); }

void TfrmMain::ShowProjectWindow(std::unique_ptr<TfrmChild> window) {
    // Ownership leaves the unique_ptr here and passes to Qt: the frame holds the child and deletes
    // itself on closing.
    auto* sub = new TChildSubWindow(window.release(), document_);
    mdiArea->addSubWindow(sub);
    sub->showMaximized();
}

// Stops at the first window whose close was refused and returns false; with no window open it
// returns true.
bool TfrmMain::CloseProjectWindow() {
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (!sub->close()) return false;
    return true;
}

void TfrmMain::SetStatusFile(const std::string& path) { SetStatusFile(ToQString(path)); }

void TfrmMain::RunCheckCommand(int kind) {
    TfrmChild* child = ActiveChild();
    if (!child) {
        ShowInfo("请首先打开工程项目，才能进行检查!", "提示");
        return;
    }
    // The destructor closes the progress display on every way out, also when ShowCheckWindow
    // throws. It is declared after the test for a project, so the message above appears without
    // it.
    struct ProgressScope {
        ProgressScope() { ShowProgress("初始化相应配置...", 100); }
        ~ProgressScope() { CloseProgress(); }
    } progress;
    StepProgress(1);
    StepProgress(1);
    ShowCheckWindow(child, child->Data(), kind);
}

void TfrmMain::TspSetPSClick() {
    // Tested apart from SavedWindow so that a missing project gets its message, while a null from
    // SavedWindow ends the command silently.
    if (!ActiveChild()) {
        ShowInfo("请首先打开工程项目，才能进行详细评审设置", "提示");
        return;
    }
    TfrmChild* child = document_.SavedWindow();
    if (!child) return;
    ShowSetEvaluate(child->Data(), child);
}

void TfrmMain::TspReportClick() {
    TfrmChild* child = document_.SavedWindow();
    if (!child) return;
    TPrintReportDialog dialog(child, child->Data());
    dialog.exec();
}

void TfrmMain::TbxWriteClick() {
    if (!ActiveChild()) return;
    // Comes before SavedWindow, so a document that was not generated is turned away before
    // anything is saved.
    if (!document_.Generated()) {
        ShowWarning("请检查是否已经生成标书！", "警告");
        return;
    }
    TfrmChild* child = document_.SavedWindow();
    if (!child) return;
    ShowBurnDialog(child->Data(), child);
}

void TfrmMain::TspDHClick() {
    TfrmChild* child = ActiveChild();
    if (!child) return;
    QWidget* dock = child->SpDock();
    // isHidden tells whether the dock itself was hidden, whereas isVisible would also be false
    // while a parent is not shown.
    dock->setVisible(dock->isHidden());
}

void TfrmMain::TbxMeunSetClick() { ShowMenuSettings(menuBar(), stbTopMenu); }

void TfrmMain::TbxFrmSetClick() {
    TfrmChild* child = ActiveChild();
    if (!child) return;
    if (!g_MaintenanceMode) {
        ShowInfo("不处于二次开发状态下，不能进行列设置！", "提示");
        return;
    }
    // The layout is applied again only when the dialog returns true.
    if (ShowTabSheetSettings(*child->CxPCMain())) child->ApplyLayout();
}

void TfrmMain::TbxRowSetClick() {
    TfrmChild* child = ActiveChild();
    if (!child) return;
    GridView* grid = child->CurrentGrid();
    // A snapshot of the columns as shown at this moment; it stays alive while the dialog uses its
    // address. Without a current grid the dialog gets a null pointer rather than an empty
    // description.
    const GridColumnsInfo info = grid ? DescribeGridColumns(*grid) : GridColumnsInfo{};
    if (ShowColumnSettings(grid ? &info : nullptr, this))
        child->ApplyGridColumns(*grid, true, g_SetInfo.TenderSide);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again, for example after the window was hidden, but the starting project
    // must be opened once only.
    if (shown_) return;
    shown_ = true;
    // The zero delay lets this show event finish and runs FormShow from the event loop. That loop
    // is also what QCoreApplication::exit in FormShow needs, as it does nothing before the loop
    // runs.
    QTimer::singleShot(0, this, [this] { RunGuarded("FormShow", [this] { FormShow(); }); });
}

void TfrmMain::FormShow() {
    if (!document_.OpenAtStart(NewestTenderFile)) {
        // The program ends as when its window closes: with an empty work folder.
        document_.EmptyWorkFolder();
        QCoreApplication::exit(0);
        return;
    }
    // Reached only after a successful start. From here on the commands marked busyBlocked run and
    // closeEvent no longer refuses.
    g_Busy = false;
    setWindowTitle(ToQString(AppTitle()));
}

// Goes through three stages: refuse while busy, close the document windows, then clean up. A
// refusal at any window keeps the main window open, though windows closed before it stay closed.
void TfrmMain::closeEvent(QCloseEvent* event) {
    if (g_Busy) {
        event->ignore();
        return;
    }
    // The list is a copy, so windows that close during the loop do not disturb the iteration.
    const QList<QMdiSubWindow*> subs = mdiArea->subWindowList();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        // close() runs the frame's closeEvent with its CloseQuery and returns false when that
        // ignored the event.
        if (!(*it)->close()) {
            event->ignore();
            return;
        }
    }
    // Must wait until every window has closed: a project that stays open after a refusal would
    // otherwise lose its work files.
    document_.EmptyWorkFolder();
    QMainWindow::closeEvent(event);
}

}  // namespace tovk
