#pragma once
// TfrmMenu: the captions of the main window's menu and toolbar items and, per side
// and project state, whether each is visible and enabled, kept in g_AppPath +
// "MenuSet.ini". The menu items come depth-first without separators, then the
// toolbar items that are not separators.
#include <QDialog>

#include "data/base/ini_file.h"

class QAction;
class QMenuBar;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tovk {

class TfrmMenu : public QDialog {
    Q_OBJECT
public:
    // Column positions: name, caption, then 可见 and 可用 of each band.
    static constexpr int kName = 0, kCaption = 1, kFirstCheck = 2;

    explicit TfrmMenu(QWidget* parent = nullptr);
    // Opens MenuSet.ini and empties the grid.
    void FormCreate();
    // Adds the rows of the menu bar and the toolbar (either may be null).
    void Fill(const QMenuBar* menuBar, const QToolBar* toolBar);
    // Writes every row in tree order into the open file and saves it once.
    void Write();

    QTreeWidget* DataViewSetMenu;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, const QAction& action);
    void AddMenuRows(QTreeWidgetItem* parent, const QList<QAction*>& actions);
    IniFile ini_;
};

// Edits MenuSet.ini for the items of the menu bar and the toolbar; the main window
// shows the result at its next menu-state change. Always False. A failed write
// throws SettingsWriteError and leaves the file as it was.
bool ShowMenuSettings(const QMenuBar* menuBar, const QToolBar* toolBar);

}  // namespace tovk
