#pragma once
// TProjectDocument: the owner of the open project's life. It holds the one project
// window and works the work folder, and does each workflow once: New, Open (with the
// password), Import document, Save, Save As (the close question's save), Close,
// Generate, Export document, the exchange import and export, and the rule that the
// grids are saved into their tables before a command reads the project. The window
// that shows the project (the main window) is its host; the commands of the main
// window call it.
#include <QPointer>

#include <memory>
#include <string>

#include "data/work_folder.h"
#include "shell/document/childform.h"
#include "shell/document/main_window_link.h"


namespace tovk {


// What the project document needs of the window that shows it.
class IProjectHost : public IMainWindow {
public:
    // Shows the project window; closing it runs the document's CloseQuery and, when
    // that agrees, Closed.
    virtual void ShowProjectWindow(std::unique_ptr<TfrmChild> window) = 0;
    // Closes the project window through its close query; false when it stays open.
    virtual bool CloseProjectWindow() = 0;
    // The current project file in the status bar (empty: none).
    virtual void SetStatusFile(const std::string& path) = 0;

protected:
    ~IProjectHost() = default;
};

// The question before a file is replaced.
enum class OverwriteQuestion {
    YesNo,     // "文件已存在，要覆盖吗？", Yes/No, No by default
    OkCancel,  // "文件已存在，是否覆盖 [file] 文件？", OK/Cancel; OK deletes the old file
};
// True when path names no file, or the user agreed to replace it.
bool ConfirmOverwrite(const std::string& path, OverwriteQuestion question);

class TProjectDocument {
public:
    explicit TProjectDocument(IProjectHost& host);

    // The open project window, or null (there is at most one).
    TfrmChild* Window() const { return window_; }
    // The open project window after its grids were saved into their tables and data
    // file (SaveGridsFirst); null without one, or when the data file could not be
    // written ("文件正在保存，请稍候" was said): the command stops there.
    TfrmChild* SavedWindow();
    // Makes window the open project window and has the host show it.
    void Adopt(std::unique_ptr<TfrmChild> window);
    // The work folder of the program (g_WorkPath, g_TempPath).
    static WorkFolder Folder() { return WorkFolder::Current(); }

    // ---- commands ----
    // New project (tendering side only): the new-project dialog, then the window.
    void New();
    // Open: the side's folder, a copy of the chosen file in the work folder, the
    // password; the status bar shows the chosen file once its project is open.
    void Open();
    // Opens a project file where it is (no copy into the work folder) in the bidding
    // state. False when nothing was opened (the password was not given, the file is
    // damaged); true when the window could not be made after the password.
    bool OpenProjectFile(const std::string& path);
    // The first show's open of the newest tender file: true when there is none or it
    // opened.
    bool OpenAtStart(const std::string& path);
    // Import document: a project file of the bid folder, opened where it is.
    void ImportDocument();
    // Save: the project saved and copied to the side's folder + project name + ".SL",
    // with the time taken and the file in the message and the status bar.
    void Save();
    // The close question's save: as Save, with "工程保存成功！" and the file. False when
    // nothing was saved.
    bool SaveAs();
    // Generate the tender or bid document: the formal flag and label, saved and copied
    // to the chosen file.
    void Generate();
    // Export document: the project saved without the formal flag, copied to the
    // chosen file.
    void ExportDocument();
    // The exchange import and export of the open project.
    void ImportExchange();
    void ExportExchange();
    // Whether the open project was generated as a document (its attribute file's
    // label: set on the tendering side, a GUID on the bidding side).
    bool Generated() const;
    // Closes the project window through its question.
    void Close();

    // ---- the window's close ----
    // Refused while a check runs; asks whether to save; Yes saves (a failed save keeps
    // the window); when the window may close the host gets the side's initial menu
    // state.
    bool CloseQuery();
    // The window agreed to close: its hotkey goes, the Temp folder is emptied and
    // removed, the status bar names no file.
    void Closed();
    // The program ends: the work folder is emptied.
    void EmptyWorkFolder();

private:
    // Shows a window made for the project and applies the open state of mode.
    bool Show(std::unique_ptr<TfrmChild> window, MenuMode mode);
    // Unpacks archive into an emptied Temp, reads its attributes and opens its window.
    // False when the password was not given or the file is damaged or holds a work
    // file beyond its bound ("打开工程失败！" and the reason, which names the file as
    // shownName: the file the user chose, of which archive may be the copy).
    bool OpenUnpacked(const std::string& archive, MenuMode mode, const std::string& shownName);
    // Once a project has opened: names the notes pages that hold notes the reader
    // refused (HeldNotesMessage), in one message.
    void SayHeldNotes();
    // The archive of the last save copied over target and removed; false (the
    // archive kept) when there is none or the copy failed.
    bool CopyArchiveTo(const std::string& target);
    enum class SaveCopy { Saved, NotSaved, CopyFailed };
    // The project saved and its archive copied over target (its folder made when
    // missing): NotSaved when the save failed or left no archive (the save said why),
    // CopyFailed when the copy failed.
    SaveCopy SaveThenCopy(const std::string& target);
    // SaveThenCopy to the side's folder + project name + ".SL", which the status bar
    // then shows; a bad name or a failed copy say so. The file written, empty when
    // nothing was saved.
    std::string SaveToSideFolder();

    IProjectHost& host_;
    QPointer<TfrmChild> window_;
};

}  // namespace tovk
