#pragma once
// The grid as the user sees it: a QTreeView over a GridModel with grid lines, check
// boxes drawn in their cells, the row indicator (fixed at the left), the store's
// columns (visibility, width) and the store's focus and selection kept in step with
// the view's.
#include <QStyledItemDelegate>
#include <QTreeView>

#include "shell/document/grid_model.h"

namespace tovk {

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
