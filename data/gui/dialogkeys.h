#pragma once
// Keyboard of the small dialogs, seen by the form before its controls: Enter moves
// the focus on like Tab. Esc cancels (QDialog's own handling). No button of these
// dialogs is default or auto-default, so Enter never accepts a dialog by itself.
#include <QObject>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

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

// The button row of the small dialogs: "确定" and "取消" at the right.
QHBoxLayout* OkCancelRow(QWidget* parent, QPushButton** ok, QPushButton** cancel);

}  // namespace tovk
