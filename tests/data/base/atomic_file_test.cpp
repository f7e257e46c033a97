// Copying a file through a temporary name: the target is the old file or the whole
// copy, and a copy never holds the whole file in memory. The temporary files a killed
// write leaves. The spare a file rewritten often keeps of the file it replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

// ---- what a killed write leaves ----

// A process killed in the middle of a write leaves its temporary file; the next write
// into that folder removes it. Kept: the temporary file of a process that still runs,
// one that a writer holds locked (a process of another machine sharing the folder,
// whose id means nothing here), a folder of such a name and names of other forms.
TEST(AtomicFileLeftovers, AKilledWritersTemporaryFileGoesWithTheNextWriteThere) {
    TempDir tmp;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFile f(tmp / "工程.SL");
        if (f.Open() && f.Write("the first half of a project file")) ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not killed: it could not write";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp.path())) left.push_back(e.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    const std::string killed = left[0];
    EXPECT_EQ(killed.rfind(".~tovk" + std::to_string(child) + "-", 0), 0u) << killed;

    const std::string dead = std::to_string(child);
    const std::vector<std::string> kept = {
        ".~tovk1-7.tmp",                // a process that runs (init)
        ".~tovk" + dead + "-99.tmp",    // locked below
        ".~tovk" + dead + ".tmp",       // other forms
        ".~tovk" + dead + "-1.tmp.bak",
        "a.~tovk" + dead + "-1.tmp",
    };
    for (const std::string& name : kept) WriteBytes(tmp / name, "x");
    fs::create_directory(tmp / (".~tovk" + dead + "-98.tmp"));
    const int locked = ::open((tmp / kept[1]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);

    std::string error;
    ASSERT_TRUE(WriteFileAtomic(tmp / "其他.SL", "another file", &error)) << error;
    ::close(locked);
    EXPECT_FALSE(fs::exists(tmp / killed));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(tmp / name)) << name;
    EXPECT_TRUE(fs::is_directory(tmp / (".~tovk" + dead + "-98.tmp")));
    EXPECT_EQ(ReadBytes(tmp / "其他.SL"), "another file");
}

// ---- the spare of a file rewritten often ----

ino_t Inode(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool WriteWithSpare(const fs::path& target, std::string_view bytes, WriteFn write = nullptr) {
    AtomicFile f(target, write);
    f.SetSync(false);
    f.SetSpare(true);
    return f.Open() && f.Write(bytes) && f.Commit();
}

ssize_t FailingWrite(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

// The file a write replaces becomes the spare, and the next write goes over the
// spare's very file (cut to what was written); a failed write leaves the target and
// takes the spare with it.
TEST(AtomicFileSpare, TheReplacedFileIsWrittenOverNext) {
    TempDir tmp;
    const fs::path target = tmp / "ATemp.dat", spare = AtomicFile::SparePath(target);
    EXPECT_EQ(spare.filename(), ".~ATemp.dat.spare");
    WriteBytes(target, "the first version");
    const ino_t first = Inode(target);

    ASSERT_TRUE(WriteWithSpare(target, "the second version, longer"));
    EXPECT_EQ(ReadBytes(target), "the second version, longer");
    EXPECT_EQ(ReadBytes(spare), "the first version");
    EXPECT_EQ(Inode(spare), first);
    const ino_t second = Inode(target);

    ASSERT_TRUE(WriteWithSpare(target, "third"));
    EXPECT_EQ(ReadBytes(target), "third");
    EXPECT_EQ(Inode(target), first) << "written over the spare";
    EXPECT_EQ(ReadBytes(spare), "the second version, longer");
    EXPECT_EQ(Inode(spare), second);

    EXPECT_FALSE(WriteWithSpare(target, "never", &FailingWrite));
    EXPECT_EQ(ReadBytes(target), "third");
    EXPECT_FALSE(fs::exists(spare));
    EXPECT_EQ(EntriesIn(tmp.path()), 1u);

    // Without a spare the first write makes one of the file it replaces.
    ASSERT_TRUE(WriteWithSpare(target, "fourth"));
    EXPECT_EQ(ReadBytes(spare), "third");
}

// Whatever else stands at the spare's name is removed, never written through: a
// link to another file, a file with a second name, a file of the wrong permissions
// (written over, it would pass them on). The new file gets a new file's permissions.
TEST(AtomicFileSpare, ASpareThatIsNotAPlainFileOfItsOwnIsNeverWrittenThrough) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& spare, const fs::path& other)> plant;
    } cases[] = {
        {"symbolic link", [](const fs::path& s, const fs::path& o) { fs::create_symlink(o, s); }},
        {"second name", [](const fs::path& s, const fs::path& o) { fs::create_hard_link(o, s); }},
        {"read-only", [](const fs::path& s, const fs::path&) {
             WriteBytes(s, "a read-only spare");
             fs::permissions(s, fs::perms::owner_read);
         }},
        {"folder", [](const fs::path& s, const fs::path&) { fs::create_directory(s); }},
    };
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const Case& c : cases) {
        TempDir tmp;
        const fs::path target = tmp / "ATemp.dat", other = tmp / "other", spare = AtomicFile::SparePath(target);
        WriteBytes(target, "old");
        WriteBytes(other, "someone else's");
        c.plant(spare, other);
        ASSERT_TRUE(WriteWithSpare(target, "new")) << c.what;
        EXPECT_EQ(ReadBytes(target), "new") << c.what;
        EXPECT_EQ(ReadBytes(other), "someone else's") << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << c.what;
        ASSERT_TRUE(WriteWithSpare(target, "newer")) << c.what;
        EXPECT_EQ(ReadBytes(target), "newer") << c.what;
        EXPECT_EQ(ReadBytes(other), "someone else's") << c.what;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << c.what;
    }
}

}  // namespace
