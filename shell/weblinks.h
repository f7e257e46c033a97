#pragma once
// Web addresses of the installation (home page, download page) open in the system's
// browser, and only when they are http or https addresses. Every address the program
// hands to the system goes through one opener, which tests replace.
#include <QString>
#include <QUrl>

#include <functional>

namespace tovk {

bool IsWebAddress(const QString& address);
// Opens the address; false (nothing opened) when it is no http(s) address, and false
// after a message naming it when the system could not open it (no browser).
bool OpenWebAddress(const QString& address);

// Hands url to the system's handler for it (QDesktopServices by default); false when
// the system could not open it.
bool OpenWithSystem(const QUrl& url);
using UrlOpener = std::function<bool(const QUrl&)>;
// Puts opener in place of the system's handler for as long as it lives.
class ScopedUrlOpener {
public:
    explicit ScopedUrlOpener(UrlOpener opener);
    ~ScopedUrlOpener();
    ScopedUrlOpener(const ScopedUrlOpener&) = delete;
    ScopedUrlOpener& operator=(const ScopedUrlOpener&) = delete;

private:
    UrlOpener previous_;
};

}  // namespace tovk
