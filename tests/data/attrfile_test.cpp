// The project attribute file: its exact bytes, the older six-text form and every kind
// of damage a file from another machine or a disc can bring.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/attrfile.h"
#include "data/base/atomic_file.h"
#include "tests/support/temp_dir.h"

namespace tovk {
namespace {

// Builds the four-byte length that precedes each text, lowest byte first whatever the host's byte
// order: Count(100) gives 64 00 00 00.
std::string Count(uint32_t n) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return s;
}

// Lays out an expected file by hand, independently of the encoder: two zero bytes, then each text
// behind its length in bytes. Nothing is converted to GBK here, so a caller passes the bytes
// exactly as they should be stored.
std::string Texts(std::initializer_list<std::string> texts) {
    std::string out(2, '\0');
    for (const auto& t : texts) out += Count(static_cast<uint32_t>(t.size())) + t;
    return out;
}

TEST(AttrFile, OneCharacterPasswordAndSixEmptyTextsAre31Bytes) {
    TPrjAttri a;
    a.Password = "7";
    const std::string bytes = EncodeProjectAttrFile(a);
    EXPECT_EQ(bytes.size(), 31u);
    // 2 leading bytes + 7 counts of 4 + 1 character = 31. An empty text still takes its count, so
    // an unset field never shifts the ones after it.
    EXPECT_EQ(bytes, Texts({"7", "", "", "", "", "", ""}));
}

TEST(AttrFile, TextsAreStoredAsGbkAndReadBack) {
    TPrjAttri a;
    a.Password = "pw";
    a.LockPassword = "lock";
    a.ProjectName = "某水库工程";
    a.FileLabel = "[招标文件]某水库工程";
    a.MachineIdentity = "SC;cpu;board;disk;mac";
    a.FormalFlag = "True";
    a.ProjectGuid = "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}";
    // These two fields belong to the struct but not to the file; the search at the end proves that
    // neither value reaches the bytes.
    a.OwnerUnit = "not stored";
    a.SoftCode = "not stored";
    const std::string bytes = EncodeProjectAttrFile(a);
    // 某水库工程 is ten GBK bytes.
    EXPECT_NE(bytes.find(Count(10) + "\xC4\xB3\xCB\xAE\xBF\xE2\xB9\xA4\xB3\xCC"), std::string::npos);
    const ProjectAttrTexts t = DecodeProjectAttrFile(bytes, "ATemp.arr");
    EXPECT_EQ(t.Password, "pw");
    EXPECT_EQ(t.LockPassword, "lock");
    EXPECT_EQ(t.ProjectName, "某水库工程");
    EXPECT_EQ(t.FileLabel, "[招标文件]某水库工程");
    EXPECT_EQ(t.MachineIdentity, "SC;cpu;board;disk;mac");
    EXPECT_EQ(t.FormalFlag, "True");
    EXPECT_EQ(t.ProjectGuid, "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}");
    EXPECT_TRUE(t.hasProjectGuid);
    EXPECT_EQ(bytes.find("not stored"), std::string::npos);
}

TEST(AttrFile, BytesThatAreNotWholeGbkCharactersSurviveReadAndWrite) {
    // A label cut in the middle of a character by another program.
    const std::string bytes = Texts({"p", "", "\xC4\xB3\xCB", "ab\xFF", "", "True", ""});
    const ProjectAttrTexts t = DecodeProjectAttrFile(bytes, "ATemp.arr");
    // Only the texts that are not empty above are carried over; the fields left unset must encode
    // as the empty second, fifth and seventh texts for the bytes to match.
    TPrjAttri a;
    a.Password = t.Password;
    a.ProjectName = t.ProjectName;
    a.FileLabel = t.FileLabel;
    a.FormalFlag = t.FormalFlag;
    EXPECT_EQ(EncodeProjectAttrFile(a), bytes);
}

// Each case: the file's bytes, the texts asked for, and what comes out (the fourth
// text read, or a failure).
TEST(AttrFile, ReadsSixOrSevenTextsAndRefusesDamage) {
    struct Case {
        const char* name;
        std::string bytes;
        // The fewest texts the decoder may accept: four texts pass with 4, while five fail with 6.
        size_t minTexts;
        bool ok;
        // Compared only when ok is true; a refused file is checked through its error instead.
        const char* label;
        bool hasGuid;
    };
    const std::string six = Texts({"p", "l", "n", "label", "id", "True"});
    // The bad counts probe different slips: 100 simply exceeds the three bytes left, 0xFFFFFFFF is
    // -1 if read as signed, and 0x7FFFFFFF overflows a signed 32-bit sum once an offset is added
    // to it. The two stray bytes are too few even for a seventh count, so they must not pass for
    // the older form.
    const Case cases[] = {
        {"seven texts", Texts({"p", "l", "n", "label", "id", "True", "{g}"}), 6, true, "label", true},
        {"older file of six texts", six, 6, true, "label", false},
        {"stray bytes after the sixth text", six + std::string("\x01\x00", 2), 6, false, "", false},
        {"a count past the end", std::string(2, '\0') + Count(100) + "abc", 6, false, "", false},
        {"a negative count", std::string(2, '\0') + Count(0xFFFFFFFFu) + "abc", 6, false, "", false},
        {"a huge count", std::string(2, '\0') + Count(0x7FFFFFFFu), 6, false, "", false},
        {"one byte", std::string(1, '\0'), 6, false, "", false},
        {"two bytes only", std::string(2, '\0'), 6, false, "", false},
        {"five texts where six are needed", Texts({"p", "l", "n", "label", "id"}), 6, false, "", false},
        {"four texts where four are asked for", Texts({"p", "l", "n", "label"}), 4, true, "label", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ok) {
            const ProjectAttrTexts t = DecodeProjectAttrFile(c.bytes, "ATemp.arr", c.minTexts);
            EXPECT_EQ(t.FileLabel, c.label);
            EXPECT_EQ(t.hasProjectGuid, c.hasGuid);
        } else {
            try {
                DecodeProjectAttrFile(c.bytes, "ATemp.arr", c.minTexts);
                // Reached only when damaged bytes decode without an error. An exception of another
                // type is not caught below and fails the test too.
                ADD_FAILURE() << "accepted";
            } catch (const AttrFileError& e) {
                // The name given to the decoder must appear in the message, so that the user
                // learns which file is damaged.
                EXPECT_NE(std::string(e.what()).find("ATemp.arr"), std::string::npos) << e.what();
            }
        }
    }
}

TEST(AttrFile, WritesThroughATemporaryNameAndKeepsTheOldFileOnFailure) {
    // Inside tovk this finds tovk::testing::TempDir, the folder class, rather than GoogleTest's
    // function of the same name.
    testing::TempDir dir;
    const std::string path = (dir.path() / "ATemp.arr").string();
    TPrjAttri a;
    a.Password = "first";
    WriteProjectAttrFile(path, a);
    EXPECT_EQ(ReadProjectAttrFile(path).Password, "first");

    // A folder in place of the file: the rename cannot replace it, nothing is lost.
    const std::string blocked = (dir.path() / "blocked.arr").string();
    std::filesystem::create_directory(blocked);
    EXPECT_THROW(WriteProjectAttrFile(blocked, a), AttrFileError);
    EXPECT_TRUE(std::filesystem::is_directory(blocked));

    // A missing file is an error, not a set of empty texts.
    EXPECT_THROW(ReadProjectAttrFile((dir.path() / "missing.arr").string()), AttrFileError);
    // Unlike the first write, this one has an existing file to replace.
    a.Password = "second";
    WriteProjectAttrFile(path, a);
    EXPECT_EQ(ReadProjectAttrFile(path).Password, "second");
    // Any other name here would be a temporary file left by one of the writes, the failed one
    // included.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "ATemp.arr" || entry.path().filename() == "blocked.arr")
            << entry.path();
}

}  // namespace
}  // namespace tovk
