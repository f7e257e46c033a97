#pragma once
// The staged program folder copied into a test's own folder, less the executable,
// the help, the exchange library and the start-up archive, which the Xvfb roads do
// not read: the roads then write their settings and documents beside the copy.
#include <filesystem>
#include <string>

namespace tovk::testing {

inline void CopyProgramFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == "tovk" || name == "help" || name == "libTOVK.so" || name == "setinfo") continue;
        fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}

}  // namespace tovk::testing
