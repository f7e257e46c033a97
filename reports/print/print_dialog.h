#pragma once
// The batch-print dialog ("批量打印设置"): the tender and bid templates as check lists,
// the preview of one report, the printing of every ticked one and the watermark
// colour. On the bidding side bid reports print only after the bid disc in a drive
// proves to hold the bid of the open project.
#include <QColor>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "reports/data/run_report.h"
#include "reports/disc/burner/disc_burner.h"

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTabWidget;

namespace tovk {

// The watermark colour swatch: a rectangle filled with its colour, outlined in the
// grey of disabled text; releasing a mouse button over it calls mouseUp.
class TColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit TColorSwatch(QWidget* parent = nullptr);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    std::function<void()> mouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor color_;
};

// Where the bid document was found: a root entry of the disc in device, read through
// the burner, or a file in the root folder of the mounted disc.
struct BidDiscFile {
    std::string device;      // the device text
    std::string name;        // the entry's name
    std::string mountPoint;  // the mounted disc's folder; empty when read through the burner
};

class TPrintReportDialog : public QDialog, public TPrintReport {
    Q_OBJECT
public:
    // burner: the drives of the disc check, not owned; when null the dialog makes one
    // with the burner maker of the services in place (MakeDiscBurner).
    TPrintReportDialog(IChildD* child, TYQDataBase* project, IDiscBurner* burner = nullptr,
                       QWidget* parent = nullptr);
    ~TPrintReportDialog() override;

    QLabel* cxlblCaption = nullptr;
    QTabWidget* cxpgcntrl1 = nullptr;
    QWidget* cxtbshtZBReport = nullptr;
    QWidget* cxtbshtTBReport = nullptr;
    QListWidget* CheckListBox1 = nullptr;  // tender templates
    QListWidget* CheckListBox2 = nullptr;  // bid templates
    QMenu* RightMenu = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QLabel* lbl1 = nullptr;
    TColorSwatch* PrintColor = nullptr;
    QPushButton* btnPreView = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnCancel = nullptr;
    IDiscBurner* MCDBurnerPrint = nullptr;

    // The handlers.
    void FormShow();
    void btnPreviewClick();
    void btnPrintClick();
    void SelectAllClick();
    void SelectNonClick();
    void N3Click();
    void PrintColorMouseUp();

    // Fills list with the report names of folder (ListReportTemplates), each ticked.
    void ListTemplates(QListWidget* list, const std::string& folder);
    // Tendering side: both tabs; bidding side: the bid tab alone.
    void ShowTabsForSide();
    // The first ".SL" entry of the root of the first ready disc, drives in list order;
    // a drive the system has mounted is read at its mount point. False when no drive
    // holds one.
    bool FindBidDisc(BidDiscFile& found);

    // The list the popup menu and the buttons act on: on the bidding side always the
    // bid list, else the list of the current tab.
    QListWidget* ActiveList() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The bid-disc check of the bidding side; true when the bid reports may print.
    bool CheckBidDisc();
    // Runs the ticked reports of list in list order (mode 1, sequence = position) as
    // one print batch of the runner; the batch ends at the first report that could
    // not be printed or failed.
    void PrintTicked(QListWidget* list);
    void Preview(QListWidget* list, QListWidgetItem* item);
    void SetAllTicks(int how);

    std::unique_ptr<IDiscBurner> ownBurner_;
};

}  // namespace tovk
