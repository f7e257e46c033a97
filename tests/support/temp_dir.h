#pragma once
// A fresh folder for one test, removed with everything in it afterwards.
#include <filesystem>
#include <string>
#include <string_view>

namespace tovk::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / std::filesystem::path(std::string(name)); }

private:
    std::filesystem::path path_;
};

// Small file helpers for tests (bytes as they are, no conversion).
void WriteBytes(const std::filesystem::path& p, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& p);

// Puts folders where the next temporary files of atomic writes into folder would go,
// so that the next writes there cannot create their temporary file (permissions do
// not stop root). False when the names cannot be learnt.
bool BlockTemporaryFiles(const std::filesystem::path& folder);

}  // namespace tovk::testing
