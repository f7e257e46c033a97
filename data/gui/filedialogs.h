#pragma once
// The program's open and save dialogs. Code asks for a file through ChooseFile
// (data/user_interaction.h); the program's interaction shows the dialog built here.
//
// Qt's filter parser takes only ASCII patterns inside the parentheses of a name
// filter and blanks between them, so "招标文件(*.招标清单)" or "Excel(*.xlsx;*.xls)"
// would list no file at all. The dialog therefore gets one name filter per type that
// matches every name (NameFilters), shows only its label, and a proxy over its file
// model lists the folders and the files whose extension is one of the chosen type's,
// without regard to letter case.
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "data/user_interaction.h"

class QFileDialog;
class QWidget;

namespace tovk {

// The name the dialogs' type column gives a file of one of the program's own kinds
// (水利文件 for "*.SL", 招标清单, the grid templates, the workbooks, …), by its
// extension in any letter case; empty for any other file.
QString ProgramFileKind(const QString& fileName);

// The name filters of the types, in order: each the type's label followed by "(*)",
// which the dialog hides.
QStringList NameFilters(const std::vector<FileType>& types);

// Whether the type lists a file of that name: its extension is one of the type's
// (letter case ignored); a type without extensions lists every file.
bool TypeListsFile(const FileType& type, const QString& fileName);

// The dialog of a request: Qt's own (never the platform's), opening in the request's
// folder with the proposed name, the types, the default extension and, for open
// dialogs, existing files only; its list shows every file's details, each column as
// wide as its contents, and scrolls sideways when that is wider than the dialog.
std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogRequest& request, QWidget* parent);

// Shows that dialog modally; the chosen path (UTF-8), empty when cancelled.
std::string RunFileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);

}  // namespace tovk
