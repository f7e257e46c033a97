#pragma once
// Acting on a modal dialog from a test: the action runs once the event loop has shown
// the dialog of type D modally. When another window or none is shown the test fails
// and that window is closed, so nothing hangs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tovk::testing {

template <class D>
void WhenShown(std::function<void(D&)> act) {
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        auto* d = qobject_cast<D*>(w);
        if (!d) {
            ADD_FAILURE() << "the expected dialog was not shown";
            if (auto* other = qobject_cast<QDialog*>(w)) other->reject();
            return;
        }
        act(*d);
    });
}

}  // namespace tovk::testing
