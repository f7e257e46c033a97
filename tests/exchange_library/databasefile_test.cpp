// The temporary exchange database: tables, typed inserts with bound values, ordered
// queries, handles and the logged failures.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/base/number.h"
#include "exchange_library/databasefile.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::ReadBytes;
using tovk::testing::TempDir;

namespace {

// A fixed clock makes the stamp in front of each log line predictable: "2024-03-05 09:07:02: ".
LogTime FixedTime() { return {2024, 3, 5, 9, 7, 2}; }

// Despite its name, prefix may stand anywhere in the line, as log lines begin with a time stamp. A
// line counts once even if it holds the text twice.
int CountLines(const std::string& log, std::string_view prefix) {
    int n = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(prefix) != std::string::npos) ++n;
    return n;
}

// A fresh database in its own folder, with its own log. The member order matters: path is built
// from dir, and on destruction db goes first, so the database is closed before the log and the
// folder disappear.
struct Db {
    TempDir dir;
    TLibraryLog log{dir.path().string() + "/", &FixedTime};
    std::string path = (dir / "IOTemp.mdb").string();
    std::unique_ptr<TDataBaseFile> db;

    Db() {
        db = std::make_unique<TDataBaseFile>(path, TDataBaseFile::Mode::Create, log);
        db->CreateTables();
    }
    // A log that was never written has no file and reads as empty text, so tests can compare with
    // "" to show that nothing was logged.
    std::string Log() const { return std::filesystem::exists(log.Path()) ? ReadBytes(log.Path()) : ""; }
    // All rows of a table as "Handle|col=value|..." for the named columns.
    std::vector<std::string> Rows(std::string_view table, std::vector<std::string> cols,
                                  std::optional<int32_t> pHandle = std::nullopt) {
        std::vector<std::string> out;
        for (auto q = db->OpenQuery(table, pHandle); !q->Eof(); q->Next()) {
            // The first column must be the Int Handle; std::get throws for any other type.
            std::string row = FormatInt(std::get<int32_t>(q->Value(0)));
            for (const std::string& c : cols) {
                // The prefix shows the stored type as well as the value: Int 7 gives "i7", Double
                // 0.5 gives "d0.5", and text is quoted, so the text 'NULL' cannot be mistaken for
                // a missing value.
                DbValue v = q->Value(q->FindColumn(c));
                row += "|";
                if (std::holds_alternative<std::monostate>(v)) row += "NULL";
                else if (auto* i = std::get_if<int32_t>(&v)) row += "i" + FormatInt(*i);
                else if (auto* d = std::get_if<double>(&v)) row += "d" + FormatNumber(*d);
                else if (auto* b = std::get_if<bool>(&v)) row += *b ? "true" : "false";
                else row += "'" + std::get<std::string>(v) + "'";
            }
            out.push_back(row);
        }
        return out;
    }
};

}  // namespace

TEST(TempDatabase, StatementsEqualGoldenFile) {
    std::vector<std::string> stmts = TempTableStatements();
    // Must be an assertion that stops the test, because front() and back() below need a list that
    // is not empty.
    ASSERT_EQ(stmts.size(), 60u);
    std::string joined;
    // Each statement ends with a line feed, the last one too, so the golden file must end with one
    // as well. A changed column or a changed order shows up as a difference.
    for (const std::string& s : stmts) joined += s + "\n";
    EXPECT_EQ(joined, ReadBytes(TOVK_SOURCE_DIR "/tests/exchange_library/data/temp_tables.sql"));
    EXPECT_EQ(stmts.front().rfind("Create Table [Project] (", 0), 0u);
    EXPECT_EQ(stmts.back(), "Create Index [SSLGX_PHandle] On [SSLGX](PHandle)");
}

TEST(TempDatabase, CreatesEveryTableAndColumn) {
    Db t;
    EXPECT_EQ(t.Log(), "");  // no statement failed
    for (const TableSchema& s : TempTables()) {
        sqlite3_stmt* st = nullptr;
        std::string sql = "PRAGMA table_info([" + std::string(s.name) + "])";
        ASSERT_EQ(sqlite3_prepare_v2(t.db->Connection(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        std::vector<std::string> cols;
        while (sqlite3_step(st) == SQLITE_ROW) cols.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
        // The counts must agree before the loop below indexes both lists with the same i.
        ASSERT_EQ(cols.size(), s.columns.size()) << s.name;
        for (size_t i = 0; i < cols.size(); ++i) EXPECT_EQ(cols[i], s.columns[i].name) << s.name;
    }
    // A query on a table without rows is at its end at once; Value must not be read before Eof has
    // been checked.
    auto q = t.db->OpenQuery("Project", std::nullopt);
    EXPECT_TRUE(q->Eof());
}

TEST(TempDatabase, InsertConversionsTable) {
    Db t;
    // Columns: Code Varchar(30), Name Varchar(255), Quantity Double, ResourceType Int,
    // ResourceMark Bit (CJHZ).
    struct Case {
        // A default-constructed DbValue is NULL. The first row's quotes, semicolon, backslash and
        // dashes must come back unchanged as plain text.
        DbValue code, quantity, type, mark;
        const char* want;  // row text; a value the column cannot take is NULL
    };
    const std::string tricky = "O'Brien; \"x\" 嘰倈\\|--";
    std::vector<Case> cases = {
        {tricky, 0.5, int32_t{7}, true, "|'O'Brien; \"x\" 嘰倈\\|--'|d0.5|i7|true"},
        {DbValue{}, DbValue{}, DbValue{}, DbValue{}, "|NULL|NULL|NULL|NULL"},
        {"a", std::string(" 12.5 "), std::string("3.5"), std::string("0"), "|'a'|d12.5|i4|false"},
        {"b", std::string(""), std::string("2.5"), std::string("True"), "|'b'|NULL|i2|true"},
        {"c", std::string("abc"), DbValue{}, DbValue{}, "|'c'|NULL|NULL|NULL"},
        {"d", DbValue{}, std::string("1e3"), int32_t{-2}, "|'d'|NULL|i1000|true"},
        {"e", std::string("inf"), DbValue{}, DbValue{}, "|'e'|NULL|NULL|NULL"},
        {"f", DbValue{}, 2147483648.0, std::string("1"), "|'f'|NULL|NULL|true"},
        {"g", DbValue{}, DbValue{}, std::string("yes"), "|'g'|NULL|NULL|NULL"},
        {int32_t{12}, true, -2.5, 0.0, "|'12'|d-1|i-2|false"},
        {2.5e-6, DbValue{}, DbValue{}, DbValue{}, "|'2.5E-6'|NULL|NULL|NULL"},
    };
    // The rules behind the cases: halves round to the even number, so "3.5" gives 4 but "2.5"
    // gives 2, and -2.5 gives -2. A Bit takes any of the non-zero numbers tried as true, true in a
    // Double becomes -1, and number text may have blanks around it or an exponent, so "1e3" gives
    // 1000.
    std::vector<std::string> want;
    for (const Case& c : cases) {
        // Handles rise with each call and queries return rows by Handle, so the results line up
        // with the cases in order.
        int32_t h = t.db->NextHandle();
        const DbValue values[] = {h, int32_t{0}, c.code, c.quantity, c.type, c.mark};
        t.db->InsertRow("CJHZ", "Handle,PHandle,Code,Quantity,ResourceType,ResourceMark", values);
        want.push_back(FormatInt(h) + c.want);
    }
    EXPECT_EQ(t.Rows("CJHZ", {"Code", "Quantity", "ResourceType", "ResourceMark"}), want);
    // One log line per value stored as NULL, naming table, column and value.
    const std::string log = t.Log();
    // The four are abc, inf, 2147483648 and yes. Empty text and NULL also end up as NULL but log
    // nothing, since no value was lost.
    EXPECT_EQ(CountLines(log, "ExcuteSQL: Data type mismatch: "), 4);
    // The stamp must open the log, which pins the full form of a line, date and time included.
    EXPECT_EQ(log.rfind("2024-03-05 09:07:02: ExcuteSQL: ", 0), 0u);
    for (const char* line : {"'abc' cannot be stored in Double column CJHZ.Quantity; stored as NULL",
                             "'inf' cannot be stored in Double column CJHZ.Quantity",
                             "2147483648 cannot be stored in Int column CJHZ.ResourceType",
                             "'yes' cannot be stored in Bit column CJHZ.ResourceMark"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(TempDatabase, LongTextAndGuidAndDuplicateHandle) {
    Db t;
    // SQLite does not enforce the declared length, so 300 characters pass through a Varchar(255)
    // column unshortened. Code that reads the name back cannot count on 255 as an upper limit.
    std::string longName(300, 'N');  // longer than Varchar(255): kept whole
    // The GUID is given in lower case and comes back in upper case below: the insert stores it in
    // one normal form.
    const DbValue r1[] = {int32_t{1}, int32_t{0}, std::string("{0a1b2c3d-0000-4000-8000-00000000abcd}"), longName};
    t.db->InsertRow("JBXX", "Handle,PHandle,UID,Name", r1);
    // A row the database still refuses (a duplicate Handle) fails with a message
    // naming the table.
    const DbValue r2[] = {int32_t{1}, int32_t{0}, DbValue{}, std::string("dup")};
    // A try block is used because the message matters as well as the exception type: it has to
    // name the table.
    try {
        t.db->InsertRow("JBXX", "Handle,PHandle,UID,Name", r2);
        ADD_FAILURE() << "a duplicate Handle was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("临时数据表“JBXX”"), std::string::npos) << e.what();
    }
    // Text that is no GUID does not stop the insert. The row is kept with a NULL UID, so the other
    // columns survive.
    const DbValue r3[] = {int32_t{2}, int32_t{0}, std::string("{not-a-guid}"), std::string("x")};
    t.db->InsertRow("JBXX", "Handle,PHandle,UID,Name", r3);  // the UID is left empty
    const DbValue r4[] = {int32_t{3}, int32_t{0}, std::string(""), std::string("y")};
    t.db->InsertRow("JBXX", "Handle,PHandle,UID,Name", r4);
    EXPECT_EQ(t.Rows("JBXX", {"UID", "Name"}),
              (std::vector<std::string>{"1|'{0A1B2C3D-0000-4000-8000-00000000ABCD}'|'" + longName + "'",
                                        "2|NULL|'x'", "3|NULL|'y'"}));
    // Two lines fit the duplicate Handle and the malformed GUID; a UID given as empty text becomes
    // NULL quietly.
    EXPECT_EQ(CountLines(t.Log(), "ExcuteSQL: "), 2);
}

TEST(TempDatabase, QueryOrderAndParentFilter) {
    Db t;
    // The rows go in out of order, so the ascending result below comes from sorting by Handle, not
    // from insertion order or from the parent.
    const int32_t rows[][2] = {{4, 5}, {2, 0}, {9, 5}, {6, 3}, {1, 0}};
    for (auto& r : rows) {
        const DbValue v[] = {r[0], r[1]};
        t.db->InsertRow("JZBF_DEHL", "Handle,PHandle", v);
    }
    auto handles = [&](std::optional<int32_t> p) {
        std::vector<std::string> out;
        for (const std::string& r : t.Rows("JZBF_DEHL", {"PHandle"}, p)) out.push_back(r);
        return out;
    };
    EXPECT_EQ(handles(std::nullopt), (std::vector<std::string>{"1|i0", "2|i0", "4|i5", "6|i3", "9|i5"}));
    // The filter keeps the rows whose PHandle is 5, that is 4 and 9, still in Handle order.
    EXPECT_EQ(handles(5), (std::vector<std::string>{"4|i5", "9|i5"}));
    // A parent without rows gives an empty result, while an unknown table throws.
    EXPECT_TRUE(handles(7).empty());
    EXPECT_THROW(t.db->OpenQuery("NoSuchTable", std::nullopt), std::runtime_error);
    // Unknown tables and columns are refused without touching SQL.
    const DbValue v[] = {int32_t{10}};
    EXPECT_THROW(t.db->InsertRow("JBXX; Drop Table JBXX", "Handle", v), std::runtime_error);
    EXPECT_THROW(t.db->InsertRow("JBXX", "Handle) Values (1); Drop Table JBXX; --", v), std::runtime_error);
    EXPECT_EQ(CountLines(t.Log(), "ExcuteSQL: "), 2);
    // The table named in both refused statements must still open.
    EXPECT_NO_THROW(t.db->OpenQuery("JBXX", std::nullopt));
}

// A second CreateTables does not throw. Each of the 60 statements fails because its table or index
// is already there, each failure gives one log line, and the stored rows stay.
TEST(TempDatabase, CreatingTablesTwiceLogsEachStatementAndKeepsData) {
    Db t;
    const DbValue v[] = {int32_t{1}, int32_t{0}, std::string("keep")};
    t.db->InsertRow("SSLGX", "Handle,PHandle,Name", v);
    t.db->CreateTables();
    EXPECT_EQ(CountLines(t.Log(), "ExcuteSQL: "), 60);
    EXPECT_EQ(t.Rows("SSLGX", {"Name"}), (std::vector<std::string>{"1|'keep'"}));
}

TEST(TempDatabase, HandlesCommitAndReopen) {
    Db t;
    EXPECT_EQ(t.db->NextHandle(), 1);
    EXPECT_EQ(t.db->NextHandle(), 2);
    const DbValue v[] = {int32_t{2}, int32_t{0}, std::string("甲")};
    t.db->InsertRow("GCHZ", "Handle,PHandle,Name", v);
    // Destroying the object writes the data out, so this has to come before the second open, which
    // could otherwise miss the row.
    t.db.reset();  // commits
    TDataBaseFile server(t.path, TDataBaseFile::Mode::OpenExisting, t.log);
    // The counter belongs to the object and starts at 1 again, although the file already holds
    // Handle 2. Handles drawn after a reopen can therefore collide with stored rows.
    EXPECT_EQ(server.NextHandle(), 1);
    auto q = server.OpenQuery("GCHZ", 0);
    ASSERT_FALSE(q->Eof());
    // The column was created as Name and is found as name, so the lookup ignores case.
    EXPECT_EQ(std::get<std::string>(q->Value(q->FindColumn("name"))), "甲");
}

TEST(TempDatabase, OpenFailures) {
    TempDir dir;
    TLibraryLog log(dir.path().string(), &FixedTime);
    // The server's open never creates the file.
    EXPECT_THROW(TDataBaseFile((dir / "IOTemp.mdb").string(), TDataBaseFile::Mode::OpenExisting, log),
                 std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "IOTemp.mdb"));
    // A failed OpenExisting is reported by the exception alone; unlike a failed Create, it leaves
    // no log line.
    EXPECT_FALSE(std::filesystem::exists(log.Path()));
    // The import's open of a path that cannot be created logs "CreateDB" + message.
    EXPECT_THROW(TDataBaseFile((dir / "missing" / "IOTemp.mdb").string(), TDataBaseFile::Mode::Create, log),
                 std::runtime_error);
    // A folder now occupies the database's name, which gives Create a second way to fail after the
    // missing parent folder above.
    std::filesystem::create_directory(dir / "IOTemp.mdb");
    EXPECT_THROW(TDataBaseFile((dir / "IOTemp.mdb").string(), TDataBaseFile::Mode::Create, log), std::runtime_error);
    std::string text = ReadBytes(log.Path());
    EXPECT_EQ(CountLines(text, ": CreateDB"), 2);
    EXPECT_EQ(CountLines(text, ": CreateDB "), 0);  // no separator after CreateDB
    // A file that is not a database.
    tovk::testing::WriteBytes(dir / "junk.mdb", "Standard Jet DB junk bytes");
    // SQLite can open a junk file without complaint, as it reads the header on first access. The
    // constructor must therefore touch the content itself to fail here and not at the first query.
    EXPECT_THROW(TDataBaseFile((dir / "junk.mdb").string(), TDataBaseFile::Mode::OpenExisting, log),
                 std::runtime_error);
}

namespace {
// For a statement event SQLite passes the SQL text with its placeholders unfilled in x, and ctx is
// the vector given at registration. The text is copied because the pointer belongs to SQLite.
int TraceSpy(unsigned type, void* ctx, void* /*p*/, void* x) {
    if (type == SQLITE_TRACE_STMT) static_cast<std::vector<std::string>*>(ctx)->push_back(static_cast<const char*>(x));
    return 0;
}
}  // namespace

TEST(TempDatabase, StatementsCarryNoValues) {
    Db t;
    std::vector<std::string> seen;
    sqlite3_trace_v2(t.db->Connection(), SQLITE_TRACE_STMT, &TraceSpy, &seen);
    const DbValue v[] = {int32_t{4242}, int32_t{0}, std::string("O'Brien"), std::string("'); Drop Table FDJ; --"),
                         std::string("12.75")};
    t.db->InsertRow("FDJ", "Handle,PHandle,Code,Name,Total", v);
    // The result is dropped, yet the query is still traced. SQLite reports a statement when it
    // starts to run, so OpenQuery has already taken its first step.
    t.db->OpenQuery("FDJ", 31337);
    // Tracing is switched off before Rows runs below; its query would otherwise be added to seen.
    sqlite3_trace_v2(t.db->Connection(), 0, nullptr, nullptr);
    // One entry for the insert and one for the query. Without this count the loop below would pass
    // on an empty list.
    ASSERT_EQ(seen.size(), 2u);
    for (const std::string& s : seen)
        for (const char* value : {"4242", "Brien", "Drop", "12.75", "31337"})
            EXPECT_EQ(s.find(value), std::string::npos) << s;
    // The SQL fragment is stored as ordinary text, and the text "12.75" arrives in the Double
    // column as a number.
    EXPECT_EQ(t.Rows("FDJ", {"Name", "Total"}), (std::vector<std::string>{"4242|''); Drop Table FDJ; --'|d12.75"}));
}
