// The file layer: interrupted and short writes are completed, errors come back as
// errno values, whole-file reads and appends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "data/base/posix_file.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

// A write(2) stand-in that plays a script of results: >0 writes at most that many
// bytes, 0 reports no progress, <0 fails with that errno.
std::vector<int> g_script;
size_t g_step = 0;
ssize_t ScriptedWrite(int fd, const void* data, size_t size) {
    int s = g_step < g_script.size() ? g_script[g_step++] : 1 << 20;
    if (s < 0) {
        errno = -s;
        return -1;
    }
    if (s == 0) return 0;
    return ::write(fd, data, std::min(size, static_cast<size_t>(s)));
}

TEST(PosixFile, WriteAllCompletesShortAndInterruptedWritesAndReportsFailures) {
    TempDir tmp;
    const std::string bytes = "0123456789abcdef";
    struct Case {
        const char* name;
        std::vector<int> script;
        int err;             // expected result
        uint64_t written;    // bytes written before it returned
    } cases[] = {
        {"short writes", {3, 1, 5}, 0, 16},
        {"interrupted", {-EINTR, 4, -EINTR, -EINTR}, 0, 16},
        {"disk full part-way", {6, -ENOSPC}, ENOSPC, 6},
        {"no progress", {2, 0}, EIO, 2},
    };
    for (const Case& c : cases) {
        g_script = c.script;
        g_step = 0;
        const auto path = tmp / c.name;
        UniqueFd fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_TRUE(fd.Valid());
        uint64_t written = 0;
        EXPECT_EQ(WriteAll(fd.Get(), bytes.data(), bytes.size(), &ScriptedWrite, &written), c.err) << c.name;
        EXPECT_EQ(written, c.written) << c.name;
        EXPECT_EQ(fd.Close(), 0);
        EXPECT_EQ(ReadBytes(path), bytes.substr(0, c.written)) << c.name;
    }
}

TEST(PosixFile, PositionedReadsAndWrites) {
    TempDir tmp;
    const auto path = tmp / "f";
    WriteBytes(path, "hello world");
    UniqueFd fd = OpenFile(path, O_RDWR);
    ASSERT_TRUE(fd.Valid());
    EXPECT_EQ(PwriteAll(fd.Get(), "W", 1, 6), 0);
    char buf[5];
    EXPECT_EQ(PreadAll(fd.Get(), buf, 5, 6), 0);
    EXPECT_EQ(std::string(buf, 5), "World");
    // Past the end: the file ends first.
    EXPECT_EQ(PreadAll(fd.Get(), buf, 5, 8), EIO);
    EXPECT_EQ(ReadSome(fd.Get(), buf, 5), 5);  // the position was not moved
    EXPECT_EQ(std::string(buf, 5), "hello");
}

TEST(PosixFile, ReadsWholeFilesWithAndWithoutAKnownSize) {
    TempDir tmp;
    std::string big(300000, 'x');
    for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i);
    WriteBytes(tmp / "big", big);
    WriteBytes(tmp / "empty", "");
    std::string out = "stale";
    ASSERT_TRUE(ReadWholeFile(tmp / "big", out));
    EXPECT_EQ(out, big);
    ASSERT_TRUE(ReadWholeFile(tmp / "empty", out));
    EXPECT_EQ(out, "");
    // /proc files report size 0 and are read to their end.
    ASSERT_TRUE(ReadWholeFile("/proc/self/status", out));
    EXPECT_NE(out.find("Name:"), std::string::npos);

    int err = 0;
    out = "stale";
    EXPECT_FALSE(ReadWholeFile(tmp / "missing", out, &err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(ReadWholeFile(tmp.path(), out, &err));  // a folder
    EXPECT_EQ(err, EISDIR);
}

TEST(PosixFile, AppendKeepsTheBytesThereAndCreatesWithTheMode) {
    TempDir tmp;
    const auto path = tmp / "log.txt";
    const mode_t oldMask = ::umask(022);
    EXPECT_EQ(AppendToFile(path, "one\r\n", 0640), 0);
    ::umask(oldMask);
    EXPECT_EQ(AppendToFile(path, "two\r\n", 0600), 0);
    EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(AppendToFile(tmp / "no-folder" / "log.txt", "x"), ENOENT);
}

}  // namespace
