// Machine identity over a fake probe, and the real probe of this machine.
#include <gtest/gtest.h>

#include <stdexcept>

#include "data/globals.h"
#include "data/machineid.h"
#include "data/base/gbk.h"
#include "tests/support/globals_guard.h"
#include "tests/support/temp_dir.h"

using namespace tovk;

namespace {

// Stands in for the hardware queries, so the identity tests can fix the answer of each source and
// work out the expected string by hand. A test changes the public fields and passes the object to
// BuildMachineIdentity or MachineIdentity, which read it through IMachineProbe.
class FakeProbe : public IMachineProbe {
public:
    std::string cpu = "BFEBFBFF000906EA";
    std::string board = "BSN-1";
    // The blanks on both sides are there to be trimmed: the identity strings below hold "WD-123".
    DiskSerialSource disk{DiskSerialSource::Kind::Text, "  WD-123  "};
    std::vector<NetAdapter> adapters{{"eth0", true, "00:11:22:33:44:55"}};
    // When set, each override throws instead of answering, which shows what a part of the identity
    // becomes when its source fails.
    bool failAll = false;

    std::string ProcessorId() override { return failAll ? throw std::runtime_error("cpu") : cpu; }
    std::string BoardSerial() override { return failAll ? throw std::runtime_error("board") : board; }
    DiskSerialSource DiskSerial() override {
        if (failAll) throw std::runtime_error("disk");
        return disk;
    }
    std::vector<NetAdapter> Adapters() override {
        if (failAll) throw std::runtime_error("adapters");
        return adapters;
    }
};

// An IDENTIFY DEVICE block whose serial field (bytes 20..39) holds the given bytes.
std::string Block(std::string serialField) {
    // Padding or cutting to exactly 20 bytes keeps the replace below from changing the block's
    // length of 512.
    serialField.resize(20, ' ');
    std::string b(512, '\0');
    b.replace(20, 20, serialField);
    return b;
}

}  // namespace

TEST(MachineId, IdentifyBlockSerialIsSwappedAndTrimmed) {
    // The two bytes of each pair change places, "1A" to "A1" and "2B" to "B2", and the padding
    // blanks fall away.
    EXPECT_EQ(SerialFromIdentifyBlock(Block("1A2B")), "A1B2");
    EXPECT_EQ(SerialFromIdentifyBlock(Block(std::string("  XW", 4) + std::string(16, '\0'))), "WX");
    EXPECT_EQ(SerialFromIdentifyBlock(Block(std::string("1A2B") + std::string(16, '\0'))), "A1B2");
    // The serial field ends at byte 39, so a block needs 40 bytes; one byte less gives an empty
    // serial.
    EXPECT_EQ(SerialFromIdentifyBlock(std::string(39, 'x')), "");
}

TEST(MachineId, IdentityStrings) {
    FakeProbe p;
    EXPECT_EQ(BuildMachineIdentity("SC", false, false, p), "SC;BFEBFBFF000906EA;BSN-1;WD-123;00:11:22:33:44:55");
    EXPECT_EQ(BuildMachineIdentity("SC", false, true, p), "");  // tendering side

    p.disk = {DiskSerialSource::Kind::IdentifyBlock, Block("1A2B")};
    // With the first flag set only the disk serial is read out; processor, board and network
    // address become one blank each, so the string still has five parts.
    EXPECT_EQ(BuildMachineIdentity("SC", true, false, p), "SC; ; ;A1B2; ");

    // The first adapter has no IP address, the second and third have one.
    p.adapters = {{"eth0", false, "AA"}, {"wlan0", true, "BB"}, {"eth1", true, "CC"}};
    // The index counts only adapters that have an IP address, so 0 skips "AA"; an index past the
    // last of them gives "".
    EXPECT_EQ(GetMacAddress(p, 0), "BB");
    EXPECT_EQ(GetMacAddress(p, 1), "CC");
    EXPECT_EQ(GetMacAddress(p, 2), "");

    p.adapters = {{"eth0", false, "AA"}};
    std::string id = BuildMachineIdentity("SC", false, false, p);
    EXPECT_EQ(id.back(), ';');

    FakeProbe broken;
    broken.failAll = true;
    // A failing source does not end the build: processor, board and address become empty, while
    // the disk part becomes one blank.
    EXPECT_EQ(BuildMachineIdentity("SC", false, false, broken), "SC;;; ;");
    EXPECT_EQ(BuildMachineIdentity("SC", true, false, broken), "SC; ; ; ; ");
    broken.failAll = false;
    broken.disk = {};
    EXPECT_EQ(BuildMachineIdentity("SC", true, false, broken), "SC; ; ; ; ");
}

TEST(MachineId, SoftCodeReadBackNeedsExactlyFiveParts) {
    EXPECT_EQ(SoftCodeFromIdentity("SC;a;b;c;d"), "SC");
    EXPECT_EQ(SoftCodeFromIdentity("SC; ; ; ; "), "SC");
    // Splitting at ";" gives six parts here, so the code cannot be told apart from the rest and ""
    // comes back.
    EXPECT_EQ(SoftCodeFromIdentity("S;C;a;b;c;d"), "");  // a SoftCode holding ";"
    EXPECT_EQ(SoftCodeFromIdentity("SC;a;b;c"), "");
    EXPECT_EQ(SoftCodeFromIdentity(""), "");

    FakeProbe p;
    EXPECT_EQ(SoftCodeFromIdentity(BuildMachineIdentity("X;Y", false, false, p)), "");
    EXPECT_EQ(SoftCodeFromIdentity(BuildMachineIdentity("XY", false, false, p)), "XY");
}

TEST(MachineId, RealProbeGivesFiveParts) {
    auto probe = MakeLinuxMachineProbe();
    std::string id = BuildMachineIdentity("SC", false, false, *probe);
    // Starts at 1 because n separators divide a string into n + 1 parts.
    size_t parts = 1;
    for (char c : id) parts += c == ';';
    // A hardware value holding ";" would break the count; none of the sources does.
    EXPECT_EQ(parts, 5u) << id;
    EXPECT_EQ(id.rfind("SC;", 0), 0u);
    std::string disk = GetDiskSerial(*probe);
    EXPECT_FALSE(disk.empty());  // a serial, or one blank
}

TEST(MachineId, FromGlobalsAndLoggedInMaintenanceMode) {
    tovk::testing::GlobalsGuard globals;
    tovk::testing::TempDir tmp;
    // The paths must point into the temporary directory before the first MachineIdentity call,
    // since Log.txt is looked for there.
    ASSERT_TRUE(InitApplicationPaths(tmp.path().string()));
    FakeProbe p;
    g_PrjAttri = {};
    g_PrjAttri.SoftCode = "软件";
    g_HDOnly = true;
    g_SetInfo.TenderSide = false;
    g_MaintenanceMode = false;
    EXPECT_EQ(MachineIdentity(p), "软件; ; ;WD-123; ");
    // Has to be checked before maintenance mode goes on, because the next call writes the log.
    EXPECT_FALSE(std::filesystem::exists(tmp / "Log.txt"));

    g_MaintenanceMode = true;
    EXPECT_EQ(MachineIdentity(p), "软件; ; ;WD-123; ");
    std::string log = tovk::testing::ReadBytes(tmp / "Log.txt");
    // The log holds GBK bytes, so the expected text is converted before the search; what stands
    // before the two blanks on the line is left open.
    EXPECT_NE(log.find(Utf8ToGbk("  : 软件; ; ;WD-123; \r\n")), std::string::npos) << log;

    g_SetInfo.TenderSide = true;
    EXPECT_EQ(MachineIdentity(p), "");
}
