#pragma once
// The report engine: runs a report object on its template (IReportRunner).
//
// A run loads the template, draws the watermark, has the report fill its variables
// and data sets, then designs, previews or prints through two seams: ReportUi (the
// preview window, the designer and the print dialog; tests record the calls) and the
// printer factory (tests print into PDF files).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "reports/data/report_base.h"
#include "reports/engine/layout.h"

class QPrinter;

namespace tovk {

// What the designer works on.
struct DesignRequest {
    QString path;       // the template file
    QByteArray text;    // its text, or a new template's
    bool isNew = false;
    // The run's data sets with their fields ("Dataset.材料名称"), variables ("@名称")
    // and functions, for the designer's list.
    QStringList names;
    // Lays out a template text over the run's data; raises TemplateError when the text
    // does not parse.
    std::function<PreparedReport(const QByteArray&)> preview;
    // Writes the text to the template file when it parses; false with the message
    // otherwise.
    std::function<bool(const QByteArray&, QString*)> save;
};

class ReportUi {
public:
    virtual ~ReportUi() = default;
    // Shows the prepared pages modally; print prints them and returns the outcome.
    virtual void Preview(const PreparedReport& report, const std::function<bool()>& print) = 0;
    // Opens the designer modally.
    virtual void Design(const DesignRequest& request) = 0;
    // Asks for the printer and copies; false when the user cancels.
    virtual bool AskPrinter(QPrinter& printer) = 0;
};

// Makes the printer of a run for the template's page settings; nullptr when there is
// none.
using ReportPrinterFactory = std::function<std::unique_ptr<QPrinter>(const PageSetup&)>;

// The installed printers: the template's printer unless it is "Default" or not
// installed, the template's copies.
std::unique_ptr<QPrinter> DefaultReportPrinter(const PageSetup& page);

class ReportEngine final : public IReportRunner {
public:
    explicit ReportEngine(ReportUi& ui, ReportPrinterFactory printers = DefaultReportPrinter);
    ~ReportEngine() override;
    bool Run(TReportBase& report, const ReportRun& run) override;
    void BeginPrintBatch() override;
    bool EndPrintBatch() override;

    // Prints prepared pages: asks for the printer when dialog is set; "未找到可用的打印机，
    // 报表没有打印！" when there is none or it cannot start, "报表打印失败！" when
    // printing fails later. False when nothing was printed. Within a print batch the
    // printer chosen in the batch's dialog prints the later reports too; a file printer
    // chosen there stays open and takes their pages (EndPrintBatch closes it).
    bool PrintPrepared(const PreparedReport& report, bool dialog);

private:
    struct Batch;
    ReportUi& ui_;
    ReportPrinterFactory printers_;
    std::unique_ptr<Batch> batch_;
};

// Sets the printer's page to the template's paper and orientation, full page.
void ConfigureReportPrinter(QPrinter& printer, const PageSetup& page);

// A printer that writes a file (PDF) rather than sending a job to a printer.
bool IsFilePrinter(const QPrinter& printer);

}  // namespace tovk
