/*
 * Shows a grid model as a spreadsheet-like table: the delegate makes the editors and paints the
 * cells, and a second tree view laid over the left edge keeps the row numbers in place. Typed text
 * is held to the field's capacity by the validators or the multi-line editor, then goes through
 * setModelData to the model and its store. Keys that end an edit are caught in the delegate's
 * event filter, which commits, closes and then signals the view to move the current cell. Focus
 * and selection run both ways between view and store, and syncing_ keeps a change from one side
 * from coming back as a change from the other.
 */
#include "shell/document/grid_view.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "data/base/number.h"
#include "data/cell_entry.h"
#include "data/globals.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/user_interaction.h"

namespace tovk {

namespace {

constexpr int kIndicatorWidth = 44;

// Painting and the click test in editorEvent both use this rectangle, so the area that toggles is
// exactly the box that is drawn. The style gives the size and the box is centred in the cell.
QRect CheckBoxRect(const QStyleOptionViewItem& option) {
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionButton button;
    const QRect box = style->subElementRect(QStyle::SE_CheckBoxIndicator, &button, option.widget);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, box.size(), option.rect);
}

// The property of a line editor that keeps the text its cell showed.
constexpr const char* kShownText = "shownText";
// The property of an editor in entry mode (opened by typing): its arrows commit and
// move the current cell. Without it (F2, a double click) the editor is in edit mode.
constexpr const char* kEntryMode = "entryMode";

// A property that was not set reads as false, so an editor counts as being in edit mode until
// GridView::edit marks it otherwise.
bool InEntryMode(const QObject* editor) { return editor->property(kEntryMode).toBool(); }
void SetEditMode(QObject* editor) { editor->setProperty(kEntryMode, false); }

// The caption of a view column as the header shows it.
QString CaptionOf(const QAbstractItemModel& model, int viewColumn) {
    return model.headerData(viewColumn, Qt::Horizontal).toString();
}

QString CapacityNote(const QString& caption, int capacity) {
    return QStringLiteral("【%1】最多能存放%2个字节（一个汉字占两个字节），多出的文字没有输入。")
        .arg(caption)
        .arg(capacity);
}

// Says below an editor, until the editor goes, that what was put in was cut.
void ShowCapacityNote(QWidget* editor, const QString& text) {
    QApplication::beep();
    QWidget* area = editor->parentWidget();
    if (!area) return;
    // One note serves the whole area: a second cut in the same editor finds the label again and
    // just replaces its text.
    auto* note = area->findChild<QLabel*>(QStringLiteral("capacityNote"), Qt::FindDirectChildrenOnly);
    if (!note) {
        note = new QLabel(area);
        note->setObjectName(QStringLiteral("capacityNote"));
        note->setForegroundRole(QPalette::ToolTipText);
        note->setBackgroundRole(QPalette::ToolTipBase);
        note->setAutoFillBackground(true);
        note->setFrameShape(QFrame::Box);
        note->setMargin(2);
        // deleteLater leaves the label alive until the event loop runs. Its name is cleared first
        // so that an editor opened in the meantime doesn't find the dying note and write into it.
        QObject::connect(editor, &QObject::destroyed, note, [note] {
            note->setObjectName(QString());
            note->hide();
            note->deleteLater();
        });
    }
    note->setText(text);
    note->adjustSize();
    QPoint at = editor->geometry().bottomLeft() + QPoint(0, 1);
    // The note goes above the editor when there is no room below. In an area 200 high with an
    // editor from 170 to 189, a note 20 high would start at 190 and end past the edge, so it moves
    // to 149.
    if (at.y() + note->height() > area->height()) at.setY(editor->geometry().top() - note->height() - 1);
    // The outer max wins when the note is wider than the area, so that its beginning stays
    // readable.
    at.setX(std::max(0, std::min(at.x(), area->width() - note->width())));
    note->move(at);
    note->show();
    note->raise();
}

// A multi-line entry's line breaks as the document holds them ('\n').
QString DocumentLines(QString text) {
    // The pair has to go first: replacing lone carriage returns before it would turn one CR LF
    // into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The part of input a change put in: between what it kept of the old text at the
// start and at the end. The cursor stands after what was put in, so the text after
// it is the kept end, unless the change was not an insertion before the cursor.
std::pair<qsizetype, qsizetype> KeptEnds(const QString& old, const QString& input, int pos) {
    // With "abcd" turned into "abXYcd" and the cursor at 4, the text after the cursor is "cd". The
    // old text ends with it too, so suffix is 2, prefix becomes 2 and "XY" is what was put in.
    qsizetype suffix = input.size() - pos;
    if (suffix < 0 || suffix > old.size() || !old.endsWith(QStringView(input).mid(pos))) {
        // The cursor didn't tell where the kept end starts, so it is found by comparing both texts
        // from the back.
        suffix = 0;
        while (suffix < old.size() && suffix < input.size() &&
               old[old.size() - 1 - suffix] == input[input.size() - 1 - suffix])
            ++suffix;
    }
    qsizetype prefix = 0;
    // The prefix may not run into the suffix. When "aa" becomes "aaa" with the cursor at 1, suffix
    // is 2 and most is 0, so the first letter is taken as the new one and nothing is counted
    // twice.
    const qsizetype most = std::min(old.size(), input.size()) - suffix;
    while (prefix < most && old[prefix] == input[prefix]) ++prefix;
    return {prefix, suffix};
}

}  // namespace

// Corrects the input in place and answers Acceptable, so a text that is too long is shortened
// instead of the whole keystroke or paste being refused. accepted_ holds the text of the previous
// call and is what the next change is compared with; each path out has to update it.
QValidator::State CellTextValidator::validate(QString& input, int& pos) const {
    pos = std::clamp(pos, 0, static_cast<int>(input.size()));
    const auto [prefix, suffix] = KeptEnds(accepted_, input, pos);
    const qsizetype length = input.size() - suffix - prefix;
    // Nothing was put in, so this is a deletion or no change. It passes without a capacity check,
    // which lets a stored text that is already too long be shortened step by step.
    if (length <= 0) {
        accepted_ = input;
        return Acceptable;
    }
    // Cleaned before it is measured, so that the bytes counted are those of the text that really
    // goes in.
    std::string put = CleanEnteredText(ToUtf8(input.mid(prefix, length)), false);
    bool cut = false;
    if (capacity_ > 0) {
        // The kept text at both ends has priority and the new part gets what is left. With
        // capacity 10 and three Chinese characters kept, 6 bytes are used, and of an inserted
        // "abcdef" the first four letters go in.
        const size_t kept = GbkLength(ToUtf8(input.left(prefix))) + GbkLength(ToUtf8(input.right(suffix)));
        // A kept text above the capacity gives a room of 0; a plain unsigned subtraction would
        // wrap to a huge number.
        const size_t room = static_cast<size_t>(capacity_) > kept ? static_cast<size_t>(capacity_) - kept : 0;
        // The limit counts GBK bytes, but the prefix is a piece of the UTF-8 text, so fits is a
        // UTF-8 length. With room 3, "国国" keeps one character: 2 bytes in GBK and 3 of the 6 in
        // UTF-8.
        const size_t fits = GbkPrefix(put, room).size();
        cut = fits < put.size();
        put.resize(fits);
    }
    const QString text = ToQString(put);
    input = input.left(prefix) + text + input.right(suffix);
    // The cursor stands behind the inserted part, which is also where the next call expects it.
    pos = static_cast<int>(prefix + text.size());
    accepted_ = input;
    if (cut && onCut) onCut();
    return Acceptable;
}

// Tab leaves the editor instead of putting a tab character into the text.
CellTextEdit::CellTextEdit(int capacity, QWidget* parent) : QPlainTextEdit(parent), capacity_(capacity) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void CellTextEdit::SetStoredText(const QString& text) {
    // Remembers which line break the stored text uses. Text with a CR LF, or with no line break
    // yet, is stored with CR LF; text that has just '\n' keeps it. The document itself works with
    // '\n' throughout.
    crlf_ = text.contains(QStringLiteral("\r\n")) || !text.contains(QLatin1Char('\n'));
    setPlainText(DocumentLines(text));
    selectAll();
    // setModelData writes back only a modified document, so the loading done here must not count
    // as a change.
    document()->setModified(false);
}

QString CellTextEdit::Stored(QString text) const {
    if (crlf_) text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString CellTextEdit::StoredText() const { return Stored(toPlainText()); }

// Measures in the stored form, where a line break may take two bytes, and leaves out the selection
// because an insertion replaces it. With capacity 10 and CR LF, "ab", a break and "cd" take 6
// bytes and leave 4; with "cd" selected the room is 6. A capacity of 0 or less means no limit.
size_t CellTextEdit::Room() const {
    if (capacity_ <= 0) return SIZE_MAX;
    QString rest = toPlainText();
    const QTextCursor c = textCursor();
    rest.remove(c.selectionStart(), c.selectionEnd() - c.selectionStart());
    const size_t used = GbkLength(ToUtf8(Stored(rest)));
    return static_cast<size_t>(capacity_) > used ? static_cast<size_t>(capacity_) - used : 0;
}

// Brings the text into its stored form, cuts it there and turns the result back into document
// form. Cutting the document form instead would count a CR LF as one byte and let the stored text
// outgrow the field.
QString CellTextEdit::Fit(const QString& text, bool& cut) const {
    const std::string stored = ToUtf8(Stored(DocumentLines(ToQString(CleanEnteredText(ToUtf8(text), true)))));
    std::string_view kept = GbkPrefix(stored, Room());
    cut = kept.size() < stored.size();
    // With room 3, "ab" followed by CR LF would be cut to "ab" and a lone CR. DocumentLines would
    // make a full line break of that CR, and it would be stored as two bytes again, one more than
    // there is room for.
    if (cut && !kept.empty() && kept.back() == '\r') kept.remove_suffix(1);  // half a CR LF
    return DocumentLines(ToQString(kept));
}

void CellTextEdit::Put(const QString& text) {
    bool cut = false;
    const QString fitted = Fit(text, cut);
    // An empty result is still inserted over a selection, which then disappears as it would with
    // any replacement.
    if (!fitted.isEmpty() || textCursor().hasSelection()) insertPlainText(fitted);
    if (cut && onCut) onCut();
}

void CellTextEdit::InsertLineBreak() {
    // A line break at the end is dropped by the cleaning of Put: put it in directly.
    const size_t needed = crlf_ ? 2 : 1;
    // The break goes in whole or not at all: with CR LF and one free byte the key just raises the
    // capacity note.
    if (Room() < needed) {
        if (onCut) onCut();
        return;
    }
    insertPlainText(QStringLiteral("\n"));
}

void CellTextEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Backspace, Enter, Escape and Delete bring a control character as their text, and Ctrl or Alt
    // combinations are commands, so none of them counts as typing.
    const bool typing = !text.isEmpty() && text.at(0) >= QChar(0x20) && text.at(0) != QChar(0x7F) &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const std::string typed = ToUtf8(text);
    // Takes over a key only when its character no longer fits. Other keys go to the base class,
    // which keeps its normal cursor movement and undo behaviour.
    if (typing && GbkPrefix(typed, Room()).size() < typed.size()) {
        Put(text);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Text from an input method doesn't arrive as key presses, so it needs its own check. A pure
// preedit change passes unchanged, since nothing of it is in the document yet.
void CellTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) {
        bool cut = false;
        const QString fitted = Fit(event->commitString(), cut);
        if (fitted != event->commitString()) {
            // The commit text is replaced in a new event that keeps the preedit, its attributes
            // and the replacement range. Without that range the text could land in the wrong
            // place. The cleaning alone can also lead here, and then no note is shown.
            QInputMethodEvent changed(event->preeditString(), event->attributes());
            changed.setCommitString(fitted, event->replacementStart(), event->replacementLength());
            QPlainTextEdit::inputMethodEvent(&changed);
            if (cut && onCut) onCut();
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
}

// Paste and drop both arrive here. Taking the plain text through Put holds them to the same
// cleaning and capacity as typing.
void CellTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) Put(source->text());
}

// The press goes to the viewport inside this editor, so the delegate's filter on the editor itself
// doesn't see it and the switch to edit mode has to be made here.
void CellTextEdit::mousePressEvent(QMouseEvent* event) {
    SetEditMode(this);
    QPlainTextEdit::mousePressEvent(event);
}

QValidator::State CellNumberValidator::validate(QString& input, int& /*pos*/) const {
    const std::string text = ToUtf8(input);
    // A blank field is acceptable, which lets the user empty a number cell.
    if (TrimBlanks(text).empty()) return Acceptable;
    if (integer_ ? ParseInt32(text).has_value() : ParseNumber(text).has_value()) return Acceptable;
    // What typing on can still turn into a number (an Int32 out of range stays here).
    static const QRegularExpression integerStart(QStringLiteral("^\\s*[+-]?[0-9]*\\s*$"));
    static const QRegularExpression numberStart(
        QStringLiteral("^\\s*[+-]?[0-9]*\\.?[0-9]*([eE][+-]?[0-9]*)?\\s*$"));
    // For an integer, "12" is acceptable, "-" is intermediate and "1.5" is invalid, so its point
    // can't be typed. For a number, "1e" is intermediate. Intermediate text may stand in the
    // editor, but setModelData and the delegate's event filter don't commit it.
    return (integer_ ? integerStart : numberStart).match(input).hasMatch() ? Intermediate : Invalid;
}

QStringList BillKindCodes() {
    QStringList codes;
    for (int k = 1; k <= 11; ++k) codes << QString::number(k);
    return codes;
}

// The field's input kind picks the editor, with the combo box and the multi-line editor made here.
// The remaining kinds come from the base class, which makes a line editor because the model hands
// out strings, even for numbers.
QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const int pos = model_.Position(index.column());
    const GridModel::EditorInput input = pos < 0 ? GridModel::EditorInput{} : model_.InputOf(pos);
    if (input.kind == GridModel::CellInput::BillKind) {
        auto* box = new QComboBox(parent);
        box->setObjectName("kindEditor");
        // The label shows the code with its abbreviation, while the item's data is the bare code;
        // setModelData stores the data.
        for (const QString& code : BillKindCodes())
            box->addItem(code + QLatin1Char(' ') + ToQString(NodeKindAbbrev(ToUtf8(code))), code);
        return box;
    }
    if (input.kind == GridModel::CellInput::Text && input.multiLine) {
        auto* edit = new CellTextEdit(input.capacity, parent);
        edit->setObjectName("textEditor");
        // The callback holds the editor's plain pointer, but the editor itself owns the callback,
        // so it can't be called after the editor is gone.
        edit->onCut = [edit, note = CapacityNote(CaptionOf(model_, index.column()), input.capacity)] {
            ShowCapacityNote(edit, note);
        };
        return edit;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A number check needs no starting text and can be attached now. The text validator compares
    // against the cell's text and therefore waits for setEditorData.
    if (auto* line = qobject_cast<QLineEdit*>(editor);
        line && (input.kind == GridModel::CellInput::Integer || input.kind == GridModel::CellInput::Number))
        line->setValidator(new CellNumberValidator(input.kind == GridModel::CellInput::Integer, line));
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* edit = qobject_cast<CellTextEdit*>(editor)) {
        edit->SetStoredText(index.data(Qt::EditRole).toString());
        return;
    }
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box) {
        QStyledItemDelegate::setEditorData(editor, index);
        // What the cell showed: an editor left as it was stores nothing.
        editor->setProperty(kShownText, index.data(Qt::EditRole));
        // A text field's editor keeps within the field from the text it was given on.
        const int pos = model_.Position(index.column());
        const GridModel::EditorInput input = pos < 0 ? GridModel::EditorInput{} : model_.InputOf(pos);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && input.kind == GridModel::CellInput::Text) {
            // Qt may fill an open editor again when its cell changes. The old validator is deleted
            // so that they don't pile up, and the new one starts from the new text.
            delete line->validator();
            // Starting from the text just loaded keeps an over-long stored text whole on opening,
            // because only later insertions are measured.
            auto* validator = new CellTextValidator(input.capacity, line->text(), line);
            validator->onCut = [line, note = CapacityNote(CaptionOf(model_, index.column()), input.capacity)] {
                ShowCapacityNote(line, note);
            };
            line->setValidator(validator);
        }
        return;
    }
    // A kind outside the list (an empty one) is offered first, so that leaving the
    // editor without a choice changes nothing.
    const QString current = index.data(Qt::EditRole).toString();
    // The search compares the items' data, not their labels, so kind "3" finds the entry at index
    // 2.
    int at = box->findData(current);
    if (at < 0) {
        box->insertItem(0, current, current);
        at = 0;
    }
    box->setCurrentIndex(at);
}

// Each kind of editor has its own test for a real change. The combo box writes its current code
// without one, which is harmless for an untouched editor since setEditorData chose the cell's own
// value.
void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, box->currentData(), Qt::EditRole);
        return;
    }
    if (auto* edit = qobject_cast<CellTextEdit*>(editor)) {
        if (edit->document()->isModified()) model->setData(index, edit->StoredText(), Qt::EditRole);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // The shown text can differ from the stored one, for instance where an unreadable byte
        // shows as a replacement character. Writing back an untouched editor would lose the
        // original.
        if (line->text() == line->property(kShownText).toString()) return;
        // An unfinished number such as "-" is dropped when the editor closes in some other way,
        // for instance by losing the focus, and the cell keeps its value.
        if (line->validator() && !line->hasAcceptableInput()) return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    auto* edit = qobject_cast<CellTextEdit*>(editor);
    if (!edit || !editor->parentWidget()) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    // The multi-line editor may be larger than its cell: at least four lines high and sixteen
    // Chinese characters wide, starting at the cell's top left corner.
    QRect r = option.rect;
    const int lines = 4;
    const int height = edit->fontMetrics().lineSpacing() * lines + 2 * edit->frameWidth() +
                       2 * static_cast<int>(edit->document()->documentMargin());
    r.setHeight(std::max(r.height(), height));
    r.setWidth(std::max(r.width(), 16 * edit->fontMetrics().horizontalAdvance(QChar(0x56FD))));
    const QRect area = editor->parentWidget()->rect();
    // Bottom and right are corrected first and top and left last, so an editor larger than the
    // area keeps its start in view. At 120 high in an area of 100 its top goes to -20 and is then
    // set to 0.
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.top() < area.top()) r.moveTop(area.top());
    if (r.left() < area.left()) r.moveLeft(area.left());
    editor->setGeometry(r);
}

// A row is one line high, so line breaks are drawn as a return arrow and tabs as a space: "a", CR
// LF, "b", tab, "c" shows as "a↵b c". The stored text isn't touched.
QString GridDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    QString text = QStyledItemDelegate::displayText(value, locale);
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\t'))) {
        text = DocumentLines(text);
        text.replace(QLatin1Char('\n'), QChar(0x21B5));
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    }
    return text;
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    // A click inside the editor means the user wants to place the cursor, so from then on the
    // arrows belong to the text.
    if (editor && event->type() == QEvent::MouseButtonPress) SetEditMode(editor);
    if (editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Without this mask the keypad's Enter and arrows would carry a modifier and miss the
        // comparisons below.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Commits the editor and moves the current cell; an unfinished number keeps
        // its editor open.
        auto commitMoving = [&](int move) {
            if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->validator() && !line->hasAcceptableInput())
                return true;
            // The order matters: the commit needs the editor's contents, and the move comes last
            // so that the current cell changes with no editor left open.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            emit committedMove(move);
            return true;
        };
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // In a multi-line editor Enter with a modifier, Shift included, adds a line break and
            // plain Enter commits. Shift+Enter therefore moves up only from the other editors.
            if (auto* edit = qobject_cast<CellTextEdit*>(editor); edit && mods != Qt::NoModifier) {
                edit->InsertLineBreak();
                return true;
            }
            if (mods == Qt::NoModifier || mods == Qt::ShiftModifier)
                return commitMoving(mods == Qt::ShiftModifier ? Qt::Key_Up : Qt::Key_Down);
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            // In edit mode the arrows fall through to the editor and move its cursor.
            if (mods == Qt::NoModifier && InEntryMode(editor)) return commitMoving(key->key());
            break;
        case Qt::Key_F2:
            // F2 during entry keeps the editor open and hands the arrows over to the text.
            if (mods == Qt::NoModifier && InEntryMode(editor)) {
                SetEditMode(editor);
                return true;
            }
            break;
        default: break;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const {
    const QStyle* style = given.widget ? given.widget->style() : QApplication::style();
    const int pos = model_.Position(index.column());
    // The current cell shows its own background inside the selected row, framed.
    const auto* view = qobject_cast<const GridView*>(given.widget);
    // The row number view is a plain QTreeView, so the cast gives null there and no number cell is
    // framed.
    const bool current = view && pos >= 0 && index == view->currentIndex();
    QStyleOptionViewItem option(given);
    // Without the selected state the base painting uses the cell's own background, which sets the
    // current cell off from the rest of its selected row.
    if (current) option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    if (pos < 0) {
        painter->save();
        painter->fillRect(option.rect, option.palette.button());
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::ButtonText));
        // RowPosition counts from 0 and the shown numbers from 1.
        painter->drawText(option.rect.adjusted(2, 1, -2, -1), Qt::AlignCenter,
                          QString::number(model_.RowPosition(model_.Node(index)) + 1));
        painter->restore();
    } else if (model_.Store().Column(pos).checkBox) {
        // The style would place its own check box beside the text. So the cell is first drawn with
        // neither, just for its background, and the box is then painted in the middle.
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
    // Drawn after the contents, since the cell's background would otherwise cover the lines.
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    if (current) {
        QPen frame(option.palette.color(QPalette::Active, QPalette::Highlight), 2);
        frame.setJoinStyle(Qt::MiterJoin);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        // A pen two pixels wide reaches one pixel to either side of its line, so the inset of 1
        // keeps the whole frame inside the cell and repainting a neighbour can't cut it off.
        painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

namespace {
// The height of a cell holding one line of text (Chinese included).
int OneLineHeight(const QStyleOptionViewItem& option) {
    // Asks the style for the height of a fixed sample with a digit and a Chinese character, so the
    // result depends on font and style but not on what a cell holds. Other features are cleared so
    // that a check mark or icon can't raise it.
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
    // The height is the same for every cell, as setUniformRowHeights requires. It also keeps the
    // rows of the number view level with those of the grid, because both views use this class of
    // delegate.
    size.setHeight(OneLineHeight(option));
    return size;
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    const int pos = model_.Position(index.column());
    if (pos < 0 || !model_.Store().Column(pos).checkBox)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // A check box that may not be changed swallows no event, so a click on it still selects the
    // row.
    if (!(index.flags() & Qt::ItemIsUserCheckable)) return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        // Only a left release inside the box toggles; a click elsewhere in the cell just makes it
        // current.
        toggle = e->button() == Qt::LeftButton && CheckBoxRect(option).contains(e->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true;  // no editor for a check box
    }
    if (!toggle) return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Goes through the model's setData, which tests the flags again and emits cellEdited, so a
    // click counts as a user edit like any other.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// Sets up the grid, then the optional row number view over it, and settles the columns last
// because that touches both views. The model must outlive the view, which keeps a reference to it.
GridView::GridView(GridModel& model, QWidget* parent) : QTreeView(parent), model_(model) {
    setModel(&model_);
    setItemDelegate(new GridDelegate(model_, this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    // A click only makes a cell current: no SelectedClicked.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    connect(static_cast<GridDelegate*>(itemDelegate()), &GridDelegate::committedMove, this, [this](int key) {
        const CursorAction action = key == Qt::Key_Up     ? MoveUp
                                    : key == Qt::Key_Left  ? MoveLeft
                                    : key == Qt::Key_Right ? MoveRight
                                                           : MoveDown;
        // The editor has been committed and closed by now, and the target is worked out from the
        // cell that is current at this moment.
        MoveCurrent(moveCursor(action, Qt::NoModifier));
    });
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignCenter);
    // Read once, here: SetUserSort has to be called on the model before the view is built, or
    // header clicks stay unconnected.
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
        // More rows in total than at the top level means that some row has children; a flat grid
        // skips the work.
        if (Store().RowCount() != Store().ChildCount(nullptr)) expandAll();
    };
    connect(&model_, &QAbstractItemModel::modelReset, this, expand);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, expand);
    // The model holds back focus and selection changes during an update, so both are fetched once
    // the reset is over. This is connected after expand, so child rows are open before one of them
    // becomes current.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        FollowFocus(Store().FocusedRow());
        FollowSelection();
    });
    if (model_.HasIndicator()) {
        indicator_ = new QTreeView(this);
        indicator_->setObjectName("indicator");
        indicator_->setModel(&model_);
        // Both views share one selection model, so a click on a row number selects in the grid as
        // well. It has to follow setModel, which gives the view a selection model of its own.
        indicator_->setSelectionModel(selectionModel());
        // A delegate of its own: a shared one would hand the grid's editors to this
        // view too, which refuses them as editors it does not own.
        indicator_->setItemDelegate(new GridDelegate(model_, indicator_));
        indicator_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        indicator_->setSelectionBehavior(QAbstractItemView::SelectRows);
        indicator_->setRootIsDecorated(false);
        indicator_->setUniformRowHeights(true);
        // The keyboard focus stays with the grid, where moving and editing are handled.
        indicator_->setFocusPolicy(Qt::NoFocus);
        indicator_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        indicator_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        indicator_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        indicator_->setFrameShape(QFrame::NoFrame);
        indicator_->header()->setSectionsMovable(false);
        indicator_->header()->setSectionResizeMode(QHeaderView::Fixed);
        viewport()->stackUnder(indicator_);
        // The two scroll bars drive each other. This ends by itself, because setValue emits
        // nothing when the value is already set.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, indicator_->verticalScrollBar(), &QScrollBar::setValue);
        connect(indicator_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        // Open and closed rows belong to a view, not to the model, so this view has to expand its
        // own or its rows would no longer match the grid's.
        connect(&model_, &QAbstractItemModel::modelReset, indicator_, [this] {
            if (Store().RowCount() != Store().ChildCount(nullptr)) indicator_->expandAll();
        });
    }
    SettleColumns();
}

// Lays the number view exactly over the grid's column 0, header included. The grid keeps that
// column underneath, so the other columns start to the right of the numbers.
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

// Qt calls this when headers or scroll bars change the layout, cases in which no resize event need
// arrive.
void GridView::updateGeometries() {
    QTreeView::updateGeometries();
    PlaceIndicator();
}

// The same measure the delegate uses for its size hints, taken with this view's own font and
// style.
int GridView::DefaultRowHeight() const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return OneLineHeight(option);
}

// Takes visibility and widths over from the store's columns and can be run again at any time. It
// runs at the end of construction and whenever the model reports columnsSettled.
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
        // The number view shows nothing but the indicator column.
        if (indicator_) indicator_->setColumnHidden(c, true);
        const GridColumn& col = Store().Column(pos);
        setColumnHidden(c, !col.visible);
        // A width of 0 or less leaves the column as it is, and an equal width is skipped to spare
        // a needless resize.
        if (col.width > 0 && columnWidth(c) != col.width) setColumnWidth(c, col.width);
    }
    viewport()->update();
    PlaceIndicator();
}

// Makes the store's focused row current and keeps the column if it is still a visible cell column;
// otherwise the first visible one is used. A null row gives an invalid index, which clears the
// current cell.
void GridView::FollowFocus(const void* row) {
    if (syncing_) return;
    syncing_ = true;
    const QModelIndex current = currentIndex();
    const std::vector<int> cells = CellColumns();
    int column = cells.empty() ? model_.ViewColumn(0) : cells.front();
    if (current.isValid() && std::find(cells.begin(), cells.end(), current.column()) != cells.end())
        column = current.column();
    const QModelIndex target = model_.IndexOf(row, column);
    // NoUpdate leaves the selection alone, since FollowSelection brings that over separately.
    if (target != current) selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    syncing_ = false;
}

// Collects whole rows, from the first view column to the last, and replaces the selection in one
// step so that the views are told once and not row by row.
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
    // A move within the same row is no news to the store. While the store is told, syncing_ stops
    // its answering notification from setting the current cell again through FollowFocus.
    if (!syncing_ && model_.Node(current) != model_.Node(previous)) {
        syncing_ = true;
        RunGuarded("currentChanged", [&] { Store().SetFocusedRow(model_.Node(current)); });
        syncing_ = false;
    }
    // A click on a row number makes the row's first cell current.
    if (current.isValid() && model_.Position(current.column()) < 0) {
        // Setting the current cell here calls this method again, but with the same row, so the
        // store isn't told twice.
        const std::vector<int> cells = CellColumns();
        if (!cells.empty())
            selectionModel()->setCurrentIndex(model_.IndexOf(model_.Node(current), cells.front()),
                                              QItemSelectionModel::NoUpdate);
    }
}

// The visible data columns in the order shown on screen, as logical numbers. Cursor moves and
// block pastes both follow this list, so hidden columns are skipped in both.
std::vector<int> GridView::CellColumns() const {
    std::vector<int> columns;
    const QHeaderView& h = *header();
    for (int visual = 0; visual < h.count(); ++visual) {
        const int c = h.logicalIndex(visual);
        if (model_.Position(c) >= 0 && !isColumnHidden(c)) columns.push_back(c);
    }
    return columns;
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const std::vector<int> columns = CellColumns();
    const QModelIndex current = currentIndex();
    if (columns.empty()) return QTreeView::moveCursor(action, modifiers);
    const int n = static_cast<int>(columns.size());
    // Takes the row from a tree index and the column from the visible list, whatever column the
    // tree itself had chosen.
    auto cell = [&](const QModelIndex& row, int k) { return model_.IndexOf(model_.Node(row), columns[static_cast<size_t>(k)]); };
    if (!current.isValid()) {
        const QModelIndex first = QTreeView::moveCursor(MoveHome, Qt::NoModifier);
        return first.isValid() ? cell(first, 0) : first;
    }
    // The position among the cell columns; -1 on the row numbers (or a hidden column).
    const auto at = std::find(columns.begin(), columns.end(), current.column());
    // From -1 the arithmetic below still works: right gives 0, and left gives -2, which the max
    // raises to 0.
    const int i = at == columns.end() ? -1 : static_cast<int>(at - columns.begin());
    const bool wholeGrid = modifiers & Qt::ControlModifier;
    switch (action) {
    // The arrows stop at the row's ends, while Tab wraps below.
    case MoveLeft: return cell(current, std::max(i - 1, 0));
    case MoveRight: return cell(current, std::min(i + 1, n - 1));
    // With four columns, Tab in the last one goes to the first cell of the row below. In the last
    // row it stays where it is.
    case MoveNext: {
        if (i + 1 < n) return cell(current, i + 1);
        const QModelIndex below = indexBelow(current);
        return below.isValid() ? cell(below, 0) : current;
    }
    case MovePrevious: {
        // Mirrors MoveNext: from the first column to the last cell of the row above, and in the
        // top row no further than the first cell.
        if (i > 0) return cell(current, i - 1);
        const QModelIndex above = indexAbove(current);
        return above.isValid() ? cell(above, n - 1) : cell(current, 0);
    }
    case MoveHome:
        // Plain Home stays in the row. With Ctrl the tree finds the first row, and the column is
        // then set from the visible list.
        return wholeGrid ? cell(QTreeView::moveCursor(MoveHome, Qt::NoModifier), 0) : cell(current, 0);
    case MoveEnd:
        return wholeGrid ? cell(QTreeView::moveCursor(MoveEnd, Qt::NoModifier), n - 1) : cell(current, n - 1);
    default: {
        // Up, down and by pages: the rows as the tree moves, the column kept.
        const QModelIndex moved = QTreeView::moveCursor(action, modifiers);
        return moved.isValid() ? cell(moved, std::max(i, 0)) : moved;
    }
    }
}

void GridView::MoveCurrent(const QModelIndex& index) {
    // Staying on the same cell leaves a selection of several rows untouched; a real move reduces
    // it to the new row.
    if (!index.isValid() || index == currentIndex()) return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GridView::keyPressEvent(QKeyEvent* event) {
    // While an editor is open, Enter and paste belong to it and are not handled here.
    if (state() != EditingState) {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
            // Enter moves down and Shift+Enter up, the same directions as when an editor is
            // committed with these keys.
            MoveCurrent(moveCursor(mods == Qt::ShiftModifier ? MoveUp : MoveDown, Qt::NoModifier));
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            RunGuarded("PasteIntoCurrentCell", [&] { PasteIntoCurrentCell(); });
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

bool GridView::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab move the current cell and keep the focus in the grid.
    if (!isVisible() || !isEnabled() || CellColumns().empty() || model_.rowCount() == 0)
        return QAbstractScrollArea::focusNextPrevChild(next);
    // In the last cell the target is the current cell, MoveCurrent does nothing and the result is
    // still true, so Tab doesn't leave the grid.
    MoveCurrent(moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier));
    return true;
}

// Left empty on purpose: the base class would jump to a row starting with the typed letters, while
// here typing is meant to open the editor.
void GridView::keyboardSearch(const QString&) {}

void GridView::inputMethodEvent(QInputMethodEvent* event) {
    if (state() == EditingState) {
        QTreeView::inputMethodEvent(event);
        return;
    }
    // While an input method composes on a cell without an editor, the cell shows
    // nothing of it: an editor opened now would take the keyboard focus, and the
    // input method ends its composition when the focus moves. Its committed text
    // opens the editor.
    if (event->commitString().isEmpty()) {
        event->accept();
        return;
    }
    const QModelIndex index = currentIndex();
    // Opened as if by typing, so the editor is in entry mode and its old text stays selected for
    // the committed text to replace. There is no key event to pass on, hence the null.
    QWidget* editor = edit(index, AnyKeyPressed, nullptr) ? indexWidget(index) : nullptr;
    if (!editor) {
        event->ignore();
        return;
    }
    // An editor made of several widgets takes its input in the focus proxy, so the event goes
    // there when there is one.
    QCoreApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, event);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab in an editor: the edit is committed and the current cell moves on without
    // an editor, as in a spreadsheet.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        // Passing the hint on would make the base class open an editor in the next cell. The
        // editor is closed before the current cell moves.
        QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        MoveCurrent(moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier));
        return;
    }
    QTreeView::closeEditor(editor, hint);
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = QTreeView::edit(index, trigger, event);
    QWidget* editor = opened ? indexWidget(index) : nullptr;
    // The base call can succeed without an editor, for instance when the key or click toggled a
    // check box.
    if (!editor) return opened;
    editor->setProperty(kEntryMode, trigger == AnyKeyPressed);
    // Edit mode: the cursor at the end of the text, or where the double click was.
    const auto* click = trigger == DoubleClicked && event && event->type() == QEvent::MouseButtonDblClick
                            ? static_cast<QMouseEvent*>(event)
                            : nullptr;
    // An editor opened by typing keeps its selection and cursor, because the typed text is meant
    // to replace the old one.
    if (trigger != EditKeyPressed && !click) return opened;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // Without this the whole text would stay selected and the next key would wipe it out.
        line->deselect();
        if (click)
            line->setCursorPosition(line->cursorPositionAt(line->mapFrom(viewport(), click->position().toPoint())));
        else
            line->end(false);
    } else if (auto* text = qobject_cast<CellTextEdit*>(editor)) {
        if (click)
            text->setTextCursor(text->cursorForPosition(text->viewport()->mapFrom(viewport(), click->position().toPoint())));
        else
            text->moveCursor(QTextCursor::End);
    }
    return opened;
}

// The base class does the scrolling first. It doesn't know of the number view that covers the left
// edge, so the sideways position is corrected afterwards.
void GridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTreeView::scrollTo(index, hint);
    if (!index.isValid() || model_.Position(index.column()) < 0 || isColumnHidden(index.column())) return;
    // Sideways: the cell within the viewport and clear of the row numbers fixed at
    // the left.
    const int left = indicator_ ? columnWidth(0) : 0;
    const int width = viewport()->width();
    // With the numbers 44 wide, a cell at 20 is scrolled back by 24. In a viewport 300 wide, a
    // cell at 280 with width 50 moves by 30. At width 400 the min limits the move to 236, so its
    // left edge stops beside the numbers.
    const int x = columnViewportPosition(index.column());
    const int w = columnWidth(index.column());
    QScrollBar& bar = *horizontalScrollBar();
    if (x < left)
        bar.setValue(bar.value() - (left - x));
    else if (x + w > width)
        bar.setValue(bar.value() + std::min(x + w - width, x - left));
}

namespace {

// A pasted text as a message quotes it: trimmed, at most 20 characters.
std::string Quoted(const std::string& text) {
    QString shown = ToQString(text).trimmed();
    if (shown.size() > 20) shown = shown.left(20) + QStringLiteral("…");
    return "“" + ToUtf8(shown) + "”";
}

}  // namespace

std::string GridView::CellName(TreeNode row, int position) const {
    // Counts rows from 1, like the number painted beside the row, so a message can be matched with
    // the screen.
    return "第" + std::to_string(model_.RowPosition(row) + 1) + "行【" +
           ToUtf8(CaptionOf(model_, model_.ViewColumn(position))) + "】";
}

// A single value goes into the current cell and a block of several cells to PasteBlock. The text
// is read from the clipboard at this moment, and the code takes the parsed block to hold at least
// one row with one cell.
void GridView::PasteIntoCurrentCell() {
    const QModelIndex index = currentIndex();
    const int pos = model_.Position(index.column());
    if (pos < 0) return;
    const CellBlock block = ParseCellBlock(ToUtf8(QApplication::clipboard()->text()));
    if (block.size() > 1 || block.front().size() > 1) {
        PasteBlock(index, block);
        return;
    }
    // Tested before Enter, which reports a read-only cell as refused as well; the message below
    // would then wrongly say that the text is not a number.
    if (!model_.TakesEntries(index)) return;
    const std::string& text = block.front().front();
    const CellEntry entry = model_.Enter(index, ToQString(text));
    const std::string where = CellName(model_.Node(index), pos);
    if (entry.refused)
        ShowInfo(Quoted(text) + "不是数字，不能粘贴到" + where + "。", "提示");
    else if (entry.cut)
        ShowInfo("粘贴到" + where + "的文字超出了它能存放的" + std::to_string(model_.InputOf(pos).capacity) +
                     "个字节（一个汉字占两个字节），多出的部分已去掉。",
                 "提示");
}

// Spreads the block over the visible columns from the current one to the right. With view columns
// 1, 3 and 4 visible beside an indicator and 3 current, the store positions are 2 and 3.
void GridView::PasteBlock(const QModelIndex& index, const CellBlock& block) {
    const std::vector<int> columns = CellColumns();
    const auto at = std::find(columns.begin(), columns.end(), index.column());
    if (at == columns.end()) return;
    std::vector<int> positions;
    for (auto c = at; c != columns.end(); ++c) positions.push_back(model_.Position(*c));
    const TreeNode start = model_.Node(index);
    const GridModel::BlockEntry result = model_.EnterBlock(start, positions, block);
    // Rows the grid added took the current cell along: it goes back to where the
    // block began.
    MoveCurrent(model_.IndexOf(start, index.column()));
    // Called even when the current cell didn't change, since MoveCurrent then does nothing and the
    // view may have scrolled to the added rows.
    scrollTo(currentIndex());

    // The first few cells of a kind by name, the rest counted.
    auto names = [this](const std::vector<GridModel::BlockCell>& cells, bool quoted) {
        constexpr size_t kNamed = 5;
        std::string list;
        for (size_t i = 0; i < cells.size() && i < kNamed; ++i) {
            if (i > 0) list += "、";
            list += CellName(cells[i].row, cells[i].position);
            if (quoted) list += Quoted(cells[i].text);
        }
        // The number is the total and not the remainder: seven cells give five names followed by a
        // count of 7.
        if (cells.size() > kNamed) list += "等" + std::to_string(cells.size()) + "个单元格";
        return list;
    };
    std::string lines;
    if (!result.cut.empty())
        lines += "\n· 文字超出了单元格能存放的字节数（一个汉字占两个字节），多出的部分已去掉：" +
                 names(result.cut, false);
    if (!result.refused.empty()) lines += "\n· 不是数字，没有粘贴：" + names(result.refused, true);
    if (!result.readOnly.empty()) lines += "\n· 单元格不能修改，没有粘贴：" + names(result.readOnly, false);
    if (result.rowsLeft > 0)
        lines += "\n· 表格最后一行的下面还有" + std::to_string(result.rowsLeft) + "行，没有粘贴";
    if (result.columnsLeft > 0)
        lines += "\n· 表格最后一列的右边还有" + std::to_string(result.columnsLeft) + "列，没有粘贴";
    // A paste that went in exactly as it was leaves lines empty and shows no message.
    if (!lines.empty()) ShowInfo("粘贴的内容有以下部分没有照原样粘贴：" + lines, "提示");
}

void GridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    if (syncing_) return;
    // Set while the store takes the rows over one by one; otherwise FollowSelection could replace
    // the view's selection with a half-finished one.
    syncing_ = true;
    auto apply = [this](const QItemSelection& ranges, bool on) {
        // The rows of a range are siblings, so its parent is needed to find them. Column 0 stands
        // for the row because whole rows are selected.
        for (const QItemSelectionRange& r : ranges)
            for (int row = r.top(); row <= r.bottom(); ++row)
                Store().SetSelected(model_.Node(model_.index(row, 0, r.parent())), on);
    };
    RunGuarded("selectionChanged", [&] {
        // Deselected rows go first, so a row that is in both lists ends up selected.
        apply(deselected, false);
        apply(selected, true);
    });
    syncing_ = false;
}

void GridView::HeaderClicked(int section) {
    if (model_.Position(section) < 0) return;
    // A second click on the same column turns the order round and a third turns it back; another
    // column starts ascending.
    sortOrder_ = section == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortColumn_ = section;
    // The indicator is set before the sort and shows the chosen column and order while the rows
    // are being moved.
    header()->setSortIndicator(section, sortOrder_);
    RunGuarded("HeaderClicked", [&] { model_.sort(section, sortOrder_); });
}

}  // namespace tovk
