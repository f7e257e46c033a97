/*
 * Collects the name, the owner and two passwords of a new project, each password typed twice. The
 * constructor builds the edits from a table; btnOkClick hands their texts to CheckPrjAttrInput and
 * then either stays open with a message or fills values_ and accepts. ShowPrjAttrDialog copies
 * values_ to the caller after acceptance only, so a cancel changes nothing there.
 */
#include "data/gui/prjattrdialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/gui/dialogkeys.h"
#include "data/gui/passwordstyle.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/base/number.h"
#include "data/user_interaction.h"

namespace tovk {

TfrmPrjAttr::TfrmPrjAttr(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("新建工程属性"));
    auto* top = new QVBoxLayout(this);

    lblNote = new QLabel(QStringLiteral(
        "说明：以下各项均须填写。\n"
        "工程密码：投标人打开招标光盘中电子招标文件时需输入此密码，请随光盘一并交给投标人。\n"
        "清单锁定密码：发出书面招标补遗后，投标人凭此密码修改清单的固定部分，请随补遗通知一并交给投标人。"),
                         this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->setFixedWidth(400);
    top->addWidget(lblNote);

    auto* grid = new QGridLayout;
    // Each row carries the address of a member pointer, so the loop can create the edit and store
    // it in its member in one step. The members hold no valid pointer before that loop has run;
    // code that uses an edit, such as the setFocus at the end, must come after it.
    struct Row {
        const char* label;
        QLineEdit** edit;
        const char* name;
        bool password;
    } rows[] = {{"工程名称：", &edtName, "edtName", false},
                {"建设单位：", &edtUnit, "edtUnit", false},
                {"工程密码：", &edtPassword, "edtPassword", true},
                {"重复工程密码：", &edtRePass, "edtRePass", true},
                {"清单锁定密码：", &edtLockPass, "edtLockPass", true},
                {"重复锁定密码：", &edtRepLockPass, "edtRepLockPass", true}};
    int r = 0;
    for (const Row& row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), this), r, 0, Qt::AlignRight);
        *row.edit = new QLineEdit(this);
        (*row.edit)->setObjectName(QString::fromLatin1(row.name));
        if (row.password) MakePasswordEdit(*row.edit);
        grid->addWidget(*row.edit, r, 1);
        ++r;
    }
    top->addLayout(grid);

    top->addLayout(OkCancelRow(this, &btnOk, &btnCancel));

    // The check and the message it may show run under the guard, while reject needs none and is
    // connected directly.
    ConnectGuarded(btnOk, &QPushButton::clicked, this, "btnOkClick", [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    new EnterMovesFocus(this, EnterMovesFocus::OnButton::MoveOn);

    top->setSizeConstraint(QLayout::SetFixedSize);
    edtName->setFocus();
}

QLineEdit* TfrmPrjAttr::Edit(PrjAttrField field) const {
    switch (field) {
        case PrjAttrField::Name: return edtName;
        case PrjAttrField::Unit: return edtUnit;
        case PrjAttrField::Password: return edtPassword;
        case PrjAttrField::RePass: return edtRePass;
        case PrjAttrField::LockPass: return edtLockPass;
        case PrjAttrField::RepLockPass: return edtRepLockPass;
        // Stands for no field: the null result tells btnOkClick to leave the focus where it is.
        case PrjAttrField::None: break;
    }
    return nullptr;
}

void TfrmPrjAttr::btnOkClick() {
    // The texts are matched to the members of PrjAttrInput by position alone, so their order here
    // must follow its declaration.
    PrjAttrInput in{ToUtf8(edtName->text()),   ToUtf8(edtUnit->text()),     ToUtf8(edtPassword->text()),
                    ToUtf8(edtRePass->text()), ToUtf8(edtLockPass->text()), ToUtf8(edtRepLockPass->text())};
    PrjAttrCheck check = CheckPrjAttrInput(in);
    if (!check.ok()) {
        ShowInfo(check.message);
        if (QLineEdit* e = Edit(check.focus)) e->setFocus();
        return;
    }
    // The check has seen the texts as typed; trimming happens only on storing. A blank at either
    // end of a password therefore counts as part of it.
    values_.ProjectName = std::string(TrimBlanks(in.name));
    values_.OwnerUnit = std::string(TrimBlanks(in.unit));
    values_.Password = in.password;
    values_.LockPassword = in.lockPass;
    accept();
}

bool ShowPrjAttrDialog(TPrjAttri& attri) {
    TfrmPrjAttr dlg(FindMainWindow());
    if (dlg.exec() != QDialog::Accepted) return false;
    // Copied one by one, because assigning the whole of Values() would overwrite the caller's
    // other fields with empty ones.
    attri.ProjectName = dlg.Values().ProjectName;
    attri.OwnerUnit = dlg.Values().OwnerUnit;
    attri.Password = dlg.Values().Password;
    attri.LockPassword = dlg.Values().LockPassword;
    return true;
}

}  // namespace tovk
