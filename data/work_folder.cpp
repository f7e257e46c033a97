#include "data/work_folder.h"

#include <filesystem>
#include <system_error>

#include "data/archive.h"
#include "data/attrfile.h"
#include "data/base/atomic_file.h"
#include "data/base/ini_file.h"
#include "data/routines.h"

namespace tovk {

namespace fs = std::filesystem;

std::string_view WorkFileName(WorkFile file) {
    for (const WorkFileDef& def : kWorkFiles)
        if (def.file == file) return def.name;
    return {};
}

bool WorkFolder::MakeTemp(std::string* error) const {
    std::error_code ec;
    fs::create_directories(fs::path(temp_), ec);
    if (!ec) return true;
    if (error) *error = "无法创建文件夹 " + temp_ + "（系统信息：" + ec.message() + "）";
    return false;
}

void WorkFolder::EmptyTemp() const { DeleteFolderTree(temp_); }

void WorkFolder::RemoveTemp() const {
    std::error_code ec;
    if (!fs::exists(fs::path(temp_), ec)) return;
    DeleteFolderTree(temp_);
    fs::remove(fs::path(temp_), ec);
}

void WorkFolder::Empty() const { DeleteFolderTree(root_); }

namespace {

// A work file that could not be written ends the writing.
struct WriteFailure {
    std::string reason;
};

void WriteWork(const WorkFolder& folder, WorkFile file, std::string_view bytes) {
    std::string error;
    if (!WriteFileAtomic(fs::path(folder.Path(file)), bytes, &error)) throw WriteFailure{error};
}

}  // namespace

PackOutcome WriteWorkFilesAndPack(const WorkFolder& folder, const WorkFilesContent& content, std::string* error) {
    try {
        std::string reason;
        if (!folder.MakeTemp(&reason)) throw WriteFailure{reason};
        WriteWork(folder, WorkFile::TenderNotes, content.tenderNotes);
        WriteWork(folder, WorkFile::FillNotes, content.fillNotes);
        IniFile fees(fs::path(folder.Path(WorkFile::FeeChoices)));
        fees.WriteString(kFeeSection, kFeeNatureKey, content.nature);
        fees.WriteString(kFeeSection, kFeeCategoryKey, content.category);
        fees.WriteString(kFeeSection, kFeeAreaKey, content.area);
        if (!fees.Save(&reason)) throw WriteFailure{reason};
        try {
            WriteProjectAttrFile(folder.Attributes(), content.attributes ? *content.attributes : TPrjAttri{});
        } catch (const AttrFileError& e) {
            throw WriteFailure{e.what()};
        }
    } catch (const WriteFailure& failure) {
        if (error) *error = failure.reason;
        return PackOutcome::WriteFailed;
    }
    const std::string archive = folder.Archive();
    std::error_code ec;
    fs::remove(fs::path(archive), ec);
    // PackProjectFolder leaves no partial archive behind, so nothing stale can be copied.
    return PackProjectFolder(folder.Temp(), archive, "", error) ? PackOutcome::Packed : PackOutcome::PackingFailed;
}

}  // namespace tovk
