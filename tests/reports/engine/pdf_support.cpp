/*
 * Gives the report tests printers that write PDF files and reads those files back: each reader
 * parses the standard output of one tool run, so a tool that cannot start shows up as empty text,
 * -1 pages or an empty image list.
 */
#include "tests/reports/engine/pdf_support.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <memory>

namespace tovk::testing {

namespace {

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

QString PdfText(const QString& pdf) {
    QString out;
    // Line and page breaks go too, so a text wrapped over two lines is found whole.
    for (QChar c : Run("pdftotext", {"-layout", pdf, "-"}))
        if (!c.isSpace()) out += c;
    return out;
}

int PdfPages(const QString& pdf) {
    static const QRegularExpression pages(R"(Pages:\s+(\d+))");
    const auto m = pages.match(Run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList PdfImages(const QString& pdf) {
    QStringList rows = Run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    return rows.mid(2);
}

ReportPrinterFactory PdfPrinters(const QString& path) {
    // Copies of the returned factory share this counter, so the file numbers keep rising across
    // them.
    auto count = std::make_shared<int>(0);
    return [path, count](const PageSetup&) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        ++*count;
        printer->setOutputFileName(*count == 1 ? path : path + "." + QString::number(*count));
        return printer;
    };
}

}  // namespace tovk::testing
