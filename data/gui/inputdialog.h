#pragma once
// TfrmInput: asks for a password ("请输入密码："), echoing '*'.
#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace tovk {

class TfrmInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInput(QWidget* parent = nullptr);

    QLineEdit* edtPsw;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

// Shows the prompt modally, centred on the desktop. On 确定 true and the text
// exactly as typed (not trimmed); false on 取消 or Esc.
bool ReadPassword(std::string& out);

}  // namespace tovk
