#pragma once
// The frame shared by every import kind: the kind's in-memory data set filled by one
// server call, typed reading of its columns, copying columns into record fields, the
// imported identities, and the project table while rows are matched and inserted.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/datalist.h"
#include "exchange_interfaces/exchange.h"
#include "data/memdata/memdataset.h"
#include "data/memdata/schema_fields.h"
#include "exchange_interfaces/exchange_schema.h"

namespace tovk {

// What the import of one bill part did with the file's rows: on the bidding side a
// row either matches a row of the project by identity (and takes its prices) or is
// added as a new row; the tendering side adds every row it takes.
struct BillPartCounts {
    static constexpr size_t kNamedCodes = 5;
    int32_t matched = 0;
    int32_t added = 0;                    // bill rows (not norm rows) added
    int32_t addedNorms = 0;               // norm and norm-fee rows added
    std::vector<std::string> addedCodes;  // codes (UTF-8) of the first added bill rows
};

// Rows of the file whose amounts did not come in: the file row found its project row,
// but the side rule closes that row to imports, and the file's amounts differ from
// the row's.
struct KeptAmounts {
    static constexpr size_t kNamedRows = 5;
    int32_t count = 0;
    std::vector<std::string> names;  // names (UTF-8) of the first such rows
};

// What one import did: the bill parts' counts, in the order 建筑工程,
// 机电设备及安装工程, 金属结构及安装工程, 措施项目; the other items' and the cost
// summary's rows that kept their amounts.
struct ImportCounts {
    std::array<BillPartCounts, 4> parts;
    KeptAmounts otherItems;
    KeptAmounts costSummary;
};

// Settings one import runs with; TImport takes them from the program globals.
struct ImportContext {
    bool tenderSide = false;
    bool hasBRate = false;            // bidding bills keep Labor and Machine
    bool importQDUnitPrice = false;   // tendering bills also take unit prices
    std::string* softCode = nullptr;  // receives the JBXX "YSSoftCode" row (UTF-8)
    ImportCounts* counts = nullptr;   // receives the bill parts' counts when given
};

using ServerOp = int32_t (I_Exterior::*)(int32_t pHandle, IDataSet* dataSet);

// The fields of a kind's data set: the columns of its exchange table as the table
// names them (SchemaFields), with the widths the kind reads them at.
std::vector<DataSetField> ImportFields(const schema::Table& table, int32_t varcharWidth = 0,
                                       std::initializer_list<DataSetField> changes = {});

// The rows of one server call, read by position and column.
class ImportedRows {
public:
    // Defines the fields (Handle and UID first), opens the set and fills it through op
    // with the given parent handle, then shows the progress text when there is one.
    // A failed server call (a field the server's table lacks, for one) throws
    // std::runtime_error with the server's reason.
    ImportedRows(std::span<const DataSetField> fields, I_Exterior& server, ServerOp op, int32_t pHandle,
                 const char* progressText = nullptr);

    int32_t Count() const { return set_.RecordCount(); }
    // Index of a defined field; throws std::logic_error when it is not defined.
    int32_t Column(std::string_view name) const;

    std::string Text(int32_t row, int32_t col) const { return set_.AsText(row, col); }
    double Float(int32_t row, int32_t col) const { return set_.AsFloat(row, col); }  // NULL reads 0
    int32_t Int(int32_t row, int32_t col) const { return set_.AsInt(row, col); }
    bool Bool(int32_t row, int32_t col) const { return set_.AsBool(row, col); }
    bool IsNull(int32_t row, int32_t col) const { return set_.IsNull(row, col); }

    int32_t HandleColumn() const { return 0; }
    int32_t UidColumn() const { return 1; }

private:
    MemDataSet set_;
};

// Copies columns into the record fields of the same name (or of the given name),
// converted to the field's type: texts are stored as GBK cut to the field's width on
// a character boundary, numbers as they read (an empty column is 0).
class FieldCopier {
public:
    struct Pair {
        const char* column;
        const char* field = nullptr;  // nullptr: the column's name
        Pair(const char* c) : column(c) {}
        Pair(const char* c, const char* f) : column(c), field(f) {}
    };
    FieldCopier(const ImportedRows& rows, RecordKind kind, std::initializer_list<Pair> pairs)
        : FieldCopier(rows, kind, std::span<const Pair>(pairs.begin(), pairs.size())) {}
    FieldCopier(const ImportedRows& rows, RecordKind kind, std::span<const Pair> pairs);
    void Copy(int32_t row, uint8_t* record) const;

private:
    struct Entry {
        int32_t column;
        const FieldDef* field;
    };
    const ImportedRows& rows_;
    std::vector<Entry> entries_;
};

// Which columns of an exchange table a copy takes: every one, the Varchar and Text
// columns, or the Double columns.
enum class ColumnSet { All, Texts, Numbers };
// The columns of the set after the table's identity, each into the record field that
// the program names it by, but for the columns named in except (each must be a
// column of the table, else std::logic_error).
std::vector<FieldCopier::Pair> ColumnsOf(const schema::Table& table, ColumnSet set = ColumnSet::All,
                                         std::initializer_list<std::string_view> except = {});

// Writes UTF-8 text into a text field of a record, cut to its width.
void SetRecordText(uint8_t* record, RecordKind kind, const char* field, std::string_view utf8);

// The identity of an imported row: none for an empty text; a text that is not GUID
// text (38 characters with braces, hex digits of either case) throws ConvertError.
std::optional<Guid> ImportedUid(std::string_view text);

struct GuidHash {
    size_t operator()(const Guid& g) const noexcept;
};

// Whether two texts are equal after trimming blanks, ASCII letters of either case.
bool SameTrimmedNoCase(std::string_view a, std::string_view b);

// A project table while one kind imports into it. Its rows are taken out on
// construction and go back, in their new order, on destruction (also when an error
// ends the kind), so inserting is O(1) and the table's order is rebuilt once.
//
// Matching follows FindByUID: the first row of the table with the UID. Each row is
// matched at most once per kind (Match); a second imported row with that UID gets
// nothing and takes the unmatched branch. New rows never repeat a UID that is already
// in the table: they get a new GUID instead.
class TableRows {
public:
    using Iter = std::list<std::unique_ptr<TDataItem>>::iterator;

    explicit TableRows(TDataList& table);
    ~TableRows();
    TableRows(const TableRows&) = delete;
    TableRows& operator=(const TableRows&) = delete;

    bool Empty() const { return rows_.empty(); }
    // The first row with uid that has not been matched yet by this kind; marks it.
    TDataItem* Match(const std::optional<Guid>& uid);
    // The first row with uid, matched or not (basic information updates only).
    TDataItem* Find(const std::optional<Guid>& uid) const;

    // New rows go: at the end (the start), at the top, or right after a given row.
    void InsertAtEnd() { point_ = rows_.end(); }
    void InsertAtTop() { point_ = rows_.begin(); }
    void InsertAfter(TDataItem* row);
    // Makes a new row (the table's new-record defaults) at the insert point, which
    // then stays after it. Its UID is uid when given and not yet in the table, else a
    // new GUID; writeUid false keeps the new-record UID.
    TDataItem* InsertNew(const std::optional<Guid>& uid, bool writeUid = true);

private:
    struct Entry {
        Iter it;
        bool matched = false;
    };
    TDataList& table_;
    std::list<std::unique_ptr<TDataItem>> rows_;
    std::unordered_map<Guid, Entry, GuidHash> byUid_;
    Iter point_;
};

}  // namespace tovk
