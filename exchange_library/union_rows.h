#pragma once
// Row building blocks shared by the importers: reading a row element's attributes in
// one pass, and table layouts that say which attribute fills which column.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exchange_interfaces/exchange_schema.h"
#include "exchange_library/databasefile.h"
#include "exchange_library/yqxml.h"

namespace tovk::import {

// Picks the values of a fixed list of attributes from an element in one pass over
// its attributes. Names match without regard to ASCII case; when an element spells
// one name twice, the first spelling wins. An absent attribute gives nullptr, an
// empty one "".
class AttrPicker {
public:
    AttrPicker() = default;
    explicit AttrPicker(std::vector<std::string> names);

    size_t size() const { return names_.size(); }
    // values must hold size() entries.
    void Pick(XmlElement element, const char** values) const;

private:
    static constexpr unsigned kBuckets = 64;
    static unsigned Bucket(const char* name, size_t len);

    std::vector<std::string> names_;
    std::vector<uint8_t> bucketSlots_[kBuckets];
};

// How an attribute text becomes a column value.
enum class Conv : uint8_t {
    Text,         // the text unchanged (the database converts it for numeric columns)
    Number,       // NumOrNull
    IntOr0,       // integer-or-0
    IntOrMinus1,  // integer-or-minus-1
    FloatOr0,     // float-or-0
    BoolOrFalse,  // Boolean-or-false
    Special,      // filled by the importer itself (no attribute)
};

// A column that its importer fills otherwise than its kind's rule: from another
// attribute (nullptr: the attribute of the column's name), by another conversion, or
// by the importer itself (Special).
struct ColumnSpec {
    const char* column;
    const char* attribute;
    Conv conv;
};
inline ColumnSpec Special(const char* column) { return {column, nullptr, Conv::Special}; }
inline ColumnSpec Converted(const char* column, Conv conv) { return {column, nullptr, conv}; }

// One value of a row as handed to the database.
using Cell = DbValue;

// A temporary table's layout: Handle, PHandle, UID, then every other column of the
// table in its order, each read from the attribute of its own name: Varchar and Text
// columns as Text, Double and Int columns by the kind's conversion for numbers, Bit
// columns as BoolOrFalse; the changes name the columns read otherwise.
class TableLayout {
public:
    TableLayout(const schema::Table& table, Conv numbers, std::initializer_list<ColumnSpec> changes = {});

    const char* table() const { return table_; }
    const std::string& fields() const { return fields_; }
    size_t width() const { return 3 + columns_.size(); }
    // Index in the row of column name (asserts it exists).
    size_t IndexOf(std::string_view column) const;

    // Fills the columns (from index 3) of row from the element's attributes; Special
    // columns are left NULL for the caller.
    void Fill(XmlElement element, std::vector<Cell>& row) const;

private:
    const char* table_;
    std::vector<ColumnSpec> columns_;
    std::string fields_;
    AttrPicker picker_;
    std::vector<int> pickIndex_;  // per column: index into the picker, -1 for Special
};

// Sets a cell to a text, reusing the cell's own buffer when it holds one (rows are
// refilled for every element).
inline void SetText(Cell& cell, std::string_view text) {
    if (auto* s = std::get_if<std::string>(&cell))
        s->assign(text);
    else
        cell.emplace<std::string>(text);
}
inline Cell NumberCell(std::optional<double> v) { return v ? Cell(*v) : Cell(); }

}  // namespace tovk::import
