// The exports of the exchange library TOVK. Only these symbols leave the shared
// library (hidden visibility and a version script); nothing is thrown out of them.
// Their files live in the host folder, the folder of the running executable.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "exchange_interfaces/exchange.h"
#include "exchange_interfaces/library_exports.h"
#include "exchange_library/databasefile.h"
#include "exchange_library/dllsettings.h"
#include "exchange_library/export.h"
#include "exchange_library/exterior.h"
#include "exchange_library/host_calls.h"
#include "exchange_library/librarylog.h"
#include "exchange_library/union_data.h"

#define TOVK_EXPORT extern "C" __attribute__((visibility("default")))

namespace tovk {
namespace {

// The settings, read at load and again at the start of every action.
TDllSettings g_settings;

[[gnu::constructor]] void LoadSettings() {
    try {
        g_settings = ReadDllSettings(HostFolder());
    } catch (...) {
        g_settings = TDllSettings{};
    }
}

int32_t Fail(std::string_view message, char* msg, uint32_t msgSize) {
    if (msg && msgSize > 0) {
        size_t n = std::min<size_t>(message.size(), msgSize - 1);
        std::memcpy(msg, message.data(), n);
        msg[n] = '\0';
    }
    return 1;
}

void ClearMessage(char* msg, uint32_t msgSize) {
    if (msg && msgSize > 0) msg[0] = '\0';
}

int32_t ExportFile(IDataPush* push, const char* path, char* msg, uint32_t msgSize) {
    std::string folder = HostFolder();
    g_settings = ReadDllSettings(folder);
    std::string target = path ? path : "";
    std::error_code ec;
    if (!target.empty()) std::filesystem::remove(target, ec);  // not checked: the build reports the result
    TLibraryLog log(folder);
    std::string error;
    std::string notes;
    bool written;
    {
        RefPtr<IDataProvider> provider = ProviderOf(push);
        TExport exporter(provider.get(), target, g_settings, log);
        written = exporter.Build(&error);
        if (msg && msgSize > 0) notes = EncodeExportNotes(exporter.Notes(), msgSize - 1);
    }
    if (written) {
        // The file is written: the message tells the rows it left out and the texts
        // it cut.
        if (msg && msgSize > 0) {
            std::memcpy(msg, notes.data(), notes.size());
            msg[notes.size()] = '\0';
        }
        return 0;
    }
    if (error.empty()) error = "没有指定导出的文件名";
    return Fail(error, msg, msgSize);
}

int32_t ImportFile(IRefCounted** result, IDataPush* push, const char* path) {
    if (!result) throw std::runtime_error("导入时没有提供存放结果的变量");
    std::string folder = HostFolder();
    g_settings = ReadDllSettings(folder);
    const std::string dbPath = TempDatabasePath(folder);
    // A database left by an earlier import goes first; one that cannot go (for
    // example a folder of that name) fails the import rather than mixing rows.
    std::error_code ec;
    std::filesystem::remove(dbPath, ec);
    if (std::filesystem::exists(std::filesystem::symlink_status(dbPath)))
        throw std::runtime_error("无法删除上次留下的临时数据库“" + dbPath + "”" +
                                 (ec ? "（系统错误代码 " + std::to_string(ec.value()) + "）" : std::string()));
    TLibraryLog log(folder);
    try {
        {
            TDataBaseFile db(dbPath, TDataBaseFile::Mode::Create, log);
            db.CreateTables();
            RefPtr<IDataProvider> provider = ProviderOf(push);
            TXMLUnionData importer(db, path ? path : "", provider.get(), g_settings.HasBRate, log);
            std::string error;
            if (!importer.Run(&error))
                throw std::runtime_error("导入交换文件“" + std::string(path ? path : "") + "”失败：" + error);
        }  // the importer, the provider and the database are freed here, in that order
        auto* server = new TXMLExterior(dbPath, log);
        server->AddRef();
        *result = static_cast<I_Exterior*>(server);
        return 0;
    } catch (...) {
        std::filesystem::remove(dbPath, ec);
        throw;
    }
}

}  // namespace
}  // namespace tovk

TOVK_EXPORT int32_t TOVK_AbiVersion() { return tovk::kTovkAbiVersion; }

TOVK_EXPORT int32_t ExportL(tovk::IDataPush* push, const char* path, char* msg, uint32_t msgSize) {
    tovk::ClearMessage(msg, msgSize);
    try {
        return tovk::ExportFile(push, path, msg, msgSize);
    } catch (const std::exception& e) {
        return tovk::Fail(e.what(), msg, msgSize);
    } catch (...) {
        return tovk::Fail("导出时发生未知错误", msg, msgSize);
    }
}

TOVK_EXPORT int32_t Exterior(tovk::IRefCounted** result, tovk::IDataPush* push, const char* path, char* msg,
                             uint32_t msgSize) {
    tovk::ClearMessage(msg, msgSize);
    try {
        return tovk::ImportFile(result, push, path);
    } catch (const std::exception& e) {
        return tovk::Fail(e.what(), msg, msgSize);
    } catch (...) {
        return tovk::Fail("导入时发生未知错误", msg, msgSize);
    }
}
