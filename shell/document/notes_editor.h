#pragma once
// TNotesEditor: the editor of a notes page (招标说明 "redtZMain", 填表须知 "redtTMain").
//
// Notes that the rich-text reader refuses (data/gui/rtf.h: beyond its bounds) are
// not dropped: the page holds their stored bytes, shows in their place why they
// cannot be shown and takes no edits, and what it hands out as RTF (the project's
// save, the page's 保存, the reports) is those bytes unchanged. Notes the reader
// takes, loaded through Load (the page's 打开), make it an ordinary page again.
#include <QPalette>
#include <QTextEdit>

#include <optional>
#include <string>
#include <string_view>

namespace tovk {

class TNotesEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit TNotesEditor(QWidget* parent = nullptr);

    // Reads bytes (RTF, or plain GBK text) into the page, which then holds no stored
    // notes any longer. False, with the reader's reason in *error, when the reader
    // refuses them: the page stays as it was.
    bool Load(std::string_view bytes, std::string* error = nullptr);
    // Holds notes the reader refused for reason (the reader's message): the page
    // keeps bytes, shows why in their place and takes no edits.
    void Hold(std::string bytes, std::string reason);
    bool Held() const { return held_.has_value(); }
    // The reader's reason for the held notes; empty when none are held.
    const std::string& HeldReason() const { return reason_; }

    // The notes as RTF: the held bytes as stored, else the text written as RTF.
    std::string Rtf() const;
    // The notes as plain text, lines joined by CR LF; empty while notes are held
    // (their text cannot be read).
    std::string PlainText() const;

    // Whether the project lets its notes change (a generated document does so only in
    // maintenance mode). A page holding notes takes no edits either way; its 打开,
    // which replaces them, follows this alone.
    void SetEditable(bool editable);
    bool Editable() const { return editable_; }

signals:
    // Editable() or Held() changed.
    void editStateChanged();

protected:
    // Ctrl+Y and Ctrl+Shift+Z redo, as the toolbar's 恢复 does, whatever the
    // desktop's own key for redo; no shortcut of the windows around takes them.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyState();

    bool editable_ = true;
    std::optional<std::string> held_;
    std::string reason_;
    QPalette palette_;  // the editor's own, while no notes are held
};

// What a page holding refused notes shows in their place.
std::string HeldNotesExplanation(std::string_view reason);

}  // namespace tovk
