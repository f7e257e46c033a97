#pragma once
// Report templates: the XML format of docs/report-templates.md, read into a model that
// the layout walks. Lengths are millimetres.
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QRectF>
#include <QString>
#include <QTextDocument>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reports/engine/expression.h"

namespace tovk {

// A template that cannot be read: the line and the reason.
class TemplateError : public std::runtime_error {
public:
    TemplateError(int line, const std::string& reason)
        : std::runtime_error("第" + std::to_string(line) + "行：" + reason), line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

struct PageSetup {
    QString paper = "A4";          // A4, A3, B5, Letter, or "W×H" in mm ("210x297")
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QString printer = "Default";   // a printer name, or "Default"
    int copies = 1;
    QString font = "宋体";
    double fontSize = 10;          // points

    // Paper size in mm as the page is turned.
    QSizeF PageSizeMm() const;
};

struct ReportObject {
    enum class Kind { Text, Rich, Picture, Line };
    Kind kind = Kind::Text;
    QString name;
    QRectF rect;                   // mm, relative to the band (overlay: to the paper)
    std::string source;            // the text as written, with its [expressions]
    TemplateText text;
    // Text and rich objects.
    QString frame;                 // any of "l", "t", "r", "b"
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    QString font;                  // empty: the page's font
    double fontSize = 0;           // 0: the page's size
    bool bold = false;
    bool wrap = true;
    bool grow = false;
    int decimals = -1;             // fixed decimals for numbers; -1 the general form
    bool hideNull = false;
    // Run-time content of a picture (the watermark) and of a rich object (the notes).
    std::shared_ptr<const QImage> picture;
    std::shared_ptr<QTextDocument> rich;
};

struct ReportBand {
    enum class Kind {
        Overlay, PageHeader, Title, ColumnHeader, Master, Detail, DetailHeader, Continued, GroupFooter, Summary,
        PageFooter
    };
    Kind kind = Kind::Master;
    QString name;
    QString dataset;               // master and detail bands
    std::optional<Expression> filter;
    std::string filterSource;
    // Data bands: rows for which it holds stay on one page with what prints after them.
    std::optional<Expression> keepWithNext;
    QString master;                // detail bands: the master band's name
    QString band;                  // detail headers, continued bands and group footers: the data band's name
    double height = 0;
    std::vector<ReportObject> objects;
};

// One SUM or COUNT of a text object, resolved when the template loads.
struct ReportAggregate {
    enum class Scope {
        Report,  // summary and the bands before it: every row printed so far
        Group,   // group footer: the rows of its master band since the last footer
        Page,    // page footer: the rows printed on this page
    };
    const AggregateCall* call = nullptr;
    size_t band = 0;     // index of the data band whose printed rows count
    size_t owner = 0;    // index of the band the aggregate is written in
    Scope scope = Scope::Report;
    int decimals = -1;   // each row's value rounded as the object prints it
};

// Bounds of what a template may hold; beyond them it is refused when it loads.
inline constexpr qint64 kMaxReportTemplateBytes = 4 * 1024 * 1024;
inline constexpr double kMaxTemplateLength = 10000;  // mm, of any length or position
inline constexpr int kMaxTemplateCopies = 999;

struct ReportTemplate {
    ReportTemplate() = default;
    ReportTemplate(ReportTemplate&&) noexcept = default;
    ReportTemplate& operator=(ReportTemplate&&) noexcept = default;
    // The aggregates point into the expressions: a copy is never made.
    ReportTemplate(const ReportTemplate&) = delete;
    ReportTemplate& operator=(const ReportTemplate&) = delete;

    PageSetup page;
    std::vector<ReportBand> bands;
    std::vector<ReportAggregate> aggregates;  // slot i is aggregates[i]

    // Reads the template text; raises TemplateError with the line and the reason.
    static ReportTemplate Parse(const QByteArray& xml);
    // Reads a file; a file that cannot be read raises TemplateError (line 0).
    static ReportTemplate Load(const QString& path);
    // A new empty template with the designer's defaults: A4 portrait, margins of
    // 10 mm, Arial 10 pt.
    static QByteArray NewTemplateText();

    // The object of that name, compared without regard to case; nullptr when none.
    ReportObject* FindObject(const QString& name);
    // Every field (set, field) the template names: texts, filters and band sets.
    std::vector<std::pair<std::string, std::string>> Fields() const;
    std::vector<QString> DataSetNames() const;
};

}  // namespace tovk
