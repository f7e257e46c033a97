/*
 * Loads the exchange library for a single import or export, calls one exported function with a
 * TDataPush over the open project, and unloads the library again. On import, Exterior returns an
 * object that is asked for I_Exterior, and TImport pulls the rows from that; on export, ExportL
 * does the whole job. Interface pointers into the library have to be released before it is
 * unloaded, because their code lives there.
 */
#include "exchange_client/library_binding.h"

#include <dlfcn.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "data/globals.h"
#include "data/user_interaction.h"
#include "exchange_client/dataprovider.h"
#include "exchange_client/import_run.h"
#include "exchange_interfaces/library_exports.h"

namespace tovk {
namespace {

// Sets g_Busy for the length of one action and restores the previous value.
class BusyGuard {
public:
    // Guards may nest: an inner one finds true and puts true back, and only the outermost restores
    // the original value.
    BusyGuard() : previous_(std::exchange(g_Busy, true)) {}
    ~BusyGuard() { g_Busy = previous_; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool previous_;
};

// The library loaded from the program folder, unloaded when this goes. A library
// that does not answer the expected interface version counts as not loaded.
class Library {
public:
    Library() {
        std::string path = g_AppPath;
        // No separator is inserted, so g_AppPath must already end with one.
        path += kLibraryFileName;
        // RTLD_NOW makes a library with unresolved functions fail here instead of in the middle of
        // a call; RTLD_LOCAL keeps its symbols from resolving those of other libraries.
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        auto version = reinterpret_cast<AbiVersionProc>(dlsym(handle_, kAbiVersionExport));
        // Checked before any interface is used, since virtual calls across the boundary rely on
        // both sides having the same slot order.
        if (!version || version() != kTovkAbiVersion) Unload();
    }
    ~Library() { Unload(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
    void Unload() {
        // The handle is cleared as it is closed, so an explicit Unload followed by the destructor
        // closes the library once.
        if (handle_) dlclose(std::exchange(handle_, nullptr));
    }

private:
    void* handle_ = nullptr;
};

// Room for the library's message: a failure's reason, or an export's notes, which
// list every table and field whose texts were cut.
constexpr uint32_t kMessageSize = 64 * 1024;

void SetMessage(std::string* message, std::string_view text) {
    if (message) message->assign(text);
}

}  // namespace

bool TImportXML::Import(TYQDataBase& database, const std::string& fileName, std::string* message,
                        ImportCounts* counts) {
    // Declared before library and so destroyed after it: g_Busy stays set until the library is
    // unloaded.
    BusyGuard busy;
    Library library;
    if (!library.Loaded()) {
        SetMessage(message, "无法加载交换接口库“" + std::string(kLibraryFileName) + "”");
        return false;
    }
    auto exterior = reinterpret_cast<ExteriorProc>(library.Symbol(kExteriorExport));
    ShowProgress("正在查询接口.....", 100);
    bool result = false;
    if (!exterior) {
        SetMessage(message, "交换接口库中没有导入函数 Exterior");
    } else {
        RefPtr<IDataPush> push(new TDataPush(database));
        RefPtr<IRefCounted> returned;
        RefPtr<I_Exterior> server;
        try {
            SetProgressText("正在准备数据.......");
            StepProgress(5);
            // Zero-filled, so an empty first byte after a failure means the library gave no reason
            // and the text with the file name is used.
            std::vector<char> text(kMessageSize, '\0');
            if (exterior(returned.put(), push.get(), fileName.c_str(), text.data(), kMessageSize) != 0)
                throw std::runtime_error(text[0] ? text.data() : "无法导入交换文件“" + fileName + "”");
            void* found = nullptr;
            if (!returned || returned->QueryInterface(IID_I_Exterior, &found) != S_OK_ || !found)
                throw std::runtime_error("交换接口库没有返回导入的数据");
            server = RefPtr<I_Exterior>::Adopt(static_cast<I_Exterior*>(found));
            SetProgressText("准备导入数据......");
            // The temporary TImport drops its own server reference at the end of this statement,
            // and counts is written only when the whole run succeeded.
            ImportCounts done = TImport(database, server.get()).Run();
            if (counts) *counts = std::move(done);
            result = true;
        } catch (const std::logic_error& e) {
            SetMessage(message, "导入交换文件“" + fileName + "”失败：程序内部错误（" + e.what() + "）");
        } catch (const std::exception& e) {
            SetMessage(message, e.what());
        } catch (...) {
            SetMessage(message, "导入交换文件“" + fileName + "”失败");
        }
        // Every reference into the library goes before it is unloaded.
        push.reset();
        returned.reset();
        server.reset();
    }
    library.Unload();
    CloseProgress();
    // After a failure the temporary database stays on disk. The result of remove is ignored, so a
    // file that cannot be deleted does not turn a successful import into a failure.
    if (result) std::remove(TempDatabasePath(g_AppPath).c_str());
    return result;
}

bool TExportXML::Export(TYQDataBase& database, const std::string& fileName, std::string* message,
                        std::vector<ExportNote>* notes) {
    BusyGuard busy;
    Library library;
    if (!library.Loaded()) {
        SetMessage(message, "无法加载交换接口库“" + std::string(kLibraryFileName) + "”");
        return false;
    }
    auto exportL = reinterpret_cast<ExportLProc>(library.Symbol(kExportLExport));
    if (!exportL) {
        SetMessage(message, "交换接口库中没有导出函数 ExportL");
        return false;
    }
    RefPtr<IDataPush> push(new TDataPush(database));
    std::vector<char> text(kMessageSize, '\0');
    // The same buffer carries the reason when ExportL returns non-zero and the encoded notes when
    // it returns 0, so result decides how it is read.
    bool result = exportL(push.get(), fileName.c_str(), text.data(), kMessageSize) == 0;
    if (!result) SetMessage(message, text[0] ? text.data() : "无法写入交换文件“" + fileName + "”");
    if (result && notes) *notes = DecodeExportNotes(text.data());
    push.reset();
    return result;
}

}  // namespace tovk
