#pragma once
// The grid as the user sees it: a QTreeView over a GridModel with grid lines, check
// boxes drawn in their cells, the row indicator (fixed at the left), the store's
// columns (visibility, width) and the store's focus and selection kept in step with
// the view's.
//
// The keyboard works as in a spreadsheet. The current cell (always drawn framed)
// moves with the arrows, Tab and Shift+Tab (right and left, wrapping to the next and
// previous row), Home and End (first and last cell of the row; with Ctrl of the
// grid), PgUp and PgDn; hidden columns and the row numbers are passed over, and the
// view follows. A click makes a cell current without an editor. The editor has two
// modes: typing on the current cell (or an input method's text) starts it in entry
// mode with what is typed, and there every arrow commits and moves the current cell;
// F2 or a double click starts it in edit mode, where the arrows move the text
// cursor (F2 or a click in an entry-mode editor switches it to edit mode). In both,
// Enter commits and moves down (Shift+Enter up), Tab commits and moves on, Esc
// cancels. A cell that takes no edits can be current but takes no typing. Ctrl+C
// copies the current cell's text; Ctrl+V pastes the clipboard's text into it, and a
// block copied from a spreadsheet (tabs between cells, line breaks between rows)
// into the cells from it rightwards and downwards.
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QValidator>

#include <functional>
#include <string>
#include <vector>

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

// Keeps a single-line text editor within its field. What is put in (typed, pasted,
// dropped) is cleaned of control characters (a line break or tab becomes a blank)
// and cut to the room the field has left, in GBK bytes (capacity 0: no limit);
// onCut runs when something was cut. Deleting is always accepted.
class CellTextValidator : public QValidator {
    Q_OBJECT
public:
    // accepted: the editor's text when the validator takes over.
    CellTextValidator(int capacity, QString accepted, QObject* parent)
        : QValidator(parent), capacity_(capacity), accepted_(std::move(accepted)) {}
    State validate(QString& input, int& pos) const override;
    std::function<void()> onCut;

private:
    int capacity_;
    mutable QString accepted_;
};

// The editor of a multi-line text field. Enter is the grid's (it commits); Alt, Ctrl
// or Shift with Enter puts in a line break. What is put in is cleaned (tabs and
// other control characters become blanks; line breaks stay) and kept within the
// field's capacity in GBK bytes; onCut runs when something was cut.
class CellTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    CellTextEdit(int capacity, QWidget* parent);
    // The text as the field stores it: line breaks as CR LF, or as LF when the text
    // the editor was given wrote them so. The whole text starts selected, so that
    // typing replaces it.
    void SetStoredText(const QString& text);
    QString StoredText() const;
    // A line break at the cursor, when the field has room for it.
    void InsertLineBreak();
    std::function<void()> onCut;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    // A click in the editor switches it to edit mode.
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The text with its line breaks as the field stores them.
    QString Stored(QString text) const;
    // Bytes left for what replaces the selection.
    size_t Room() const;
    // A cleaned text (line breaks as '\n') cut to the room left; cut tells whether it was.
    QString Fit(const QString& text, bool& cut) const;
    // Puts a text in at the cursor (replacing the selection), cleaned and cut to the room.
    void Put(const QString& text);

    int capacity_;
    bool crlf_ = true;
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
    // An editor the user did not change stores nothing (the cell keeps its bytes); a
    // number left unfinished ("-", "1e") is not stored either: the cell keeps its value.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // A multi-line editor opens a few lines high from its cell, within the view.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // Line breaks in a cell show as a return sign, tabs as blanks.
    QString displayText(const QVariant& value, const QLocale& locale) const override;

signals:
    // A key committed an editor and moves the current cell: Qt::Key_Up, Key_Down,
    // Key_Left or Key_Right (Enter moves down, Shift+Enter up).
    void committedMove(int key);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    const GridModel& model_;
};

class GridView : public QTreeView {
    Q_OBJECT
public:
    // The view takes no ownership of the model.
    GridView(GridModel& model, QWidget* parent = nullptr);

    using QTreeView::edit;
    GridModel& Model() const { return model_; }
    GridStore& Store() const { return model_.Store(); }
    // The height of every row: one line of text.
    int DefaultRowHeight() const;

    // The view columns of the cells the current cell may move to, in display order:
    // the visible columns, without the row numbers.
    std::vector<int> CellColumns() const;
    // Pastes the clipboard's text into the current cell as an entry of the cell (a
    // message names the cell when the text was cut to its field or is no number). A
    // block of cells (ParseCellBlock: more than one cell) goes from the current cell
    // rightwards over the visible columns and downwards, each cell as an entry of its
    // own, cells that take no edits skipped, down to the last row or into the rows the
    // grid adds (GridModel::SetAddRowRule); one message names what was cut, refused,
    // skipped or had no cell to go into. The current cell stays where the block began.
    void PasteIntoCurrentCell();
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // Typing on a cell that takes no edits does nothing (no jump to a matching row).
    void keyboardSearch(const QString& search) override;

signals:
    void gotFocus(GridView* view);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // An input method's committed text on a cell without an editor starts its editor
    // in entry mode with that text.
    void inputMethodEvent(QInputMethodEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // Typing opens the editor in entry mode; F2 in edit mode with the cursor at the
    // end of the text, a double click in edit mode with the cursor where it was
    // clicked.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    // Makes index the current cell, its row the selection.
    void MoveCurrent(const QModelIndex& index);
    void PasteBlock(const QModelIndex& index, const CellBlock& block);
    // "第3行【数量】": a cell as messages name it.
    std::string CellName(TreeNode row, int position) const;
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
