#pragma once
#include <QIcon>

namespace tovk {

// The program's icon from the pictures of "工程资源/" in the program folder
// (tovk_16.png, tovk_32.png, tovk_48.png, tovk_128.png; those that exist).
QIcon ProgramIcon();

// Makes the program's icon the icon of every window (the main window and each
// project window inside it among them). False when no picture of it was found.
bool InstallProgramIcon();

}  // namespace tovk
