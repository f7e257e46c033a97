#pragma once
// The rule folder and configuration file of a check, chosen the same way by the check
// run and by the check window: the program folder, then "Rule/" for the calculation
// check (kind 0) or "RuleSpecial/" for the conformity check (kind 1), then "招标/" or
// "投标/" by the side; the file is that folder's "CheckConfig.XML".
#include <cstdint>

namespace tovk {

// Sets g_RulePath for kind on the side of g_SetInfo; another kind leaves it as it was.
void SelectRuleFolder(int32_t kind);

// When g_RulePath is a folder, sets g_CheckConfigFile to its configuration file.
// False, after the message "缺失[<folder>]文件夹" or "缺失[<file>]文件", when the
// folder or the file is missing.
bool FindCheckConfig();

}  // namespace tovk
