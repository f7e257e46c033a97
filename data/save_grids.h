#pragma once
// The one rule for saving the document window's grids into its tables and data file
// before something reads the project: the project save, and every command that reads
// the project (generating a bid, the exchange import and export, the evaluation
// settings, the reports, burning, the checks and the revise step, the Excel import of
// a bill part).
#include <functional>
#include <string_view>

#include "data/ichild.h"

namespace tovk {

// What the user is told when the data file cannot be written.
inline constexpr std::string_view kSaveFailedText = "文件正在保存，请稍候";

// Saves child's grids into its tables and its data file (IChildD::SaveAll). When the
// data file cannot be written (DataFileIOError; DataFileTooLargeError, a file the
// format cannot address) the reason goes to Log.txt, the user is told
// kSaveFailedText ("提示") and the result is false: the caller stops and the data
// file stays as it was. Other errors pass to the caller.
bool SaveGridsFirst(IChildD& child, const TProgressCallback& progress = {});
// The same for a save of the caller's (a window's own SaveAll with more to it).
bool SaveGridsFirst(const std::function<void()>& save);

}  // namespace tovk
