#pragma once
// Test support for the import: exchange files built from UTF-8 in the test and a
// readable dump of the temporary tables.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_provider.h"

namespace tovk::import_testing {

using Attrs = std::vector<std::pair<std::string, std::string>>;

// Builds an exchange XML text element by element (UTF-8 in, GBK file out).
class XmlBuilder {
public:
    XmlBuilder& Open(const std::string& name, const Attrs& attrs = {});
    XmlBuilder& Leaf(const std::string& name, const Attrs& attrs = {});
    XmlBuilder& Close();
    // Text placed as it stands (comments, processing instructions).
    XmlBuilder& Raw(const std::string& utf8);
    // The document: declaration (GB2312), CRLF, then the elements.
    std::string Utf8() const;
    std::string Gbk() const;

private:
    std::string body_;
    std::vector<std::string> open_;
};

// The test's host is the shared fake provider: rows per kind ("JBXX", "JZBF", ...,
// as the operation names without "Get").
using testing::FakeHost;
using testing::HostRow;

// A GUID text for host row n of a test ("{00000000-0000-0000-0000-00000000000n}").
std::string HostUid(int n);

// The result of one import.
struct ImportResult {
    bool ok = false;
    std::string error;
    // One line per row of every table, in table order then Handle order:
    // "TABLE Handle PHandle UID | Column=value; ..." where UID is the host's UID as
    // it stands, "NEW" for a new GUID or "NULL"; texts are quoted, doubles in the
    // general number form, NULL as NULL.
    std::vector<std::string> rows;
    std::string log;                // the library log's text (UTF-8)
    std::vector<std::string> newUids;  // every new GUID, to check that they differ
    std::string Dump() const;
    // The rows of one table.
    std::vector<std::string> Table(const std::string& table) const;
};

// Parts of one dumped row: its Handle, PHandle, UID label, and the value of a column
// as dumped (texts keep their quotes).
int32_t HandleOf(const std::string& row);
int32_t PHandleOf(const std::string& row);
std::string UidOf(const std::string& row);
std::string Col(const std::string& row, const std::string& column);
// The UID labels of rows, in order.
std::vector<std::string> Uids(const std::vector<std::string>& rows);

// Imports an exchange file (GBK bytes) into a fresh temporary database in a fresh
// folder. Errors of loading the file are thrown.
ImportResult RunImport(const std::string& gbkXml, FakeHost& host, bool hasBRate = false);
// The same with a file name as given ("" for a blank name).
ImportResult RunImportPath(const std::string& path, FakeHost& host, bool hasBRate = false);

// One column of every row of one table, as dumped, after importing the file (for
// files too large to dump whole).
std::vector<std::string> ImportColumn(const std::string& gbkXml, const std::string& table, const std::string& column);

}  // namespace tovk::import_testing
