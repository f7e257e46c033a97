#pragma once
// Maintenance mode (二次开发状态): the password check and the Alt+Up shortcut of the
// project window.
//
// The password check itself is maintenance_password.h.
#include <QObject>

#include <functional>
#include <string>
#include <string_view>

#include "shell/document/maintenance_password.h"

class QShortcut;
class QWidget;

namespace tovk {

// Alt+Up while the program is active: asks for the password and, when it is right,
// toggles g_MaintenanceMode and calls switched. A wrong password or a cancelled
// prompt does nothing and says nothing. Owned by the window it is made for.
class TMaintenanceHotKey : public QObject {
    Q_OBJECT
public:
    TMaintenanceHotKey(QWidget* window, std::function<void()> switched);

    QShortcut* Shortcut() const { return shortcut_; }
    // The shortcut's action: prompt, check, toggle.
    void Activated();

private:
    QShortcut* shortcut_;
    std::function<void()> switched_;
};

}  // namespace tovk
