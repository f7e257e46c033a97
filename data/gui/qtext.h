#pragma once
// UTF-8 std::string <-> QString at the edge between the core and the widgets.
#include <QString>

class QWidget;
#include <string>
#include <string_view>

namespace tovk {

inline QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string ToUtf8(const QString& s) { return s.toStdString(); }

// The main window of the program (the first top-level QMainWindow), or null.
QWidget* FindMainWindow();

}  // namespace tovk
