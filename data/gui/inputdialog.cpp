/*
 * Asks for a password in a small modal dialog and hands the typed text back as UTF-8. ReadPassword
 * builds the dialog on the stack, centres it and reads the edit only after acceptance, so a
 * cancelled prompt leaves the caller's string untouched.
 */
#include "data/gui/inputdialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "data/gui/dialogkeys.h"
#include "data/gui/passwordstyle.h"
#include "data/gui/qtext.h"

namespace tovk {

TfrmInput::TfrmInput(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("提示"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("请输入密码："), this));
    edtPsw = new QLineEdit(this);
    edtPsw->setObjectName(QStringLiteral("edtPsw"));
    MakePasswordEdit(edtPsw);
    edtPsw->setMinimumWidth(240);
    top->addWidget(edtPsw);
    top->addLayout(OkCancelRow(this, &btnOk, &btnCancel));
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    new EnterMovesFocus(this, EnterMovesFocus::OnButton::Click);
    edtPsw->setFocus();
}

bool ReadPassword(std::string& out) {
    TfrmInput dlg(FindMainWindow());
    // The dialog has not been shown yet, so its layout has not settled its size; this makes
    // width() and height() usable for the centring below.
    dlg.adjustSize();
    if (QScreen* s = QGuiApplication::primaryScreen())
        dlg.move(s->availableGeometry().center() - QPoint(dlg.width() / 2, dlg.height() / 2));
    if (dlg.exec() != QDialog::Accepted) return false;
    out = ToUtf8(dlg.edtPsw->text());
    return true;
}

}  // namespace tovk
