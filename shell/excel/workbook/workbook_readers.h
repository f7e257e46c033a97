#pragma once
// The two readers behind OpenWorkbook; only workbook.cpp calls them.
#include <filesystem>
#include <memory>
#include <string>

#include "shell/excel/workbook/workbook.h"

namespace tovk::workbook_detail {

std::unique_ptr<WorkbookReader> OpenXlsx(const std::filesystem::path& file, std::string* error);
std::unique_ptr<WorkbookReader> OpenXls(const std::filesystem::path& file, std::string* error);

// A failure message for users: what failed and the file's name.
std::string Message(std::string_view what, const std::filesystem::path& file);

}  // namespace tovk::workbook_detail
