/*
 * Takes a project from opening or creation through saving and checking to closing. The steps share
 * the work files in g_TempPath and the globals g_PrjAttri and g_SetInfo, whose TenderSide selects
 * folders, required rows and checks. Saving runs as a chain: ProjectCloseQuery calls
 * SaveProjectAs, which calls SaveProject, which starts with CheckRequiredRows, and a false from a
 * lower step stops the ones above it.
 */
#include "shell/document/project_life.h"

#include <QTextEdit>

#include <filesystem>
#include <system_error>

#include "checking/check_intf.h"
#include "data/archive.h"
#include "data/attrfile.h"
#include "data/base/atomic_file.h"
#include "data/base/ini_file.h"
#include "data/base/number.h"
#include "data/base/posix_file.h"
#include "data/globals.h"
#include "data/grid_store.h"
#include "data/grid_template.h"
#include "data/gui/inputdialog.h"
#include "data/gui/qtext.h"
#include "data/gui/rtf.h"
#include "data/machineid.h"
#include "data/routines.h"
#include "data/user_interaction.h"
#include "reports/data/run_report.h"
#include "shell/document/child_pages.h"
#include "shell/document/childform.h"
#include "shell/document/maintenance.h"

namespace tovk {

namespace fs = std::filesystem;

namespace {

// A work file that could not be written ends the save.
struct WorkFileError {
    std::string reason;
};

// A missing or unreadable file, or a window without that editor, leaves the page as it was.
void LoadRtfFile(TfrmChild& window, const char* editor, const fs::path& file) {
    std::string bytes;
    if (!fs::exists(file) || !ReadWholeFile(file, bytes)) return;
    auto* edit = window.findChild<QTextEdit*>(editor);
    if (edit) ReadRtf(bytes, *edit->document());
}

// Turns a failed write into an exception, so that SaveProject can handle its work files' failures
// in one place.
void WriteWork(const fs::path& file, std::string_view bytes) {
    std::string error;
    if (!WriteFileAtomic(file, bytes, &error)) throw WorkFileError{error};
}

}  // namespace

std::unique_ptr<TfrmChild> NewOrOpenProject(IMainWindow* mainWindow, const std::string& dataFile) {
    if (!fs::exists(fs::path(g_AppPath) / "GridColumns.ini")) {
        ShowInfo("列配置文件不存在,无法打开....", "提示");
        return nullptr;
    }
    // An empty dataFile means a new project, filled from the templates; otherwise the content
    // comes from the work files in g_TempPath.
    const bool newProject = dataFile.empty();
    if (newProject) DeleteFolderTree(g_TempPath);  // a stale ATemp.dat must not become the new project
    std::error_code ec;
    // The folder may just have been deleted. An existing one is no error here, and ec keeps a
    // failure from throwing.
    fs::create_directories(fs::path(g_TempPath), ec);

    auto window = std::make_unique<TfrmChild>();
    window->InitData(dataFile);
    window->setWindowTitle(ToQString(g_PrjAttri.ProjectName));
    window->MainWindow = mainWindow;
    // The layout binds the grids' columns to their fields, so it precedes any loading.
    window->ApplyLayout();
    BuildNavigationTree(*window);
    window->ApplyEditingState();
    const fs::path templates = fs::path(g_AppPath) / "模板数据";
    const fs::path catalogue = fs::path(g_AppPath) / "费率设置.ini";
    if (newProject) {
        LoadRtfFile(*window, "redtZMain", templates / "招标说明.rtf");
        // A template that does not exist is skipped and its grid stays as it is. The grid name
        // must be known to the window, since the store is dereferenced unchecked.
        auto load = [&](const char* grid, const char* file) {
            if (fs::exists(templates / file)) ReadGridTemplateFile(templates / file, *window->Store(grid));
        };
        load("DataViewjbxx", "基本信息.JBXX");
        if (g_SetInfo.TenderSide) {
            GridStore& jbxx = *window->Store("DataViewjbxx");
            const int name = jbxx.FindColumnByName("CxTLCName");
            const int content = jbxx.FindColumnByName("CxTLCContent");
            // The rows come from the template loaded above, so the name can be filled in only now.
            // Each row whose name contains the words is filled, not just an exact match.
            for (TreeNode r = jbxx.FirstRow(); r; r = jbxx.NextRow(r))
                if (jbxx.CellText(r, name).find("工程名称") != std::string::npos)
                    jbxx.SetCellText(r, content, g_PrjAttri.ProjectName);
        }
        load("DataViewflsz", "费率设置.FL");
        load("DataViewgchz", "工程汇总.GCHZ");
        load("DataViewqtxm", "其他项目.QTXM");
        load("DataViewlxxm", "零星工作项目.LXXM");
        if (fs::exists(catalogue)) LoadFeeCatalogue(*window, catalogue.string(), false);
    } else {
        LoadRtfFile(*window, "redtZMain", fs::path(g_TempPath) / "ATemp.zb");
        LoadRtfFile(*window, "redtTMain", fs::path(g_TempPath) / "ATemp.tb");
        window->LoadAll();
        if (fs::exists(catalogue)) LoadFeeCatalogue(*window, catalogue.string(), true);
    }
    return window;
}

// Walks the rows in order and stops at the first one left blank, so the user is told of one row at
// a time.
bool CheckRequiredRows(TfrmChild& window) {
    const GridStore& jbxx = *window.Store("DataViewjbxx");
    const int name = jbxx.FindColumnByName("CxTLCName");
    const int content = jbxx.FindColumnByName("CxTLCContent");
    const int required = jbxx.FindColumnByName("CxTLCBtx");
    const std::string_view side = g_SetInfo.TenderSide ? "招标" : "投标";
    for (TreeNode r = jbxx.FirstRow(); r; r = jbxx.NextRow(r)) {
        // The column holds the side that must fill the row: one marked "投标" is skipped while
        // TenderSide is set, blank or not.
        if (jbxx.CellText(r, required) != side) continue;
        if (!TrimBlanks(jbxx.CellText(r, content)).empty()) continue;
        ShowInfo("必须填写[" + jbxx.CellText(r, name) + "]！", "提示");
        return false;
    }
    return true;
}

void WriteProjectAttrFile(TfrmChild& /*window*/, IMachineProbe* probe) {
    std::string identity;
    if (!g_SetInfo.TenderSide) {
        // A probe passed in is only borrowed; one made here is kept alive by own until the
        // identity has been read.
        std::unique_ptr<IMachineProbe> own;
        if (!probe) {
            own = MakeMachineProbe();
            probe = own.get();
        }
        identity = MachineIdentity(*probe);
    }
    // Set before the write, because the file is written from g_PrjAttri. On the tendering side
    // this also clears an identity left there earlier.
    g_PrjAttri.MachineIdentity = identity;
    // This calls the overload that takes a path and the attributes, not this function again. The
    // plain joining needs g_TempPath to end in a separator.
    WriteProjectAttrFile(g_TempPath + "ATemp.arr", g_PrjAttri);
}

bool SaveProject(TfrmChild& window, IMachineProbe* probe) {
    if (!CheckRequiredRows(window)) return false;
    // A WorkFileError from any step in here returns before the packing, so no archive is made
    // after a failed write.
    try {
        std::error_code ec;
        fs::create_directories(fs::path(g_TempPath), ec);
        if (ec) throw WorkFileError{ec.message()};
        window.SaveAll(nullptr);
        const fs::path temp(g_TempPath);
        WriteWork(temp / "ATemp.zb", WriteRtf(*window.findChild<QTextEdit*>("redtZMain")->document()));
        WriteWork(temp / "ATemp.tb", WriteRtf(*window.findChild<QTextEdit*>("redtTMain")->document()));
        IniFile fees(temp / "FLSZ.ini");
        fees.WriteString("费率设置", "工程性质", window.GetProjectNature());
        fees.WriteString("费率设置", "工程类别", window.GetProjectCategory());
        fees.WriteString("费率设置", "施工地区", window.GetTaxArea());
        std::string error;
        if (!fees.Save(&error)) throw WorkFileError{error};
        try {
            WriteProjectAttrFile(window, probe);
        } catch (const AttrFileError& e) {
            throw WorkFileError{e.what()};
        }
    } catch (const WorkFileError&) {
        ShowInfo("文件正在保存，请稍候", "提示");
        return false;
    }
    const std::string archive = g_WorkPath + "ATemp.vip";
    std::error_code ec;
    // SaveProjectAs recognises a failed packing by the missing archive, so one from an earlier
    // save has to go first.
    fs::remove(fs::path(archive), ec);
    if (!PackProject(archive, "")) {
        // PackProject leaves no partial archive behind, so nothing stale can be copied.
        ShowInfo("压缩文件失败", "提示");
    }
    // True even when the packing failed: it stands for the work files, and a caller that needs the
    // archive must look for it.
    return true;
}

// Drops control characters and those that file names cannot hold on common systems, then trims:
// "a/b: c" becomes "ab c". The result may be empty, which callers must test.
std::string CleanFileName(std::string_view name) {
    std::string out;
    for (char c : name) {
        // As unsigned, the bytes of UTF-8 characters are 0x80 or more and pass the control test; a
        // signed char could make them negative and drop them.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) continue;
        out += c;
    }
    // Trimming comes after the removal, since a dropped character can bare a blank: "/ a" first
    // becomes " a", then "a".
    out = std::string(TrimBlanks(out));
    if (out == "." || out == "..") out.clear();
    return out;
}

// Ends in a slash so that a file name can be appended directly; g_AppPath must end in a separator
// too.
std::string SideFolder() { return g_AppPath + (g_SetInfo.TenderSide ? "招标文件/" : "投标文件/"); }

bool SaveProjectAs(TfrmChild& window) {
    const std::string name = CleanFileName(g_PrjAttri.ProjectName);
    // Tested before SaveProject, so a name with nothing usable in it stops the save before a work
    // file is touched.
    if (name.empty()) {
        ShowInfo(kBadProjectNameText, "提示");
        return false;
    }
    if (!SaveProject(window)) return false;
    const std::string archive = g_WorkPath + "ATemp.vip";
    // Silent, because SaveProject has already reported the failed packing.
    if (!fs::exists(archive)) return false;
    std::error_code ec;
    fs::create_directories(fs::path(SideFolder()), ec);
    if (!CopyFileAtomic(archive, SideFolder() + name + ".SL")) {
        ShowInfo("工程保存失败！", "提示");
        return false;
    }
    // Reached only once the copy has succeeded; after a failed copy the archive stays in
    // g_WorkPath until the next save removes it.
    fs::remove(fs::path(archive), ec);
    ShowInfo("工程保存成功！", "提示");
    return true;
}

bool ReadProjectAttributes(const std::string& attrFile) {
    // Read into a local first: g_PrjAttri keeps its old values if the file is unreadable, the
    // prompt is cancelled or the password is wrong.
    ProjectAttrTexts texts;
    try {
        texts = ReadProjectAttrFile(attrFile);
    } catch (const AttrFileError&) {
        ShowInfo("打开工程失败！", "提示");
        return false;
    }
    std::string typed;
    if (!ReadPassword(typed)) return false;
    // An exact comparison: blanks at the ends count, unlike in the maintenance password check.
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
    // Not among the texts taken from the file, so it is emptied rather than left over from the
    // project before.
    g_PrjAttri.OwnerUnit.clear();
    return true;
}

// An unreadable attribute file gives an empty label and no message, so the caller cannot tell it
// from a label that is empty.
std::string ReadFormalFileLabel(const std::string& attrFile) {
    try {
        return TPrintReport::ReadBidLabel(attrFile);
    } catch (const AttrFileError&) {
        return {};
    }
}

bool RunPreChecks(TfrmChild& window) {
    if (!g_CheckManager) return false;
    const TCheckProgressEvent progress = [](int /*position*/, int maximum, const std::string& text) {
        // The position is ignored: each call moves the bar by one step, whatever the checker
        // reports.
        ShowProgress(text, maximum);
        StepProgress(1);
    };
    auto run = [&](int32_t kind, std::string_view what) {
        bool ran = false;
        {
            // The destructor closes the progress display at the end of the block, before a message
            // is shown, and also when Check throws.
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
    // The tendering side ends here. The bidding side goes on even if this check failed, so that
    // one run reports the errors of both kinds.
    if (g_SetInfo.TenderSide) return conformity;
    // Emptied so that findings of the first check cannot enter the count of the second.
    g_CheckManager->GetResults().clear();
    const bool calculation = run(0, "计算性检查发现");
    return conformity && calculation;
}

// Returns the path of the bid copy, not of the tender file; empty when there is no tender file or
// the copy fails.
std::string FindNewestTenderFile() {
    const fs::path tenderFolder = fs::path(g_AppPath) / "招标文件";
    std::error_code ec;
    fs::path newest;
    fs::file_time_type newestTime{};
    for (fs::directory_iterator it(tenderFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        // The extension is compared case-sensitively, so "a.sl" is passed over.
        if (!it->is_regular_file(fileEc) || it->path().extension().string() != ".SL") continue;
        const fs::file_time_type t = it->last_write_time(fileEc);
        // A file whose time cannot be read is skipped; fileEc is separate from ec, so the search
        // goes on.
        if (fileEc) continue;
        // Equal times are settled by the greater file name, so that the choice does not depend on
        // the folder's order: "B.SL" wins over "A.SL".
        if (newest.empty() || t > newestTime || (t == newestTime && it->path().filename() > newest.filename())) {
            newest = it->path();
            newestTime = t;
        }
    }
    if (newest.empty()) return {};
    const fs::path bidFolder = fs::path(g_AppPath) / "投标文件";
    const fs::path target = bidFolder / newest.filename();
    // An existing bid file of that name is returned as it is, so work already saved in it is not
    // overwritten by the tender file.
    if (fs::exists(target, ec)) return target.string();
    fs::create_directories(bidFolder, ec);
    if (!CopyFileAtomic(newest.string(), target.string())) return {};
    return target.string();
}

bool ProjectCloseQuery(TfrmChild& window) {
    // Refuses to close without asking while the program is busy.
    if (g_Busy) return false;
    const MessageResult answer =
        AskYesNoCancel("是否保存 [" + ToUtf8(window.windowTitle()) + "] 工程？", "提示");
    if (answer == MessageResult::Cancel) return false;
    // A failed save keeps the window open; No skips the save and lets the closing go on.
    if (answer == MessageResult::Yes && !SaveProjectAs(window)) return false;
    if (window.MainWindow) window.MainWindow->ApplyMenuState(0, g_SetInfo.TenderSide ? 0 : 1);
    return true;
}

void ProjectClosed(TfrmChild& window) {
    window.RemoveHotKey();
    std::error_code ec;
    if (fs::exists(fs::path(g_TempPath), ec)) {
        DeleteFolderTree(g_TempPath);
        // Takes away the folder itself if DeleteFolderTree left it; NewOrOpenProject and
        // SaveProject create it again when needed.
        fs::remove(fs::path(g_TempPath), ec);
    }
}

}  // namespace tovk
