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
#include <memory>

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

// Acting on the next modal window other than shown, as soon as the event loop shows
// it (also when it is shown by a step that runs inside another modal window): polls
// every 50 ms for 10 s, then fails the test.
inline void OnModal(QWidget* shown, std::function<void(QWidget&)> step) {
    using Poll = std::function<void(int)>;
    auto poll = std::make_shared<Poll>();
    // The pending timer holds the poll; the poll itself only a weak reference.
    std::weak_ptr<Poll> weak = poll;
    *poll = [shown, step = std::move(step), weak](int left) {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != shown && w->isVisible()) {
            step(*w);
            return;
        }
        if (left == 0) {
            ADD_FAILURE() << "no modal window appeared";
            return;
        }
        if (auto self = weak.lock()) QTimer::singleShot(50, [self, left] { (*self)(left - 1); });
    };
    QTimer::singleShot(50, [poll] { (*poll)(200); });
}

}  // namespace tovk::testing
