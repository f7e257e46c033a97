#pragma once
// Switches the C library to a comma-decimal locale (de_DE.UTF-8) for the tests that
// show our number conversions ignore it. When the system has no such locale it is
// compiled into the given folder, which must be the test's own: tests running at the
// same time must never write one shared folder (a half-written locale fails to load).
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tovk::testing {

inline bool UseCommaDecimalLocale(const std::filesystem::path& folder) {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) return true;
    const std::string dir = folder.string();
    const std::string cmd = "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir +
                            "/de_DE.UTF-8' >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

}  // namespace tovk::testing
