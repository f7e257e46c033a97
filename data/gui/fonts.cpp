#include "data/gui/fonts.h"

#include <QFont>
#include <QStringList>

namespace tovk {

void InstallFontSubstitutions() {
    const QStringList cjk = {"Noto Serif CJK SC", "Noto Sans CJK SC"};
    QFont::insertSubstitutions(QStringLiteral("宋体"), cjk);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), cjk);
    // The report designer's default font.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"));
}

}  // namespace tovk
