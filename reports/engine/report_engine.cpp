/*
 * Runs a report from its template file to the designer, the preview or a printer. Run reads and
 * parses the template, lets the report set its variables and fill its data sets, and only then
 * lays out pages, since the layout reads both. PrintPrepared draws laid-out pages, either on a
 * printer of their own or, between BeginPrintBatch and EndPrintBatch, into one file that stays
 * open across reports. The batch state in batch_ carries the printer choice from the report that
 * showed the dialog to the later ones that don't. Failures are shown to the user where they occur
 * and returned as false.
 */
#include "reports/engine/report_engine.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "data/base/atomic_file.h"
#include "data/globals.h"
#include "data/gui/rtf.h"
#include "data/ichild.h"
#include "data/user_interaction.h"
#include "reports/engine/report_template.h"
#include "reports/engine/watermark.h"

namespace tovk {

namespace {

constexpr std::string_view kNoPrinter = "未找到可用的打印机，报表没有打印！";
constexpr std::string_view kPrintFailed = "报表打印失败！";

std::string FileNameOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName().toStdString(); }

// The first data set that a master or detail band names and the report holds but left
// closed (defined without fields); "" when there is none.
std::string ClosedBandDataSet(const ReportTemplate& tpl, const TReportBase& report) {
    // Bands are tried in template order. A name the report does not hold gives a null set and is
    // passed over, so only a set that is defined but inactive is returned.
    for (const ReportBand& band : tpl.bands) {
        if (band.kind != ReportBand::Kind::Master && band.kind != ReportBand::Kind::Detail) continue;
        const MemDataSet* set = report.FindDataSet(band.dataset.toStdString());
        if (set != nullptr && !set->IsActive()) return band.dataset.toStdString();
    }
    return {};
}

// The notes templates of the tender folder take the window's rich texts into
// "Rich1": a text object gets the plain text and a line break, printed as it stands;
// a rich object the RTF, read into a document.
void FillNotes(const TReportBase& report, ReportTemplate& tpl, IChildD& child) {
    // The whole path is compared, so a template with the same file name in another folder is left
    // alone.
    const std::string folder = g_AppPath + std::string(kTenderReportFolder);
    const std::string ext(kReportTemplateExt);
    const bool filling = report.TemplateFile() == folder + "表2-2 填表说明" + ext;
    const bool tender = report.TemplateFile() == folder + "表2-3 总说明" + ext;
    if (!filling && !tender) return;
    ReportObject* rich = tpl.FindObject("Rich1");
    if (rich == nullptr) return;
    if (rich->kind == ReportObject::Kind::Text) {
        const TChildNotes notes = filling ? child.GetFillingNotes(true) : child.GetTenderNotes(true);
        rich->text = TemplateText::Literal(notes.text + "\r\n");
    } else if (rich->kind == ReportObject::Kind::Rich) {
        const TChildNotes notes = filling ? child.GetFillingNotes(false) : child.GetTenderNotes(false);
        auto document = std::make_shared<QTextDocument>();
        ReadRtf(notes.rtf, *document);
        rich->rich = std::move(document);
    }
}

// The editor inserts an entry's text up to its first space and puts it in brackets unless it
// contains "(": a field listed as "A.B" goes in as "[A.B]". The data sets must already have their
// fields, so this runs after FillData.
QStringList DesignerNames(const TReportBase& report) {
    QStringList names;
    for (const auto& [name, set] : report.DataSets())
        for (int32_t i = 0; i < set->FieldCount(); ++i)
            names << QString::fromStdString(name) + "." + QString::fromStdString(set->FieldAt(i).name);
    for (const auto& [name, value] : report.Variables()) names << "@" + QString::fromStdString(name);
    for (const char* fn : {"IIF(条件, 值1, 值2)", "IsNull(值)", "SUM(值, 数据区域)", "COUNT(数据区域)", "Page", "TotalPages"})
        names << QString::fromUtf8(fn);
    for (const ReportUserFunctionInfo& f : ReportUserFunctions())
        names << QString::fromUtf8(f.declaration) + "  " + QString::fromUtf8(f.category);
    return names;
}

}  // namespace

std::unique_ptr<QPrinter> DefaultReportPrinter(const PageSetup& page) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // A template's printer name counts only if the system knows it. For "Default" in any case, or
    // for a name not installed here, the QPrinter keeps the printer it was created with.
    if (page.printer.compare("Default", Qt::CaseInsensitive) != 0 && !QPrinterInfo::printerInfo(page.printer).isNull())
        printer->setPrinterName(page.printer);
    printer->setCopyCount(page.copies);
    return printer;
}

namespace {

QPageLayout PageLayoutOf(const PageSetup& page) {
    // Qt swaps width and height itself for Landscape. A size of 297 by 210 is turned to 210 by 297
    // here and comes out as 297 by 210 on the page.
    QSizeF size = page.PageSizeMm();
    if (page.landscape) size.transpose();
    return QPageLayout(QPageSize(size, QPageSize::Millimeter),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Draws the pages of a report; when `after` is set they follow pages already printed
// on this printer, each page taking the report's paper. False when a page could not
// be started.
bool DrawPages(QPrinter& printer, QPainter& painter, const PreparedReport& report, bool after) {
    // Resolution is in dots per inch and an inch is 25.4 mm: 600 dpi gives about 23.6 dots per mm.
    const double dotsPerMm = printer.resolution() / 25.4;
    for (size_t i = 0; i < report.pages.size(); ++i) {
        // Starting the painter already opened the first page, so newPage is called only between
        // pages. When pages of an earlier report precede these, the first one needs it too, and
        // the paper must be set before newPage to apply to that page.
        if (after || i > 0) {
            if (after && i == 0) printer.setPageLayout(PageLayoutOf(report.page));
            if (!printer.newPage()) return false;
        }
        DrawPage(painter, report.pages[i], dotsPerMm);
    }
    return true;
}

}  // namespace

void ConfigureReportPrinter(QPrinter& printer, const PageSetup& page) {
    // Full page with zero margins puts the painter's origin at the paper's corner, where DrawPage
    // expects it.
    printer.setFullPage(true);
    printer.setPageLayout(PageLayoutOf(page));
}

// PDF format alone is not enough: without a file name there is no file to collect pages in.
bool IsFilePrinter(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

// The state of a print batch: the printer its print dialog chose and, for a file
// printer, the open printer that collects the batch's pages.
struct ReportEngine::Batch {
    bool chosen = false;
    QString printerName;
    // Declared before the painter, so it is destroyed after it: a painter must not outlive the
    // device it draws on.
    std::unique_ptr<QPrinter> file;
    QPainter painter;
    // Set once a page has been drawn; the next report then has to start a new page.
    bool anyPage = false;
    // Stays set after the first failure, so the rest of the batch is refused without repeating the
    // message.
    bool failed = false;
};

ReportEngine::ReportEngine(ReportUi& ui, ReportPrinterFactory printers) : ui_(ui), printers_(std::move(printers)) {}

ReportEngine::~ReportEngine() {
    if (batch_ && batch_->painter.isActive()) batch_->painter.end();
}

void ReportEngine::BeginPrintBatch() {
    // A batch still open is finished first, with its own error message if it fails.
    EndPrintBatch();
    batch_ = std::make_unique<Batch>();
}

bool ReportEngine::EndPrintBatch() {
    if (!batch_) return true;
    const std::unique_ptr<Batch> batch = std::move(batch_);
    // The painter is active only when the batch collects into a file; otherwise each report has
    // finished its own print job and nothing is left to close.
    if (!batch->painter.isActive()) return true;
    const bool ended = batch->painter.end() && batch->file->printerState() != QPrinter::Error;
    if (!ended && !batch->failed) {
        ShowInfo(kPrintFailed, "提示");
        return false;
    }
    return ended;
}

bool ReportEngine::PrintPrepared(const PreparedReport& report, bool dialog) {
    // Without a dialog, a report joins the batch's open file instead of getting a printer.
    if (batch_ && batch_->painter.isActive() && !dialog) {
        Batch& batch = *batch_;
        if (batch.failed || !DrawPages(*batch.file, batch.painter, report, batch.anyPage)) {
            if (!batch.failed) ShowInfo(kPrintFailed, "提示");
            batch.failed = true;
            return false;
        }
        // A report without pages leaves this false, so the next one still uses the page opened
        // with the painter and no blank page appears.
        batch.anyPage = batch.anyPage || !report.pages.empty();
        return true;
    }
    std::unique_ptr<QPrinter> printer = printers_ ? printers_(report.page) : nullptr;
    if (!printer) {
        ShowInfo(kNoPrinter, "提示");
        return false;
    }
    ConfigureReportPrinter(*printer, report.page);
    if (batch_ && batch_->chosen && !dialog && !batch_->printerName.isEmpty())
        printer->setPrinterName(batch_->printerName);
    // Cancelling the dialog returns false without a message and leaves the batch without a chosen
    // printer.
    if (dialog && !ui_.AskPrinter(*printer)) return false;
    if (batch_ && dialog) {
        batch_->chosen = true;
        batch_->printerName = printer->printerName();
        if (IsFilePrinter(*printer)) {
            Batch& batch = *batch_;
            batch.file = std::move(printer);
            if (!batch.painter.begin(batch.file.get())) {
                ShowInfo(kNoPrinter, "提示");
                return false;
            }
            // The painter is now active and dialog is false, so this call takes the branch at the
            // top and draws into the batch's file.
            return PrintPrepared(report, false);
        }
    }
    QPainter painter;
    if (!painter.begin(printer.get())) {
        ShowInfo(kNoPrinter, "提示");
        return false;
    }
    if (!DrawPages(*printer, painter, report, false)) {
        painter.end();
        ShowInfo(kPrintFailed, "提示");
        return false;
    }
    // Spooling can fail after all pages are drawn, so the end of the job and the printer's state
    // are both checked.
    if (!painter.end() || printer->printerState() == QPrinter::Error) {
        ShowInfo(kPrintFailed, "提示");
        return false;
    }
    return true;
}

bool ReportEngine::Run(TReportBase& report, const ReportRun& run) {
    const QString path = QString::fromStdString(report.TemplateFile());
    QByteArray text;
    bool isNew = false;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // The one extra byte tells a file over the limit from one of exactly that size.
        text = file.read(kMaxReportTemplateBytes + 1);  // a larger file is refused unread
    } else if (run.action == ReportAction::Design) {
        // Designing a template that does not exist starts a new one, saved there.
        text = ReportTemplate::NewTemplateText();
        isNew = true;
    } else {
        ShowInfo("当前打印的报表模板" + report.TemplateFile() + "不存在！", "提示");
        return false;
    }

    ReportTemplate tpl;
    try {
        tpl = ReportTemplate::Parse(text);
    } catch (const TemplateError& e) {
        ShowInfo("报表模板[" + FileNameOf(report.TemplateFile()) + "]格式错误：" + e.what(), "提示");
        return false;
    }

    MakeWatermark(report, tpl);
    report.SetVariables();
    report.ClearDataSets();
    report.FillData();
    if (run.notes != nullptr) FillNotes(report, tpl, *run.notes);
    // A band over a data set that this report keeps closed could never print a row:
    // the template is wrong for the report. The designer still opens, to mend it.
    if (run.action != ReportAction::Design) {
        const std::string closed = ClosedBandDataSet(tpl, report);
        if (!closed.empty()) {
            ShowInfo("报表模板[" + FileNameOf(report.TemplateFile()) + "]格式错误：数据集" + closed + "在此报表中没有数据",
                     "提示");
            return false;
        }
    }

    switch (run.action) {
        case ReportAction::Design: {
            DesignRequest request;
            request.path = path;
            request.text = text;
            request.isNew = isNew;
            request.names = DesignerNames(report);
            // Each refresh parses the edited text but reuses the data filled above. The report is
            // held by reference, so this must not be called after Run returns. Exceptions of
            // parsing and layout pass to the caller.
            request.preview = [&report, notes = run.notes](const QByteArray& xml) {
                ReportTemplate t = ReportTemplate::Parse(xml);
                MakeWatermark(report, t);
                if (notes != nullptr) FillNotes(report, t, *notes);
                return LayoutReport(t, report);
            };
            request.save = [path](const QByteArray& xml, QString* error) {
                try {
                    // Parsed only for its errors: a text that does not parse never replaces the
                    // file.
                    ReportTemplate::Parse(xml);
                } catch (const TemplateError& e) {
                    if (error) *error = QString::fromStdString(e.what());
                    return false;
                }
                if (!WriteFileAtomic(path.toStdString(), std::string_view(xml.constData(), xml.size()))) {
                    if (error) *error = QStringLiteral("无法写入文件");
                    return false;
                }
                return true;
            };
            ui_.Design(request);
            return true;
        }
        case ReportAction::Preview: {
            const PreparedReport prepared = LayoutReport(tpl, report);
            const bool dialog = run.printDialog;
            // The callback refers to the local pages, so the UI may use it only until Preview
            // returns. Its result goes to the UI; Run returns true whether or not anything was
            // printed.
            ui_.Preview(prepared, [this, &prepared, dialog] { return PrintPrepared(prepared, dialog); });
            return true;
        }
        case ReportAction::Print: return PrintPrepared(LayoutReport(tpl, report), run.printDialog);
    }
    return false;
}

}  // namespace tovk
