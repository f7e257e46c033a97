// The import driver and its importers on small files built in the test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/base/number.h"
#include "tests/exchange_library/import_support.h"

namespace tovk::import_testing {
namespace {

using Body = std::function<void(XmlBuilder&)>;

// Wraps the body in one Project root and returns the document as GBK bytes. The body must close
// what it opens, because a single Close for the root follows it.
std::string File(const Body& body) {
    XmlBuilder b;
    b.Open("Project");
    body(b);
    b.Close();
    return b.Gbk();
}

// Takes one column out of the printed rows, in row order. Text comes back in quotes and a null as
// the bare word NULL, so expected values can tell an empty text from a missing one.
std::vector<std::string> Column(const std::vector<std::string>& rows, const std::string& column) {
    std::vector<std::string> out;
    for (const std::string& r : rows) out.push_back(Col(r, column));
    return out;
}

// Turns literals into a vector of strings, so expected lists compare by content and not by
// pointer.
std::vector<std::string> Strs(std::initializer_list<const char*> v) { return {v.begin(), v.end()}; }

// Counts the places where marker occurs, going on one character after each hit. Two hits in one
// log line therefore count as two.
int CountLines(const std::string& log, const std::string& marker) {
    int n = 0;
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) ++n;
    return n;
}

// ---------------------------------------------------------------------------------
// Driver

TEST(ImportDriver, BlankFileNameWritesOnlyTheSerialRowAndAsksTheMatchedKinds) {
    FakeHost host;
    ImportResult r = RunImportPath("", host);
    ASSERT_TRUE(r.ok) << r.error;
    // Even without a file one JBXX row is written. It takes Handle 1, so rows from a real file
    // start at 2 wherever JBXX adds none of its own.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0], "JBXX 1 0 NEW | OrdCode=''; Name='预算软件锁号'; Unit=''; Content=''; Remark=''; "
                         "Variable='YSSoftCode';");
    // These ten kinds are matched against the host's own rows, and the host is asked for them in
    // this order. Other tables, such as LXXM or CJHZ, are filled without asking it.
    EXPECT_EQ(host.calls,
              Strs({"JBXX", "JZBF", "JDBF", "JSBF", "CSXM", "QTXM", "GCHZ", "ZYCL", "JGCL", "JGJX"}));
    // References taken on the host during the run have been given back by its end.
    EXPECT_EQ(host.refs, 0u);
}

TEST(ImportDriver, DamagedFilesAreRefusedWithAMessage) {
    const std::vector<std::pair<const char*, std::string>> files = {
        {"empty", ""},
        {"truncated", "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Project><BasicInforTable>"},
        {"two roots", "<Project/><Project/>"},
        {"not xml", "this is not xml"},
        {"reference to U+0000", "<Project><BasicInforTable><I Name=\"a&#0;b\"/></BasicInforTable></Project>"},
        {"declaration not first", "<Project/><?xml version=\"1.0\"?>"},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        FakeHost host;
        // A try block is used instead of EXPECT_THROW because the message has to be looked at too.
        try {
            RunImport(bytes, host);
            // Reached only when the import did not throw, so a damaged file that gets through is
            // reported by its label.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STRNE(e.what(), "");
        }
        // The host is not asked for anything until the file has been read successfully.
        EXPECT_TRUE(host.calls.empty());
    }
    FakeHost host;
    // A path that cannot be opened ends in the same exception type as damaged content.
    EXPECT_THROW(RunImportPath("/nonexistent/folder/in.xml", host), std::runtime_error);
}

TEST(ImportDriver, AnXmlFileWithoutExchangeTablesIsRefusedWhateverTheRootIsCalled) {
    const std::string decl = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n";
    FakeHost host;
    try {
        // This document is well-formed XML, so the refusal comes from its content: neither the
        // root's name nor its children mark it as an exchange file.
        RunImport(decl + "<Config><Item CheckType=\"QDBM\"/></Config>", host);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        // The search text begins at the quotation mark that closes the file name, because the path
        // in front of it changes from run to run.
        EXPECT_NE(message.find("”不是交换文件：它的根元素“Config”中没有任何交换数据表"),
                  std::string::npos)
            << message;
    }
    // The refusal comes before the host is asked for anything.
    EXPECT_TRUE(host.calls.empty());

    // The root's name itself is not examined: one known table is enough.
    FakeHost other;
    ImportResult r = RunImport(decl + "<Root><CostTable><CostItem Name=\"A\" Total=\"5\"/></CostTable></Root>", other);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.Table("GCHZ").size(), 1u);

    // A root named Project is an exchange file whatever it holds: an empty project
    // imports as a file without rows (only the producing software's serial row).
    for (const char* empty : {"<Project></Project>", "<Project/>", "<Project><Unknown/></Project>"}) {
        SCOPED_TRACE(empty);
        FakeHost project;
        ImportResult e = RunImport(decl + empty, project);
        ASSERT_TRUE(e.ok) << e.error;
        EXPECT_EQ(e.rows.size(), 1u);
    }
}

TEST(ImportDriver, AHostErrorEndsTheRunAndFailsIt) {
    FakeHost host;
    // The host fails when asked for JDBF, the third kind, so the two kinds before it have already
    // been written.
    host.failing = {"JDBF"};
    std::string file = File([](XmlBuilder& b) {
        b.Open("BasicInforTable").Leaf("I", {{"Variable", "V"}}).Close();
        b.Open("ConstructionTable");
        b.Open("ConstrucTable").Leaf("ConstructList").Close();
        b.Open("ElectromechanicaTable").Leaf("ElectromechanicalList").Close();
        b.Close();
        // This row belongs to a kind that comes after the failing one. Its absence below shows
        // that the run stopped.
        b.Open("CostTable").Leaf("CostItem").Close();
    });
    ImportResult r = RunImport(file, host);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "host failed: JDBF");
    // One row comes from the file and one is the serial row.
    EXPECT_EQ(r.Table("JBXX").size(), 2u);
    EXPECT_EQ(r.Table("JZBF").size(), 1u);
    // Two JBXX rows and one JZBF row make three, so neither the JDBF row nor the cost row was
    // stored.
    EXPECT_EQ(r.rows.size(), 3u);
    // The failure is logged once, and not again at each level it passes through.
    EXPECT_EQ(CountLines(r.log, ": Union: "), 1);
    EXPECT_NE(r.log.find(": Union: host failed: JDBF\r\n"), std::string::npos);
    // No kind after the failing one was requested.
    EXPECT_EQ(host.calls.back(), "JDBF");
    // The host's references are given back on the failure path as well.
    EXPECT_EQ(host.refs, 0u);

    // A host whose data set refused a record fails the run the same way.
    FakeHost refusing;
    // Here the reason is the importer's own text, where the first host's failure named itself.
    refusing.refusing = {"JDBF"};
    ImportResult q = RunImport(file, refusing);
    EXPECT_FALSE(q.ok);
    EXPECT_EQ(q.error, "程序没有把项目数据放入数据集");
    EXPECT_NE(q.log.find(": Union: 程序没有把项目数据放入数据集\r\n"), std::string::npos);
}

// ---------------------------------------------------------------------------------
// Identity

struct KindCase {
    const char* kind;   // host operation and temporary table
    const char* key;    // key attribute and host field
    Body wrap;          // places the rows built by the inner body in the kind's container
};

TEST(ImportIdentity, AHostRowIsTakenAtMostOnceAndEmptyKeysNeverMatch) {
    // Builds a placing function that opens the container path, lets the caller write rows, and
    // closes as many elements as it opened. The path is captured by value because the returned
    // function outlives this call.
    auto in = [](std::vector<const char*> path) {
        return [path](XmlBuilder& b, const Body& rows) {
            for (const char* p : path) b.Open(p);
            rows(b);
            for (size_t i = 0; i < path.size(); ++i) b.Close();
        };
    };
    struct Case {
        const char* kind;
        const char* key;
        std::function<void(XmlBuilder&, const Body&)> place;
    };
    const std::vector<Case> cases = {
        {"JBXX", "Variable", in({"BasicInforTable"})},
        {"JZBF", "Variable", in({"ConstructionTable", "ConstrucTable"})},
        {"JDBF", "Variable", in({"ConstructionTable", "ElectromechanicaTable"})},
        {"JSBF", "Variable", in({"ConstructionTable", "MetalTable"})},
        {"CSXM", "Variable", in({"MeasureProjectTable"})},
        {"QTXM", "Name", in({"OtherProjectTable"})},
        {"GCHZ", "Name", in({"CostTable"})},
        {"ZYCL", "Code", in({"ResourceTable", "PrimaryMaterialTable"})},
        {"JGCL", "Name", in({"ResourceTable", "BiddingMaterialTable"})},
        {"JGJX", "Name", in({"ResourceTable", "BiddingMachineTable"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        FakeHost host;
        int n = 0;
        // The host rows get UIDs 1 to 5 in this order: two rows keyed A, one B, one with an empty
        // key and one C.
        for (const char* k : {"A", "A", "B", "", "C"})
            host.tables[c.kind].push_back({{"UID", HostUid(++n)}, {c.key, k}});
        // This row can be found by its key D, but its UID is not a valid GUID.
        host.tables[c.kind].push_back({{"UID", "not a guid"}, {c.key, "D"}});
        std::string file = File([&](XmlBuilder& b) {
            c.place(b, [&](XmlBuilder& b2) {
                // Eight file rows follow, counting the one without the attribute below. The third
                // A has no host row left, the empty key must not meet the host's empty key, and
                // the lower-case a must not meet A.
                for (const char* k : {"A", "A", "A", "B", "", "a", "D"}) b2.Leaf("Row", {{c.key, k}});
                b2.Leaf("Row");
            });
        });
        ImportResult r = RunImport(file, host);
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<std::string> rows = r.Table(c.kind);
        // JBXX ends with the serial row, which has no counterpart in the list below. The other
        // tables have no such row.
        if (std::string(c.kind) == "JBXX") rows.pop_back();  // the serial row
        // The two host rows keyed A are used up in order as 1 and 2, so the third A is NEW, and B
        // gets 3. D finds its host row but gets NULL because that UID is unreadable, which differs
        // from NEW for no match. UIDs 4 and 5 are never given out.
        EXPECT_EQ(Uids(rows), Strs({"{00000000-0000-0000-0000-000000000001}",
                                    "{00000000-0000-0000-0000-000000000002}", "NEW",
                                    "{00000000-0000-0000-0000-000000000003}", "NEW", "NEW", "NULL", "NEW"}));
    }
}

// A level-1 title comes back from the writer with the family code as its Variable,
// whatever key the project's title has: it takes the project's level-1 titles of
// that part in order (one keyed with the code itself first), each at most once;
// deeper titles and other families' codes match only by key.
TEST(ImportIdentity, ALevelOneTitleWithTheFamilyCodeFindsTheProjectsLevelOneTitle) {
    struct Case {
        const char* table;
        std::vector<const char*> path;  // the container's path
        const char* title;
        const char* list;
        // The family code equals the table name for three of the kinds; for CSXM it is LSBF.
        const char* code;
    };
    const Case cases[] = {
        {"JZBF", {"ConstructionTable", "ConstrucTable"}, "ConstrucTitle", "ConstructList", "JZBF"},
        {"JDBF", {"ConstructionTable", "ElectromechanicaTable"}, "ElectromechanicalTitle", "ElectromechanicalList",
         "JDBF"},
        {"JSBF", {"ConstructionTable", "MetalTable"}, "MetalTitle", "MetalList", "JSBF"},
        {"CSXM", {"MeasureProjectTable"}, "MeasureProjectTitle", "MeasureProjectList", "LSBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        FakeHost host;
        auto& rows = host.tables[c.table];
        // The host has three level-1 titles, rows 1, 3 and 5, and their keys differ: another text,
        // the code itself, and nothing.
        rows.push_back({{"UID", HostUid(1)}, {"Type", "1"}, {"Variable", "QD-ROOT"}});
        rows.push_back({{"UID", HostUid(2)}, {"Type", "8"}, {"Variable", "Q1"}});
        // Type is compared without its surrounding blanks, so this row counts as level 1.
        rows.push_back({{"UID", HostUid(3)}, {"Type", " 1 "}, {"Variable", c.code}});
        // A level-2 row with an empty key. No title in the file may take it, although it is still
        // free at the end.
        rows.push_back({{"UID", HostUid(4)}, {"Type", "2"}, {"Variable", ""}});
        rows.push_back({{"UID", HostUid(5)}, {"Type", "1"}, {"Variable", ""}});
        std::string file = File([&](XmlBuilder& b) {
            for (const char* p : c.path) b.Open(p);
            // Row 3 is taken ahead of row 1 because its key is the code itself, although row 1
            // comes earlier in the host's table.
            b.Open(c.title, {{"Name", "a"}, {"Variable", c.code}});       // the host's own code row (3)
            b.Leaf(c.title, {{"Name", "deep"}, {"Variable", c.code}});    // level 2: by key only
            b.Leaf(c.list, {{"Name", "item"}, {"Variable", "Q1"}});       // 2
            b.Close();
            b.Leaf(c.title, {{"Name", "b"}, {"Variable", c.code}});       // the first level-1 title (1)
            // The code belongs to another family: JZBF for CSXM and LSBF for the rest. It must
            // come out as NEW although level-1 row 5 is still untaken here.
            b.Leaf(c.title, {{"Name", "c"}, {"Variable", "LSBF" == std::string(c.code) ? "JZBF" : "LSBF"}});
            b.Leaf(c.title, {{"Name", "d"}, {"Variable", c.code}});       // the next untaken one (5)
            b.Leaf(c.title, {{"Name", "e"}, {"Variable", c.code}});       // none left
            for (size_t i = 0; i < c.path.size(); ++i) b.Close();
        });
        ImportResult r = RunImport(file, host);
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<std::string> bill = r.Table(c.table);
        EXPECT_EQ(Column(bill, "Name"), Strs({"'a'", "'deep'", "'item'", "'b'", "'c'", "'d'", "'e'"}));
        // The expected order is 3, NEW, 2, 1, NEW, 5, NEW for the titles and the item from a to e.
        EXPECT_EQ(Uids(bill), Strs({HostUid(3).c_str(), "NEW", HostUid(2).c_str(), HostUid(1).c_str(), "NEW",
                                    HostUid(5).c_str(), "NEW"}));
        // The rows keep the file's Variable: the program takes it with the prices.
        EXPECT_EQ(Col(bill[3], "Variable"), "'" + std::string(c.code) + "'");
    }
}

TEST(ImportIdentity, UnmatchedBasicInformationCarriesNoTexts) {
    FakeHost host;
    // The host's Content differs from the file's, so the test can tell which of the two ends up in
    // the row.
    host.tables["JBXX"].push_back({{"UID", HostUid(1)}, {"Variable", "V1"}, {"Content", "host"}});
    std::string file = File([](XmlBuilder& b) {
        b.Open("BasicInforTable");
        b.Leaf("BasicInforItem", {{"OrdCode", "1"}, {"Name", "工程"}, {"Unit", "u"}, {"Content", "c1"},
                                  {"Remark", "r"}, {"Variable", "V1"}});
        b.Leaf("BasicInforItem", {{"OrdCode", "2"}, {"Name", "n"}, {"Content", "c2"}, {"Variable", "V2"}});
        b.Close();
    });
    ImportResult r = RunImport(file, host);
    std::vector<std::string> rows = r.Table("JBXX");
    ASSERT_EQ(rows.size(), 3u);
    // The match on V1 supplies the UID, while the texts, Content among them, come from the file.
    EXPECT_EQ(rows[0], "JBXX 1 0 {00000000-0000-0000-0000-000000000001} | OrdCode='1'; Name='工程'; Unit='u'; "
                       "Content='c1'; Remark='r'; Variable='V1';");
    // V2 has no host row. The row is still written and takes its Handle, but each text, even its
    // Variable, is blank.
    EXPECT_EQ(rows[1], "JBXX 2 0 NEW | OrdCode=''; Name=''; Unit=''; Content=''; Remark=''; Variable='';");
}

TEST(ImportIdentity, AHostKeyLongerThanItsFieldNeverMatches) {
    // The basic-information lookup holds 30 bytes of Variable.
    const std::string longKey(31, 'L');
    FakeHost host;
    // The host key is one byte longer than the lookup can hold.
    host.tables["JBXX"].push_back({{"UID", HostUid(1)}, {"Variable", longKey}});
    std::string file = File([&](XmlBuilder& b) {
        b.Open("BasicInforTable");
        b.Leaf("I", {{"Variable", longKey}});
        // This is what the host key would become if it were cut to 30 bytes. It must not match
        // either, so the long key is dropped and not shortened.
        b.Leaf("I", {{"Variable", longKey.substr(0, 30)}});
        b.Close();
    });
    ImportResult r = RunImport(file, host);
    // Two rows from the file and the serial row, none of them matched.
    EXPECT_EQ(Uids(r.Table("JBXX")), Strs({"NEW", "NEW", "NEW"}));
}

// ---------------------------------------------------------------------------------
// Bill parts

TEST(ImportBill, TypesOrderAndHandlesFollowTheDocument) {
    FakeHost host;
    std::string file = File([](XmlBuilder& b) {
        b.Open("ConstructionTable").Open("ConstrucTable");
        // A title's Type is its level: t1 stands directly in the table and gets 1, t2 lies inside
        // it and gets 2.
        b.Open("ConstrucTitle", {{"Name", "t1"}}).Leaf("ConstrucTitle", {{"Name", "t2"}}).Close();
        // A list item gets an empty Type but still counts as a level, so the title inside it gets
        // 2.
        b.Open("ConstructList", {{"Name", "i1"}}).Leaf("ConstrucTitle", {{"Name", "t3"}}).Close();
        // A Type given in the file is used as it stands.
        b.Leaf("ConstructList", {{"Name", "i2"}, {"Type", "5"}});
        // The norm has a child of its own. Its resource and fee rows, found through DEID 7, are
        // written before that child.
        b.Open("ConstructNorm", {{"Name", "n1"}, {"DEID", "7"}}).Leaf("ConstructList", {{"Name", "c1"}}).Close();
        // Inside the bill a further ConstrucTable is an ordinary row, yet it starts the level
        // count again: t4 gets 1 and not 2.
        b.Open("ConstrucTable", {{"Name", "inner"}}).Leaf("ConstrucTitle", {{"Name", "t4"}}).Close();
        b.Close().Close();
        b.Open("NormTable");
        b.Open("N", {{"DEID", "7"}}).Leaf("NormResourceItem", {{"Code", "R"}}).Leaf("NormRateItem").Close();
        b.Close();
    });
    ImportResult r = RunImport(file, host);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> bill = r.Table("JZBF");
    EXPECT_EQ(Column(bill, "Name"), Strs({"'t1'", "'t2'", "'i1'", "'t3'", "'i2'", "'n1'", "'c1'", "'inner'", "'t4'"}));
    EXPECT_EQ(Column(bill, "Type"), Strs({"'1'", "'2'", "''", "'2'", "'5'", "''", "''", "''", "'1'"}));
    // Handles run through the whole import and not per table. The serial row has 1, the bill rows
    // t1 to n1 have 2 to 7, the norm's resource and fee have 8 and 9, and so c1 goes on at 10.
    std::vector<int32_t> handles, parents;
    for (const std::string& row : bill) handles.push_back(HandleOf(row)), parents.push_back(PHandleOf(row));
    // The norm's resource and fee take handles 7 and 8, before its child.
    EXPECT_EQ(handles, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 10, 11, 12}));
    // Nesting is not stored in PHandle. The nine bill rows have parent 0, and their structure
    // shows in order and Type alone.
    EXPECT_EQ(parents, std::vector<int32_t>(9, 0));
    ASSERT_EQ(r.Table("JZBF_DEHL").size(), 1u);
    ASSERT_EQ(r.Table("JZBF_DEQF").size(), 1u);
    EXPECT_EQ(HandleOf(r.Table("JZBF_DEHL")[0]), 8);
    // Resource and fee rows do use PHandle: it holds the Handle of the norm row they belong to.
    EXPECT_EQ(PHandleOf(r.Table("JZBF_DEHL")[0]), 7);
    EXPECT_EQ(HandleOf(r.Table("JZBF_DEQF")[0]), 9);
    EXPECT_EQ(PHandleOf(r.Table("JZBF_DEQF")[0]), 7);
    EXPECT_EQ(HandleOf(r.Table("JBXX")[0]), 1);
}

// A value its column cannot take costs the value, not the row: the priced norm row
// stays, and its norm resources and fees hang from it.
TEST(ImportBill, AValueTheColumnCannotTakeKeepsTheRow) {
    FakeHost host;
    std::string file = File([](XmlBuilder& b) {
        b.Open("ConstructionTable").Open("ConstrucTable");
        b.Open("ConstructList", {{"Name", "item"}, {"Variable", "Q1"}, {"Rate", "12.5"}});
        // Two values cannot be stored: 1e10 is beyond a 32-bit integer and abc is not a number.
        // Total and DEID are good and must survive next to them.
        b.Leaf("ConstructNorm", {{"Name", "norm"}, {"RateClass", "1e10"}, {"Rate", "abc"}, {"Total", "9"}, {"DEID", "7"}});
        b.Close();
        b.Close().Close();
        b.Open("NormTable");
        b.Open("N", {{"DEID", "7"}}).Leaf("NormResourceItem", {{"Code", "R"}}).Leaf("NormRateItem").Close();
        b.Close();
    });
    ImportResult r = RunImport(file, host);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> bill = r.Table("JZBF");
    ASSERT_EQ(Column(bill, "Name"), Strs({"'item'", "'norm'"}));
    EXPECT_EQ(Col(bill[1], "RateClass"), "NULL");
    EXPECT_EQ(Col(bill[1], "Rate"), "NULL");
    EXPECT_EQ(Col(bill[1], "Total"), "9");
    ASSERT_EQ(r.Table("JZBF_DEHL").size(), 1u);
    ASSERT_EQ(r.Table("JZBF_DEQF").size(), 1u);
    // The link holds because the norm row itself was stored. Had the row been lost, these rows
    // would point to a Handle that does not exist.
    EXPECT_EQ(PHandleOf(r.Table("JZBF_DEHL")[0]), HandleOf(bill[1]));
    EXPECT_EQ(PHandleOf(r.Table("JZBF_DEQF")[0]), HandleOf(bill[1]));
    // The log names the value as the number that was read, so 1e10 appears written out.
    EXPECT_NE(r.log.find("10000000000 cannot be stored in Int column JZBF.RateClass; stored as NULL"),
              std::string::npos)
        << r.log;
}

TEST(ImportBill, AttributeNamesAndConversions) {
    std::string file = File([](XmlBuilder& b) {
        b.Open("MeasureProjectTable");
        // The first row carries both spellings of the formula attribute and both sources for Labor
        // and Machine, so the results show which one is used. QUANTITY in capitals is still found,
        // and 1,5 is not a number.
        b.Leaf("MeasureProjectList", {{"Labor", "1"}, {"Machine", "2"}, {"BRate", "3"}, {"BequipmentRate", "4"},
                                      {"Formulas", "f1"}, {"Fomulas", "f2"}, {"RateClass", "2.5"},
                                      {"Mainflag", "1"}, {"DEID", "x"}, {"QUANTITY", "1e2"}, {"Total", "1,5"}});
        // The second row has only Labor, Machine and Fomulas, without their alternatives. Blanks
        // around 12 and 7 are ignored when they are read as numbers.
        b.Leaf("MeasureProjectList", {{"Labor", "1"}, {"Machine", "2"}, {"Fomulas", "f2"}, {"RateClass", "3.5"},
                                      {"Mainflag", "x"}, {"DEID", " 12 "}, {"Quantity", ""}, {"Total", " 7 "}});
        b.Leaf("MeasureProjectList", {{"RateClass", "x"}, {"Mainflag", "-1"}});
        b.Close();
    });
    FakeHost host;
    // The same file is read twice. The last argument chooses where Labor and Machine come from:
    // their own attributes, or BRate and BequipmentRate.
    std::vector<std::string> off = RunImport(file, host, false).Table("CSXM");
    std::vector<std::string> on = RunImport(file, host, true).Table("CSXM");
    ASSERT_EQ(off.size(), 3u);
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(Column(off, "Labor"), Strs({"1", "1", "NULL"}));
    EXPECT_EQ(Column(off, "Machine"), Strs({"2", "2", "NULL"}));
    // With the option on, the second row gets NULL although it has a Labor attribute, so there is
    // no falling back from BRate to Labor.
    EXPECT_EQ(Column(on, "Labor"), Strs({"3", "NULL", "NULL"}));
    EXPECT_EQ(Column(on, "Machine"), Strs({"4", "NULL", "NULL"}));
    // The text comes from Formulas. A Fomulas attribute alone leaves the column empty.
    EXPECT_EQ(Column(off, "Fomulas"), Strs({"'f1'", "''", "''"}));
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Text that is not a number
    // gives NULL.
    EXPECT_EQ(Column(off, "RateClass"), Strs({"2", "4", "NULL"}));
    // A number other than zero is true, so -1 counts as well as 1. Unreadable text is false and
    // not NULL.
    EXPECT_EQ(Column(off, "Mainflag"), Strs({"true", "false", "true"}));
    // DEID has no NULL here: unreadable and missing values both become 0, which matters when norms
    // are looked up by it.
    EXPECT_EQ(Column(off, "DEID"), Strs({"0", "12", "0"}));
    EXPECT_EQ(Column(off, "Quantity"), Strs({"100", "NULL", "NULL"}));
    EXPECT_EQ(Column(off, "Total"), Strs({"NULL", "7", "NULL"}));
}

TEST(ImportBill, NormRowsComeFromTheLastEntryAndTheFirstResource) {
    // Builds the same bill each time, with or without the norm table and the resource summary, so
    // each source can be taken away on its own.
    auto build = [](bool normTable, bool summary) {
        return File([=](XmlBuilder& b) {
            b.Open("ConstructionTable").Open("MetalTable");
            // The three norms cover a DEID with entries, no DEID at all, and a DEID without an
            // entry.
            b.Leaf("MetalNorm", {{"DEID", "5"}});
            b.Leaf("MetalNorm");
            b.Leaf("MetalNorm", {{"DEID", "6"}});
            b.Close().Close();
            if (summary) {
                b.Open("ResourceTable").Open("ResourceSumTable");
                b.Leaf("R", {{"Code", "R1"}, {"OrdCode", "o1"}, {"Name", "水泥"}, {"Spe", "s"}, {"Unit", "t"},
                             {"Price", "300"}, {"LimitedPrice", "250"}, {"ResourceType", "2"}});
                // R2 occurs twice in the summary and the first row must be used. Its price is
                // unreadable, which gives 0 in the norm's row.
                b.Leaf("R", {{"Code", "R2"}, {"Name", "first"}, {"Price", "x"}});
                b.Leaf("R", {{"Code", "R2"}, {"Name", "second"}});
                // A summary row without a code can be found by a resource that has no code either.
                b.Leaf("R", {{"Name", "no code"}});
                b.Close().Close();
            }
            if (normTable) {
                b.Open("NormTable");
                // A second entry with DEID 5 follows, and the later one is used, so stale must not
                // appear in the results.
                b.Open("N", {{"DEID", "5"}}).Leaf("NormResourceItem", {{"Code", "stale"}}).Close();
                b.Open("N", {{"DEID", "5"}});
                b.Leaf("NormResourceItem", {{"Code", "R1"}, {"Quantity", "2"}, {"Remark", "r"}});
                // An empty LimitedPrice is still a given value and reads as 0. Only when the
                // attribute is missing is the summary's 250 taken.
                b.Leaf("NormResourceItem", {{"Code", "R1"}, {"LimitedPrice", ""}});
                // The attribute is found whatever its case, so 9 is used and not 250.
                b.Leaf("NormResourceItem", {{"Code", "R1"}, {"limitedprice", "9"}});
                b.Leaf("NormResourceItem", {{"Code", "R2"}});
                // Codes are compared with regard to case: r1 does not find R1, so its texts stay
                // empty, while its own LimitedPrice of 4 is kept.
                b.Leaf("NormResourceItem", {{"Code", "r1"}, {"LimitedPrice", "4"}});
                // An element that is neither a resource nor a fee gives no row, even with a known
                // code.
                b.Leaf("Junk", {{"Code", "R1"}});
                b.Leaf("NormRateItem", {{"OrdCode", "1"}, {"Name", "费"}, {"Unit", "元"}, {"Rate", "3"},
                                        {"Total", "x"}, {"Remark", "m"}, {"Formula", "a+b"}, {"FeeID", "x"}});
                b.Close();
                // A missing, an empty and an unreadable DEID each read as 0, so these three
                // entries compete and the last one is used.
                b.Open("N").Leaf("NormRateItem", {{"Name", "absent"}}).Close();
                b.Open("N", {{"DEID", ""}}).Leaf("NormRateItem", {{"Name", "empty"}}).Close();
                b.Open("N", {{"DEID", "x"}}).Leaf("NormRateItem", {{"Name", "junk"}, {"FeeID", "8"}}).Leaf("NormResourceItem").Close();
                b.Close();
            }
        });
    };
    FakeHost host;
    ImportResult r = RunImport(build(true, true), host);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> res = r.Table("JSBF_DEHL");
    std::vector<std::string> fees = r.Table("JSBF_DEQF");
    std::vector<std::string> bill = r.Table("JSBF");
    ASSERT_EQ(bill.size(), 3u);
    // Five resources come from the second entry for DEID 5 and one from the entry whose DEID is x.
    ASSERT_EQ(res.size(), 6u);
    ASSERT_EQ(fees.size(), 2u);
    // Quantity and Remark come from the norm's own resource element. The other values come from
    // the summary row with the same code.
    EXPECT_EQ(res[0], "JSBF_DEHL 3 2 NEW | OrdCode='o1'; Code='R1'; Name='水泥'; Spe='s'; Unit='t'; Quantity=2; "
                      "Price=300; LimitedPrice=250; Remark='r'; ResourceType='2';");
    // In order: missing takes 250 from the summary, empty gives 0, own value 9, R2 has no limit so
    // 0, own value 4, and 0 for the row without a code.
    EXPECT_EQ(Column(res, "LimitedPrice"), Strs({"250", "0", "9", "0", "4", "0"}));
    EXPECT_EQ(Column(res, "Name"), Strs({"'水泥'", "'水泥'", "'水泥'", "'first'", "''", "'no code'"}));
    EXPECT_EQ(Column(res, "Price"), Strs({"300", "300", "300", "0", "0", "0"}));
    EXPECT_EQ(fees[0], "JSBF_DEQF 8 2 NEW | OrdCode='1'; Name='费'; Unit='元'; Rate=3; Total=NULL; Remark='m'; "
                       "Formula='a+b'; FeeID=0;");
    // The norm without DEID reads the last entry whose DEID reads 0; DEID 6 has none.
    EXPECT_EQ(Col(fees[1], "Name"), "'junk'");
    EXPECT_EQ(PHandleOf(fees[1]), HandleOf(bill[1]));
    EXPECT_EQ(PHandleOf(res[5]), HandleOf(bill[1]));
    // The entry used for the norm without DEID lists its fee before its resource, and Handles
    // follow that order. The resource therefore has the last one before the next norm.
    EXPECT_EQ(HandleOf(bill[2]), HandleOf(res[5]) + 1);

    ImportResult noNorms = RunImport(build(false, true), host);
    // Without a norm table the bill rows are still written; they just have no resources or fees.
    EXPECT_EQ(noNorms.Table("JSBF").size(), 3u);
    EXPECT_TRUE(noNorms.Table("JSBF_DEHL").empty());
    EXPECT_TRUE(noNorms.Table("JSBF_DEQF").empty());

    ImportResult noSummary = RunImport(build(true, false), host);
    std::vector<std::string> bare = noSummary.Table("JSBF_DEHL");
    ASSERT_EQ(bare.size(), 6u);
    // Without a summary the missing texts are empty and the missing prices 0, while what the norm
    // table itself says is unchanged.
    EXPECT_EQ(bare[0], "JSBF_DEHL 3 2 NEW | OrdCode=''; Code='R1'; Name=''; Spe=''; Unit=''; Quantity=2; "
                       "Price=0; LimitedPrice=0; Remark='r'; ResourceType='';");
    EXPECT_EQ(Column(bare, "LimitedPrice"), Strs({"0", "0", "9", "0", "4", "0"}));
}

// ---------------------------------------------------------------------------------
// Basic information

TEST(ImportBasicInformation, ProjectTotalAndSerialRow) {
    auto host = [] {
        auto h = std::make_unique<FakeHost>();
        h->tables["JBXX"].push_back({{"UID", HostUid(1)}, {"Variable", "V1"}});
        // This row and the next share a variable. Only this one has texts, so the results show
        // that the first of the two is used.
        h->tables["JBXX"].push_back({{"UID", HostUid(2)}, {"OrdCode", "9"}, {"Name", "合计"}, {"Unit", "元"},
                           {"Content", "old"}, {"Remark", "r"}, {"Variable", "YSST_GCHZ_HJ"}});
        h->tables["JBXX"].push_back({{"UID", HostUid(3)}, {"Variable", "YSST_GCHZ_HJ"}});
        return h;
    };
    // Makes a file with a cost total that is either a direct child of the cost table or nested one
    // level deeper. The attributes body comes first and may write an attribute table.
    auto file = [](const std::string& total, bool nested, const Body& attributes) {
        return File([=](XmlBuilder& b) {
            attributes(b);
            b.Open("BasicInforTable").Leaf("I", {{"Variable", "YSST_GCHZ_HJ"}, {"Content", "c"}}).Close();
            b.Open("CostTable");
            if (nested) {
                b.Open("CostItem").Leaf("CostItem", {{"Variable", "YSST_GCHZ_HJ"}, {"Total", total}}).Close();
            } else {
                b.Leaf("CostItem", {{"Variable", "YSST_GCHZ_HJ"}, {"Total", total}});
                // A second direct child with the same variable. The total must be 1234.5 from the
                // first one and not 99.
                b.Leaf("CostItem", {{"Variable", "YSST_GCHZ_HJ"}, {"Total", "99"}});
            }
            b.Close();
            // A second cost table, whose 77 must not be used either.
            b.Open("CostTable").Leaf("CostItem", {{"Variable", "YSST_GCHZ_HJ"}, {"Total", "77"}}).Close();
        });
    };
    // Returns a body that writes an attribute table holding one element with the given attributes,
    // and captures them by value because it runs later.
    auto attrs = [](const Attrs& a) { return [a](XmlBuilder& b) { b.Open("AttributeTable").Leaf("Soft", a).Close(); }; };

    {
        auto h = host();
        ImportResult r = RunImport(file("1234.5", false, attrs({{"guid", "{0000abcd-0000-0000-0000-00000000ffff}"},
                                                                 {"SerialNumber", "SN-1"}})),
                                   *h);
        std::vector<std::string> rows = r.Table("JBXX");
        ASSERT_EQ(rows.size(), 3u);
        // The file's own YSST_GCHZ_HJ row takes the first host row of that variable ...
        EXPECT_EQ(rows[0], "JBXX 1 0 {00000000-0000-0000-0000-000000000002} | OrdCode=''; Name=''; Unit=''; "
                           "Content='c'; Remark=''; Variable='YSST_GCHZ_HJ';");
        // ... and so does the project total, with the host's texts.
        EXPECT_EQ(rows[1], "JBXX 2 0 {00000000-0000-0000-0000-000000000002} | OrdCode='9'; Name='合计'; "
                           "Unit='元'; Content='1234.5'; Remark='r'; Variable='YSST_GCHZ_HJ';");
        // The GUID is found under a lower-case attribute name and written in upper case.
        // SerialNumber becomes the Content, and the serial row comes last.
        EXPECT_EQ(rows[2], "JBXX 3 0 {0000ABCD-0000-0000-0000-00000000FFFF} | OrdCode=''; Name='预算软件锁号'; "
                           "Unit=''; Content='SN-1'; Remark=''; Variable='YSSoftCode';");
    }
    {
        auto h = host();
        // The total is not a readable number and the GUID is malformed, and there is no serial
        // number. The three rows are still written.
        ImportResult r = RunImport(file("1,5", false, attrs({{"GUID", "not a guid"}})), *h);
        std::vector<std::string> rows = r.Table("JBXX");
        ASSERT_EQ(rows.size(), 3u);
        // An unreadable total leaves the Content empty but does not drop the row.
        EXPECT_EQ(Col(rows[1], "Content"), "''");
        // A GUID that is present but malformed gives NULL. A new one is made when the attribute is
        // missing, as in the next block.
        EXPECT_EQ(UidOf(rows[2]), "NULL");
        EXPECT_EQ(Col(rows[2], "Content"), "''");
    }
    {
        // Only a nested cost element: no project total. A comment before the first
        // element of the attribute table is not that element.
        auto h = host();
        ImportResult r = RunImport(file("1", true, [](XmlBuilder& b) {
                                       // The comment node comes first in the table, so taking the
                                       // first child of any sort would miss the Soft element and
                                       // lose its serial number.
                                       b.Open("AttributeTable").Raw("<!-- x -->\r\n");
                                       b.Leaf("Soft", {{"SerialNumber", "S"}}).Close();
                                   }),
                                   *h);
        std::vector<std::string> rows = r.Table("JBXX");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(UidOf(rows[1]), "NEW");
        EXPECT_EQ(Col(rows[1], "Content"), "'S'");
    }
    {
        // No host row of the total: no project total; no attribute table: new GUID.
        FakeHost h;
        // The file holds a direct total this time, but the host has no row to take the texts from,
        // so only the file's own row and the serial row remain.
        ImportResult r = RunImport(file("1", false, [](XmlBuilder&) {}), h);
        std::vector<std::string> rows = r.Table("JBXX");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(UidOf(rows[1]), "NEW");
        EXPECT_EQ(Col(rows[1], "Variable"), "'YSSoftCode'");
    }
}

// ---------------------------------------------------------------------------------
// Levelled tables

TEST(ImportLevelled, LevelsFromTheAttributeOrTheDepth) {
    struct Case {
        const char* table;
        const char* container;
        // The expected levels of rows a to g. LXXM differs for b and c: a Level that is present
        // but unreadable gives -1 there and 0 in the other two tables.
        std::vector<std::string> levels;
    };
    const std::vector<Case> cases = {
        {"GCHZ", "CostTable", Strs({"0", "0", "0", "5", "1", "2", "3"})},
        {"QTXM", "OtherProjectTable", Strs({"0", "0", "0", "5", "1", "2", "3"})},
        {"LXXM", "SporadicWorkProjectTable", Strs({"0", "-1", "-1", "5", "1", "2", "3"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        std::string file = File([&](XmlBuilder& b) {
            b.Open(c.container);
            // Without a Level attribute the depth below the container is used, counted from 0.
            b.Leaf("R", {{"Name", "a"}});
            b.Leaf("R", {{"Name", "b"}, {"Level", ""}});
            b.Leaf("R", {{"Name", "c"}, {"Level", "x"}});
            b.Open("R", {{"Name", "d"}, {"Level", "5"}});
            // Rows e and f lie inside d but get 1 and 2. Depth is counted from the container and
            // does not build on the 5 that d states for itself.
            b.Open("R", {{"Name", "e"}}).Leaf("R", {{"Name", "f"}}).Close();
            b.Close();
            // The attribute is found in capitals too, and its 3 replaces the depth 0.
            b.Leaf("R", {{"Name", "g"}, {"LEVEL", "3"}, {"Code", "ignored"}});
            b.Close();
        });
        FakeHost host;
        ImportResult r = RunImport(file, host);
        std::vector<std::string> rows = r.Table(c.table);
        EXPECT_EQ(Column(rows, "Name"), Strs({"'a'", "'b'", "'c'", "'d'", "'e'", "'f'", "'g'"}));
        EXPECT_EQ(Column(rows, "iLevel"), c.levels);
        // Nested rows keep parent 0, so the hierarchy is carried by iLevel.
        for (const std::string& row : rows) EXPECT_EQ(PHandleOf(row), 0);
    }
}

TEST(ImportLevelled, OnlyTheFirstContainerIsRead) {
    FakeHost host;
    std::string file = File([](XmlBuilder& b) {
        b.Open("CostTable").Leaf("CostItem", {{"Name", "first"}, {"Total", "1.25"}}).Close();
        // Neither a repeated container nor one with its name in lower case adds rows.
        b.Open("CostTable").Leaf("CostItem", {{"Name", "second"}}).Close();
        b.Open("costtable").Leaf("CostItem", {{"Name", "third"}}).Close();
    });
    ImportResult r = RunImport(file, host);
    ASSERT_EQ(r.Table("GCHZ").size(), 1u);
    // The cost row has Handle 2 because the serial row took 1. Being a direct child of the
    // container, it has level 0.
    EXPECT_EQ(r.Table("GCHZ")[0], "GCHZ 2 0 NEW | OrdCode=''; Name='first'; Unit=''; Total=1.25; Remark=''; "
                                  "Variable=''; iLevel=0;");
}

// ---------------------------------------------------------------------------------
// Resources and prices

TEST(ImportResources, RunningNumbersAndColumnSources) {
    FakeHost host;
    // The host's code is in lower case, so of the codes M1, none and m1 in the file only the last
    // matches.
    host.tables["ZYCL"].push_back({{"UID", HostUid(1)}, {"Code", "m1"}});
    std::string file = File([](XmlBuilder& b) {
        b.Open("ResourceTable");
        b.Open("PrimaryMaterialTable");
        // The file's own OrdCode values x, y and z are replaced by a running number, which starts
        // at 1 again in each table that uses it.
        b.Leaf("P", {{"OrdCode", "x"}, {"Code", "M1"}, {"Price", "2"}});
        b.Leaf("P", {{"OrdCode", "y"}});
        b.Leaf("P", {{"OrdCode", "z"}, {"Code", "m1"}});
        b.Close();
        b.Open("BiddingMaterialTable");
        // Each of two columns has two candidate attributes here. The YSPrice column is filled from
        // Price, giving 5, and SupplyCondition from SupplyConditions, giving c.
        b.Leaf("B", {{"Name", "n"}, {"Price", "5"}, {"YSPrice", "6"}, {"SupplyConditions", "c"},
                     {"SupplyCondition", "d"}, {"SupplyPrice", "4"}});
        b.Close();
        b.Open("ResourceSumTable");
        for (const char* mark : {"1", "true", "TRUE", "0", "x"})
            b.Leaf("S", {{"ResourceMark", mark}, {"Quantity", "12.5"}, {"ResourceType", "3"}});
        // An empty ResourceType becomes NULL and a missing ResourceMark false, and the blanks
        // around the price are ignored.
        b.Leaf("S", {{"ResourceType", ""}, {"Price", " 8 "}});
        b.Close();
        b.Close();
    });
    ImportResult r = RunImport(file, host);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> zycl = r.Table("ZYCL");
    EXPECT_EQ(Column(zycl, "OrdCode"), Strs({"'1'", "'2'", "'3'"}));
    EXPECT_EQ(Uids(zycl), Strs({"NEW", "NEW", "{00000000-0000-0000-0000-000000000001}"}));
    EXPECT_EQ(Column(zycl, "Price"), Strs({"2", "NULL", "NULL"}));
    std::vector<std::string> jgcl = r.Table("JGCL");
    ASSERT_EQ(jgcl.size(), 1u);
    // Handle 11 shows the writing order: the serial row, three ZYCL rows and six CJHZ rows come
    // before it, although the summary stands last in the file.
    EXPECT_EQ(jgcl[0], "JGCL 11 0 NEW | OrdCode='1'; Code=''; Name='n'; Spe=''; Unit=''; Quantity=NULL; "
                       "SupplyPrice=4; YSPrice=5; SupplyCondition='c'; TC=''; Remark='';");
    std::vector<std::string> cjhz = r.Table("CJHZ");
    // The marks 1, true and TRUE count as set. The marks 0 and x, and a missing mark, do not.
    EXPECT_EQ(Column(cjhz, "ResourceMark"), Strs({"true", "true", "true", "false", "false", "false"}));
    EXPECT_EQ(Column(cjhz, "ResourceType"), Strs({"3", "3", "3", "3", "3", "NULL"}));
    EXPECT_EQ(Column(cjhz, "Quantity"), Strs({"12.5", "12.5", "12.5", "12.5", "12.5", "NULL"}));
    EXPECT_EQ(Col(cjhz[5], "Price"), "8");
}

TEST(ImportResources, TextIntoNumberColumnsAndContainerChoice) {
    FakeHost host;
    std::string file = File([](XmlBuilder& b) {
        b.Open("ResourceTable");
        b.Open("ConcreteTable");
        // Of two ConcreteList elements the last is read, so this one must leave no trace.
        b.Open("ConcreteList").Leaf("C", {{"Code", "stale"}}).Close();
        b.Open("ConcreteList");
        b.Leaf("C", {{"Code", "c1"}, {"Cement", "1.5"}});
        b.Leaf("C", {{"Code", "c2"}, {"Cement", "abc"}});
        b.Leaf("C", {{"Code", "c3"}, {"Admixture", ""}});
        b.Close();
        b.Open("ConcreteMaterial").Leaf("M").Close();
        b.Close();
        // The last EWWBBTable is likewise the one read. For ResourceTable the rule is the reverse:
        // the first is used, as the second one at the end of the file shows.
        b.Open("EWWBBTable").Open("WindPriceTable").Leaf("W", {{"Code", "stale"}}).Close().Close();
        b.Open("EWWBBTable");
        b.Open("WindPriceTable");
        // As in the bill tables, the Fomulas column is filled from the attribute Formulas, so f is
        // ignored and g in the next row is kept.
        b.Leaf("W", {{"Code", "w1"}, {"Total", ""}, {"Fomulas", "f"}});
        b.Leaf("W", {{"Code", "w2"}, {"Total", "3"}, {"Formulas", "g"}});
        b.Close();
        b.Open("BallastListTable").Leaf("L", {{"Code", "l1"}, {"Formulas", "h"}, {"Price", "x"}}).Close();
        b.Close();
        b.Open("ConstructionMachineryTable");
        // Although JXTB_CL lies in a container of its own, its rows go in with parent 0 like the
        // others.
        b.Open("CMMPU").Leaf("M", {{"Code", "m"}, {"Unit", "台"}, {"LimitedPrice", "1"}}).Close();
        b.Close();
        b.Close();
        b.Open("ResourceTable").Open("PrimaryMaterialTable").Leaf("P", {{"Code", "second table"}}).Close().Close();
    });
    ImportResult r = RunImport(file, host);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> phb = r.Table("PHB");
    // A value the column cannot take is stored as NULL; the row stays, and the log
    // names table, column and value.
    ASSERT_EQ(phb.size(), 3u);
    EXPECT_EQ(Column(phb, "Code"), Strs({"'c1'", "'c2'", "'c3'"}));
    EXPECT_EQ(Column(phb, "Cement"), Strs({"1.5", "NULL", "NULL"}));
    EXPECT_EQ(Column(phb, "Admixture"), Strs({"NULL", "NULL", "NULL"}));
    // Only abc is logged. The empty Cement, Admixture and Total values and the price x become NULL
    // without a message.
    EXPECT_EQ(CountLines(r.log, ": ExcuteSQL: "), 1);
    EXPECT_NE(r.log.find("ExcuteSQL: Data type mismatch: 'abc' cannot be stored in Double column PHB.Cement; stored as NULL"),
              std::string::npos)
        << r.log;
    // ZYCL is empty because its only row stands in the second ResourceTable.
    EXPECT_TRUE(r.Table("PHB_CL").size() == 1u && r.Table("ZYCL").empty());
    std::vector<std::string> fdj = r.Table("FDJ");
    EXPECT_EQ(Column(fdj, "Code"), Strs({"'w1'", "'w2'"}));
    EXPECT_EQ(Column(fdj, "Total"), Strs({"NULL", "3"}));
    EXPECT_EQ(Column(fdj, "Fomulas"), Strs({"''", "'g'"}));
    ASSERT_EQ(r.Table("SSLGX").size(), 1u);
    // The part before the bar holds table name, Handle, parent and UID. Cutting it off leaves just
    // the field values to compare.
    EXPECT_EQ(r.Table("SSLGX")[0].substr(r.Table("SSLGX")[0].find('|')), "| Code='l1'; Name=''; Fomulas='h'; Price=NULL;");
    ASSERT_EQ(r.Table("JXTB_CL").size(), 1u);
    EXPECT_EQ(Col(r.Table("JXTB_CL")[0], "Unit"), "'台'");
    for (const std::string& row : r.rows) EXPECT_EQ(PHandleOf(row), 0);
}

TEST(ImportResources, NoResourceTableGivesNoResourceRows) {
    FakeHost host;
    std::string file = File([](XmlBuilder& b) {
        // Element names are compared with regard to case, unlike attribute names, so this table
        // and its material row are not found.
        b.Open("resourcetable").Open("PrimaryMaterialTable").Leaf("P").Close().Close();
        b.Open("CostTable").Leaf("CostItem").Close();
    });
    ImportResult r = RunImport(file, host);
    // The serial row and the cost row. A missing resource table is not an error and does not keep
    // the cost table from being read.
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.Table("GCHZ").size(), 1u);
}

// ---------------------------------------------------------------------------------
// Depth

TEST(ImportDepth, HundredThousandNestedRowsComplete) {
    // A walk that called itself once per level would need 100000 stack frames, so this depth
    // guards the reader and the importers against recursion.
    constexpr int kDepth = 100000;
    XmlBuilder bill;
    bill.Open("Project").Open("ConstructionTable").Open("ConstrucTable");
    for (int i = 0; i < kDepth; ++i) bill.Open("ConstrucTitle");
    // The three extra calls close the table, its parent and the root.
    for (int i = 0; i < kDepth + 3; ++i) bill.Close();
    std::vector<std::string> types = ImportColumn(bill.Gbk(), "JZBF", "Type");
    ASSERT_EQ(types.size(), static_cast<size_t>(kDepth));
    EXPECT_EQ(types.front(), "'1'");
    // Title levels start at 1, so the innermost of 100000 titles has level 100000.
    EXPECT_EQ(types.back(), "'100000'");

    XmlBuilder levels;
    levels.Open("Project").Open("SporadicWorkProjectTable");
    for (int i = 0; i < kDepth; ++i) levels.Open("R");
    // Two containers enclose the rows here, the root and the table, hence two extra calls.
    for (int i = 0; i < kDepth + 2; ++i) levels.Close();
    std::vector<std::string> iLevel = ImportColumn(levels.Gbk(), "LXXM", "iLevel");
    ASSERT_EQ(iLevel.size(), static_cast<size_t>(kDepth));
    // Levels in this table start at 0, so the same depth ends one lower, at 99999.
    EXPECT_EQ(iLevel.back(), "99999");
}

}  // namespace
}  // namespace tovk::import_testing
