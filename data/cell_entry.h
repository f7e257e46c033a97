#pragma once
// What a user enters into a text field (typed into a cell, pasted, read from a
// worksheet's cell) made into what the field keeps.
//
// Control characters: a single-line field takes none: a line break (CR LF, CR or
// LF), a tab or any other control character becomes one blank. A multi-line field
// (FieldDef::MultiLine: the long texts, a bill item's name and features) keeps its
// line breaks as entered; its tabs and other control characters become blanks. In
// both, line breaks at the very end are dropped: they hold nothing, and a cell
// copied from a worksheet arrives with the row's CR LF after it.
//
// Capacity: a text field holds FieldDef::Capacity bytes of GBK; a longer entry is
// cut on a character boundary, and the caller says so.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/fielddefs.h"

namespace tovk {

// The entry with its control characters replaced as above.
std::string CleanEnteredText(std::string_view utf8, bool multiLine);


// The number of GBK bytes the UTF-8 text takes when stored (a character GBK cannot
// hold is stored as one '?'; a reserved code point of a stored byte as that byte).
size_t GbkLength(std::string_view utf8);

// The one cut of an entry to a capacity: the longest prefix of whole characters of
// the UTF-8 text that takes at most maxBytes bytes of GBK, the whole text when it
// fits. It encodes the text once, only as far as the cut, and not at all when the
// UTF-8 text is no longer than maxBytes (no character takes more bytes in GBK than
// in UTF-8). The entry was cut when the prefix is shorter than the text.
std::string_view GbkPrefix(std::string_view utf8, size_t maxBytes);

// An entry for a text field: cleaned for its lines and cut to its capacity.
struct TextEntry {
    std::string text;
    bool cut = false;  // the cleaned entry was longer than the field holds
};
TextEntry EnterText(std::string_view utf8, const FieldDef& field);

// A block of cells as spreadsheets put it on the clipboard: cells separated by tabs,
// rows by line breaks (CR LF or LF); a line break at the very end makes no empty
// row. A cell that holds a tab, a line break or a quote comes quoted ("a""b" is
// a"b); a cell that only starts with a quote, without its closing quote right before
// a tab, a line break or the end, is taken as it stands. An empty text is one row of
// one empty cell.
using CellBlock = std::vector<std::vector<std::string>>;
CellBlock ParseCellBlock(std::string_view text);

}  // namespace tovk
