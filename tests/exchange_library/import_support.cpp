/*
 * Builds exchange XML for the tests and turns the database an import leaves behind into text lines
 * that are easy to compare. XmlBuilder collects UTF-8 and converts it to GBK; RunImport saves such
 * bytes and passes the path to RunImportPath, which creates the tables, runs the import and dumps
 * each table of TempTables(). HandleOf, PHandleOf, UidOf and Col take single values back out of a
 * dumped line, so they depend on the exact spaces and punctuation RunImportPath writes.
 */
#include "tests/exchange_library/import_support.h"

#include <stdexcept>

#include "data/base/gbk.h"
#include "data/base/number.h"
#include "exchange_library/databasefile.h"
#include "exchange_library/librarylog.h"
#include "exchange_library/tempschema.h"
#include "exchange_library/union_data.h"
#include "exchange_library/yqxml.h"
#include "tests/support/temp_dir.h"

namespace tovk::import_testing {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

namespace {
// Leaves the tag without its closing bracket, so that Open can end it with ">" and Leaf with "/>".
// Only the values are escaped; names go in as given.
std::string StartTag(const std::string& name, const Attrs& attrs) {
    std::string s = "<" + name;
    for (const auto& [k, v] : attrs) {
        s += " " + k + "=\"";
        AppendXmlEscaped(s, v);
        s += "\"";
    }
    return s;
}
}  // namespace

XmlBuilder& XmlBuilder::Open(const std::string& name, const Attrs& attrs) {
    body_ += StartTag(name, attrs) + ">\r\n";
    open_.push_back(name);
    return *this;
}

XmlBuilder& XmlBuilder::Leaf(const std::string& name, const Attrs& attrs) {
    body_ += StartTag(name, attrs) + "/>\r\n";
    return *this;
}

// Needs an element still open, since back() and pop_back() on an empty vector are undefined.
XmlBuilder& XmlBuilder::Close() {
    body_ += "</" + open_.back() + ">\r\n";
    open_.pop_back();
    return *this;
}

XmlBuilder& XmlBuilder::Raw(const std::string& utf8) {
    body_ += utf8;
    return *this;
}

std::string XmlBuilder::Utf8() const {
    if (!open_.empty()) throw std::logic_error("XmlBuilder: element left open: " + open_.back());
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n" + body_;
}

std::string XmlBuilder::Gbk() const {
    bool lossy = false;
    std::string gbk = Utf8ToGbk(Utf8(), &lossy);
    // A test must not run on text in which characters were replaced unnoticed, so a lossy
    // conversion stops it here.
    if (lossy) throw std::logic_error("XmlBuilder: text GBK cannot hold");
    return gbk;
}

std::string HostUid(int n) {
    std::string digits = FormatInt(n);
    // Pads the last group to 12 characters: 12 gives ten zeros and "12". An int takes at most 11
    // characters, so the count of zeros stays positive.
    return "{00000000-0000-0000-0000-" + std::string(12 - digits.size(), '0') + digits + "}";
}

namespace {

bool IsNewGuid(const std::string& uid) {
    // Generated GUIDs are version 4: the third group starts with '4'. The GUIDs of
    // the tests' hosts and files use "0000" there.
    return uid.size() == 38 && uid[15] == '4';
}

std::string FormatValue(const DbValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return "NULL";
    if (auto* i = std::get_if<int32_t>(&v)) return FormatInt(*i);
    if (auto* d = std::get_if<double>(&v)) return FormatNumber(*d);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    return "'" + std::get<std::string>(v) + "'";
}

}  // namespace

std::string ImportResult::Dump() const {
    std::string s;
    for (const std::string& r : rows) s += r + "\n";
    return s;
}

// The space after the name is part of the comparison, so "JZBF" does not also pick up the rows of
// "JZBF_DEHL".
std::vector<std::string> ImportResult::Table(const std::string& table) const {
    std::vector<std::string> out;
    for (const std::string& r : rows)
        if (r.compare(0, table.size() + 1, table + " ") == 0) out.push_back(r);
    return out;
}

namespace {
// Stops after table, Handle, PHandle and UID, because the column values behind them may contain
// spaces themselves.
std::vector<std::string> Tokens(const std::string& row) {
    std::vector<std::string> t;
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t sp = row.find(' ', start);
        t.push_back(row.substr(start, sp - start));
        start = sp + 1;
    }
    return t;
}
}  // namespace

int32_t HandleOf(const std::string& row) { return *ParseInt32(Tokens(row)[1]); }
int32_t PHandleOf(const std::string& row) { return *ParseInt32(Tokens(row)[2]); }
std::string UidOf(const std::string& row) { return Tokens(row)[3]; }

std::string Col(const std::string& row, const std::string& column) {
    std::string key = " " + column + "=";
    // Searching from " |" skips the row's head, and the space and "=" in the key keep "Name" from
    // matching the end of a longer column name.
    size_t at = row.find(key, row.find(" |"));
    if (at == std::string::npos) return "<no column " + column + ">";
    at += key.size();
    size_t end = row.find(';', at);
    // A text may contain semicolons, so it ends at the quote followed by one. The search starts
    // behind the opening quote, or the text ';a' would end at once; the + 1 keeps the closing
    // quote.
    if (row[at] == '\'') end = row.find("';", at + 1) + 1;
    return row.substr(at, end - at);
}

std::vector<std::string> Uids(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const std::string& r : rows) out.push_back(UidOf(r));
    return out;
}

ImportResult RunImport(const std::string& gbkXml, FakeHost& host, bool hasBRate) {
    TempDir dir;
    WriteBytes(dir / "in.xml", gbkXml);
    return RunImportPath((dir / "in.xml").string(), host, hasBRate);
}

// Uses a host of its own with no rows set and throws when the import fails, so the caller gets
// values only from a successful run.
std::vector<std::string> ImportColumn(const std::string& gbkXml, const std::string& table, const std::string& column) {
    TempDir dir;
    WriteBytes(dir / "in.xml", gbkXml);
    TLibraryLog log(dir.path().string());
    TDataBaseFile db((dir / "IOTemp.mdb").string(), TDataBaseFile::Mode::Create, log);
    db.CreateTables();
    FakeHost host;
    TXMLUnionData union_(db, (dir / "in.xml").string(), &host, false, log);
    if (!union_.Run()) throw std::runtime_error("import failed");
    std::vector<std::string> values;
    auto q = db.OpenQuery(table, std::nullopt);
    int c = q->FindColumn(column);
    for (; !q->Eof(); q->Next()) values.push_back(FormatValue(q->Value(c)));
    return values;
}

ImportResult RunImportPath(const std::string& xmlPath, FakeHost& host, bool hasBRate) {
    TempDir folder;
    TLibraryLog log(folder.path().string());
    ImportResult result;
    {
        // The inner block destroys db before the log is read and before folder goes away.
        TDataBaseFile db((folder / "IOTemp.mdb").string(), TDataBaseFile::Mode::Create, log);
        db.CreateTables();
        {
            TXMLUnionData union_(db, xmlPath, &host, hasBRate, log);
            result.ok = union_.Run(&result.error);
        }
        // The tables are dumped whether or not Run succeeded, so a test can also look at what a
        // failed import left.
        for (const TableSchema& t : TempTables()) {
            auto q = db.OpenQuery(t.name, std::nullopt);
            for (; !q->Eof(); q->Next()) {
                std::string line = std::string(t.name) + " " + FormatValue(q->Value(0)) + " " +
                                   FormatValue(q->Value(1)) + " ";
                DbValue uid = q->Value(2);
                if (auto* s = std::get_if<std::string>(&uid)) {
                    // New GUIDs differ from run to run; the fixed label keeps the dump repeatable
                    // while newUids keeps the real values.
                    if (IsNewGuid(*s)) {
                        line += "NEW";
                        result.newUids.push_back(*s);
                    } else {
                        line += *s;
                    }
                } else {
                    line += "NULL";
                }
                line += " |";
                // Columns 0 to 2 are already in the row's head. The names come from the schema and
                // the values from the query, so both must have the same column order.
                for (int c = 3; c < q->ColumnCount(); ++c)
                    line += std::string(" ") + t.columns[c].name + "=" + FormatValue(q->Value(c)) + ";";
                result.rows.push_back(line);
            }
        }
    }
    if (std::filesystem::exists(log.Path())) result.log = GbkToUtf8(ReadBytes(log.Path()));
    return result;
}

}  // namespace tovk::import_testing
