/*
 * Carries rows from the exchange server into a project table. ImportedRows fills a data set
 * through one server call, FieldCopier resolves its column and field pairs once and then converts
 * row by row, and TableRows keeps the project's rows in a linked list with an index by UID while a
 * kind matches and inserts. A copier refers to the rows it was built on, so they must outlive it.
 * An unknown column or field name ends in std::logic_error, a failed server call in
 * std::runtime_error.
 */
#include "exchange_client/import_frame.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "data/fielddefs.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"
#include "data/user_interaction.h"

namespace tovk {
namespace {

// Relies on the UID being the first bytes of the record's data, whatever its kind; copying bytes
// makes no demand on alignment.
Guid RecordUid(const TDataItem* item) {
    Guid g;
    std::memcpy(&g, item->Data(), sizeof g);
    return g;
}

void SetRecordUid(TDataItem* item, const Guid& g) { std::memcpy(item->Data(), &g, sizeof g); }

// FieldCopier keeps the address of the result, so the definitions must outlive the copiers.
const FieldDef& FieldOf(RecordKind kind, const char* name) {
    const FieldDef* f = KindDef(kind).Find(name);
    if (!f) throw std::logic_error(std::string("import: no record field ") + name);
    return *f;
}

// Bytes outside a to z, including those of UTF-8 multi-byte characters, pass unchanged.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

// ---- ImportedRows ----

std::vector<DataSetField> ImportFields(const schema::Table& table, int32_t varcharWidth,
                                       std::initializer_list<DataSetField> changes) {
    return SchemaFields(table, {.varcharWidth = varcharWidth}, changes);
}

ImportedRows::ImportedRows(std::span<const DataSetField> fields, I_Exterior& server, ServerOp op, int32_t pHandle,
                           const char* progressText) {
    AddFields(set_, fields);
    set_.Open();
    if ((server.*op)(pHandle, &set_) != kExteriorOk) {
        std::string reason = LastErrorText(server);
        throw std::runtime_error(reason.empty() ? std::string("读取导入的数据失败") : reason);
    }
    // Set after the call has succeeded, so a failed one leaves the earlier text in place.
    if (progressText) SetProgressText(progressText);
}

int32_t ImportedRows::Column(std::string_view name) const {
    int32_t i = set_.FieldIndex(name);
    if (i < 0) throw std::logic_error("import: no data-set field " + std::string(name));
    return i;
}

// ---- FieldCopier ----

FieldCopier::FieldCopier(const ImportedRows& rows, RecordKind kind, std::span<const Pair> pairs) : rows_(rows) {
    entries_.reserve(pairs.size());
    for (const Pair& p : pairs) entries_.push_back({rows.Column(p.column), &FieldOf(kind, p.field ? p.field : p.column)});
}

void FieldCopier::Copy(int32_t row, uint8_t* record) const {
    for (const Entry& e : entries_) {
        const FieldDef& f = *e.field;
        switch (f.type) {
            case FieldType::Str:
            case FieldType::Text: SetTextField(record, f, rows_.Text(row, e.column)); break;
            case FieldType::Double: SetDoubleField(record, f, rows_.Float(row, e.column)); break;
            case FieldType::Int32: SetIntField(record, f, rows_.Int(row, e.column)); break;
            case FieldType::Bool: SetBoolField(record, f, rows_.Bool(row, e.column)); break;
            // Reached when a pair names a Guid field; the fields of earlier pairs are already
            // written by then.
            case FieldType::Guid: throw std::logic_error("import: identities are not copied as fields");
        }
    }
}

std::vector<FieldCopier::Pair> ColumnsOf(const schema::Table& table, ColumnSet set,
                                         std::initializer_list<std::string_view> except) {
    // Checked first because a misspelt exception would match nothing below, and its column would
    // be copied unnoticed.
    for (std::string_view name : except)
        if (!table.Find(name)) throw std::logic_error("import: no column " + std::string(name) + " in " + table.name);
    std::vector<FieldCopier::Pair> pairs;
    for (const schema::Column& c : table.Data()) {
        if (set == ColumnSet::Texts && !c.IsText()) continue;
        if (set == ColumnSet::Numbers && c.type != schema::ColumnType::Double) continue;
        if (std::find(except.begin(), except.end(), c.name) != except.end()) continue;
        pairs.emplace_back(c.name, c.HostName());
    }
    return pairs;
}

void SetRecordText(uint8_t* record, RecordKind kind, const char* field, std::string_view utf8) {
    SetTextField(record, FieldOf(kind, field), utf8);
}

// ---- identities ----

std::optional<Guid> ImportedUid(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return StringToGuid(text);
}

// Mixes both 8-byte halves, so GUIDs that share one half still tend to spread.
size_t GuidHash::operator()(const Guid& g) const noexcept {
    uint64_t a, b;
    std::memcpy(&a, &g, 8);
    std::memcpy(&b, reinterpret_cast<const uint8_t*>(&g) + 8, 8);
    return static_cast<size_t>(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2)));
}

// Lengths are compared in bytes after trimming: " ab " equals "AB", but "a b" does not.
bool SameTrimmedNoCase(std::string_view a, std::string_view b) {
    a = TrimBlanks(a);
    b = TrimBlanks(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

// ---- TableRows ----

TableRows::TableRows(TDataList& table) : table_(table) {
    // List iterators stay valid across insertions, which the index and the insert point depend on.
    // Later rows that repeat a UID stay in the list but are not indexed, so Match and Find do not
    // return them.
    std::vector<std::unique_ptr<TDataItem>> items = table.TakeItems();
    byUid_.reserve(items.size() * 2);
    for (auto& item : items) {
        Guid uid = RecordUid(item.get());
        rows_.push_back(std::move(item));
        byUid_.try_emplace(uid, Entry{std::prev(rows_.end())});  // the first row with a UID wins
    }
    point_ = rows_.end();
}

TableRows::~TableRows() {
    std::vector<std::unique_ptr<TDataItem>> items;
    items.reserve(rows_.size());
    for (auto& row : rows_) items.push_back(std::move(row));
    table_.PutItems(std::move(items));  // the rows came from this table, so it cannot refuse them
}

TDataItem* TableRows::Match(const std::optional<Guid>& uid) {
    if (!uid) return nullptr;
    auto found = byUid_.find(*uid);
    if (found == byUid_.end() || found->second.matched) return nullptr;
    // The mark makes a second Match with this UID return null. If the caller then passes the same
    // UID to InsertNew, it is found in the index and the new row gets a fresh GUID.
    found->second.matched = true;
    return found->second.it->get();
}

TDataItem* TableRows::Find(const std::optional<Guid>& uid) const {
    if (!uid) return nullptr;
    auto found = byUid_.find(*uid);
    return found == byUid_.end() ? nullptr : found->second.it->get();
}

// Looks the row up by its current UID, so that must not have changed since it was indexed. A row
// that repeats another's UID and is not the indexed one throws. After the last row the point
// becomes the end.
void TableRows::InsertAfter(TDataItem* row) {
    auto found = byUid_.find(RecordUid(row));
    if (found == byUid_.end() || found->second.it->get() != row) throw std::logic_error("import: row not in table");
    point_ = std::next(found->second.it);
}

TDataItem* TableRows::InsertNew(const std::optional<Guid>& uid, bool writeUid) {
    std::unique_ptr<TDataItem> item = table_.NewItem();
    if (writeUid) SetRecordUid(item.get(), uid && !byUid_.contains(*uid) ? *uid : NewGuid());
    // Read back from the record, so the index also covers the UID that the new row came with when
    // writeUid is false.
    Guid key = RecordUid(item.get());
    // Inserts before the point, which does not move, so successive rows keep their order: with
    // rows P, Q and the point after P, inserting A and then B gives P, A, B, Q.
    Iter it = rows_.insert(point_, std::move(item));
    byUid_.try_emplace(key, Entry{it});
    return it->get();
}

}  // namespace tovk
