// Shared routines: folder emptying, capital numerals, report rounding, text cuts,
// tree positions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "data/routines.h"
#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "tests/support/fake_tree_list.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeTreeList;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;
namespace fs = std::filesystem;

TEST(MoneyToChineseUpper, Table) {
    // A run of zeros inside the number is read as a single 零, even across 万 or 亿: 100000001 gives
    // 壹亿零壹元整. The closing 整 is left off only when there are 分, so 12.30 has it and 12.05 does not,
    // and no 零 stands between 元 and 分. Amounts below one 元 start directly with 角.
    struct Case {
        double amount;
        const char* expect;
    } cases[] = {
        {1050, "壹仟零伍拾元整"},
        {12.30, "壹拾贰元叁角整"},
        {12.05, "壹拾贰元伍分"},
        {100001, "壹拾万零壹元整"},
        {0.5, "伍角整"},
        {-3, "负叁元整"},
        {0, "零"},
        {10, "壹拾元整"},
        {100000, "壹拾万元整"},
        {0.004, "零"},
        {1001001, "壹佰万壹仟零壹元整"},
        {100010000, "壹亿零壹万元整"},
        {100000001, "壹亿零壹元整"},
        {101.01, "壹佰零壹元壹分"},
        {0.125, "壹角叁分"},    // an exact half: away from zero
        {0.995, "玖角玖分"},    // binary 0.99499...: no double rounding
        {-0.004, "零"},         // rounds to zero whatever the sign
        {-0.125, "负壹角叁分"},
        {9999999999999998, "玖仟玖佰玖拾玖兆玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾捌元整"},
        {20000000000.5, "贰佰亿元伍角整"},
    };
    for (const Case& c : cases) EXPECT_EQ(MoneyToChineseUpper(c.amount), c.expect) << c.amount;
}

TEST(MoneyToChineseUpper, OutOfRangeRaisesConversionError) {
    try {
        // The limit itself is already refused; the largest amount in the table above is
        // 9999999999999998. The try block is used instead of EXPECT_THROW because the message is
        // checked too, including how it writes the number.
        MoneyToChineseUpper(1e16);
        ADD_FAILURE() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "金额1E16超出大写金额的范围");
    }
    EXPECT_THROW(MoneyToChineseUpper(-1e16), ConvertError);
    // Comparisons with NaN are false, so a test for "too large" alone would let it through.
    EXPECT_THROW(MoneyToChineseUpper(std::numeric_limits<double>::quiet_NaN()), ConvertError);
}

TEST(FormatRound2, Table) {
    // digit is the power of ten to round to: -2 means hundredths, 2 means hundreds. At least two
    // decimals are printed, more when digit is below -2. Exact halves go to the even neighbour, so
    // 0.125 gives 0.12 and 0.375 gives 0.38, unlike the capital numerals, which round 0.125 up.
    // 2.675 is no exact half, as its binary value lies just below. A negative value that rounds to
    // zero loses its sign.
    struct Case {
        int digit;
        double value;
        const char* expect;
    } cases[] = {
        {-2, 3.14159, "3.14"}, {-1, 2.26, "2.30"},  {0, 7, "7.00"},      {-3, 1.23456, "1.235"},
        {-2, 2.675, "2.67"},   {-2, 0.125, "0.12"}, {-2, 0.375, "0.38"}, {-2, -0.001, "0.00"},
        {-2, 5, "5.00"},       {-2, 0.1, "0.10"},   {0, 2.5, "2.00"},    {0, 3.5, "4.00"},
        {2, 1250, "1200.00"},  {1, 15, "20.00"},    {-2, -1.005, "-1"  ".00"},
        {-8, 0.000000123, "0.00000012"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatRound2(c.digit, c.value), c.expect) << c.digit << " " << c.value;
    EXPECT_THROW(FormatRound2(-2, std::numeric_limits<double>::infinity()), ConvertError);
}

TEST(TrimHalfDbcs, DropsOnlyALoneTrailingHighByte) {
    const std::string zhong = Utf8ToGbk("中");  // D6 D0: the trail byte is >= 0x80 too
    // Both bytes are 0x80 or above, so the last byte alone does not show whether a character is
    // cut. The text has to be paired from the start: D6 D0 stays whole, while in D6 D0 D6 only the
    // third byte goes.
    ASSERT_EQ(zhong, "\xD6\xD0");
    struct Case {
        std::string in, expect;
    } cases[] = {
        {"\xD6", ""},
        {zhong, zhong},
        {"A", "A"},
        {zhong + "\xD6", zhong},
        {"ab\xD6", "ab"},
        {zhong + zhong, zhong + zhong},
        {"\x80", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TrimHalfDbcs(c.in), c.expect);
}

TEST(ReverseText, ReversesBytes) { EXPECT_EQ(ReverseText("abc"), "cba"); }

// Positions count from 1 and children come before the next sibling, so A is 1, A1 is 2, A2 is 3, B
// is 4 and C is 5. Anything outside 1 to 5 gives nullptr, and an empty tree has no valid position.
TEST(TreeListNodeByIndex, DepthFirstPositions) {
    FakeTreeList grid;
    TreeNode a = grid.Add(nullptr, "A");
    grid.Add(a, "A1");
    grid.Add(a, "A2");
    grid.Add(nullptr, "B");
    grid.Add(nullptr, "C");
    const int count = 5;
    EXPECT_EQ(TreeListNodeByIndex(grid, -1), nullptr);
    EXPECT_EQ(TreeListNodeByIndex(grid, 0), nullptr);
    EXPECT_EQ(grid.Caption(TreeListNodeByIndex(grid, 1)), "A");
    EXPECT_EQ(grid.Caption(TreeListNodeByIndex(grid, 3)), "A2");
    EXPECT_EQ(grid.Caption(TreeListNodeByIndex(grid, 4)), "B");
    EXPECT_EQ(grid.Caption(TreeListNodeByIndex(grid, count)), "C");
    EXPECT_EQ(TreeListNodeByIndex(grid, count + 1), nullptr);
    FakeTreeList empty;
    EXPECT_EQ(TreeListNodeByIndex(empty, 1), nullptr);
}

TEST(DeleteFolderTree, EmptiesFolderButKeepsDotFoldersAndLinkTargets) {
    TempDir tmp;
    fs::path dir = tmp / "work";
    fs::path outside = tmp / "outside";
    fs::create_directories(dir / "sub" / "deeper");
    fs::create_directories(dir / ".git");
    fs::create_directories(outside);
    WriteBytes(outside / "keep.txt", "x");
    WriteBytes(dir / "ro.txt", "x");
    // Deletion must also get past a file that its owner may not write.
    fs::permissions(dir / "ro.txt", fs::perms::owner_read);
    WriteBytes(dir / ".hidden", "x");
    WriteBytes(dir / ".git" / "HEAD", "x");
    WriteBytes(dir / "sub" / "a.txt", "x");
    WriteBytes(dir / "sub" / "deeper" / "b.txt", "x");
    // This comes after the files are created, since a folder without write permission takes no new
    // ones. To empty it, an ordinary user first has to get the write permission back.
    fs::permissions(dir / "sub", fs::perms::owner_read | fs::perms::owner_exec);
    // The link itself must go, but following it would delete keep.txt in the other folder.
    fs::create_directory_symlink(outside, dir / "link");

    EXPECT_TRUE(DeleteFolderTree(dir.string()));
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    // The hidden file is gone while the dot folder stays with its contents. Listing dir also shows
    // that the emptied folder itself is kept.
    EXPECT_EQ(left, std::vector<std::string>{".git"});
    EXPECT_TRUE(fs::exists(dir / ".git" / "HEAD"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST(DeleteFolderTree, RefusesMissingFolderEmptyPathAndRoot) {
    TempDir tmp;
    EXPECT_FALSE(DeleteFolderTree((tmp / "missing").string()));
    WriteBytes(tmp / "file", "x");
    EXPECT_FALSE(DeleteFolderTree((tmp / "file").string()));
    // An empty path and both spellings of the root must be turned down before anything is deleted.
    EXPECT_FALSE(DeleteFolderTree(""));
    EXPECT_FALSE(DeleteFolderTree("/"));
    EXPECT_FALSE(DeleteFolderTree("//"));
    // The folder still holds the plain file from above, so success here means that it was emptied,
    // not removed.
    EXPECT_TRUE(DeleteFolderTree(tmp.path().string()));
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}
