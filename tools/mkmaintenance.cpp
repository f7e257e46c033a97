// Build tool: the maintenance password's salt and hash for Config.ini.
//
//   tovk_mkmaintenance <output Config.ini> <password file> <input Config.ini>
//       copies the input (UTF-8) and appends the section [Maintenance] with a new
//       random salt and the hash of the password in the password file (its first
//       line); the output is written under a temporary name and renamed.
//   tovk_mkmaintenance --print
//       reads a password from standard input and prints the two keys of its
//       [Maintenance] section, for changing the password of an installed program.
//
// The password must have the form of four lower-case letters, four digits and "!";
// it is never printed.
#include <QByteArray>
#include <QRandomGenerator>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "data/base/atomic_file.h"
#include "data/base/posix_file.h"
#include "shell/document/maintenance_password.h"

using namespace tovk;

namespace {

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    return line;
}

std::string SectionText(const std::string& password) {
    QByteArray salt(kMaintenanceSaltBytes, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray hash = MaintenancePasswordHash(password, salt);
    return "[Maintenance]\r\nPasswordSalt=" + salt.toHex().toStdString() + "\r\nPasswordHash=" +
           hash.toHex().toStdString() + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--print") {
        std::string line;
        std::getline(std::cin, line);
        line = FirstLine(line);
        if (!IsMaintenancePasswordForm(line)) {
            std::fprintf(stderr, "tovk_mkmaintenance: the password must be four lower-case letters, four digits and '!'\n");
            return 1;
        }
        std::fputs(SectionText(line).c_str(), stdout);
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: tovk_mkmaintenance <output Config.ini> <password file> <input Config.ini>\n"
                             "       tovk_mkmaintenance --print < password\n");
        return 2;
    }
    std::string passwordFile, config;
    if (!ReadWholeFile(argv[2], passwordFile) || !ReadWholeFile(argv[3], config)) {
        std::fprintf(stderr, "tovk_mkmaintenance: cannot read the password file or %s\n", argv[3]);
        return 1;
    }
    const std::string password = FirstLine(passwordFile);
    if (!IsMaintenancePasswordForm(password)) {
        std::fprintf(stderr, "tovk_mkmaintenance: the password must be four lower-case letters, four digits and '!'\n");
        return 1;
    }
    if (!config.empty() && config.back() != '\n') config += "\r\n";
    config += "\r\n" + SectionText(password);
    std::string error;
    if (!WriteFileAtomic(argv[1], config, &error)) {
        std::fprintf(stderr, "tovk_mkmaintenance: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
