#pragma once
// The exchange library loaded the way the program loads it: by full path from the
// host folder (the folder of this test executable, where the build copies it), and
// unloaded again. The library's files (log, settings, temporary database) live in
// the same folder, so these tests run one at a time.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/base/gbk.h"
#include "exchange_interfaces/library_exports.h"
#include "tests/support/temp_dir.h"

namespace tovk::testing {

inline std::filesystem::path HostDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }
inline std::string LibraryPath() { return (HostDir() / std::string(kLibraryFileName)).string(); }

class LoadedLibrary {
public:
    LoadedLibrary() {
        handle_ = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            ADD_FAILURE() << dlerror();
            return;
        }
        exterior = reinterpret_cast<ExteriorProc>(dlsym(handle_, kExteriorExport));
        exportL = reinterpret_cast<ExportLProc>(dlsym(handle_, kExportLExport));
        abiVersion = reinterpret_cast<AbiVersionProc>(dlsym(handle_, kAbiVersionExport));
    }
    ~LoadedLibrary() { Unload(); }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    explicit operator bool() const { return handle_ && exportL && abiVersion; }

    // Unloads the library and checks that it is really gone.
    void Unload() {
        if (!handle_) return;
        EXPECT_EQ(dlclose(handle_), 0);
        handle_ = nullptr;
        void* again = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(again, nullptr) << "the library stayed loaded after dlclose";
        if (again) dlclose(again);
    }

    ExteriorProc exterior = nullptr;
    ExportLProc exportL = nullptr;
    AbiVersionProc abiVersion = nullptr;

private:
    void* handle_ = nullptr;
};

// The lines the library appends to its log while the object lives (time stamps
// removed).
class LogWatch {
public:
    LogWatch() : start_(Size()) {}
    std::vector<std::string> NewLines() const {
        std::vector<std::string> lines;
        std::ifstream in(Path(), std::ios::binary);
        if (!in) return lines;
        in.seekg(static_cast<std::streamoff>(start_));
        std::stringstream rest;
        rest << in.rdbuf();
        std::istringstream text(GbkToUtf8(rest.str()));
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line.substr(line.find(": ") + 2));
        }
        return lines;
    }

private:
    static std::filesystem::path Path() { return HostDir() / "TOVKLog.txt"; }
    static uintmax_t Size() {
        std::error_code ec;
        uintmax_t n = std::filesystem::file_size(Path(), ec);
        return ec ? 0 : n;
    }
    uintmax_t start_;
};

// Writes TOVKDLL.ini in the host folder for the object's life.
class HostSettings {
public:
    void Set(const std::string& text) { WriteBytes(Path(), text); }
    ~HostSettings() {
        std::error_code ec;
        std::filesystem::remove(Path(), ec);
    }

private:
    static std::filesystem::path Path() { return HostDir() / "TOVKDLL.ini"; }
};

}  // namespace tovk::testing
