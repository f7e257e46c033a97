/*
 * Builds the rule paths by plain concatenation into globals. FindCheckConfig works on whatever
 * g_RulePath holds, so SelectRuleFolder goes first when the kind or side has changed.
 */
#include "checking/rule_folder.h"

#include <filesystem>
#include <system_error>

#include "data/globals.h"
#include "data/user_interaction.h"

namespace tovk {

void SelectRuleFolder(int32_t kind) {
    const char* const side = g_SetInfo.TenderSide ? "招标/" : "投标/";
    if (kind == 0)
        g_RulePath = g_AppPath + "Rule/" + side;
    else if (kind == 1)
        g_RulePath = g_AppPath + "RuleSpecial/" + side;
}

bool FindCheckConfig() {
    std::error_code ec;
    // With ec, a file system error counts as missing instead of throwing.
    if (!std::filesystem::is_directory(g_RulePath, ec)) {
        ShowInfo("缺失[" + g_RulePath + "]文件夹", "提示");
        return false;
    }
    g_CheckConfigFile = g_RulePath + "CheckConfig.XML";
    if (!std::filesystem::is_regular_file(g_CheckConfigFile, ec)) {
        ShowInfo("缺失[" + g_CheckConfigFile + "]文件", "提示");
        return false;
    }
    return true;
}

}  // namespace tovk
