#pragma once
// Small routines used all over the program. None of them keeps state.
// (Message boxes are in data/user_interaction.h; GUIDs and null markers in
// data/base/guid_util.h.)
#include <string>
#include <string_view>

#include "data/tree_list.h"

namespace tovk {

// Deletes every file and sub-folder inside folder; the folder itself stays.
// Sub-folders whose name starts with "." are neither emptied nor removed (dot-files
// are deleted). Symbolic links are removed themselves, never followed. Folders are
// made writable for their owner before they are emptied, so read-only entries go
// too. Returns false when the folder does not exist or is not a folder, for an
// empty path and for "/", and at the first error (what was deleted stays deleted).
bool DeleteFolderTree(std::string_view folder);

// The bytes of text in reverse order.
std::string ReverseText(std::string_view text);

// An amount in Chinese capital numerals ("RMB" of the report templates):
// 1050 -> 壹仟零伍拾元整, 12.05 -> 壹拾贰元伍分, -3 -> 负叁元整; anything that rounds
// to 0.00 -> 零. Amounts are rounded to cents, halves away from zero. Raises
// ConvertError for |amount| >= 10^16, infinities and NaN.
std::string MoneyToChineseUpper(double amount);

// value rounded to the power of ten `digit` (halves to even, on the binary value)
// and shown with at least two decimals ("RoundTo" of the report templates):
// (-2, 3.14159) -> 3.14, (-1, 2.26) -> 2.30, (0, 7) -> 7.00, (-2, 2.675) -> 2.67.
// Raises ConvertError for infinities and NaN.
std::string FormatRound2(int digit, double value);

// GBK text without a trailing byte >= 0x80 that stands alone (a lead byte whose
// trail byte was cut off). The text is walked from its start: a byte 0x81..0xFE
// takes the next byte along.
std::string TrimHalfDbcs(std::string_view gbk);

// The n-th node (1-based) of the grid in full depth-first order (first top-level
// node, its children, ..., then the next top-level node); nullptr when n <= 0 or n
// is larger than the number of nodes.
TreeNode TreeListNodeByIndex(const ITreeList& grid, int n);

}  // namespace tovk
