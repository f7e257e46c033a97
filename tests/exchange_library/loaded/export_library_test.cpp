// ExportL through the loaded library: the written file, its failures with their
// messages, the settings read per action, the exported symbols, and the unload.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "tests/support/fake_provider.h"
#include "tests/support/loaded_library.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

struct Call {
    int32_t status;
    std::string message;
};

Call RunExport(LoadedLibrary& lib, IDataPush* push, const std::string& path) {
    std::array<char, 256> msg{};
    // The buffer starts as a non-empty text, so an empty message after a success proves that the
    // library itself wrote the terminator.
    msg[0] = 'x';
    int32_t status = lib.exportL(push, path.c_str(), msg.data(), static_cast<uint32_t>(msg.size()));
    return {status, msg.data()};
}

}  // namespace

TEST(LibraryExport, AnEmptyProjectMatchesTheGoldenFileAndTheLibraryUnloads) {
    TempDir dir;
    FakeHost host;
    FakeHostPush push(&host);
    {
        // The block ends the library's life while host and push still exist, so the unload happens
        // within the test.
        LoadedLibrary lib;
        ASSERT_TRUE(lib);
        EXPECT_EQ(lib.abiVersion(), kTovkAbiVersion);
        Call c = RunExport(lib, &push, (dir / "empty.xml").string());
        EXPECT_EQ(c.status, 0) << c.message;
        EXPECT_EQ(c.message, "");
        EXPECT_EQ(ReadBytes(dir / "empty.xml"),
                  ReadBytes(std::filesystem::path(TOVK_SOURCE_DIR) / "tests/exchange_library/data/empty_export.xml"));
        EXPECT_EQ(push.providersGiven, 1);
        EXPECT_EQ(host.refs, 0u);  // the provider is released before the call returns
    }
}

// The blocks share one host, push object and library; those that set a failure clear it at their
// end, or it would carry over into the next block.
TEST(LibraryExport, FailuresReportTheirMessageAndLeaveNoFile) {
    TempDir dir;
    FakeHost host;
    FakeHostPush push(&host);
    LoadedLibrary lib;
    ASSERT_TRUE(lib);
    std::string target = (dir / "out.xml").string();
    {
        // A failing host table: the old target is gone all the same.
        WriteBytes(target, "old");
        host.failing = {"JGJX"};
        // Created just before the call, so that NewLines() is compared with what this export logs.
        LogWatch log;
        Call c = RunExport(lib, &push, target);
        EXPECT_NE(c.status, 0);
        EXPECT_EQ(c.message, "host failed: JGJX");
        EXPECT_FALSE(std::filesystem::exists(target));
        // Comparing the whole list also shows that the failure is logged once, with "Build: "
        // before the text the caller received.
        EXPECT_EQ(log.NewLines(), (std::vector<std::string>{"Build: host failed: JGJX"}));
        host.failing.clear();
    }
    {
        LogWatch log;
        Call c = RunExport(lib, &push, (dir / "no" / "such" / "out.xml").string());
        EXPECT_NE(c.status, 0);
        EXPECT_FALSE(c.message.empty());
        std::vector<std::string> lines = log.NewLines();
        ASSERT_EQ(lines.size(), 1u);
        // The reason for a missing folder is not fixed text, so only the prefix is checked; rfind
        // with position 0 tests whether the line starts with it.
        EXPECT_EQ(lines[0].rfind("Build: ", 0), 0u);
    }
    {
        // A blank path: nothing written, nothing logged, but not a success.
        LogWatch log;
        Call c = RunExport(lib, &push, "");
        EXPECT_NE(c.status, 0);
        EXPECT_FALSE(c.message.empty());
        EXPECT_TRUE(log.NewLines().empty());
    }
    {
        // The host's provider fails: its message reaches the caller, nothing is logged.
        WriteBytes(target, "old");
        push.failure = "the project could not be saved";
        LogWatch log;
        Call c = RunExport(lib, &push, target);
        EXPECT_NE(c.status, 0);
        EXPECT_EQ(c.message, "the project could not be saved");
        // The old target is gone although the host never supplied any data.
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_TRUE(log.NewLines().empty());
        push.failure.clear();
    }
    {
        // A message buffer too small holds what fits, zero-terminated.
        host.failing = {"JBXX"};
        // Eight bytes hold seven characters and the zero, so "host failed: JBXX" is cut to "host
        // fa".
        std::array<char, 8> small{};
        EXPECT_NE(lib.exportL(&push, target.c_str(), small.data(), static_cast<uint32_t>(small.size())), 0);
        EXPECT_EQ(std::string(small.data()), "host fa");
        // With no buffer at all the status alone has to report the failure.
        EXPECT_NE(lib.exportL(&push, target.c_str(), nullptr, 0), 0);
        host.failing.clear();
    }
    // After all these failures no reference to the host's provider may remain.
    EXPECT_EQ(host.refs, 0u);
}

TEST(LibraryExport, ASettingsChangeTakesEffectWithTheNextAction) {
    TempDir dir;
    FakeHost host;
    // The Labor value 4 is the one followed below: it is written as BRate when HasBRate is 1 and
    // as Labor when it is 0.
    host.tables["JZBF"] = {{{"Type", std::string("1")}}, {{"Type", std::string("8")}, {"Labor", 4.0}}};
    FakeHostPush push(&host);
    HostSettings settings;
    LoadedLibrary lib;
    ASSERT_TRUE(lib);
    std::string target = (dir / "out.xml").string();

    settings.Set("[Set]\r\nHasBRate=1\r\n");
    ASSERT_EQ(RunExport(lib, &push, target).status, 0);
    EXPECT_NE(ReadBytes(target).find("BRate=\"4\""), std::string::npos);

    // The library stays loaded between the two exports, so a setting read only once at loading
    // would fail the checks below.
    settings.Set("[Set]\r\nHasBRate=0\r\n");
    ASSERT_EQ(RunExport(lib, &push, target).status, 0);
    EXPECT_NE(ReadBytes(target).find("Labor=\"4\""), std::string::npos);
    // The second export must replace the first file's content, since a leftover BRate would be
    // found here.
    EXPECT_EQ(ReadBytes(target).find("BRate"), std::string::npos);
}

TEST(LibraryExport, OnlyTheExportsAreVisibleAndNoneIsGnuUnique) {
    // The pipe is closed by pclose even when an ASSERT leaves the test early; the quotes let the
    // library's path contain spaces.
    std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(("nm -D --defined-only '" + LibraryPath() + "'").c_str(), "r"),
                                             pclose);
    ASSERT_TRUE(nm);
    std::set<std::string> names;
    std::array<char, 512> line{};
    while (fgets(line.data(), static_cast<int>(line.size()), nm.get())) {
        std::string l = line.data();
        // "<address> <type> <name>"
        size_t type = l.find(' ');
        ASSERT_NE(type, std::string::npos) << l;
        char kind = l[type + 1];
        // The GNU loader keeps a library that defines such a symbol in memory after dlclose, so it
        // would never really unload.
        EXPECT_NE(kind, 'u') << "GNU unique symbol: " << l;
        // The name starts three characters after the first space: in "1139 T f" the space is at 4,
        // the type at 5 and the name at 7.
        std::string name = l.substr(type + 3);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        names.insert(name);
    }
    // Comparing whole sets catches a symbol exported by accident as well as a missing one.
    EXPECT_EQ(names, (std::set<std::string>{kExteriorExport, kExportLExport, kAbiVersionExport}));
}
