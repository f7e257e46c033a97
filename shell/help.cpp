#include "shell/help.h"

#include <QDesktopServices>
#include <QUrl>

#include <filesystem>
#include <system_error>

#include "data/globals.h"
#include "data/gui/qtext.h"
#include "data/user_interaction.h"

namespace tovk {

std::string HelpFilePath() { return g_AppPath + "help/index.html"; }

bool OpenHelp() {
    const std::string path = HelpFilePath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec)) {
        ShowInfo("帮助文件[" + path + "]不存在！", "提示");
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path)));
}

}  // namespace tovk
