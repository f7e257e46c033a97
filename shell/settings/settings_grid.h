#pragma once
// What the three layout-settings dialogs share: their grid (a QTreeWidget whose
// check-box cells are checkable items and whose other cells are edited through
// SettingsDelegate, column by column), and the one write of a settings file.
#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <map>
#include <stdexcept>
#include <string>

namespace tovk {

class IniFile;

// A settings file could not be written; the file on disk is as it was.
class SettingsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the whole file once (temporary file and rename); throws SettingsWriteError
// when that fails.
void SaveSettingsFile(IniFile& ini);

// Editors by column: none (the default), a line of text, a choice of fixed entries
// or a whole number.
class SettingsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void SetText(int column) { kinds_[column] = Kind{}; }
    void SetChoices(int column, QStringList choices) { kinds_[column] = Kind{Kind::Choice, std::move(choices)}; }
    void SetNumber(int column) { kinds_[column] = Kind{Kind::Number, {}}; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    struct Kind {
        enum { Text, Choice, Number } type = Text;
        QStringList choices;
    };
    std::map<int, Kind> kinds_;
};

// The dialogs' grid: grid lines, one line per row, a header that may hold two lines
// (a band's name over the column's), every row open, edits started by a double click,
// F2 or typing.
QTreeWidget* NewSettingsGrid(const QStringList& headers, SettingsDelegate* delegate, QWidget* parent);

// Lays out a dialog that is its grid and an OK/Cancel row below it; OK accepts,
// Cancel rejects. The buttons are named btnOk and btnCancel.
void LayOutGridDialog(QDialog& dialog, QTreeWidget* grid, QPushButton*& ok, QPushButton*& cancel);

inline void SetChecked(QTreeWidgetItem* item, int column, bool checked) {
    item->setCheckState(column, checked ? Qt::Checked : Qt::Unchecked);
}
inline bool IsChecked(const QTreeWidgetItem* item, int column) { return item->checkState(column) == Qt::Checked; }

// Every item of the tree in tree order (a row, its children, then the next row).
QList<QTreeWidgetItem*> ItemsInTreeOrder(const QTreeWidget& tree);

}  // namespace tovk
