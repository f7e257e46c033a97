/*
 * Checks the open project, takes in one project document and burns it to disc, reporting in a log
 * and a progress bar. Showing the dialog lists the drives and runs the checks; btnAddClick fills
 * the burn folder, and btnKLClick builds the image from it and starts writing. Writing goes on
 * after the click returns: poll_ fetches the burner's events on the dialog's thread until
 * MCDBurnWriteDone ends the job. During that time burning_ blocks closing, adding and a second
 * burn. The burn folder is emptied when a job ends, so a further burn needs its document added
 * again.
 */
#include "reports/disc/burn_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "checking/check_intf.h"
#include "data/archive.h"
#include "data/attrfile.h"
#include "data/base/atomic_file.h"
#include "data/globals.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/ichild.h"
#include "data/user_interaction.h"
#include "data/work_folder.h"

namespace tovk {

namespace {

namespace fs = std::filesystem;

constexpr int kReadyTimeoutMs = 5000;
constexpr int kImageMaxFiles = 600000;
constexpr int kImageMaxFolders = 20000;
// MCDBurnDebugMessage compares whole messages with this text, so it must match the burner's
// message to the letter.
constexpr const char* kWriteAddressError = ">>> ERROR GETTING NEXT WRITABLE ADDRESS";
// Serves as state too: MCDBurnWriteDone reads the caption of btnCan to decide about the result.
constexpr const char* kCloseCaption = "关闭";

}  // namespace

TfrmCD::TfrmCD(TYQDataBase* project, IChildD* child, IDiscBurner& burner, ICheckManager* checks,
               QWidget* parent)
    : QDialog(parent), MCDBurn(&burner), project_(project), child_(child),
      checks_(checks ? checks : g_CheckManager) {
    setWindowTitle(QStringLiteral("光盘刻录"));
    resize(392, 384);

    lbl1 = new QLabel(QStringLiteral("刻录机选择："), this);
    cbb = new QComboBox(this);
    cbb->setObjectName("cbb");
    auto* top = new QHBoxLayout;
    top->addWidget(lbl1);
    top->addWidget(cbb, 1);

    mmoDetali = new QPlainTextEdit(this);
    mmoDetali->setObjectName("mmoDetali");
    mmoDetali->setReadOnly(true);
    mmoDetali->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pb = new QProgressBar(this);
    pb->setObjectName("pb");
    pb->setTextVisible(false);

    btnAdd = new QPushButton(QStringLiteral("添加文件"), this);
    btnAdd->setObjectName("btnAdd");
    btnKL = new QPushButton(QStringLiteral("刻录"), this);
    btnKL->setObjectName("btnKL");
    btnCan = new QPushButton(QStringLiteral("退出"), this);
    btnCan->setObjectName("btnCan");
    // Without this, Enter in the dialog could press one of the buttons and start a burn.
    for (QPushButton* b : {btnAdd, btnKL, btnCan}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnKL);
    buttons->addWidget(btnCan);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(mmoDetali, 1);
    layout->addWidget(pb);
    layout->addLayout(buttons);

    // Both timers stay stopped until btnKLClick starts them.
    tmr = new QTimer(this);
    tmr->setInterval(1000);
    poll_ = new QTimer(this);
    poll_->setInterval(200);

    // What reaches the burner or the files runs inside the guard.
    ConnectGuarded(cbb, &QComboBox::activated, this, "cbbChange", [this] { cbbChange(); });
    ConnectGuarded(btnAdd, &QPushButton::clicked, this, "btnAddClick", [this] { btnAddClick(); });
    ConnectGuarded(btnKL, &QPushButton::clicked, this, "btnKLClick", [this] { btnKLClick(); });
    connect(btnCan, &QPushButton::clicked, this, [this] {
        if (!burning_) done(closeResult_);
    });
    ConnectGuarded(tmr, &QTimer::timeout, this, "tmrTimer", [this] { tmrTimer(); });
    ConnectGuarded(poll_, &QTimer::timeout, this, "Poll", [this] { MCDBurn->Poll(); });

    MCDBurn->SetEvents({[this](const std::string& text) { MCDBurnDebugMessage(text); },
                        [this] { MCDBurnFinalizingTrack(); },
                        [this](const std::string& error, bool success) { MCDBurnWriteDone(error, success); }});
}

TfrmCD::~TfrmCD() {
    // The burner is not owned and may outlive the dialog, while its callbacks hold this; they must
    // be dropped here.
    MCDBurn->SetEvents({});
    // Override cursors form an application-wide stack, so one left behind would outlast the
    // dialog.
    if (waitCursor_) QApplication::restoreOverrideCursor();
}

std::string TfrmCD::BurnFolder() { return g_WorkPath + "CDFiles/"; }

void TfrmCD::Log(const std::string& line) { mmoDetali->appendPlainText(ToQString(line)); }

void TfrmCD::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once, but the drives must be listed and the checks run a
    // single time. The zero timer puts that work off until the event loop runs again, after this
    // event is done.
    if (shownOnce_) return;
    shownOnce_ = true;
    QTimer::singleShot(0, this, [this] { RunGuarded("FormShow", [this] { FormShow(); }); });
}

bool TfrmCD::RefuseWhileBurning() {
    if (!burning_) return false;
    Log("正在刻录，请等待刻录完成.....");
    return true;
}

void TfrmCD::closeEvent(QCloseEvent* event) {
    if (RefuseWhileBurning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmCD::reject() {
    if (RefuseWhileBurning()) return;
    QDialog::reject();
}

void TfrmCD::FormShow() {
    try {
        QApplication::processEvents();
        const std::vector<std::string> devices = MCDBurn->Devices();
        for (const std::string& d : devices) {
            MCDBurn->SelectDevice(d);
            cbb->addItem(ToQString(d));
        }
        if (!devices.empty()) {
            cbb->setCurrentIndex(0);
            // The device shown is the one used until the user picks another.
            MCDBurn->SelectDevice(devices.front());
        }
        btnKL->setEnabled(PreCheck());
    } catch (const std::exception& e) {
        Log(std::string("刻录准备失败：") + e.what());
        btnKL->setEnabled(false);
    }
}

void TfrmCD::CheckProgress(int position, int maximum) {
    pb->setMaximum(maximum);
    pb->setValue(position);
}

// Returns whether burning may be enabled. A missing check manager or a check that returns false
// counts as failed, the same as a check with findings. On the tendering side check 1 alone
// decides. On the bidding side the second check overwrites the result: with findings in check 1
// and none in check 0, the log names the findings and the function still returns true.
bool TfrmCD::PreCheck() {
    Log("开始错误检查.....");
    const TCheckProgressEvent progress = [this](int pos, int max, const std::string&) { CheckProgress(pos, max); };
    bool result = false;
    if (!checks_ || !checks_->Check(1, project_, child_, progress)) {
        Log("检查异常，刻录终止.....");
        result = false;
    } else if (checks_->GetResults().empty()) {
        Log("规范性检查没有发现错误.....");
        result = true;
    } else {
        Log("发现规范性错误，请注意修正.....");
        result = false;
    }
    if (!g_SetInfo.TenderSide) {
        // On the bidding side the calculation check decides.
        if (checks_) checks_->GetResults().clear();
        if (!checks_ || !checks_->Check(0, project_, child_, progress)) {
            Log("检查异常，刻录终止.....");
            result = false;
        } else if (checks_->GetResults().empty()) {
            Log("计算性检查没有发现错误.....");
            result = true;
        } else {
            Log("发现计算性性错误，请修正后再进行刻录.....");
            result = false;
        }
    }
    pb->setValue(pb->maximum());
    return result;
}

// Runs on the activated signal, which a user's choice raises but setCurrentIndex does not; that is
// why FormShow selects the first device itself.
void TfrmCD::cbbChange() {
    MCDBurn->SelectDevice(ToUtf8(cbb->currentText()));
    btnKL->setEnabled(true);
}

// Unreadable disc information counts as a blank disc, so btnKLClick logs the message and goes on
// with the burn.
int TfrmCD::DiscState() {
    if (!MCDBurn->ReadDiscInformation()) {
        MCDBurn->RaiseDebugMessage("获取光盘信息错误！");
        MCDBurn->CloseAfterNextCommand();
        return kDiscStatusBlank;
    }
    return MCDBurn->DiscStatus();
}

void TfrmCD::btnKLClick() {
    if (burning_) return;
    if (cbb->currentText().isEmpty()) {
        MCDBurn->RaiseDebugMessage(">>> 请选择刻录机！");
        ShowWarning("请选择刻录机！", "提示");
        return;
    }
    if (!MCDBurn->UnitReady(kReadyTimeoutMs)) {
        MCDBurn->RaiseDebugMessage(">>> 请插入光盘！");
        ShowWarning("请插入光盘！", "提示");
        return;
    }
    const int status = DiscState();
    // Blank and appendable discs pass. The cursor and the timers are touched only after these
    // tests, so the early returns have nothing to undo.
    if (status == kDiscStatusUnknown || status == kDiscStatusFull) {
        ShowInfo("刻录不成功：光盘不能追加文件", "警告");
        return;
    }
    pb->setMaximum(100);
    pb->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;
    tmr->start();
    poll_->start();
    writeAddressError_ = false;
    try {
        Burn();
    } catch (const std::exception& e) {
        // An error while the image is built or writing starts ends the burn as failed.
        if (burning_) MCDBurnWriteDone(e.what(), false);
    }
    // If burning_ is still true, writing runs or a failed write done is waiting, and the timers
    // must go on to deliver it. It is false when the image was empty or an exception ended the
    // job.
    if (!burning_) {
        tmr->stop();
        poll_->stop();
    }
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
}

bool TfrmCD::Burn() {
    btnAdd->setEnabled(false);
    btnCan->setEnabled(false);
    // Set before the first processEvents, which may deliver another click on btnKL; btnKLClick
    // then returns at once.
    burning_ = true;
    Log("开始刻录.....");
    MCDBurn->ClearImage(kImageMaxFiles, kImageMaxFolders);
    QApplication::processEvents();
    Log("正在进行刻录基本设置.....");
    SetupBurner();
    Log("正在添加文件.....");
    AddBurnFiles();
    pb->setValue(25);
    MCDBurn->RaiseDebugMessage("添加文件！");
    QApplication::processEvents();
    if (MCDBurn->FolderCount() == 0 && MCDBurn->FileCount() == 0) {
        MCDBurn->RaiseDebugMessage("未发现刻录文件");
        burning_ = false;
        return false;
    }
    // A job that cannot be prepared or started ends with a failed write done, which
    // the poll timer delivers.
    MCDBurn->PrepareImage();
    pb->setValue(30);
    const bool started = MCDBurn->StartWriting();
    pb->setValue(100);
    return started;
}

void TfrmCD::SetupBurner() {
    DiscBurnSettings settings;
    settings.writeSpeed = 0;
    settings.joliet = true;
    settings.underrunProtection = true;
    settings.performOpc = true;
    settings.finalizeDisc = false;
    settings.testWrite = false;
    // A bid's label is the bidder's name followed by the file label; without a child window the
    // name part is empty.
    settings.volumeLabel = g_SetInfo.TenderSide ? g_PrjAttri.ProjectName
                                                : (child_ ? child_->GetBidderName() : std::string()) +
                                                      g_PrjAttri.FileLabel;
    MCDBurn->ApplySettings(settings);
    Log("设定写入速度为：" + std::to_string(settings.writeSpeed));
    Log("写入光盘名称:" + settings.volumeLabel);
}

void TfrmCD::AddBurnFiles() {
    // The folder also holds what btnAddClick unpacked; the mask keeps files with other extensions
    // off the disc.
    MCDBurn->AddFolderFiles(BurnFolder(), "*.SL", "\\");
    MCDBurn->ArrangeTree();
}

// The flag must read exactly "True". On false, label and projectName are left unchanged; errors
// other than AttrFileError pass on to btnAddClick, which counts them as a failed read.
bool TfrmCD::ReadBidInfo(const std::string& attrFile, std::string& label, std::string& projectName) {
    ProjectAttrTexts texts;
    try {
        texts = ReadProjectAttrFile(attrFile, 6);
    } catch (const AttrFileError&) {
        return false;
    }
    if (texts.FormalFlag != "True") return false;
    label = texts.FileLabel;
    projectName = texts.ProjectName;
    return true;
}

void TfrmCD::btnAddClick() {
    if (burning_) return;
    FileDialogRequest dialog;
    dialog.caption = "选择刻录文件";
    dialog.folder = g_AppPath + (g_SetInfo.TenderSide ? "招标文件/" : "投标文件/");
    dialog.types = {{"SL文件（*.SL）", {"SL"}}};
    dialog.defaultExtension = "SL";
    const std::string path = ChooseFile(std::move(dialog));
    if (path.empty()) return;
    const fs::path source(path);
    const std::string burnFolder = BurnFolder();
    const std::string failed = "添加文件:【" + path + "】   失败....";

    std::string label;
    std::string projectName;
    bool read = false;
    try {
        // Emptied first, so that an earlier pick is not burned along with the new one.
        ClearFolder(burnFolder);
        fs::create_directories(fs::path(burnFolder));
        const fs::path copy = fs::path(burnFolder) / source.filename();
        std::string error;
        // The chain stops at the first failure, so attributes are read only from a document that
        // was copied and unpacked completely.
        read = CopyFileAtomic(source, copy, &error) && UnpackProject(copy.string(), burnFolder, "", &error) &&
               ReadBidInfo(WorkFolder(burnFolder, burnFolder).Attributes(), label, projectName);
    } catch (const std::exception&) {
        read = false;
    }
    if (!read) {
        Log(failed + "\r\n获取标书信息失败，请确认文件是否正确....");
        ClearFolder(burnFolder);
        return;
    }
    const QString fileName = ToQString(source.filename().string());
    const bool tenderOfThisProject =
        fileName.contains(QStringLiteral("[招标文件]")) &&
        ToQString(projectName).compare(ToQString(g_PrjAttri.ProjectName), Qt::CaseInsensitive) == 0;
    // An empty file label is ruled out first because find would report it in every label. With
    // file label "-B1", the label "Bidder-B1" matches at position 6.
    const bool bidOfThisProject =
        !g_PrjAttri.FileLabel.empty() && label.find(g_PrjAttri.FileLabel) != std::string::npos;
    if (tenderOfThisProject || bidOfThisProject) {
        Log("添加文件:【" + path + "】   成功....");
    } else {
        Log(failed + "\r\n请确认该文件是否为本工程标书文件，然后重新选择....");
        ClearFolder(burnFolder);
    }
}

void TfrmCD::MCDBurnDebugMessage(const std::string& text) {
    if (text == kWriteAddressError) {
        writeAddressError_ = true;
        ShowWarning("无法写入文件！", "提示");
        btnCan->setText(QString::fromUtf8(kCloseCaption));
        return;
    }
    Log("刻录进度>>>" + text);
}

void TfrmCD::MCDBurnFinalizingTrack() { MCDBurn->RaiseDebugMessage("寻找磁道！"); }

// Ends a job, whether called by the burner's event or by btnKLClick after an exception. The timers
// stop before any warning opens, since its event loop would otherwise keep them firing.
void TfrmCD::MCDBurnWriteDone(const std::string& error, bool success) {
    pb->setValue(99);
    tmr->stop();
    poll_->stop();
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
    // The maximum may be a sector count by now, set by tmrTimer, so 100 would not fill the bar.
    pb->setValue(pb->maximum());
    burning_ = false;
    if (success) {
        // A button that already reads kCloseCaption, as after a write address error, keeps its
        // caption and closeResult_ is not raised to Accepted.
        if (btnCan->text() != QString::fromUtf8(kCloseCaption)) {
            closeResult_ = QDialog::Accepted;
            btnCan->setText(QStringLiteral("完成！"));
        }
    } else {
        Log("刻录失败：" + error);
        // The address error has shown its own warning already.
        if (!writeAddressError_) ShowWarning("刻录失败！", "提示");
        closeResult_ = QDialog::Rejected;
        btnCan->setText(QString::fromUtf8(kCloseCaption));
    }
    btnCan->setEnabled(true);
    btnAdd->setEnabled(true);
    MCDBurn->Eject();
    if (fs::exists(fs::path(BurnFolder()))) ClearFolder(BurnFolder());
    if (success) Log("刻录完成.....");
}

void TfrmCD::tmrTimer() {
    const std::int64_t sectors = MCDBurn->ImageSectors();
    if (sectors <= 0) return;  // not laid out yet: a maximum of 0 would draw a busy bar
    pb->setMaximum(static_cast<int>(sectors));
    // Sectors hold 2048 bytes: with 1000 sectors and 1024000 bytes written the bar stands at 500.
    // The cap matters because QProgressBar ignores values above its maximum.
    pb->setValue(static_cast<int>(std::min<std::int64_t>(MCDBurn->BytesWritten() / 2048, sectors)));
}

bool ShowBurnDialog(TYQDataBase* project, IChildD* child) {
    std::unique_ptr<IDiscBurner> burner = MakeDiscBurner();
    if (!burner) {
        ShowInfo("刻录机初始化失败！", "提示");
        return false;
    }
    // The dialog is declared after the burner and so destroyed first, as its destructor still
    // calls the burner. Its events are in place before Initialize runs; a failure there is shown,
    // and the dialog opens all the same.
    TfrmCD dialog(project, child, *burner, nullptr, QApplication::activeWindow());
    if (!burner->Initialize()) ShowInfo("刻录机初始化失败！", "提示");
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tovk
