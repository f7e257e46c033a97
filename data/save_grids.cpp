#include "data/save_grids.h"

#include <string>
#include <system_error>

#include "data/dataimage.h"
#include "data/globals.h"
#include "data/user_interaction.h"

namespace tovk {

namespace {

// The reason into the program's log; a log that cannot be written keeps the user
// from nothing.
void LogReason(const DataFileError& e) {
    if (g_AppPath.empty()) return;
    try {
        AppendLog(std::string("保存数据文件失败: ") + e.what());
    } catch (const std::system_error&) {
    }
}

}  // namespace

bool SaveGridsFirst(IChildD& child, const TProgressCallback& progress) {
    return SaveGridsFirst([&] { child.SaveAll(progress); });
}

bool SaveGridsFirst(const std::function<void()>& save) {
    try {
        save();
        return true;
    } catch (const DataFileIOError& e) {
        LogReason(e);
    } catch (const DataFileTooLargeError& e) {
        LogReason(e);
    }
    ShowInfo(kSaveFailedText, "提示");
    return false;
}

}  // namespace tovk
