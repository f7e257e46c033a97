#pragma once
// Web addresses of the installation (home page, download page) open in the system's
// browser, and only when they are http or https addresses.
#include <QString>

namespace tovk {

bool IsWebAddress(const QString& address);
// Opens the address; false (nothing opened) when it is no http(s) address.
bool OpenWebAddress(const QString& address);

}  // namespace tovk
