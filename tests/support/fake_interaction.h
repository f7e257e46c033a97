#pragma once
// A stand-in for the program's message boxes, progress window, file and colour
// dialogs and mount table in tests. Constructing one installs it
// (SetUserInteraction); destroying it puts back the implementation installed before.
// It records every call in order and answers questions from a queue of scripted
// answers; with the queue empty a question gets its default button (the first, No for
// AskYesNoDefaultNo). File dialogs take the queued paths (then the handler, if one is
// set; else they are cancelled), the colour dialog the queued colours (else
// cancelled); no disc is mounted unless a mount point is set.
//
//   FakeInteraction ui;
//   ui.Answer(MessageResult::No);
//   ui.AnswerFile("/tmp/x/a.SL");
//   ... code under test ...
//   EXPECT_EQ(ui.Messages().at(0).text, "...");
//   EXPECT_EQ(ui.FileDialogs().at(0).folder, "...");
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/progressstate.h"
#include "data/user_interaction.h"

namespace tovk::testing {

class FakeInteraction : public IUserInteraction {
public:
    struct Message {
        MessageKind kind;
        std::string text;
        std::string caption;
        MessageResult answer;
    };

    FakeInteraction();
    ~FakeInteraction() override;
    FakeInteraction(const FakeInteraction&) = delete;
    FakeInteraction& operator=(const FakeInteraction&) = delete;

    // Queues the answer to the next question.
    void Answer(MessageResult r) { answers_.push_back(r); }
    size_t PendingAnswers() const { return answers_.size(); }

    // Queues the path the next file dialog returns; empty: the dialog is cancelled.
    void AnswerFile(std::string path) { files_.push_back({false, std::move(path)}); }
    // The next file dialog returns the file it proposes (ProposedFile).
    void AcceptProposedFile() { files_.push_back({true, {}}); }
    // The file a dialog proposes: its file name in its folder (a whole path as it
    // stands); empty when it proposes no name.
    static std::string ProposedFile(const FileDialogRequest& request);
    // Answers the file dialogs for which no path is queued (a test shows the real
    // dialog through it); an empty function removes it.
    using FileHandler = std::function<std::string(const FileDialogRequest&)>;
    void AnswerFilesWith(FileHandler handler) { fileHandler_ = std::move(handler); }
    // Every file dialog asked for, as ChooseFile passed it on (its folder made good).
    const std::vector<FileDialogRequest>& FileDialogs() const { return fileDialogs_; }

    // Queues the colour the next colour dialog returns; nullopt: cancelled.
    void AnswerColor(std::optional<Rgb> c) { colors_.push_back(c); }
    // The initial colour of every colour dialog asked for.
    const std::vector<Rgb>& ColorDialogs() const { return colorDialogs_; }

    // The disc of the drive at address is mounted at folder.
    void SetMountPoint(const std::string& address, std::string folder) { mounts_[address] = std::move(folder); }

    const std::vector<Message>& Messages() const { return messages_; }
    // Every call, one line each: "ShowProgress 标题 100", "SetProgressText x",
    // "StepProgress 1", "CloseProgress", "ProcessPendingEvents",
    // "Message <kind> <caption>: <text>", "ChooseFile <caption>", "ChooseColor".
    const std::vector<std::string>& Log() const { return log_; }
    // Forgets the queued answers and what was recorded (not the file handler and the
    // mount points).
    void Clear();

    // The progress window as the calls so far have left it.
    bool ProgressShown() const { return shown_; }
    const std::string& ProgressTitle() const { return title_; }
    int ProgressMax() const { return progress_.Maximum(); }
    int ProgressPosition() const { return progress_.Position(); }

    MessageResult ShowMessage(MessageKind kind, std::string_view text, std::string_view caption) override;
    void ShowProgress(std::string_view title, int maximum) override;
    void SetProgressText(std::string_view text) override;
    void StepProgress(int n) override;
    void CloseProgress() override;
    void ProcessPendingEvents() override;
    std::string ChooseFile(const FileDialogRequest& request) override;
    std::optional<Rgb> ChooseColor(Rgb initial) override;
    std::string MountPointOf(const std::string& deviceAddress) override;

private:
    IUserInteraction* previous_;
    std::deque<MessageResult> answers_;
    std::vector<Message> messages_;
    std::vector<std::string> log_;
    bool shown_ = false;
    std::string title_;
    ProgressState progress_;  // the bar as the real window keeps it
    struct FileAnswer {
        bool proposed;
        std::string path;
    };
    std::deque<FileAnswer> files_;
    FileHandler fileHandler_;
    std::vector<FileDialogRequest> fileDialogs_;
    std::deque<std::optional<Rgb>> colors_;
    std::vector<Rgb> colorDialogs_;
    std::map<std::string, std::string> mounts_;
};

}  // namespace tovk::testing
