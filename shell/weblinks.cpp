/*
 * Opens web addresses for the program, but only after checking that they are http or https with a
 * host. Each opening ends in one process-wide slot: a callable stored there takes the URL, and
 * while the slot is empty the desktop's own handler does. The scoped class swaps that slot and
 * puts the old value back, so nested scopes must end in reverse order.
 */
#include "shell/weblinks.h"

#include <QDesktopServices>

#include <utility>

#include "data/gui/qtext.h"
#include "data/user_interaction.h"

namespace tovk {

namespace {

UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}

}  // namespace

bool OpenWithSystem(const QUrl& url) {
    if (const UrlOpener& opener = Opener()) return opener(url);
    return QDesktopServices::openUrl(url);
}

ScopedUrlOpener::ScopedUrlOpener(UrlOpener opener) : previous_(std::exchange(Opener(), std::move(opener))) {}

ScopedUrlOpener::~ScopedUrlOpener() { Opener() = std::move(previous_); }

bool IsWebAddress(const QString& address) {
    QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool OpenWebAddress(const QString& address) {
    if (!IsWebAddress(address)) return false;
    if (OpenWithSystem(QUrl(address.trimmed(), QUrl::StrictMode))) return true;
    ShowInfo("无法打开网址[" + ToUtf8(address.trimmed()) + "]，请确认系统已设置默认浏览器。", "提示");
    return false;
}

}  // namespace tovk
