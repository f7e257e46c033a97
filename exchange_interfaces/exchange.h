#pragma once
// The exchange interfaces between the program and the exchange library TOVK.
//
// Both deliverables include this header unchanged; the Itanium C++ ABI of the one
// g++ build is the contract, so the order of the virtual operations below is their
// slot order and must never change (a test pins it). Only fixed-width integers,
// double, bool, const char* with a byte length (UTF-8) and interface pointers
// cross. No exception crosses either: every operation catches what its own side
// throws and reports a failure as its result (false or a non-zero status), with the
// reason, where one is kept, readable through a LastError operation.
//
//   IDataSet       the caller's in-memory data set, filled by the other side. Not
//                  reference-counted: valid for the one call it is passed to and
//                  owned by its creator.
//   I_Exterior     the library's imported rows, table by table (slots 3..32), and the
//                  reason of the last failure (slot 33).
//   IDataProvider  the program's project rows, table by table (slots 3..31), and
//                  the reason of the last failure (slot 32).
//   IDataPush      the program's object that hands out providers (slot 3), and the
//                  reason of the last failure (slot 4).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange_interfaces/guid.h"
#include "exchange_interfaces/refcounted.h"

namespace tovk {

inline constexpr Guid IID_I_Exterior =
    MakeGuid(0x984600C9, 0x57BF, 0x4558, 0xBF, 0xCE, 0x94, 0xD9, 0x17, 0x2F, 0xAC, 0x58);
inline constexpr Guid IID_IDataProvider =
    MakeGuid(0xE1EF735D, 0xC2D6, 0x4881, 0xAB, 0xA5, 0xB1, 0x48, 0x70, 0x90, 0xD2, 0x5E);
inline constexpr Guid IID_IDataPush =
    MakeGuid(0xC65FE447, 0x722B, 0x4089, 0xB5, 0x03, 0x1E, 0x14, 0x03, 0xA0, 0x5F, 0xFA);

// Field types of a data set. String sizes count GBK bytes; Memo has no limit.
enum class DataFieldType : int32_t { String = 1, Integer = 2, Float = 3, Boolean = 4, Memo = 5 };

// Results of the table operations of I_Exterior.
inline constexpr int32_t kExteriorOk = 0;
inline constexpr int32_t kExteriorFailed = 1;

// Results of the table operations of IDataProvider.
inline constexpr int32_t kProviderOk = 0;
inline constexpr int32_t kProviderNoDataSet = -1;
inline constexpr int32_t kProviderFailed = -2;
inline constexpr int32_t kProviderRowFailed = 1001;

// Results of IDataPush::GetProvider.
inline constexpr int32_t kPushOk = 0;
inline constexpr int32_t kPushFailed = 1;

// The data set that crosses the interfaces. The side that receives it appends
// records: Append, then setters by field index, then Post.
class IDataSet {
public:
    virtual bool IsActive() const = 0;
    virtual int32_t FieldCount() const = 0;
    // ASCII name of field i (zero-terminated), "" when i is out of range.
    virtual const char* FieldName(int32_t i) const = 0;
    // DataFieldType of field i as an integer, 0 when i is out of range.
    virtual int32_t FieldType(int32_t i) const = 0;
    // Index of the field named name[0..n) (ASCII case-insensitive), -1 when absent.
    virtual int32_t FindField(const char* name, int32_t n) const = 0;
    // Starts a new record, every field NULL (posts a record still being appended).
    // False when the data set is not open (nothing changes then).
    [[nodiscard]] virtual bool Append() = 0;
    // Adds the record being appended. False when none is.
    [[nodiscard]] virtual bool Post() = 0;
    // Drops the record being appended, if any.
    virtual void Cancel() = 0;
    // Setters of the record being appended: false when there is none, the index is
    // out of range or the field cannot take the value (nothing is changed then).
    virtual bool SetNull(int32_t i) = 0;
    virtual bool SetInt(int32_t i, int32_t v) = 0;
    virtual bool SetFloat(int32_t i, double v) = 0;
    virtual bool SetBool(int32_t i, bool v) = 0;
    // UTF-8 text of n bytes.
    virtual bool SetText(int32_t i, const char* p, int32_t n) = 0;

protected:
    ~IDataSet() = default;
};

// The imported rows of one import. Each table operation appends to the caller's
// data set the rows of one temporary table whose PHandle equals pHandle (GetJBXX
// ignores it) in Handle order, copying the columns the data set has fields for,
// and returns kExteriorOk; or kExteriorFailed when the rows could not be read or
// copied (the records posted before the failure stay, a half-filled one is
// cancelled), and LastError then holds the reason.
class I_Exterior : public IRefCounted {
public:
    virtual int32_t GetProject(IDataSet* dataSet) = 0;
    virtual int32_t GetJBXX(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJZBF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJZBF_DEHL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJZBF_DEQF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJDBF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJDBF_DEHL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJDBF_DEQF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJSBF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJSBF_DEHL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJSBF_DEQF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetCSXM(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetCSXM_DEHL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetCSXM_DEQF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetQTXM(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetLXXM(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetGCHZ(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetZYCL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetCJHZ(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJGCL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJGJX(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetPHB(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetPHB_CL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJXTB(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJXTB_CL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetFDJ(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetSDJ(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetDDJ(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetSSL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetSSLGX(int32_t pHandle, IDataSet* dataSet) = 0;
    // The reason of the failure of the last table operation (UTF-8), "" after one
    // that succeeded: copies at most size - 1 bytes and a terminating zero into buf
    // (nothing when buf is null or size < 1) and returns the reason's full length.
    virtual int32_t LastError(char* buf, int32_t size) = 0;

protected:
    ~I_Exterior() = default;
};

// The program's project, table by table. Each table operation appends every row of
// its table (pHandle is ignored) and returns kProviderOk, kProviderNoDataSet when
// the data set is missing, not open or refuses a record, kProviderRowFailed when a
// column of some row could not be set, or kProviderFailed when the rows could not be
// read (LastError then holds the reason). The Reserved and _DEHL/_DEQF operations
// are placeholders that hold their slots; the program leaves them empty.
class IDataProvider : public IRefCounted {
public:
    virtual int32_t Reserved1(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t Reserved2(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJBXX(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJZBF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJZBF_DEHL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJZBF_DEQF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJDBF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJDBF_DEHL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJDBF_DEQF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJSBF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJSBF_DEHL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJSBF_DEQF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetCSXM(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetCSXM_DEHL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetCSXM_DEQF(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetQTXM(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetLXXM(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetGCHZ(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetZYCL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetCJHZ(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJGCL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJGJX(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetPHB(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetJXTB(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetFDJ(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetSDJ(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetDDJ(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetSSL(int32_t pHandle, IDataSet* dataSet) = 0;
    virtual int32_t GetSSLGX(int32_t pHandle, IDataSet* dataSet) = 0;
    // The reason of the last kProviderFailed, as I_Exterior::LastError.
    virtual int32_t LastError(char* buf, int32_t size) = 0;

protected:
    ~IDataProvider() = default;
};

// The program's object passed to the library's exports.
class IDataPush : public IRefCounted {
public:
    // Stores in *out a new provider over the open project, already AddRef'ed for
    // the caller, and returns kPushOk. Making it saves the project: when that fails
    // *out is null, the result kPushFailed and LastError holds the reason.
    virtual int32_t GetProvider(IDataProvider** out) = 0;
    // The reason of the last failed GetProvider, as I_Exterior::LastError.
    virtual int32_t LastError(char* buf, int32_t size) = 0;

protected:
    ~IDataPush() = default;
};

// LastError of an object that keeps its reason in text.
inline int32_t CopyLastError(const std::string& text, char* buf, int32_t size) noexcept {
    if (buf && size > 0) {
        size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
        text.copy(buf, n);
        buf[n] = '\0';
    }
    return static_cast<int32_t>(text.size());
}

// Keeps text as the reason of a failure; without memory for it the reason is "" and
// the failed result alone tells the caller.
inline void KeepLastError(std::string& slot, const char* text) noexcept {
    try {
        slot = text;
    } catch (...) {
        slot.clear();
    }
}

// The reason kept by the LastError operation of an interface, whole.
template <class I>
std::string LastErrorText(I& source) {
    int32_t n = source.LastError(nullptr, 0);
    if (n <= 0) return {};
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    n = source.LastError(buf.data(), static_cast<int32_t>(buf.size()));
    return std::string(buf.data(), static_cast<size_t>(std::clamp<int32_t>(n, 0, static_cast<int32_t>(buf.size()) - 1)));
}

}  // namespace tovk
