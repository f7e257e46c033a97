#pragma once
// Small helpers for filling report data sets: defining a field list and setting the
// fields of one appended record by name.
#include <initializer_list>
#include <string>
#include <string_view>

#include "data/base/guid_util.h"
#include "data/memdata/memdataset.h"
#include "reports/data/report_base.h"

namespace tovk::report_rows {

struct FieldDef {
    const char* name;
    DataFieldType type;
};

inline constexpr DataFieldType kText = DataFieldType::String;
inline constexpr DataFieldType kMemo = DataFieldType::Memo;
inline constexpr DataFieldType kInt = DataFieldType::Integer;
inline constexpr DataFieldType kNumber = DataFieldType::Float;
inline constexpr DataFieldType kBool = DataFieldType::Boolean;

// Defines the fields in order ("UID" holds 38 characters, other texts whole texts)
// and opens the set.
inline MemDataSet& Define(MemDataSet& set, std::initializer_list<FieldDef> fields) {
    for (const FieldDef& f : fields) {
        int32_t size = 0;
        if (f.type == kText) size = std::string_view(f.name) == "UID" ? 38 : kReportTextSize;
        set.AddField(f.name, f.type, size);
    }
    set.Open();
    return set;
}

// Sets the fields of one record, appended on construction, by name.
class Row {
public:
    explicit Row(MemDataSet& set) : set_(set) { set_.Append(); }
    Row& Text(std::string_view field, std::string_view value) {
        set_.SetText(Index(field), value.data(), static_cast<int32_t>(value.size()));
        return *this;
    }
    Row& Int(std::string_view field, int32_t value) {
        set_.SetInt(Index(field), value);
        return *this;
    }
    Row& Number(std::string_view field, double value) {
        set_.SetFloat(Index(field), value);
        return *this;
    }
    Row& Bool(std::string_view field, bool value) {
        set_.SetBool(Index(field), value);
        return *this;
    }
    template <class R>
    Row& Key(const R& rec) {
        Text("UID", GuidToString(rec.UID));
        return Int("FlagLock", rec.FlagLock);
    }
    void Post() { set_.Post(); }

private:
    int32_t Index(std::string_view field) const { return set_.FieldIndex(field); }
    MemDataSet& set_;
};

// Appends count records with every field null.
inline void AppendBlanks(MemDataSet& set, int count) {
    for (int i = 0; i < count; ++i) {
        set.Append();
        set.Post();
    }
}

}  // namespace tovk::report_rows
