/*
 * Keeps a table of typed records in memory, built one record at a time. Fields are declared first
 * and Open then admits records; Append, Insert or Edit starts a pending record, the setters change
 * it, and Post stores it or Cancel drops it. Starting another record posts the pending one first.
 * The readers see stored records only and convert between the types, with null read as empty text,
 * zero or false. Texts too long for their field are cut, and each cut is noted with its record and
 * field.
 */
#include "data/memdata/memdataset.h"

#include <cmath>
#include <stdexcept>

#include "data/base/gbk.h"
#include "data/base/number.h"

namespace tovk {
namespace {

// True is -1 as text and as a number throughout this class; ParseBoolText reads it back as true
// because it is not zero.
const char* FlagText(bool v) { return v ? "-1" : "0"; }

// "True"/"False" in any case, or an integer (non-zero is true).
bool ParseBoolText(std::string_view text, bool& out) {
    std::string_view t = TrimBlanks(text);
    if (SameAsciiNoCase(t, "true")) {
        out = true;
        return true;
    }
    if (SameAsciiNoCase(t, "false")) {
        out = false;
        return true;
    }
    if (auto v = ParseInt32(t)) {
        out = *v != 0;
        return true;
    }
    // out is left unset here, so callers must look at the result before using it.
    return false;
}

// Never returns, which is why the readers can call it without a return value after it.
[[noreturn]] void NotA(const std::string& text, const char* what) {
    throw std::runtime_error("“" + text + "”不是有效的" + what);
}

}  // namespace

void MemDataSet::AddField(std::string_view name, DataFieldType type, int32_t size) {
    // Each record holds one value per field, so the fields must not change while records exist.
    if (active_) throw std::runtime_error("数据集已经打开，不能再定义字段“" + std::string(name) + "”");
    // FieldIndex ignores ASCII case, so "uid" is a duplicate of "UID".
    if (name.empty() || FieldIndex(name) >= 0)
        throw std::runtime_error("数据集的字段名“" + std::string(name) + "”为空或重复");
    if (type == DataFieldType::String && size < 1)
        throw std::runtime_error("数据集的文本字段“" + std::string(name) + "”没有长度");
    if (type < DataFieldType::String || type > DataFieldType::Memo)
        throw std::runtime_error("数据集的字段“" + std::string(name) + "”类型未知");
    // The size, counted in GBK bytes, matters for String only; the other types carry 0.
    fields_.push_back({std::string(name), type, type == DataFieldType::String ? size : 0});
}

void MemDataSet::Open() { active_ = true; }

// Drops the records, the pending one and the noted cuts, but keeps the fields, so the set can be
// opened again with the same layout.
void MemDataSet::Close() {
    active_ = false;
    appending_ = false;
    editing_ = false;
    pendingAt_ = -1;
    pending_.clear();
    records_.clear();
    cuts_.clear();
}

const char* MemDataSet::FieldName(int32_t i) const noexcept {
    if (i < 0 || i >= FieldCount()) return "";
    // The pointer belongs to the field's own string; a later AddField can move the fields and make
    // it invalid.
    return fields_[static_cast<size_t>(i)].name.c_str();
}

int32_t MemDataSet::FieldType(int32_t i) const noexcept {
    if (i < 0 || i >= FieldCount()) return 0;
    return static_cast<int32_t>(fields_[static_cast<size_t>(i)].type);
}

int32_t MemDataSet::FindField(const char* name, int32_t n) const noexcept {
    if (!name || n < 0) return -1;
    return FieldIndex(std::string_view(name, static_cast<size_t>(n)));
}

int32_t MemDataSet::FieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (SameAsciiNoCase(fields_[i].name, name)) return static_cast<int32_t>(i);
    return -1;
}

bool MemDataSet::Append() noexcept try {
    if (!active_) return false;
    if (appending_ && !Post()) return false;  // no memory: the pending record stays
    // Every field starts as null, so those the caller does not set stay null.
    pending_.assign(fields_.size(), Value{});
    pendingAt_ = -1;
    appending_ = true;
    // Cuts noted from this position on belong to the pending record; Cancel and Post rely on it.
    pendingCuts_ = cuts_.size();
    return true;
} catch (...) {
    return false;
}

bool MemDataSet::Insert(int32_t before) {
    if (!active_) return false;
    if (appending_ && !Post()) return false;  // no memory: the pending record stays
    // The position is checked after the pending record was stored, so that record counts too. A
    // position equal to the record count adds at the end.
    if (before < 0 || before > RecordCount()) throw std::out_of_range("数据集插入记录的位置超出范围");
    pending_.assign(fields_.size(), Value{});
    pendingAt_ = before;
    appending_ = true;
    pendingCuts_ = cuts_.size();
    return true;
}

bool MemDataSet::Edit(int32_t rec) {
    if (!active_ || rec < 0 || rec >= RecordCount()) return false;
    if (appending_ && !Post()) return false;  // no memory: the pending record stays
    // Works on a copy, so the stored record stays as it was until Post, and Cancel has nothing to
    // restore.
    pending_ = records_[static_cast<size_t>(rec)];
    pendingAt_ = rec;
    editing_ = true;
    // Set for edits as well: this flag means that a record is pending, and editing_ only tells
    // Post to replace a record instead of adding one.
    appending_ = true;
    pendingCuts_ = cuts_.size();
    return true;
}

// The flags are cleared only after the record has been stored. When memory runs out the record is
// still pending, and the caller can post again or cancel.
bool MemDataSet::Post() noexcept try {
    if (!appending_) return false;
    if (editing_) {
        records_[static_cast<size_t>(pendingAt_)] = std::move(pending_);
    } else if (pendingAt_ < 0) {
        records_.push_back(std::move(pending_));
    } else {
        records_.insert(records_.begin() + pendingAt_, std::move(pending_));
        // Cuts of the records after the inserted one move down with them.
        for (size_t i = 0; i < pendingCuts_; ++i)
            if (cuts_[i].record >= pendingAt_) ++cuts_[i].record;
    }
    pending_.clear();
    pendingAt_ = -1;
    editing_ = false;
    appending_ = false;
    return true;
} catch (...) {
    return false;
}

void MemDataSet::Cancel() noexcept {
    if (!appending_) return;
    // Forgets the cuts noted for the abandoned record; those of stored records come before
    // pendingCuts_ and remain.
    cuts_.resize(pendingCuts_);
    pending_.clear();
    pendingAt_ = -1;
    editing_ = false;
    appending_ = false;
}

// The common gate of the setters: without a pending record, or with an index outside the fields,
// nothing is written.
bool MemDataSet::Settable(int32_t i) const { return appending_ && i >= 0 && i < FieldCount(); }

bool MemDataSet::SetNull(int32_t i) noexcept {
    if (!Settable(i)) return false;
    pending_[static_cast<size_t>(i)] = Value{};
    return true;
}

// The limit counts GBK bytes, not UTF-8 bytes. ASCII text within the size is the same in both and
// skips the conversion. "工程" takes 6 bytes in UTF-8 but 4 in GBK, so it fits a field of size 4
// uncut.
bool MemDataSet::StoreText(int32_t i, std::string text) {
    const Field& f = fields_[static_cast<size_t>(i)];
    if (f.type == DataFieldType::String && text.size() > 0 &&
        (text.size() > static_cast<size_t>(f.size) || !IsAscii(text))) {
        std::string gbk = Utf8ToGbkLossless(text);
        if (gbk.size() > static_cast<size_t>(f.size)) {
            text = GbkToUtf8Lossless(std::string_view(gbk).substr(0, GbkCutLength(gbk, static_cast<size_t>(f.size))));
            cuts_.push_back({PendingRecord(), i});
        }
    }
    pending_[static_cast<size_t>(i)] = std::move(text);
    return true;
}

bool MemDataSet::SetText(int32_t i, const char* p, int32_t n) noexcept try {
    if (!Settable(i) || n < 0 || (n > 0 && !p)) return false;
    std::string_view text(p ? p : "", static_cast<size_t>(n));
    // Empty text means null for every type, so clearing a number or a flag is no parse error.
    if (text.empty()) return SetNull(i);
    Value& slot = pending_[static_cast<size_t>(i)];
    switch (fields_[static_cast<size_t>(i)].type) {
        case DataFieldType::String:
        case DataFieldType::Memo:
            return StoreText(i, std::string(text));
        case DataFieldType::Integer:
            // Text that does not parse returns false and leaves the field's former value in the
            // pending record.
            if (auto v = ParseInt32(text)) {
                slot = *v;
                return true;
            }
            return false;
        case DataFieldType::Float:
            if (auto v = ParseNumber(text)) {
                slot = *v;
                return true;
            }
            return false;
        case DataFieldType::Boolean: {
            bool b;
            if (!ParseBoolText(text, b)) return false;
            slot = b;
            return true;
        }
    }
    return false;
} catch (...) {
    return false;
}

bool MemDataSet::SetInt(int32_t i, int32_t v) noexcept try {
    if (!Settable(i)) return false;
    Value& slot = pending_[static_cast<size_t>(i)];
    switch (fields_[static_cast<size_t>(i)].type) {
        case DataFieldType::String:
        // Goes through StoreText, so a number too long for a String field is cut and noted like
        // any other text.
        case DataFieldType::Memo: return StoreText(i, FormatInt(v));
        case DataFieldType::Integer: slot = v; return true;
        case DataFieldType::Float: slot = static_cast<double>(v); return true;
        case DataFieldType::Boolean: slot = v != 0; return true;
    }
    return false;
} catch (...) {
    return false;
}

bool MemDataSet::SetFloat(int32_t i, double v) noexcept try {
    // Infinities and NaN are refused for every type, so no such value enters through this method.
    if (!Settable(i) || !std::isfinite(v)) return false;
    Value& slot = pending_[static_cast<size_t>(i)];
    switch (fields_[static_cast<size_t>(i)].type) {
        case DataFieldType::String:
        case DataFieldType::Memo: return StoreText(i, FormatNumber(v));
        case DataFieldType::Integer:
            // A value whose rounded result does not fit 32 bits is refused and the field keeps
            // what it had.
            if (auto r = RoundToInt32(v)) {
                slot = *r;
                return true;
            }
            return false;
        case DataFieldType::Float: slot = v; return true;
        case DataFieldType::Boolean: slot = v != 0; return true;
    }
    return false;
} catch (...) {
    return false;
}

bool MemDataSet::SetBool(int32_t i, bool v) noexcept try {
    if (!Settable(i)) return false;
    Value& slot = pending_[static_cast<size_t>(i)];
    switch (fields_[static_cast<size_t>(i)].type) {
        case DataFieldType::String:
        case DataFieldType::Memo: return StoreText(i, FlagText(v));
        // Uses -1 as FlagText does, so a flag reads the same from an Integer, Float or text field.
        case DataFieldType::Integer: slot = v ? -1 : 0; return true;
        case DataFieldType::Float: slot = v ? -1.0 : 0.0; return true;
        case DataFieldType::Boolean: slot = v; return true;
    }
    return false;
} catch (...) {
    return false;
}

bool MemDataSet::SetText(std::string_view field, std::string_view utf8) {
    // An unknown name gives index -1, which Settable refuses, so the result is false and not an
    // exception.
    return SetText(FieldIndex(field), utf8.data(), static_cast<int32_t>(utf8.size()));
}

// The readers below all come through here, so a bad index throws in each of them; the pending
// record cannot be reached this way.
const MemDataSet::Value& MemDataSet::ValueAt(int32_t rec, int32_t field) const {
    if (rec < 0 || rec >= RecordCount() || field < 0 || field >= FieldCount())
        throw std::out_of_range("数据集的记录或字段序号超出范围");
    return records_[static_cast<size_t>(rec)][static_cast<size_t>(field)];
}

bool MemDataSet::IsNull(int32_t rec, int32_t field) const {
    return std::holds_alternative<std::monostate>(ValueAt(rec, field));
}

// Null gives empty text; IsNull tells it apart where that matters.
std::string MemDataSet::AsText(int32_t rec, int32_t field) const {
    const Value& v = ValueAt(rec, field);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* n = std::get_if<int32_t>(&v)) return FormatInt(*n);
    if (auto* d = std::get_if<double>(&v)) return FormatNumber(*d);
    if (auto* b = std::get_if<bool>(&v)) return FlagText(*b);
    return {};
}

int32_t MemDataSet::AsInt(int32_t rec, int32_t field) const {
    const Value& v = ValueAt(rec, field);
    if (auto* n = std::get_if<int32_t>(&v)) return *n;
    if (auto* d = std::get_if<double>(&v)) {
        // Fractions are rounded; a value beyond the 32-bit range throws instead of being clipped.
        if (auto r = RoundToInt32(*d)) return *r;
        NotA(FormatNumber(*d), "整数");
    }
    if (auto* b = std::get_if<bool>(&v)) return *b ? -1 : 0;
    if (auto* s = std::get_if<std::string>(&v)) {
        if (auto r = ParseInt32(*s)) return *r;
        NotA(*s, "整数");
    }
    // Only null gets here, since the four other kinds of value have returned or thrown above.
    return 0;
}

double MemDataSet::AsFloat(int32_t rec, int32_t field) const {
    const Value& v = ValueAt(rec, field);
    if (auto* d = std::get_if<double>(&v)) return *d;
    // A double holds every 32-bit integer exactly, so nothing is lost.
    if (auto* n = std::get_if<int32_t>(&v)) return *n;
    if (auto* b = std::get_if<bool>(&v)) return *b ? -1.0 : 0.0;
    if (auto* s = std::get_if<std::string>(&v)) {
        if (auto r = ParseNumber(*s)) return *r;
        NotA(*s, "数值");
    }
    return 0.0;
}

bool MemDataSet::AsBool(int32_t rec, int32_t field) const {
    const Value& v = ValueAt(rec, field);
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* n = std::get_if<int32_t>(&v)) return *n != 0;
    if (auto* d = std::get_if<double>(&v)) return *d != 0;
    if (auto* s = std::get_if<std::string>(&v)) {
        bool r;
        // Accepts what SetText accepts for a Boolean field; other text throws.
        if (ParseBoolText(*s, r)) return r;
        NotA(*s, "逻辑值");
    }
    return false;
}

// Compares the text form of each record from the first on, exactly and with case. In a Boolean
// field true is found as "-1", not as "True", and empty text finds the first null.
int32_t MemDataSet::Locate(int32_t field, std::string_view text) const {
    if (field < 0 || field >= FieldCount()) return -1;
    for (int32_t r = 0; r < RecordCount(); ++r)
        if (AsText(r, field) == text) return r;
    return -1;
}

}  // namespace tovk
