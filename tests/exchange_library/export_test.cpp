// The exchange XML writer: the document's shape for an empty project, the nesting of
// bill titles and levelled rows, value forms, cuts and drops with their log lines,
// and the failures that leave no file.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/base/gbk.h"
#include "exchange_library/export.h"
#include "tests/exchange_library/import_support.h"
#include "tests/support/fake_provider.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeHost;
using tovk::testing::HostRow;
using tovk::testing::Null;
using tovk::testing::ReadBytes;
using tovk::testing::TempDir;

namespace {

// Keeps the log's time stamps the same from run to run.
LogTime FixedTime() { return {2024, 3, 5, 9, 7, 2}; }

// The log is stored in GBK with a stamp on each line. The result is UTF-8 text without stamp or
// carriage return, ready to compare with literals in the tests.
std::vector<std::string> LogLines(const std::filesystem::path& log) {
    std::vector<std::string> lines;
    // No log file means nothing was logged, so it counts as an empty list and not as a failure.
    if (!std::filesystem::exists(log)) return lines;
    std::istringstream in(GbkToUtf8(ReadBytes(log)));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The colons inside the time have no blank after them, so the first ": " ends the stamp:
        // "2024-03-05 09:07:02: Build: x" becomes "Build: x".
        lines.push_back(line.substr(line.find(": ") + 2));  // drop the time stamp
    }
    return lines;
}

std::vector<std::string> LinesStarting(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// One export into a fresh folder.
struct Export {
    // Comes first because target is built from it, and so that the folder outlives the other
    // members.
    TempDir dir;
    FakeHost host;
    TDllSettings settings;
    // Tests may replace the target, the settings and the host's tables, but must do so before Run.
    std::string target = (dir / "out.xml").string();
    bool ok = false;
    std::string error;
    std::vector<ExportNote> leftOut;  // every note: rows left out and texts cut
    pugi::xml_document doc;

    std::filesystem::path LogPath() const { return dir / "TOVKLog.txt"; }
    std::vector<std::string> Log() const { return LogLines(LogPath()); }

    // An assertion in here leaves only this function, not the calling test, so callers check ok
    // themselves before they look at doc. The exporter is local, so whatever it holds of the host
    // is released by the time Run returns.
    void Run() {
        TLibraryLog log(dir.path().string() + "/", &FixedTime);
        TExport exporter(&host, target, settings, log);
        ok = exporter.Build(&error);
        // Read whether or not the build succeeded, so a failed run also shows the notes it had
        // gathered.
        leftOut = exporter.Notes();
        if (ok) {
            // The file is GBK, while pugixml's load_string takes its input as UTF-8, so the text
            // is converted first. The expected names in the tests can then be plain UTF-8
            // literals.
            std::string utf8 = GbkToUtf8(ReadBytes(target));
            ASSERT_TRUE(doc.load_string(utf8.c_str(), pugi::parse_default | pugi::parse_declaration));
        }
    }
    // A path that does not exist gives an empty node, whose attributes read as "". Tests that
    // expect an empty value need to check first that the node is there.
    pugi::xml_node Container(const char* path) const { return doc.first_element_by_path(path); }
};

// Element names, each with its Name attribute in brackets when it has one, and
// children in braces: "T[a]{L[b]},T[c]".
std::string Outline(pugi::xml_node parent) {
    std::string out;
    for (pugi::xml_node e = parent.first_child(); e; e = e.next_sibling()) {
        if (!out.empty()) out += ",";
        out += e.name();
        // An element with an empty Name shows as "T[]", one without the attribute as "T".
        if (pugi::xml_attribute a = e.attribute("Name")) out += std::string("[") + a.value() + "]";
        if (e.first_child()) out += "{" + Outline(e) + "}";
    }
    return out;
}

// Keeps document order, so comparing with a full list checks the order and also that no extra
// attribute was written.
std::vector<std::string> AttrNames(pugi::xml_node e) {
    std::vector<std::string> names;
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) names.push_back(a.name());
    return names;
}

// Sets just the two columns that decide nesting and identify the row; the rest are absent from the
// host row.
HostRow Bill(const std::string& type, const std::string& name) { return {{"Type", type}, {"Name", name}}; }

HostRow Levelled(tovk::testing::HostValue level, const std::string& name) {
    return {{"Level", level}, {"Name", name}};
}

}  // namespace

TEST(ExportWriter, EmptyProjectMatchesTheGoldenFile) {
    Export x;
    x.Run();
    ASSERT_TRUE(x.ok) << x.error;
    // The raw bytes are compared without decoding, so the encoding, the declaration, the
    // indentation and the line ends are all part of the expected result.
    EXPECT_EQ(ReadBytes(x.target), ReadBytes(std::filesystem::path(TOVK_SOURCE_DIR) /
                                             "tests/exchange_library/data/empty_export.xml"));
    // An empty project is a normal case, not worth a log line. The list of calls below also shows
    // that no sub-table of a bill, balance or machine row is requested when there is no such row.
    EXPECT_TRUE(x.Log().empty());
    // Every table was asked for once, with the title and levelled tables among them.
    EXPECT_EQ(x.host.calls, (std::vector<std::string>{"JBXX", "JZBF", "JDBF", "JSBF", "CSXM", "QTXM", "LXXM", "GCHZ",
                                                      "ZYCL", "CJHZ", "JGCL", "JGJX", "PHB", "JXTB", "FDJ", "SDJ",
                                                      "DDJ", "SSL", "SSLGX"}));
    // The writer held the provider only for the build.
    EXPECT_EQ(x.host.refs, 0u);
}

// One list of bill rows, the tree it must produce and the number of rows that find no place in it.
// Every input row is either in outline or counted in drops.
struct BillCase {
    std::vector<std::pair<std::string, std::string>> rows;  // Type, Name
    std::string outline;
    int drops;
};

class BillNesting : public ::testing::TestWithParam<BillCase> {};

TEST_P(BillNesting, TitlesNestByTypeAndItemsGoUnderTheCurrentTitle) {
    Export x;
    // Feeds one bill table only, so all drops must name JZBF. The host rows carry no code, which
    // leaves Name to identify them in the outline.
    for (const auto& [type, name] : GetParam().rows) x.host.tables["JZBF"].push_back(Bill(type, name));
    x.Run();
    ASSERT_TRUE(x.ok) << x.error;
    EXPECT_EQ(Outline(x.Container("Project/ConstructionTable/ConstrucTable")), GetParam().outline);
    std::vector<std::string> drops = LinesStarting(x.Log(), "Drop: ");
    EXPECT_EQ(static_cast<int>(drops.size()), GetParam().drops);
    for (const std::string& d : drops) EXPECT_EQ(d.rfind("Drop: JZBF Handle ", 0), 0u) << d;
    // Notes are grouped by table and reason, so their number can be smaller than the number of
    // dropped rows. The sum of their counts has to match the log, which has one line per row.
    int counted = 0;
    for (const ExportNote& r : x.leftOut) counted += r.count;
    EXPECT_EQ(counted, GetParam().drops);
}

// In the first case b opens under a and takes c and d; e is also Type 2, so it closes b and takes
// f; g is Type 1 and closes everything, so h goes under g. In the last case no title ever opens,
// so both items are dropped and the table stays empty.
INSTANTIATE_TEST_SUITE_P(
    Types, BillNesting,
    ::testing::Values(
        BillCase{{{"1", "a"}, {"2", "b"}, {"7", "c"}, {"7", "d"}, {"2", "e"}, {"8", "f"}, {"1", "g"}, {"9", "h"}},
                 "ConstrucTitle[a]{ConstrucTitle[b]{ConstructList[c],ConstructList[d]},"
                 "ConstrucTitle[e]{ConstructList[f]}},ConstrucTitle[g]{ConstructList[h]}",
                 0},
        // A first record of Type 3 has no parent: it and the item after it are left out.
        BillCase{{{"3", "a"}, {"8", "b"}, {"1", "c"}, {"8", "d"}}, "ConstrucTitle[c]{ConstructList[d]}", 2},
        // A level-1 title clears the deeper levels: 3b goes under the second 1.
        BillCase{{{"1", "a"}, {"2", "b"}, {"3", "c"}, {"1", "d"}, {"3", "e"}, {"8", "f"}},
                 "ConstrucTitle[a]{ConstrucTitle[b]{ConstrucTitle[c]}},ConstrucTitle[d]{ConstrucTitle[e]{"
                 "ConstructList[f]}}",
                 0},
        // Empty, non-numeric and non-positive Types are items under the current title.
        BillCase{{{"1", "a"}, {"", "b"}, {"x", "c"}, {"0", "d"}, {"-2", "e"}},
                 "ConstrucTitle[a]{ConstructList[b],ConstructList[c],ConstructList[d],ConstructList[e]}", 0},
        BillCase{{{"", "a"}, {"7", "b"}}, "", 2}));

// A title whose parent level holds no title is written under the nearest open title
// above it, so it is not lost; an import nests titles by their depth in the file, so
// such a title comes back one level higher (Type 3 under a Type 1 returns as Type 2)
// with everything below it.
TEST(ExportWriter, ATitleWithoutItsParentLevelComesBackOneLevelHigher) {
    Export x;
    for (const auto& [type, name] : {std::pair<std::string, std::string>{"1", "a"}, {"3", "c"}, {"8", "d"}, {"4", "e"}})
        x.host.tables["JZBF"].push_back(Bill(type, name));
    x.Run();
    ASSERT_TRUE(x.ok) << x.error;
    // No level-2 title is open when c arrives, so c goes under a. Then d goes under c as the
    // current title, and e, Type 4, finds its parent level in c.
    EXPECT_EQ(Outline(x.Container("Project/ConstructionTable/ConstrucTable")),
              "ConstrucTitle[a]{ConstrucTitle[c]{ConstructList[d],ConstrucTitle[e]}}");
    EXPECT_TRUE(LinesStarting(x.Log(), "Drop: ").empty());

    // Feeds the written bytes back through the import, so the test covers what a user gets after a
    // round trip, not just the file's shape.
    tovk::import_testing::FakeHost host;
    tovk::import_testing::ImportResult r = tovk::import_testing::RunImport(ReadBytes(x.target), host);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> names, types;
    for (const std::string& row : r.Table("JZBF")) {
        names.push_back(tovk::import_testing::Col(row, "Name"));
        types.push_back(tovk::import_testing::Col(row, "Type"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"'a'", "'c'", "'d'", "'e'"}));
    // Titles take their type from depth, so c turns from 3 into 2 and e from 4 into 3. The item d
    // keeps its 8, because it is no title.
    EXPECT_EQ(types, (std::vector<std::string>{"'1'", "'2'", "'8'", "'3'"}));
}

// A level-1 title does not keep the Variable from the host: ABC is replaced by a code for its bill
// family. Deeper titles keep their own, here DEF.
TEST(ExportWriter, LevelOneTitlesCarryTheFamilyCode) {
    Export x;
    for (const char* table : {"JZBF", "JDBF", "JSBF", "CSXM"}) {
        x.host.tables[table] = {{{"Type", std::string("1")}, {"Variable", std::string("ABC")}},
                                {{"Type", std::string("2")}, {"Variable", std::string("DEF")}}};
    }
    x.Run();
    ASSERT_TRUE(x.ok) << x.error;
    struct Family {
        const char* path;
        const char* title;
        const char* code;
    };
    // The code is not always the table's name: rows from CSXM are written with LSBF. Code that
    // derived it from the table would fail on the fourth family.
    for (const Family& f : {Family{"Project/ConstructionTable/ConstrucTable", "ConstrucTitle", "JZBF"},
                            Family{"Project/ConstructionTable/ElectromechanicaTable", "ElectromechanicalTitle", "JDBF"},
                            Family{"Project/ConstructionTable/MetalTable", "MetalTitle", "JSBF"},
                            Family{"Project/MeasureProjectTable", "MeasureProjectTitle", "LSBF"}}) {
        pugi::xml_node title = x.Container(f.path).child(f.title);
        ASSERT_TRUE(title) << f.path;
        EXPECT_STREQ(title.attribute("Variable").value(), f.code);
        // The level-2 title has the same element name as its parent and sits inside it, hence the
        // second child lookup.
        EXPECT_STREQ(title.child(f.title).attribute("Variable").value(), "DEF");
        EXPECT_EQ(AttrNames(title),
                  (std::vector<std::string>{"OrdCode", "Code", "Name", "Total", "Remark", "Variable"}));
    }
}

TEST(ExportWriter, BillListAttributesFollowTheSwitch) {
    // Both settings run against the same row, so any difference comes from the switch alone.
    for (bool hasBRate : {false, true}) {
        Export x;
        x.settings.HasBRate = hasBRate;
        // The host column is spelled Fomulas, but the attribute is Formulas. DEID and RateClass
        // are supplied too, yet no attribute of either name is written.
        x.host.tables["JZBF"] = {Bill("1", "t"),
                                 {{"Type", std::string("8")}, {"Labor", 1.5}, {"Machine", 2.0}, {"Fomulas", std::string("a+b")},
                                  {"Total", Null{}}, {"Quantity", -2147483648.0}, {"Mainflag", true}, {"DEID", 7},
                                  {"RateClass", 3}}};
        x.Run();
        ASSERT_TRUE(x.ok) << x.error;
        pugi::xml_node item = x.Container("Project/ConstructionTable/ConstrucTable/ConstrucTitle/ConstructList");
        ASSERT_TRUE(item);
        // The switch changes two attribute names, not their values or places: 1.5 appears as Labor
        // or as BRate, 2.0 as Machine or as BequipmentRate.
        const char* labor = hasBRate ? "BRate" : "Labor";
        const char* machine = hasBRate ? "BequipmentRate" : "Machine";
        // An exact comparison, so writing both the old and the new name side by side would fail.
        EXPECT_EQ(AttrNames(item),
                  (std::vector<std::string>{"OrdCode", "Code", "Name", "Type", "Attr", "Unit", "Ratio", "Formulas",
                                            "Quantity", "Rate", "Total", "EquipmentRate", "EquipmentTotal", labor,
                                            machine, "Material", "Other", "Measures", "Overhead", "Fees", "Profit",
                                            "LaborReserve", "Materialreserve", "Taxes", "RatePrivilege", "Remark",
                                            "Variable", "Mainflag", "RateGroup", "TechnicalTerm"}));
        EXPECT_STREQ(item.attribute(labor).value(), "1.5");
        EXPECT_STREQ(item.attribute(machine).value(), "2");
        EXPECT_STREQ(item.attribute("Formulas").value(), "a+b");
        EXPECT_STREQ(item.attribute("Total").value(), "");  // NULL stays empty in a bill row
        // A whole number is written without decimals or exponent, even at the lower end of the
        // 32-bit range.
        EXPECT_STREQ(item.attribute("Quantity").value(), "-2147483648");
        // A true flag is written as -1, not 1.
        EXPECT_STREQ(item.attribute("Mainflag").value(), "-1");
    }
}

// Like BillCase, but for rows that carry a Level number. The names are generated from the
// position, so r2 in an outline is the third level in the list.
struct LevelCase {
    std::vector<tovk::testing::HostValue> levels;  // row i is named "r<i>"
    std::string outline;
    int drops;
};

class LevelNesting : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelNesting, RowsNestByLevel) {
    Export x;
    for (size_t i = 0; i < GetParam().levels.size(); ++i)
        x.host.tables["GCHZ"].push_back(Levelled(GetParam().levels[i], "r" + std::to_string(i)));
    x.Run();
    ASSERT_TRUE(x.ok) << x.error;
    EXPECT_EQ(Outline(x.Container("Project/CostTable")), GetParam().outline);
    // Matches the table name as well, so a drop reported for another table would not be counted.
    EXPECT_EQ(static_cast<int>(LinesStarting(x.Log(), "Drop: GCHZ Handle ").size()), GetParam().drops);
}

// A deeper row goes inside the last open one, even across a gap: level 3 sits directly under level
// 1. An equal level closes its predecessor and becomes its sibling. A shallower row needs an open
// row of exactly its level, so in {2, 1} and in {1, 3, 2} the last row is dropped.
INSTANTIATE_TEST_SUITE_P(
    Levels, LevelNesting,
    ::testing::Values(LevelCase{{1, 2, 2, 3, 1}, "CostItem[r0]{CostItem[r1],CostItem[r2]{CostItem[r3]}},CostItem[r4]", 0},
                      LevelCase{{2, 1}, "CostItem[r0]", 1},
                      LevelCase{{1, 3, 2}, "CostItem[r0]{CostItem[r1]}", 1},
                      // A NULL level counts as 0, the level of the row r2 closes.
                      LevelCase{{tovk::testing::HostValue{Null{}}, 1, 0}, "CostItem[r0]{CostItem[r1]},CostItem[r2]", 0}));

// The rows left out are counted per table and reason, in the order met, with the
// first rows' codes (a bill row without code by its name).
TEST(ExportWriter, RowsLeftOutAreCountedWithTheirFirstCodes) {
    Export x;
    auto& bill = x.host.tables["JZBF"];
    // Six rows come before any title, each with a blank in front of its code. The expected codes
    // below have no blank, so codes are trimmed for the note.
    for (int i = 0; i < 6; ++i)
        bill.push_back({{"Type", std::string()}, {"Code", " 50010100100" + std::to_string(i)}, {"Name", std::string("n")}});
    bill.push_back({{"Type", std::string("")}, {"Code", std::string()}, {"Name", std::string("无编码")}});
    // From here on a title is open, so the next row, also without a type, is written and not
    // counted.
    bill.push_back(Bill("1", "a"));
    bill.push_back(Bill("", "written"));
    // Neither row has a code, so the title is noted by its name. It finds no parent level and
    // opens nothing, which leaves the item after it without a title as well.
    x.host.tables["CSXM"] = {Bill("3", "措施标题"), Bill("8", "措施项")};
    x.host.tables["GCHZ"] = {Levelled(2, "汇总2"), Levelled(1, "汇总1")};
    x.Run();
    ASSERT_TRUE(x.ok) << x.error;
    // Two reasons within CSXM give two notes, so three tables make four notes.
    ASSERT_EQ(x.leftOut.size(), 4u);
    EXPECT_EQ(x.leftOut[0].table, "JZBF");
    EXPECT_EQ(x.leftOut[0].kind, ExportNoteKind::ItemBeforeTitle);
    // Six coded rows plus the one without a code. The count covers all of them, while the list of
    // codes ends after five, so the seventh row's name does not appear.
    EXPECT_EQ(x.leftOut[0].count, 7);
    EXPECT_EQ(x.leftOut[0].codes, (std::vector<std::string>{"500101001000", "500101001001", "500101001002",
                                                             "500101001003", "500101001004"}));
    EXPECT_EQ(x.leftOut[1].table, "CSXM");
    EXPECT_EQ(x.leftOut[1].kind, ExportNoteKind::TitleWithoutParent);
    EXPECT_EQ(x.leftOut[1].codes, std::vector<std::string>{"措施标题"});
    EXPECT_EQ(x.leftOut[2].kind, ExportNoteKind::ItemBeforeTitle);
    EXPECT_EQ(x.leftOut[2].count, 1);
    // The row at level 2 came first and was written; the later one at level 1 is the one left out.
    EXPECT_EQ(x.leftOut[3].table, "GCHZ");
    EXPECT_EQ(x.leftOut[3].kind, ExportNoteKind::LevelNotOpen);
    EXPECT_EQ(x.leftOut[3].codes, std::vector<std::string>{"汇总1"});

    // An export that leaves nothing out says nothing.
    Export clean;
    clean.host.tables["JZBF"] = {Bill("1", "a"), Bill("", "b")};
    clean.Run();
    ASSERT_TRUE(clean.ok) << clean.error;
    EXPECT_TRUE(clean.leftOut.empty());
}

TEST(ExportWriter, LevelledAndResourceValueForms) {
    Export x;
    x.host.tables["GCHZ"] = {{{"Name", std::string("g")}, {"Total", Null{}}, {"Level", Null{}}}};
    // A quantity that is text and not a number, and no Total column at all, to show how the writer
    // treats both.
    x.host.tables["QTXM"] = {{{"Name", std::string("q")}, {"Quantity", std::string("3 t")}, {"Price", 2.25},
                              {"Level", 1}}};
    x.host.tables["CJHZ"] = {{{"Code", std::string("c1")}, {"ResourceType", Null{}}, {"ResourceMark", true}},
                             {{"Code", std::string("c2")}, {"ResourceType", 3}, {"ResourceMark", Null{}}}};
    x.host.tables["JGCL"] = {{{"Name", std::string("m")}, {"YSPrice", 1e-7}, {"SupplyCondition", std::string("s")}}};
    x.Run();
    ASSERT_TRUE(x.ok) << x.error;

    pugi::xml_node cost = x.Container("Project/CostTable/CostItem");
    EXPECT_EQ(AttrNames(cost), (std::vector<std::string>{"OrdCode", "Name", "Unit", "Total", "Remark", "Variable", "Level"}));
    // Differs from a bill row, where a NULL total stays empty. In this table NULL numbers become
    // 0, the level included.
    EXPECT_STREQ(cost.attribute("Total").value(), "0");
    EXPECT_STREQ(cost.attribute("Level").value(), "0");
    pugi::xml_node other = x.Container("Project/OtherProjectTable/OtherProjectsItem");
    // The text is passed on as it is, with no attempt to turn it into a number.
    EXPECT_STREQ(other.attribute("Quantity").value(), "3 t");
    EXPECT_STREQ(other.attribute("Price").value(), "2.25");
    // A column the host row does not have is written the same way as a NULL one.
    EXPECT_STREQ(other.attribute("Total").value(), "0");

    pugi::xml_node sum = x.Container("Project/ResourceTable/ResourceSumTable/ResourceSumItem");
    EXPECT_EQ(AttrNames(sum), (std::vector<std::string>{"OrdCode", "Code", "Name", "Spe", "Unit", "Quantity", "Price",
                                                        "LimitedPrice", "MaterialsBC", "TC", "Remark", "ResourceType",
                                                        "ResourceMark"}));
    // Within one row type the NULL forms differ: ResourceType stays empty, while ResourceMark
    // below becomes 0. A true mark is -1.
    EXPECT_STREQ(sum.attribute("ResourceType").value(), "");
    EXPECT_STREQ(sum.attribute("ResourceMark").value(), "-1");
    EXPECT_STREQ(sum.attribute("Quantity").value(), "0");
    EXPECT_STREQ(sum.next_sibling().attribute("ResourceType").value(), "3");
    EXPECT_STREQ(sum.next_sibling().attribute("ResourceMark").value(), "0");

    pugi::xml_node material = x.Container("Project/ResourceTable/BiddingMaterialTable/BiddingMaterialsItem");
    // Small numbers use a capital E and no padding in the exponent.
    EXPECT_STREQ(material.attribute("YSPrice").value(), "1E-7");
    EXPECT_STREQ(material.attribute("SupplyCondition").value(), "s");
}

// Texts wider than the export's field are cut on a character boundary, logged and
// noted per table and field with the rows' codes; keys (the resource codes, the
// names that find other items, summary rows and owner-supplied rows) go whole.
TEST(ExportWriter, TextsWiderThanTheirFieldAreCutWholeLoggedAndNotedButKeysGoWhole) {
    Export x;
    std::string name = "a";
    for (int i = 0; i < 50; ++i) name += "中";  // 101 GBK bytes, the last character across byte 100
    // Exactly 30 characters. It must come out whole both in the material's Code attribute and in
    // the note that lists the affected rows.
    const std::string code30 = "C23456789-123456789-123456789-";
    const std::string name255(255, 'n');
    x.host.tables["ZYCL"] = {{{"Handle", 41}, {"Code", code30}, {"Name", name}},
                             {{"Handle", 44}, {"Code", std::string("C2")}, {"Name", name}},
                             {{"Handle", 45}, {"Name", std::string("short")}}};
    // One byte over the limit of 30, so exactly one character is lost.
    x.host.tables["JXTB"] = {{{"Handle", 42}, {"Remark", std::string(31, 'r')}}};
    x.host.tables["FDJ"] = {{{"Handle", 43}, {"Fomulas", std::string(30, 'f')}}};  // fits exactly
    x.host.tables["JGCL"] = {{{"Handle", 46}, {"Name", name255}}};
    x.host.tables["JGJX"] = {{{"Handle", 47}, {"Name", name255}}};
    x.host.tables["QTXM"] = {{{"Handle", 48}, {"Name", name255}}};
    x.host.tables["GCHZ"] = {{{"Handle", 49}, {"Name", name255}}};
    x.Run();
    ASSERT_TRUE(x.ok) << x.error;
    // The limit of 100 bytes falls inside the fiftieth two-byte character. That character is
    // dropped whole, which leaves 1 + 49 x 2 = 99 bytes.
    std::string cut = "a";
    for (int i = 0; i < 49; ++i) cut += "中";
    pugi::xml_node material = x.Container("Project/ResourceTable/PrimaryMaterialTable/PrimaryMaterialsItem");
    EXPECT_EQ(material.attribute("Name").value(), cut);
    EXPECT_EQ(material.attribute("Code").value(), code30);
    EXPECT_EQ(x.Container("Project/ResourceTable/ConstructionMachineryTable/ConstructionMachineryList/"
                          "ConstructionMachineryListItem")
                  .attribute("Remark")
                  .value(),
              std::string(30, 'r'));
    for (const char* path : {"Project/ResourceTable/BiddingMaterialTable/BiddingMaterialsItem",
                             "Project/ResourceTable/BiddingMachineTable/BiddingMachineItem",
                             "Project/OtherProjectTable/OtherProjectsItem", "Project/CostTable/CostItem"})
        EXPECT_EQ(x.Container(path).attribute("Name").value(), name255) << path;
    // The log has one line per row and field. The exact comparison also shows that handles 43 and
    // 46 to 49, with fitting or key texts, were not cut.
    EXPECT_EQ(LinesStarting(x.Log(), "Cut: "),
              (std::vector<std::string>{"Cut: ZYCL Handle 41: Name cut to 100 bytes",
                                        "Cut: ZYCL Handle 44: Name cut to 100 bytes",
                                        "Cut: JXTB Handle 42: Remark cut to 30 bytes"}));
    // The two cut names of ZYCL share one note because table and field agree, while the log lists
    // them separately.
    ASSERT_EQ(x.leftOut.size(), 2u);
    const ExportNote& names = x.leftOut[0];
    EXPECT_EQ(names.table, "ZYCL");
    EXPECT_EQ(names.kind, ExportNoteKind::TextCut);
    // Separates a shortened text from a lost row: both kinds share one list, and the row with the
    // cut is still in the file.
    EXPECT_FALSE(names.LeftOut());
    EXPECT_EQ(names.field, "Name");
    EXPECT_EQ(names.width, 100);
    EXPECT_EQ(names.count, 2);
    EXPECT_EQ(names.codes, (std::vector<std::string>{code30, "C2"}));
    EXPECT_EQ(x.leftOut[1].table, "JXTB");
    EXPECT_EQ(x.leftOut[1].field, "Remark");
    EXPECT_EQ(x.leftOut[1].width, 30);
    // The row has no code, but is counted all the same.
    EXPECT_EQ(x.leftOut[1].count, 1);
}

TEST(ExportWriter, AHostErrorOrAnUnwritableFileLeavesNoFileAndOneLogLine) {
    {
        Export x;
        x.host.tables["JZBF"] = {Bill("1", "t")};
        // GCHZ is requested after JZBF, so the build has already taken in rows when the host
        // fails.
        x.host.failing = {"GCHZ"};
        x.Run();
        EXPECT_FALSE(x.ok);
        EXPECT_EQ(x.error, "host failed: GCHZ");
        EXPECT_EQ(x.Log(), (std::vector<std::string>{"Build: host failed: GCHZ"}));
        EXPECT_FALSE(std::filesystem::exists(x.target));
        // The provider is given back on the failing path too, not just after a successful build.
        EXPECT_EQ(x.host.refs, 0u);
    }
    {
        // The host's data set refused a record: reported, not written as if empty.
        Export x;
        x.host.tables["JZBF"] = {Bill("1", "t")};
        x.host.refusing = {"JZBF"};
        x.Run();
        EXPECT_FALSE(x.ok);
        EXPECT_EQ(x.error, "程序没有把项目数据放入数据集");
        EXPECT_EQ(x.Log(), (std::vector<std::string>{"Build: 程序没有把项目数据放入数据集"}));
        EXPECT_FALSE(std::filesystem::exists(x.target));
    }
    {
        Export x;
        // The writer does not create the missing folder; the checks below confirm that it is still
        // absent.
        x.target = (x.dir / "missing" / "out.xml").string();
        x.Run();
        EXPECT_FALSE(x.ok);
        std::vector<std::string> log = x.Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("Build: ", 0), 0u);
        EXPECT_FALSE(std::filesystem::exists(x.dir / "missing"));
    }
    {
        // The target is a folder: the temporary file cannot be renamed over it and
        // is removed again.
        Export x;
        // The inner folder makes the target a folder with content, which cannot be replaced by a
        // file. The failure thus comes at the last step, after the temporary file was written.
        std::filesystem::create_directories(x.dir / "out.xml" / "inside");
        x.Run();
        EXPECT_FALSE(x.ok);
        EXPECT_EQ(LinesStarting(x.Log(), "Build: ").size(), 1u);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(x.dir.path())) names.push_back(e.path().filename());
        // A directory is listed in no fixed order, so the names are sorted before the comparison.
        // A leftover temporary file would show up as a third name.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"TOVKLog.txt", "out.xml"}));
    }
}

TEST(ExportWriter, ABlankPathWritesNothingAndLogsNothing) {
    Export x;
    x.target = "  ";
    x.Run();
    EXPECT_FALSE(x.ok);
    // The build returns false with an empty message, so a caller must test the result and cannot
    // take an empty error as success.
    EXPECT_EQ(x.error, "");
    EXPECT_FALSE(std::filesystem::exists(x.LogPath()));
    // The same 19 tables as for the empty project above: the path is not what decides whether the
    // host is asked for its data.
    EXPECT_EQ(x.host.calls.size(), 19u);  // the document is still built
}
