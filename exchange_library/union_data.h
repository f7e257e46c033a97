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
#include "exchange_library/union_rows.h"

namespace tovk {

class TDataBaseFile;
class TLibraryLog;
class TYQFileRW;

namespace import {
struct BillFamily;
class HostKeys;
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

    // Runs the 21 importers in their fixed order. The first error ends the run: it is
    // logged as "Union: " + message, the remaining importers are skipped, and Run
    // returns false with the message in *error.
    bool Run(std::string* error = nullptr);

    // The importers; each takes the parent handle passed to the host and the PHandle
    // of the rows it writes at top level (Run passes 0 and 0).
    void ImportJBXX(int32_t parentHandle, int32_t pHandle);
    void ImportJZBF(int32_t parentHandle, int32_t pHandle);
    void ImportJDBF(int32_t parentHandle, int32_t pHandle);
    void ImportJSBF(int32_t parentHandle, int32_t pHandle);
    void ImportCSXM(int32_t parentHandle, int32_t pHandle);
    void ImportQTXM(int32_t parentHandle, int32_t pHandle);
    void ImportLXXM(int32_t parentHandle, int32_t pHandle);
    void ImportGCHZ(int32_t parentHandle, int32_t pHandle);
    void ImportZYCL(int32_t parentHandle, int32_t pHandle);
    void ImportCJHZ(int32_t parentHandle, int32_t pHandle);
    void ImportJGCL(int32_t parentHandle, int32_t pHandle);
    void ImportJGJX(int32_t parentHandle, int32_t pHandle);
    void ImportPHB(int32_t parentHandle, int32_t pHandle);
    void ImportPHB_CL(int32_t parentHandle, int32_t pHandle);
    void ImportJXTB(int32_t parentHandle, int32_t pHandle);
    void ImportJXTB_CL(int32_t parentHandle, int32_t pHandle);
    void ImportFDJ(int32_t parentHandle, int32_t pHandle);
    void ImportSDJ(int32_t parentHandle, int32_t pHandle);
    void ImportDDJ(int32_t parentHandle, int32_t pHandle);
    void ImportSSL(int32_t parentHandle, int32_t pHandle);
    void ImportSSLGX(int32_t parentHandle, int32_t pHandle);

private:

    // Writes one row: takes the next handle, sets Handle, PHandle and UID (NULL when
    // uid is empty) and inserts. Returns the handle.
    int32_t WriteRow(const import::TableLayout& layout, int32_t pHandle, std::string uid,
                     std::vector<import::Cell>& row);
    std::string NewGuidText();

    void ImportBill(const import::BillFamily& family, int32_t parentHandle, int32_t pHandle);
    void ImportNorm(const import::BillFamily& family, int32_t deid, int32_t billHandle);
    import::NormLookups& Norms();

    enum class Levelled { QTXM, LXXM, GCHZ };
    void ImportLevelled(Levelled kind, int32_t parentHandle, int32_t pHandle);

    // Plain resource kinds: every direct child of the container is a row.
    void ImportFlat(const import::TableLayout& layout, XmlElement container, int32_t pHandle,
                    import::HostKeys* keys, const char* keyAttribute, bool runningNumber);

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
