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

const WorkFileDef* PackedWorkFile(std::string_view name) {
    for (const WorkFileDef& def : kWorkFiles)
        if (def.packed && def.name == name) return &def;
    return nullptr;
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

// Content beyond a work file's bound ends the writing before anything is written.
struct TooLarge {
    std::string reason;
};

void CheckBound(WorkFile file, size_t size) {
    for (const WorkFileDef& def : kWorkFiles) {
        if (def.file != file || size <= def.maxBytes) continue;
        throw TooLarge{std::string(def.label) + "的内容有 " + std::to_string(size) + " 字节，超过工程文件中" +
                       std::string(def.label) + "的上限 " + std::to_string(def.maxBytes) + " 字节，工程未保存"};
    }
}

// A work file is written through a temporary file but not flushed to disk: the work
// files are working copies, the project file they are packed into is the lasting one
// (it is flushed when it is copied into place), and a flush costs more than the write.
void WriteWork(const WorkFolder& folder, WorkFile file, std::string_view bytes) {
    std::string error;
    if (!WriteFileAtomic(fs::path(folder.Path(file)), bytes, &error, nullptr, false)) throw WriteFailure{error};
}

}  // namespace

PackOutcome WriteWorkFilesAndPack(const WorkFolder& folder, const WorkFilesContent& content, std::string* error,
                                  DeflateStream* deflated) {
    const TPrjAttri attributes = content.attributes ? *content.attributes : TPrjAttri{};
    try {
        IniFile fees(fs::path(folder.Path(WorkFile::FeeChoices)));
        fees.WriteString(kFeeSection, kFeeNatureKey, content.nature);
        fees.WriteString(kFeeSection, kFeeCategoryKey, content.category);
        fees.WriteString(kFeeSection, kFeeAreaKey, content.area);
        const std::string feeBytes = fees.Bytes();
        const std::string attributeBytes = EncodeProjectAttrFile(attributes);
        CheckBound(WorkFile::TenderNotes, content.tenderNotes.size());
        CheckBound(WorkFile::FillNotes, content.fillNotes.size());
        CheckBound(WorkFile::FeeChoices, feeBytes.size());
        CheckBound(WorkFile::Attributes, attributeBytes.size());
        std::string reason;
        if (!folder.MakeTemp(&reason)) throw WriteFailure{reason};
        WriteWork(folder, WorkFile::TenderNotes, content.tenderNotes);
        WriteWork(folder, WorkFile::FillNotes, content.fillNotes);
        WriteWork(folder, WorkFile::FeeChoices, feeBytes);
        WriteWork(folder, WorkFile::Attributes, attributeBytes);
    } catch (const TooLarge& refusal) {
        if (error) *error = refusal.reason;
        return PackOutcome::TooLarge;
    } catch (const WriteFailure& failure) {
        if (error) *error = failure.reason;
        return PackOutcome::WriteFailed;
    }
    const std::string archive = folder.Archive();
    std::error_code ec;
    fs::remove(fs::path(archive), ec);
    // PackProjectFolder leaves no partial archive behind, so nothing stale can be copied.
    // The archive is a working copy too, copied over the project file next.
    const PackOptions options{deflated, false};
    return PackProjectFolder(folder.Temp(), archive, "", error, options) ? PackOutcome::Packed
                                                                         : PackOutcome::PackingFailed;
}

}  // namespace tovk
