#pragma once
#include <QString>

namespace tovk {

// Qt's own texts (file and print dialogs, the editors' context menus, the standard
// buttons) in Chinese: makes zh_CN the default locale and installs Qt's "qtbase"
// catalogue for it from Qt's translations folder on the application. Returns the path of the catalogue that was
// installed, empty when none was found (the texts then stay as Qt has them).
// Call once, after the QApplication exists.
QString InstallQtTranslations();

}  // namespace tovk
