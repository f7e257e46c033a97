/*
 * Runs the dialogs, questions and messages around saving a grid's rows to a template file and
 * loading them back; WriteGridTemplateFile and ReadGridTemplateFile do the actual file work. Where
 * a dialog is shown, its folder is made first and TemplateDialog fills the request, and a
 * cancelled choice ends the action without a message. Import with an empty extension skips the
 * dialog and speaks up only on failure.
 */
#include "shell/excel/grid_templates.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "data/grid_template.h"
#include "data/tree_list.h"
#include "data/user_interaction.h"

namespace tovk {

namespace {

// The error code keeps a failed creation from throwing. It is then dropped, so the callers go on
// to the file dialog either way.
void MakeFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder), ec);
}

// Whether text ends with suffix, ASCII letters in either case.
bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    // Sizes are unsigned: without this test a text shorter than the suffix would make the start
    // position below wrap round to a huge number.
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0, at = text.size() - suffix.size(); i < suffix.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[at + i]) != lower(suffix[i])) return false;
    }
    return true;
}

FileDialogRequest TemplateDialog(FileDialogKind kind, std::string caption, const std::string& folder,
                                 const std::string& extension) {
    FileDialogRequest dialog;
    dialog.kind = kind;
    dialog.caption = std::move(caption);
    dialog.folder = folder;
    dialog.types = {{"*." + extension, {extension}}};
    dialog.defaultExtension = extension;
    return dialog;
}

}  // namespace

void ExportGridTemplate(const ITreeList& grid, const std::string& folder, const std::string& extension) {
    if (grid.ChildCount(nullptr) == 0) return;
    MakeFolder(folder);
    std::string file = ChooseFile(TemplateDialog(FileDialogKind::Save, "", folder, extension));
    if (file.empty()) return;
    // With extension "abc", "plan" becomes "plan.abc" while "plan.ABC" stays. This precedes the
    // existence test so that the question concerns the name really written.
    if (!EndsWithNoCase(file, "." + extension)) file += "." + extension;
    const std::filesystem::path target(file);
    std::error_code ec;
    if (std::filesystem::exists(target, ec) &&
        AskYesNoDefaultNo("文件已存在，要覆盖吗？", "提示") != MessageResult::Yes)
        return;
    std::string error;
    if (!WriteGridTemplateFile(target, grid, &error)) {
        ShowInfo(error, "提示");
        return;
    }
    ShowInfo("导出模板成功！", "提示");
}

void ImportGridTemplate(ITreeList& grid, const std::string& path, const std::string& extension) {
    if (extension.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::path(path), ec)) return;
        std::string error;
        if (!ReadGridTemplateFile(path, grid, &error))
            ShowInfo("模板导入失败：" + path + (error.empty() ? std::string() : "\n" + error), "提示");
        return;
    }
    MakeFolder(path);
    const std::string file = ChooseFile(TemplateDialog(FileDialogKind::Open, "请选择要打开的模板...", path, extension));
    if (file.empty()) return;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(file), ec) && ReadGridTemplateFile(file, grid))
        ShowInfo("模板导入成功", "提示");
    else
        ShowInfo("模板导入失败", "提示");
}

}  // namespace tovk
