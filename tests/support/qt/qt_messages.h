#pragma once
// Records the messages Qt logs (warnings and the rest) while it exists, and passes
// them on to the handler that was installed before. One recorder at a time.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tovk::testing {

class QtMessageRecorder {
public:
    QtMessageRecorder() : previous_(qInstallMessageHandler(&Handle)) { Current() = this; }
    ~QtMessageRecorder() {
        qInstallMessageHandler(previous_);
        Current() = nullptr;
    }
    QtMessageRecorder(const QtMessageRecorder&) = delete;
    QtMessageRecorder& operator=(const QtMessageRecorder&) = delete;

    const QStringList& Messages() const { return messages_; }
    // The recorded messages that contain text.
    QStringList Containing(const QString& text) const { return messages_.filter(text); }

private:
    static QtMessageRecorder*& Current() {
        static QtMessageRecorder* current = nullptr;
        return current;
    }
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtMessageRecorder* r = Current();
        if (!r) return;
        r->messages_ << message;
        if (r->previous_) r->previous_(type, context, message);
    }

    QtMessageHandler previous_;
    QStringList messages_;
};

}  // namespace tovk::testing
