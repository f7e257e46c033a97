/*
 * Supplies the shared parts of the settings dialogs: the grid, its cell editors, the button row,
 * the tree walk and the saving of a file. A dialog registers its editable columns in a
 * SettingsDelegate, hands that to NewSettingsGrid and then calls LayOutGridDialog. When a cell is
 * edited, Qt calls createEditor, setEditorData and, on commit, setModelData, and the last two
 * recognise the editor by its widget class.
 */
#include "shell/settings/settings_grid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

#include "data/base/ini_file.h"

namespace tovk {

void SaveSettingsFile(IniFile& ini) {
    std::string error;
    if (!ini.Save(&error)) throw SettingsWriteError(ini.Path().string() + ": " + error);
}

QWidget* SettingsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto it = kinds_.find(index.column());
    // No editor means the cell stays read-only, even though the row's items carry ItemIsEditable
    // for all their columns.
    if (it == kinds_.end()) return nullptr;
    switch (it->second.type) {
    case Kind::Choice: {
        auto* box = new QComboBox(parent);
        box->addItems(it->second.choices);
        return box;
    }
    case Kind::Number: {
        auto* box = new QSpinBox(parent);
        // A spin box starts with the range 0 to 99, which would turn a stored 250 into 99 and
        // write that back on commit.
        box->setRange(INT_MIN, INT_MAX);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        return box;
    }
    case Kind::Text: break;
    }
    return new QLineEdit(parent);
}

void SettingsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    // A text that is not among the choices gives index -1, so the box shows no selection and
    // setModelData then keeps the old text. In a number cell, text that is no whole number loads
    // as 0.
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentIndex(box->findText(text));
    else if (auto* number = qobject_cast<QSpinBox*>(editor))
        number->setValue(text.toInt());
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(text);
}

void SettingsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // Nothing chosen leaves the cell as it was.
        if (box->currentIndex() >= 0) model->setData(index, box->currentText(), Qt::EditRole);
    } else if (auto* number = qobject_cast<QSpinBox*>(editor)) {
        // Typed digits may not have been taken over yet; this makes value() match what is in the
        // field.
        number->interpretText();
        model->setData(index, QString::number(number->value()), Qt::EditRole);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
    }
}

void LayOutGridDialog(QDialog& dialog, QTreeWidget* grid, QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    // The stretch of 1 gives all spare height to the grid, while the button row keeps its own.
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
}

QTreeWidget* NewSettingsGrid(const QStringList& headers, SettingsDelegate* delegate, QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setColumnCount(static_cast<int>(headers.size()));
    tree->setHeaderLabels(headers);
    tree->header()->setDefaultAlignment(Qt::AlignCenter);
    tree->header()->setSectionsMovable(false);
    tree->header()->setStretchLastSection(false);
    // The view does not take ownership of the delegate, so the caller must keep it alive as long
    // as the tree, for instance by giving it the dialog as parent.
    tree->setItemDelegate(delegate);
    tree->setUniformRowHeights(true);
    tree->setAlternatingRowColors(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    tree->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid); "
                                       "border-bottom: 1px solid palette(mid); }"
                                       "QTreeView::item:selected { background: palette(highlight); "
                                       "color: palette(highlighted-text); }"));
    return tree;
}

QList<QTreeWidgetItem*> ItemsInTreeOrder(const QTreeWidget& tree) {
    QList<QTreeWidgetItem*> items;
    // The iterator accepts only a non-const tree, hence the cast; the walk itself changes nothing.
    // It also visits the children of collapsed rows.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) items.append(*it);
    return items;
}

}  // namespace tovk
