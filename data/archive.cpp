/*
 * Packs the work files of a project into a zip archive and unpacks such archives, or startup
 * archives, into a folder. Both kinds of unpacking run through Unpack, where Mode decides whether
 * stored folders are kept. It opens the archive, makes the target folder, checks the archive as a
 * whole and only then extracts entry by entry. The first failure ends the run with a text in the
 * optional error string; entries extracted before it stay in the folder, so a caller must expect a
 * partly filled one.
 */
#include "data/archive.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "data/base/zip_reader.h"
#include "data/base/zip_writer.h"
#include "data/globals.h"
#include "data/work_folder.h"
#include "data/base/gbk.h"

namespace fs = std::filesystem;

namespace tovk {
namespace {

// Returns false so that a caller can report and fail in one statement; error may be null.
bool SetError(std::string* error, std::string msg) {
    if (error) *error = std::move(msg);
    return false;
}

// Splits a stored name into safe path components. Names are decoded first (GBK
// unless flag bit 11 marks UTF-8): a GBK trail byte can be '\'.
bool SafeParts(const ZipEntry& z, std::vector<std::string>& parts) {
    // Callers reuse one vector for many entries, so leftovers of the previous name must go.
    parts.clear();
    std::string name = ((z.flags & 0x800) || IsAscii(z.name)) ? z.name : GbkToUtf8(z.name);
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    if (name[0] == '/' || name[0] == '\\') return false;  // absolute
    auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.size() >= 2 && isAlpha(name[0]) && name[1] == ':') return false;  // drive letter
    std::string part;
    // Runs one step past the end so that the last component is closed like the others. "a/./b\c"
    // gives a, b, c and "dir/" gives dir, while "a/../b" is refused rather than resolved. A name
    // such as "./" succeeds with no parts, which callers have to handle.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (part == "..") return false;
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            part.push_back(name[i]);
        }
    }
    return true;
}

// Makes dir/sub exists as a real folder (not a symbolic link).
bool EnsureFolder(const fs::path& p) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder does not count as a folder here
    // and is refused below.
    fs::file_status st = fs::symlink_status(p, ec);
    if (fs::is_directory(st)) return true;
    if (fs::exists(st)) return false;  // a file or a symbolic link in the way
    // create_directory also returns false when the folder has appeared since the first look; the
    // second look accepts that case.
    return fs::create_directory(p, ec) || fs::is_directory(fs::symlink_status(p, ec));
}

// Project keeps the stored folders and applies the work file size limits. Startup puts files
// directly into the target folder, so "a/b/c.ini" becomes "c.ini".
enum class Mode { Project, Startup };

std::string UnsafeName(std::string_view archive, const ZipEntry& z) {
    return "压缩文件 " + std::string(archive) + " 中的条目名不安全（指向目标文件夹之外）：" + EntryDisplayName(z);
}

// Checks what can be checked of the whole archive before anything is extracted:
// entries that share data, work files of a project declared larger than they can
// hold (opening a project reads them whole), and declared sizes that do not fit the
// target folder.
bool CheckBeforeExtracting(ZipReader& reader, std::string_view archive, const fs::path& dest, Mode mode,
                           std::string* error) {
    if (!reader.CheckEntriesApart()) return SetError(error, reader.Error() + "，未解压");
    if (mode == Mode::Project) {
        std::vector<std::string> parts;
        for (const ZipEntry& z : reader.Entries()) {
            // Only names without a folder part are compared with the work files. An unsafe name is
            // passed over here because the loop in Unpack refuses it with its own message.
            if (z.IsDirectory() || !SafeParts(z, parts) || parts.size() != 1) continue;
            const WorkFileDef* file = PackedWorkFile(parts[0]);
            // Uses the size the archive declares, so an oversized file is turned down before any
            // of it is inflated.
            if (file && z.size > file->maxBytes)
                return SetError(error, "工程文件 " + std::string(archive) + " 中的 " + parts[0] + "（" +
                                           std::string(file->label) + "）解压后有 " + std::to_string(z.size) +
                                           " 字节，超过上限 " + std::to_string(file->maxBytes) + " 字节，未解压");
        }
    }
    // Files that the extraction would replace are not deducted, so the need is counted in full.
    uint64_t need = 0;
    for (const ZipEntry& z : reader.Entries())
        if (!z.IsDirectory()) need += z.size;
    struct statvfs vfs {};
    // If statvfs fails, the space check is skipped and unpacking goes on. f_bavail counts blocks
    // of f_frsize bytes: 1000 blocks of 4096 give 4096000 free bytes, and a need of exactly that
    // much still passes.
    if (::statvfs(dest.c_str(), &vfs) == 0) {
        const uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
        if (need > free)
            return SetError(error, "解压 " + std::string(archive) + " 需要 " + std::to_string(need) + " 字节，目标文件夹 " +
                                       dest.string() + " 只有 " + std::to_string(free) + " 字节可用空间，未解压");
    }
    return true;
}

StartupArchiveStatus Unpack(std::string_view archive, std::string_view destFolder, std::string_view password,
                            Mode mode, std::string* error) {
    ZipReader reader(kProjectZipSignatures);
    // An archive without entries gets its own status, so a startup caller can tell it from one
    // that could not be read.
    switch (reader.Open(fs::path(std::string(archive)))) {
        case ZipReader::OpenResult::Ok: break;
        case ZipReader::OpenResult::NoEntries:
            SetError(error, reader.Error());
            return StartupArchiveStatus::NoEntries;
        case ZipReader::OpenResult::IoError:
            SetError(error, reader.Error());
            return StartupArchiveStatus::Failed;
    }
    fs::path dest{std::string(destFolder)};
    std::error_code ec;
    fs::create_directories(dest, ec);
    // create_directories returns false for a folder that already exists, so this test decides, not
    // its result.
    if (!fs::is_directory(dest, ec)) {
        SetError(error, "无法创建文件夹 " + dest.string() + (ec ? "（系统信息：" + ec.message() + "）" : ""));
        return StartupArchiveStatus::Failed;
    }
    if (!CheckBeforeExtracting(reader, archive, dest, mode, error)) return StartupArchiveStatus::Failed;
    std::vector<std::string> parts;
    for (const ZipEntry& z : reader.Entries()) {
        if (!SafeParts(z, parts)) {
            SetError(error, UnsafeName(archive, z));
            return StartupArchiveStatus::Failed;
        }
        if (mode == Mode::Startup) {
            if (z.IsDirectory()) continue;
            // Must come before the erase: with no parts, end() - 1 would be invalid.
            if (parts.empty()) {
                SetError(error, UnsafeName(archive, z));
                return StartupArchiveStatus::Failed;
            }
            parts.erase(parts.begin(), parts.end() - 1);
        }
        fs::path target = dest;
        // For a folder entry all parts are folders; for a file the last part is its own name. The
        // test for empty parts keeps the unsigned size() - 1 from wrapping round.
        size_t folders = z.IsDirectory() ? parts.size() : (parts.empty() ? 0 : parts.size() - 1);
        if (!z.IsDirectory() && parts.empty()) {
            SetError(error, UnsafeName(archive, z));
            return StartupArchiveStatus::Failed;
        }
        // Goes down one level at a time so that a link or file in the way is noticed at whichever
        // level it sits.
        for (size_t i = 0; i < folders; ++i) {
            target /= parts[i];
            if (!EnsureFolder(target)) {
                SetError(error, "无法创建文件夹 " + target.string() + "（该处已有同名的文件或符号链接）");
                return StartupArchiveStatus::Failed;
            }
        }
        if (z.IsDirectory()) continue;
        target /= parts.back();
        if (!reader.ExtractTo(z, target, password)) {
            SetError(error, reader.Error());
            return StartupArchiveStatus::Failed;
        }
    }
    return StartupArchiveStatus::Extracted;
}

}  // namespace

bool PackProjectFolder(std::string_view tempFolder, std::string_view archive, std::string_view password,
                       std::string* error, const PackOptions& options) {
    ZipWriter writer(fs::path(std::string(archive)), kProjectZipSignatures, std::string(password));
    writer.SetFlush(options.flush);
    // kWorkFiles sets both the choice and the order of the entries. The folder and file name are
    // joined as they are, so tempFolder must end with a separator.
    for (const WorkFileDef& file : kWorkFiles) {
        if (!file.packed) continue;
        // The caller's stream applies to the data file alone; the other entries get null.
        DeflateStream* stream = file.file == WorkFile::DataFile ? options.deflated : nullptr;
        if (!writer.AddFile(fs::path(std::string(tempFolder) + std::string(file.name)), file.name, stream))
            return SetError(error, writer.Error());
    }
    // Success is reported only after Finish, because a zip needs its closing directory to be
    // readable.
    if (!writer.Finish()) return SetError(error, writer.Error());
    return true;
}

bool PackProject(std::string_view archive, std::string_view password, std::string* error) {
    return PackProjectFolder(g_TempPath, archive, password, error);
}

bool UnpackProject(std::string_view archive, std::string_view destFolder, std::string_view password,
                   std::string* error) {
    // NoEntries and Failed both become false here; the error text still tells them apart.
    return Unpack(archive, destFolder, password, Mode::Project, error) == StartupArchiveStatus::Extracted;
}

StartupArchiveStatus UnpackStartupArchive(std::string_view archive, std::string_view destFolder,
                                          std::string_view password, std::string* error) {
    return Unpack(archive, destFolder, password, Mode::Startup, error);
}

}  // namespace tovk
