/*
 * Puts the program's questions and progress reports on the screen with Qt widgets, and looks up
 * where a drive is mounted. Message boxes and choosers take the window in front as parent, the
 * progress window the main window. The progress methods share progress_: ShowProgress creates or
 * reuses the window, and the others return at once while there is none. They run pending events so
 * that the window is drawn during long work, which means that other handlers can run inside these
 * calls.
 */
#include "data/gui/qtuserinteraction.h"

#include <QApplication>
#include <QColorDialog>
#include <QStorageInfo>
#include <filesystem>
#include <system_error>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "data/gui/filedialogs.h"
#include "data/gui/qtext.h"

namespace tovk {

namespace {

// Gives the top-left corner that centres a window of this size over the given one, or on the
// primary screen when that is null or hidden. A 342 x 93 window over the centre (960, 540) goes to
// (789, 494), the halves being rounded down.
QPoint CentreFor(const QSize& size, QWidget* over) {
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    return area.center() - QPoint(size.width() / 2, size.height() / 2);
}

// The window a dialog belongs to: the modal one in front, else the active one, else
// the main window.
QWidget* DialogParent() {
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    if (!parent) parent = FindMainWindow();
    return parent;
}

}  // namespace

// Deleting null does nothing, so no open window needs to be tested for.
QtUserInteraction::~QtUserInteraction() { delete progress_.data(); }

MessageResult QtUserInteraction::ShowMessage(MessageKind kind, std::string_view text, std::string_view caption) {
    QMessageBox box(DialogParent());
    box.setWindowTitle(ToQString(caption));
    box.setText(ToQString(text));
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const bool information = kind == MessageKind::Info || kind == MessageKind::YesNoDefaultNo;
    box.setIcon(kind == MessageKind::Warning ? QMessageBox::Warning
                : information                ? QMessageBox::Information
                                             : QMessageBox::Question);

    struct Button {
        QMessageBox::StandardButton button;
        const char* text;
        MessageResult result;
    };
    // The order of the entries matters: the first is the default button (except for
    // YesNoDefaultNo) and the last is the answer to closing the box. YesNo thus defaults to Yes
    // but closes as No; for Info both are the one OK button.
    std::vector<Button> buttons;
    switch (kind) {
        case MessageKind::Info:
        case MessageKind::Warning:
            buttons = {{QMessageBox::Ok, "确定", MessageResult::Ok}};
            break;
        case MessageKind::OkCancel:
            buttons = {{QMessageBox::Ok, "确定", MessageResult::Ok}, {QMessageBox::Cancel, "取消", MessageResult::Cancel}};
            break;
        case MessageKind::YesNo:
        case MessageKind::YesNoDefaultNo:
            buttons = {{QMessageBox::Yes, "是(&Y)", MessageResult::Yes}, {QMessageBox::No, "否(&N)", MessageResult::No}};
            break;
        case MessageKind::YesNoCancel:
            buttons = {{QMessageBox::Yes, "是(&Y)", MessageResult::Yes},
                       {QMessageBox::No, "否(&N)", MessageResult::No},
                       {QMessageBox::Cancel, "取消", MessageResult::Cancel}};
            break;
    }
    QMessageBox::StandardButtons set;
    for (const Button& b : buttons) set |= b.button;
    box.setStandardButtons(set);
    // button() finds only buttons already in the box, so the set has to be installed before the
    // captions are replaced.
    for (const Button& b : buttons) box.button(b.button)->setText(QString::fromUtf8(b.text));
    box.setDefaultButton(kind == MessageKind::YesNoDefaultNo ? QMessageBox::No : buttons.front().button);
    // Closing the box (Esc, the window's close button) answers with the last button.
    box.setEscapeButton(buttons.back().button);

    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const Button& b : buttons)
        if (clicked == box.button(b.button)) return b.result;
    // Reached when the clicked button matches no entry; it counts as closing the box.
    return buttons.back().result;
}

// Calls are not counted: a second one while the window is open only renews its title and maximum,
// and a single CloseProgress ends it for all callers.
void QtUserInteraction::ShowProgress(std::string_view title, int maximum) {
    if (!progress_) {
        progress_ = new TfrmProgress(FindMainWindow());
        // Has to be set before show(), since a change of modality has no effect on a visible
        // window. It keeps user input from the other windows while pending events are run.
        progress_->setWindowModality(Qt::ApplicationModal);
        progress_->SetTitle(ToQString(title));
        progress_->SetMaximum(maximum);
        progress_->move(CentreFor(progress_->size(), progress_->parentWidget()));
        progress_->show();
    } else {
        progress_->SetTitle(ToQString(title));
        progress_->SetMaximum(maximum);
    }
    progress_->raise();
    progress_->activateWindow();
    progress_->tmr->start();
    ProcessPendingEvents();
}

void QtUserInteraction::SetProgressText(std::string_view text) {
    if (!progress_) return;
    progress_->SetTitle(ToQString(text));
    // Paints at once, where update() would only queue a paint event.
    progress_->repaint();
    ProcessPendingEvents();
}

void QtUserInteraction::StepProgress(int n) {
    if (!progress_) return;
    progress_->Step(n);
    progress_->repaint();
    ProcessPendingEvents();
}

void QtUserInteraction::CloseProgress() {
    if (!progress_) return;
    // Stopped first, so that no tick moves the bar while the events below are run; those events
    // let the hidden window vanish from the screen before it is deleted.
    progress_->tmr->stop();
    progress_->hide();
    ProcessPendingEvents();
    delete progress_.data();
    // Left empty, so that the next ShowProgress creates a new window.
    progress_.clear();
}

void QtUserInteraction::ProcessPendingEvents() { QCoreApplication::processEvents(); }

std::string QtUserInteraction::ChooseFile(const FileDialogRequest& request) {
    return RunFileDialog(request, DialogParent());
}

std::optional<Rgb> QtUserInteraction::ChooseColor(Rgb initial) {
    const QColor chosen = QColorDialog::getColor(QColor(static_cast<QRgb>(initial)), DialogParent(), QString(),
                                                 QColorDialog::DontUseNativeDialog);
    // The colour is invalid when the dialog was cancelled.
    if (!chosen.isValid()) return std::nullopt;
    // rgb() fills the alpha byte with 0xFF and the mask removes it: red comes as 0xFFFF0000 and is
    // returned as 0xFF0000.
    return static_cast<Rgb>(chosen.rgb() & 0xFFFFFF);
}

// The mount table: the folder of the volume whose device is the drive's address
// (symbolic links such as /dev/cdrom resolved on both sides).
std::string QtUserInteraction::MountPointOf(const std::string& deviceAddress) {
    namespace fs = std::filesystem;
    // These addresses are not looked up; the caller gets the same empty text as when no volume
    // matches.
    if (deviceAddress.empty() || deviceAddress.rfind("stdio:", 0) == 0) return {};
    std::error_code ec;
    // If /dev/cdrom links to /dev/sr0, this yields /dev/sr0, which equals the device of the volume
    // mounted from it. The weak form also accepts paths that do not exist, so a volume whose
    // device is a mere name, such as "tmpfs", raises no error and just fails to match.
    const fs::path device = fs::weakly_canonical(fs::path(deviceAddress), ec);
    if (ec) return {};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady()) continue;
        std::error_code volumeEc;
        const fs::path volumeDevice = fs::weakly_canonical(fs::path(volume.device().toStdString()), volumeEc);
        if (!volumeEc && volumeDevice == device) return ToUtf8(volume.rootPath());
    }
    return {};
}

}  // namespace tovk
