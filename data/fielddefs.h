#pragma once
// One field table per record kind: the only place where fields are defined.
//
// Each entry gives the field's name (which is also its exchange column name), type,
// offset and width in the stored record, whether a new record gets the null marker,
// and the grid key texts that bind grid columns to it. Defaults of new records,
// upgrades, grid bindings and reports read these tables; which fields travel in the
// exchange is the exchange schema's to say (exchange_interfaces/exchange_schema.h).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data/records.h"

namespace tovk {

enum class FieldType : uint8_t { Guid, Int32, Double, Bool, Str, Text };

enum class RecordKind : uint8_t {
    JBXX,        // basic information
    FeeCal,      // fee settings (FLSZ)
    OOUnit,      // summary-like items (GCHZ, QTXM, LXXM)
    FBFX,        // bill items (JZGC, JDGC, JSGC, CSXM)
    DEQF,        // norm fees of a bill item (sub-table ZMQF)
    DEHL,        // norm resources of a bill item (sub-table DEHL)
    RCJUnit,     // resources (ZYCL, CJHZ, JGCL, JGJX)
    PHB,         // mix ratios
    PHBCL,       // mix-ratio materials
    Construct,   // machine shifts (JXTB)
    ConstructCL, // machine-shift materials (JXTBCL)
    FSD,         // wind, water and electricity prices (FDJ, SDJ, DDJ)
    SSL,         // sand and gravel prices
    SSLGX,       // sand and gravel processes
};
inline constexpr int kRecordKindCount = 14;

struct FieldDef {
    const char* name;   // field name; also the exchange column name
    FieldType type;
    uint16_t offset;
    uint16_t width;     // bytes in the record (Str<n>: n + 1)
    bool nullOnNew;     // NewItem puts the null marker of the type here
    // Grid key texts. A key with a table list exists only in those tables' grids
    // (space-separated codes); nullptr tables = every table of the kind.
    const char* key;
    const char* keyTables;
    const char* key2;
    const char* key2Tables;

    // Capacity of a text field in bytes of GBK (Str<n>: n, Text: 2047); 0 otherwise.
    int Capacity() const {
        return type == FieldType::Str ? width - 1 : type == FieldType::Text ? width - 1 : 0;
    }
    // Whether entries keep their line breaks: the long texts (a bill item's name and
    // features), which the exchange carries as long texts too. Every other text field
    // holds one line.
    bool MultiLine() const { return type == FieldType::Text; }
    // The grid key of this field in the given table, or nullptr when it has none there.
    const char* KeyIn(std::string_view table) const;
};

struct RecordKindDef {
    RecordKind kind;
    const char* name;       // item class name, for messages
    int recordSize;
    int version;            // current layout version
    const char* tables;     // space-separated table codes that use this kind
    std::span<const FieldDef> fields;

    const FieldDef* Find(std::string_view fieldName) const;
};

const RecordKindDef& KindDef(RecordKind kind);

// The 22 tables of a project in their fixed order, with their record kinds.
struct TableDef {
    const char* code;
    RecordKind kind;
};
std::span<const TableDef> ProjectTables();
const TableDef* FindTable(std::string_view code);

// True when a space-separated list of table codes names the table.
bool TableListHas(const char* list, std::string_view table);

// ---- generic access to a field of a record buffer, by its definition ----
double GetDoubleField(const uint8_t* rec, const FieldDef& f);
void SetDoubleField(uint8_t* rec, const FieldDef& f, double v);
int32_t GetIntField(const uint8_t* rec, const FieldDef& f);
void SetIntField(uint8_t* rec, const FieldDef& f, int32_t v);
bool GetBoolField(const uint8_t* rec, const FieldDef& f);
void SetBoolField(uint8_t* rec, const FieldDef& f, bool v);
Guid GetGuidField(const uint8_t* rec, const FieldDef& f);
void SetGuidField(uint8_t* rec, const FieldDef& f, const Guid& g);
// Text fields (Str and Text): UTF-8 value, clamped as the encodings require; setting
// returns false when a character GBK cannot hold was written as '?'.
std::string GetTextField(const uint8_t* rec, const FieldDef& f);
bool SetTextField(uint8_t* rec, const FieldDef& f, std::string_view utf8);
// GBK bytes of a text field.
std::string_view GetTextFieldRaw(const uint8_t* rec, const FieldDef& f);
size_t SetTextFieldRaw(uint8_t* rec, const FieldDef& f, std::string_view gbk);

// Fills a zeroed record with the new-record defaults of its kind: a new UID, FlagLock
// and every field marked nullOnNew at the null marker.
void ApplyNewRecordDefaults(uint8_t* rec, RecordKind kind);

}  // namespace tovk
