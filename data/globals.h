#pragma once
// Program-wide values shared by every subsystem: the folders, the start-up
// settings, the attributes of the open project, the busy flag, maintenance mode and
// the Boolean switches of Config.ini and Setting.ini. Main thread only.
//
// Folders are UTF-8 paths with '/' separators, each ending with '/':
//   g_AppPath   the program folder (the folder of the executable)
//   g_WorkPath  g_AppPath + "我的工程/", the work folder
//   g_TempPath  g_WorkPath + "Temp/", the open project's work files
//   g_RulePath, g_CheckConfigFile: rule folder and CheckConfig.XML of the current
//   check run; empty until a check sets them.
#include <cstdint>
#include <string>
#include <string_view>

#include "data/routines.h"

namespace tovk {

// The start-up settings, filled from "setinfo.ini" at start-up.
struct TsetInfo {
    bool TenderSide = false;  // true: tendering side (招标); false: bidding side (投标)
    std::string Title;        // application title
    std::string Other3;       // three about-box lines joined by "$"
};

// The attributes of the open project; replaced (all empty) by New and Open.
struct TPrjAttri {
    std::string OwnerUnit;        // 建设单位
    std::string ProjectName;      // 工程名称; names the project file
    std::string Password;         // 工程密码
    std::string LockPassword;     // 清单锁定密码
    std::string FileLabel;        // label of the generated file
    std::string ProjectGuid;      // GUID text made when a tender document is generated
    std::string SoftCode;         // pricing software of the imported data
    std::string MachineIdentity;  // machine identity of the bid
    std::string FormalFlag;       // "True" while a bid or tender document is generated
};

extern std::string g_AppPath;
extern std::string g_WorkPath;
extern std::string g_TempPath;
extern std::string g_RulePath;
extern std::string g_CheckConfigFile;

extern TsetInfo g_SetInfo;
extern TPrjAttri g_PrjAttri;

// Switches, false unless the ini files say otherwise (LoadSettings).
extern bool g_HasBRate;                // Config.ini [Other] HasBRate
extern bool g_MustFix;                 // Config.ini [Other] MustFix
extern bool g_IsImportQDUnitPrice;     // Setting.ini [Set] IsImportQDUnitPrice
extern bool g_HDOnly;                  // Setting.ini [Set] HDOnly
extern bool g_IsImportQTXMQuantities;  // Setting.ini [Set] " g_IsImportQTXMQuantities"

extern bool g_Busy;             // a check is running: the main window ignores commands
extern bool g_MaintenanceMode;  // toggled by the document window's hotkey
extern int32_t g_HotKeyId;      // the maintenance hotkey's identifier; stays 0

// Fixes the folders from the program folder appDir (a trailing '/' is optional),
// creates the work folder and its Temp folder when missing, and resets g_SetInfo.
// False when a folder cannot be created. Unpacking the start-up archive is the
// start-up procedure's next step (see archive.h, ExtractStartupArchive).
bool InitApplicationPaths(std::string_view appDir);

// Reads the five switches from g_AppPath + "Config.ini" and "Setting.ini"; a
// missing file or key gives false. Never fails.
void LoadSettings();

// The folder-emptying routine under the name the report and disc code use; the
// same as DeleteFolderTree.
bool ClearFolder(std::string_view folder);

// The abbreviation of a bill-row kind code: "1" 根, "2".."6" 部, "7" 暂, "8" 清,
// "9" 清费, "10" 定, "11" 定费; anything else (or not an integer) "".
std::string NodeKindAbbrev(std::string_view code);

// Local time for the log.
struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
using LogClock = LocalTime (*)();
LocalTime NowLocal();

// Appends "yyyymmdd hh:mm:ss  : message" and CRLF, in GBK, to g_AppPath + "Log.txt",
// creating the file when missing. File errors reach the caller as
// std::system_error. clock: the time source (tests fix it).
void AppendLog(std::string_view message, LogClock clock = &NowLocal);

}  // namespace tovk
