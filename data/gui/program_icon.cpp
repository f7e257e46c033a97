/*
 * Gathers the program's icon from whichever picture sizes exist on disk and sets it for the whole
 * application.
 */
#include "data/gui/program_icon.h"

#include <QApplication>

#include <filesystem>
#include <string>
#include <system_error>

#include "data/globals.h"

namespace tovk {

QIcon ProgramIcon() {
    namespace fs = std::filesystem;
    QIcon icon;
    for (int size : {16, 32, 48, 128}) {
        const fs::path file = fs::path(g_AppPath) / "工程资源" / ("tovk_" + std::to_string(size) + ".png");
        std::error_code ec;
        // With an error_code a missing or unreadable path gives false instead of an exception, so
        // that size is merely skipped.
        if (fs::is_regular_file(file, ec)) icon.addFile(QString::fromStdString(file.string()), QSize(size, size));
    }
    return icon;
}

bool InstallProgramIcon() {
    const QIcon icon = ProgramIcon();
    if (icon.isNull()) return false;
    QApplication::setWindowIcon(icon);
    return true;
}

}  // namespace tovk
