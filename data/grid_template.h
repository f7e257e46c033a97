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
// Loading parses and checks the whole file before the grid changes: a file that is
// not a template, was made by a newer program, was made for another grid, or nests
// rows deeper than kMaxTemplateNesting leaves the grid as it was.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "data/tree_list.h"

namespace tovk {

inline constexpr int kGridTemplateVersion = 1;
inline constexpr uint64_t kMaxTemplateBytes = uint64_t{64} << 20;
inline constexpr int kMaxTemplateNesting = 32;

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
