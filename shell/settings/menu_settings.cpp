/*
 * Shows menu and toolbar actions as grid rows and stores their captions and check boxes in an INI
 * file. ShowMenuSettings builds the dialog, Fill turns actions into rows with the flags read from
 * ini_, and on OK Write puts the rows back into that same ini_ and saves it. The object name of an
 * action is the key prefix that ties its row to the file. The band headers, kSections, AddRow and
 * Write all rely on one order, two columns per section, and must change together.
 */
#include "shell/settings/menu_settings.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

#include "data/globals.h"
#include "data/gui/qtext.h"
#include "shell/settings/settings_grid.h"

namespace tovk {

namespace {

// The menu-state sections, in the order of the dialog's bands.
constexpr const char* kSections[] = {"Zb_initialize", "Zb_New", "Tb_initialize", "tb_new"};

}  // namespace

TfrmMenu::TfrmMenu(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("frmMenu"));
    QStringList headers = {QStringLiteral("名称"), QStringLiteral("标题")};
    // Four bands of two kinds give columns 2 to 9. Band b starts at kFirstCheck + 2 * b, so
    // Tb_initialize (b = 2) has 可见 in column 6 and 可用 in column 7.
    for (const char* band : {"招标（初始化）", "招标（新建）", "投标（初始化）", "投标（新建）"})
        for (const char* kind : {"可见", "可用"}) headers << ToQString(band) + QLatin1Char('\n') + ToQString(kind);
    auto* delegate = new SettingsDelegate(this);
    // Only the caption gets an editor. The name is the key in the file, and without a kind in the
    // delegate it cannot be edited.
    delegate->SetText(kCaption);
    DataViewSetMenu = NewSettingsGrid(headers, delegate, this);
    DataViewSetMenu->setObjectName(QStringLiteral("DataViewSetMenu"));
    DataViewSetMenu->setColumnWidth(kName, 190);
    DataViewSetMenu->setColumnWidth(kCaption, 130);
    for (int c = kFirstCheck; c < DataViewSetMenu->columnCount(); ++c) DataViewSetMenu->setColumnWidth(c, 100);

    LayOutGridDialog(*this, DataViewSetMenu, btnOk, btnCancel);
    resize(1200, 600);
    FormCreate();
}

void TfrmMenu::FormCreate() {
    ini_ = IniFile(g_AppPath + "MenuSet.ini");
    DataViewSetMenu->clear();
}

QTreeWidgetItem* TfrmMenu::AddRow(QTreeWidgetItem* parent, const QAction& action) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(DataViewSetMenu);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    const std::string name = ToUtf8(action.objectName());
    item->setText(kName, action.objectName());
    item->setText(kCaption, action.text());
    int column = kFirstCheck;
    for (const char* section : kSections) {
        // A missing key reads as unchecked. The caption above comes from the live action, not from
        // the _Caption section that Write fills.
        SetChecked(item, column++, ini_.ReadBool(section, name + "Visible", false));
        SetChecked(item, column++, ini_.ReadBool(section, name + "Enabled", false));
    }
    return item;
}

void TfrmMenu::AddMenuRows(QTreeWidgetItem* parent, const QList<QAction*>& actions) {
    for (const QAction* a : actions) {
        if (a->isSeparator()) continue;
        QTreeWidgetItem* row = AddRow(parent, *a);
        // The entries of a submenu become children of its own row, which is what gives the
        // depth-first order.
        if (const QMenu* sub = a->menu()) AddMenuRows(row, sub->actions());
    }
}

void TfrmMenu::Fill(const QMenuBar* menuBar, const QToolBar* toolBar) {
    if (menuBar) AddMenuRows(nullptr, menuBar->actions());
    if (toolBar)
        for (const QAction* a : toolBar->actions())
            if (!a->isSeparator()) AddRow(nullptr, *a);
    DataViewSetMenu->expandAll();
}

void TfrmMenu::Write() {
    for (const QTreeWidgetItem* item : ItemsInTreeOrder(*DataViewSetMenu)) {
        // The report entries made at run time have no name: written as one blank.
        const QString raw = item->text(kName);
        const std::string name = raw.isEmpty() ? std::string(1, ' ') : ToUtf8(raw);
        ini_.WriteString("_Caption", name + "Caption", ToUtf8(item->text(kCaption)));
        // Counts through the columns exactly as AddRow does, so each box returns to the key it was
        // read from.
        int column = kFirstCheck;
        for (const char* section : kSections) {
            ini_.WriteBool(section, name + "Visible", IsChecked(item, column++));
            ini_.WriteBool(section, name + "Enabled", IsChecked(item, column++));
        }
    }
    SaveSettingsFile(ini_);
}

bool ShowMenuSettings(const QMenuBar* menuBar, const QToolBar* toolBar) {
    QWidget* parent = menuBar ? menuBar->window() : toolBar ? toolBar->window() : nullptr;
    TfrmMenu dialog(parent);
    dialog.Fill(menuBar, toolBar);
    // On cancel ini_ goes away with the dialog and nothing is saved.
    if (dialog.exec() == QDialog::Accepted) dialog.Write();
    return false;
}

}  // namespace tovk
