#pragma once
// Keys as a user types them: each goes to the widget that has the keyboard focus at
// that moment, so an editor that one key opened takes the keys after it. Without a
// focus widget the keys go to the fallback.
#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

namespace tovk::testing {

inline QWidget* KeyTarget(QWidget* fallback) {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : fallback;
}

// One key with its modifiers.
inline void Press(QWidget* fallback, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(KeyTarget(fallback), key, modifiers);
}

// A text, character by character (Chinese too).
inline void Type(QWidget* fallback, const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.toUpper().unicode();
        const auto key = u > 0x20 && u < 0x7F ? static_cast<Qt::Key>(u) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, KeyTarget(fallback), key, QString(c), Qt::NoModifier);
    }
}

}  // namespace tovk::testing
