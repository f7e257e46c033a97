// The imported-rows server: rows by table and parent in Handle order, copied by the
// caller's field names and typed by the schema; errors that keep earlier records;
// reference counting that deletes the temporary database with the last release.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/memdata/memdataset.h"
#include "exchange_library/databasefile.h"
#include "exchange_library/exterior.h"
#include "tests/support/odd_data_set.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::OddDataSet;
using tovk::testing::TempDir;

namespace {

// Each text is 38 characters with its braces (32 digits, 4 hyphens, 2 braces), which is the width
// of the UID field the first test declares.
const std::string kUid1 = "{11111111-2222-3333-4444-555555555555}";
const std::string kUid2 = "{AAAAAAAA-2222-3333-4444-555555555555}";

// Builds a small database in a temporary folder and a server on top of it. Member order matters:
// dir comes first because log and path are initialised from it. The destructor body releases the
// server before any member is destroyed, so the folder and the log still exist at that moment.
struct Server {
    TempDir dir;
    TLibraryLog log{dir.path().string() + "/"};
    std::string path = (dir / "IOTemp.mdb").string();
    // Holds the fixture's one reference, or null after a test has given that reference back
    // itself.
    TXMLExterior* server = nullptr;

    Server() {
        {
            // db lives only in this block, so the writing object is gone before the server is
            // built on the same path.
            TDataBaseFile db(path, TDataBaseFile::Mode::Create, log);
            db.CreateTables();
            // The values must stand in the order of the names in fields, as the two are paired by
            // position.
            auto row = [&](const char* table, std::vector<DbValue> values, const char* fields) {
                db.InsertRow(table, fields, values);
            };
            const char* jbxx = "Handle,PHandle,UID,OrdCode,Name,Variable";
            // Handle 9 goes in before 3, so a result in Handle order cannot be mistaken for
            // insertion order. The parents are 0 and 7, which lets a call with parent 99 show that
            // no filter applies.
            row("JBXX", {9, 0, kUid2, std::string("two"), std::string("second"), std::string("V2")}, jbxx);
            row("JBXX", {3, 7, kUid1, std::string("1"), std::string("first"), std::string("V1")}, jbxx);
            const char* dehl = "Handle,PHandle,UID,Code,Quantity";
            // Two rows belong to parent 5 and one to parent 6, again out of Handle order: 12, 10,
            // 11. A std::monostate stands for a NULL value, so row 11 has no quantity.
            row("JZBF_DEHL", {12, 5, std::monostate{}, std::string("c12"), 1.5}, dehl);
            row("JZBF_DEHL", {10, 6, std::monostate{}, std::string("c10"), 2.5}, dehl);
            row("JZBF_DEHL", {11, 5, std::monostate{}, std::string("c11"), std::monostate{}}, dehl);
            row("JZBF", {20, 0, kUid1, std::string("8"), true, 7, 2.75, std::string("名称")},
                "Handle,PHandle,UID,Type,Mainflag,DEID,Total,Name");
        }
        server = new TXMLExterior(path, log);
        // A new server counts no references. This call makes the count 1, on which the figures in
        // the release test rest.
        server->AddRef();
    }
    ~Server() {
        if (server) server->Release();
    }
};

// Reads one field of each record as text. A null becomes the word NULL, so it stays distinct from
// an empty string. The field must exist in the set, as the index is used unchecked.
std::vector<std::string> Column(const MemDataSet& ds, const char* field) {
    std::vector<std::string> out;
    int32_t f = ds.FieldIndex(field);
    for (int32_t r = 0; r < ds.RecordCount(); ++r) out.push_back(ds.IsNull(r, f) ? "NULL" : ds.AsText(r, f));
    return out;
}

}  // namespace

TEST(ImportedRowsServer, CopiesOnlyTheCallersFieldsInHandleOrderAndSkipsRecid) {
    Server s;
    MemDataSet ds;
    // RECID is passed over and stays null, whereas an unknown name such as Bogus in a later test
    // makes the whole operation fail.
    ds.AddField("RECID", DataFieldType::Integer);
    ds.AddField("handle", DataFieldType::Integer);  // names match without regard to case
    ds.AddField("UID", DataFieldType::String, 38);
    ds.AddField("Name", DataFieldType::String, 255);
    ds.Open();
    // JBXX takes no filter: PHandle 99 still gives every row.
    EXPECT_EQ(s.server->GetJBXX(99, &ds), 0);
    EXPECT_EQ(Column(ds, "handle"), (std::vector<std::string>{"3", "9"}));
    EXPECT_EQ(Column(ds, "UID"), (std::vector<std::string>{kUid1, kUid2}));
    EXPECT_EQ(Column(ds, "Name"), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Column(ds, "RECID"), (std::vector<std::string>{"NULL", "NULL"}));
}

TEST(ImportedRowsServer, FiltersByParentAndTypesValuesByTheSchema) {
    Server s;
    MemDataSet ds;
    ds.AddField("Handle", DataFieldType::Integer);
    ds.AddField("Code", DataFieldType::String, 30);
    ds.AddField("Quantity", DataFieldType::Float);
    ds.Open();
    EXPECT_EQ(s.server->GetJZBF_DEHL(5, &ds), 0);
    // Rows 12 and 11 have parent 5 and come back sorted; row 10 belongs to parent 6 and is left
    // out.
    EXPECT_EQ(Column(ds, "Handle"), (std::vector<std::string>{"11", "12"}));
    EXPECT_EQ(Column(ds, "Quantity"), (std::vector<std::string>{"NULL", "1.5"}));
    EXPECT_EQ(s.server->GetJZBF_DEHL(77, &ds), 0);  // no rows: the set is unchanged
    // The two records from the earlier call are still there, so a read does not clear the set
    // first.
    EXPECT_EQ(ds.RecordCount(), 2);

    MemDataSet bill;
    bill.AddField("Mainflag", DataFieldType::Boolean);
    bill.AddField("DEID", DataFieldType::Integer);
    bill.AddField("Total", DataFieldType::Float);
    bill.AddField("Name", DataFieldType::Memo);
    bill.AddField("Type", DataFieldType::String, 20);
    // The inserted bill row gives no Remark. The column exists, so the result is a null field and
    // not an error.
    bill.AddField("Remark", DataFieldType::String, 20);
    bill.Open();
    EXPECT_EQ(s.server->GetJZBF(0, &bill), 0);
    ASSERT_EQ(bill.RecordCount(), 1);
    EXPECT_TRUE(bill.AsBool(0, 0));
    EXPECT_EQ(bill.AsInt(0, 1), 7);
    EXPECT_EQ(bill.AsFloat(0, 2), 2.75);
    EXPECT_EQ(bill.AsText(0, 3), "名称");
    // Type holds text in the table, so the digit arrives as a string, while DEID arrives as a
    // number.
    EXPECT_EQ(bill.AsText(0, 4), "8");
    EXPECT_TRUE(bill.IsNull(0, 5));
}

TEST(ImportedRowsServer, GetProjectLeavesTheSetUnchanged) {
    Server s;
    MemDataSet ds;
    ds.AddField("Handle", DataFieldType::Integer);
    ds.Open();
    // One record is posted beforehand so that both clearing the set and appending to it would
    // change the count from 1.
    ds.Append();
    ds.Post();
    EXPECT_EQ(s.server->GetProject(&ds), 0);
    EXPECT_EQ(ds.RecordCount(), 1);
}

// A failed operation returns its status and keeps its reason; nothing is thrown.
TEST(ImportedRowsServer, ErrorsCancelTheHalfRecordAndKeepThoseBefore) {
    Server s;
    I_Exterior& server = *s.server;
    {
        // A field the table has no column for.
        MemDataSet ds;
        ds.AddField("Handle", DataFieldType::Integer);
        ds.AddField("Bogus", DataFieldType::String, 10);
        ds.Open();
        // This record stands for earlier work of the caller, which the failing call must leave in
        // place.
        ds.Append();
        ds.Post();
        EXPECT_EQ(server.GetJBXX(0, &ds), kExteriorFailed);
        EXPECT_EQ(LastErrorText(server), "导入的数据表“JBXX”中没有字段“Bogus”");
        EXPECT_EQ(ds.RecordCount(), 1);
        EXPECT_FALSE(ds.Post());  // nothing is being appended
    }
    {
        // A value the field refuses, on the second row: the first row stays.
        MemDataSet ds;
        // In Handle order row 3 comes first with the text 1, which fits an Integer field. Row 9
        // holds the text two, which does not, so the failure comes after one record has been
        // posted.
        ds.AddField("OrdCode", DataFieldType::Integer);
        ds.Open();
        EXPECT_EQ(server.GetJBXX(0, &ds), kExteriorFailed);
        EXPECT_EQ(LastErrorText(server), "导入的数据表“JBXX”第 9 行的值不能放入字段“OrdCode”");
        EXPECT_EQ(Column(ds, "OrdCode"), (std::vector<std::string>{"1"}));
        // Post answers false because the half-filled record for row 9 was cancelled and no append
        // is open.
        EXPECT_FALSE(ds.Post());
    }
    {
        MemDataSet closed;
        closed.AddField("Handle", DataFieldType::Integer);
        EXPECT_EQ(server.GetJBXX(0, &closed), kExteriorFailed);
        // No row was ever inserted into SSLGX, so the failure shows that the open check does not
        // depend on there being rows to copy.
        EXPECT_EQ(server.GetSSLGX(0, &closed), kExteriorFailed);  // even for an empty table
        EXPECT_EQ(LastErrorText(server), "读取导入的数据时数据集没有打开");
        // A null data set gets the same reason as a closed one.
        EXPECT_EQ(server.GetProject(nullptr), kExteriorFailed);
        EXPECT_EQ(LastErrorText(server), "读取导入的数据时数据集没有打开");
    }
    // The reason goes with the next operation that succeeds.
    MemDataSet ok;
    ok.AddField("Handle", DataFieldType::Integer);
    ok.Open();
    EXPECT_EQ(server.GetJBXX(0, &ok), kExteriorOk);
    // With nothing to report, a null buffer of size 0 is accepted and the answer is length 0.
    EXPECT_EQ(server.LastError(nullptr, 0), 0);
    EXPECT_EQ(LastErrorText(server), "");
}

// The caller's data set refuses a record or throws from a setter: the operation
// still answers with a status and a reason.
TEST(ImportedRowsServer, AnOddDataSetGivesAStatusNotAnException) {
    Server s;
    struct Case {
        OddDataSet::Fault fault;
        const char* reason;
    };
    // A refused append is reported like a closed set, ThrowError passes on its own text, and
    // ThrowOther is replaced by a fixed reason.
    const Case cases[] = {
        {OddDataSet::Fault::RefuseAppend, "读取导入的数据时数据集没有打开"},
        {OddDataSet::Fault::ThrowError, "odd data set"},
        {OddDataSet::Fault::ThrowOther, "读取导入的数据时发生未知错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        OddDataSet ds(c.fault);
        ds.set.AddField("Name", DataFieldType::String, 20);
        ds.set.Open();
        EXPECT_EQ(s.server->GetJBXX(0, &ds), kExteriorFailed);
        EXPECT_EQ(LastErrorText(*s.server), c.reason);
        // None of the three faults may leave a record behind, complete or partial.
        EXPECT_EQ(ds.set.RecordCount(), 0);
    }
}

// LastError copies what fits and always answers the reason's whole length.
TEST(ImportedRowsServer, LastErrorFillsTheCallersBuffer) {
    Server s;
    MemDataSet closed;
    ASSERT_EQ(s.server->GetJBXX(0, &closed), kExteriorFailed);
    const std::string reason = "读取导入的数据时数据集没有打开";
    // The length is in bytes without the terminating zero: 15 characters of three UTF-8 bytes give
    // 45.
    const auto length = static_cast<int32_t>(reason.size());
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(s.server->LastError(buf, 0), length);
    EXPECT_EQ(buf[0], 'x');  // nothing written without room
    // Room for 7 bytes means 6 of text and a terminating zero, here exactly two whole characters.
    // The eighth byte lies outside the stated size and must keep its x.
    EXPECT_EQ(s.server->LastError(buf, 7), length);
    EXPECT_EQ(std::string(buf), reason.substr(0, 6));
    EXPECT_EQ(buf[7], 'x');
    // One byte more than the text is just enough for the whole reason and its terminator.
    std::vector<char> whole(reason.size() + 1, 'x');
    EXPECT_EQ(s.server->LastError(whole.data(), static_cast<int32_t>(whole.size())), length);
    EXPECT_EQ(std::string(whole.data()), reason);
}

TEST(ImportedRowsServer, TheLastReleaseDeletesTheDatabase) {
    Server s;
    // The fixture holds one reference and each successful QueryInterface below adds another, which
    // makes three.
    void* p = nullptr;
    ASSERT_EQ(s.server->QueryInterface(IID_I_Exterior, &p), S_OK_);
    EXPECT_EQ(p, static_cast<I_Exterior*>(s.server));
    void* unknown = nullptr;
    ASSERT_EQ(s.server->QueryInterface(IID_IUnknown, &unknown), S_OK_);
    // Starts as a non-null pointer so the test can see that a refused interface sets it to null.
    void* other = &p;
    EXPECT_EQ(s.server->QueryInterface(IID_IDataProvider, &other), E_NOINTERFACE_);
    EXPECT_EQ(other, nullptr);
    // Three references now: each release but the last keeps the file.
    EXPECT_EQ(s.server->Release(), 2u);
    EXPECT_EQ(s.server->Release(), 1u);
    EXPECT_TRUE(std::filesystem::exists(s.path));
    s.server->Release();
    // The object is gone after the last release. Without this the fixture's destructor would
    // release it a second time.
    s.server = nullptr;
    EXPECT_FALSE(std::filesystem::exists(s.path));
}

TEST(ImportedRowsServer, AMissingDatabaseFailsTheServer) {
    TempDir dir;
    TLibraryLog log(dir.path().string() + "/");
    // The folder exists and only the database file is absent. The constructor throws inside new,
    // which frees the memory itself, so nothing has to be released.
    EXPECT_THROW(new TXMLExterior((dir / "IOTemp.mdb").string(), log), std::runtime_error);
}
