#pragma once
// Reading the PDF files the report tests print: text, page count and image list,
// through the poppler tools.
#include <QString>
#include <QStringList>
#include <memory>

#include "reports/engine/report_engine.h"

class QPrinter;

namespace tovk::testing {

// The text of a PDF (pdftotext -layout) exactly as extracted, only its blanks removed
// (the layout spaces columns out), so a test can look for "第1页共2页".
QString PdfText(const QString& pdf);
int PdfPages(const QString& pdf);
// The rows of `pdfimages -list`, without its two header lines.
QStringList PdfImages(const QString& pdf);

// A printer factory whose printers write PDF files: the first run to `path`, later
// runs to path + ".2", ".3", ...
ReportPrinterFactory PdfPrinters(const QString& path);

}  // namespace tovk::testing
