/*
 * Keeps a notes page either as ordinary text or as held bytes, and lets held_ decide what it
 * exports and whether it can be edited. Load and Hold move the page between the two, then
 * ApplyState turns held_ and editable_ into the read-only flag and a signal. Redo keys are claimed
 * before Qt's own handling sees them.
 */
#include "shell/document/notes_editor.h"

#include <QKeyEvent>

#include <utility>

#include "data/gui/qtext.h"
#include "data/gui/rtf.h"

namespace tovk {

namespace {

bool IsRedoKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
           (key.key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier));
}

}  // namespace

TNotesEditor::TNotesEditor(QWidget* parent) : QTextEdit(parent), palette_(palette()) {}

bool TNotesEditor::event(QEvent* event) {
    // Accepting the override makes Qt send the key on as an ordinary press, which keyPressEvent
    // then turns into redo.
    if (event->type() == QEvent::ShortcutOverride && IsRedoKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTextEdit::event(event);
}

void TNotesEditor::keyPressEvent(QKeyEvent* event) {
    if (!IsRedoKey(*event)) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // A page that takes no edits changes by no key either.
    if (!isReadOnly()) redo();
    event->accept();
}

bool TNotesEditor::Load(std::string_view bytes, std::string* error) {
    if (!ReadRtf(bytes, *document(), error)) return false;
    // On a page that held nothing, neither Held() nor editable_ has changed, so no signal is due.
    if (Held()) {
        held_.reset();
        reason_.clear();
        setPalette(palette_);
        ApplyState();
    }
    return true;
}

void TNotesEditor::Hold(std::string bytes, std::string reason) {
    // Only the first Hold saves the palette; a repeated one would store the grey as the page's
    // own.
    if (!Held()) {
        // The explanation is no part of the notes: it is drawn in grey.
        palette_ = palette();
        QPalette grey = palette_;
        grey.setColor(QPalette::Text, grey.color(QPalette::Disabled, QPalette::Text));
        setPalette(grey);
    }
    held_ = std::move(bytes);
    reason_ = std::move(reason);
    // setPlainText also forgets the undo history: nothing leads back to the text the
    // explanation replaced.
    setPlainText(ToQString(HeldNotesExplanation(reason_)));
    ApplyState();
}

std::string TNotesEditor::Rtf() const { return held_ ? *held_ : WriteRtf(*document()); }

std::string TNotesEditor::PlainText() const { return held_ ? std::string() : NotesPlainText(*document()); }

void TNotesEditor::SetEditable(bool editable) {
    if (editable == editable_) return;
    editable_ = editable;
    ApplyState();
}

void TNotesEditor::ApplyState() {
    // Either condition locks the page, so a successful Load does not unlock it while editable_ is
    // false.
    setReadOnly(!editable_ || Held());
    emit editStateChanged();
}

std::string HeldNotesExplanation(std::string_view reason) {
    return "本页的说明无法显示：" + std::string(reason) +
           "\n\n工程文件中的原内容已原样保留，保存工程时不作改动；本页不能编辑。"
           "\n如需更换，请用上方的“打开”选择RTF文件。";
}

}  // namespace tovk
