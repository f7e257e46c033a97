/*
 * Defines the program-wide values and the few routines that fill or use them. InitApplicationPaths
 * comes first: LoadSettings and AppendLog build their file names from g_AppPath and would
 * otherwise look in the current folder. g_RulePath, g_CheckConfigFile and the project attributes
 * are only defined here; no routine below assigns them.
 */
#include "data/globals.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "data/base/gbk.h"
#include "data/base/posix_file.h"
#include "data/base/ini_file.h"
#include "data/base/number.h"

namespace tovk {

std::string g_AppPath;
std::string g_WorkPath;
std::string g_TempPath;
std::string g_RulePath;
std::string g_CheckConfigFile;

TsetInfo g_SetInfo;
TPrjAttri g_PrjAttri;

bool g_HasBRate = false;
bool g_MustFix = false;
bool g_IsImportQDUnitPrice = false;
bool g_HDOnly = false;
bool g_IsImportQTXMQuantities = false;

bool g_Busy = false;
bool g_MaintenanceMode = false;
int32_t g_HotKeyId = 0;

bool InitApplicationPaths(std::string_view appDir) {
    // "/opt/app" and "/opt/app/" both give "/opt/app/", so the paths below can be joined by plain
    // concatenation; an empty appDir becomes "/".
    g_AppPath = std::string(appDir);
    if (g_AppPath.empty() || g_AppPath.back() != '/') g_AppPath += '/';
    g_WorkPath = g_AppPath + "我的工程/";
    g_TempPath = g_WorkPath + "Temp/";
    g_SetInfo = TsetInfo{};
    std::error_code ec;
    // Creating the Temp folder creates the work folder above it too. The error_code overload
    // reports a failure through ec instead of throwing.
    std::filesystem::create_directories(g_TempPath, ec);
    return !ec && std::filesystem::is_directory(g_TempPath, ec);
}

void LoadSettings() {
    IniFile config(g_AppPath + "Config.ini");
    g_HasBRate = config.ReadBool("Other", "HasBRate", false);
    g_MustFix = config.ReadBool("Other", "MustFix", false);
    IniFile setting(g_AppPath + "Setting.ini");
    g_IsImportQDUnitPrice = setting.ReadBool("Set", "IsImportQDUnitPrice", false);
    g_HDOnly = setting.ReadBool("Set", "HDOnly", false);
    // The key is read with its leading blank, exactly as the program always wrote it.
    g_IsImportQTXMQuantities = setting.ReadBool("Set", " g_IsImportQTXMQuantities", false);
}

bool ClearFolder(std::string_view folder) { return DeleteFolderTree(folder); }

std::string NodeKindAbbrev(std::string_view code) {
    auto n = ParseInt32(code);
    if (!n) return "";
    switch (*n) {
        case 1: return "根";
        case 2: case 3: case 4: case 5: case 6: return "部";
        case 7: return "暂";
        case 8: return "清";
        case 9: return "清费";
        case 10: return "定";
        case 11: return "定费";
        default: return "";
    }
}

LocalTime NowLocal() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so tm_year 125 with tm_mon 0 becomes year 2025,
    // month 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

namespace {

// Pads with leading zeros: 7 at width 2 gives "07", while a longer number is written whole. The 16
// characters of buf hold any int, sign included, so to_chars cannot run out of room.
void AppendPadded(std::string& out, int v, int width) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (int n = static_cast<int>(r.ptr - buf); n < width; ++n) out.push_back('0');
    out.append(buf, r.ptr);
}

}  // namespace

void AppendLog(std::string_view message, LogClock clock) {
    LocalTime t = clock();
    std::string line;
    AppendPadded(line, t.year, 4);
    AppendPadded(line, t.month, 2);
    AppendPadded(line, t.day, 2);
    line.push_back(' ');
    AppendPadded(line, t.hour, 2);
    line.push_back(':');
    AppendPadded(line, t.minute, 2);
    line.push_back(':');
    AppendPadded(line, t.second, 2);
    line += "  : ";
    line += message;
    line += "\r\n";
    // The line is assembled in UTF-8 and converted once, as a whole, before it is appended.
    std::string gbk = Utf8ToGbk(line);

    std::string path = g_AppPath + "Log.txt";
    if (int err = AppendToFile(path, gbk); err != 0)
        throw std::system_error(err, std::generic_category(), "无法写入日志文件[" + path + "]");
}

}  // namespace tovk
