/*
 * Lets Enter walk the focus through a dialog's controls. One filter object sits on the child
 * widgets, takes plain Enter presses before the widgets see them, and either clicks the button or
 * hands the dialog a Tab instead. The filter is a child of the dialog, so Qt deletes it with the
 * dialog.
 */
#include "data/gui/dialogkeys.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace tovk {

EnterMovesFocus::EnterMovesFocus(QDialog* dialog, OnButton onButton)
    : QObject(dialog), dialog_(dialog), onButton_(onButton) {
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        w->installEventFilter(this);
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->setDefault(false);
            b->setAutoDefault(false);
        }
    }
}

bool EnterMovesFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Keypad Enter carries KeypadModifier, so that bit is masked out; Shift+Enter or Ctrl+Enter
    // goes on to the widget.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    if (auto* b = qobject_cast<QPushButton*>(watched); b && onButton_ == OnButton::Click) {
        b->click();
        return true;
    }
    // focusNextChild is protected; the dialog's own Tab handling does the same walk.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // The dialog itself is not watched, so this Tab does not come back through the filter.
    QCoreApplication::sendEvent(dialog_, &tab);
    return true;
}

// The buttons belong to parent; the row has no owner until the caller adds it to a layout.
QHBoxLayout* OkCancelRow(QWidget* parent, QPushButton** ok, QPushButton** cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    *ok = new QPushButton(QStringLiteral("确定"), parent);
    *cancel = new QPushButton(QStringLiteral("取消"), parent);
    (*ok)->setObjectName(QStringLiteral("btnOk"));
    (*cancel)->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(*ok);
    row->addWidget(*cancel);
    return row;
}

}  // namespace tovk
