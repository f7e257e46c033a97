#pragma once
// The in-memory data set that crosses the exchange interfaces (as IDataSet), linked
// into both the program and the exchange library.
//
// Fields are defined while the set is closed (name, type, size); names are ASCII and
// match without regard to case. Every field of a new record starts NULL. Texts are
// UTF-8 and stored at their real length; a String field holds at most `size` bytes
// of GBK: a longer text is cut on a character boundary (a 100-byte field may hold
// 99 bytes) and the cut is recorded (record, field) so that the caller can report
// it. A Memo field has no limit.
//
// Setting a value of another type converts it or refuses it (the setter returns
// false and nothing changes):
//   ""            -> NULL, whatever the field type
//   text -> Integer   a trimmed decimal Int32, nothing else ("2.5", "1e3" refused)
//   text -> Float     a number: blanks around it, '.', exponent; no inf/nan/hex/','
//   text -> Boolean   "True"/"False" in any case, or an integer (non-zero is true)
//   Float -> Integer  rounded half to even, within Int32
//   Boolean -> number -1 / 0;  Boolean -> text "-1" / "0"
//   number -> text    decimal, or the 15-digit general form
//   non-finite Float  refused everywhere
// Reading a NULL field gives "", 0, 0.0 or false. Reading text that does not convert
// as a number or Boolean throws std::runtime_error. The messages of what this throws
// are Chinese: they can reach the user as the reason of a failed import or export.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exchange_interfaces/exchange.h"

namespace tovk {

class MemDataSet final : public IDataSet {
public:
    struct Field {
        std::string name;
        DataFieldType type;
        int32_t size;  // String: capacity in GBK bytes; 0 otherwise
    };
    // A text that was cut to fit its field.
    struct Cut {
        int32_t record;
        int32_t field;
        friend bool operator==(const Cut&, const Cut&) = default;
    };

    MemDataSet() = default;
    ~MemDataSet() = default;
    MemDataSet(const MemDataSet&) = delete;
    MemDataSet& operator=(const MemDataSet&) = delete;

    // ---- definition (only while closed; throws std::runtime_error otherwise) ----
    // Adds a field; a String field needs a size of at least 1. A name that is
    // already defined is refused.
    void AddField(std::string_view name, DataFieldType type, int32_t size = 0);
    void Open();
    // Closes the set and drops its records and cuts; the fields stay.
    void Close();
    const Field& FieldAt(int32_t i) const { return fields_.at(static_cast<size_t>(i)); }

    // ---- IDataSet: nothing is thrown (no memory for a value: false) ----
    bool IsActive() const noexcept override { return active_; }
    int32_t FieldCount() const noexcept override { return static_cast<int32_t>(fields_.size()); }
    const char* FieldName(int32_t i) const noexcept override;
    int32_t FieldType(int32_t i) const noexcept override;
    int32_t FindField(const char* name, int32_t n) const noexcept override;
    bool Append() noexcept override;
    // Starts a new record (every field NULL) that Post places before record `before`
    // (0..RecordCount; RecordCount appends). False like Append; std::out_of_range for
    // a position outside the records.
    bool Insert(int32_t before);
    // Starts editing posted record rec: the setters change a copy that Post writes
    // back and Cancel drops. False when the set is closed or rec does not exist.
    bool Edit(int32_t rec);
    bool Post() noexcept override;
    void Cancel() noexcept override;
    bool SetNull(int32_t i) noexcept override;
    bool SetInt(int32_t i, int32_t v) noexcept override;
    bool SetFloat(int32_t i, double v) noexcept override;
    bool SetBool(int32_t i, bool v) noexcept override;
    bool SetText(int32_t i, const char* p, int32_t n) noexcept override;

    // ---- reading the posted records ----
    int32_t FieldIndex(std::string_view name) const;
    int32_t RecordCount() const { return static_cast<int32_t>(records_.size()); }
    bool IsNull(int32_t rec, int32_t field) const;
    std::string AsText(int32_t rec, int32_t field) const;
    int32_t AsInt(int32_t rec, int32_t field) const;
    double AsFloat(int32_t rec, int32_t field) const;
    bool AsBool(int32_t rec, int32_t field) const;
    // The first record whose value of field, as text, equals text exactly (case
    // sensitive; a NULL field reads as ""); -1 when none does.
    int32_t Locate(int32_t field, std::string_view text) const;
    // Texts cut to fit their field, in the order they were set.
    const std::vector<Cut>& Cuts() const { return cuts_; }

    // Convenience for the owner: setters by field name (false when absent).
    bool SetText(std::string_view field, std::string_view utf8);

private:
    using Value = std::variant<std::monostate, int32_t, double, bool, std::string>;
    using Record = std::vector<Value>;

    bool Settable(int32_t i) const;
    bool StoreText(int32_t i, std::string text);
    const Value& ValueAt(int32_t rec, int32_t field) const;

    std::vector<Field> fields_;
    std::vector<Record> records_;
    Record pending_;
    bool appending_ = false;   // a record is pending: appended, inserted or edited
    bool editing_ = false;     // the pending record replaces record pendingAt_
    int32_t pendingAt_ = -1;   // where the pending record goes; -1 appends
    size_t pendingCuts_ = 0;   // cuts made before the pending record was started
    int32_t PendingRecord() const { return pendingAt_ < 0 ? RecordCount() : pendingAt_; }
    bool active_ = false;
    std::vector<Cut> cuts_;
};

}  // namespace tovk
