#pragma once
// The maintenance password. It is never stored as text: Config.ini [Maintenance]
// holds a random salt (PasswordSalt) and the PBKDF2-HMAC-SHA256 hash of the password
// (PasswordHash), both hexadecimal, written at build time by tools/mkmaintenance
// from the build setting TOVK_MAINTENANCE_PASSWORD. Qt Core and Network only, so
// that the build tool shares it.
#include <QByteArray>

#include <string_view>

namespace tovk {

class IniFile;

inline constexpr int kMaintenanceHashIterations = 100000;
inline constexpr int kMaintenanceHashBytes = 32;
inline constexpr int kMaintenanceSaltBytes = 16;

// The form of a maintenance password: four lower-case letters, four digits, "!".
bool IsMaintenancePasswordForm(std::string_view password);

// The PBKDF2-HMAC-SHA256 hash of the password's UTF-8 bytes.
QByteArray MaintenancePasswordHash(std::string_view password, const QByteArray& salt);

// Whether the typed text, blanks at both ends removed, is the maintenance password
// whose salt and hash Config.ini [Maintenance] holds (PasswordSalt, PasswordHash).
// The hashes are compared in constant time. False when the section is missing or
// malformed: then no password opens the mode.
bool CheckMaintenancePassword(std::string_view typed, const IniFile& config);

}  // namespace tovk
