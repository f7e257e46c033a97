// The work folder: the paths of the work files, and writing the work files of a save
// and packing them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/archive.h"
#include "data/attrfile.h"
#include "data/base/gbk.h"
#include "data/base/ini_file.h"
#include "data/work_folder.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;
namespace fs = std::filesystem;

namespace {

class WorkFolderTest : public ::testing::Test {
protected:
    WorkFolder Folder() const { return WorkFolder(tmp_.path().string() + "/", tmp_.path().string() + "/Temp/"); }
    TempDir tmp_;
};

}  // namespace

TEST_F(WorkFolderTest, PathsOfTheWorkFiles) {
    const WorkFolder f("/w/", "/w/Temp/");
    EXPECT_EQ(f.DataFile(), "/w/Temp/ATemp.dat");
    EXPECT_EQ(f.Attributes(), "/w/Temp/ATemp.arr");
    EXPECT_EQ(f.Path(WorkFile::TenderNotes), "/w/Temp/ATemp.zb");
    EXPECT_EQ(f.Path(WorkFile::FillNotes), "/w/Temp/ATemp.tb");
    EXPECT_EQ(f.Path(WorkFile::FeeChoices), "/w/Temp/FLSZ.ini");
    EXPECT_EQ(f.Path(WorkFile::CheckCopy), "/w/Temp/ATemp1.dat");
    EXPECT_EQ(f.Archive(), "/w/ATemp.vip");
    EXPECT_EQ(kPackedWorkFiles[0], "ATemp.zb");
    EXPECT_EQ(kPackedWorkFiles[4], "ATemp.dat");
}

// The written files travel in the archive as given: notes byte for byte, the fee
// choices under their keys (other keys of the file kept), the attributes.
TEST_F(WorkFolderTest, WritesAndPacks) {
    const WorkFolder f = Folder();
    ASSERT_TRUE(f.MakeTemp());
    WriteBytes(f.DataFile(), "data");
    WriteBytes(f.Path(WorkFile::FeeChoices), Utf8ToGbk("[费率设置]\r\n其他=1\r\n"));
    TPrjAttri attributes;
    attributes.ProjectName = "水库";
    attributes.Password = "pw";
    const WorkFilesContent content{"{\\rtf1 zb}", "{\\rtf1 tb}", "性质", "类别", "地区", &attributes};
    std::string error;
    ASSERT_EQ(WriteWorkFilesAndPack(f, content, &error), PackOutcome::Packed) << error;

    const fs::path out = tmp_ / "out";
    ASSERT_TRUE(UnpackProject(f.Archive(), out.string() + "/", ""));
    EXPECT_EQ(ReadBytes(out / "ATemp.zb"), "{\\rtf1 zb}");
    EXPECT_EQ(ReadBytes(out / "ATemp.tb"), "{\\rtf1 tb}");
    EXPECT_EQ(ReadBytes(out / "ATemp.dat"), "data");
    const IniFile fees(out / "FLSZ.ini");
    EXPECT_EQ(fees.ReadString("费率设置", "工程性质", ""), "性质");
    EXPECT_EQ(fees.ReadString("费率设置", "工程类别", ""), "类别");
    EXPECT_EQ(fees.ReadString("费率设置", "施工地区", ""), "地区");
    EXPECT_EQ(fees.ReadString("费率设置", "其他", ""), "1");
    const ProjectAttrTexts attr = ReadProjectAttrFile((out / "ATemp.arr").string());
    EXPECT_EQ(attr.ProjectName, "水库");
    EXPECT_EQ(attr.Password, "pw");

    f.RemoveTemp();
    EXPECT_FALSE(fs::exists(f.Temp()));
    EXPECT_TRUE(fs::exists(f.Archive()));
}

// A work file that cannot be written leaves the last archive as it was; a failed
// packing (here: no data file) leaves none.
TEST_F(WorkFolderTest, FailuresKeepOrDropTheArchive) {
    const WorkFolder f = Folder();
    ASSERT_TRUE(f.MakeTemp());
    WriteBytes(f.DataFile(), "data");
    WriteBytes(f.Archive(), "old archive");
    TPrjAttri attributes;
    const WorkFilesContent content{"zb", "tb", "", "", "", &attributes};
    ASSERT_TRUE(BlockTemporaryFiles(f.Temp()));
    std::string error;
    EXPECT_EQ(WriteWorkFilesAndPack(f, content, &error), PackOutcome::WriteFailed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadBytes(f.Archive()), "old archive");

    f.EmptyTemp();
    EXPECT_EQ(WriteWorkFilesAndPack(f, content, &error), PackOutcome::PackingFailed);
    EXPECT_FALSE(fs::exists(f.Archive()));
}

// What a save packs opens again: content beyond a work file's bound writes nothing
// and names the part, its size and its bound; the work files and the last archive
// stay as they were. The fee choices count as the whole file they are written into.
TEST_F(WorkFolderTest, ContentBeyondItsBoundIsNotPacked) {
    const WorkFolder f = Folder();
    ASSERT_TRUE(f.MakeTemp());
    WriteBytes(f.DataFile(), "data");
    WriteBytes(f.Archive(), "old archive");
    const std::string notesAtBound(kMaxNotesBytes, 'n');
    const std::string notesOver(kMaxNotesBytes + 1, 'n');
    const std::string feesNearBound = "[费率设置]\r\n其他=" + std::string(kMaxFeeChoicesBytes - 30, 'x') + "\r\n";
    TPrjAttri longName;
    longName.ProjectName = std::string(kMaxAttributeFileBytes, 'p');
    TPrjAttri plain;
    const struct {
        const char* what;
        WorkFilesContent content;
        std::string fees;
        std::string message;
    } cases[] = {
        {"tender notes", {notesOver, "tb", "", "", "", &plain}, "",
         "招标说明的内容有 67108865 字节，超过工程文件中招标说明的上限 67108864 字节，工程未保存"},
        {"fill notes", {"zb", notesOver, "", "", "", &plain}, "", "填表须知的内容有 67108865 字节"},
        {"fee choices", {"zb", "tb", "性质", "类别", "地区", &plain}, Utf8ToGbk(feesNearBound), "费率选择的内容有 "},
        {"attributes", {"zb", "tb", "", "", "", &longName}, "", "工程属性的内容有 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(f.Path(WorkFile::TenderNotes), "old zb");
        WriteBytes(f.Path(WorkFile::FeeChoices), c.fees);
        std::string error;
        EXPECT_EQ(WriteWorkFilesAndPack(f, c.content, &error), PackOutcome::TooLarge);
        EXPECT_TRUE(error.starts_with(c.message)) << error;
        EXPECT_EQ(ReadBytes(f.Path(WorkFile::TenderNotes)), "old zb");
        EXPECT_EQ(ReadBytes(f.Path(WorkFile::FeeChoices)), c.fees);
        EXPECT_FALSE(fs::exists(f.Attributes()));
        EXPECT_EQ(ReadBytes(f.Archive()), "old archive");
    }
    // Notes at their bound pack, and the project file opens.
    std::string error;
    WriteBytes(f.Path(WorkFile::FeeChoices), "");
    ASSERT_EQ(WriteWorkFilesAndPack(f, {notesAtBound, "tb", "", "", "", &plain}, &error), PackOutcome::Packed) << error;
    ASSERT_TRUE(UnpackProject(f.Archive(), (tmp_ / "out").string() + "/", "", &error)) << error;
    EXPECT_EQ(fs::file_size(tmp_ / "out" / "ATemp.zb"), kMaxNotesBytes);
}
