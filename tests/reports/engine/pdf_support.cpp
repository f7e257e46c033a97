#include "tests/reports/engine/pdf_support.h"

#include <QFile>
#include <QHash>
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

const QHash<char32_t, char32_t>& Equivalents() {
    static const QHash<char32_t, char32_t> map = [] {
        QHash<char32_t, char32_t> m;
        QFile f("/usr/share/unicode/EquivalentUnifiedIdeograph.txt");
        if (!f.open(QIODevice::ReadOnly)) return m;
        static const QRegularExpression line(R"(^([0-9A-F]{4,6})(?:\.\.([0-9A-F]{4,6}))?\s*;\s*([0-9A-F]{4,6}))");
        while (!f.atEnd()) {
            const auto match = line.match(QString::fromLatin1(f.readLine()));
            if (!match.hasMatch()) continue;
            const char32_t from = match.captured(1).toUInt(nullptr, 16);
            const char32_t to = match.captured(2).isEmpty() ? from : match.captured(2).toUInt(nullptr, 16);
            const char32_t target = match.captured(3).toUInt(nullptr, 16);
            for (char32_t c = from; c <= to; ++c) m.insert(c, target);
        }
        return m;
    }();
    return map;
}

}  // namespace

QString PdfText(const QString& pdf) {
    const QString text = Run("pdftotext", {"-layout", pdf, "-"}).normalized(QString::NormalizationForm_KC);
    QString out;
    for (char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c)) continue;
        c = Equivalents().value(c, c);
        out += QString::fromUcs4(&c, 1);
    }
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
