#pragma once
// TfrmMain: the MDI main window. Its menu bar and toolbar are built from one table of
// items (kMainItems), each with its command; MenuSet.ini decides per side and project
// state which of them are visible and enabled (ApplyMenuState). The report submenus
// list the templates of the report folders; the status bar shows the side and the
// current project file. The project's life is the project document's
// (shell/project/project_document.h): the commands call it.
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "shell/document/main_window_link.h"
#include "shell/project/project_document.h"
#include "shell/settings/column_settings.h"

class QAction;
class QCloseEvent;
class QShowEvent;
class QLabel;
class QMenu;
class QToolBar;

namespace tovk {

class GridView;
class TfrmChild;
class TfrmMain;

// One item of the menu bar or the toolbar.
struct MainItem {
    enum class Kind { Submenu, Action, Separator };
    enum class Place { Menu, Toolbar };
    Place place;
    Kind kind;
    const char* name;     // component name, the item's objectName and its MenuSet.ini key
    const char* parent;   // the submenu holding a menu item; "" for top-level menus and toolbar items
    const char* caption;  // caption of the form (MenuSet.ini [_Caption] may replace it)
    const char* shortcut; // portable key sequence text, "" for none
    bool busyBlocked;     // the command does nothing while g_Busy is set
    bool hidden;          // hidden in the form until a menu state shows it
    void (TfrmMain::*command)() = nullptr;  // what the item does; none for submenus and separators
    bool checkLocked = false;               // disabled by the check's lock (MenuMode::CheckLock)
};

// Every item of the main window, in menu and toolbar order.
std::span<const MainItem> MainItems();

// What the column-settings dialog needs of a grid: its columns in their current
// order with the captions and widths they show (a hidden column keeps the width it
// would be shown with), and its row height.
GridColumnsInfo DescribeGridColumns(const GridView& grid);

// The MDI area, painting the program's background picture centred when it has one.
class TMdiArea : public QMdiArea {
    Q_OBJECT
public:
    using QMdiArea::QMdiArea;
    void SetBackPicture(const QPixmap& picture);
    const QPixmap& BackPicture() const { return backPicture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap backPicture_;
};

class TfrmMain : public QMainWindow, public IProjectHost {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);

    // Applies a menu state: the section of MenuSet.ini of the side and project state,
    // every item (maintenance mode and any other combination), or the check's lock of
    // saving, importing and checking.
    void ApplyMenuState(ProjectState state, MenuMode mode) override;
    // Fills the report submenus of the open project (nothing without a document
    // window or with projectOpen false): the tender reports on the tendering side,
    // the bid reports on both sides.
    void RebuildReportMenus(bool projectOpen);
    // Replaces the items of submenu by the templates of the tender or bid report folder.
    void BuildReportMenu(QMenu* submenu, bool tenderReports);
    // Panel 3: the side; panel 2: the project file.
    void SetStatusFile(const QString& path);

    // ---- the project ----
    TProjectDocument& Document() { return document_; }
    // The open project window, or null (there is at most one).
    TfrmChild* ActiveChild() const { return document_.Window(); }
    // Makes child the open project window (shown maximised in the MDI area; its close
    // asks about saving).
    void AddChild(std::unique_ptr<TfrmChild> child) { document_.Adopt(std::move(child)); }

    // ---- the project document's host ----
    void ShowProjectWindow(std::unique_ptr<TfrmChild> window) override;
    bool CloseProjectWindow() override;
    void SetStatusFile(const std::string& path) override;

    // ---- commands ----
    // The project's commands: the project document's.
    void TbxNewClick() { document_.New(); }
    void TbxSaveClick() { document_.Save(); }
    void TbxCloseClick() { document_.Close(); }
    void TbxOpenClick() { document_.Open(); }
    void TbxImportClick() { document_.ImportDocument(); }
    void TbxExportClick() { document_.ExportDocument(); }
    void TBXBSClick() { document_.Generate(); }
    void TspImportClick() { document_.ImportExchange(); }
    void TspExportClick() { document_.ExportExchange(); }
    // The calculation check (kind 0) or the conformity check (kind 1) of the project.
    void RunCheckCommand(int kind);
    void TspCalCheckClick() { RunCheckCommand(0); }
    void TspCheckClick() { RunCheckCommand(1); }
    void TspSetPSClick();
    void TspDHClick();
    // Saves the grids and shows the batch-print dialog of the open project.
    void TspReportClick();
    // Saves the grids and shows the burn dialog, once the document was generated.
    void TbxWriteClick();
    // The settings commands: the menu settings of this window's menu bar and toolbar
    // (shown at the next menu state); the tab settings of the project window (only in
    // maintenance mode), then its layout; the column settings of its current grid,
    // then that grid's columns with every column shown.
    void TbxMeunSetClick();
    void TbxFrmSetClick();
    void TbxRowSetClick();
    void TbxExitClick() { close(); }
    // Window arrangement: cascade, rows across the width, columns over the height.
    void TbxcascadeClick();
    void TbxHorizontalClick();
    void TbxVerticalClick();
    // Help: the help page (help/index.html) with the system's browser; the home page
    // and the download page of Config.ini [Web] (their items are hidden in every menu
    // state while their address is no http(s) address); the about box.
    void TbxHelpClick();
    void TbxHomePageClick();
    void TbxUpdateClick();
    void bx6Click();
    // Opens a project file where it is (no copy into the work folder): unpacked into
    // Temp, the password asked. False when nothing was opened.
    bool OpenProjectFile(const std::string& path) { return document_.OpenProjectFile(path); }

    // The menu bar or toolbar item of that component name, or null.
    QAction* Item(std::string_view name) const;
    QMenu* Submenu(std::string_view name) const;

    TMdiArea* mdiArea;
    QToolBar* stbTopMenu;
    QLabel* SBState[4];
    QAction* actAbout;  // the help menu's "关于" (bx6)

    // On the bidding side, the newest tender file found at creation; opened at the
    // first show, and the program ends when that fails.
    std::string NewestTenderFile;
    // The first show's work, run once from a zero-delay timer.
    void FormShow();

    // Called when a report of a submenu is chosen (name, tender report): saves the
    // grids and previews the report of the open project.
    std::function<void(const std::string&, bool)> onReport;

protected:
    // Closing asks the project window first; refused while a check runs. Once closed,
    // the work folder is emptied.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildItems();
    void ApplyItemState(QAction* action, const class IniFile& ini, std::string_view section);
    void ApplyToMenu(QMenu* menu, const class IniFile& ini, std::string_view section);
    // Hides 公司主页 and 检查更新 while Config.ini gives them no web address.
    void HideUnsetWebItems();
    // Connects the item's action to its command, run through the guard under the
    // item's name (and not at all while a check runs, when the item says so).
    void ConnectCommand(QAction* action, const MainItem& item);
    bool shown_ = false;
    std::vector<QAction*> checkLocked_;  // the items the check's lock disables
    TProjectDocument document_{*this};
};

}  // namespace tovk
