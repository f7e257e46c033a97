#pragma once
// The new-project dialog as the Xvfb roads fill it: 引水工程 of 某市水务局, "pw1" as
// both passwords, then OK.
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "data/gui/prjattrdialog.h"

namespace tovk::testing {

inline void FillNewProject(TfrmPrjAttr& d) {
    d.edtName->setText(QStringLiteral("引水工程"));
    d.edtUnit->setText(QStringLiteral("某市水务局"));
    for (QLineEdit* e : {d.edtPassword, d.edtRePass, d.edtLockPass, d.edtRepLockPass}) e->setText("pw1");
    d.btnOk->click();
}

}  // namespace tovk::testing
