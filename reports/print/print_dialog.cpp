/*
 * Lets the user tick report templates, preview one, or print the ticked ones as a batch. Each
 * showing refills the lists, and g_SetInfo.TenderSide decides which tabs appear and whether
 * printing first needs the disc check. That check finds a bid document in a drive, unpacks it into
 * a temporary folder and compares its label with that of the open project. The batch then runs
 * through a temporary wrapper around the report runner, which records a report that did not print.
 * The chosen watermark colour goes into the global that the watermark drawing reads.
 */
#include "reports/print/print_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "data/archive.h"
#include "data/attrfile.h"
#include "data/base/atomic_file.h"
#include "data/base/guid_util.h"
#include "data/globals.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/services.h"
#include "data/user_interaction.h"
#include "data/work_folder.h"
#include "reports/data/report_base.h"
#include "reports/engine/watermark.h"

namespace tovk {

namespace {

namespace fs = std::filesystem;

constexpr int kReadyTimeoutMs = 5000;
constexpr const char* kNothingTicked = "当前没有报表被选中，请选择需要打印的报表！";
const QColor kSwatchGrey(0x80, 0x80, 0x80);

// A bid document's name on a disc: not starting with ".", extension ".SL" in any case.
bool IsBidDocumentName(const std::string& name) {
    // A bare ".SL" is refused here as well, since it starts with a dot.
    if (name.empty() || name.front() == '.') return false;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot);
    // Only ASCII letters are raised, so the other bytes of a UTF-8 name stay as they are. "a.sl"
    // passes, while "a.sl.bak" fails because the last dot decides.
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext == ".SL";
}

// The first bid document among the files of a mounted disc's root, in directory order.
std::string FirstBidDocumentIn(const std::string& folder) {
    std::error_code ec;
    // The error_code forms keep a folder that cannot be read from throwing: the loop ends and the
    // result is empty, the same as for a disc without a bid document.
    for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code for the type query, so an entry whose type cannot be read is skipped
        // without ending the walk through ec.
        std::error_code typeEc;
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(typeEc) && IsBidDocumentName(name)) return name;
    }
    return {};
}

// Keeps a button disabled while a report runs, enabled again however the run ends.
class DisabledWhileRunning {
public:
    // The button must outlive this object, because the destructor uses it again, also when an
    // exception leaves the scope.
    explicit DisabledWhileRunning(QPushButton* button) : button_(button) { button_->setEnabled(false); }
    ~DisabledWhileRunning() { button_->setEnabled(true); }
    DisabledWhileRunning(const DisabledWhileRunning&) = delete;
    DisabledWhileRunning& operator=(const DisabledWhileRunning&) = delete;

private:
    QPushButton* button_;
};

// Forwards report runs to the installed runner and notes a print that did not happen
// (no printer, the print dialog cancelled, a failed print).
class PrintWatch final : public IReportRunner {
public:
    explicit PrintWatch(IReportRunner& inner) : inner_(inner) {}
    bool Run(TReportBase& report, const ReportRun& run) override {
        const bool ok = inner_.Run(report, run);
        // The flag is set but never cleared, so it speaks for all runs of one watch. PrintTicked
        // makes a new watch for each batch. A preview that returns false leaves it alone.
        if (run.action == ReportAction::Print && !ok) notPrinted = true;
        return ok;
    }
    bool notPrinted = false;

private:
    IReportRunner& inner_;
};

}  // namespace

// ---- the swatch ----

TColorSwatch::TColorSwatch(QWidget* parent) : QWidget(parent), color_(kSwatchGrey) {
    setFixedSize(33, 25);
}

void TColorSwatch::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.setBrush(color_);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    // Accepting the event keeps it from going on to the parent widget.
    event->accept();
    if (mouseUp) mouseUp();
}

// ---- the dialog ----

TPrintReportDialog::TPrintReportDialog(IChildD* child, TYQDataBase* project, IDiscBurner* burner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      TPrintReport(child, project) {
    // A burner passed in stays the caller's and must outlive the dialog. One made here is held by
    // ownBurner_, and MCDBurnerPrint is a plain pointer to whichever is in use.
    if (!burner) {
        ownBurner_ = MakeDiscBurner();
        burner = ownBurner_.get();
    }
    MCDBurnerPrint = burner;

    setWindowTitle(QStringLiteral("批量打印设置"));
    setFont(QFont(QStringLiteral("宋体"), 10));
    setFixedSize(545, 373);

    cxlblCaption = new QLabel(QStringLiteral("选择要打印的报表："), this);

    cxpgcntrl1 = new QTabWidget(this);
    cxpgcntrl1->setObjectName(QStringLiteral("cxpgcntrl1"));
    cxtbshtZBReport = new QWidget;
    cxtbshtTBReport = new QWidget;
    CheckListBox1 = new QListWidget(cxtbshtZBReport);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox2 = new QListWidget(cxtbshtTBReport);
    CheckListBox2->setObjectName(QStringLiteral("CheckListBox2"));
    for (auto [page, list] : {std::pair{cxtbshtZBReport, CheckListBox1}, std::pair{cxtbshtTBReport, CheckListBox2}}) {
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(list);
        // Without this policy the lists would not emit customContextMenuRequested, which opens the
        // popup menu below.
        list->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    cxpgcntrl1->addTab(cxtbshtZBReport, QStringLiteral("招标报表"));
    cxpgcntrl1->addTab(cxtbshtTBReport, QStringLiteral("投标报表"));
    cxpgcntrl1->setCurrentIndex(0);

    RightMenu = new QMenu(this);
    N1 = RightMenu->addAction(QStringLiteral("全部选中(&X)"));
    N2 = RightMenu->addAction(QStringLiteral("全部不选(&Y)"));
    N3 = RightMenu->addAction(QStringLiteral("反转选中(&Z)"));

    lbl1 = new QLabel(QStringLiteral("水印\n颜色"), this);
    PrintColor = new TColorSwatch(this);
    PrintColor->setObjectName(QStringLiteral("PrintColor"));
    PrintColor->setCursor(Qt::PointingHandCursor);
    PrintColor->setToolTip(QStringLiteral("水印颜色"));
    btnPreView = new QPushButton(QStringLiteral("报表预览"), this);
    btnPreView->setObjectName(QStringLiteral("btnPreView"));
    btnPrint = new QPushButton(QStringLiteral("打印"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnCancel = new QPushButton(QStringLiteral("退出"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a list could
    // start a preview or a print.
    for (QPushButton* b : {btnPreView, btnPrint, btnCancel}) b->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lbl1);
    bottom->addWidget(PrintColor);
    bottom->addStretch(1);
    bottom->addWidget(btnPreView);
    bottom->addWidget(btnPrint);
    bottom->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cxlblCaption);
    layout->addWidget(cxpgcntrl1, 1);
    layout->addLayout(bottom);

    ConnectGuarded(btnPreView, &QPushButton::clicked, this, "btnPreviewClick", [this] { btnPreviewClick(); });
    ConnectGuarded(btnPrint, &QPushButton::clicked, this, "btnPrintClick", [this] { btnPrintClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(N1, &QAction::triggered, this, [this] { SelectAllClick(); });
    connect(N2, &QAction::triggered, this, [this] { SelectNonClick(); });
    connect(N3, &QAction::triggered, this, [this] { N3Click(); });
    for (QListWidget* list : {CheckListBox1, CheckListBox2}) {
        // The signal of a scroll area gives the position in viewport coordinates, so the viewport
        // does the mapping. One menu serves both lists; its actions find their list through
        // ActiveList.
        connect(list, &QListWidget::customContextMenuRequested, this,
                [this, list](const QPoint& pos) { RightMenu->popup(list->viewport()->mapToGlobal(pos)); });
        // A double-click previews the highlighted template of its list.
        ConnectGuarded(list, &QListWidget::itemDoubleClicked, this, "Preview",
                       [this, list](QListWidgetItem* item) { Preview(list, item); });
    }
    // The swatch is a plain widget without a clicked signal, so it reports through this callback.
    PrintColor->mouseUp = [this] { RunGuarded("PrintColorMouseUp", [this] { PrintColorMouseUp(); }); };
}

TPrintReportDialog::~TPrintReportDialog() = default;

void TPrintReportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Refilling the lists then would throw away the user's ticks.
    if (event->spontaneous()) return;
    RunGuarded("FormShow", [this] { FormShow(); });
}

// Both lists are emptied first, so on the bidding side the tender list stays empty behind its
// hidden tab. The bid list is filled on both sides.
void TPrintReportDialog::FormShow() {
    CheckListBox1->clear();
    CheckListBox2->clear();
    if (g_SetInfo.TenderSide) ListTemplates(CheckListBox1, g_AppPath + std::string(kTenderReportFolder));
    ListTemplates(CheckListBox2, g_AppPath + std::string(kBidReportFolder));
    ShowTabsForSide();
}

void TPrintReportDialog::ListTemplates(QListWidget* list, const std::string& folder) {
    list->clear();
    list->setFont(QFont(QStringLiteral("宋体"), 10));
    for (const std::string& name : ListReportTemplates(folder)) {
        // Giving the list as parent appends the item and makes the list its owner. The item text
        // is the report name itself, which Preview and PrintTicked read back to run the report.
        auto* item = new QListWidgetItem(ToQString(name), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

void TPrintReportDialog::ShowTabsForSide() {
    const bool tender = g_SetInfo.TenderSide;
    cxpgcntrl1->setTabVisible(0, tender);
    cxpgcntrl1->setTabVisible(1, true);
    // The bid page is made current explicitly, as its neighbour is now hidden. On the tendering
    // side the current tab is left as it was.
    if (!tender) cxpgcntrl1->setCurrentIndex(1);
}

QListWidget* TPrintReportDialog::ActiveList() const {
    if (!g_SetInfo.TenderSide) return CheckListBox2;
    return cxpgcntrl1->currentWidget() == cxtbshtZBReport ? CheckListBox1 : CheckListBox2;
}

void TPrintReportDialog::btnPreviewClick() {
    QListWidget* list = ActiveList();
    // The highlighted row counts here, not the ticks: a ticked but unselected report is not
    // previewed.
    const QList<QListWidgetItem*> selected = list->selectedItems();
    Preview(list, selected.isEmpty() ? nullptr : selected.front());
}

// Reached from the preview button and from a double-click. A null item means that nothing is
// highlighted and only brings up a message. The list the item belongs to, not its name, decides
// between a tender and a bid run.
void TPrintReportDialog::Preview(QListWidget* list, QListWidgetItem* item) {
    if (!item) {
        ShowInfo("请选择需要预览的报表", "提示");
        return;
    }
    const DisabledWhileRunning disabled(btnPreView);
    // Lets the disabled button be repainted before the report run occupies the thread.
    QCoreApplication::processEvents();
    const std::string name = ToUtf8(item->text());
    if (list == CheckListBox1)
        RunTenderReport(name, 0, -1);
    else
        RunBidReport(name, 0, -1);
}

// On the tendering side the list of the current tab prints at once, bid reports included. On the
// bidding side nothing prints until CheckBidDisc returns true, and that check shows its own
// message when it refuses.
void TPrintReportDialog::btnPrintClick() {
    if (g_SetInfo.TenderSide) {
        PrintTicked(cxpgcntrl1->currentWidget() == cxtbshtZBReport ? CheckListBox1 : CheckListBox2);
        return;
    }
    if (!CheckBidDisc()) return;
    PrintTicked(CheckListBox2);
}

void TPrintReportDialog::PrintTicked(QListWidget* list) {
    bool anyTicked = false;
    // Stops at the first ticked item. With none ticked, or an empty list, no batch is begun.
    for (int i = 0; i < list->count() && !anyTicked; ++i) anyTicked = list->item(i)->checkState() == Qt::Checked;
    if (!anyTicked) {
        ShowInfo(kNothingTicked, "提示");
        return;
    }
    const DisabledWhileRunning disabled(btnPrint);
    QCoreApplication::processEvents();

    // Every run goes through the watch, which tells a report that did not print.
    IReportRunner* runner = CurrentReportRunner();
    // The order of these two matters: locals are destroyed in reverse, so the scope whose services
    // point to the watch goes before the watch does. Without a runner both stay empty and the
    // reports run unwatched.
    std::optional<PrintWatch> watch;
    std::optional<ServicesScope> watched;
    if (runner) {
        watch.emplace(*runner);
        // A copy of the services in place, with only the runner exchanged, so the reports find
        // everything else as before.
        ProgramServices services = Services();
        services.reportRunner = &*watch;
        watched.emplace(std::move(services));
    }

    // The reports print as one batch: those after the first go to the printer chosen
    // in its print dialog, and a file printer takes them all into its one file.
    if (runner) runner->BeginPrintBatch();
    const bool tender = list == CheckListBox1;
    try {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() != Qt::Checked) continue;
            // The position in the list is the sequence: only the first item asks for
            // the printer, and only when it is ticked.
            const std::string name = ToUtf8(list->item(i)->text());
            // Unticked rows leave gaps in the sequence: with rows 0, 2 and 3 ticked the runs get
            // 0, 2 and 3, not 0, 1 and 2.
            if (tender)
                RunTenderReport(name, 1, i);
            else
                RunBidReport(name, 1, i);
            // No printer, a failed print or a cancelled print dialog ends the batch:
            // the message has been shown once.
            if (watch && watch->notPrinted) break;
        }
    } catch (...) {
        // A report that fails ends the batch with its message; what printed before it
        // is kept.
        if (runner) runner->EndPrintBatch();
        // Passed on after the batch is closed, so that the caller can report it. Each way out of
        // the loop closes the batch once.
        throw;
    }
    if (runner) runner->EndPrintBatch();
}

// Runs in a fixed order: find the document, empty the temporary folder, copy the document there,
// unpack it, then compare labels. Each step needs the result of the one before, and the first
// failure shows its message and returns false. The unpacked files stay in the folder until the
// next check clears it.
bool TPrintReportDialog::CheckBidDisc() {
    BidDiscFile found;
    if (!FindBidDisc(found)) {
        ShowWarning("请插入光盘或光盘不正确！", "提示");
        return false;
    }
    // g_TempPath has to end with a separator, as the folder name is appended directly.
    const std::string folder = g_TempPath + "PrintTemp/";
    std::error_code ec;
    // Clears what an earlier check unpacked, so that the label read below cannot come from another
    // disc. The code of this query is overwritten by create_directories, whose result is the one
    // tested.
    if (fs::exists(fs::path(folder), ec)) ClearFolder(folder);
    fs::create_directories(fs::path(folder), ec);
    // The steps that can fail say what failed; the print does not run.
    if (ec) {
        ShowInfo("无法创建文件夹[" + folder + "]：" + ec.message(), "提示");
        return false;
    }

    const std::string copy = folder + "PrintTemp.SL";
    std::string error;
    // An empty mountPoint means the entry was read through the burner. CopyRootFile gets no
    // device, so it relies on the drive that FindBidDisc left selected. Otherwise the file is
    // copied from the mounted folder.
    const bool copied = found.mountPoint.empty()
                            ? MCDBurnerPrint->CopyRootFile(found.name, copy, &error)
                            : CopyFileAtomic(fs::path(found.mountPoint) / found.name, fs::path(copy), &error);
    if (!copied) {
        ShowInfo("无法读取光盘上的标书[" + found.name + "]：" + error, "提示");
        return false;
    }
    if (!UnpackProject(copy, folder, "", &error)) {
        ShowInfo("光盘上的标书[" + found.name + "]无法打开：" + error, "提示");
        return false;
    }
    std::string discLabel;
    std::string projectLabel;
    try {
        // The first label comes from the unpacked disc copy, the second from the work folder of
        // the open project. Only AttrFileError is turned into a message here; other exceptions
        // leave the method.
        discLabel = ReadBidLabel(WorkFolder(folder, folder).Attributes());
        projectLabel = ReadBidLabel(WorkFolder::Current().Attributes());
    } catch (const AttrFileError& e) {
        ShowInfo(e.what(), "提示");
        return false;
    }
    Guid guid;
    // Only the success of the parse matters; the parsed value is not used. The test comes before
    // the comparison so that two equal labels that are no GUID do not count as a match.
    if (!TryStringToGuid(discLabel, guid)) {
        ShowWarning("请先生成投标标书再打印", "报表打印");
        return false;
    }
    // Compared as text, so the same GUID written in another case or form counts as different.
    if (discLabel != projectLabel) {
        ShowWarning("光盘标书和当前打开投标标书不一致，请插入正确光盘！", "提示");
        return false;
    }
    return true;
}

// Looks through the drives in list order and stops at the first bid document. A result read
// through the burner has an empty mountPoint, which tells CheckBidDisc how to copy it. The drive
// of the hit stays selected on return.
bool TPrintReportDialog::FindBidDisc(BidDiscFile& found) {
    found = BidDiscFile{};
    IDiscBurner* burner = MCDBurnerPrint;
    if (!burner || !burner->Initialize()) return false;
    const std::vector<std::string> devices = burner->Devices();
    if (devices.empty()) return false;
    for (const std::string& device : devices) burner->SelectDevice(device);
    for (const std::string& device : devices) {
        if (!burner->SelectDevice(device)) continue;
        if (burner->UnitReady(kReadyTimeoutMs)) {
            for (const DiscRootEntry& entry : burner->ReadRoot()) {
                if (entry.isFile && IsBidDocumentName(entry.name)) {
                    found = BidDiscFile{device, entry.name, {}};
                    return true;
                }
            }
            // A ready disc without a bid document ends the work on this drive; the mount point is
            // tried only for drives that are not ready.
            continue;
        }
        // The system may have mounted the disc, which keeps the drive from being
        // opened: its files are then read where it is mounted.
        const std::string mountPoint = MountPointOf(burner->SelectedAddress());
        if (mountPoint.empty()) continue;
        const std::string name = FirstBidDocumentIn(mountPoint);
        if (!name.empty()) {
            found = BidDiscFile{device, name, mountPoint};
            return true;
        }
    }
    return false;
}

void TPrintReportDialog::SetAllTicks(int how) {
    QListWidget* list = ActiveList();
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        // A positive value ticks every item, 0 clears every item, and a negative one turns each
        // tick over.
        const bool ticked = how > 0 || (how < 0 && item->checkState() != Qt::Checked);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void TPrintReportDialog::SelectAllClick() { SetAllTicks(1); }
void TPrintReportDialog::SelectNonClick() { SetAllTicks(0); }
void TPrintReportDialog::N3Click() { SetAllTicks(-1); }

void TPrintReportDialog::PrintColorMouseUp() {
    // The mask drops the alpha byte that rgb() carries, so 0xFF808080 is passed as 0x808080. A
    // cancelled choice leaves the swatch and the global as they were.
    const std::optional<Rgb> chosen = ChooseColor(static_cast<Rgb>(g_WatermarkColor.rgb() & 0xFFFFFF));
    if (!chosen) return;
    // QColor ignores the alpha of a QRgb and makes the colour opaque, so the missing top byte does
    // no harm.
    const QColor colour(static_cast<QRgb>(*chosen));
    PrintColor->SetColor(colour);
    g_WatermarkColor = colour;
}

}  // namespace tovk
