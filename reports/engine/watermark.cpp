/*
 * Builds the diagonal watermark of a report run and hands it to the template as a picture.
 * MakeWatermark chooses the text, turns the page size into pixels and has DrawWatermark paint an
 * image, which asks WatermarkLayout::Compute for the repeated line and the start heights. The text
 * colour comes from g_WatermarkColor at that moment, so a change shows from the next run on.
 */
#include "reports/engine/watermark.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <memory>

#include "data/database.h"
#include "data/globals.h"
#include "reports/data/report_base.h"
#include "reports/engine/report_template.h"

namespace tovk {

QColor g_WatermarkColor = QColor(0x80, 0x80, 0x80);

namespace {

constexpr int kLineHeight = 20;  // the font's cell height: the drawing's fixed h
constexpr int kLineGap = 200;    // extra distance between lines
constexpr int kAngle = 450;      // tenths of a degree
const double kSin45 = std::sin(M_PI / 4);

}  // namespace

std::string BasicInfoProjectName(TYQDataBase& project) {
    std::string name;
    auto& jbxx = project.JBXX();
    for (int32_t i = 0; i < jbxx.Count(); ++i) {
        const TJBXXRecord* r = jbxx.Rec(i);
        // There is no break, so a later matching row replaces an earlier one, even with empty
        // content.
        if (r->Name.get().find("工程名称") != std::string::npos) name = r->Content.get();
    }
    return name;
}

std::string WatermarkTextOf(TYQDataBase* project) {
    if (!g_PrjAttri.FileLabel.empty()) return g_PrjAttri.FileLabel;
    return (project ? BasicInfoProjectName(*project) : std::string()) + "[临时文件]";
}

WatermarkLayout WatermarkLayout::Compute(const QString& text, int width, int height, int lineHeight, int lineGap) {
    WatermarkLayout w;
    const QString unit = text + QString(12, QChar(' '));
    const auto characters = unit.toUcs4().size();  // characters, not UTF-16 units or bytes
    // The 12 blanks keep the divisor above zero for an empty text. An 8-character text gives 20
    // characters, so a width of 794 takes ceil(39.7) = 40 copies.
    w.copies = static_cast<int>(std::ceil(static_cast<double>(width) / static_cast<double>(characters)));
    w.line = unit.repeated(w.copies);
    const double step = lineGap + lineHeight;
    const int lines = static_cast<int>(std::ceil((height / kSin45) / step));
    // For height 1123 and step 220, ceil(1588.2 / 220) gives 8 lines, starting at 0, 312, 623 and
    // so on to 2178. Those starting below the picture rise into its right part.
    for (int i = 0; i < lines; ++i) w.ys.push_back(static_cast<int>(std::ceil(i * step / kSin45)));
    return w;
}

void DrawWatermark(QPainter& painter, const QString& text, const QColor& textColor, const QColor& background,
                   int lineGap, int angle, int height, int width, int fontHeight) {
    painter.fillRect(0, 0, width, height, background);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(fontHeight);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.setBackgroundMode(Qt::TransparentMode);
    const int ascent = QFontMetrics(font, painter.device()).ascent();
    const WatermarkLayout layout = WatermarkLayout::Compute(text, width, height, fontHeight, lineGap);
    for (int y : layout.ys) {
        painter.save();
        painter.translate(0, y);
        // Qt turns clockwise for positive angles, hence the minus: 450 becomes -45 degrees.
        painter.rotate(-angle / 10.0);
        // The anchor is the top-left corner of the text's cell.
        painter.drawText(QPointF(0, ascent), layout.line);
        painter.restore();
    }
}

void MakeWatermark(TReportBase& report, ReportTemplate& tpl) {
    report.WatermarkText = WatermarkTextOf(report.Project());
    const QSizeF mm = tpl.page.PageSizeMm();
    // A4 upright, 210 x 297 mm, becomes 794 x 1123 pixels.
    const int width = static_cast<int>(std::lround(mm.width() / 25.4 * 96));
    const int height = static_cast<int>(std::lround(mm.height() / 25.4 * 96));
    ReportObject* targets[] = {tpl.FindObject("Picture1"), tpl.FindObject("Picture2")};
    if (targets[0] == nullptr && targets[1] == nullptr) return;
    auto image = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
    {
        // The block ends the painter before the image is handed out.
        QPainter painter(image.get());
        DrawWatermark(painter, QString::fromStdString(report.WatermarkText), g_WatermarkColor, Qt::white, kLineGap,
                      kAngle, height, width, kLineHeight);
    }
    for (ReportObject* o : targets)
        if (o) o->picture = image;
}

}  // namespace tovk
