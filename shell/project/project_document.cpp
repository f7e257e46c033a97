#include "shell/project/project_document.h"

#include <QApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "checking/text_util.h"
#include "data/archive.h"
#include "data/base/atomic_file.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/gui/prjattrdialog.h"
#include "data/gui/qtext.h"
#include "data/routines.h"
#include "data/save_grids.h"
#include "data/user_interaction.h"
#include "exchange_client/library_binding.h"
#include "exchange_interfaces/library_exports.h"
#include "shell/document/childform.h"
#include "shell/project/exchange_messages.h"
#include "shell/project/project_life.h"

namespace tovk {

namespace fs = std::filesystem;

namespace {

// Whether path names a file inside folder (after resolving "..", links and the
// like as far as they exist).
bool IsInsideFolder(const fs::path& path, const std::string& folder) {
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(path, ec);
    if (ec) return false;
    fs::path dir(folder);
    if (!dir.has_filename()) dir = dir.parent_path();  // "folder/"
    dir = fs::weakly_canonical(dir, ec);
    if (ec) return false;
    const fs::path inner = file.lexically_relative(dir);
    return !inner.empty() && inner != "." && *inner.begin() != "..";
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

void MakeFolder(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(fs::path(folder), ec);
}

// Appends a line to the program's log; a log that cannot be written does not keep
// the user from the message itself.
void LogQuietly(const std::string& line) {
    if (g_AppPath.empty()) return;
    try {
        AppendLog(line);
    } catch (const std::system_error&) {
    }
}

// The bid folder, where documents are imported from and exported to.
std::string BidFolder() { return g_AppPath + "投标文件/"; }

// The document's file dialogs: one type, the folder it opens in, the extension a
// name typed without one gets. The program asks its own question before a file is
// replaced.
std::string ChooseDocumentFile(FileDialogKind kind, std::string caption, std::string folder, FileType type,
                               std::string defaultExtension = {}, std::string fileName = {}) {
    FileDialogRequest dialog;
    dialog.kind = kind;
    dialog.caption = std::move(caption);
    dialog.folder = std::move(folder);
    dialog.fileName = std::move(fileName);
    dialog.types = {std::move(type)};
    dialog.defaultExtension = std::move(defaultExtension);
    return ChooseFile(std::move(dialog));
}

// The second line of a save's success message: where the project went.
std::string SavedFileLine(const std::string& file) { return "\n保存位置：" + file; }

// The hourglass while a save runs.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

bool ConfirmOverwrite(const std::string& path, OverwriteQuestion question) {
    if (!FileExists(path)) return true;
    if (question == OverwriteQuestion::YesNo)
        return AskYesNoDefaultNo("文件已存在，要覆盖吗？", "提示") == MessageResult::Yes;
    if (AskOkCancel("文件已存在，是否覆盖 [" + path + "] 文件？", "提示") != MessageResult::Ok) return false;
    std::error_code ec;
    fs::remove(fs::path(path), ec);
    return true;
}

TProjectDocument::TProjectDocument(IProjectHost& host) : host_(host) {}

TfrmChild* TProjectDocument::SavedWindow() {
    if (!window_ || !SaveGridsFirst(*window_)) return nullptr;
    return window_;
}

void TProjectDocument::Adopt(std::unique_ptr<TfrmChild> window) {
    window_ = window.get();
    host_.ShowProjectWindow(std::move(window));
}

bool TProjectDocument::Show(std::unique_ptr<TfrmChild> window, MenuMode mode) {
    if (!window) return false;
    Adopt(std::move(window));
    host_.ApplyMenuState(ProjectState::Open, mode);
    return true;
}

void TProjectDocument::New() {
    if (!g_SetInfo.TenderSide) return;
    if (window_) {
        ShowInfo("只能对一个工程进行操作！", "提示");
        return;
    }
    ProcessPendingEvents();
    g_PrjAttri = TPrjAttri{};
    if (!ShowPrjAttrDialog(g_PrjAttri)) return;
    if (!Show(NewOrOpenProject(&host_, ""), MenuMode::Tendering)) return;
    host_.SetStatusFile(SideFolder() + g_PrjAttri.ProjectName + ".SL");
}

bool TProjectDocument::OpenUnpacked(const std::string& archive, MenuMode mode, const std::string& shownName) {
    g_PrjAttri = TPrjAttri{};
    const WorkFolder folder = Folder();
    folder.EmptyTemp();
    UnpackedProject project = UnpackMakingWindow(archive, folder, &host_);
    std::string& error = project.error;
    // A project that does not open leaves none of its unpacked files behind, as
    // closing a project does.
    if (!project.unpacked) {
        folder.RemoveTemp();
        // The reason names the file the user chose, not the copy unpacked.
        error = ReplaceAll(error, archive, shownName);
        ShowInfo("打开工程失败！" + (error.empty() ? std::string() : "\n" + error), "提示");
        return false;
    }
    if (!project.window) {  // said why
        folder.RemoveTemp();
        return true;
    }
    if (!FileExists(folder.Attributes()) || !ReadProjectAttributes(folder.Attributes())) {
        folder.RemoveTemp();
        return false;
    }
    if (!Show(NewOrOpenProject(&host_, folder.DataFile(), std::move(project.window)), mode)) folder.RemoveTemp();
    return true;
}

void TProjectDocument::Open() {
    if (window_) {
        ShowInfo("只能对一个工程进行操作！", "提示");
        return;
    }
    MakeFolder(SideFolder());
    const std::string chosen = ChooseDocumentFile(FileDialogKind::Open, "打开", SideFolder(), {"*.SL", {"SL"}});
    if (!chosen.empty()) {
        // The work folder gets a copy of the file, which is opened from there. A file
        // chosen inside the work folder would go with the folder's old contents, so
        // it is first copied out of it.
        const WorkFolder folder = Folder();
        const fs::path source = chosen;
        fs::path rescued;
        bool ok = true;
        std::error_code ec;
        if (IsInsideFolder(source, folder.Root())) {
            rescued = fs::temp_directory_path(ec) / ("tovk-open-" + std::to_string(::getpid()) + ".SL");
            ok = !ec && CopyFileAtomic(source, rescued, nullptr, false);
        }
        if (ok) {
            folder.Empty();
            MakeFolder(folder.Root());
        }
        const std::string copy = folder.Root() + source.filename().string();
        // A working copy: the chosen file stays the lasting one.
        ok = ok && CopyFileAtomic(rescued.empty() ? source : rescued, copy, nullptr, false);
        if (!rescued.empty()) fs::remove(rescued, ec);
        if (!ok)
            ShowInfo("打开工程失败！", "提示");
        else
            OpenUnpacked(copy, SideMenuMode(), chosen);
    }
    // The status bar names the file only when the project came from it.
    host_.SetStatusFile(window_ ? chosen : std::string());
    SayHeldNotes();
}

bool TProjectDocument::OpenProjectFile(const std::string& path) {
    if (path.empty()) return false;
    if (!OpenUnpacked(path, MenuMode::Bidding, path)) return false;
    host_.SetStatusFile(window_ ? path : std::string());
    SayHeldNotes();
    return true;
}

void TProjectDocument::SayHeldNotes() {
    if (!window_) return;
    const std::string text = HeldNotesMessage(*window_);
    if (!text.empty()) ShowInfo(text, "提示");
}

bool TProjectDocument::OpenAtStart(const std::string& path) {
    if (path.empty() || !FileExists(path)) return true;
    return OpenProjectFile(path);
}

void TProjectDocument::ImportDocument() {
    if (window_) {
        ShowInfo("请关闭当前工程后，再导入标书", "提示");
        return;
    }
    const std::string chosen =
        ChooseDocumentFile(FileDialogKind::Open, "导入标书", BidFolder(), {"(*.SL)", {"SL"}}, "SL");
    // Opening the file names it in the status bar; only what opened nothing empties
    // the bar here.
    if (chosen.empty() || !OpenProjectFile(chosen)) host_.SetStatusFile({});
}

bool TProjectDocument::CopyArchiveTo(const std::string& target) {
    const std::string archive = Folder().Archive();
    if (!FileExists(archive) || !CopyFileAtomic(archive, target)) return false;
    std::error_code ec;
    fs::remove(fs::path(archive), ec);
    return true;
}

TProjectDocument::SaveCopy TProjectDocument::SaveThenCopy(const std::string& target) {
    if (!SaveProject(*window_) || !FileExists(Folder().Archive())) return SaveCopy::NotSaved;
    MakeFolder(fs::path(target).parent_path().string());
    return CopyArchiveTo(target) ? SaveCopy::Saved : SaveCopy::CopyFailed;
}

std::string TProjectDocument::SaveToSideFolder() {
    const std::string name = CleanFileName(g_PrjAttri.ProjectName);
    if (name.empty()) {
        ShowInfo(kBadProjectNameText, "提示");
        return {};
    }
    const std::string target = SideFolder() + name + ".SL";
    const SaveCopy result = SaveThenCopy(target);
    if (result == SaveCopy::CopyFailed) ShowInfo("工程保存失败！", "提示");
    if (result != SaveCopy::Saved) return {};
    // The project's name may have changed since it was opened: the bar names the file
    // just written.
    host_.SetStatusFile(target);
    return target;
}

void TProjectDocument::Save() {
    WaitCursor wait;
    QElapsedTimer timer;
    timer.start();
    if (!window_) return;
    const std::string file = SaveToSideFolder();
    if (!file.empty())
        ShowInfo("工程保存成功！耗时:" + FormatNumber(static_cast<double>(timer.elapsed()) / 1000.0) +
                     SavedFileLine(file),
                 "提示");
}

bool TProjectDocument::SaveAs() {
    if (!window_) return false;
    const std::string file = SaveToSideFolder();
    if (file.empty()) return false;
    ShowInfo("工程保存成功！" + SavedFileLine(file), "提示");
    return true;
}

void TProjectDocument::Generate() {
    if (!window_) return;
    TfrmChild& window = *window_;
    const std::string folder = SideFolder();
    std::string name = window.GetProjectName();
    if (g_MustFix && !RunPreChecks(window)) return;
    if (name.empty()) name = g_PrjAttri.ProjectName;
    const std::string fileName = CleanFileName(name);
    if (fileName.empty()) {
        ShowInfo(kBadProjectNameText, "提示");
        return;
    }
    std::string label;
    std::string proposed;
    if (g_SetInfo.TenderSide) {
        label = "[招标文件]" + name;
        proposed = "[招标文件]" + fileName;
    } else {
        // The bid's label is a new GUID; the name is the bidder's (the first 投标人
        // row with a content) when there is one, else the project's. It names the
        // proposed file and the label of a document that could not be generated.
        label = GuidToString(NewGuid());
        if (!SavedWindow()) return;
        TJBXXDataList& jbxx = window.Data()->JBXX();
        for (int32_t i = 0; i < jbxx.Count(); ++i) {
            if (jbxx.Rec(i)->Variable.get() != "JBXX_TB_TBR") continue;
            const std::string bidder = jbxx.Rec(i)->Content.get();
            if (!CleanFileName(bidder).empty()) name = bidder;
            break;
        }
        proposed = label + CleanFileName(name);
    }
    MakeFolder(folder);
    const std::string target = ChooseDocumentFile(FileDialogKind::Save, "生成标书", folder,
                                                  {"水利文件（*.SL）", {"SL"}}, "SL", proposed + ".SL");
    if (target.empty()) return;
    if (!ConfirmOverwrite(target, OverwriteQuestion::YesNo)) return;

    g_PrjAttri.FileLabel = label;
    if (g_SetInfo.TenderSide) g_PrjAttri.ProjectGuid = GuidToString(NewGuid());
    g_PrjAttri.FormalFlag = "True";
    const SaveCopy result = SaveThenCopy(target);
    if (result == SaveCopy::Saved) ShowInfo("生成标书成功！", "提示");
    if (result == SaveCopy::CopyFailed) ShowInfo("生成标书失败！", "提示");
    if (result == SaveCopy::Saved)
        host_.SetStatusFile(target);
    else
        g_PrjAttri.FileLabel = g_SetInfo.TenderSide ? name + "[临时文件]" : "[非正式投标文件]" + name;
    g_PrjAttri.FormalFlag.clear();
}

void TProjectDocument::ExportDocument() {
    if (!window_) return;
    g_PrjAttri.FormalFlag.clear();
    if (!SaveProject(*window_)) return;
    MakeFolder(BidFolder());
    const std::string target =
        ChooseDocumentFile(FileDialogKind::Save, "导出标书", BidFolder(), {"*.SL", {"SL"}}, "SL");
    if (target.empty()) return;
    if (!ConfirmOverwrite(target, OverwriteQuestion::YesNo)) return;
    if (!CopyArchiveTo(target)) {
        ShowInfo("导出标书失败！", "提示");
        return;
    }
    host_.SetStatusFile(target);
    ShowInfo("导出标书成功！", "提示");
}

void TProjectDocument::ImportExchange() {
    if (!window_) return;
    const bool tender = g_SetInfo.TenderSide;
    // The exchange files lie where the user keeps them; the dialog starts in the
    // program folder. A name typed without an extension takes the side's default one.
    const std::string file =
        tender ? ChooseDocumentFile(FileDialogKind::Open, "打开", g_AppPath, {"招标文件(*.招标清单)", {"招标清单"}},
                                    "招标文件")
               : ChooseDocumentFile(FileDialogKind::Open, "打开", g_AppPath, {"投标文件(*.组价文件)", {"组价文件"}},
                                    "投标文件");
    if (file.empty()) return;
    if (!FileExists(file)) {
        ShowInfo("文件不存在,不能导入!", "提示");
        return;
    }
    if (!FileExists(g_AppPath + std::string(kLibraryFileName))) return;
    ProcessPendingEvents();
    TfrmChild* window = SavedWindow();
    if (!window) return;
    ImportCounts counts;
    std::string reason;
    if (TImportXML::Import(*window->Data(), file, &reason, &counts)) {
        window->LoadAll();
        ShowInfo(ImportResultText(counts, tender), "提示");
        return;
    }
    // The reason goes under the message and into the program's log.
    if (reason.empty()) reason = "导入交换文件“" + file + "”失败";
    LogQuietly("导入失败: " + reason);
    ShowInfo("导入失败!\n\n" + reason, "提示");
}

void TProjectDocument::ExportExchange() {
    // The grids are saved before the file is chosen: the OK that replaces a file
    // deletes it, and a save that fails after that would have changed something.
    TfrmChild* window = SavedWindow();
    if (!window) return;
    const bool tender = g_SetInfo.TenderSide;
    const std::string extension = tender ? "投标文件" : "招标文件";
    std::string proposed;
    if (!tender) {
        // The bidding side proposes the project name as the file name.
        const std::string name = CleanFileName(g_PrjAttri.ProjectName);
        if (name.empty()) {
            ShowInfo(kBadProjectNameText, "提示");
            return;
        }
        proposed = name + "." + extension;
    }
    const std::string file = ChooseDocumentFile(FileDialogKind::Save, "保存", g_AppPath,
                                                {extension + "(*." + extension + ")", {extension}}, extension, proposed);
    if (file.empty()) return;
    if (!ConfirmOverwrite(file, OverwriteQuestion::OkCancel)) return;
    ProcessPendingEvents();
    // Success is reported only once the library has written the file.
    std::vector<ExportNote> notes;
    if (TExportXML::Export(*window->Data(), file, nullptr, &notes))
        ShowInfo(ExportResultText(notes), "提示");
    else
        ShowInfo("导出失败!", "提示");
}

bool TProjectDocument::Generated() const {
    // Only a generated document is burned: on the tendering side its label is set,
    // on the bidding side it is the bid's GUID.
    const std::string label = ReadFormalFileLabel(Folder().Attributes());
    Guid guid;
    return g_SetInfo.TenderSide ? !label.empty() : TryStringToGuid(label, guid);
}

void TProjectDocument::Close() {
    if (window_) host_.CloseProjectWindow();
}

bool TProjectDocument::CloseQuery() {
    if (g_Busy || !window_) return !g_Busy;
    const MessageResult answer =
        AskYesNoCancel("是否保存 [" + ToUtf8(window_->windowTitle()) + "] 工程？", "提示");
    if (answer == MessageResult::Cancel) return false;
    if (answer == MessageResult::Yes && !SaveAs()) return false;
    host_.ApplyMenuState(ProjectState::None, SideMenuMode());
    return true;
}

void TProjectDocument::Closed() {
    // The window is deleted later by its frame; from now on there is no project.
    if (window_) window_->RemoveHotKey();
    window_ = nullptr;
    Folder().RemoveTemp();
    host_.SetStatusFile({});
}

void TProjectDocument::EmptyWorkFolder() { Folder().Empty(); }

}  // namespace tovk
