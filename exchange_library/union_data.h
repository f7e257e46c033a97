#pragma once
// The import driver: turns one exchange XML file into rows of the temporary
// database, kind by kind, giving every row a Handle, a PHandle and a UID.
//
// For the matched kinds the host's own rows are read once through IDataProvider and
// indexed by key; an imported row takes the UID of the first host row with its key
// that no earlier row of the kind has taken, else a new GUID. The document is walked
// without recursion, so arbitrarily deep files cannot exhaust the stack.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange_library/yqxml.h"

#include "exchange_interfaces/exchange.h"
#include "exchange_interfaces/refcounted.h"
#include "exchange_library/union_host.h"
#include "exchange_library/union_rows.h"

namespace tovk {

class TDataBaseFile;
class TLibraryLog;
class TYQFileRW;

namespace import {
struct BillFamily;
struct FlatKind;
struct HostMatch;
struct LevelledKind;
struct NormLookups;
}  // namespace import

class TXMLUnionData {
public:
    // Keeps the database (not owned) and a reference to the provider, and loads the
    // exchange file (a blank name gives an empty document). A file that cannot be
    // read or is not well-formed XML throws std::runtime_error.
    // Run's error line goes to log.
    TXMLUnionData(TDataBaseFile& database, std::string_view fileName, IDataProvider* provider, bool hasBRate,
                  const TLibraryLog& log);
    ~TXMLUnionData();
    TXMLUnionData(const TXMLUnionData&) = delete;
    TXMLUnionData& operator=(const TXMLUnionData&) = delete;

    // Imports every kind in its fixed order: basic information, the four bill parts,
    // the levelled tables, then the resource and price tables. The first error ends
    // the run: it is logged as "Union: " + message, the remaining kinds are skipped,
    // and Run returns false with the message in *error.
    bool Run(std::string* error = nullptr);

private:
    // The importers take the parent handle passed to the host and the PHandle of the
    // rows they write at top level (Run passes 0 and 0). Each kind is one entry of a
    // table that gives its temporary table, where its rows stand in the file and how
    // they are matched to the host's rows.
    void ImportJBXX(int32_t parentHandle, int32_t pHandle);
    // Every kind of a group, in order: the four bill parts (JZBF, JDBF, JSBF, CSXM),
    // the levelled tables (QTXM, LXXM, GCHZ), the resource and price tables (ZYCL ..
    // SSLGX).
    void ImportBills(int32_t parentHandle, int32_t pHandle);
    void ImportLevelledTables(int32_t parentHandle, int32_t pHandle);
    void ImportResources(int32_t parentHandle, int32_t pHandle);

    void ImportBill(const import::BillFamily& family, int32_t parentHandle, int32_t pHandle);
    void ImportNorm(const import::BillFamily& family, int32_t deid, int32_t billHandle);
    import::NormLookups& Norms();
    void ImportLevelled(const import::LevelledKind& kind, int32_t parentHandle, int32_t pHandle);
    // Plain kinds: every direct child of the kind's container is a row.
    void ImportFlat(const import::FlatKind& kind, int32_t parentHandle, int32_t pHandle);

    // The host's rows of a matched kind indexed by its key; no rows for a kind that is
    // not matched.
    import::HostKeys MatchHost(const import::HostMatch& match, int32_t parentHandle);
    // The UID of the host row the key takes (when it is a valid GUID, else NULL), or a
    // new GUID when the key takes none.
    std::string UidFor(import::HostKeys& keys, std::string_view key);

    // Writes one row: takes the next handle, sets Handle, PHandle and UID (NULL when
    // uid is empty) and inserts. Returns the handle.
    int32_t WriteRow(const import::TableLayout& layout, int32_t pHandle, std::string uid,
                     std::vector<import::Cell>& row);
    std::string NewGuidText();

    TDataBaseFile& db_;
    const TLibraryLog& log_;
    RefPtr<IDataProvider> provider_;
    std::unique_ptr<TYQFileRW> reader_;
    bool hasBRate_;
    std::unique_ptr<import::NormLookups> norms_;
    std::vector<Guid> guidPool_;
    size_t guidNext_ = 0;
};

}  // namespace tovk
