/*
 * Turns the attributes of an XML element into the cells of a table row. The TableLayout
 * constructor settles once which attribute and conversion each column uses, and Fill applies that
 * to every element. AttrPicker finds the wanted attributes through hash buckets, and pickIndex_
 * links a column to its slot in the picker. Column i stands at cell 3 + i; Fill leaves the values
 * of cells 0 to 2 to the caller.
 */
#include "exchange_library/union_rows.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <stdexcept>
#include <string>

#include "exchange_library/union_convert.h"

namespace tovk::import {

namespace {
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads len characters of both names, so the caller compares the lengths first.
bool SameNoCase(const char* a, const std::string& b, size_t len) {
    for (size_t i = 0; i < len; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}
}  // namespace

unsigned AttrPicker::Bucket(const char* name, size_t len) {
    if (len == 0) return 0;
    // The letters are lowered so that all spellings of a name share a bucket: "Code" and "CODE"
    // both give 4 * 31 + 99 * 7 + 101 = 918, and 918 % 64 = 22.
    unsigned h = static_cast<unsigned>(len) * 31u + static_cast<unsigned char>(Lower(name[0])) * 7u +
                 static_cast<unsigned char>(Lower(name[len - 1]));
    return h % kBuckets;
}

AttrPicker::AttrPicker(std::vector<std::string> names) : names_(std::move(names)) {
    // Slots are stored as uint8_t, so an index above 255 would not fit.
    assert(names_.size() < 256);
    for (size_t i = 0; i < names_.size(); ++i)
        bucketSlots_[Bucket(names_[i].c_str(), names_[i].size())].push_back(static_cast<uint8_t>(i));
}

void AttrPicker::Pick(XmlElement element, const char** values) const {
    for (size_t i = 0; i < names_.size(); ++i) values[i] = nullptr;
    for (pugi::xml_attribute a = element.Node().first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        size_t len = std::strlen(name);
        for (uint8_t slot : bucketSlots_[Bucket(name, len)]) {
            const std::string& want = names_[slot];
            if (want.size() == len && SameNoCase(name, want, len)) {
                if (!values[slot]) values[slot] = a.value();
                // One attribute fills one slot, so the names in the list must differ by more than
                // case.
                break;
            }
        }
    }
}

TableLayout::TableLayout(const schema::Table& table, Conv numbers, std::initializer_list<ColumnSpec> changes)
    : table_(table.name) {
    for (const schema::Column& c : table.Data()) {
        Conv conv = Conv::Text;
        if (c.type == schema::ColumnType::Double || c.type == schema::ColumnType::Int) conv = numbers;
        if (c.type == schema::ColumnType::Bit) conv = Conv::BoolOrFalse;
        columns_.push_back({c.name, c.name, conv});
    }
    for (const ColumnSpec& change : changes) {
        auto c = std::find_if(columns_.begin(), columns_.end(),
                              [&](const ColumnSpec& s) { return std::string_view(s.column) == change.column; });
        if (c == columns_.end())
            throw std::logic_error(std::string("No column ") + change.column + " in exchange table " + table_);
        // Without an attribute of its own, the change keeps the column's name as the attribute.
        if (change.attribute) c->attribute = change.attribute;
        c->conv = change.conv;
    }
    fields_ = "Handle,PHandle,UID";
    std::vector<std::string> names;
    for (const ColumnSpec& c : columns_) {
        fields_ += ',';
        fields_ += c.column;
        if (c.conv == Conv::Special) {
            // The -1 keeps pickIndex_ in step with columns_: for a Text, a Special and a Text
            // column it holds 0, -1, 1.
            pickIndex_.push_back(-1);
        } else {
            pickIndex_.push_back(static_cast<int>(names.size()));
            names.emplace_back(c.attribute);
        }
    }
    picker_ = AttrPicker(std::move(names));
}

size_t TableLayout::IndexOf(std::string_view column) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (column == columns_[i].column) return 3 + i;
    assert(false && "unknown column");
    return 0;
}

void TableLayout::Fill(XmlElement element, std::vector<Cell>& row) const {
    const char* values[64];
    assert(picker_.size() <= 64);
    picker_.Pick(element, values);
    row.resize(width());
    for (size_t i = 0; i < columns_.size(); ++i) {
        Cell& cell = row[3 + i];
        int k = pickIndex_[i];
        if (k < 0) {
            // The row is reused between elements, so the previous element's value must be cleared
            // here.
            cell = Cell();
            continue;
        }
        const char* v = values[k];
        // Absent and empty attributes both become empty text; only BoolOrFalse below receives v
        // itself, which is nullptr when absent.
        std::string_view text = v ? std::string_view(v) : std::string_view();
        switch (columns_[i].conv) {
        case Conv::Text: SetText(cell, text); break;
        case Conv::Number: cell = NumberCell(NumOrNull(text)); break;
        case Conv::IntOr0: cell = IntOr0(text); break;
        case Conv::IntOrMinus1: cell = IntOrMinus1(text); break;
        case Conv::FloatOr0: cell = FloatOr0(text); break;
        case Conv::BoolOrFalse: cell = BoolOrFalse(v); break;
        case Conv::Special: break;
        }
    }
}

}  // namespace tovk::import
