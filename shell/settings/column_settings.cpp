/*
 * Edits one grid's section of GridColumns.ini in a dialog, with one tree row for each column of
 * the grid. ShowColumnSettings drives it: Fill turns the section into rows, the user edits and
 * reorders them, and after OK WriteTo turns the rows back into keys and the file is saved. Fill
 * must succeed before WriteTo, because it sets section_ and the hidden column names from which the
 * keys are built. The order of the rows is itself a setting, written as each column's _Order.
 */
#include "shell/settings/column_settings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>

#include "data/datacontrol.h"
#include "data/globals.h"
#include "data/gui/qtext.h"
#include "data/user_interaction.h"
#include "shell/settings/settings_grid.h"

namespace tovk {

namespace {

// The file stores a text's position in its list, not the text: Fill looks the text up by index and
// WriteTo finds the index again with indexOf. Inserting or reordering entries would change the
// meaning of existing files, and a text repeated within one list could not be told apart.
const QStringList kTypes = {QStringLiteral("0-字符型"), QStringLiteral("1-整型"), QStringLiteral("2-浮点型"),
                            QStringLiteral("3-自动增长")};
const QStringList kAligns = {QStringLiteral("左对齐"), QStringLiteral("右对齐"), QStringLiteral("居中")};
const QStringList kVertAligns = {QStringLiteral("上对齐"), QStringLiteral("下对齐"), QStringLiteral("居中")};

QSpinBox* NumberField(QWidget* parent, const char* name) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // A spin box otherwise runs from 0 to 99 and would clamp what the file holds: a value of 150
    // would show, and be written back, as 99.
    box->setRange(INT_MIN, INT_MAX);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setMinimumWidth(90);
    return box;
}

}  // namespace

TfrmSetColumns::TfrmSetColumns(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSetColumns"));
    setWindowTitle(QStringLiteral("网格列设置"));
    const QStringList headers = {QStringLiteral("列名"),     QStringLiteral("列标题"),   QStringLiteral("招标显示"),
                                 QStringLiteral("招标锁定"), QStringLiteral("投标显示"), QStringLiteral("投标锁定"),
                                 QStringLiteral("类型"),     QStringLiteral("宽度"),     QStringLiteral("水平对齐"),
                                 QStringLiteral("垂直对齐"), QStringLiteral("对应字段")};
    // The field key column gets its choices in Fill, since they depend on the grid being edited.
    auto* delegate = new SettingsDelegate(this);
    delegate->SetText(kCaption);
    delegate->SetChoices(kType, kTypes);
    delegate->SetNumber(kWidth);
    delegate->SetChoices(kAlign, kAligns);
    delegate->SetChoices(kAlignVert, kVertAligns);
    DataViewClinet = NewSettingsGrid(headers, delegate, this);
    DataViewClinet->setObjectName(QStringLiteral("DataViewClinet"));
    DataViewClinet->setRootIsDecorated(false);
    // Hidden but still needed: WriteTo reads the column's name from here to build its keys.
    DataViewClinet->setColumnHidden(kName, true);
    // In column order; the leading 0 stands for the hidden name column, which the loop skips by
    // starting at kCaption.
    const int widths[kColumnCount] = {0, 160, 64, 64, 64, 64, 96, 64, 80, 80, 150};
    for (int c = kCaption; c < kColumnCount; ++c) DataViewClinet->setColumnWidth(c, widths[c]);

    edtDefaultRows = NumberField(this, "edtDefaultRows");
    edtDetailDefaultRows = NumberField(this, "edtDetailDefaultRows");
    edtRowHeight = NumberField(this, "edtRowHeight");
    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(ToQString(text), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnBtnPrior = button("向上", "btnBtnPrior");
    btnBtnNext = button("向下", "btnBtnNext");
    btnOk = button("确定", "btnOk");
    btnCancel = button("取消", "btnCancel");
    connect(btnBtnPrior, &QPushButton::clicked, this, &TfrmSetColumns::btnBtnPriorClick);
    connect(btnBtnNext, &QPushButton::clicked, this, &TfrmSetColumns::btnBtnNextClick);
    // OK and Cancel only end the dialog; nothing is written until ShowColumnSettings sees the
    // result.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    for (auto [label, box] : {std::pair{"默认显示行数:", edtDefaultRows}, std::pair{"人材机默认显示行数:", edtDetailDefaultRows},
                              std::pair{"行高:", edtRowHeight}}) {
        bottom->addWidget(new QLabel(ToQString(label), this));
        bottom->addWidget(box);
        bottom->addSpacing(12);
    }
    bottom->addStretch(1);
    for (QPushButton* b : {btnBtnPrior, btnBtnNext, btnOk, btnCancel}) bottom->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DataViewClinet, 1);
    layout->addLayout(bottom);
    resize(1000, 560);
    FormCreate();
}

void TfrmSetColumns::FormCreate() { DataViewClinet->clear(); }

bool TfrmSetColumns::Fill(const GridColumnsInfo& grid, const IniFile& ini, std::string* error) {
    section_ = grid.grid;
    const std::string& s = section_;
    // The leading empty entry lets a column have no field.
    QStringList keys = {QString()};
    for (const char* key : FieldKeyList(grid.grid)) keys << ToQString(key);
    static_cast<SettingsDelegate*>(DataViewClinet->itemDelegate())->SetChoices(kFieldKey, keys);

    // An index outside its list cannot be shown: the dialog refuses the grid.
    auto choice = [&](const QStringList& list, const std::string& key, int32_t def, QString* text) {
        // A missing key gives def, which must itself be a valid index. With the four types, a
        // stored 4 is refused and the message names the range 0 to 3.
        const int32_t index = ini.ReadInteger(s, key, def);
        if (index < 0 || index >= list.size()) {
            if (error)
                *error = "GridColumns.ini 中 [" + s + "] 的 " + key + " = " + std::to_string(index) +
                         " 不在可选范围（0 到 " + std::to_string(list.size() - 1) + "）内，无法打开列设置。"
                         "请改正该值后再试。";
            return false;
        }
        *text = list[index];
        return true;
    };
    // The items stay outside the tree until the whole grid has been read, so a bad index in a late
    // column leaves no partly filled tree.
    std::vector<QTreeWidgetItem*> rows;
    for (const GridColumnsInfo::Column& c : grid.columns) {
        const std::string& k = c.name;
        QString type, align, vert;
        if (!choice(kTypes, k + "_Type", 0, &type) || !choice(kAligns, k + "_Alignment", 0, &align) ||
            !choice(kVertAligns, k + "_Alignment_Vert", 2, &vert)) {
            // Not yet owned by the tree, so they must be deleted here.
            for (QTreeWidgetItem* r : rows) delete r;
            return false;
        }
        auto* item = new QTreeWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        item->setText(kName, ToQString(k));
        // The caption and the width come from the grid's own description; the other settings are
        // read from the file.
        item->setText(kCaption, ToQString(c.caption));
        SetChecked(item, kZbVisible, ini.ReadBool(s, k + "_ZBVisibled", false));
        SetChecked(item, kZbLock, ini.ReadBool(s, k + "_ZBLock", false));
        SetChecked(item, kTbVisible, ini.ReadBool(s, k + "_TBVisibled", false));
        SetChecked(item, kTbLock, ini.ReadBool(s, k + "_TBLock", false));
        item->setText(kType, type);
        item->setText(kWidth, QString::number(c.width));
        item->setText(kAlign, align);
        item->setText(kAlignVert, vert);
        item->setText(kFieldKey, ToQString(ini.ReadString(s, k + "_FlagSave", "")));
        rows.push_back(item);
    }
    // From here the tree owns the items.
    for (QTreeWidgetItem* r : rows) DataViewClinet->addTopLevelItem(r);
    if (!rows.empty()) DataViewClinet->setCurrentItem(rows.front());
    edtDefaultRows->setValue(ini.ReadInteger(s, "DefaultRows", 0));
    edtDetailDefaultRows->setValue(ini.ReadInteger(s, "DetailDefaultRows", 0));
    edtRowHeight->setValue(ini.ReadInteger(s, "DefaultRowHeight", grid.defaultRowHeight));
    return true;
}

// Takes row moved out and puts it in front of row before. Requires before < moved: then taking the
// row out does not shift the target index.
void TfrmSetColumns::MoveBefore(int moved, int before) {
    // Taking an item out can make another row current, so the user's row is remembered and made
    // current again at its new place.
    QTreeWidgetItem* focused = DataViewClinet->currentItem();
    QTreeWidgetItem* item = DataViewClinet->takeTopLevelItem(moved);
    DataViewClinet->insertTopLevelItem(before, item);
    DataViewClinet->setCurrentItem(focused);
}

void TfrmSetColumns::btnBtnPriorClick() {
    const int i = DataViewClinet->indexOfTopLevelItem(DataViewClinet->currentItem());
    // One test covers both the first row and no current row, for which the index is -1.
    if (i > 0) MoveBefore(i, i - 1);
}

void TfrmSetColumns::btnBtnNextClick() {
    const int i = DataViewClinet->indexOfTopLevelItem(DataViewClinet->currentItem());
    // Moving down lifts the next row over the current one: with A, B, C and A current, row 1 goes
    // before row 0, giving B, A, C. The test i >= 0 matters, as with no current row -1 + 1 would
    // pass as row 0.
    if (i >= 0 && i + 1 < DataViewClinet->topLevelItemCount()) MoveBefore(i + 1, i);
}

void TfrmSetColumns::WriteTo(IniFile& ini) const {
    const std::string& s = section_;
    for (int i = 0; i < DataViewClinet->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = DataViewClinet->topLevelItem(i);
        const std::string k = ToUtf8(item->text(kName));
        ini.WriteString(s, k + "_Caption", ToUtf8(item->text(kCaption)));
        ini.WriteBool(s, k + "_ZBVisibled", IsChecked(item, kZbVisible));
        ini.WriteBool(s, k + "_ZBLock", IsChecked(item, kZbLock));
        ini.WriteBool(s, k + "_TBVisibled", IsChecked(item, kTbVisible));
        ini.WriteBool(s, k + "_TBLock", IsChecked(item, kTbLock));
        // Fill admits only texts from the lists, and the delegate offers the same lists, so
        // indexOf finds the index that was read unless the user chose another.
        ini.WriteInteger(s, k + "_Type", static_cast<int32_t>(kTypes.indexOf(item->text(kType))));
        // A text that is no number becomes 0.
        ini.WriteInteger(s, k + "_Width", item->text(kWidth).toInt());
        ini.WriteInteger(s, k + "_Alignment", static_cast<int32_t>(kAligns.indexOf(item->text(kAlign))));
        ini.WriteInteger(s, k + "_Alignment_Vert", static_cast<int32_t>(kVertAligns.indexOf(item->text(kAlignVert))));
        // The row's present position, counted from 0, so moves made with the two buttons are saved
        // here.
        ini.WriteInteger(s, k + "_Order", i);
        ini.WriteString(s, k + "_FlagSave", ToUtf8(item->text(kFieldKey)));
    }
    // Takes over a number still being typed in a box, so that value() below returns what is shown.
    edtDefaultRows->interpretText();
    edtDetailDefaultRows->interpretText();
    edtRowHeight->interpretText();
    ini.WriteInteger(s, "DefaultRows", edtDefaultRows->value());
    ini.WriteInteger(s, "DetailDefaultRows", edtDetailDefaultRows->value());
    ini.WriteInteger(s, "DefaultRowHeight", edtRowHeight->value());
}

bool ShowColumnSettings(const GridColumnsInfo* grid, QWidget* parent) {
    if (!grid) return false;
    IniFile ini(g_AppPath + "GridColumns.ini");
    TfrmSetColumns dialog(parent);
    std::string error;
    // A refused grid ends here, before the dialog has been shown or ini changed.
    if (!dialog.Fill(*grid, ini, &error)) {
        ShowInfo(error, "提示");
        return false;
    }
    // Cancelling drops ini with the edits and leaves the file alone.
    if (dialog.exec() != QDialog::Accepted) return false;
    // Changes only this grid's section of the settings loaded above; the file is written by the
    // next call.
    dialog.WriteTo(ini);
    SaveSettingsFile(ini);
    return true;
}

}  // namespace tovk
