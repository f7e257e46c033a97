#pragma once
// The program's help: a Chinese HTML page in the program folder, opened with the
// system's browser.
#include <string>

namespace tovk {

// g_AppPath + "help/index.html".
std::string HelpFilePath();

// Opens the help page with the system's handler for it. A missing page is reported
// with its path ("帮助文件[<path>]不存在！") and nothing opens, and so is a page the
// system could not open (no browser); false then.
bool OpenHelp();

}  // namespace tovk
