#pragma once
// TfrmSetTabSheet, "插页设置": the page captions, which pages each side sees and which
// grid buttons each side gets, kept in the tab and button sections of
// g_AppPath + "Config.ini". One row per page of a page control (under the root row
// "工程项目"), the pages of the page controls placed directly on a page as its
// children; each check-box column edits the section its caption names.
#include <QDialog>

#include <span>

#include "data/base/ini_file.h"

class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tovk {

// One check-box column: its Config.ini section and what a missing key means.
struct TabSettingsSection {
    const char* section;
    bool byDefault;
};
// The fourteen check-box columns in their order: the two visibility columns, then
// 增加, 插入, 删除, 删除全部, 导入, 导出 of the tendering side, then of the bidding side.
std::span<const TabSettingsSection> TabSettingsSections();

class TfrmSetTabSheet : public QDialog {
    Q_OBJECT
public:
    // Column positions of the grid; the check boxes start at kFirstCheck.
    static constexpr int kCaption = 0, kName = 1, kFirstCheck = 2;

    explicit TfrmSetTabSheet(QWidget* parent = nullptr);
    // Empties the grid.
    void FormCreate();
    // The root row, then a row per page of pages read from config.
    void Fill(const QTabWidget& pages, const IniFile& config);
    // Writes every row in tree order into config: [TabCaption], then the fourteen
    // sections.
    void WriteTo(IniFile& config) const;

    QTreeWidget* DataViewTabSet;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, const QString& caption, const QString& name,
                            const IniFile& config);
};

// Edits the tab and button sections of Config.ini for the pages of pages. True when
// confirmed; the file is then written once, whole. A failed write throws
// SettingsWriteError and leaves the file as it was.
bool ShowTabSheetSettings(QTabWidget& pages);

}  // namespace tovk
