#pragma once
// The grid as the user sees it: a QTreeView over a GridModel with grid lines, check
// boxes drawn in their cells, the row indicator (fixed at the left), the store's
// columns (visibility, width) and the store's focus and selection kept in step with
// the view's.
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QValidator>

#include "shell/document/grid_model.h"

namespace tovk {

// Accepts what a numeric field can store: a decimal number with '.' as the decimal
// point and an optional exponent (the form the grid binding reads back), or an Int32;
// blanks around it and an empty text (an empty cell) too. A beginning of such a
// number ("-", "1.", "2e") is intermediate, anything else is refused.
class CellNumberValidator : public QValidator {
    Q_OBJECT
public:
    CellNumberValidator(bool integer, QObject* parent) : QValidator(parent), integer_(integer) {}
    State validate(QString& input, int& pos) const override;

private:
    bool integer_;
};

// The texts a bill row's kind (类别) may hold, each with its abbreviation, as the
// kind column's editor offers them.
QStringList BillKindCodes();

// Paints grid lines both ways, check boxes in check-box columns (toggled by a click
// when the cell is editable) and the row numbers of the indicator column, centred
// in the cell shrunk by 2 pixels left and right and 1 pixel top and bottom.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(const GridModel& model, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), model_(model) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Every cell is one line of text high (Chinese included), whatever it holds, so
    // that the rows of the fixed indicator column line up with the grid's.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // A numeric cell gets a line edit that takes only numbers, a bill row's kind a
    // list of the kinds; every other cell the plain line edit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // A number left unfinished ("-", "1e") is not stored: the cell keeps its value.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    const GridModel& model_;
};

class GridView : public QTreeView {
    Q_OBJECT
public:
    // The view takes no ownership of the model.
    GridView(GridModel& model, QWidget* parent = nullptr);

    GridModel& Model() const { return model_; }
    GridStore& Store() const { return model_.Store(); }
    // The height of every row: one line of text.
    int DefaultRowHeight() const;

signals:
    void gotFocus(GridView* view);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void SettleColumns();
    void FollowFocus(const void* row);
    void FollowSelection();
    void HeaderClicked(int section);
    void PlaceIndicator();

    GridModel& model_;
    // The indicator column kept at the left while the cells scroll sideways: a second
    // view over the same model and selection that shows only that column.
    QTreeView* indicator_ = nullptr;
    bool syncing_ = false;  // the view is being set from the store
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace tovk
