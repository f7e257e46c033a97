// .xlsx (Office Open XML in a zip) through the zip layer, every part in one streaming
// pass of XmlScanner: memory stays near the inflated text, whatever its markup.
#include <algorithm>
#include <cstring>
#include <map>

#include "data/base/gbk.h"
#include "data/base/number.h"
#include "data/base/zip_reader.h"
#include "shell/excel/workbook/number_format.h"
#include "shell/excel/workbook/workbook_readers.h"
#include "shell/excel/workbook/xml_scanner.h"

namespace tovk::workbook_detail {

namespace {

// The local names of an element and its ancestors, from the root.
using ElementPath = std::vector<std::string_view>;

// Calls element(path, attributes) for each start tag of a small part; false when
// the part is malformed.
template <class F>
bool ScanElements(const std::string& xml, F&& element) {
    XmlScanner scan(xml);
    ElementPath path;
    for (;;) {
        switch (scan.Next()) {
        case XmlScanner::Event::Malformed: return false;
        case XmlScanner::Event::EndOfDocument: return true;
        case XmlScanner::Event::Text: break;
        case XmlScanner::Event::StartElement: {
            const std::string_view name = scan.Name();
            const size_t colon = name.rfind(':');
            path.push_back(colon == std::string_view::npos ? name : name.substr(colon + 1));
            element(static_cast<const ElementPath&>(path), scan.Attributes());
            break;
        }
        case XmlScanner::Event::EndElement: path.pop_back(); break;
        }
    }
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The folder of a part name ("xl/workbook.xml" -> "xl/").
std::string Folder(std::string_view part) {
    const size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// A relationship target as a part name: absolute targets start at the package root,
// relative ones at the source's folder; "." and ".." segments are resolved.
std::string Resolve(std::string_view folder, std::string_view target) {
    std::string joined = !target.empty() && target[0] == '/' ? std::string(target.substr(1))
                                                             : std::string(folder) + std::string(target);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string seg = joined.substr(start, end - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// "_xHHHH_" escapes of the format (characters XML cannot carry, such as CR).
std::string Unescape(std::string s) {
    if (s.find("_x") == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            int v = 0;
            bool ok = true;
            for (size_t k = 2; k < 6 && ok; ++k) {
                const int h = hex(s[i + k]);
                ok = h >= 0;
                v = v * 16 + h;
            }
            if (ok && (v < 0xD800 || v > 0xDFFF)) {
                AppendUtf8(out, static_cast<uint32_t>(v));
                i += 7;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// Column and row (from 0) of a reference like "AB12". False for anything else.
bool ParseRef(std::string_view ref, uint32_t& row, uint32_t& column) {
    uint64_t c = 0, r = 0;
    size_t p = 0;
    for (; p < ref.size() && ((ref[p] >= 'A' && ref[p] <= 'Z') || (ref[p] >= 'a' && ref[p] <= 'z')); ++p) {
        c = c * 26 + static_cast<uint64_t>((ref[p] | 0x20) - 'a' + 1);
        if (c > kMaxXlsxColumns) return false;
    }
    if (p == 0) return false;
    const size_t digits = p;
    for (; p < ref.size() && ref[p] >= '0' && ref[p] <= '9'; ++p) {
        r = r * 10 + static_cast<uint64_t>(ref[p] - '0');
        if (r > kMaxXlsxRows) return false;
    }
    if (p == digits || p != ref.size() || r == 0) return false;
    row = static_cast<uint32_t>(r - 1);
    column = static_cast<uint32_t>(c - 1);
    return true;
}

// XML blanks around a value of a number type are not part of it.
std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool ParseIndex(std::string_view s, uint64_t limit, uint64_t& out) {
    s = Trim(s);
    uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        if (v > limit) return false;
    }
    if (s.empty()) return false;
    out = v;
    return true;
}

// A number as the program shows it. A plain decimal that already is in that form
// (no exponent, at most 15 significant digits, no leading or trailing zeros, not
// small enough for the exponent form) is taken as it is; the rest goes through the
// parser and the formatter.
bool InGeneralForm(std::string_view v) {
    const size_t n = v.size();
    auto digit = [&](size_t i) { return i < n && v[i] >= '0' && v[i] <= '9'; };
    size_t p = 0;
    if (p < n && v[p] == '-') ++p;
    const size_t intStart = p;
    while (digit(p)) ++p;
    const size_t intDigits = p - intStart;
    if (intDigits == 0 || (intDigits > 1 && v[intStart] == '0')) return false;
    const bool zeroInt = intDigits == 1 && v[intStart] == '0';
    size_t significant = zeroInt ? 0 : intDigits;
    if (p < n && v[p] == '.') {
        const size_t frac = ++p;
        while (digit(p)) ++p;
        const size_t fracDigits = p - frac;
        if (fracDigits == 0 || v[p - 1] == '0') return false;
        size_t lead = 0;
        if (zeroInt)
            while (lead < fracDigits && v[frac + lead] == '0') ++lead;
        if (zeroInt && lead >= 4) return false;  // near the exponent form: let the formatter decide
        significant += fracDigits - lead;
    } else if (zeroInt && v[0] == '-') {
        return false;  // "-0"
    }
    return p == n && significant <= 15;
}

std::string NumberText(std::string_view v) {
    if (const std::optional<double> d = ParseNumber(v)) return FormatNumber(*d);
    return std::string(v);
}

// A date cell written as ISO 8601 text ("2024-01-15T10:30:00.000Z") in the form of
// the other dates: "2024-01-15" at midnight, else "2024-01-15 10:30:00"; a time
// alone ("10:30:00"). Text in no such form is kept as written.
std::string IsoDateText(std::string_view v) {
    auto digits = [&](size_t at, size_t n) {
        if (at + n > v.size()) return false;
        for (size_t k = at; k < at + n; ++k)
            if (v[k] < '0' || v[k] > '9') return false;
        return true;
    };
    const bool date = digits(0, 4) && v.size() >= 10 && v[4] == '-' && digits(5, 2) && v[7] == '-' && digits(8, 2);
    const size_t t = date ? 10 : 0;
    if (date && v.size() == 10) return std::string(v);
    const size_t clock = date ? t + 1 : 0;
    if (date && v[t] != 'T' && v[t] != ' ') return std::string(v);
    if (!digits(clock, 2) || clock + 2 >= v.size() || v[clock + 2] != ':' || !digits(clock + 3, 2))
        return std::string(v);
    std::string hms(v.substr(clock, 5));
    size_t end = clock + 5;
    if (end < v.size() && v[end] == ':') {
        if (!digits(end + 1, 2)) return std::string(v);
        hms += v.substr(end, 3);
        end += 3;
        if (end < v.size() && v[end] == '.') {
            ++end;
            while (end < v.size() && v[end] >= '0' && v[end] <= '9') ++end;
        }
    } else {
        hms += ":00";
    }
    if (end < v.size() && v[end] == 'Z') ++end;
    if (end != v.size()) return std::string(v);
    if (!date) return hms;
    if (hms == "00:00:00") return std::string(v.substr(0, 10));
    return std::string(v.substr(0, 10)) + " " + hms;
}

constexpr const char* kDamaged = "工作簿已损坏";
constexpr const char* kTooLarge = "工作表过大";

// The character data of one element: a view into the document while it is one plain
// run, a decoded copy otherwise.
class ElementText {
public:
    void Clear() {
        view_ = {};
        copied_ = false;
    }
    void Add(const XmlScanner& scan) {
        if (!copied_ && view_.empty() && scan.TextIsPlain()) {
            view_ = scan.Text();
            return;
        }
        if (!copied_) {
            copy_.assign(view_);
            copied_ = true;
        }
        scan.AppendText(copy_);
        view_ = copy_;
    }
    std::string_view View() const { return view_; }

private:
    std::string_view view_;
    std::string copy_;
    bool copied_ = false;
};

// Scans a worksheet part in one pass and stores the texts of its cells up to
// maxColumns. The cells sit in <worksheet><sheetData><row><c>; a cell holds its value
// in <v> and an inline string in <is> (its <t>, or the <t> of its runs, phonetic runs
// left out); everything else is passed over, though it must be well formed. A number
// whose cell format (its "s", an index into the styles' cell formats) is a date
// format is shown as a date. Null when the sheet read whole, else what failed.
struct CellFormats {
    std::vector<DateKind> kinds;  // per cell format
    bool date1904 = false;
};

const char* ScanSheet(const std::string& xml, const std::vector<SheetData::Span>& shared, const CellFormats& formats,
                      uint32_t maxColumns, SheetData& out) {
    enum class At { Document, Worksheet, SheetData, Row, Cell, Value, Inline, InlineText, Run, RunText };
    XmlScanner scan(xml);
    At at = At::Document;
    uint32_t skipDepth = 0;  // inside an element passed over, with its own children
    bool worksheetSeen = false, sheetDataSeen = false;
    uint32_t row = 0, column = 0;
    bool firstRow = true, firstCell = true;
    // The cell being read.
    std::string type;
    DateKind dateKind = DateKind::None;
    bool valueSeen = false, inlineSeen = false;
    ElementText value, inlineText;
    std::string scratch;

    auto startRow = [&]() -> bool {
        // A row without "r" follows the previous one.
        bool numbered = false;
        uint64_t rowNumber = 0;
        for (const XmlScanner::Attribute& a : scan.Attributes()) {
            if (a.name != "r") continue;
            if (!ParseIndex(AttributeValue(a, scratch), kMaxXlsxRows, rowNumber) || rowNumber == 0) return false;
            numbered = true;
        }
        if (numbered) row = static_cast<uint32_t>(rowNumber - 1);
        else if (!firstRow && ++row >= kMaxXlsxRows) return false;
        firstRow = false;
        firstCell = true;
        column = 0;
        return true;
    };
    // Places the cell; false when it lies past the format's limits. A cell without "r"
    // follows the previous one in its row.
    auto startCell = [&]() -> bool {
        bool placed = false;
        type.clear();
        dateKind = DateKind::None;
        for (const XmlScanner::Attribute& a : scan.Attributes()) {
            if (a.name == "r") {
                if (!ParseRef(AttributeValue(a, scratch), row, column)) return false;
                placed = true;
            } else if (a.name == "t") {
                type.assign(AttributeValue(a, scratch));
            } else if (a.name == "s" && !formats.kinds.empty()) {
                uint64_t style = 0;
                if (ParseIndex(AttributeValue(a, scratch), UINT32_MAX, style) && style < formats.kinds.size())
                    dateKind = formats.kinds[style];
            }
        }
        if (!placed && !firstCell && ++column >= kMaxXlsxColumns) return false;
        firstCell = false;
        valueSeen = inlineSeen = false;
        value.Clear();
        inlineText.Clear();
        return true;
    };
    auto put = [&](std::string_view text) { return out.Put(row, column, text); };
    auto putString = [&](std::string_view text) {
        return text.find("_x") == std::string_view::npos ? put(text) : put(Unescape(std::string(text)));
    };
    auto endCell = [&]() -> bool {
        const std::string_view v = value.View();
        if (type.empty() || type == "n") {
            if (!valueSeen) return true;
            const std::string_view number = Trim(v);
            if (dateKind != DateKind::None)
                if (const std::optional<double> d = ParseNumber(number)) {
                    const std::string date = SerialDateText(*d, formats.date1904, dateKind);
                    if (!date.empty()) return put(date);
                }
            return InGeneralForm(number) ? put(number) : put(NumberText(number));
        }
        if (type == "s") {
            uint64_t k = 0;
            if (valueSeen && ParseIndex(v, UINT32_MAX, k) && k < shared.size()) out.Put(row, column, shared[k]);
            return true;
        }
        if (type == "inlineStr") return putString(inlineText.View());
        if (!valueSeen) return true;
        if (type == "b") return put(Trim(v) == "0" ? "False" : "True");
        if (type == "str") return putString(v);
        if (type == "d") return put(IsoDateText(Trim(v)));
        return put(v);  // "e": the error's text
    };

    for (;;) {
        switch (scan.Next()) {
        case XmlScanner::Event::Malformed: return kDamaged;
        case XmlScanner::Event::EndOfDocument: return nullptr;
        case XmlScanner::Event::Text:
            if (skipDepth > 0) break;
            if (at == At::Value) value.Add(scan);
            else if (at == At::InlineText || at == At::RunText) inlineText.Add(scan);
            break;
        case XmlScanner::Event::StartElement: {
            if (skipDepth > 0) {
                ++skipDepth;
                break;
            }
            const std::string_view name = scan.Name();
            auto is = [&](std::string_view local) { return HasLocalName(name, local); };
            At next = at;
            switch (at) {
            case At::Document:
                if (!worksheetSeen && is("worksheet")) next = At::Worksheet, worksheetSeen = true;
                break;
            case At::Worksheet:
                if (!sheetDataSeen && is("sheetData")) next = At::SheetData, sheetDataSeen = true;
                break;
            case At::SheetData:
                if (is("row")) {
                    if (!startRow()) return kDamaged;
                    next = At::Row;
                }
                break;
            case At::Row:
                if (is("c")) {
                    if (!startCell()) return kDamaged;
                    if (column < maxColumns) next = At::Cell;
                }
                break;
            case At::Cell:
                if (!valueSeen && is("v")) next = At::Value, valueSeen = true;
                else if (!inlineSeen && is("is")) next = At::Inline, inlineSeen = true;
                break;
            case At::Inline:
                if (is("t")) next = At::InlineText;
                else if (is("r")) next = At::Run;
                break;
            case At::Run:
                if (is("t")) next = At::RunText;
                break;
            case At::Value:
            case At::InlineText:
            case At::RunText: break;
            }
            if (next == at) skipDepth = 1;
            at = next;
            break;
        }
        case XmlScanner::Event::EndElement:
            if (skipDepth > 0) {
                --skipDepth;
                break;
            }
            switch (at) {
            case At::Document: break;  // not reached: the scanner pairs the tags
            case At::Worksheet: at = At::Document; break;
            case At::SheetData: at = At::Worksheet; break;
            case At::Row: at = At::SheetData; break;
            case At::Cell:
                if (!endCell()) return kTooLarge;
                at = At::Row;
                break;
            case At::Value:
            case At::Inline: at = At::Cell; break;
            case At::InlineText:
            case At::Run: at = At::Inline; break;
            case At::RunText: at = At::Run; break;
            }
            break;
        }
    }
}

// The shared strings (<sst><si>...), scanned in one pass into one pool: an item's
// text is its <t>, or the <t> of its runs; phonetic runs are left out. At most
// maxItems items are kept; one more makes the part damaged, as does more text than
// maxBytes. Null when the part read whole, else what failed.
const char* ScanSharedStrings(const std::string& xml, uint64_t maxItems, uint64_t maxBytes, std::string& pool,
                              std::vector<SheetData::Span>& spans) {
    enum class At { Document, Sst, Item, Text, Run, RunText };
    XmlScanner scan(xml);
    At at = At::Document;
    uint32_t skipDepth = 0;
    std::string item;
    for (;;) {
        switch (scan.Next()) {
        case XmlScanner::Event::Malformed: return kDamaged;
        case XmlScanner::Event::EndOfDocument: return nullptr;
        case XmlScanner::Event::Text:
            if (skipDepth == 0 && (at == At::Text || at == At::RunText)) scan.AppendText(item);
            break;
        case XmlScanner::Event::StartElement: {
            if (skipDepth > 0) {
                ++skipDepth;
                break;
            }
            const std::string_view name = scan.Name();
            At next = at;
            if (at == At::Document && HasLocalName(name, "sst")) next = At::Sst;
            else if (at == At::Sst && HasLocalName(name, "si")) {
                if (spans.size() >= maxItems) return kDamaged;
                item.clear();
                next = At::Item;
            } else if (at == At::Item && HasLocalName(name, "t")) next = At::Text;
            else if (at == At::Item && HasLocalName(name, "r")) next = At::Run;
            else if (at == At::Run && HasLocalName(name, "t")) next = At::RunText;
            if (next == at) skipDepth = 1;
            at = next;
            break;
        }
        case XmlScanner::Event::EndElement:
            if (skipDepth > 0) {
                --skipDepth;
                break;
            }
            switch (at) {
            case At::Document: break;
            case At::Sst: at = At::Document; break;
            case At::Item: {
                if (item.find("_x") != std::string::npos) item = Unescape(std::move(item));
                if (item.size() > maxBytes - pool.size() || pool.size() + item.size() > UINT32_MAX) return kDamaged;
                spans.push_back({static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(item.size())});
                pool += item;
                at = At::Sst;
                break;
            }
            case At::Text:
            case At::Run: at = At::Item; break;
            case At::RunText: at = At::Run; break;
            }
            break;
        }
    }
}

// The date kinds of the styles' cell formats (<styleSheet><cellXfs><xf numFmtId>),
// with the number formats of <numFmts>. Null when the part read whole.
const char* ScanStyles(const std::string& xml, std::vector<DateKind>& kinds) {
    XmlScanner scan(xml);
    NumberFormats formats;
    std::vector<uint32_t> xfFormats;
    std::vector<std::string_view> open;  // local names of the open elements
    std::string scratch, code;
    for (;;) {
        switch (scan.Next()) {
        case XmlScanner::Event::Malformed: return kDamaged;
        case XmlScanner::Event::EndOfDocument:
            kinds.clear();
            kinds.reserve(xfFormats.size());
            for (const uint32_t id : xfFormats) kinds.push_back(formats.Kind(id));
            return nullptr;
        case XmlScanner::Event::Text: break;
        case XmlScanner::Event::StartElement: {
            const std::string_view name = scan.Name();
            const size_t colon = name.rfind(':');
            const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
            const bool underRoot = open.size() == 2 && open[0] == "styleSheet";
            if (underRoot && open[1] == "numFmts" && local == "numFmt") {
                uint64_t id = 0;
                bool idSeen = false;
                code.clear();
                for (const XmlScanner::Attribute& a : scan.Attributes()) {
                    if (a.name == "numFmtId") idSeen = ParseIndex(AttributeValue(a, scratch), UINT32_MAX, id);
                    else if (a.name == "formatCode") code.assign(AttributeValue(a, scratch));
                }
                if (idSeen) formats.Add(static_cast<uint32_t>(id), code);
            } else if (underRoot && open[1] == "cellXfs" && local == "xf") {
                uint64_t id = 0;
                for (const XmlScanner::Attribute& a : scan.Attributes())
                    if (a.name == "numFmtId" && !ParseIndex(AttributeValue(a, scratch), UINT32_MAX, id)) id = 0;
                xfFormats.push_back(static_cast<uint32_t>(id));
            }
            open.push_back(local);
            break;
        }
        case XmlScanner::Event::EndElement: open.pop_back(); break;
        }
    }
}

// The least XML a cell that shows a shared string takes (<c t="s"><v>0</v></c>, less
// some): the sheets' size bounds how many shared strings they can show.
constexpr uint64_t kSharedCellBytes = 16;
// The most text one cell holds (32,767 characters, each at most 3 bytes of UTF-8).
constexpr uint64_t kMaxCellTextBytes = 32767 * 3;
// The most XML one shared string item may take (its runs, their formats, escapes).
constexpr uint64_t kMaxItemXmlBytes = uint64_t{1} << 20;

class XlsxReader : public WorkbookReader {
public:
    bool Open(const std::filesystem::path& file, std::string* error) {
        file_ = file;
        switch (zip_.Open(file)) {
        case ZipReader::OpenResult::Ok: break;
        case ZipReader::OpenResult::IoError: return Fail("无法打开文件", error);
        case ZipReader::OpenResult::NoEntries: return Fail(kDamaged, error);
        }
        for (const ZipEntry& e : zip_.Entries()) entries_.emplace(e.name, &e);

        std::string workbookPart = "xl/workbook.xml";
        std::map<std::string, std::string> rootRels;
        if (Relationships("", rootRels, nullptr)) {
            auto it = rootRels.find(" officeDocument");
            if (it != rootRels.end()) workbookPart = it->second;
        }
        if (EndsWith(workbookPart, ".bin") || (!Find(workbookPart) && Find("xl/workbook.bin")))
            return Fail("不支持Excel二进制工作簿(.xlsb)，请在Excel中另存为.xlsx或.xls后再导入", error);
        if (!Find(workbookPart) && IsOpenDocument())
            return Fail("不支持OpenDocument表格(.ods)，请另存为.xlsx或.xls后再导入", error);
        std::string xml;
        if (!ReadPart(workbookPart, xml, error)) return false;

        std::map<std::string, std::string> rels;
        Relationships(workbookPart, rels, error);
        auto shared = rels.find(" sharedStrings");
        sharedPart_ = shared != rels.end() ? shared->second : Folder(workbookPart) + "sharedStrings.xml";
        auto styles = rels.find(" styles");
        stylesPart_ = styles != rels.end() ? styles->second : Folder(workbookPart) + "styles.xml";

        // <workbook><workbookPr date1904> and <workbook><sheets><sheet name r:id>.
        bool unknownSheet = false;
        std::string scratch;
        const bool wellFormed = ScanElements(xml, [&](const ElementPath& path, const auto& attributes) {
            if (path[0] != "workbook") return;
            if (path.size() == 2 && path[1] == "workbookPr") {
                for (const XmlScanner::Attribute& a : attributes)
                    if (a.name == "date1904") {
                        const std::string_view v = AttributeValue(a, scratch);
                        formats_.date1904 = v == "1" || v == "true";
                    }
            } else if (path.size() == 3 && path[1] == "sheets" && path[2] == "sheet") {
                std::string name, rid;
                for (const XmlScanner::Attribute& a : attributes) {
                    if (a.name == "name") name = AttributeValue(a, scratch);
                    else if (HasLocalName(a.name, "id") && a.name.find(':') != std::string_view::npos)
                        rid = AttributeValue(a, scratch);
                }
                auto target = rels.find(rid);
                if (target == rels.end()) {
                    unknownSheet = true;
                    return;
                }
                names_.push_back(name);
                sheetParts_.push_back(target->second);
            }
        });
        if (!wellFormed || unknownSheet) return Fail(kDamaged, error);
        if (names_.empty()) return Fail("工作簿中没有工作表", error);
        return true;
    }

    const std::vector<std::string>& SheetNames() const override { return names_; }

    bool ReadSheet(size_t index, uint32_t maxColumns, SheetData& out, std::string* error) override {
        out = SheetData{};
        if (index >= sheetParts_.size()) return Fail("没有这个工作表", error);
        if (!LoadShared(error)) return false;
        // The sheet shares the reader's shared strings; their cells refer to them.
        out.shared = sharedPool_;
        std::string xml;
        if (!ReadPart(sheetParts_[index], xml, error)) {
            out = SheetData{};
            return false;
        }
        // A cell's text is never longer than its XML; reserving spares the regrowth.
        out.pool.reserve(xml.size() / 8);
        if (const char* failure = ScanSheet(xml, sharedSpans_, formats_, maxColumns, out)) {
            out = SheetData{};  // nothing of a sheet that did not read whole
            return Fail(failure, error);
        }
        return true;
    }

private:
    bool Fail(std::string_view what, std::string* error) const {
        if (error) *error = Message(what, file_);
        return false;
    }

    const ZipEntry* Find(const std::string& name) const {
        auto it = entries_.find(name);
        if (it != entries_.end()) return it->second;
        for (const auto& [n, e] : entries_)  // part names compare without case
            if (SameAsciiNoCase(n, name)) return e;
        return nullptr;
    }

    // An OpenDocument package names its kind in a first entry "mimetype".
    bool IsOpenDocument() {
        const ZipEntry* e = Find("mimetype");
        std::string kind;
        return e && e->size < 256 && zip_.Read(*e, kind) && kind.starts_with("application/vnd.oasis.opendocument");
    }

    bool ReadPart(const std::string& name, std::string& out, std::string* error) {
        const ZipEntry* e = Find(name);
        if (!e) return Fail(kDamaged, error);
        if (e->size > kMaxWorkbookPartBytes) return Fail("工作簿的部件过大", error);
        if (!zip_.Read(*e, out)) return Fail(kDamaged, error);
        return true;
    }

    // Reads the relationships of a part ("" for the package) into id -> part name;
    // the first relationship of each type is also stored under " " and the type's
    // last segment (" sharedStrings", " styles"). A missing relationships part gives
    // false without an error.
    bool Relationships(const std::string& part, std::map<std::string, std::string>& out, std::string* error) {
        const std::string folder = Folder(part);
        const std::string relsPart = folder + "_rels/" + part.substr(folder.size()) + ".rels";
        if (!Find(relsPart)) return false;
        std::string xml, scratch;
        if (!ReadPart(relsPart, xml, error)) return false;
        const bool wellFormed = ScanElements(xml, [&](const ElementPath& path, const auto& attributes) {
            if (path.size() != 2 || path[0] != "Relationships" || path[1] != "Relationship") return;
            std::string id, type, target, mode;
            for (const XmlScanner::Attribute& a : attributes) {
                if (a.name == "Id") id = AttributeValue(a, scratch);
                else if (a.name == "Type") type = AttributeValue(a, scratch);
                else if (a.name == "Target") target = AttributeValue(a, scratch);
                else if (a.name == "TargetMode") mode = AttributeValue(a, scratch);
            }
            if (mode == "External") return;
            target = Resolve(folder, target);
            out[id] = target;
            out.emplace(" " + type.substr(type.rfind('/') + 1), target);
        });
        if (!wellFormed) return Fail(kDamaged, error);
        return true;
    }

    // The shared strings and the cell formats, once for all sheets. The sheets can
    // show at most one shared string per kSharedCellBytes of their XML, so more
    // items than that, more text than they can hold or a part larger than such
    // items can take is refused, the last before it is inflated.
    bool LoadShared(std::string* error) {
        if (sharedLoaded_) return true;
        uint64_t sheetBytes = 0;
        for (const std::string& part : sheetParts_)
            if (const ZipEntry* e = Find(part)) sheetBytes += e->size;
        const uint64_t maxItems = sheetBytes / kSharedCellBytes + 1;
        if (const ZipEntry* e = Find(sharedPart_)) {
            if (e->size / kMaxItemXmlBytes > maxItems) return Fail(kDamaged, error);
            std::string xml, pool;
            if (!ReadPart(sharedPart_, xml, error)) return false;
            if (const char* failure = ScanSharedStrings(xml, maxItems, maxItems * kMaxCellTextBytes, pool, sharedSpans_)) {
                sharedSpans_ = {};
                return Fail(failure, error);
            }
            sharedPool_ = std::make_shared<const std::string>(std::move(pool));
        }
        if (Find(stylesPart_)) {
            std::string xml;
            if (!ReadPart(stylesPart_, xml, error)) return false;
            if (const char* failure = ScanStyles(xml, formats_.kinds)) return Fail(failure, error);
        }
        sharedLoaded_ = true;
        return true;
    }

    std::filesystem::path file_;
    ZipReader zip_{kStandardZipSignatures};
    std::map<std::string, const ZipEntry*> entries_;
    std::vector<std::string> names_, sheetParts_;
    std::string sharedPart_, stylesPart_;
    std::shared_ptr<const std::string> sharedPool_;
    std::vector<SheetData::Span> sharedSpans_;
    CellFormats formats_;
    bool sharedLoaded_ = false;
};

}  // namespace

std::unique_ptr<WorkbookReader> OpenXlsx(const std::filesystem::path& file, std::string* error) {
    auto reader = std::make_unique<XlsxReader>();
    if (!reader->Open(file, error)) return nullptr;
    return reader;
}

}  // namespace tovk::workbook_detail
