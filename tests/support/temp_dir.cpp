/*
 * Ties a scratch folder to the lifetime of a TempDir and reads and writes files byte for byte.
 * Failing to create the folder or open a file throws, while the destructor's filesystem calls
 * report through an error_code. BlockTemporaryFiles learns the temporary naming from a probe, then
 * occupies the names that follow.
 */
#include "tests/support/temp_dir.h"

#include "data/base/atomic_file.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tovk::testing {

TempDir::TempDir() {
    std::string base = (std::filesystem::temp_directory_path() / "tovk-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the XXXXXX in base, so path_ is set afterwards.
    if (!::mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    path_ = base;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make everything writable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Runs before the increment descends, so a locked folder can be entered; symlinks are
        // skipped because permissions() would change their targets.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + p.string());
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + p.string());
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool BlockTemporaryFiles(const std::filesystem::path& folder) {
    AtomicFile probe(folder / "probe");
    if (!probe.Open()) return false;
    const std::string name = probe.TempPath().filename().string();
    probe.Abandon();
    const size_t dash = name.rfind('-');
    if (dash == std::string::npos) return false;
    // stoi stops at the dot: a name ending in "-7.tmp" gives 8, and folders 8 to 107 are made.
    const int next = std::stoi(name.substr(dash + 1)) + 1;
    for (int n = next; n < next + 100; ++n)
        std::filesystem::create_directory(folder / (name.substr(0, dash + 1) + std::to_string(n) + ".tmp"));
    return true;
}

}  // namespace tovk::testing
