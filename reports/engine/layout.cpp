#include "reports/engine/layout.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <unordered_map>

#include "data/base/number.h"
#include "reports/data/report_base.h"

namespace tovk {

namespace {

constexpr double kDotsPerMm = 10;  // the measuring resolution
constexpr double kPadX = 0.5;      // mm between a text and its frame, left and right
constexpr double kPadY = 0.3;      // above and below
constexpr double kEpsilon = 0.01;
// A number, code or 序号 that does not fit its box on one line is drawn smaller, down
// to this share of its size (and not below kMinWholePoints), and cut beyond that.
constexpr double kMinWholeShare = 0.6;
constexpr double kMinWholePoints = 5;

const QPaintDevice* MeasureDevice() {
    static const QImage device = [] {
        QImage img(4, 4, QImage::Format_RGB32);
        img.setDotsPerMeterX(static_cast<int>(kDotsPerMm * 1000));
        img.setDotsPerMeterY(static_cast<int>(kDotsPerMm * 1000));
        return img;
    }();
    return &device;
}

std::shared_ptr<QTextLayout> LayText(QString text, const QFont& font, double widthMm, bool wrap, Qt::Alignment align) {
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QChar('\n'), QChar::LineSeparator);
    text.replace(QChar('\r'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(text, font, MeasureDevice());
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    option.setAlignment(align & Qt::AlignHorizontal_Mask);
    option.setUseDesignMetrics(true);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const double width = std::max(1.0, (widthMm - 2 * kPadX) * kDotsPerMm);
    layout->beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

std::shared_ptr<std::vector<TextLine>> LinesOf(const QTextLayout& layout) {
    auto lines = std::make_shared<std::vector<TextLine>>();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines->push_back({line.y() / kDotsPerMm, (line.y() + line.height()) / kDotsPerMm,
                          layout.text().mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator)});
    }
    return lines;
}

// Lays a rich document out to the width and lists its lines.
std::shared_ptr<std::vector<TextLine>> LayRich(QTextDocument& doc, double widthMm) {
    doc.documentLayout()->setPaintDevice(const_cast<QPaintDevice*>(MeasureDevice()));
    doc.setDocumentMargin(0);
    doc.setTextWidth(std::max(1.0, (widthMm - 2 * kPadX) * kDotsPerMm));
    auto lines = std::make_shared<std::vector<TextLine>>();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QRectF box = doc.documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double top = box.top() + line.y();
            lines->push_back({top / kDotsPerMm, (top + line.height()) / kDotsPerMm,
                              block.text().mid(line.textStart(), line.textLength())});
        }
    }
    return lines;
}

// Whether a text is one word that must never break over lines: a number, a code, a
// 序号 or a unit (printable ASCII without blanks). Broken, "1234567.89" over "1" reads
// as another number.
bool Unbreakable(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F) return false;
    return true;
}

// Height in mm of an item's lines [first, first + count).
double LinesHeight(const PreparedItem& item, int first, int count) {
    if (count <= 0 || !item.lines) return 0;
    return (*item.lines)[static_cast<size_t>(first + count - 1)].bottom - (*item.lines)[static_cast<size_t>(first)].top;
}

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

class DataContext final : public ExprContext {
public:
    explicit DataContext(const TReportBase& report) : report_(report) {}

    ExprValue Field(std::string_view set, std::string_view field) const override {
        const MemDataSet* ds = report_.FindDataSet(set);
        ExprValue null = ExprValue::Text({});
        null.null = true;
        if (ds == nullptr) return null;
        const int32_t f = ds->FieldIndex(field);
        const int32_t row = Row(set);
        if (f < 0 || row < 0 || row >= ds->RecordCount()) return null;
        const DataFieldType type = ds->FieldAt(f).type;
        if (ds->IsNull(row, f)) {
            if (type == DataFieldType::Float || type == DataFieldType::Integer) null = ExprValue::Number(0);
            if (type == DataFieldType::Boolean) null = ExprValue::Bool(false);
            null.null = true;
            return null;
        }
        switch (type) {
            case DataFieldType::Float: return ExprValue::Number(ds->AsFloat(row, f));
            case DataFieldType::Integer: return ExprValue::Number(ds->AsInt(row, f));
            case DataFieldType::Boolean: return ExprValue::Bool(ds->AsBool(row, f));
            default: return ExprValue::Text(ds->AsText(row, f));
        }
    }
    std::string Variable(std::string_view name) const override {
        const std::string* v = report_.Variable(name);
        return v ? *v : std::string();
    }
    int Page() const override { return page; }
    int TotalPages() const override { return totalPages; }
    bool UserFunction(std::string_view name, const std::vector<std::string>& args, std::string& result) const override {
        return ReportUserFunction(name, args, result);
    }
    ExprValue Aggregate(int slot) const override {
        if (slot < 0 || static_cast<size_t>(slot) >= sums.size()) return ExprValue::Number(0);
        return ExprValue::Number(sums[static_cast<size_t>(slot)]);
    }

    void SetRow(const QString& set, int32_t row) { rows_[LowerAscii(set.toStdString())] = row; }
    int32_t Row(std::string_view set) const {
        auto it = rows_.find(LowerAscii(std::string(set)));
        return it == rows_.end() ? 0 : it->second;
    }

    int page = 0;
    int totalPages = 0;
    std::vector<double> sums;  // the value of each aggregate slot so far

private:
    const TReportBase& report_;
    std::map<std::string, int32_t> rows_;
};

// How a piece keeps with the piece printed after it.
enum class Keep {
    None,    // a page may end after it
    Weak,    // together with what follows when that chain fits a page, else a page may end here
    Strong,  // never the last on its page, unless its chain of strong keeps is taller than a page
};

struct Piece {
    double height = 0;
    std::vector<PreparedItem> items;  // x on the page, y from the piece's top
    std::vector<bool> fullHeight;     // the item spans the band's height and grows with it
    // A data band's row: what it adds to the page totals, counted on the page where
    // the row starts.
    std::vector<std::pair<size_t, double>> adds;
};

bool AsBool(const ExprValue& v) {
    switch (v.kind) {
        case ExprValue::Kind::Bool: return v.boolean;
        case ExprValue::Kind::Number: return v.number != 0;
        case ExprValue::Kind::Text: return v.text == "True" || v.text == "true";
    }
    return false;
}

// Text layouts of one report, by text, font, width, wrapping and alignment: a layout
// never changes once made, so equal texts (the repeated units, kinds and names of a
// long bill, and every text again in the second pass) are laid out once.
class TextLayoutCache {
public:
    struct Entry {
        std::shared_ptr<QTextLayout> layout;
        std::shared_ptr<std::vector<TextLine>> lines;
        double width = 0;  // mm, of the widest line
    };
    // What an object's texts share in their keys: font, width, wrapping, alignment.
    static QString KeyOf(const QFont& font, double widthMm, bool wrap, Qt::Alignment align) {
        QString key = font.key();
        key += QChar(0x1F);
        key += QString::number(widthMm, 'g', 17);
        key += QChar(wrap ? '1' : '0');
        key += QString::number(static_cast<int>(align & Qt::AlignHorizontal_Mask));
        key += QChar(0x1F);
        return key;
    }
    const Entry& Get(const QString& prefix, const QString& text, const QFont& font, double widthMm, bool wrap,
                     Qt::Alignment align) {
        QString key = prefix + text;
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            Entry e;
            e.layout = LayText(text, font, widthMm, wrap, align);
            e.lines = LinesOf(*e.layout);
            for (int i = 0; i < e.layout->lineCount(); ++i)
                e.width = std::max(e.width, e.layout->lineAt(i).naturalTextWidth() / kDotsPerMm);
            it = entries_.emplace(std::move(key), std::move(e)).first;
        }
        return it->second;
    }
    // A text that may not break, on one line in the largest size, from the font's down
    // to the floor, at which it fits the width; at the floor it may still be wider.
    const Entry& GetWhole(const QString& prefix, const QString& text, const QFont& font, double widthMm,
                          Qt::Alignment align) {
        QString key = prefix;
        key += QChar(0x1E);
        key += text;
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            const double room = widthMm - 2 * kPadX;
            const double size = font.pointSizeF();
            const double floor = std::min(size, std::max(kMinWholePoints, size * kMinWholeShare));
            QFont smaller = font;
            Entry e;
            auto lay = [&] {
                e.layout = LayText(text, smaller, widthMm, false, align);
                e.width = e.layout->lineCount() > 0 ? e.layout->lineAt(0).naturalTextWidth() / kDotsPerMm : 0;
            };
            lay();
            const double ascent = e.layout->lineAt(0).ascent();
            const double height = e.layout->lineAt(0).height();
            // Widths scale with the size, in steps of a measuring dot: the first step
            // scales, the next go down a dot at a time.
            constexpr double kDotPoints = 72 / (kDotsPerMm * 25.4);
            for (int step = 0; step < 8 && e.width > room + kEpsilon && smaller.pointSizeF() > floor; ++step) {
                double next = smaller.pointSizeF() * room / e.width;
                if (step > 0) next = std::min(next, smaller.pointSizeF() - kDotPoints);
                smaller.setPointSizeF(std::max(floor, next));
                lay();
            }
            // The smaller line keeps the line box of the object's size and stands on its
            // baseline, in line with the other texts of the row.
            QTextLine line = e.layout->lineAt(0);
            line.setPosition(QPointF(0, ascent - line.ascent()));
            e.lines = std::make_shared<std::vector<TextLine>>(
                std::vector<TextLine>{{0, height / kDotsPerMm, text}});
            it = entries_.emplace(std::move(key), std::move(e)).first;
        }
        return it->second;
    }

private:
    std::unordered_map<QString, Entry> entries_;
};

class Builder {
public:
    Builder(const ReportTemplate& tpl, const TReportBase& report, int totalPages, TextLayoutCache& texts)
        : tpl_(tpl), ctx_(report), texts_(texts), report_(report) {
        ctx_.totalPages = totalPages;
        const QSizeF size = tpl.page.PageSizeMm();
        pageHeight_ = size.height();
        for (const ReportBand& b : tpl.bands)
            if (b.kind == ReportBand::Kind::PageFooter) footer_ = &b;
        bottom_ = pageHeight_ - tpl.page.marginBottom - (footer_ ? footer_->height : 0);
        out_.page = tpl.page;
        ctx_.sums.assign(tpl.aggregates.size(), 0);
        slotsOf_.resize(tpl.bands.size());
        headersOf_.resize(tpl.bands.size());
        footersOf_.resize(tpl.bands.size());
        continuedOf_.resize(tpl.bands.size());
        for (size_t i = 0; i < tpl.aggregates.size(); ++i) slotsOf_[tpl.aggregates[i].band].push_back(i);
        for (const ReportBand& b : tpl.bands) {
            if (b.kind != ReportBand::Kind::DetailHeader && b.kind != ReportBand::Kind::GroupFooter &&
                b.kind != ReportBand::Kind::Continued)
                continue;
            for (size_t i = 0; i < tpl.bands.size(); ++i) {
                const ReportBand& d = tpl.bands[i];
                const bool data = d.kind == ReportBand::Kind::Master ||
                                  (d.kind == ReportBand::Kind::Detail && b.kind == ReportBand::Kind::DetailHeader);
                if (!data || d.name.compare(b.band, Qt::CaseInsensitive) != 0) continue;
                (b.kind == ReportBand::Kind::DetailHeader ? headersOf_
                 : b.kind == ReportBand::Kind::Continued  ? continuedOf_
                                                          : footersOf_)[i]
                    .push_back(&b);
                break;
            }
        }
    }

    PreparedReport Run() {
        NewPage();
        for (const ReportBand& b : tpl_.bands)
            if (b.kind == ReportBand::Kind::Title) Emit(Make(b, tpl_.page.marginLeft));
        titleDone_ = true;
        PlaceColumnHeader();
        for (const ReportBand& b : tpl_.bands)
            if (b.kind == ReportBand::Kind::Master) RunMaster(b);
        for (const ReportBand& b : tpl_.bands)
            if (b.kind == ReportBand::Kind::Summary) Emit(Make(b, tpl_.page.marginLeft));
        PlaceHeld();
        FinishPage();
        return std::move(out_);
    }

private:
    void RunMaster(const ReportBand& band) {
        const MemDataSet* ds = report_.FindDataSet(band.dataset.toStdString());
        if (ds == nullptr) return;
        // The detail bands of this master, each with its rows indexed by "PID".
        struct Detail {
            const ReportBand* band;
            const MemDataSet* set;
            std::map<std::string, std::vector<int32_t>> byParent;
        };
        std::vector<Detail> details;
        for (const ReportBand& d : tpl_.bands) {
            if (d.kind != ReportBand::Kind::Detail || d.master.compare(band.name, Qt::CaseInsensitive) != 0) continue;
            const MemDataSet* set = report_.FindDataSet(d.dataset.toStdString());
            if (set == nullptr) continue;
            Detail detail{&d, set, {}};
            const int32_t pid = set->FieldIndex("PID");
            if (pid >= 0)
                for (int32_t r = 0; r < set->RecordCount(); ++r) detail.byParent[set->AsText(r, pid)].push_back(r);
            details.push_back(std::move(detail));
        }
        const int32_t id = ds->FieldIndex("ID");
        const size_t active = active_.size();
        // The rows that print; the last one (with its details) stays on the page of the
        // band's footer.
        std::vector<int32_t> rows;
        for (int32_t row = 0; row < ds->RecordCount(); ++row) {
            ctx_.SetRow(band.dataset, row);
            if (!band.filter || AsBool(band.filter->Evaluate(ctx_))) rows.push_back(row);
        }
        const bool footed = !footersOf_[Index(band)].empty();
        std::vector<std::vector<int32_t>> detailRows(details.size());  // of the current row, by detail band
        for (size_t n = 0; n < rows.size(); ++n) {
            const int32_t row = rows[n];
            ctx_.SetRow(band.dataset, row);
            size_t printing = 0;  // detail rows under this row
            const std::string key = id < 0 ? std::string() : ds->AsText(row, id);
            for (size_t i = 0; i < details.size(); ++i) {
                const Detail& d = details[i];
                detailRows[i].clear();
                auto it = id < 0 ? d.byParent.end() : d.byParent.find(key);
                if (it == d.byParent.end()) continue;
                for (int32_t r : it->second) {
                    ctx_.SetRow(d.band->dataset, r);
                    if (!d.band->filter || AsBool(d.band->filter->Evaluate(ctx_))) detailRows[i].push_back(r);
                }
                printing += detailRows[i].size();
            }
            // The row stays with its first detail row; a row marked keepWithNext with
            // its details and the row after them; the last row with its details and the
            // band's footer.
            const bool last = footed && n + 1 == rows.size();
            const bool marked = KeepsWithNext(band);
            EmitRow(band, n == 0, marked || last || printing > 0 ? Keep::Strong : Keep::None);
            if (printing == 0) continue;
            // A page on which its details go on says whose they are.
            const size_t underRow = active_.size();
            for (const ReportBand* c : continuedOf_[Index(band)]) active_.push_back({c, &band, row});
            for (size_t i = 0; i < details.size(); ++i) {
                const Detail& d = details[i];
                const size_t underMaster = active_.size();
                for (size_t k = 0; k < detailRows[i].size(); ++k) {
                    ctx_.SetRow(d.band->dataset, detailRows[i][k]);
                    const bool lastDetail = --printing == 0;
                    const Keep keep = KeepsWithNext(*d.band) || (last && lastDetail) ? Keep::Strong
                                      : marked || last                              ? Keep::Weak
                                                                                    : Keep::None;
                    EmitRow(*d.band, k == 0, keep);
                }
                active_.resize(underMaster);  // the detail's header ends with its rows
            }
            active_.resize(underRow);
        }
        active_.resize(active);
        // The footers of the band, with the totals of its rows; then the next group.
        for (const ReportBand* footer : footersOf_[Index(band)]) {
            Emit(Make(*footer, tpl_.page.marginLeft));
            for (size_t i = 0; i < tpl_.aggregates.size(); ++i)
                if (tpl_.aggregates[i].scope == ReportAggregate::Scope::Group && tpl_.aggregates[i].owner == Index(*footer)) ctx_.sums[i] = 0;
        }
    }

    size_t Index(const ReportBand& band) const { return static_cast<size_t>(&band - tpl_.bands.data()); }

    // An object's font and the key its texts are cached under, made once per object.
    struct ObjectFont {
        QFont font;
        QString key;
    };
    const ObjectFont& FontOf(const ReportObject& o) {
        auto it = fonts_.find(&o);
        if (it == fonts_.end()) {
            ObjectFont of;
            of.font = ReportFont(o.font.isEmpty() ? tpl_.page.font : o.font,
                                 o.fontSize > 0 ? o.fontSize : tpl_.page.fontSize, o.bold);
            of.key = TextLayoutCache::KeyOf(of.font, o.rect.width(), o.wrap, o.align);
            it = fonts_.emplace(&o, std::move(of)).first;
        }
        return it->second;
    }


    // Whether the current row of a band stays on the page of what prints after it.
    bool KeepsWithNext(const ReportBand& band) {
        return band.keepWithNext && AsBool(band.keepWithNext->Evaluate(ctx_));
    }

    // A row of a data band; before the first one, the band's headers, kept on the page
    // of that row and repeated at the top of each later page while the band prints.
    // A kept row stays on one page with the piece that follows it.
    void EmitRow(const ReportBand& band, bool first, Keep keep) {
        if (first)
            for (const ReportBand* h : headersOf_[Index(band)]) {
                Emit(Make(*h, tpl_.page.marginLeft), Keep::Strong);
                active_.push_back({h, nullptr, -1});
            }
        Emit(Make(band, tpl_.page.marginLeft), keep);
    }

    // Evaluates a band's objects for the current rows. A data band's row adds to its
    // aggregates before its texts are evaluated, so an aggregate over the band in the
    // row itself counts the row (a running number or total); what it adds to a page's
    // totals waits until the row is placed.
    Piece Make(const ReportBand& band, double originX) {
        Piece piece;
        piece.height = band.height;
        if (band.kind == ReportBand::Kind::Master || band.kind == ReportBand::Kind::Detail)
            for (size_t slot : slotsOf_[Index(band)]) {
                const ReportAggregate& agg = tpl_.aggregates[slot];
                double n = 1;
                if (!agg.call->count) {
                    // A null prints nothing and adds nothing; a number adds as it prints.
                    const ExprValue v = agg.call->Argument(ctx_);
                    if (v.IsNullValue()) continue;
                    n = v.ToNumber();
                    if (agg.decimals >= 0 && std::isfinite(n)) n = ParseNumber(FormatFixed(n, agg.decimals)).value_or(n);
                    if (!std::isfinite(n)) continue;
                }
                if (agg.scope == ReportAggregate::Scope::Page)
                    piece.adds.emplace_back(slot, n);
                else
                    ctx_.sums[slot] += n;
            }
        std::vector<double>& textHeights = textHeights_;
        textHeights.clear();
        piece.items.reserve(band.objects.size());
        piece.fullHeight.reserve(band.objects.size());
        const bool data = band.kind == ReportBand::Kind::Master || band.kind == ReportBand::Kind::Detail;
        const int bandIndex = static_cast<int>(Index(band));
        const int row = data ? ctx_.Row(band.dataset.toStdString()) : -1;
        for (const ReportObject& o : band.objects) {
            PreparedItem item;
            item.band = bandIndex;
            item.row = row;
            item.kind = o.kind;
            item.rect = o.rect.translated(originX, 0);
            item.frame = o.frame;
            item.picture = o.picture;
            double textHeight = 0;
            double textWidth = 0;
            if (o.kind == ReportObject::Kind::Rich && o.rich) {
                item.rich = o.rich;
                item.lines = LayRich(*o.rich, o.rect.width());
            } else if (o.kind == ReportObject::Kind::Text || o.kind == ReportObject::Kind::Rich) {
                const QString s = QString::fromStdString(o.text.Evaluate(ctx_, o.hideNull, o.decimals));
                const ObjectFont& of = FontOf(o);
                const TextLayoutCache::Entry* laid = &texts_.Get(of.key, s, of.font, o.rect.width(), o.wrap, o.align);
                // A number, code or 序号 that does not fit on one line is drawn smaller.
                if ((laid->lines->size() > 1 || laid->width > o.rect.width() - 2 * kPadX + kEpsilon) && Unbreakable(s))
                    laid = &texts_.GetWhole(of.key, s, of.font, o.rect.width(), o.align);
                item.text = laid->layout;
                item.lines = laid->lines;
                textWidth = laid->width;
            }
            if (item.lines) {
                item.lineCount = static_cast<int>(item.lines->size());
                textHeight = LinesHeight(item, 0, item.lineCount);
                if (o.grow) item.rect.setHeight(std::max(o.rect.height(), textHeight + 2 * kPadY));
                // Wider than the box (no wrapping, or one character wider than the box).
                item.clipped = textWidth > o.rect.width() - 2 * kPadX + kEpsilon;
            }
            piece.height = std::max(piece.height, item.rect.bottom());
            piece.fullHeight.push_back(std::abs(o.rect.bottom() - band.height) < kEpsilon);
            piece.items.push_back(std::move(item));
            textHeights.push_back(textHeight);
        }
        Stretch(piece);
        // Vertical alignment within the height each box ends up with (grown, or
        // stretched with its band); a text taller than a box that may not grow is cut.
        for (size_t i = 0; i < piece.items.size(); ++i) {
            PreparedItem& item = piece.items[i];
            if (!item.lines) continue;
            const Qt::Alignment align = band.objects[i].align;
            const double room = item.rect.height() - textHeights[i];
            item.textOffset = kPadY;
            if (room > 0) {
                if (align & Qt::AlignVCenter) item.textOffset = room / 2;
                if (align & Qt::AlignBottom) item.textOffset = std::max(0.0, room - kPadY);
            }
            if (item.textOffset + textHeights[i] > item.rect.height() + kEpsilon) item.clipped = true;
        }
        return piece;
    }

    static void Stretch(Piece& piece) {
        for (size_t i = 0; i < piece.items.size(); ++i)
            if (piece.fullHeight[i]) piece.items[i].rect.setBottom(std::max(piece.items[i].rect.bottom(), piece.height));
    }

    // Cuts a piece at height `at`: what fits stays in first, the rest (lines of text
    // that do not fit, at a line boundary) goes on in the returned piece.
    static Piece Split(Piece& piece, double at, bool force) {
        Piece rest;
        Piece first;
        first.height = at;
        for (size_t i = 0; i < piece.items.size(); ++i) {
            PreparedItem item = piece.items[i];
            const bool full = piece.fullHeight[i];
            if (item.rect.bottom() <= at + kEpsilon) {
                first.items.push_back(item);
                first.fullHeight.push_back(full);
                continue;
            }
            if (item.rect.top() >= at - kEpsilon) {
                item.rect.translate(0, -at);
                rest.items.push_back(item);
                rest.fullHeight.push_back(full);
                continue;
            }
            PreparedItem head = item;
            PreparedItem tail = item;
            head.rect.setBottom(at);
            tail.rect.setTop(0);
            tail.rect.setBottom(item.rect.bottom() - at);
            if (item.lines) {
                int fit = 0;
                while (fit < item.lineCount &&
                       item.rect.top() + item.textOffset + LinesHeight(item, item.firstLine, fit + 1) <=
                           at + kEpsilon)
                    ++fit;
                if (fit == 0 && force && item.lineCount > 0 && item.rect.top() < kEpsilon) fit = 1;
                head.lineCount = fit;
                tail.firstLine = item.firstLine + fit;
                tail.lineCount = item.lineCount - fit;
                tail.textOffset = kPadY;
                const double left = LinesHeight(item, tail.firstLine, tail.lineCount);
                tail.rect.setHeight(tail.lineCount > 0 ? left + 2 * kPadY : 0);
            }
            first.items.push_back(head);
            first.fullHeight.push_back(full);
            rest.items.push_back(tail);
            rest.fullHeight.push_back(full);
        }
        for (const PreparedItem& item : rest.items) rest.height = std::max(rest.height, item.rect.bottom());
        Stretch(rest);
        piece = std::move(first);
        return rest;
    }

    void Place(const Piece& piece) {
        PreparedPage& page = out_.pages.back();
        for (PreparedItem item : piece.items) {
            item.rect.translate(0, y_);
            page.items.push_back(std::move(item));
        }
        y_ += piece.height;
    }

    // Prints a piece where the flow stands. A kept piece waits for the piece after it:
    // together they move to the next page when they do not fit on this one (but fit on
    // a page), so a caption stays with its first row, a total with its last row, a row
    // with its first detail row, and a row marked keepWithNext with the row after it.
    void Emit(Piece piece, Keep keep = Keep::None) {
        if (held_.empty() && keep == Keep::None) {
            Flow(std::move(piece));
            return;
        }
        heldHeight_ += piece.height;
        held_.push_back({std::move(piece), active_, keep});
        if (keep == Keep::None) {
            PlaceHeld();
            return;
        }
        if (heldHeight_ <= PageRoom()) return;
        // A chain taller than a page cannot stay together: what comes before its last
        // weak keep prints now, breaking only there where it can; the rest waits.
        size_t cut = 0;
        for (size_t i = held_.size(); i-- > 0;)
            if (held_[i].keep == Keep::Weak) {
                cut = i + 1;
                break;
            }
        if (cut == 0 || cut == held_.size()) {
            PlaceHeld();
            return;
        }
        PlaceRange(0, cut);
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(cut));
        heldHeight_ = 0;
        for (const Held& h : held_) heldHeight_ += h.piece.height;
        if (heldHeight_ > PageRoom()) PlaceHeld();
    }

    void PlaceHeld() {
        if (held_.empty()) return;
        PlaceRange(0, held_.size());
        held_.clear();
        heldHeight_ = 0;
    }

    // The height a page has for the body below its headers.
    double PageRoom() const { return bottom_ - bodyTop_ + kEpsilon; }

    // Places held pieces [begin, end): together when they fit on a page; otherwise in
    // runs that end at a piece not strongly kept, each run together where it fits.
    void PlaceRange(size_t begin, size_t end) {
        double total = 0;
        for (size_t i = begin; i < end; ++i) total += held_[i].piece.height;
        if (total <= PageRoom()) {
            PlaceRun(begin, end, total);
            return;
        }
        for (size_t i = begin; i < end;) {
            size_t j = i;
            double height = 0;
            do {
                height += held_[j].piece.height;
                ++j;
            } while (j < end && held_[j - 1].keep == Keep::Strong);
            PlaceRun(i, j, height);
            i = j;
        }
    }

    // Places held pieces [begin, end) of that height, on the next page when they do not
    // fit on this one but fit on a page; each with the headers that a break before it
    // repeats.
    void PlaceRun(size_t begin, size_t end, double height) {
        const std::vector<Repeat> now = active_;
        if (y_ + height > bottom_ + kEpsilon && y_ > bodyTop_ + kEpsilon && height <= PageRoom()) {
            active_ = held_[begin].active;
            NewPage();
        }
        for (size_t i = begin; i < end; ++i) {
            active_ = std::move(held_[i].active);
            Flow(std::move(held_[i].piece));
        }
        active_ = now;
    }

    void Flow(Piece piece) {
        // A band that fits on a page of its own moves to the next page; a taller one
        // (a long name) starts here and breaks at a line boundary.
        const bool fitsAPage = piece.height <= bottom_ - bodyTop_ + kEpsilon;
        if (y_ + piece.height > bottom_ + kEpsilon && y_ > bodyTop_ + kEpsilon && fitsAPage) NewPage();
        for (const auto& [slot, value] : piece.adds) ctx_.sums[slot] += value;
        piece.adds.clear();
        while (y_ + piece.height > bottom_ + kEpsilon) {
            // Headers that fill the whole page leave no room: the band overflows the
            // page (and is clipped when drawn) rather than moving on for ever.
            if (bottom_ - y_ <= kEpsilon) break;
            const bool fresh = y_ <= bodyTop_ + kEpsilon;
            Piece rest = Split(piece, bottom_ - y_, fresh);
            Place(piece);
            if (rest.items.empty() || rest.height <= kEpsilon) return;
            NewPage();
            piece = std::move(rest);
        }
        Place(piece);
    }

    void PlaceColumnHeader() {
        for (const ReportBand& b : tpl_.bands)
            if (b.kind == ReportBand::Kind::ColumnHeader) Place(Make(b, tpl_.page.marginLeft));
        bodyTop_ = y_;
    }

    void NewPage() {
        if (!out_.pages.empty()) FinishPage();
        out_.pages.emplace_back();
        ctx_.page = static_cast<int>(out_.pages.size());
        // The overlay lies under everything, placed on the paper itself.
        y_ = 0;
        for (const ReportBand& b : tpl_.bands)
            if (b.kind == ReportBand::Kind::Overlay) {
                Place(Make(b, 0));
                y_ = 0;
            }
        y_ = tpl_.page.marginTop;
        for (const ReportBand& b : tpl_.bands)
            if (b.kind == ReportBand::Kind::PageHeader) Place(Make(b, tpl_.page.marginLeft));
        bodyTop_ = y_;
        if (titleDone_) PlaceColumnHeader();
        // The headers of the data bands still printing, in the order they began; the
        // continued band of a row whose details go on, made over that row.
        for (const Repeat& r : active_) {
            if (r.master == nullptr) {
                Place(Make(*r.band, tpl_.page.marginLeft));
                continue;
            }
            const std::string set = r.master->dataset.toStdString();
            const int32_t current = ctx_.Row(set);
            ctx_.SetRow(r.master->dataset, r.row);
            Place(Make(*r.band, tpl_.page.marginLeft));
            ctx_.SetRow(r.master->dataset, current);
        }
        bodyTop_ = y_;
        // Page totals start again on every page.
        for (size_t i = 0; i < tpl_.aggregates.size(); ++i)
            if (tpl_.aggregates[i].scope == ReportAggregate::Scope::Page) ctx_.sums[i] = 0;
    }

    void FinishPage() {
        if (footer_ == nullptr) return;
        y_ = pageHeight_ - tpl_.page.marginBottom - footer_->height;
        Place(Make(*footer_, tpl_.page.marginLeft));
    }

    const ReportTemplate& tpl_;
    DataContext ctx_;
    TextLayoutCache& texts_;
    const TReportBase& report_;
    const ReportBand* footer_ = nullptr;
    PreparedReport out_;
    double pageHeight_ = 0;
    double bottom_ = 0;
    double y_ = 0;
    double bodyTop_ = 0;
    bool titleDone_ = false;
    std::vector<std::vector<size_t>> slotsOf_;                   // by band: its aggregate slots
    std::vector<std::vector<const ReportBand*>> headersOf_;      // by data band: its headers
    std::vector<std::vector<const ReportBand*>> footersOf_;      // by master band: its footers
    std::vector<std::vector<const ReportBand*>> continuedOf_;    // by master band: its continued bands
    // A band repeated at the top of a new page: a data band's header, or the continued
    // band of a master row (master and row set) whose details go on.
    struct Repeat {
        const ReportBand* band;
        const ReportBand* master;
        int32_t row;
    };
    std::vector<Repeat> active_;  // in the order they began
    // Pieces that wait for the piece after them, each with the headers that a page
    // break before it repeats and how it keeps with the piece after it.
    struct Held {
        Piece piece;
        std::vector<Repeat> active;
        Keep keep;
    };
    std::vector<Held> held_;
    double heldHeight_ = 0;
    std::vector<double> textHeights_;  // Make's scratch: the text height of each object
    std::unordered_map<const ReportObject*, ObjectFont> fonts_;
};

}  // namespace

QFont ReportFont(const QString& family, double points, bool bold) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Without shaping, Qt writes every glyph of a Latin run with its own text in the
    // PDF; shaped runs lose the digits after letters ("m3", "JX1001") to text search
    // and copying.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QStringList PreparedPage::Texts() const {
    QStringList out;
    for (const PreparedItem& item : items) {
        if (!item.lines) continue;
        QStringList lines;
        for (int i = item.firstLine; i < item.firstLine + item.lineCount; ++i)
            lines << (*item.lines)[static_cast<size_t>(i)].text;
        out << lines.join(QChar('\n'));
    }
    return out;
}

PreparedReport LayoutReport(const ReportTemplate& tpl, const TReportBase& report) {
    // First pass: the number of pages; second: the pages, with TotalPages known.
    TextLayoutCache texts;
    const int total = static_cast<int>(Builder(tpl, report, 0, texts).Run().pages.size());
    return Builder(tpl, report, total, texts).Run();
}

namespace {

// Whether lines first .. first + count - 1 of a layout, drawn at origin, lie inside r.
bool LinesInside(const QTextLayout& layout, int first, int count, QPointF origin, const QRectF& r) {
    for (int i = first; i < first + count; ++i) {
        if (!r.contains(layout.lineAt(i).naturalTextRect().translated(origin))) return false;
    }
    return true;
}

}  // namespace

void DrawPage(QPainter& painter, const PreparedPage& page, double dotsPerMm) {
    painter.save();
    const double scale = dotsPerMm / kDotsPerMm;
    painter.scale(scale, scale);
    auto dots = [](const QRectF& mm) {
        return QRectF(mm.x() * kDotsPerMm, mm.y() * kDotsPerMm, mm.width() * kDotsPerMm, mm.height() * kDotsPerMm);
    };
    for (const PreparedItem& item : page.items) {
        const QRectF r = dots(item.rect);
        switch (item.kind) {
            case ReportObject::Kind::Picture:
                if (item.picture && !item.picture->isNull()) painter.drawImage(r, *item.picture);
                break;
            case ReportObject::Kind::Line:
                painter.setPen(QPen(Qt::black, 2));
                painter.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ReportObject::Kind::Text:
            case ReportObject::Kind::Rich:
                if (item.lines && item.lineCount > 0 && !(item.lineCount == 1 && item.text &&
                                                          (*item.lines)[static_cast<size_t>(item.firstLine)].text.isEmpty())) {
                    const TextLine& first = (*item.lines)[static_cast<size_t>(item.firstLine)];
                    const TextLine& last = (*item.lines)[static_cast<size_t>(item.firstLine + item.lineCount - 1)];
                    const double top = first.top * kDotsPerMm;
                    const QPointF origin(r.left() + kPadX * kDotsPerMm, r.top() + item.textOffset * kDotsPerMm - top);
                    if (item.text && LinesInside(*item.text, item.firstLine, item.lineCount, origin, r)) {
                        // Most cells: the text lies inside its rectangle and needs no
                        // clipping, which would add a clip path per cell to the output.
                        painter.setPen(Qt::black);
                        for (int i = item.firstLine; i < item.firstLine + item.lineCount; ++i)
                            item.text->lineAt(i).draw(&painter, origin);
                        break;
                    }
                    painter.save();
                    painter.setClipRect(r);
                    painter.setPen(Qt::black);
                    if (item.text) {
                        for (int i = item.firstLine; i < item.firstLine + item.lineCount; ++i)
                            item.text->lineAt(i).draw(&painter, origin);
                    } else if (item.rich) {
                        // The lines of this page only: the document clipped to them.
                        painter.translate(origin);
                        const QRectF slice(0, top, r.width(), (last.bottom - first.top) * kDotsPerMm);
                        painter.setClipRect(slice, Qt::IntersectClip);
                        item.rich->drawContents(&painter, slice);
                    }
                    painter.restore();
                }
                break;
        }
        if (!item.frame.isEmpty()) {
            painter.setPen(QPen(Qt::black, 1.5));
            if (item.frame.size() == 4 && item.frame.contains('l') && item.frame.contains('t') &&
                item.frame.contains('r') && item.frame.contains('b')) {
                // A whole frame: one path in the output instead of four.
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
                continue;
            }
            if (item.frame.contains('l')) painter.drawLine(r.topLeft(), r.bottomLeft());
            if (item.frame.contains('t')) painter.drawLine(r.topLeft(), r.topRight());
            if (item.frame.contains('r')) painter.drawLine(r.topRight(), r.bottomRight());
            if (item.frame.contains('b')) painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    painter.restore();
}

}  // namespace tovk
