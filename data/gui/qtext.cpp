/*
 * Finds the main window by its type among the application's top-level widgets.
 */
#include "data/gui/qtext.h"

#include <QApplication>
#include <QMainWindow>

namespace tovk {

QWidget* FindMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) return w;
    return nullptr;
}

}  // namespace tovk
