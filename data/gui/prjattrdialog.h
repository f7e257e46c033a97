#pragma once
// TfrmPrjAttr: the attributes of a new project (tendering side).
// On 确定 the input is checked (CheckPrjAttrInput); a failed check shows its message
// and puts the focus on the field, and the dialog stays. Name and unit are kept
// trimmed, the two passwords exactly as typed.
#include <QDialog>
#include <string>

#include "data/prjattrcheck.h"

class QLineEdit;
class QPushButton;
class QLabel;

namespace tovk {

struct PrjAttrValues {
    std::string projectName;
    std::string ownerUnit;
    std::string password;
    std::string lockPassword;
};

class TfrmPrjAttr : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrjAttr(QWidget* parent = nullptr);

    // Valid after the dialog was accepted.
    const PrjAttrValues& Values() const { return values_; }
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
    PrjAttrValues values_;
};

// Shows the dialog modally, centred on the main window; the values when confirmed.
bool ShowPrjAttrDialog(PrjAttrValues& out);

}  // namespace tovk
