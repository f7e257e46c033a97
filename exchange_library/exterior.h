#pragma once
// The imported-rows server: the host reads the rows of one import back from the
// temporary database through I_Exterior, table by table and parent by parent.
//
// Reference-counted (the count starts at 0); the release that brings it back to 0
// closes the database and deletes its file. No table operation lets an exception
// out: a failure is returned as kExteriorFailed and its message kept for LastError. The host must release the server before
// it unloads the library that holds its code.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "exchange_interfaces/exchange.h"
#include "exchange_library/databasefile.h"
#include "exchange_library/librarylog.h"

namespace tovk {

class TXMLExterior final : public TInterfacedObject<I_Exterior> {
public:
    // Opens the existing database at path; throws std::runtime_error when it cannot.
    TXMLExterior(std::string path, const TLibraryLog& log);

    int32_t GetProject(IDataSet* dataSet) override;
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
    int32_t GetPHB_CL(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJXTB(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetJXTB_CL(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetFDJ(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetSDJ(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetDDJ(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetSSL(int32_t pHandle, IDataSet* dataSet) override;
    int32_t GetSSLGX(int32_t pHandle, IDataSet* dataSet) override;
    int32_t LastError(char* buf, int32_t size) override;

    // Appends to dataSet one record per row of table (those whose PHandle equals
    // pHandle, or all), in ascending Handle order. Each field but RECID takes the
    // column of the same name (ASCII case-insensitive); columns without a field are
    // not copied. A field without a column, a value the field refuses or a record
    // the data set refuses throws std::runtime_error: the half-filled record is
    // cancelled, the records posted before it stay.
    void FillDataSet(IDataSet* dataSet, std::string_view table, std::optional<int32_t> pHandle);

private:
    ~TXMLExterior();
    // FillDataSet as a table operation: the result, with the message kept.
    int32_t Fill(std::string_view table, std::optional<int32_t> pHandle, IDataSet* dataSet) noexcept;
    int32_t Failed(const char* message) noexcept;

    std::string path_;
    std::unique_ptr<TDataBaseFile> db_;
    std::string lastError_;
};

}  // namespace tovk
