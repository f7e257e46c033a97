/*
 * Checks a typed password against a salted hash: the stored hex is decoded and measured, the
 * trimmed text is hashed with the same salt, and the two digests are compared.
 */
#include "shell/document/maintenance_password.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>

#include "data/base/ini_file.h"
#include "data/base/number.h"

namespace tovk {

bool IsMaintenancePasswordForm(std::string_view p) {
    // The length is tested first, so p[8] exists; "abcd1234!" passes, "Abcd1234!" does not.
    if (p.size() != 9 || p[8] != '!') return false;
    for (size_t i = 0; i < 4; ++i)
        if (p[i] < 'a' || p[i] > 'z') return false;
    for (size_t i = 4; i < 8; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

QByteArray MaintenancePasswordHash(std::string_view password, const QByteArray& salt) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                              QByteArray(password.data(), static_cast<qsizetype>(password.size())),
                                              salt, kMaintenanceHashIterations, kMaintenanceHashBytes);
}

bool CheckMaintenancePassword(std::string_view typed, const IniFile& config) {
    const auto saltHex = config.Find("Maintenance", "PasswordSalt");
    const auto hashHex = config.Find("Maintenance", "PasswordHash");
    if (!saltHex || !hashHex) return false;
    const QByteArray salt = QByteArray::fromHex(QByteArray::fromStdString(*saltHex));
    const QByteArray stored = QByteArray::fromHex(QByteArray::fromStdString(*hashHex));
    // fromHex skips characters that are not hex, so damaged text shows up as too few bytes. The
    // exact hash length also keeps the loop below within stored.
    if (salt.size() < kMaintenanceSaltBytes || stored.size() != kMaintenanceHashBytes) return false;
    const QByteArray hash = MaintenancePasswordHash(TrimBlanks(typed), salt);
    unsigned char diff = 0;
    for (int i = 0; i < kMaintenanceHashBytes; ++i) diff |= static_cast<unsigned char>(hash[i] ^ stored[i]);
    return diff == 0;
}

}  // namespace tovk
