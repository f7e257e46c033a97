#pragma once
// Acting on a modal dialog from a test: the action runs once the event loop has shown
// the dialog of type D modally. When another window or none is shown the test fails
// and that window is closed, so nothing hangs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <chrono>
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

// Acting on the next modal window other than shown and the shared progress window
// (modal while work runs, and answered by nobody), as soon as the event loop shows it
// (also when it is shown by a step that runs inside another modal window): polls
// every 50 ms. After 60 s of waiting (a loaded machine can be slow to get there) the
// test fails, and a modal window that still comes within the next two minutes is
// closed, so that the test ends instead of waiting for an answer nobody gives.
inline void OnModal(QWidget* shown, std::function<void(QWidget&)> step) {
    using Clock = std::chrono::steady_clock;
    using Poll = std::function<void()>;
    auto poll = std::make_shared<Poll>();
    // The pending timer holds the poll; the poll itself only a weak reference.
    std::weak_ptr<Poll> weak = poll;
    const Clock::time_point failAt = Clock::now() + std::chrono::seconds(60);
    const Clock::time_point stopAt = failAt + std::chrono::seconds(120);
    auto failed = std::make_shared<bool>(false);
    *poll = [shown, step = std::move(step), weak, failAt, stopAt, failed] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != shown && w->isVisible() && !w->inherits("tovk::TfrmProgress")) {
            if (!*failed) {
                step(*w);
            } else if (auto* d = qobject_cast<QDialog*>(w)) {
                d->reject();
            } else {
                w->close();
            }
            return;
        }
        const Clock::time_point now = Clock::now();
        if (!*failed && now >= failAt) {
            ADD_FAILURE() << "no modal window appeared within 60 s";
            *failed = true;
        }
        if (now >= stopAt) return;
        if (auto self = weak.lock()) QTimer::singleShot(50, [self] { (*self)(); });
    };
    QTimer::singleShot(50, [poll] { (*poll)(); });
}

}  // namespace tovk::testing
