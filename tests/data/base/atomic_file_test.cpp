// Copying a file through a temporary name: the target is the old file or the whole
// copy, and a copy never holds the whole file in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// The process's memory in KiB as /proc/self/status gives it (VmRSS, VmHWM), -1 when
// the line is missing.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// Copying a 128 MiB file raises the process's peak memory by far less than the file:
// the peak is reset first (clear_refs), then compared with what was in use before.
TEST(CopyFileAtomic, CopiesAFileLargerThanTheMemoryItMayUse) {
    TempDir tmp;
    constexpr off_t kSize = 128 << 20;
    {
        std::ofstream make(tmp / "big.SL", std::ios::binary);
        make << "head";
    }
    fs::resize_file(tmp / "big.SL", kSize);
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        ASSERT_TRUE(reset.flush()) << "the peak memory cannot be reset";
    }
    const long before = StatusKb("VmRSS:");
    ASSERT_GT(before, 0);
    std::string error;
    ASSERT_TRUE(CopyFileAtomic(tmp / "big.SL", tmp / "copy.SL", &error)) << error;
    const long peak = StatusKb("VmHWM:");
    EXPECT_LT(peak - before, 48 * 1024) << "KiB more at the peak than before the copy";
    EXPECT_EQ(fs::file_size(tmp / "copy.SL"), static_cast<uintmax_t>(kSize));
    std::ifstream copy(tmp / "copy.SL", std::ios::binary);
    char head[4];
    copy.read(head, 4);
    EXPECT_EQ(std::string(head, 4), "head");
}

}  // namespace
