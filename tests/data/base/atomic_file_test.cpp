// Copying a file through a temporary name: the target is the old file or the whole
// copy, and a copy never holds the whole file in memory.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "data/base/atomic_file.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;
namespace fs = std::filesystem;

namespace {

size_t EntriesIn(const fs::path& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

TEST(CopyFileAtomic, CopiesOverTheTargetOrLeavesItAsItWas) {
    TempDir tmp;
    std::string bytes;
    for (int i = 0; i < 700 * 1024; ++i) bytes += static_cast<char>(i * 7 + i / 251);
    WriteBytes(tmp / "source.SL", bytes);
    WriteBytes(tmp / "target.SL", "old");
    std::string error;
    ASSERT_TRUE(CopyFileAtomic(tmp / "source.SL", tmp / "target.SL", &error)) << error;
    EXPECT_EQ(ReadBytes(tmp / "target.SL"), bytes);
    EXPECT_EQ(EntriesIn(tmp.path()), 2u) << "no temporary file left";

    WriteBytes(tmp / "target.SL", "old");
    EXPECT_FALSE(CopyFileAtomic(tmp / "missing.SL", tmp / "target.SL", &error));
    EXPECT_NE(error.find("missing.SL"), std::string::npos) << error;
    fs::create_directory(tmp / "folder.SL");
    EXPECT_FALSE(CopyFileAtomic(tmp / "folder.SL", tmp / "target.SL", &error));
    EXPECT_FALSE(CopyFileAtomic(tmp / "source.SL", tmp / "no such folder" / "target.SL", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadBytes(tmp / "target.SL"), "old");
    EXPECT_EQ(EntriesIn(tmp.path()), 3u) << "no temporary file left";
}

// A 128 MiB file is copied by a process that may not take 48 MiB more memory.
TEST(CopyFileAtomic, CopiesAFileLargerThanTheMemoryItMayUse) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own mappings count against the memory limit";
#else
    TempDir tmp;
    constexpr off_t kSize = 128 << 20;
    {
        std::ofstream make(tmp / "big.SL", std::ios::binary);
        make << "head";
    }
    fs::resize_file(tmp / "big.SL", kSize);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The data limit: what the process uses now (VmData) and 48 MiB.
        std::ifstream status("/proc/self/status");
        std::string line;
        long dataKb = -1;
        while (std::getline(status, line))
            if (line.rfind("VmData:", 0) == 0) dataKb = std::stol(line.substr(7));
        if (dataKb < 0) _exit(4);
        const rlim_t limit = static_cast<rlim_t>(dataKb + 48 * 1024) * 1024;
        const rlimit r{limit, limit};
        if (setrlimit(RLIMIT_DATA, &r) != 0) _exit(5);
        try {
            _exit(CopyFileAtomic(tmp / "big.SL", tmp / "copy.SL") ? 0 : 1);
        } catch (const std::bad_alloc&) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the copy ended with signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "1: failed, 2: out of memory";
    EXPECT_EQ(fs::file_size(tmp / "copy.SL"), static_cast<uintmax_t>(kSize));
    std::ifstream copy(tmp / "copy.SL", std::ios::binary);
    char head[4];
    copy.read(head, 4);
    EXPECT_EQ(std::string(head, 4), "head");
#endif
}

}  // namespace
