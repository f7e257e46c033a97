// The burner on libburn and libisofs, writing into a file as a disc ("stdio:" drives)
// and reading the result back independently with libisofs.
#include <cstdint>
#include <libisofs/libisofs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "reports/disc/burner/fake_disc_burner.h"
#include "reports/disc/burner/libburn_disc_burner.h"
#include "tests/support/temp_dir.h"

namespace tovk {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::string kGuid = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
// 38 characters of GUID, 14 Chinese ones and the extension make 55 characters but 83 bytes in
// UTF-8. That stays within the 64 characters of a Joliet name.
const std::string kBidFile = kGuid + "某某水利水电工程建设有限公司.SL";
// At 42 characters the label is longer than either volume descriptor holds, so both cut it: the
// primary one after 32 characters, the Joliet one after 16.
const std::string kLabel = "某某公司" + kGuid;

struct Outcome {
    bool done = false;
    bool success = false;
    std::string error;
    // Counts the reports, since a second one would not show in done.
    int doneCount = 0;
    std::vector<std::string> messages;
};

// The callbacks hold a reference to out, so out has to live as long as events can arrive. The
// middle event is left unset.
void Listen(IDiscBurner& burner, Outcome& out) {
    burner.SetEvents({[&](const std::string& t) { out.messages.push_back(t); }, nullptr,
                      [&](const std::string& e, bool ok) {
                          out.done = true;
                          out.success = ok;
                          out.error = e;
                          ++out.doneCount;
                      }});
}

// Polls as the dialog's timer does until write done, at most 30 s.
void WaitForWriteDone(IDiscBurner& burner, const Outcome& out) {
    // After the time limit this returns without a word; Burn then asserts that the job was done.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!out.done && std::chrono::steady_clock::now() < end) {
        burner.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Builds the image of folder for the extra drive and writes it.
void Burn(LibburnDiscBurner& burner, const std::string& address, const fs::path& folder,
          Outcome& out) {
    // Listening starts first so that messages from the setup are caught as well. Initialize,
    // Devices and SelectDevice then follow in the order that the other tests keep. A failed ASSERT
    // leaves only Burn, not the calling test, which goes on with an Outcome whose success is still
    // false.
    Listen(burner, out);
    ASSERT_TRUE(burner.Initialize());
    burner.Devices();
    ASSERT_TRUE(burner.SelectDevice(address));
    DiscBurnSettings settings;
    settings.volumeLabel = kLabel;
    burner.ApplySettings(settings);
    burner.ClearImage(600000, 20000);
    // Exactly one file counts: the folder also holds a directory whose name fits the mask and a
    // file whose name does not.
    ASSERT_EQ(burner.AddFolderFiles(folder.string(), "*.SL", "\\"), 1);
    ASSERT_TRUE(burner.PrepareImage()) << out.error;
    ASSERT_TRUE(burner.StartWriting()) << out.error;
    WaitForWriteDone(burner, out);
    ASSERT_TRUE(out.done);
}

// The primary descriptor keeps d-characters: letters upper-cased, every other
// character (each Chinese one counts once) an underscore.
std::string DCharacters(const std::u32string& label) {
    // For kLabel the four Chinese characters and the brace give five underscores, the hyphens one
    // each, and the cut at 32 leaves _____3F2504E0_4F89_11D3_9A0C_030.
    std::string out;
    for (char32_t c : label) {
        if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
        const bool d = (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
        out += d ? static_cast<char>(c) : '_';
    }
    // Pads a short label with spaces and cuts a long one, as the field has a fixed width.
    out.resize(32, ' ');
    return out.substr(0, 32);
}

// Decodes UTF-8, which must be well formed because continuation bytes are not checked. For 某,
// bytes E6 9F 90, n is 3 and the mask 0x0F leaves 6; adding six bits twice gives 0x19F and then
// 0x67D0.
std::u32string U32(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += c;
        i += n;
    }
    return out;
}

struct ReadBackEntry {
    std::string name;
    bool isFile;
    // Stays empty for anything that is not a file.
    std::string bytes;
};

// The image's root as libisofs reads the file, Joliet names preferred.
std::vector<ReadBackEntry> ReadImageRoot(const fs::path& image) {
    std::vector<ReadBackEntry> entries;
    IsoDataSource* src = nullptr;
    EXPECT_EQ(iso_data_source_new_from_file(image.c_str(), &src), 1);
    IsoReadOpts* opts = nullptr;
    iso_read_opts_new(&opts, 0);
    // The Joliet tree keeps the Chinese characters, so its names can be compared with kBidFile
    // directly.
    iso_read_opts_set_preferjoliet(opts, 1);
    IsoImage* img = nullptr;
    char name[] = "";
    iso_image_new(name, &img);
    // libisofs reports errors as negative codes, so zero and above count as success.
    EXPECT_GE(iso_image_import(img, src, opts, nullptr), 0);
    IsoDirIter* iter = nullptr;
    iso_dir_get_children(iso_image_get_root(img), &iter);
    IsoNode* node = nullptr;
    while (iso_dir_iter_next(iter, &node) == 1) {
        ReadBackEntry e{iso_node_get_name(node), iso_node_get_type(node) == LIBISO_FILE, {}};
        if (e.isFile) {
            // The cast is valid only because the node's type was checked before.
            IsoStream* s = iso_file_get_stream(reinterpret_cast<IsoFile*>(node));
            iso_stream_open(s);
            char buf[4096];
            int n = 0;
            while ((n = iso_stream_read(s, buf, sizeof buf)) > 0) e.bytes.append(buf, n);
            iso_stream_close(s);
        }
        entries.push_back(std::move(e));
    }
    // Nodes and their names belong to the image, so everything needed was copied into entries
    // before the image is released here.
    iso_dir_iter_free(iter);
    iso_image_unref(img);
    iso_read_opts_free(opts);
    iso_data_source_unref(src);
    return entries;
}

class LibburnBurnerTest : public ::testing::Test {
protected:
    // Sets up one file to burn and two things to pass over: a directory that fits the mask by name
    // and a file with another extension.
    void SetUp() override {
        folder = tmp / "CDFiles";
        fs::create_directories(folder / "sub.SL");  // a folder is never added
        // 300000 bytes fill 146 sectors of 2048 and 992 bytes of another, so a last, partly used
        // sector is covered too.
        content.resize(300000);
        // i * 7 alone repeats every 256 bytes and would make all sectors alike. The slow term i /
        // 251 shifts the pattern, so that swapped or repeated neighbouring sectors show up.
        for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
        WriteBytes(folder / fs::path(kBidFile), content);
        WriteBytes(folder / "ATemp.arr", "unpacked beside it");
    }

    TempDir tmp;
    fs::path folder;
    std::string content;
};

// Checks one burn from three sides: the burner's own figures, the image as libisofs and the raw
// bytes show it, and the burner's reading functions.
TEST_F(LibburnBurnerTest, BurnsTheFolderIntoAFileDiscThatReadsBack) {
    const fs::path image = tmp / "disc.iso";
    const std::string address = "stdio:" + image.string();
    // The address given here is offered as an extra drive, at the end of the device list.
    LibburnDiscBurner burner(address);
    ASSERT_TRUE(burner.Initialize());
    const std::vector<std::string> devices = burner.Devices();
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices.back(), address);
    ASSERT_TRUE(burner.SelectDevice(address));
    EXPECT_TRUE(burner.UnitReady(5000));
    ASSERT_TRUE(burner.ReadDiscInformation());
    // Asked before burning, while the file does not exist yet; such a target counts as a blank
    // disc.
    EXPECT_EQ(burner.DiscStatus(), kDiscStatusBlank);

    Outcome out;
    Burn(burner, address, folder, out);
    EXPECT_TRUE(out.success) << out.error;
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.doneCount, 1);
    EXPECT_FALSE(burner.Writing());
    // ISO 9660 keeps the first 16 sectors free for the system, so an image with any content is
    // longer than that.
    ASSERT_GT(burner.ImageSectors(), 16);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(image)), burner.ImageSectors() * 2048);
    EXPECT_EQ(burner.BytesWritten(), burner.ImageSectors() * 2048);

    // Only the .SL file, under its full name, with its bytes.
    const std::vector<ReadBackEntry> root = ReadImageRoot(image);
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].name, kBidFile);
    EXPECT_TRUE(root[0].isFile);
    EXPECT_TRUE(root[0].bytes == content);

    // Volume labels: the primary descriptor at sector 16, then the Joliet one.
    const std::string bytes = ReadBytes(image);
    // Sector 16 starts at byte 32768. The descriptor has its type in byte 0, the mark CD001 from
    // byte 1 and the volume label in bytes 40 to 71.
    const std::string pvd = bytes.substr(16 * 2048, 2048);
    EXPECT_EQ(pvd[0], '\x01');
    EXPECT_EQ(pvd.substr(1, 5), "CD001");
    EXPECT_EQ(pvd.substr(40, 32), DCharacters(U32(kLabel)));
    std::string joliet;
    // Joliet uses a descriptor of type 2 with one of three escape sequences at byte 88. The search
    // ends at the terminator, type 0xFF, or at sector 32 at the latest.
    for (int sector = 17; sector < 32 && joliet.empty(); ++sector) {
        const std::string vd = bytes.substr(sector * 2048, 2048);
        const std::string esc = vd.substr(88, 3);
        if (vd[0] == '\x02' && (esc == "%/@" || esc == "%/C" || esc == "%/E")) joliet = vd;
        if (vd[0] == '\xff') break;
    }
    ASSERT_FALSE(joliet.empty());
    // Joliet text has two bytes per character, high byte first, so 某 becomes 67 D0. The 32 bytes
    // hold 16 characters: the four Chinese ones and {3F2504E0-4F.
    std::string expected;
    for (char32_t c : U32(kLabel).substr(0, 16)) {
        expected += static_cast<char>(c >> 8);
        expected += static_cast<char>(c & 0xFF);
    }
    EXPECT_TRUE(joliet.substr(40, 32) == expected);

    // The burner reads the same drive back and copies the file out.
    const std::vector<DiscRootEntry> entries = burner.ReadRoot();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, kBidFile);
    EXPECT_TRUE(entries[0].isFile);
    EXPECT_EQ(entries[0].size, content.size());
    std::string error;
    ASSERT_TRUE(burner.CopyRootFile(kBidFile, (tmp / "PrintTemp.SL").string(), &error)) << error;
    EXPECT_TRUE(ReadBytes(tmp / "PrintTemp.SL") == content);
    // A failed copy must not leave an empty target file behind.
    EXPECT_FALSE(burner.CopyRootFile("missing.SL", (tmp / "x.SL").string(), &error));
    EXPECT_FALSE(fs::exists(tmp / "x.SL"));
}

// On Linux every write to /dev/full fails for lack of space. Burn asserts that StartWriting
// succeeds, so the failure has to arrive later, through Poll.
TEST_F(LibburnBurnerTest, AWriteThatFailsIsReportedAsFailure) {
    LibburnDiscBurner burner("stdio:/dev/full");
    Outcome out;
    Burn(burner, "stdio:/dev/full", folder, out);
    EXPECT_FALSE(out.success);
    EXPECT_NE(out.error.find("Cannot write desired amount"), std::string::npos) << out.error;
    EXPECT_EQ(out.doneCount, 1);
    // One more Poll after the end must not report the job again.
    burner.Poll();
    EXPECT_EQ(out.doneCount, 1);
}

// An address of "stdio:" without a path stands for a drive with no disc. The fake clock is handed
// in so that the time-out of 5000 need not pass in real time.
TEST_F(LibburnBurnerTest, NoDiscInAnEmptyDrive) {
    FakeBurnerClock clock;
    LibburnDiscBurner burner("stdio:", &clock);
    ASSERT_TRUE(burner.Initialize());
    burner.Devices();
    ASSERT_TRUE(burner.SelectDevice("stdio:"));
    EXPECT_FALSE(burner.UnitReady(5000));
    EXPECT_FALSE(burner.ReadDiscInformation());
    EXPECT_EQ(burner.DiscStatus(), kDiscStatusUnknown);
    EXPECT_TRUE(burner.ReadRoot().empty());
    EXPECT_FALSE(burner.SelectDevice("no such drive"));
}

// A job that fails before writing starts still ends with one failed write done.
TEST_F(LibburnBurnerTest, AJobFailingBeforeWritingEndsOnceAsFailure) {
    LibburnDiscBurner burner("stdio:");
    Outcome out;
    Listen(burner, out);
    ASSERT_TRUE(burner.Initialize());
    burner.Devices();
    ASSERT_TRUE(burner.SelectDevice("stdio:"));
    burner.ClearImage(600000, 20000);
    // Mask in lower case and a forward slash here, upper case and a backslash in Burn: both must
    // find the same single file.
    EXPECT_EQ(burner.AddFolderFiles(folder.string(), "*.sl", "/"), 1);
    // No disc: the image is laid out or not, but writing never starts.
    const bool prepared = burner.PrepareImage();
    // StartWriting is called only if the image was prepared, so either step may be the one that
    // fails.
    EXPECT_FALSE(prepared && burner.StartWriting());
    EXPECT_FALSE(burner.Writing());
    // The failure is not reported from inside the failing call. It waits for the next Poll, and
    // the second Poll must not repeat it.
    EXPECT_FALSE(out.done);
    burner.Poll();
    burner.Poll();
    EXPECT_EQ(out.doneCount, 1);
    EXPECT_FALSE(out.success);
    EXPECT_NE(out.error, "");
}

// The image target is offered only when Setting.ini names a file: a relative name
// is taken from the program folder; a missing file, an empty key or a name too long
// for a drive address offer none.
TEST(DiscImageSettingTest, NamesTheImageTarget) {
    TempDir app;
    const std::string appPath = app.path().string() + "/";
    struct Case {
        const char* what;
        std::string ini;  // empty: no Setting.ini
        std::string file;
    };
    // The absolute row writes the key in lower case, so keys are matched without regard to case.
    // Neither disc/bid.iso nor /tmp/x/bid.iso is created here; naming the file is enough to have
    // the target offered.
    const Case cases[] = {
        {"no file", "", ""},
        {"shipped, empty", "[Set]\r\nHDOnly=0\r\nDiscImageFile=\r\n", ""},
        {"relative", "[Set]\r\nDiscImageFile=disc/bid.iso\r\n", (app / "disc/bid.iso").string()},
        {"absolute", "[Set]\r\ndiscimagefile=/tmp/x/bid.iso\r\n", "/tmp/x/bid.iso"},
        {"too long", "[Set]\r\nDiscImageFile=/" + std::string(1100, 'a') + "\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the settings of the previous row; removing a file that is not there is no error.
        fs::remove(app / "Setting.ini");
        if (!c.ini.empty()) WriteBytes(app / "Setting.ini", c.ini);
        EXPECT_EQ(DiscImageFileSetting(appPath), c.file);
        const std::unique_ptr<IDiscBurner> burner = MakeProgramDiscBurner(appPath);
        ASSERT_TRUE(burner->Initialize());
        const std::vector<std::string> devices = burner->Devices();
        const bool listed = std::find(devices.begin(), devices.end(), kDiscImageDeviceText) != devices.end();
        // The target is listed exactly when the setting gave a path.
        EXPECT_EQ(listed, !c.file.empty());
        if (listed) {
            ASSERT_TRUE(burner->SelectDevice(kDiscImageDeviceText));
            // Users see a fixed device text, while the burner works with the address behind it.
            EXPECT_EQ(burner->SelectedAddress(), "stdio:" + c.file);
        }
    }
}

TEST(DiscMaskTest, MatchesWithoutRegardToCase) {
    // The mask has to fit up to the end of the name, so a.SLX fails, and its dot is required, so
    // SL alone fails. Multi-byte characters before the dot do not disturb the match.
    struct Case {
        const char* name;
        bool match;
    } cases[] = {{"a.SL", true}, {"a.sl", true}, {"a.Sl", true}, {"{G}公司.SL", true},
                 {"a.SLX", false}, {"a.txt", false}, {"SL", false}};
    for (const Case& c : cases) EXPECT_EQ(DiscMaskMatches("*.SL", c.name), c.match) << c.name;
}

}  // namespace
}  // namespace tovk
