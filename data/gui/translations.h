#pragma once
#include <QString>

namespace tovk {

// Qt's own texts (file and print dialogs, the editors' context menus, the standard
// buttons) in Chinese: installs Qt's "qtbase" catalogue for zh_CN from Qt's
// translations folder on the application. Returns the path of the catalogue that was
// installed, empty when none was found (the texts then stay as Qt has them).
// Call once, after the QApplication exists.
QString InstallQtTranslations();

}  // namespace tovk
