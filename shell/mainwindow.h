#pragma once
// TfrmMain: the MDI main window. Its menu bar and toolbar are built from one table of
// items (kMainItems); MenuSet.ini decides per side and project state which of them
// are visible and enabled (ApplyMenuState). The report submenus list the templates of
// the report folders; the status bar shows the side and the current project file.
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "data/gui/guard.h"
#include "shell/document/maintenance.h"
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

class TfrmMain : public QMainWindow, public IMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);

    // Applies a menu state: wParam the project state (0 none, 1 open, 2 closed in
    // maintenance), lParam the mode (0 tendering side, 1 bidding side, 2 maintenance
    // mode, 3 the check's lock of saving, importing and checking).
    void ApplyMenuState(int wParam, int lParam) override;
    // Fills the report submenus of the open project (nothing without a document
    // window or with projectOpen false): the tender reports on the tendering side,
    // the bid reports on both sides.
    void RebuildReportMenus(bool projectOpen);
    // Replaces the items of submenu by the templates of the tender or bid report folder.
    void BuildReportMenu(QMenu* submenu, bool tenderReports);
    // Panel 3: the side; panel 2: the project file.
    void SetStatusFile(const QString& path);

    // ---- the project window ----
    // The open project window, or null (there is at most one).
    TfrmChild* ActiveChild() const;
    // Shows the window maximised in the MDI area; its close asks about saving.
    void AddChild(std::unique_ptr<TfrmChild> child);

    // ---- commands ----
    void TbxNewClick();
    void TbxSaveClick();
    void TbxCloseClick();
    void TbxOpenClick();
    void TbxImportClick();
    void TbxExportClick();
    // Generates the tender or bid document: the project saved with its formal flag
    // and copied to the chosen file.
    void TBXBSClick();
    // The calculation check (kind 0) or the conformity check (kind 1) of the project.
    void RunCheckCommand(int kind);
    void TspSetPSClick();
    void TspImportClick();
    void TspExportClick();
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
    // Opens a project file where it is (no copy into the work folder): unpacked into
    // Temp, the password asked. False when nothing was opened.
    bool OpenProjectFile(const std::string& path);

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
    void ConnectCommands();
    bool shown_ = false;
    // Unpacks archive into an emptied Temp, reads its attributes and opens its window
    // with the menu state (1, lParam). False when the password was not given or the
    // file is damaged ("打开工程失败！"); windowMade tells whether a window came.
    bool OpenUnpacked(const std::string& archive, int lParam, bool* windowMade = nullptr);
};

}  // namespace tovk
