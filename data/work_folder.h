#pragma once
// The work folder of the open project: g_WorkPath ("我的工程/") holds the Temp folder
// with the project's work files and, between a save and its copy to the project file,
// the archive "ATemp.vip". Every work file is named here once, with its role; code
// asks a WorkFolder for a file's path instead of spelling the name.
//
// WriteWorkFilesAndPack writes what a save writes besides the data file (the two
// notes, the fee choices, the attribute file) and packs the project: the shell hands
// it the contents and does not know how a project file is composed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/fileio.h"
#include "data/globals.h"

namespace tovk {

enum class WorkFile {
    TenderNotes,  // the page "招标说明", RTF
    FillNotes,    // the page "填表须知", RTF
    FeeChoices,   // the three fee choices, ini section [费率设置]
    Attributes,   // the project attributes (data/attrfile.h)
    DataFile,     // the project data file (data/fileio.h)
    CheckCopy,    // the check run's copy of the data file, which the revise step reads
};

// What a packed work file can hold. A project file whose directory declares more
// for one of them is refused before anything is extracted (data/archive.h), and a
// save never packs more, so every saved project opens again.
// The notes: what the rich-text reader takes (data/gui/rtf.h).
inline constexpr uint64_t kMaxNotesBytes = uint64_t{64} << 20;
// The fee choices: the three texts of the fee page's choice boxes.
inline constexpr uint64_t kMaxFeeChoicesBytes = uint64_t{1} << 20;
// The attribute file: two bytes and seven counted texts, each from a field of at most
// 32,767 characters (two GBK bytes each) or made by the program.
inline constexpr uint64_t kMaxAttributeFileBytes = uint64_t{1} << 20;
// The data file: what the data file's reader takes.
inline constexpr uint64_t kMaxDataFileBytes = TFileIO::kImageLimit - 1;

struct WorkFileDef {
    WorkFile file;
    std::string_view name;   // the file's name in the Temp folder and in the archive
    bool packed;             // part of the project file
    uint64_t maxBytes;       // the most it can hold
    std::string_view label;  // what it holds, for messages
};

// The work files; the packed ones in archive order.
inline constexpr WorkFileDef kWorkFiles[] = {
    {WorkFile::TenderNotes, "ATemp.zb", true, kMaxNotesBytes, "招标说明"},
    {WorkFile::FillNotes, "ATemp.tb", true, kMaxNotesBytes, "填表须知"},
    {WorkFile::FeeChoices, "FLSZ.ini", true, kMaxFeeChoicesBytes, "费率选择"},
    {WorkFile::Attributes, "ATemp.arr", true, kMaxAttributeFileBytes, "工程属性"},
    {WorkFile::DataFile, "ATemp.dat", true, kMaxDataFileBytes, "工程数据"},
    {WorkFile::CheckCopy, "ATemp1.dat", false, kMaxDataFileBytes, "检查所用的工程数据副本"},
};

// The names of the packed work files, in archive order.
constexpr std::array<std::string_view, 5> PackedWorkFileNames() {
    std::array<std::string_view, 5> names{};
    size_t n = 0;
    for (const WorkFileDef& def : kWorkFiles)
        if (def.packed) names[n++] = def.name;
    return names;
}
inline constexpr std::array<std::string_view, 5> kPackedWorkFiles = PackedWorkFileNames();

// The name of a work file.
std::string_view WorkFileName(WorkFile file);
// The packed work file stored under that name in a project file, or nullptr.
const WorkFileDef* PackedWorkFile(std::string_view name);

// The fee choices file: its section and keys.
inline constexpr std::string_view kFeeSection = "费率设置";
inline constexpr std::string_view kFeeNatureKey = "工程性质";
inline constexpr std::string_view kFeeCategoryKey = "工程类别";
inline constexpr std::string_view kFeeAreaKey = "施工地区";

// A work folder and its Temp folder (UTF-8, '/' separators, each ending with '/').
class WorkFolder {
public:
    WorkFolder(std::string root, std::string temp) : root_(std::move(root)), temp_(std::move(temp)) {}
    // The program's: g_WorkPath and g_TempPath.
    static WorkFolder Current() { return WorkFolder(g_WorkPath, g_TempPath); }

    const std::string& Root() const { return root_; }
    const std::string& Temp() const { return temp_; }
    std::string Path(WorkFile file) const { return temp_ + std::string(WorkFileName(file)); }
    std::string DataFile() const { return Path(WorkFile::DataFile); }
    std::string Attributes() const { return Path(WorkFile::Attributes); }
    // The archive a save packs, "ATemp.vip" in the work folder.
    std::string Archive() const { return root_ + "ATemp.vip"; }

    // Creates the Temp folder with missing parents; false (error: why) when it cannot.
    bool MakeTemp(std::string* error = nullptr) const;
    // Empties the Temp folder (it stays).
    void EmptyTemp() const;
    // Empties the Temp folder and removes it.
    void RemoveTemp() const;
    // Empties the work folder (it stays), the Temp folder and any archive with it.
    void Empty() const;

private:
    std::string root_;
    std::string temp_;
};

// What a save writes besides the data file.
struct WorkFilesContent {
    std::string_view tenderNotes;  // bytes of "ATemp.zb"
    std::string_view fillNotes;    // bytes of "ATemp.tb"
    std::string nature, category, area;  // the fee choices
    const TPrjAttri* attributes = nullptr;
};

enum class PackOutcome {
    Packed,         // every file written, the archive complete
    WriteFailed,    // a work file could not be written; no new archive
    PackingFailed,  // the work files are written, the packing failed (no archive left)
    TooLarge,       // a work file would hold more than its bound; nothing written
};

// Writes the notes, the fee choices and the attribute file into the Temp folder
// (each through a temporary file; the Temp folder made when missing), then replaces
// the archive by a new one of the packed work files. The data file must have been
// saved first. Content beyond a work file's bound (maxBytes) writes nothing: the
// project file would not open again. error receives the reason of a failure, a
// message for the user.
// deflated: a stream that followed the data file's save (DeflateStream), or null.
PackOutcome WriteWorkFilesAndPack(const WorkFolder& folder, const WorkFilesContent& content,
                                  std::string* error = nullptr, DeflateStream* deflated = nullptr);

}  // namespace tovk
