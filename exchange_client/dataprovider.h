#pragma once
// The program's side of the exchange interfaces over the open project.
//
// TDataPush is handed to the library's exports; every GetProvider makes a new
// TDataProvider, which first saves the whole project (a save error fails the call and
// is kept as its LastError). Each table operation appends every record of its table
// to the library's data set: Handle (position + 1, counted afresh on every call), UID
// (GUID text), then the table's columns, each taken from the record field of the same
// name and passed as stored (null markers included). A column the data set cannot
// take skips the rest of that row and makes the result 1001; the row is still posted.
// Nothing is thrown to the library: any other error is a result with its reason kept.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/database.h"
#include "exchange_interfaces/exchange.h"
#include "exchange_interfaces/exchange_schema.h"
#include "exchange_interfaces/refcounted.h"

namespace tovk {

// The columns one provider operation sends after Handle and UID, in their order: the
// columns of its exchange table by the names of the record fields they come from.
struct ProviderTable {
    std::string operation;            // "GetJZBF"
    const char* table;                // the project table: "JZGC"
    const schema::Table* exchange;    // its exchange table: JZBF
    std::vector<const char*> columns;
};
// The 19 table operations, in slot order.
std::span<const ProviderTable> ProviderTables();

class TDataProvider final : public TInterfacedObject<IDataProvider> {
public:
    // Saves every table of db (no progress); the error of a failed save propagates.
    explicit TDataProvider(TYQDataBase& db);

    int32_t Reserved1(int32_t pHandle, IDataSet* dataSet) override;
    int32_t Reserved2(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJBXX(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJZBF(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJZBF_DEHL(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJZBF_DEQF(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJDBF(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJDBF_DEHL(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJDBF_DEQF(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJSBF(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJSBF_DEHL(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJSBF_DEQF(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetCSXM(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetCSXM_DEHL(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetCSXM_DEQF(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetQTXM(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetLXXM(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetGCHZ(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetZYCL(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetCJHZ(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJGCL(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJGJX(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetPHB(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJXTB(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetFDJ(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetSDJ(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetDDJ(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetSSL(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetSSLGX(int32_t pHandle, IDataSet* dataSet) override;
    int32_t LastError(char* buf, int32_t size) override;

private:
    ~TDataProvider() override = default;
    // Appends the records of the provider table of the exchange table; the result of
    // a table operation, with the reason of a failure kept.
    int32_t Fill(const schema::Table& exchange, IDataSet* dataSet) noexcept;
    int32_t FillRows(const schema::Table& exchange, IDataSet* dataSet);

    TYQDataBase& db_;
    std::string lastError_;
};

class TDataPush final : public TInterfacedObject<IDataPush> {
public:
    // Keeps db (not owned); it must outlive the object.
    explicit TDataPush(TYQDataBase& db);
    int32_t GetProvider(IDataProvider** out) override;
    int32_t LastError(char* buf, int32_t size) override;

private:
    ~TDataPush() override = default;
    TYQDataBase& db_;
    std::string lastError_;
};

}  // namespace tovk
