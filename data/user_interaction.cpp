/*
 * Passes messages, progress, file and colour choices to the one installed IUserInteraction, held
 * in g_ui. With none installed, messages get a preset answer, progress calls do nothing and
 * choosers come back empty. A chosen file path is also tidied and checked for length here, and
 * that check may itself show a message through the same object.
 */
#include "data/user_interaction.h"

#include <filesystem>
#include <system_error>

#include "data/globals.h"

namespace tovk {
namespace {

IUserInteraction* g_ui = nullptr;

// def is the answer when no interface is installed: No for AskYesNoDefaultNo, otherwise Ok or Yes.
MessageResult Ask(MessageKind kind, std::string_view text, std::string_view caption, MessageResult def) {
    return g_ui ? g_ui->ShowMessage(kind, text, caption) : def;
}

}  // namespace

// Returns the previous pointer so that the caller can put it back; nothing here deletes either
// object.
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

size_t CharacterCount(std::string_view utf8) {
    size_t n = 0;
    // UTF-8 continuation bytes look like 10xxxxxx, so counting the others counts code points: "元a"
    // has 4 bytes but gives 2.
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string CheckChosenPath(FileDialogKind kind, std::string chosen) {
    if (chosen.empty()) return {};
    // A path of exactly the limit passes. A longer one returns empty, which callers cannot tell
    // from a cancelled dialog.
    if (CharacterCount(chosen) > kMaxDialogPathChars) {
        ShowInfo(kind == FileDialogKind::Open ? "选择的文件路径过长，请将文件放置到较短目录"
                                              : "文件保存的路径过长，请选择较短目录保存",
                 "提示");
        return {};
    }
    return chosen;
}

std::string ChooseFile(FileDialogRequest request) {
    if (!g_ui) return {};
    namespace fs = std::filesystem;
    std::error_code ec;
    // With ec, a folder that cannot be examined falls back to g_AppPath instead of throwing.
    if (request.folder.empty() || !fs::is_directory(fs::path(request.folder), ec)) request.folder = g_AppPath;
    std::string chosen = g_ui->ChooseFile(request);
    // Must come before the extension step, which would turn a cancelled choice into a bare ".ext".
    if (chosen.empty()) return {};
    // As Qt's dialog gives it: "." and ".." steps resolved by name.
    chosen = fs::path(chosen).lexically_normal().string();
    // Done before the length check so that the added extension counts: "report" with "xls" is
    // checked as "report.xls".
    if (!request.defaultExtension.empty() && fs::path(chosen).extension().empty())
        chosen += "." + request.defaultExtension;
    return CheckChosenPath(request.kind, std::move(chosen));
}

std::optional<Rgb> ChooseColor(Rgb initial) {
    if (!g_ui) return std::nullopt;
    return g_ui->ChooseColor(initial);
}

std::string MountPointOf(const std::string& deviceAddress) {
    return g_ui ? g_ui->MountPointOf(deviceAddress) : std::string();
}

}  // namespace tovk
