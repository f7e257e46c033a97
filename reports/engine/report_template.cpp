/*
 * Turns the XML text of a report template into page settings, bands with their objects, and
 * aggregates bound to bands by index. Parse first streams through the elements and checks what can
 * be judged on the spot, then goes over the finished band list for references between bands, since
 * a band may name one further down. A failed check leaves by TemplateError, so a caller gets a
 * complete template or none. Load feeds a file into Parse, and the lookups at the end work on the
 * bands that Parse filled.
 */
#include "reports/engine/report_template.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>
#include <cmath>

namespace tovk {

namespace {

// Width and height in millimetres, upright. PageSizeMm swaps the two for landscape, so an entry
// here must stay in portrait form.
struct Paper {
    const char* name;
    double w, h;
};
constexpr Paper kPapers[] = {{"A4", 210, 297}, {"A3", 297, 420}, {"A5", 148, 210}, {"B5", 176, 250}, {"Letter", 215.9, 279.4}};

// Reports the line the reader has reached, so call it before reading further. Being noreturn, it
// lets callers dereference a checked value or end a function right after it.
[[noreturn]] void Fail(const QXmlStreamReader& xml, const std::string& reason) {
    throw TemplateError(static_cast<int>(xml.lineNumber()), reason);
}

// A length, position or size: a finite number from 0 to max. NaN, infinities and
// numbers beyond the bound are refused, never converted.
double Number(const QXmlStreamReader& xml, const QString& text, const char* what, double max = kMaxTemplateLength) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);  // QString::toDouble is locale-free
    if (!ok || !std::isfinite(v) || v < 0) Fail(xml, std::string(what) + "不是有效的数值：" + text.toStdString());
    if (v > max) Fail(xml, std::string(what) + "超出范围（最大" + QString::number(max).toStdString() + "）：" + text.toStdString());
    return v;
}

// A whole number from min to max, written as one ("2.5", "1e3" and values beyond int
// are refused).
int Integer(const QXmlStreamReader& xml, const QString& text, const char* what, int min, int max) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) Fail(xml, std::string(what) + "应为整数：" + text.toStdString());
    if (v < min || v > max)
        Fail(xml, std::string(what) + "应在" + std::to_string(min) + "到" + std::to_string(max) + "之间：" +
                      text.toStdString());
    return v;
}

// Splits at spaces and drops empty parts, so "10  10 10 10" still gives four numbers. An absent
// attribute arrives as an empty text, yields no parts and fails the count, which makes the
// attribute required wherever this is called unconditionally.
std::vector<double> Numbers(const QXmlStreamReader& xml, const QString& text, size_t count, const char* what) {
    const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
    if (static_cast<size_t>(parts.size()) != count)
        Fail(xml, std::string(what) + "应有" + std::to_string(count) + "个数值：" + text.toStdString());
    std::vector<double> v;
    for (const QString& p : parts) v.push_back(Number(xml, p, what));
    return v;
}

// An absent attribute reads as an empty text and so as false; a flag that defaults to true has to
// test hasAttribute first. The match is case-sensitive: "True" is refused.
bool Flag(const QXmlStreamReader& xml, const QString& text, const char* what) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0" || text.isEmpty()) return false;
    Fail(xml, std::string(what) + "应为 true 或 false：" + text.toStdString());
}

// Adds key to the set; false when it was there.
bool Insert(QSet<QString>& set, const QString& key) {
    // The insert does not say whether the key was new, so the size before and after tells it.
    const qsizetype before = set.size();
    set.insert(key);
    return set.size() != before;
}

// Matches the exact spelling, case included. An unknown or absent kind gives nullopt, which Parse
// turns into an error with the line.
std::optional<ReportBand::Kind> BandKind(const QString& s) {
    static const std::pair<const char*, ReportBand::Kind> kKinds[] = {
        {"overlay", ReportBand::Kind::Overlay},         {"pageHeader", ReportBand::Kind::PageHeader},
        {"title", ReportBand::Kind::Title},             {"columnHeader", ReportBand::Kind::ColumnHeader},
        {"master", ReportBand::Kind::Master},           {"detail", ReportBand::Kind::Detail},
        {"detailHeader", ReportBand::Kind::DetailHeader}, {"continued", ReportBand::Kind::Continued},
        {"groupFooter", ReportBand::Kind::GroupFooter},
        {"summary", ReportBand::Kind::Summary},         {"pageFooter", ReportBand::Kind::PageFooter}};
    for (const auto& [name, kind] : kKinds)
        if (s == QLatin1String(name)) return kind;
    return std::nullopt;
}

// Expects the reader on the object's start tag and leaves it on the matching end tag, because
// readElementText consumes the content. The band loop in Parse depends on this to find the next
// object.
ReportObject ReadObject(QXmlStreamReader& xml, ReportObject::Kind kind) {
    ReportObject o;
    o.kind = kind;
    const auto a = xml.attributes();
    o.name = a.value("name").toString();
    // Left, top, width and height, in that order: "10 5 40 6" starts at 10, 5 and has its right
    // edge at 50. The rect is required, and negative values are refused by Number.
    const auto r = Numbers(xml, a.value("rect").toString(), 4, "rect");
    o.rect = QRectF(r[0], r[1], r[2], r[3]);
    o.frame = a.value("frame").toString();
    // The letters may come in any order and may repeat; an empty frame passes, as there is nothing
    // to check.
    for (QChar c : o.frame)
        if (!QString("ltrb").contains(c)) Fail(xml, "frame 只能含 l t r b：" + o.frame.toStdString());
    const QString align = a.value("align").toString();
    Qt::Alignment h = Qt::AlignLeft;
    if (align == "center")
        h = Qt::AlignHCenter;
    else if (align == "right")
        h = Qt::AlignRight;
    else if (!align.isEmpty() && align != "left")
        Fail(xml, "align 应为 left、center 或 right：" + align.toStdString());
    const QString valign = a.value("valign").toString();
    Qt::Alignment v = Qt::AlignTop;
    if (valign == "center")
        v = Qt::AlignVCenter;
    else if (valign == "bottom")
        v = Qt::AlignBottom;
    else if (!valign.isEmpty() && valign != "top")
        Fail(xml, "valign 应为 top、center 或 bottom：" + valign.toStdString());
    // One horizontal and one vertical flag are set by now; without attributes that is left and
    // top.
    o.align = h | v;
    o.font = a.value("font").toString();
    if (a.hasAttribute("size")) o.fontSize = Number(xml, a.value("size").toString(), "size", 1000);
    o.bold = Flag(xml, a.value("bold").toString(), "bold");
    // Wrapping is on unless the template turns it off, unlike bold and grow. An attribute that is
    // present but empty still counts as false.
    o.wrap = !a.hasAttribute("wrap") || Flag(xml, a.value("wrap").toString(), "wrap");
    o.grow = Flag(xml, a.value("grow").toString(), "grow");
    if (a.hasAttribute("decimals")) o.decimals = Integer(xml, a.value("decimals").toString(), "decimals", 0, 15);
    const QString hide = a.value("hide").toString();
    if (hide == "null")
        o.hideNull = true;
    else if (!hide.isEmpty())
        Fail(xml, "hide 只能为 null：" + hide.toStdString());
    // Taken before the content is read, since reading moves the reader on to the end tag. An
    // expression error in a text of several lines is thus reported where the object starts.
    const int line = static_cast<int>(xml.lineNumber());
    // A child element inside the object makes the reader raise an error, which the next check
    // turns into a TemplateError.
    o.source = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).toStdString();
    if (xml.hasError()) Fail(xml, xml.errorString().toStdString());
    // Pictures and lines keep their content just as source; it is not parsed for expressions.
    if (kind == ReportObject::Kind::Text || kind == ReportObject::Kind::Rich) {
        try {
            o.text = TemplateText::Parse(o.source);
        } catch (const ExpressionError& e) {
            // ExpressionError knows nothing of the template, so it is rethrown with the object's
            // line added.
            throw TemplateError(line, e.what());
        }
    }
    return o;
}

}  // namespace

// Takes a paper name in any case or a "WxH" text: "100x150" gives 100 by 150, and 150 by 100 in
// landscape. Anything else falls back to A4. The numbers are not checked here; for a parsed
// template Parse has done that.
QSizeF PageSetup::PageSizeMm() const {
    QSizeF size(210, 297);
    bool found = false;
    for (const Paper& p : kPapers) {
        if (paper.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
            size = QSizeF(p.w, p.h);
            found = true;
        }
    }
    if (!found) {
        const QStringList wh = paper.split('x');
        if (wh.size() == 2) size = QSizeF(wh[0].toDouble(), wh[1].toDouble());
    }
    return landscape ? size.transposed() : size;
}

ReportTemplate ReportTemplate::Parse(const QByteArray& text) {
    ReportTemplate t;
    if (text.size() > kMaxReportTemplateBytes)
        throw TemplateError(0, "模板文件过大（超过" + std::to_string(kMaxReportTemplateBytes / (1024 * 1024)) + "MB）");
    std::vector<int> lines;  // the line of each band, for the checks after reading
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement()) Fail(xml, xml.hasError() ? xml.errorString().toStdString() : "空的模板");
    if (xml.name() != QLatin1String("report")) Fail(xml, "根元素应为 report");
    // An absent version reads as empty and is refused too.
    if (xml.attributes().value("version") != QLatin1String("1")) Fail(xml, "不支持的模板版本");
    bool pageSeen = false;
    // The loop ends both at the closing report tag and on a reader error; the hasError check after
    // it tells the two apart.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("page")) {
            if (pageSeen) Fail(xml, "page 只能有一个");
            pageSeen = true;
            const auto a = xml.attributes();
            PageSetup& p = t.page;
            if (a.hasAttribute("paper")) p.paper = a.value("paper").toString();
            // Accepts what PageSizeMm can turn into a size, so the two must change together.
            // "100x150" passes; "100x", "100x0" and "100x150x2" are refused. Without a paper
            // attribute the default of PageSetup goes through the same test.
            const bool known = [&] {
                for (const Paper& k : kPapers)
                    if (p.paper.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) return true;
                const QStringList wh = p.paper.split('x');
                if (wh.size() != 2) return false;
                bool ok1 = false, ok2 = false;
                const double w = wh[0].toDouble(&ok1), h = wh[1].toDouble(&ok2);
                return ok1 && ok2 && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 &&
                       w <= kMaxTemplateLength && h <= kMaxTemplateLength;
            }();
            if (!known) Fail(xml, "未知的纸张：" + p.paper.toStdString());
            const QString orientation = a.value("orientation").toString();
            if (orientation == "landscape")
                p.landscape = true;
            else if (!orientation.isEmpty() && orientation != "portrait")
                Fail(xml, "orientation 应为 portrait 或 landscape");
            if (a.hasAttribute("margins")) {
                // The order is left, top, right, bottom: "10 15 10 20" leaves 15 at the top and 20
                // at the bottom.
                const auto m = Numbers(xml, a.value("margins").toString(), 4, "margins");
                p.marginLeft = m[0];
                p.marginTop = m[1];
                p.marginRight = m[2];
                p.marginBottom = m[3];
            }
            if (a.hasAttribute("printer")) p.printer = a.value("printer").toString();
            if (a.hasAttribute("copies"))
                p.copies = Integer(xml, a.value("copies").toString(), "copies", 1, kMaxTemplateCopies);
            if (a.hasAttribute("font")) p.font = a.value("font").toString();
            if (a.hasAttribute("size")) p.fontSize = Number(xml, a.value("size").toString(), "size", 1000);
            // Moves the reader to the end tag of page. Without it the next readNextStartElement
            // would stop at that tag and return false, ending the loop before the bands that
            // follow.
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("band")) {
            ReportBand b;
            const auto a = xml.attributes();
            const auto kind = BandKind(a.value("kind").toString());
            if (!kind) Fail(xml, "未知的区域类型：" + a.value("kind").toString().toStdString());
            b.kind = *kind;
            b.name = a.value("name").toString();
            b.dataset = a.value("dataset").toString();
            b.master = a.value("master").toString();
            b.band = a.value("band").toString();
            b.height = a.hasAttribute("height") ? Number(xml, a.value("height").toString(), "height") : 0;
            const bool data = b.kind == ReportBand::Kind::Master || b.kind == ReportBand::Kind::Detail;
            if (data && b.dataset.isEmpty()) Fail(xml, "数据区域缺少 dataset");
            if (b.kind == ReportBand::Kind::Detail && b.master.isEmpty()) Fail(xml, "明细区域缺少 master");
            // These kinds are tied to another band by its name. Just the presence of the name is
            // checked here, as the named band may come later; the pass after reading looks it up.
            if ((b.kind == ReportBand::Kind::DetailHeader || b.kind == ReportBand::Kind::Continued ||
                 b.kind == ReportBand::Kind::GroupFooter) &&
                b.band.isEmpty())
                Fail(xml, "区域缺少 band");
            if (a.hasAttribute("filter")) {
                b.filterSource = a.value("filter").toString().toStdString();
                try {
                    b.filter = Expression::Parse(b.filterSource);
                } catch (const ExpressionError& e) {
                    Fail(xml, e.what());
                }
                // Aggregates get their slot from the pass over the objects' texts below, so one in
                // a filter would stay unbound.
                if (!b.filter->Aggregates().empty()) Fail(xml, "筛选条件中不能使用汇总函数");
            }
            if (a.hasAttribute("keepWithNext")) {
                if (!data) Fail(xml, "keepWithNext 只能用于数据区域");
                try {
                    b.keepWithNext = Expression::Parse(a.value("keepWithNext").toString().toStdString());
                } catch (const ExpressionError& e) {
                    Fail(xml, e.what());
                }
                if (!b.keepWithNext->Aggregates().empty()) Fail(xml, "keepWithNext 中不能使用汇总函数");
            }
            // Recorded before the objects move the reader on, and pushed once for each band, so
            // that lines[i] belongs to t.bands[i].
            lines.push_back(static_cast<int>(xml.lineNumber()));
            // Ends at the band's end tag or on a reader error. In the second case the half-read
            // band is still added, but the error check after the outer loop throws the whole
            // template away.
            while (xml.readNextStartElement()) {
                const auto name = xml.name();
                if (name == QLatin1String("text"))
                    b.objects.push_back(ReadObject(xml, ReportObject::Kind::Text));
                else if (name == QLatin1String("rich"))
                    b.objects.push_back(ReadObject(xml, ReportObject::Kind::Rich));
                else if (name == QLatin1String("picture"))
                    b.objects.push_back(ReadObject(xml, ReportObject::Kind::Picture));
                else if (name == QLatin1String("line"))
                    b.objects.push_back(ReadObject(xml, ReportObject::Kind::Line));
                else
                    Fail(xml, "未知的对象：" + name.toString().toStdString());
            }
            t.bands.push_back(std::move(b));
        } else {
            Fail(xml, "未知的元素：" + xml.name().toString().toStdString());
        }
    }
    if (xml.hasError()) Fail(xml, xml.errorString().toStdString());

    // Names are unique without regard to case; details name an earlier master band.
    // Names are looked up case-folded in hashes, so the checks take one pass each.
    QHash<QString, size_t> firstData, firstMaster;  // the first data (master) band of a name
    std::optional<size_t> anyMaster;
    for (size_t i = 0; i < t.bands.size(); ++i) {
        const ReportBand& m = t.bands[i];
        // Stands before the name test, so a master band without a name can also serve as the
        // default for aggregates.
        if (m.kind == ReportBand::Kind::Master && !anyMaster) anyMaster = i;
        if (m.name.isEmpty() || (m.kind != ReportBand::Kind::Master && m.kind != ReportBand::Kind::Detail)) continue;
        const QString key = m.name.toCaseFolded();
        // QHash::insert would replace an earlier entry, so the test keeps the first band in file
        // order.
        if (!firstData.contains(key)) firstData.insert(key, i);
        if (m.kind == ReportBand::Kind::Master && !firstMaster.contains(key)) firstMaster.insert(key, i);
    }
    // Gives an index into t.bands. An empty name finds nothing, because unnamed bands were not
    // entered above.
    auto dataBand = [&](const QString& name, bool masterOnly) -> std::optional<size_t> {
        const QHash<QString, size_t>& bands = masterOnly ? firstMaster : firstData;
        const auto it = bands.constFind(name.toCaseFolded());
        if (it == bands.constEnd()) return std::nullopt;
        return it.value();
    };
    for (size_t i = 0; i < t.bands.size(); ++i) {
        ReportBand& b = t.bands[i];
        const int line = lines[i];
        // A detail header may belong to a master or a detail band, while group footers and
        // continued rows need a master band.
        if (b.kind == ReportBand::Kind::DetailHeader && !dataBand(b.band, false))
            throw TemplateError(line, "明细表头的数据区域不存在：" + b.band.toStdString());
        if (b.kind == ReportBand::Kind::GroupFooter && !dataBand(b.band, true))
            throw TemplateError(line, "分组页脚的主区域不存在：" + b.band.toStdString());
        if (b.kind == ReportBand::Kind::Continued && !dataBand(b.band, true))
            throw TemplateError(line, "续页行的主区域不存在：" + b.band.toStdString());
        // Aggregates: the band whose rows they count, and what they count over.
        for (ReportObject& o : b.objects) {
            for (AggregateCall* call : o.text.Aggregates()) {
                ReportAggregate agg;
                agg.call = call;
                agg.decimals = o.decimals;
                // A group footer counts over its group and a page footer over its page; an
                // aggregate in another band covers the whole report.
                agg.scope = b.kind == ReportBand::Kind::GroupFooter ? ReportAggregate::Scope::Group
                            : b.kind == ReportBand::Kind::PageFooter ? ReportAggregate::Scope::Page
                                                                      : ReportAggregate::Scope::Report;
                QString name = QString::fromStdString(call->band);
                // A band named in the call comes first. Without one, a group footer or detail
                // header uses the band it belongs to, and other bands use the first master band of
                // the template.
                if (name.isEmpty() && (b.kind == ReportBand::Kind::GroupFooter || b.kind == ReportBand::Kind::DetailHeader))
                    name = b.band;
                std::optional<size_t> target;
                if (!name.isEmpty()) {
                    target = dataBand(name, false);
                    if (!target) throw TemplateError(line, "汇总函数的数据区域不存在：" + name.toStdString());
                } else {
                    target = anyMaster;
                    if (!target) throw TemplateError(line, "汇总函数没有可汇总的数据区域");
                }
                if (agg.scope == ReportAggregate::Scope::Group) {
                    // A group footer sums its master band or a detail band under it.
                    const ReportBand& d = t.bands[*target];
                    // Looking one level up is enough, since the master of a detail must itself be
                    // a master band. For a footer of "Orders", a detail with master "orders" is
                    // accepted and a detail of another master is refused.
                    const bool own = d.name.compare(b.band, Qt::CaseInsensitive) == 0 ||
                                     (d.kind == ReportBand::Kind::Detail && d.master.compare(b.band, Qt::CaseInsensitive) == 0);
                    if (!own) throw TemplateError(line, "分组页脚只能汇总其主区域的数据：" + name.toStdString());
                }
                agg.band = *target;
                agg.owner = i;
                // The size before push_back is the index the entry is about to get, so the first
                // call has slot 0. It is written into the parsed text itself and links the call to
                // its entry in t.aggregates.
                call->slot = static_cast<int>(t.aggregates.size());
                t.aggregates.push_back(agg);
            }
        }
    }
    // Object names are unique across all bands, not just within one, which lets FindObject stop at
    // its first match. Unnamed objects are exempt.
    QSet<QString> names;
    for (size_t i = 0; i < t.bands.size(); ++i) {
        const ReportBand& b = t.bands[i];
        for (const ReportObject& o : b.objects) {
            if (o.name.isEmpty()) continue;
            if (!Insert(names, o.name.toCaseFolded())) throw TemplateError(0, "对象名称重复：" + o.name.toStdString());
        }
        if (b.kind == ReportBand::Kind::Detail) {
            const auto master = dataBand(b.master, true);
            // The master must stand before its detail: with the master at index 2, a detail at 3
            // passes and one at 1 is refused.
            if (!master || *master >= i) throw TemplateError(0, "明细区域的主区域不存在：" + b.master.toStdString());
        }
    }
    return t;
}

ReportTemplate ReportTemplate::Load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw TemplateError(0, "无法读取文件");
    // One byte above the limit is enough for Parse to see that the file is too large, without
    // reading the rest. A failed read gives an empty array, which Parse refuses as well.
    return Parse(f.read(kMaxReportTemplateBytes + 1));
}

// A page without bands. The text has to satisfy Parse, so a change to the accepted version or page
// attributes must be followed here.
QByteArray ReportTemplate::NewTemplateText() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<report version=\"1\">\n"
           "  <page paper=\"A4\" orientation=\"portrait\" margins=\"10 10 10 10\" printer=\"Default\" copies=\"1\""
           " font=\"Arial\" size=\"10\"/>\n"
           "</report>\n";
}

// The pointer leads into bands and is good until the bands or their objects are added to, removed
// or moved. An empty name matches the first unnamed object.
ReportObject* ReportTemplate::FindObject(const QString& name) {
    for (ReportBand& b : bands)
        for (ReportObject& o : b.objects)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0) return &o;
    return nullptr;
}

// Lists pairs of data set and field in band order, duplicates included. Besides the fields used in
// expressions it adds the PID and ID fields that link details to masters, which no text has to
// mention.
std::vector<std::pair<std::string, std::string>> ReportTemplate::Fields() const {
    std::vector<std::pair<std::string, std::string>> out;
    // The data sets of the master bands of each name, in band order.
    QHash<QString, std::vector<const QString*>> masters;
    // Collected ahead of the main loop to spare a search through the bands for each detail. The
    // pointers lead into bands, which this method leaves unchanged.
    for (const ReportBand& m : bands)
        if (m.kind == ReportBand::Kind::Master) masters[m.name.toCaseFolded()].push_back(&m.dataset);
    for (const ReportBand& b : bands) {
        if (b.filter)
            for (auto& f : b.filter->Fields()) out.push_back(std::move(f));
        if (b.keepWithNext)
            for (auto& f : b.keepWithNext->Fields()) out.push_back(std::move(f));
        if (b.kind == ReportBand::Kind::Detail) {
            // For a detail on "Items" whose master band reads "Orders", this adds Items.PID and
            // Orders.ID. If several master bands share the name, the ID of each one's data set is
            // added.
            out.emplace_back(b.dataset.toStdString(), "PID");
            const auto it = masters.constFind(b.master.toCaseFolded());
            if (it != masters.constEnd())
                for (const QString* dataset : it.value()) out.emplace_back(dataset->toStdString(), "ID");
        }
        for (const ReportObject& o : b.objects)
            for (auto& f : o.text.Fields()) out.push_back(std::move(f));
    }
    return out;
}

// One entry for each band with a dataset attribute, whatever its kind, so a data set used by two
// bands appears twice.
std::vector<QString> ReportTemplate::DataSetNames() const {
    std::vector<QString> out;
    for (const ReportBand& b : bands)
        if (!b.dataset.isEmpty()) out.push_back(b.dataset);
    return out;
}

}  // namespace tovk
