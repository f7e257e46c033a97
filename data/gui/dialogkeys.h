#pragma once
// Keyboard of the small dialogs, seen by the form before its controls: Enter moves
// the focus on like Tab. Esc cancels (QDialog's own handling). No button of these
// dialogs is default or auto-default, so Enter never accepts a dialog by itself.
#include <QObject>

class QDialog;

namespace tovk {

class EnterMovesFocus : public QObject {
    Q_OBJECT
public:
    enum class OnButton {
        MoveOn,  // Enter on a button moves on as well
        Click,   // Enter on a button presses it
    };
    // Watches every child widget of the dialog; call after the controls exist.
    EnterMovesFocus(QDialog* dialog, OnButton onButton);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* dialog_;
    OnButton onButton_;
};

}  // namespace tovk
