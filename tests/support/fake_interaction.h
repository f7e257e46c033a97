#pragma once
// A stand-in for the program's message boxes and progress window in tests.
// Constructing one installs it (SetUserInteraction); destroying it puts back the
// implementation installed before. It records every call in order and answers
// questions from a queue of scripted answers; with the queue empty a question gets
// its default button (the first, No for AskYesNoDefaultNo).
//
//   FakeInteraction ui;
//   ui.Answer(MessageResult::No);
//   ... code under test ...
//   EXPECT_EQ(ui.Messages().at(0).text, "...");
#include <deque>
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

    const std::vector<Message>& Messages() const { return messages_; }
    // Every call, one line each: "ShowProgress 标题 100", "SetProgressText x",
    // "StepProgress 1", "CloseProgress", "ProcessPendingEvents",
    // "Message <kind> <caption>: <text>".
    const std::vector<std::string>& Log() const { return log_; }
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

private:
    IUserInteraction* previous_;
    std::deque<MessageResult> answers_;
    std::vector<Message> messages_;
    std::vector<std::string> log_;
    bool shown_ = false;
    std::string title_;
    ProgressState progress_;  // the bar as the real window keeps it
};

}  // namespace tovk::testing
