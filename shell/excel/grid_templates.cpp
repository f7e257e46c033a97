#include "shell/excel/grid_templates.h"

#include <filesystem>
#include <system_error>

#include "data/grid_template.h"
#include "data/gui/filedialogs.h"
#include "data/gui/qtext.h"
#include "data/tree_list.h"
#include "data/user_interaction.h"

namespace tovk {

namespace {

void MakeFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder), ec);
}

QString Filter(const std::string& extension) { return ToQString("*." + extension); }

}  // namespace

void ExportGridTemplate(const ITreeList& grid, QWidget* parent, const std::string& folder,
                        const std::string& extension) {
    if (grid.ChildCount(nullptr) == 0) return;
    MakeFolder(folder);
    QString file = GetSaveFileName(parent, QString(), ToQString(folder), Filter(extension), nullptr, false);
    if (file.isEmpty()) return;
    if (!file.endsWith(ToQString("." + extension), Qt::CaseInsensitive)) file += ToQString("." + extension);
    const std::filesystem::path target(ToUtf8(file));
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

void ImportGridTemplate(ITreeList& grid, QWidget* parent, const std::string& path, const std::string& extension) {
    if (extension.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::path(path), ec)) return;
        std::string error;
        if (!ReadGridTemplateFile(path, grid, &error))
            ShowInfo("模板导入失败：" + path + (error.empty() ? std::string() : "\n" + error), "提示");
        return;
    }
    MakeFolder(path);
    const QString file = GetOpenFileName(parent, ToQString("请选择要打开的模板..."), ToQString(path), Filter(extension));
    if (file.isEmpty()) return;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(ToUtf8(file)), ec) && ReadGridTemplateFile(ToUtf8(file), grid))
        ShowInfo("模板导入成功", "提示");
    else
        ShowInfo("模板导入失败", "提示");
}

}  // namespace tovk
