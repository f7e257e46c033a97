#pragma once
// Records the addresses handed to the system's browser: install it with
// QDesktopServices::setUrlHandler(scheme, &recorder, "Open").
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace tovk::testing {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void Open(const QUrl& url) { opened << url.toString(); }
};

}  // namespace tovk::testing
