/*
 * Changes the echo character of a password edit through a proxy style.
 */
#include "data/gui/passwordstyle.h"

#include <QLineEdit>

namespace tovk {

int PasswordStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void MakePasswordEdit(QLineEdit* edit) {
    auto* style = new PasswordStyle;
    // setStyle takes no ownership, so the edit is made the parent and deletes the style with
    // itself.
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

}  // namespace tovk
