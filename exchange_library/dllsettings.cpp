/*
 * Reads the settings afresh from the host folder's ini file on each call and keeps nothing between
 * calls.
 */
#include "exchange_library/dllsettings.h"

#include "data/base/ini_file.h"
#include "exchange_library/librarylog.h"

namespace tovk {

TDllSettings ReadDllSettings(std::string_view hostFolder) {
    IniFile ini(HostFile(hostFolder, "TOVKDLL.ini"));
    TDllSettings s;
    s.HasBRate = ini.ReadInteger("Set", "HasBRate", 0) != 0;
    return s;
}

}  // namespace tovk
