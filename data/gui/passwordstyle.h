#pragma once
// Password edits echo '*' whatever the style would draw (often '•').
#include <QProxyStyle>

class QLineEdit;

namespace tovk {

class PasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// Puts the edit into password mode with '*' as its echo; the style belongs to the edit.
void MakePasswordEdit(QLineEdit* edit);

}  // namespace tovk
