#pragma once
// Every open and save dialog of the program goes through these wrappers (never a
// QFileDialog directly): a chosen path of more than 255 characters is refused with
// a message and reported as a cancelled dialog.
#include <QString>
#include <string_view>

class QWidget;

namespace tovk {

enum class FileDialogKind { Open, Save };

inline constexpr size_t kMaxDialogPathChars = 255;

// Number of characters (Unicode code points) of UTF-8 text.
size_t CharacterCount(std::string_view utf8);

// The chosen path as the dialog reports it: empty when cancelled; a path over 255
// characters shows "选择的文件路径过长，请将文件放置到较短目录" (open) or
// "文件保存的路径过长，请选择较短目录保存" (save), caption "提示", and gives empty.
QString CheckChosenPath(FileDialogKind kind, const QString& chosen);

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter = nullptr);
// confirmOverwrite false: the dialog does not ask about an existing file (the caller
// asks its own question).
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter = nullptr, bool confirmOverwrite = true);

}  // namespace tovk
