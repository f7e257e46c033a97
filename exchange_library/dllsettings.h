#pragma once
// The library's one switch, HasBRate, from "TOVKDLL.ini" in the host folder:
// section [Set], key HasBRate, read as an integer; any value other than 0 is true.
// A missing file, section or key, or a value that is not an integer, gives false.
// When true, the labour and machine values of bill rows travel in the exchange XML
// as "BRate" and "BequipmentRate" instead of "Labor" and "Machine".
//
// The settings are read when the library is loaded and again at the start of each
// export call, so that a library that was not unloaded cannot keep a stale value.
#include <string_view>

namespace tovk {

struct TDllSettings {
    bool HasBRate = false;
};

TDllSettings ReadDllSettings(std::string_view hostFolder);

}  // namespace tovk
