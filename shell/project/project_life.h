#pragma once
// The steps of a project's life that the project document (project_document.h) is
// made of: creating the window for a new or an opened project, the required rows,
// saving into the work files and packing them, reading the attribute file with its
// password, the pre-checks of a document and the newest tender file. The project's
// attributes are g_PrjAttri.
#include <memory>
#include <string>
#include <string_view>

namespace tovk {

class IMachineProbe;
class IMainWindow;
class TfrmChild;
class WorkFolder;

// The message when a project name cannot name a file.
inline constexpr std::string_view kBadProjectNameText = "工程名称无效，无法生成文件！";

// A project window made and laid out but bound to no project yet: its pages, the
// grids shaped by the layout settings, the navigation tree. Opening a project makes
// it while the project file is being unpacked. Null, after "列配置文件不存在,无法打开....",
// when g_AppPath holds no "GridColumns.ini".
std::unique_ptr<TfrmChild> MakeProjectWindow(IMainWindow* mainWindow);

// A project file unpacked into a work folder's Temp (UnpackProject) while a project
// window is made and laid out (MakeProjectWindow): the unpacking runs on a thread of
// its own, which touches no window (without a thread, one after the other).
struct UnpackedProject {
    bool unpacked = false;
    std::string error;  // why it did not unpack
    std::unique_ptr<TfrmChild> window;
};
UnpackedProject UnpackMakingWindow(const std::string& archive, const WorkFolder& folder, IMainWindow* mainWindow);

// The window of a new project (dataFile empty: g_TempPath is emptied first, then
// the templates of g_AppPath + "模板数据/" fill it) or of the project whose work files
// are in g_TempPath (dataFile its "ATemp.dat"), made by MakeProjectWindow or given by
// the caller as MakeProjectWindow made it. Null when MakeProjectWindow gives none.
// The caller shows the window and sets the menu state.
std::unique_ptr<TfrmChild> NewOrOpenProject(IMainWindow* mainWindow, const std::string& dataFile,
                                            std::unique_ptr<TfrmChild> window = nullptr);

// The message that names each notes page of window holding notes the rich-text
// reader refused, with the reader's reason; empty when there is none. Opening a
// project shows it once the project is open.
std::string HeldNotesMessage(const TfrmChild& window);

// False, after "必须填写[name]！", at the first basic-information row (depth-first)
// whose 必填项 is the side's word ("招标" or "投标") and whose content is blank.
bool CheckRequiredRows(TfrmChild& window);

// The machine identity of the attribute file into g_PrjAttri.MachineIdentity: empty on
// the tendering side, made on the bidding side (probe: the machine; null for
// MakeMachineProbe's).
void MakeMachineIdentity(IMachineProbe* probe = nullptr);

// Saves the project into its work files (the data file through SaveGridsFirst, then
// WriteWorkFilesAndPack) and packs them into the work folder's archive; notes a page
// holds because the reader refused them are written as they were stored. False when
// a required row is empty or a work file, the data file included, cannot be written
// ("文件正在保存，请稍候"), and, with the reason, when a work file would hold more
// than a project file carries (the notes beyond what the rich-text reader takes); a
// failed packing says "压缩文件失败" and leaves no archive.
bool SaveProject(TfrmChild& window, IMachineProbe* probe = nullptr);

// The project name made fit to name a file: / \ : * ? " < > | and control
// characters removed, blanks at both ends trimmed; empty when nothing usable ("",
// "." or "..") is left.
std::string CleanFileName(std::string_view name);

// The side's project folder: g_AppPath + "招标文件/" or "投标文件/".
std::string SideFolder();

// Reads the attribute file, asks for the project password and fills g_PrjAttri.
// False without a message when the prompt is cancelled; "请输入正确的密码！" for
// another password (compared exactly); "打开工程失败！" for a damaged file.
bool ReadProjectAttributes(const std::string& attrFile);
// The file label of an attribute file whose formal flag is "True", else empty (also
// for a missing or damaged file).
std::string ReadFormalFileLabel(const std::string& attrFile);

// The bidding side's copy of the newest tender file: the files of g_AppPath +
// "招标文件/" whose extension is exactly ".SL", the newest by modification time (equal
// times: the greatest name); copied into g_AppPath + "投标文件/" (made when missing)
// unless a file of that name is there already. Empty when there is none or the copy
// fails.
std::string FindNewestTenderFile();

// The checks that must pass before a document is generated: the conformity check,
// then on the bidding side the calculation check, each behind the progress window.
// False (with the message of each check that failed or found errors) unless every
// check passed without findings.
bool RunPreChecks(TfrmChild& window);

}  // namespace tovk
