// Grid templates: every cell type back exactly, columns matched by name, and every
// refused file leaving the grid as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "data/grid_store.h"
#include "data/grid_template.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::PeakMemory;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {

void AddColumns(GridStore& g, std::initializer_list<const char*> names) {
    for (const char* n : names) g.AddColumn(GridColumn{.name = n, .caption = n});
}

// Two top-level rows, the first with a child and a grandchild; every cell type.
void Fill(GridStore& g) {
    AddColumns(g, {"UID", "Name", "Lock", "Rate", "Main"});
    g.SetColumn(0, GridColumn{.name = "UID", .caption = "UID", .visible = false});
    const TreeNode a = g.AppendRow();
    g.SetCell(a, 0, std::string("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    g.SetCell(a, 1, std::string("工程\r\n名称\t\"q\" \\ 😀 \xED\xB2\x80 end"));
    g.SetCell(a, 2, int32_t{-2147483647 - 1});
    g.SetCell(a, 3, -2147483648.0);
    g.SetCell(a, 4, true);
    const TreeNode child = g.AppendRow(a);
    g.SetCell(child, 1, std::string("子项"));
    g.SetCell(child, 3, 0.1 + 0.2);
    g.SetCell(child, 4, false);
    const TreeNode grand = g.AppendRow(child);
    g.SetCell(grand, 3, 5e-324);
    g.SetCell(grand, 2, int32_t{2147483647});
    const TreeNode b = g.AppendRow();
    g.SetCell(b, 3, -0.0);
    g.SetCell(b, 1, std::string());
}

// Every row depth-first as "depth: name=cell ..." with cells shown by type and bits.
std::vector<std::string> Dump(const GridStore& g) {
    std::vector<std::string> out;
    for (TreeNode r = g.FirstRow(); r; r = g.NextRow(r)) {
        std::string line = std::to_string(g.Depth(r)) + ":";
        for (int c = 0; c < g.ColumnCount(); ++c) {
            const GridCell& cell = g.Cell(r, c);
            line += " " + g.Column(c).name + "=";
            if (const auto* s = std::get_if<std::string>(&cell)) line += "s[" + *s + "]";
            else if (const auto* i = std::get_if<int32_t>(&cell)) line += "i" + std::to_string(*i);
            else if (const auto* b = std::get_if<bool>(&cell)) line += *b ? "true" : "false";
            else if (const auto* d = std::get_if<double>(&cell)) {
                uint64_t bits;
                std::memcpy(&bits, d, sizeof bits);
                line += "d" + std::to_string(bits);
            } else line += "-";
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace

TEST(GridTemplate, RoundTripRestoresEveryCell) {
    GridStore source("DataViewjbxx");
    Fill(source);
    const std::string text = SaveGridTemplate(source);

    GridStore same("DataViewjbxx");
    AddColumns(same, {"UID", "Name", "Lock", "Rate", "Main"});
    std::string error;
    ASSERT_TRUE(LoadGridTemplate(text, same, &error)) << error;
    EXPECT_EQ(Dump(same), Dump(source));
    EXPECT_EQ(same.RowCount(), 4);
    EXPECT_EQ(SaveGridTemplate(same), text);

    // Columns are matched by name: another order, a column the file lacks (loads
    // empty) and one the grid lacks (ignored).
    GridStore moved("DataViewjbxx");
    AddColumns(moved, {"Main", "Extra", "Rate", "Name", "UID"});
    const TreeNode stale = moved.AppendRow();
    moved.SetCell(stale, 1, std::string("replaced"));
    ASSERT_TRUE(LoadGridTemplate(text, moved, &error)) << error;
    ASSERT_EQ(moved.RowCount(), 4);
    const TreeNode first = moved.FirstRow();
    EXPECT_EQ(moved.Cell(first, 0), GridCell(true));
    EXPECT_EQ(moved.Cell(first, 1), GridCell());
    EXPECT_EQ(moved.Cell(first, 2), GridCell(-2147483648.0));
    EXPECT_EQ(moved.Cell(first, 3), source.Cell(source.FirstRow(), 1));
    EXPECT_EQ(moved.Depth(moved.NextRow(moved.NextRow(first))), 2);

    // An empty grid saves and loads as no rows.
    GridStore empty("DataViewjbxx");
    AddColumns(empty, {"Name"});
    ASSERT_TRUE(LoadGridTemplate(SaveGridTemplate(empty), moved, &error));
    EXPECT_EQ(moved.RowCount(), 0);
}

TEST(GridTemplate, RefusedFilesLeaveTheGrid) {
    GridStore source("DataViewjbxx");
    Fill(source);
    const std::string text = SaveGridTemplate(source);
    auto replaced = [&](std::string_view from, std::string_view to) {
        std::string s = text;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    std::string deep = "{\"format\":\"tovk-grid-template\",\"version\":1,\"grid\":\"DataViewjbxx\",\"rows\":";
    for (int k = 0; k < kMaxTemplateNesting + 1; ++k) deep += "[{\"cells\":{},\"children\":";
    deep += "[]";
    for (int k = 0; k < kMaxTemplateNesting + 1; ++k) deep += "}]";
    deep += "}";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"another grid", replaced("DataViewjbxx", "DataViewflsz")},
        {"truncated", text.substr(0, text.size() / 2)},
        {"a newer version", replaced("\"version\":1", "\"version\":2")},
        {"another format", replaced("tovk-grid-template", "other")},
        {"not JSON", "名称\t内容\r\n"},
        {"empty", ""},
        {"trailing junk", text + "x"},
        {"a bad Int32", replaced("{\"i\":-2147483648}", "{\"i\":-2147483649}")},
        {"a bad Double", replaced("{\"d\":\"-2147483648\"}", "{\"d\":\"12abc\"}")},
        {"an unknown cell form", replaced("{\"i\":-2147483648}", "{\"x\":1}")},
        {"rows nested too deep", deep},
        {"a million open brackets", std::string(1000000, '[')},
        {"rows before the header", "{\"rows\":[],\"format\":\"tovk-grid-template\",\"version\":1,"
                                   "\"grid\":\"DataViewjbxx\"}"},
        {"a row with two cell lists", replaced("{\"cells\":{", "{\"cells\":{},\"cells\":{")},
    };
    for (const auto& [what, bad] : cases) {
        GridStore target("DataViewjbxx");
        AddColumns(target, {"UID", "Name", "Lock", "Rate", "Main"});
        const TreeNode kept = target.AppendRow();
        target.SetCell(kept, 1, std::string("kept"));
        const auto before = Dump(target);
        std::string error;
        EXPECT_FALSE(LoadGridTemplate(bad, target, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
        EXPECT_EQ(Dump(target), before) << what;
    }
}

TEST(GridTemplate, Files) {
    TempDir dir;
    GridStore source("DataViewflsz");
    Fill(source);
    std::string error;
    ASSERT_TRUE(WriteGridTemplateFile(dir / "费率设置.FL", source, &error)) << error;
    GridStore back("DataViewflsz");
    AddColumns(back, {"UID", "Name", "Lock", "Rate", "Main"});
    ASSERT_TRUE(ReadGridTemplateFile(dir / "费率设置.FL", back, &error)) << error;
    EXPECT_EQ(Dump(back), Dump(source));

    // A file over the limit is refused by its size, before it is read.
    const auto huge = dir / "huge.FL";
    {
        std::ofstream out(huge, std::ios::binary);
    }
    std::filesystem::resize_file(huge, 100u << 20);
    EXPECT_FALSE(ReadGridTemplateFile(huge, back, &error));
    EXPECT_NE(error.find("过大"), std::string::npos) << error;
    EXPECT_FALSE(ReadGridTemplateFile(dir / "missing.FL", back, &error));
    EXPECT_EQ(Dump(back), Dump(source));
}

// A text with a lone high surrogate right before a stored byte (the program's lossless
// form, U+DC90) comes back as the same bytes; an escaped pair of another program
// still reads as one character.
TEST(GridTemplate, ALoneHighSurrogateBeforeAStoredByteKeepsItsBytes) {
    GridStore source("DataViewjbxx");
    AddColumns(source, {"Name"});
    const std::string texts[] = {"\xED\xA0\x80\xED\xB2\x90", "a\xED\xAF\xBF\xED\xB3\xBF" "b", "\xF0\x90\x82\x90"};
    for (const std::string& t : texts) source.SetCell(source.AppendRow(), 0, t);
    const std::string text = SaveGridTemplate(source);
    GridStore back("DataViewjbxx");
    AddColumns(back, {"Name"});
    std::string error;
    ASSERT_TRUE(LoadGridTemplate(text, back, &error)) << error;
    EXPECT_EQ(Dump(back), Dump(source));
    EXPECT_EQ(SaveGridTemplate(back), text);

    const std::string foreign = "{\"format\":\"tovk-grid-template\",\"version\":1,\"grid\":\"DataViewjbxx\","
                                "\"rows\":[{\"cells\":{\"Name\":\"\\ud83d\\ude00\"}}]}";
    ASSERT_TRUE(LoadGridTemplate(foreign, back, &error)) << error;
    EXPECT_EQ(back.Cell(back.FirstRow(), 0), GridCell(std::string("\xF0\x9F\x98\x80")));
}

// Reading a large template needs memory within a small multiple of the file, whatever
// it holds: cells of columns the grid lacks are not kept, a cell named again replaces
// the earlier one, and rows beyond kMaxTemplateRows refuse the file. Each file (16 MiB
// or more) may raise the peak memory by at most twice its size (plus what the
// sanitizer build holds back).
TEST(GridTemplate, ReadingStaysWithinTwiceTheFile) {
    constexpr size_t kTarget = 16u << 20;
    const std::string head = "{\"format\":\"tovk-grid-template\",\"version\":1,\"grid\":\"DataViewjbxx\",\"rows\":[";
    // Rows full of cells the grid does not have, one row too many.
    std::string foreignCells = head;
    {
        std::string row = "{\"cells\":{";
        for (int c = 0; c < 8; ++c) row += "\"Other" + std::to_string(c) + "\":{\"d\":\"1.5\"},";
        row += "\"Name\":null},\"children\":[]},";
        const size_t rows = kMaxTemplateRows + 1;
        while (foreignCells.size() + row.size() * rows < kTarget) row.insert(10, "\"Pad\":\"" + std::string(64, 'p') + "\",");
        for (size_t r = 0; r < rows; ++r) foreignCells += row;
        foreignCells.back() = ']';
        foreignCells += '}';
    }
    // One row naming its one column again and again.
    std::string repeated = head + "{\"cells\":{";
    while (repeated.size() < kTarget) repeated += "\"Name\":\"" + std::string(40, 'n') + "\",\"Rate\":{\"d\":\"2\"},";
    repeated += "\"Name\":\"last\"}}]}";

    struct Case {
        const char* what;
        const std::string& text;
        bool loads;
    } cases[] = {{"rows beyond the bound", foreignCells, false}, {"a cell named again", repeated, true}};
    for (const Case& c : cases) {
        GridStore target("DataViewjbxx");
        AddColumns(target, {"UID", "Name", "Lock", "Rate", "Main"});
        std::string error;
        const PeakMemory peak;
        const bool loaded = LoadGridTemplate(c.text, target, &error);
        const long long growth = peak.Growth();
        EXPECT_EQ(loaded, c.loads) << c.what << ": " << error;
        ASSERT_GE(growth, 0) << "the peak memory cannot be measured";
        EXPECT_LT(growth, static_cast<long long>(2 * c.text.size()) + tovk::testing::kSanitizerHeldMemory)
            << c.what << ": bytes more at the peak";
        if (c.loads) {
            ASSERT_EQ(target.RowCount(), 1) << c.what;
            EXPECT_EQ(target.Cell(target.FirstRow(), 1), GridCell(std::string("last")));
            EXPECT_EQ(target.Cell(target.FirstRow(), 3), GridCell(2.0));
        } else {
            EXPECT_NE(error.find(std::to_string(kMaxTemplateRows)), std::string::npos) << error;
        }
    }
}
