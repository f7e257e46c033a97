#include "data/user_interaction.h"

namespace tovk {
namespace {

IUserInteraction* g_ui = nullptr;

MessageResult Ask(MessageKind kind, std::string_view text, std::string_view caption, MessageResult def) {
    return g_ui ? g_ui->ShowMessage(kind, text, caption) : def;
}

}  // namespace

IUserInteraction* SetUserInteraction(IUserInteraction* ui) {
    IUserInteraction* old = g_ui;
    g_ui = ui;
    return old;
}

IUserInteraction* CurrentUserInteraction() { return g_ui; }

void ShowInfo(std::string_view text, std::string_view caption) {
    Ask(MessageKind::Info, text, caption, MessageResult::Ok);
}

void ShowWarning(std::string_view text, std::string_view caption) {
    Ask(MessageKind::Warning, text, caption, MessageResult::Ok);
}

MessageResult AskOkCancel(std::string_view text, std::string_view caption) {
    return Ask(MessageKind::OkCancel, text, caption, MessageResult::Ok);
}

MessageResult AskYesNo(std::string_view text, std::string_view caption) {
    return Ask(MessageKind::YesNo, text, caption, MessageResult::Yes);
}

MessageResult AskYesNoCancel(std::string_view text, std::string_view caption) {
    return Ask(MessageKind::YesNoCancel, text, caption, MessageResult::Yes);
}

MessageResult AskYesNoDefaultNo(std::string_view text, std::string_view caption) {
    return Ask(MessageKind::YesNoDefaultNo, text, caption, MessageResult::No);
}

void ShowProgress(std::string_view title, int maximum) {
    if (g_ui) g_ui->ShowProgress(title, maximum);
}

void SetProgressText(std::string_view text) {
    if (g_ui) g_ui->SetProgressText(text);
}

void StepProgress(int n) {
    if (g_ui) g_ui->StepProgress(n);
}

void CloseProgress() {
    if (g_ui) g_ui->CloseProgress();
}

void ProcessPendingEvents() {
    if (g_ui) g_ui->ProcessPendingEvents();
}

}  // namespace tovk
