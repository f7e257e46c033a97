/*
 * Moves a project between its packed file, the work files in Temp, its window and the shared
 * g_PrjAttri. Opening unpacks the archive while a window is built, reads the attributes behind the
 * password, and then loads the data file and notes into that window. Saving runs the other way:
 * required rows, grids into the data file, machine identity, then the remaining work files and the
 * packing. The attributes must be in g_PrjAttri before the window takes its title and before a
 * save writes them. g_SetInfo.TenderSide selects the folder, the required rows, the machine
 * identity and the checks.
 */
#include "shell/project/project_life.h"

#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "checking/check_intf.h"
#include "data/archive.h"
#include "data/attrfile.h"
#include "data/base/atomic_file.h"
#include "data/base/deflate_stream.h"
#include "data/base/number.h"
#include "data/base/posix_file.h"
#include "data/globals.h"
#include "data/grid_store.h"
#include "data/gui/inputdialog.h"
#include "data/gui/qtext.h"
#include "data/machineid.h"
#include "data/routines.h"
#include "data/save_grids.h"
#include "data/user_interaction.h"
#include "data/work_folder.h"
#include "shell/document/child_pages.h"
#include "shell/document/childform.h"
#include "shell/excel/grid_templates.h"

namespace tovk {

namespace fs = std::filesystem;

namespace {

// Loads a notes file into its page; a missing file, or one that cannot be read,
// leaves the page empty. With holdRefused, notes the reader refuses are held by the
// page as they are stored (HeldNotesMessage names them); else the page stays empty.
void LoadNotesFile(TNotesEditor& editor, const fs::path& file, bool holdRefused) {
    std::string bytes;
    if (!fs::exists(file) || !ReadWholeFile(file, bytes)) return;
    std::string reason;
    // Load sees the bytes before Hold takes them over, so the move happens only after a refusal.
    // Without holdRefused the refused bytes end with this call.
    if (!editor.Load(bytes, &reason) && holdRefused) editor.Hold(std::move(bytes), std::move(reason));
}

}  // namespace

std::unique_ptr<TfrmChild> MakeProjectWindow(IMainWindow* mainWindow) {
    // Looked for before anything is built, so a missing layout file leaves no half-made window
    // behind.
    if (!fs::exists(fs::path(g_AppPath) / "GridColumns.ini")) {
        ShowInfo("列配置文件不存在,无法打开....", "提示");
        return nullptr;
    }
    auto window = std::make_unique<TfrmChild>();
    window->MainWindow = mainWindow;
    // The layout binds the grids' columns to their fields, so it precedes any loading.
    window->ApplyLayout();
    BuildNavigationTree(*window);
    return window;
}

UnpackedProject UnpackMakingWindow(const std::string& archive, const WorkFolder& folder, IMainWindow* mainWindow) {
    UnpackedProject project;
    // Writes only project.unpacked and project.error; until the join below, the calling thread
    // touches only project.window, so the two never share a field.
    auto unpack = [&] { project.unpacked = UnpackProject(archive, folder.Temp(), "", &project.error); };
    // Declared after project and unpack, so it is destroyed first: should making the window throw,
    // the jthread joins before the objects its thread writes to are gone.
    std::jthread unpacking;
    try {
        unpacking = std::jthread(unpack);
    } catch (const std::system_error&) {
        // No thread could be started, so the unpacking runs here to its end before the window is
        // made.
        unpack();
    }
    project.window = MakeProjectWindow(mainWindow);
    // Not joinable when the fallback ran. The join must come before the return, as the thread may
    // still be writing into project.
    if (unpacking.joinable()) unpacking.join();
    return project;
}

std::unique_ptr<TfrmChild> NewOrOpenProject(IMainWindow* mainWindow, const std::string& dataFile,
                                            std::unique_ptr<TfrmChild> window) {
    if (!window) window = MakeProjectWindow(mainWindow);
    if (!window) return nullptr;
    const bool newProject = dataFile.empty();
    const WorkFolder folder = WorkFolder::Current();
    if (newProject) folder.EmptyTemp();  // a stale data file must not become the new project
    folder.MakeTemp();

    // Runs with an empty dataFile for a new project too; Temp has been emptied and made by then.
    window->InitData(dataFile);
    // The window may have been made before the project's attributes were read.
    window->setWindowTitle(ToQString(g_PrjAttri.ProjectName));
    emit window->projectRenamed(ToQString(g_PrjAttri.ProjectName));
    window->ApplyEditingState();
    const fs::path templates = fs::path(g_AppPath) / "模板数据";
    const fs::path catalogue = fs::path(g_AppPath) / "费率设置.ini";
    if (newProject) {
        LoadNotesFile(*window->TenderNotesEditor(), templates / "招标说明.rtf", false);
        // A template that is there but cannot be read is named, not left as an
        // empty grid.
        auto load = [&](const char* grid, const char* file) {
            ImportGridTemplate(*window->Store(grid), (templates / file).string(), "");
        };
        load("DataViewjbxx", "基本信息.JBXX");
        if (g_SetInfo.TenderSide) {
            // What the new-project dialog asked for is not asked again: the name and
            // the owner unit go into the rows whose names hold them.
            GridStore& jbxx = *window->Store("DataViewjbxx");
            const int name = jbxx.FindColumnByName("CxTLCName");
            const int content = jbxx.FindColumnByName("CxTLCContent");
            const std::pair<std::string_view, const std::string*> typed[] = {
                {"工程名称", &g_PrjAttri.ProjectName}, {"建设单位", &g_PrjAttri.OwnerUnit}};
            // Runs after the template import, which brings the rows. The match is by part of the
            // name, so a row named "工程名称：" also takes the project name. A row whose name held both
            // parts would be written twice and keep the owner unit.
            for (TreeNode r = jbxx.FirstRow(); r; r = jbxx.NextRow(r))
                for (const auto& [part, value] : typed)
                    if (jbxx.CellText(r, name).find(part) != std::string::npos) jbxx.SetCellText(r, content, *value);
        }
        load("DataViewflsz", "费率设置.FL");
        load("DataViewgchz", "工程汇总.GCHZ");
        load("DataViewqtxm", "其他项目.QTXM");
        load("DataViewlxxm", "零星工作项目.LXXM");
        if (fs::exists(catalogue)) LoadFeeCatalogue(*window, catalogue.string(), false);
    } else {
        // Unlike the template's notes, a project's own notes are held when refused, so that
        // SaveProject can write them back instead of replacing them with an empty page.
        LoadNotesFile(*window->TenderNotesEditor(), folder.Path(WorkFile::TenderNotes), true);
        LoadNotesFile(*window->FillNotesEditor(), folder.Path(WorkFile::FillNotes), true);
        window->LoadAll();
        if (fs::exists(catalogue)) LoadFeeCatalogue(*window, catalogue.string(), true);
    }
    return window;
}

std::string HeldNotesMessage(const TfrmChild& window) {
    std::string pages;
    for (const auto& [page, editor] : {std::pair{"招标说明", window.TenderNotesEditor()},
                                       std::pair{"填表须知", window.FillNotesEditor()}})
        if (editor->Held()) pages += std::string("“") + page + "”：" + editor->HeldReason() + "\n";
    // Each held page added one line ending in a line break, so no text here means no page is held.
    if (pages.empty()) return {};
    return "以下说明页的内容无法读取，已按原样保留（不能编辑，保存工程时不作改动）：\n" + pages +
           "如需更换，请在该页用“打开”选择RTF文件。";
}

bool CheckRequiredRows(TfrmChild& window) {
    const GridStore& jbxx = *window.Store("DataViewjbxx");
    const int name = jbxx.FindColumnByName("CxTLCName");
    const int content = jbxx.FindColumnByName("CxTLCContent");
    const int required = jbxx.FindColumnByName("CxTLCBtx");
    const std::string_view side = g_SetInfo.TenderSide ? "招标" : "投标";
    for (TreeNode r = jbxx.FirstRow(); r; r = jbxx.NextRow(r)) {
        // The cell must equal the side's word exactly; a row marked "投标" is passed over on the
        // tendering side.
        if (jbxx.CellText(r, required) != side) continue;
        // Trimmed first, so a content of nothing but blanks counts as not filled in.
        if (!TrimBlanks(jbxx.CellText(r, content)).empty()) continue;
        ShowInfo("必须填写[" + jbxx.CellText(r, name) + "]！", "提示");
        return false;
    }
    return true;
}

// Replaces whatever identity the opened project's attribute file gave. The tendering side never
// asks for a probe and stores an empty text.
void MakeMachineIdentity(IMachineProbe* probe) {
    std::string identity;
    if (!g_SetInfo.TenderSide) {
        // Keeps a probe made here alive until MachineIdentity has returned; a probe passed in
        // stays the caller's.
        std::unique_ptr<IMachineProbe> own;
        if (!probe) {
            own = MakeMachineProbe();
            probe = own.get();
        }
        identity = MachineIdentity(*probe);
    }
    g_PrjAttri.MachineIdentity = identity;
}

bool SaveProject(TfrmChild& window, IMachineProbe* probe) {
    // The required rows come before any file is touched, so a refusal here leaves the work files
    // as they were.
    if (!CheckRequiredRows(window)) return false;
    const WorkFolder folder = WorkFolder::Current();
    std::string error;
    if (!folder.MakeTemp(&error)) {
        ShowInfo(kSaveFailedText, "提示");
        return false;
    }
    // The data file that cannot be written is told as any other work file. It is
    // deflated for the project file while it is written, taking the pieces of the
    // last save whose bytes did not change.
    DeflateStream deflated(0, &window.DataFilePieces());
    if (!SaveGridsFirst([&] { window.SaveAll(nullptr, &deflated); })) return false;
    // Must precede the packing below, which takes the attributes through a pointer to g_PrjAttri.
    MakeMachineIdentity(probe);
    // Notes the reader refused go back as they were stored.
    const std::string tenderNotes = window.TenderNotesEditor()->Rtf();
    const std::string fillNotes = window.FillNotesEditor()->Rtf();
    WorkFilesContent content{tenderNotes, fillNotes, window.GetProjectNature(), window.GetProjectCategory(),
                             window.GetTaxArea(), &g_PrjAttri};
    const PackOutcome outcome = WriteWorkFilesAndPack(folder, content, &error, &deflated);
    if (outcome == PackOutcome::TooLarge) {
        ShowInfo(error, "提示");
        return false;
    }
    if (outcome == PackOutcome::WriteFailed) {
        ShowInfo(kSaveFailedText, "提示");
        return false;
    }
    // Still a success: the work files are written and only the archive is missing. A caller that
    // goes on to copy the archive must check that there is one.
    if (outcome == PackOutcome::PackingFailed) ShowInfo("压缩文件失败", "提示");
    return true;
}

std::string CleanFileName(std::string_view name) {
    std::string out;
    for (char c : name) {
        // Where char is signed, the bytes of Chinese characters are negative and would pass the
        // test for control characters below 0x20; as unsigned they are 0x80 or more and are kept.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) continue;
        out += c;
    }
    // Trimming follows the removal, which can expose blanks at the ends: "A/B: 1 " becomes "AB 1 "
    // and then "AB 1".
    out = std::string(TrimBlanks(out));
    // Tested last, because the removal can leave such a name: "../" becomes "..", which would name
    // a folder.
    if (out == "." || out == "..") out.clear();
    return out;
}

// Ends in a slash so a file name can be appended directly; g_AppPath must end in a separator as
// well.
std::string SideFolder() { return g_AppPath + (g_SetInfo.TenderSide ? "招标文件/" : "投标文件/"); }

bool ReadProjectAttributes(const std::string& attrFile) {
    ProjectAttrTexts texts;
    try {
        // Read into a local first: a damaged file, a cancelled prompt or a wrong password leaves
        // g_PrjAttri untouched.
        texts = ReadProjectAttrFile(attrFile);
    } catch (const AttrFileError&) {
        ShowInfo("打开工程失败！", "提示");
        return false;
    }
    std::string typed;
    if (!ReadPassword(typed)) return false;
    if (typed != texts.Password) {
        ShowInfo("请输入正确的密码！", "提示");
        return false;
    }
    g_PrjAttri.Password = texts.Password;
    g_PrjAttri.LockPassword = texts.LockPassword;
    g_PrjAttri.ProjectName = texts.ProjectName;
    g_PrjAttri.FileLabel = texts.FileLabel;
    g_PrjAttri.MachineIdentity = texts.MachineIdentity;
    g_PrjAttri.ProjectGuid = texts.ProjectGuid;
    g_PrjAttri.SoftCode = g_SetInfo.TenderSide ? std::string() : SoftCodeFromIdentity(texts.MachineIdentity);
    g_PrjAttri.FormalFlag = texts.FormalFlag;
    // Not among the texts taken over here, so it is cleared lest the owner unit of an earlier
    // project stay in the shared attributes.
    g_PrjAttri.OwnerUnit.clear();
    return true;
}

std::string ReadFormalFileLabel(const std::string& attrFile) {
    try {
        return ReadBidLabel(attrFile);
    } catch (const AttrFileError&) {
        // A file that cannot be read gives the same answer as one that is not formal, and nothing
        // is said to the user.
        return {};
    }
}

bool RunPreChecks(TfrmChild& window) {
    // Without a check manager the answer is no, and no message is shown.
    if (!g_CheckManager) return false;
    const TCheckProgressEvent progress = [](int /*position*/, int maximum, const std::string& text) {
        ShowProgress(text, maximum);
        StepProgress(1);
    };
    auto run = [&](int32_t kind, std::string_view what) {
        bool ran = false;
        {
            // Closes the progress window at the end of this block, before a message below is
            // shown, and also when Check throws.
            struct ProgressScope {
                ~ProgressScope() { CloseProgress(); }
            } closeProgress;
            ran = g_CheckManager->Check(kind, window.Data(), &window, progress);
        }
        if (!ran) {
            ShowInfo("检查异常，停止生成标书.....", "提示");
            return false;
        }
        const size_t n = g_CheckManager->GetResults().size();
        if (n == 0) return true;
        ShowInfo(std::string(what) + std::to_string(n) + "个错误，请修正后再生成标书", "提示");
        return false;
    };
    const bool conformity = run(1, "规范性检查发现");
    if (g_SetInfo.TenderSide) return conformity;
    // Both checks report into the same list; emptying it keeps conformity findings out of the
    // calculation count.
    g_CheckManager->GetResults().clear();
    // Runs even when the conformity check failed, so one attempt reports the findings of both.
    const bool calculation = run(0, "计算性检查发现");
    return conformity && calculation;
}

std::string FindNewestTenderFile() {
    const fs::path tenderFolder = fs::path(g_AppPath) / "招标文件";
    std::error_code ec;
    fs::path newest;
    fs::file_time_type newestTime{};
    // The error code forms do not throw: a missing tender folder ends the loop at once and the
    // function returns an empty path.
    for (fs::directory_iterator it(tenderFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc) || it->path().extension().string() != ".SL") continue;
        const fs::file_time_type t = it->last_write_time(fileEc);
        if (fileEc) continue;
        // The first file is taken whatever its time, since a default time value need not lie
        // before real ones. At equal times "B.SL" wins over "A.SL", so the result does not depend
        // on the directory's order.
        if (newest.empty() || t > newestTime || (t == newestTime && it->path().filename() > newest.filename())) {
            newest = it->path();
            newestTime = t;
        }
    }
    if (newest.empty()) return {};
    const fs::path bidFolder = fs::path(g_AppPath) / "投标文件";
    const fs::path target = bidFolder / newest.filename();
    // A copy already there is returned as it stands, even if the tender file is newer, so work
    // done in it is not overwritten.
    if (fs::exists(target, ec)) return target.string();
    // Its error is not looked at: without the folder the copy below fails and the result is empty.
    fs::create_directories(bidFolder, ec);
    if (!CopyFileAtomic(newest.string(), target.string())) return {};
    return target.string();
}

}  // namespace tovk
