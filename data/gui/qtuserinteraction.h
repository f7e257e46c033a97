#pragma once
// The program's implementation of the user-interaction routines: QMessageBox for the
// message boxes, TfrmProgress for the one shared progress window, the file dialogs of
// data/gui/filedialogs.h, Qt's colour dialog and the system's mount table.
//
// The progress window is application-modal: input to the other windows is refused
// while the operation runs on, and its timer and painting go on because every call
// processes pending events.
#include <QPointer>

#include "data/gui/progresswindow.h"
#include "data/user_interaction.h"

namespace tovk {

class QtUserInteraction : public IUserInteraction {
public:
    QtUserInteraction() = default;
    ~QtUserInteraction() override;

    MessageResult ShowMessage(MessageKind kind, std::string_view text, std::string_view caption) override;
    void ShowProgress(std::string_view title, int maximum) override;
    void SetProgressText(std::string_view text) override;
    void StepProgress(int n) override;
    void CloseProgress() override;
    void ProcessPendingEvents() override;
    std::string ChooseFile(const FileDialogRequest& request) override;
    std::optional<Rgb> ChooseColor(Rgb initial) override;
    std::string MountPointOf(const std::string& deviceAddress) override;

    // The window while it exists, for tests.
    TfrmProgress* ProgressWindow() const { return progress_; }

private:
    QPointer<TfrmProgress> progress_;
};

}  // namespace tovk
