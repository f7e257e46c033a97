#pragma once
// TfrmPrjAttr: the attributes of a new project (tendering side).
// On 确定 the input is checked (CheckPrjAttrInput); a failed check shows its message
// and puts the focus on the field, and the dialog stays. Name and unit are kept
// trimmed, the two passwords exactly as typed.
#include <QDialog>
#include <string>

#include "data/globals.h"
#include "data/prjattrcheck.h"

class QLineEdit;
class QPushButton;
class QLabel;

namespace tovk {

class TfrmPrjAttr : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrjAttr(QWidget* parent = nullptr);

    // After the dialog was accepted: ProjectName, OwnerUnit, Password and
    // LockPassword; the other fields stay empty.
    const TPrjAttri& Values() const { return values_; }
    QLineEdit* Edit(PrjAttrField field) const;

    QLabel* lblNote;
    QLineEdit* edtName;
    QLineEdit* edtUnit;
    QLineEdit* edtPassword;
    QLineEdit* edtRePass;
    QLineEdit* edtLockPass;
    QLineEdit* edtRepLockPass;
    QPushButton* btnOk;
    QPushButton* btnCancel;

public slots:
    void btnOkClick();

private:
    TPrjAttri values_;
};

// Shows the dialog modally, centred on the main window. True when confirmed: the
// four fields of attri are filled, the others left as they are.
bool ShowPrjAttrDialog(TPrjAttri& attri);

}  // namespace tovk
