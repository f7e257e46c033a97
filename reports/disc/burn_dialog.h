#pragma once
// The burn dialog: runs the hand-in checks, takes the project document the user
// picks (only one of the open project), and burns it as an ISO 9660 disc with Joliet
// names, labelled with the project (tendering side) or the bidder and the bid's label
// (bidding side).
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "reports/disc/burner/disc_burner.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tovk {

class ICheckManager;
class IChildD;
class TYQDataBase;

class TfrmCD : public QDialog {
    Q_OBJECT
public:
    // burner: not owned; checks: g_CheckManager when null.
    TfrmCD(TYQDataBase* project, IChildD* child, IDiscBurner& burner, ICheckManager* checks = nullptr,
           QWidget* parent = nullptr);
    ~TfrmCD() override;

    QLabel* lbl1 = nullptr;
    QComboBox* cbb = nullptr;
    QPlainTextEdit* mmoDetali = nullptr;
    QProgressBar* pb = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnKL = nullptr;
    QPushButton* btnCan = nullptr;
    IDiscBurner* MCDBurn = nullptr;
    QTimer* tmr = nullptr;  // the bar while writing, once a second

    // The handlers.
    void FormShow();
    void cbbChange();
    void btnKLClick();
    void btnAddClick();
    void MCDBurnDebugMessage(const std::string& text);
    void MCDBurnFinalizingTrack();
    void MCDBurnWriteDone(const std::string& error, bool success);
    void tmrTimer();

    // The burn folder: g_WorkPath + "CDFiles/".
    static std::string BurnFolder();
    // True while a burn runs (from building the image until write done).
    bool Burning() const { return burning_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool PreCheck();
    int DiscState();
    bool Burn();
    void SetupBurner();
    void AddBurnFiles();
    void CheckProgress(int position, int maximum);
    // The label and project name of a formal project document unpacked into the burn
    // folder; false when it is none.
    bool ReadBidInfo(const std::string& attrFile, std::string& label, std::string& projectName);
    void Log(const std::string& line);
    bool RefuseWhileBurning();

    TYQDataBase* project_;
    IChildD* child_;
    ICheckManager* checks_;
    QTimer* poll_ = nullptr;  // the burner's events while writing
    bool shownOnce_ = false;
    bool burning_ = false;
    bool writeAddressError_ = false;
    bool waitCursor_ = false;
    int closeResult_ = QDialog::Rejected;
};

// Shows the burn dialog modally on a burner made by the services in place
// (MakeDiscBurner); true when it was closed after a completed burn.
bool ShowBurnDialog(TYQDataBase* project, IChildD* child);

}  // namespace tovk
