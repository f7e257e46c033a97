/*
 * Edits page captions and the per-side page and button flags in a grid dialog over an INI file.
 * ShowTabSheetSettings loads the file, Fill makes a row for the root, each page and each page of a
 * directly nested page control, and after OK WriteTo copies the rows into the same IniFile before
 * it is saved. The object name of a page is its key in every section. Column kFirstCheck + i
 * belongs to kSections[i] when reading and when writing, so the table and the headers must keep
 * the same order.
 */
#include "shell/settings/tab_settings.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>

#include "data/globals.h"
#include "data/gui/qtext.h"
#include "shell/settings/settings_grid.h"

namespace tovk {

namespace {

// The readers' defaults: every page visible, no grid button.
constexpr TabSettingsSection kSections[] = {
    {"ZbVisibel", true}, {"TbVisibel", true}, {"ZbAdd", false},    {"ZbInsert", false}, {"ZbDel", false},
    {"ZbDelAll", false}, {"ZbImport", false}, {"ZbExport", false}, {"TbAdd", false},    {"TbInsert", false},
    {"TbDel", false},    {"TbDelAll", false}, {"TbImport", false}, {"TbExport", false},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const TabSettingsSection> TabSettingsSections() { return kSections; }

TfrmSetTabSheet::TfrmSetTabSheet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSetTabSheet"));
    setWindowTitle(QStringLiteral("插页设置"));
    QStringList headers = {QStringLiteral("插页属性\n插页标题"), QStringLiteral("插页属性\n插页名称"),
                           QStringLiteral("插页属性\n招标显示"), QStringLiteral("插页属性\n投标显示")};
    // These twelve headers continue after the two visibility columns in the order of kSections.
    // TbImport, for example, is entry 12 and so column 14, which is 投标 / 导入.
    for (const char* band : {"招标", "投标"})
        for (const char* kind : {"增加", "插入", "删除", "删除全部", "导入", "导出"})
            headers << ToQString(band) + QLatin1Char('\n') + ToQString(kind);
    auto* delegate = new SettingsDelegate(this);
    delegate->SetText(kCaption);
    DataViewTabSet = NewSettingsGrid(headers, delegate, this);
    DataViewTabSet->setObjectName(QStringLiteral("DataViewTabSet"));
    DataViewTabSet->setColumnWidth(kCaption, 200);
    DataViewTabSet->setColumnWidth(kName, 130);
    for (int c = kFirstCheck; c < DataViewTabSet->columnCount(); ++c) DataViewTabSet->setColumnWidth(c, 60);

    LayOutGridDialog(*this, DataViewTabSet, btnOk, btnCancel);
    resize(1240, 600);
    FormCreate();
}

void TfrmSetTabSheet::FormCreate() { DataViewTabSet->clear(); }

QTreeWidgetItem* TfrmSetTabSheet::AddRow(QTreeWidgetItem* parent, const QString& caption, const QString& name,
                                         const IniFile& config) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(DataViewTabSet);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    item->setText(kCaption, caption);
    item->setText(kName, name);
    // The name is the whole key here, and the section tells the flags apart. A page without a key
    // gets the default of that section: shown, but with no buttons.
    const std::string key = ToUtf8(name);
    for (int i = 0; i < static_cast<int>(std::size(kSections)); ++i)
        SetChecked(item, kFirstCheck + i, config.ReadBool(kSections[i].section, key, kSections[i].byDefault));
    return item;
}

void TfrmSetTabSheet::Fill(const QTabWidget& pages, const IniFile& config) {
    // The root row stands for the outer page control itself. Its caption and key are fixed texts,
    // and WriteTo stores it like the other rows.
    QTreeWidgetItem* root = AddRow(nullptr, QStringLiteral("工程项目"), QStringLiteral("TcxPageControl"), config);
    for (int i = 0; i < pages.count(); ++i) {
        QWidget* page = pages.widget(i);
        QTreeWidgetItem* row = AddRow(root, pages.tabText(i), page->objectName(), config);
        // The page controls placed directly on the page, not those deeper inside it.
        for (auto* sub : page->findChildren<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly))
            for (int j = 0; j < sub->count(); ++j) AddRow(row, sub->tabText(j), sub->widget(j)->objectName(), config);
    }
    DataViewTabSet->expandAll();
}

// Changes config in memory only; the caller has to save it.
void TfrmSetTabSheet::WriteTo(IniFile& config) const {
    for (const QTreeWidgetItem* item : ItemsInTreeOrder(*DataViewTabSet)) {
        const std::string key = ToUtf8(item->text(kName));
        config.WriteString("TabCaption", key, ToUtf8(item->text(kCaption)));
        for (int i = 0; i < static_cast<int>(std::size(kSections)); ++i)
            config.WriteBool(kSections[i].section, key, IsChecked(item, kFirstCheck + i));
    }
}

bool ShowTabSheetSettings(QTabWidget& pages) {
    IniFile config(g_AppPath + "Config.ini");
    TfrmSetTabSheet dialog(pages.window());
    dialog.Fill(pages, config);
    // Nothing has touched config or the file up to here, so a cancel needs no undoing.
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.WriteTo(config);
    // A failed save throws past the return, so true means that the file has been written.
    SaveSettingsFile(config);
    return true;
}

}  // namespace tovk
