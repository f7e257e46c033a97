/*
 * Builds the help page's path from g_AppPath and hands it to the system as a file URL; both ways
 * of failing show the path and return false.
 */
#include "shell/help.h"

#include <QUrl>

#include <filesystem>
#include <system_error>

#include "data/globals.h"
#include "data/gui/qtext.h"
#include "data/user_interaction.h"
#include "shell/weblinks.h"

namespace tovk {

std::string HelpFilePath() { return g_AppPath + "help/index.html"; }

bool OpenHelp() {
    const std::string path = HelpFilePath();
    std::error_code ec;
    // With an error_code a failed lookup counts as a missing file instead of throwing.
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec)) {
        ShowInfo("帮助文件[" + path + "]不存在！", "提示");
        return false;
    }
    if (OpenWithSystem(QUrl::fromLocalFile(ToQString(path)))) return true;
    ShowInfo("无法打开帮助文件[" + path + "]，请确认系统已设置默认浏览器。", "提示");
    return false;
}

}  // namespace tovk
