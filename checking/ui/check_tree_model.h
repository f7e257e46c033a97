#pragma once
// A read-only tree of text rows for the check window's two trees: every row holds one
// text per column. The whole tree is built apart and put in place with one model
// reset, so tens of thousands of findings cost one layout pass. How rows are drawn
// (colours, fonts, pictures) comes from the style function the window sets.
#include <QAbstractItemModel>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <functional>
#include <memory>
#include <vector>

namespace tovk {

// One row. Its texts are kept in one string: a tree of many thousand rows then costs
// two allocations a row, not one per cell.
struct CheckTreeRow {
    CheckTreeRow* parent = nullptr;
    std::vector<std::unique_ptr<CheckTreeRow>> children;
    int index = 0;  // position among the parent's children

    // Appends a child with these texts.
    CheckTreeRow* Add(const std::vector<QString>& texts);
    QStringView View(int column) const;
    QString Text(int column) const { return View(column).toString(); }
    std::vector<QString> Texts() const;
    void SetTexts(const std::vector<QString>& texts);

private:
    QString packed_;
    QVarLengthArray<int, 12> ends_;  // end of each column's text in packed_
};

class CheckTreeModel : public QAbstractItemModel {
public:
    // Draws a cell: the value of a role other than DisplayRole, or an empty variant.
    using Style = std::function<QVariant(const CheckTreeRow& row, int column, int role)>;

    explicit CheckTreeModel(QStringList captions, QObject* parent = nullptr);

    void SetStyle(Style style) { style_ = std::move(style); }
    // Replaces every row by the children of root (its own texts are ignored).
    void Reset(std::unique_ptr<CheckTreeRow> root);
    // The invisible root whose children are the top rows.
    const CheckTreeRow& Root() const { return *root_; }
    // Changes one cell of a listed row.
    void SetText(CheckTreeRow* row, int column, const QString& text);

    CheckTreeRow* RowOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const CheckTreeRow* row, int column = 0) const;
    // Rows at every level, depth-first.
    int CountAll() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList captions_;
    std::unique_ptr<CheckTreeRow> root_;
    Style style_;
};

}  // namespace tovk
