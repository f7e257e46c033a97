/*
 * Stands in for the user while an instance lives: the constructor installs it as the program's
 * user interaction and the destructor puts the previous one back, so nested instances must end in
 * reverse order. Requests for a message, file or colour take the next answer queued by the test
 * and fall back to a default when the queue is empty. Requests are also written to one shared log,
 * which gives their order across kinds.
 */
#include "tests/support/fake_interaction.h"

#include <filesystem>

#include "data/base/number.h"

namespace tovk::testing {
namespace {

const char* KindName(MessageKind k) {
    switch (k) {
        case MessageKind::Info: return "Info";
        case MessageKind::OkCancel: return "OkCancel";
        case MessageKind::YesNo: return "YesNo";
        case MessageKind::YesNoCancel: return "YesNoCancel";
        case MessageKind::YesNoDefaultNo: return "YesNoDefaultNo";
        case MessageKind::Warning: return "Warning";
    }
    return "?";
}

// The answer when nothing is queued: it agrees, except for YesNoDefaultNo, which gets No. YesNo
// and YesNoCancel fall through to Yes.
MessageResult DefaultAnswer(MessageKind k) {
    if (k == MessageKind::YesNoDefaultNo) return MessageResult::No;
    return (k == MessageKind::Info || k == MessageKind::Warning || k == MessageKind::OkCancel) ? MessageResult::Ok
                                                                                               : MessageResult::Yes;
}

}  // namespace

FakeInteraction::FakeInteraction() : previous_(SetUserInteraction(this)) {}

FakeInteraction::~FakeInteraction() { SetUserInteraction(previous_); }

// Queued answers and records go, but the file handler, the mount points and the progress state
// stay as they were.
void FakeInteraction::Clear() {
    answers_.clear();
    messages_.clear();
    log_.clear();
    files_.clear();
    fileDialogs_.clear();
    colors_.clear();
    colorDialogs_.clear();
}

MessageResult FakeInteraction::ShowMessage(MessageKind kind, std::string_view text, std::string_view caption) {
    MessageResult r = DefaultAnswer(kind);
    // Info and Warning leave the queue alone, so a test queues answers for real questions only.
    // With No queued, an Info followed by a YesNo returns Ok, then No.
    if (kind != MessageKind::Info && kind != MessageKind::Warning && !answers_.empty()) {
        r = answers_.front();
        answers_.pop_front();
    }
    messages_.push_back({kind, std::string(text), std::string(caption), r});
    log_.push_back(std::string("Message ") + KindName(kind) + " " + std::string(caption) + ": " + std::string(text));
    return r;
}

void FakeInteraction::ShowProgress(std::string_view title, int maximum) {
    log_.push_back("ShowProgress " + std::string(title) + " " + FormatInt(maximum));
    // Progress starts afresh only if none is shown; a second call while it is open keeps the state
    // and changes the title and maximum.
    if (!shown_) progress_ = {};
    shown_ = true;
    title_ = std::string(title);
    progress_.SetMaximum(maximum);
}

void FakeInteraction::SetProgressText(std::string_view text) {
    log_.push_back("SetProgressText " + std::string(text));
    if (shown_) title_ = std::string(text);
}

void FakeInteraction::StepProgress(int n) {
    log_.push_back("StepProgress " + FormatInt(n));
    if (!shown_) return;
    progress_.Step(n);
}

void FakeInteraction::CloseProgress() {
    log_.push_back("CloseProgress");
    shown_ = false;
}

void FakeInteraction::ProcessPendingEvents() { log_.push_back("ProcessPendingEvents"); }

std::string FakeInteraction::ChooseFile(const FileDialogRequest& request) {
    log_.push_back("ChooseFile " + request.caption);
    fileDialogs_.push_back(request);
    // Queued answers come before the handler. With neither, the result is an empty path.
    if (!files_.empty()) {
        FileAnswer answer = std::move(files_.front());
        files_.pop_front();
        return answer.proposed ? ProposedFile(request) : answer.path;
    }
    return fileHandler_ ? fileHandler_(request) : std::string();
}

std::string FakeInteraction::ProposedFile(const FileDialogRequest& request) {
    if (request.fileName.empty()) return {};
    const std::filesystem::path name(request.fileName);
    // An absolute name is kept and the folder ignored; otherwise folder "/a" and name "b.SL" give
    // "/a/b.SL".
    return name.is_absolute() ? request.fileName : (std::filesystem::path(request.folder) / name).string();
}

std::optional<Rgb> FakeInteraction::ChooseColor(Rgb initial) {
    log_.push_back("ChooseColor");
    colorDialogs_.push_back(initial);
    if (colors_.empty()) return std::nullopt;
    const std::optional<Rgb> c = colors_.front();
    colors_.pop_front();
    return c;
}

std::string FakeInteraction::MountPointOf(const std::string& deviceAddress) {
    const auto it = mounts_.find(deviceAddress);
    return it == mounts_.end() ? std::string() : it->second;
}

}  // namespace tovk::testing
