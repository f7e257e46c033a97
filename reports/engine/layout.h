#pragma once
// Layout of a report into prepared pages, and drawing of those pages.
//
// Text is laid out once, in a fixed measuring resolution of 10 dots per millimetre
// with design metrics and without hinting, and the same layout is drawn on every
// device, so preview, PDF and printer break lines and pages alike. The layout runs
// twice: the first pass counts the pages, the second prints TotalPages.
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "reports/engine/report_template.h"

class QPainter;

namespace tovk {

class TReportBase;

// One laid-out line of a text or rich object: mm from the text's top, and its text.
struct TextLine {
    double top = 0;
    double bottom = 0;
    QString text;
};

struct PreparedItem {
    ReportObject::Kind kind = ReportObject::Kind::Text;
    QRectF rect;  // mm on the page
    QString frame;
    // Text and rich objects: every line of the object, and those on this page.
    std::shared_ptr<const std::vector<TextLine>> lines;
    int firstLine = 0;
    int lineCount = 0;
    std::shared_ptr<QTextLayout> text;             // a text object's layout
    std::shared_ptr<QTextDocument> rich;           // a rich object's document
    double textOffset = 0;  // mm from the item's top to its first line
    // The text does not fit its box (taller than a box that may not grow, or wider than
    // the box, also when drawn smaller): it is drawn cut at the box's edges.
    bool clipped = false;
    std::shared_ptr<const QImage> picture;
    // The band that printed the item (its index in ReportTemplate::bands) and, for a
    // master or detail band, the row of the band's data set; -1 where there is none.
    int band = -1;
    int row = -1;
};

struct PreparedPage {
    std::vector<PreparedItem> items;  // in drawing order
    // The texts of the page in order, for tests and exports.
    QStringList Texts() const;
};

struct PreparedReport {
    PageSetup page;
    std::vector<PreparedPage> pages;
};

// Lays out the template over the report's data sets and variables. Exceptions of
// the user functions (ConvertError) pass on.
PreparedReport LayoutReport(const ReportTemplate& tpl, const TReportBase& report);

// Draws one page on a painter whose device has dotsPerMm dots per millimetre, the
// page's top-left corner at the device's origin.
void DrawPage(QPainter& painter, const PreparedPage& page, double dotsPerMm);

// The font of an object, sized for the measuring resolution.
QFont ReportFont(const QString& family, double points, bool bold);

}  // namespace tovk
