/*
 * Ties an application-wide shortcut to a password prompt that flips g_MaintenanceMode.
 */
#include "shell/document/maintenance.h"

#include <QShortcut>
#include <QWidget>

#include <filesystem>

#include "data/base/ini_file.h"
#include "data/globals.h"
#include "data/gui/guard.h"
#include "data/gui/inputdialog.h"

namespace tovk {

TMaintenanceHotKey::TMaintenanceHotKey(QWidget* window, std::function<void()> switched)
    : QObject(window), switched_(std::move(switched)) {
    shortcut_ = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), window);
    shortcut_->setObjectName(QStringLiteral("MaintenanceHotKey"));
    // With this context the key also works while another window of the program has the focus.
    shortcut_->setContext(Qt::ApplicationShortcut);
    ConnectGuarded(shortcut_, &QShortcut::activated, this, "Activated", [this] { Activated(); });
}

void TMaintenanceHotKey::Activated() {
    std::string typed;
    if (!ReadPassword(typed)) return;
    if (!CheckMaintenancePassword(typed, IniFile(std::filesystem::path(g_AppPath) / "Config.ini"))) return;
    // The flag flips before switched_ runs, so the callback sees the new state; a second success
    // switches the mode off.
    g_MaintenanceMode = !g_MaintenanceMode;
    if (switched_) switched_();
}

}  // namespace tovk
