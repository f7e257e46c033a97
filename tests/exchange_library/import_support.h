#pragma once
// Test support for the import: exchange files built from UTF-8 in the test, a fake
// host provider with canned rows, and a readable dump of the temporary tables.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exchange_interfaces/exchange.h"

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

// The five escapes of attribute values.
std::string EscapeXml(const std::string& s);

// A host with canned rows per kind ("JBXX", "JZBF", ..., as the operation names
// without "Get"). Each row is a list of field name and text value; the values are
// set with the data set's text conversions. ThrowAt makes one kind's operation
// throw.
class FakeProvider final : public IDataProvider {
public:
    using Row = std::vector<std::pair<std::string, std::string>>;

    void AddRow(const std::string& kind, Row row) { rows_[kind].push_back(std::move(row)); }
    void ThrowAt(const std::string& kind) { throwAt_ = kind; }
    const std::vector<Row>& Rows(const std::string& kind) const {
        static const std::vector<Row> none;
        auto it = rows_.find(kind);
        return it == rows_.end() ? none : it->second;
    }
    // Kinds asked, in order.
    const std::vector<std::string>& Calls() const { return calls_; }
    // Every UID text the host handed out (to label matched rows in dumps).
    std::set<std::string> Uids() const;

    int32_t QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override { return --refs_; }
    uint32_t Refs() const { return refs_; }

    int32_t Reserved1(int32_t, IDataSet*) override { return 0; }
    int32_t Reserved2(int32_t, IDataSet*) override { return 0; }
    int32_t GetJBXX(int32_t, IDataSet* ds) override { return Fill("JBXX", ds); }
    int32_t GetJZBF(int32_t, IDataSet* ds) override { return Fill("JZBF", ds); }
    int32_t GetJZBF_DEHL(int32_t, IDataSet*) override { return 0; }
    int32_t GetJZBF_DEQF(int32_t, IDataSet*) override { return 0; }
    int32_t GetJDBF(int32_t, IDataSet* ds) override { return Fill("JDBF", ds); }
    int32_t GetJDBF_DEHL(int32_t, IDataSet*) override { return 0; }
    int32_t GetJDBF_DEQF(int32_t, IDataSet*) override { return 0; }
    int32_t GetJSBF(int32_t, IDataSet* ds) override { return Fill("JSBF", ds); }
    int32_t GetJSBF_DEHL(int32_t, IDataSet*) override { return 0; }
    int32_t GetJSBF_DEQF(int32_t, IDataSet*) override { return 0; }
    int32_t GetCSXM(int32_t, IDataSet* ds) override { return Fill("CSXM", ds); }
    int32_t GetCSXM_DEHL(int32_t, IDataSet*) override { return 0; }
    int32_t GetCSXM_DEQF(int32_t, IDataSet*) override { return 0; }
    int32_t GetQTXM(int32_t, IDataSet* ds) override { return Fill("QTXM", ds); }
    int32_t GetLXXM(int32_t, IDataSet* ds) override { return Fill("LXXM", ds); }
    int32_t GetGCHZ(int32_t, IDataSet* ds) override { return Fill("GCHZ", ds); }
    int32_t GetZYCL(int32_t, IDataSet* ds) override { return Fill("ZYCL", ds); }
    int32_t GetCJHZ(int32_t, IDataSet* ds) override { return Fill("CJHZ", ds); }
    int32_t GetJGCL(int32_t, IDataSet* ds) override { return Fill("JGCL", ds); }
    int32_t GetJGJX(int32_t, IDataSet* ds) override { return Fill("JGJX", ds); }
    int32_t GetPHB(int32_t, IDataSet* ds) override { return Fill("PHB", ds); }
    int32_t GetJXTB(int32_t, IDataSet* ds) override { return Fill("JXTB", ds); }
    int32_t GetFDJ(int32_t, IDataSet* ds) override { return Fill("FDJ", ds); }
    int32_t GetSDJ(int32_t, IDataSet* ds) override { return Fill("SDJ", ds); }
    int32_t GetDDJ(int32_t, IDataSet* ds) override { return Fill("DDJ", ds); }
    int32_t GetSSL(int32_t, IDataSet* ds) override { return Fill("SSL", ds); }
    int32_t GetSSLGX(int32_t, IDataSet* ds) override { return Fill("SSLGX", ds); }

private:
    int32_t Fill(const std::string& kind, IDataSet* ds);

    std::map<std::string, std::vector<Row>> rows_;
    std::string throwAt_;
    std::vector<std::string> calls_;
    uint32_t refs_ = 0;
};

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
ImportResult RunImport(const std::string& gbkXml, FakeProvider& host, bool hasBRate = false);
// The same with a file name as given ("" for a blank name).
ImportResult RunImportPath(const std::string& path, FakeProvider& host, bool hasBRate = false);

// One column of every row of one table, as dumped, after importing the file (for
// files too large to dump whole).
std::vector<std::string> ImportColumn(const std::string& gbkXml, const std::string& table, const std::string& column);

}  // namespace tovk::import_testing
