#pragma once
// Grid templates: every row of a grid (depth-first, with its nesting) and every cell
// of every column, hidden ones included, saved to a file and loaded back exactly.
//
// The file is UTF-8 JSON:
//   {"format":"tovk-grid-template","version":1,"grid":"DataViewjbxx",
//    "rows":[{"cells":{"CxTLCName":"工程名称","CxTLCFlagLock":{"i":1},
//             "CxTLCRate":{"d":"0.035"},"CxTLCMain":true,"CxTLCRemark":null},
//             "children":[...]}]}
// Cells are keyed by the column's component name, so a layout file may reorder or
// recaption columns without breaking templates: names the grid does not have are
// ignored, columns the file does not name load empty. Texts are kept exactly (CR, LF,
// tabs, any Unicode; a stored byte that is no whole character, U+DC80..U+DCFF in the
// program's lossless form, travels as its \uDCxx escape). Int32 cells are {"i":n},
// Doubles {"d":"..."} in the shortest text that reads back to the same bits, Bools
// true/false, empty cells null.
//
// Loading reads the file in one pass that checks its structure as it goes (the
// format, version and grid come before the rows, which are staged only then, and
// only the cells of the grid's columns, one per column and row), and changes the grid
// only when the whole file is read: a file that is not a template, was made by a
// newer program, was made for another grid, nests rows deeper than
// kMaxTemplateNesting or holds more than kMaxTemplateRows rows leaves the grid as it
// was. What is staged stays within a small multiple of the file.
//
// A lone high surrogate followed by a stored byte is written as two escapes
// ("\ud800\udc90"); a reader takes an escaped pair whose low half is U+DC80..U+DCFF
// as those two, not as one character, so such texts load back byte for byte (the
// writer puts every real character outside the BMP as its UTF-8 bytes).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "data/tree_list.h"

namespace tovk {

inline constexpr int kGridTemplateVersion = 1;
inline constexpr uint64_t kMaxTemplateBytes = uint64_t{64} << 20;
inline constexpr int kMaxTemplateNesting = 32;
// A grid template holds at most this many rows.
inline constexpr int kMaxTemplateRows = 100000;

// The template text of every row of the grid.
std::string SaveGridTemplate(const ITreeList& grid);

// Replaces every row of the grid with the template's rows, inside one update. False
// with *error (when given) when the text is refused; the grid is then unchanged.
bool LoadGridTemplate(std::string_view text, ITreeList& grid, std::string* error = nullptr);

// The same through files: written through a temporary file and a rename; a file
// larger than kMaxTemplateBytes is refused before it is read.
bool WriteGridTemplateFile(const std::filesystem::path& file, const ITreeList& grid, std::string* error = nullptr);
bool ReadGridTemplateFile(const std::filesystem::path& file, ITreeList& grid, std::string* error = nullptr);

}  // namespace tovk
