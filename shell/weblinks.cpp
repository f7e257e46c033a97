#include "shell/weblinks.h"

#include <QDesktopServices>
#include <QUrl>

namespace tovk {

bool IsWebAddress(const QString& address) {
    QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool OpenWebAddress(const QString& address) {
    if (!IsWebAddress(address)) return false;
    return QDesktopServices::openUrl(QUrl(address.trimmed(), QUrl::StrictMode));
}

}  // namespace tovk
