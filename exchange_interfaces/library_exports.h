#pragma once
// The exchange library's file, its exports and the temporary database it leaves in
// the host's folder: the names both deliverables use.
//
// The program loads the library by full path (its own folder + kLibraryFileName) for
// one import or export and unloads it afterwards. Every export is extern "C":
//   Exterior        imports the exchange file at path and stores the base interface
//                   of its imported-rows server in *result (AddRef'ed for the caller);
//                   *result stays untouched on failure.
//   ExportL         writes the project read through push as the exchange file at path.
//   TOVK_AbiVersion the interface version the library was built with; a library whose
//                   version differs from kTovkAbiVersion is not used.
// Both actions return 0 on success; otherwise a failure status, with a message of at
// most msgSize - 1 bytes (UTF-8, zero-terminated) in msg. On success Exterior leaves
// msg empty and ExportL puts there the rows it left out of the file
// (exchange_interfaces/export_notes.h). Nothing is thrown out of an export. path is
// the native file name (UTF-8 bytes).
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange_interfaces/exchange.h"
#include "exchange_interfaces/refcounted.h"

namespace tovk {

inline constexpr std::string_view kLibraryFileName = "libTOVK.so";
inline constexpr int32_t kTovkAbiVersion = 4;

inline constexpr const char* kExteriorExport = "Exterior";
inline constexpr const char* kExportLExport = "ExportL";
inline constexpr const char* kAbiVersionExport = "TOVK_AbiVersion";

extern "C" {
using ExteriorProc = int32_t (*)(IRefCounted** result, IDataPush* push, const char* path, char* msg, uint32_t msgSize);
using ExportLProc = int32_t (*)(IDataPush* push, const char* path, char* msg, uint32_t msgSize);
using AbiVersionProc = int32_t (*)();
}

// The temporary exchange database of an import, in the host's folder (a folder path
// ending with '/'): the library rebuilds it on every import, its imported-rows server
// deletes it when released, and the program deletes it after a successful import.
inline constexpr std::string_view kTempDatabaseName = "IOTemp.mdb";
inline std::string TempDatabasePath(std::string_view hostFolder) {
    std::string path(hostFolder);
    path += kTempDatabaseName;
    return path;
}

}  // namespace tovk
