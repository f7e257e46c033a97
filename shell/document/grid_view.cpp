#include "shell/document/grid_view.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "data/base/number.h"
#include "data/globals.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"

namespace tovk {

namespace {

constexpr int kIndicatorWidth = 44;

QRect CheckBoxRect(const QStyleOptionViewItem& option) {
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionButton button;
    const QRect box = style->subElementRect(QStyle::SE_CheckBoxIndicator, &button, option.widget);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, box.size(), option.rect);
}

}  // namespace

QValidator::State CellNumberValidator::validate(QString& input, int& /*pos*/) const {
    const std::string text = ToUtf8(input);
    if (TrimBlanks(text).empty()) return Acceptable;
    if (integer_ ? ParseInt32(text).has_value() : ParseNumber(text).has_value()) return Acceptable;
    // What typing on can still turn into a number (an Int32 out of range stays here).
    static const QRegularExpression integerStart(QStringLiteral("^\\s*[+-]?[0-9]*\\s*$"));
    static const QRegularExpression numberStart(
        QStringLiteral("^\\s*[+-]?[0-9]*\\.?[0-9]*([eE][+-]?[0-9]*)?\\s*$"));
    return (integer_ ? integerStart : numberStart).match(input).hasMatch() ? Intermediate : Invalid;
}

QStringList BillKindCodes() {
    QStringList codes;
    for (int k = 1; k <= 11; ++k) codes << QString::number(k);
    return codes;
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const int pos = model_.Position(index.column());
    const GridModel::CellInput input = pos < 0 ? GridModel::CellInput::Text : model_.InputOf(pos);
    if (input == GridModel::CellInput::BillKind) {
        auto* box = new QComboBox(parent);
        box->setObjectName("kindEditor");
        for (const QString& code : BillKindCodes())
            box->addItem(code + QLatin1Char(' ') + ToQString(NodeKindAbbrev(ToUtf8(code))), code);
        return box;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor);
        line && (input == GridModel::CellInput::Integer || input == GridModel::CellInput::Number))
        line->setValidator(new CellNumberValidator(input == GridModel::CellInput::Integer, line));
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // A kind outside the list (an empty one) is offered first, so that leaving the
    // editor without a choice changes nothing.
    const QString current = index.data(Qt::EditRole).toString();
    int at = box->findData(current);
    if (at < 0) {
        box->insertItem(0, current, current);
        at = 0;
    }
    box->setCurrentIndex(at);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, box->currentData(), Qt::EditRole);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->validator() && !line->hasAcceptableInput())
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int pos = model_.Position(index.column());
    if (pos < 0) {
        painter->save();
        painter->fillRect(option.rect, option.palette.button());
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::ButtonText));
        painter->drawText(option.rect.adjusted(2, 1, -2, -1), Qt::AlignCenter,
                          QString::number(model_.RowPosition(model_.Node(index)) + 1));
        painter->restore();
    } else if (model_.Store().Column(pos).checkBox) {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, option.widget);
        QStyleOptionButton box;
        box.rect = CheckBoxRect(option);
        box.state = QStyle::State_Enabled |
                    (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }
    // Grid lines both ways: the bottom and right edge of every cell.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

namespace {
// The height of a cell holding one line of text (Chinese included).
int OneLineHeight(const QStyleOptionViewItem& option) {
    QStyleOptionViewItem line(option);
    line.features = QStyleOptionViewItem::HasDisplay;
    line.text = QStringLiteral("0国");
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &line, QSize(), option.widget).height();
}
}  // namespace

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = model_.Position(index.column()) >= 0 ? QStyledItemDelegate::sizeHint(option, index)
                                                     : QSize(kIndicatorWidth, 0);
    size.setHeight(OneLineHeight(option));
    return size;
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    const int pos = model_.Position(index.column());
    if (pos < 0 || !model_.Store().Column(pos).checkBox)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!(index.flags() & Qt::ItemIsUserCheckable)) return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        toggle = e->button() == Qt::LeftButton && CheckBoxRect(option).contains(e->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true;  // no editor for a check box
    }
    if (!toggle) return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

GridView::GridView(GridModel& model, QWidget* parent) : QTreeView(parent), model_(model) {
    setModel(&model_);
    setItemDelegate(new GridDelegate(model_, this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignCenter);
    if (model_.UserSort()) {
        header()->setSectionsClickable(true);
        header()->setSortIndicatorShown(true);
        connect(header(), &QHeaderView::sectionClicked, this, &GridView::HeaderClicked);
    }
    connect(&model_, &GridModel::columnsSettled, this, &GridView::SettleColumns);
    connect(&model_, &GridModel::focusMoved, this, &GridView::FollowFocus);
    connect(&model_, &GridModel::selectionMoved, this, &GridView::FollowSelection);
    // Child rows stay open: the grid shows every row.
    auto expand = [this] {
        if (Store().RowCount() != Store().ChildCount(nullptr)) expandAll();
    };
    connect(&model_, &QAbstractItemModel::modelReset, this, expand);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, expand);
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        FollowFocus(Store().FocusedRow());
        FollowSelection();
    });
    if (model_.HasIndicator()) {
        indicator_ = new QTreeView(this);
        indicator_->setObjectName("indicator");
        indicator_->setModel(&model_);
        indicator_->setSelectionModel(selectionModel());
        // A delegate of its own: a shared one would hand the grid's editors to this
        // view too, which refuses them as editors it does not own.
        indicator_->setItemDelegate(new GridDelegate(model_, indicator_));
        indicator_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        indicator_->setSelectionBehavior(QAbstractItemView::SelectRows);
        indicator_->setRootIsDecorated(false);
        indicator_->setUniformRowHeights(true);
        indicator_->setFocusPolicy(Qt::NoFocus);
        indicator_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        indicator_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        indicator_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        indicator_->setFrameShape(QFrame::NoFrame);
        indicator_->header()->setSectionsMovable(false);
        indicator_->header()->setSectionResizeMode(QHeaderView::Fixed);
        viewport()->stackUnder(indicator_);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, indicator_->verticalScrollBar(), &QScrollBar::setValue);
        connect(indicator_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        connect(&model_, &QAbstractItemModel::modelReset, indicator_, [this] {
            if (Store().RowCount() != Store().ChildCount(nullptr)) indicator_->expandAll();
        });
    }
    SettleColumns();
}

void GridView::PlaceIndicator() {
    if (!indicator_) return;
    const int f = frameWidth();
    indicator_->setGeometry(f, f, columnWidth(0), viewport()->height() + header()->height());
    indicator_->header()->setFixedHeight(header()->height());
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    PlaceIndicator();
}

void GridView::updateGeometries() {
    QTreeView::updateGeometries();
    PlaceIndicator();
}

int GridView::DefaultRowHeight() const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return OneLineHeight(option);
}

void GridView::SettleColumns() {
    const int n = model_.columnCount();
    for (int c = 0; c < n; ++c) {
        const int pos = model_.Position(c);
        if (pos < 0) {
            setColumnHidden(c, false);
            setColumnWidth(c, kIndicatorWidth);
            if (indicator_) {
                indicator_->setColumnHidden(c, false);
                indicator_->setColumnWidth(c, kIndicatorWidth);
            }
            continue;
        }
        if (indicator_) indicator_->setColumnHidden(c, true);
        const GridColumn& col = Store().Column(pos);
        setColumnHidden(c, !col.visible);
        if (col.width > 0 && columnWidth(c) != col.width) setColumnWidth(c, col.width);
    }
    viewport()->update();
    PlaceIndicator();
}

void GridView::FollowFocus(const void* row) {
    if (syncing_) return;
    syncing_ = true;
    const QModelIndex current = currentIndex();
    int column = current.isValid() ? current.column() : model_.ViewColumn(0);
    const QModelIndex target = model_.IndexOf(row, column);
    if (target != current) selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    syncing_ = false;
}

void GridView::FollowSelection() {
    if (syncing_) return;
    syncing_ = true;
    QItemSelection selection;
    const int last = model_.columnCount() - 1;
    for (int i = 0; i < Store().SelectedCount(); ++i) {
        TreeNode row = Store().Selected(i);
        selection.select(model_.IndexOf(row, 0), model_.IndexOf(row, last));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void GridView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    emit gotFocus(this);
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    if (syncing_ || model_.Node(current) == model_.Node(previous)) return;
    syncing_ = true;
    RunGuarded("currentChanged", [&] { Store().SetFocusedRow(model_.Node(current)); });
    syncing_ = false;
}

void GridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    if (syncing_) return;
    syncing_ = true;
    auto apply = [this](const QItemSelection& ranges, bool on) {
        for (const QItemSelectionRange& r : ranges)
            for (int row = r.top(); row <= r.bottom(); ++row)
                Store().SetSelected(model_.Node(model_.index(row, 0, r.parent())), on);
    };
    RunGuarded("selectionChanged", [&] {
        apply(deselected, false);
        apply(selected, true);
    });
    syncing_ = false;
}

void GridView::HeaderClicked(int section) {
    if (model_.Position(section) < 0) return;
    sortOrder_ = section == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortColumn_ = section;
    header()->setSortIndicator(section, sortOrder_);
    RunGuarded("HeaderClicked", [&] { model_.sort(section, sortOrder_); });
}

}  // namespace tovk
