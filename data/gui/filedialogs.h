#pragma once
// Every open and save dialog of the program goes through these wrappers (never a
// QFileDialog directly): a chosen path of more than 255 characters is refused with
// a message and reported as a cancelled dialog.
#include <QString>
#include <functional>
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

// Tests answer the open dialog without showing it: while an answer is installed,
// GetOpenFileName calls it with the dialog's caption, folder and filter instead and
// takes what it returns (empty: cancelled) as the chosen path. An empty function
// removes it. Returns the one installed before.
using OpenFileAnswer = std::function<QString(const QString& caption, const QString& dir, const QString& filter)>;
OpenFileAnswer SetOpenFileAnswer(OpenFileAnswer answer);

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter = nullptr);
// confirmOverwrite false: the dialog does not ask about an existing file (the caller
// asks its own question).
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter = nullptr, bool confirmOverwrite = true);

}  // namespace tovk
