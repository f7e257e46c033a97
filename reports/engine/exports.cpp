/*
 * Turns laid-out report pages into files by two separate routes. The spreadsheet route collects
 * the item edges, maps each item's rectangle to cell indexes, lets libxlsxwriter build a scratch
 * file beside the target, and passes its bytes to the atomic writer. The RTF route builds the
 * whole document in one string, converting millimetres to twips and escaping the text down to
 * ASCII, and passes that string to the same writer. Both take their text from ItemText and skip
 * items that have none. Failures come back as false, with the reason in the optional error string.
 */
#include "reports/engine/exports.h"

#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <xlsxwriter.h>

#include "data/base/atomic_file.h"
#include "data/base/number.h"
#include "reports/engine/expression.h"

namespace tovk {

namespace {

constexpr double kEdgeTolerance = 0.05;  // mm: edges closer than this are one

// Sorted distinct edges, merging those within the tolerance.
std::vector<double> Edges(std::vector<double> values) {
    // Each value is compared with the last edge kept, not with its neighbour, so a run of close
    // values cannot drift into one edge: 10.00, 10.04, 10.06 gives 10.00 and 10.06.
    std::sort(values.begin(), values.end());
    std::vector<double> out;
    for (double v : values)
        if (out.empty() || v - out.back() > kEdgeTolerance) out.push_back(v);
    return out;
}

// Finds the nearest edge rather than an equal one, because Edges may have dropped the exact value
// in favour of a close one. A tie goes to the lower index, and an empty list gives 0, so callers
// must check for that first.
int IndexOf(const std::vector<double>& edges, double v) {
    int best = 0;
    for (int i = 0; i < static_cast<int>(edges.size()); ++i)
        if (std::abs(edges[i] - v) < std::abs(edges[best] - v)) best = i;
    return best;
}

bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

// Number of decimals written in a number's text ("300.00" -> 2).
int DecimalsOf(const std::string& text) {
    const size_t dot = text.find('.');
    return dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

// Writes bytes made in a scratch file to path through the atomic writer.
bool MoveInto(const std::filesystem::path& scratch, const QString& path, std::string* error) {
    std::string bytes;
    const bool read = ReadWholeFile(scratch, bytes);
    std::error_code ec;
    // Removed before the read result is checked, so that a failed read does not leave the scratch
    // file behind. An error from the removal itself is ignored.
    std::filesystem::remove(scratch, ec);
    if (!read) return Fail(error, "无法读取临时文件");
    return WriteFileAtomic(path.toStdString(), bytes, error);
}

// Escapes text so that the RTF stays plain ASCII whatever the characters are. Both a newline,
// which ItemText puts between lines, and U+2028 become a line break inside the same paragraph.
std::string RtfText(const QString& text) {
    std::string out;
    for (char32_t c : text.toUcs4()) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n' || c == 0x2028) {
            out += "\\line ";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x10000) {
            // \uN takes a signed 16-bit number; "?" is the fallback for readers
            // without Unicode.
            out += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(c))) + "?";
        } else {
            const char32_t v = c - 0x10000;
            for (char16_t unit : {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))})
                out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
        }
    }
    return out;
}

// A twip is 1/1440 inch: 210 mm is 11905.5 twips, rounded to 11906.
int Twips(double mm) { return static_cast<int>(std::lround(mm / 25.4 * 1440)); }

}  // namespace

// An item refers to a slice of a line list, firstLine and lineCount giving the part that belongs
// to it. An item without a list gives an empty text, which both exports skip.
QString ItemText(const PreparedItem& item) {
    if (!item.lines) return {};
    QStringList lines;
    for (int i = item.firstLine; i < item.firstLine + item.lineCount; ++i) lines << (*item.lines)[static_cast<size_t>(i)].text;
    return lines.join('\n');
}

bool ExportXlsx(const PreparedReport& report, const QString& path, std::string* error) {
    // Columns: the distinct left and right edges of every item of every page.
    std::vector<double> xs;
    // Column widths hold for the whole sheet, so the edges of all pages go into one list. Row
    // edges are collected page by page further down, because each page gets its own rows.
    for (const PreparedPage& page : report.pages)
        for (const PreparedItem& item : page.items)
            if (item.kind != ReportObject::Kind::Picture) {
                xs.push_back(item.rect.left());
                xs.push_back(item.rect.right());
            }
    const std::vector<double> columns = Edges(xs);

    const std::filesystem::path target(path.toStdString());
    const std::filesystem::path scratch = target.string() + ".part";
    lxw_workbook* book = workbook_new(scratch.c_str());
    if (book == nullptr) return Fail(error, "无法创建文件");
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* textFormat = workbook_add_format(book);
    format_set_text_wrap(textFormat);
    format_set_align(textFormat, LXW_ALIGN_VERTICAL_TOP);
    // One format for each count of decimals, shared by all cells that need it; the workbook owns
    // the formats. Two decimals give the pattern "0.00".
    std::map<int, lxw_format*> numberFormats;
    auto numberFormat = [&](int decimals) {
        auto it = numberFormats.find(decimals);
        if (it != numberFormats.end()) return it->second;
        lxw_format* f = workbook_add_format(book);
        const std::string pattern = decimals > 0 ? "0." + std::string(static_cast<size_t>(decimals), '0') : "0";
        format_set_num_format(f, pattern.c_str());
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        numberFormats[decimals] = f;
        return f;
    };
    // n edges enclose n-1 columns. The width is in character units, taken as 2 mm each, so a 40 mm
    // column gets width 20.
    for (size_t c = 0; c + 1 < columns.size(); ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             (columns[c + 1] - columns[c]) / 2.0, nullptr);

    std::vector<lxw_row_t> breaks;
    lxw_row_t rowBase = 0;
    for (const PreparedPage& page : report.pages) {
        // The break is set at the first row of each following page, so the row lies below it. Row
        // 0 must not get in, since a 0 ends the list.
        if (rowBase > 0) breaks.push_back(rowBase);
        std::vector<double> ys;
        for (const PreparedItem& item : page.items)
            if (item.lines) {
                ys.push_back(item.rect.top());
                ys.push_back(item.rect.bottom());
            }
        const std::vector<double> rows = Edges(ys);
        // Row heights are in points, 72 to the inch: 25.4 mm gives 72.
        for (size_t r = 0; r + 1 < rows.size(); ++r)
            worksheet_set_row(sheet, static_cast<lxw_row_t>(rowBase + r), (rows[r + 1] - rows[r]) * 72 / 25.4, nullptr);
        std::set<std::pair<int, int>> used;
        for (const PreparedItem& item : page.items) {
            if (!item.lines || rows.empty()) continue;
            const QString text = ItemText(item);
            if (text.isEmpty()) continue;
            const int c0 = IndexOf(columns, item.rect.left());
            // The right edge starts the next column, hence the -1: with edges 0, 30, 50, 80 an
            // item from 30 to 80 covers columns 1 to 2. The max keeps an item whose two edges
            // merged into one on a single cell.
            const int c1 = std::max(c0, IndexOf(columns, item.rect.right()) - 1);
            const int r0 = IndexOf(rows, item.rect.top());
            const int r1 = std::max(r0, IndexOf(rows, item.rect.bottom()) - 1);
            if (!used.insert({r0, c0}).second) continue;  // two items on one cell: the first wins
            const lxw_row_t row = static_cast<lxw_row_t>(rowBase + r0);
            const std::string utf8 = text.toStdString();
            // A number only when it reads back as written: codes such as "001" stay text.
            auto number = ParseNumber(utf8);
            if (number && FormatFixed(*number, DecimalsOf(utf8)) != utf8) number.reset();
            lxw_format* format = number ? numberFormat(DecimalsOf(utf8)) : textFormat;
            // The merge must come before the write: it fills the range with an empty text, and the
            // value is then written over its first cell with the same format.
            if (c1 > c0 || r1 > r0) {
                worksheet_merge_range(sheet, row, static_cast<lxw_col_t>(c0), static_cast<lxw_row_t>(rowBase + r1),
                                      static_cast<lxw_col_t>(c1), "", format);
            }
            if (number)
                worksheet_write_number(sheet, row, static_cast<lxw_col_t>(c0), *number, format);
            else
                worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c0), utf8.c_str(), format);
        }
        // n edges enclose n-1 rows. A page without text edges still takes one row, so that the
        // next page's break gets a row of its own.
        rowBase += static_cast<lxw_row_t>(rows.empty() ? 1 : rows.size() - 1);
    }
    breaks.push_back(0);  // the list ends with 0
    if (breaks.size() > 1) worksheet_set_h_pagebreaks(sheet, breaks.data());
    // Closing is what writes the file, so this is where most write errors show. It also frees the
    // workbook, so neither the book nor its formats may be used afterwards.
    if (workbook_close(book) != LXW_NO_ERROR) {
        std::error_code ec;
        std::filesystem::remove(scratch, ec);
        return Fail(error, "无法写入文件");
    }
    return MoveInto(scratch, path, error);
}

bool ExportRtf(const PreparedReport& report, const QString& path, std::string* error) {
    const QSizeF size = report.page.PageSizeMm();
    std::string rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 " +
                      RtfText(report.page.font) + ";}}\n";
    // With all margins at zero, the frames below are placed from the paper's corner, as the item
    // rectangles are.
    rtf += "\\paperw" + std::to_string(Twips(size.width())) + "\\paperh" + std::to_string(Twips(size.height())) +
           "\\margl0\\margr0\\margt0\\margb0" + (report.page.landscape ? "\\landscape" : "") + "\n";
    for (size_t p = 0; p < report.pages.size(); ++p) {
        if (p > 0) rtf += "\\page\n";
        for (const PreparedItem& item : report.pages[p].items) {
            const QString text = ItemText(item);
            if (text.isEmpty()) continue;
            // Each item is a paragraph framed at a position measured from the page. The minus in
            // \absh makes the height exact instead of a minimum, and \fs counts half points, so
            // 10.5 pt is written as 21.
            rtf += "{\\pard\\pvpg\\phpg\\posx" + std::to_string(Twips(item.rect.left())) + "\\posy" +
                   std::to_string(Twips(item.rect.top())) + "\\absw" + std::to_string(Twips(item.rect.width())) +
                   "\\absh-" + std::to_string(Twips(item.rect.height())) + "\\f0\\fs" +
                   std::to_string(static_cast<int>(std::lround(report.page.fontSize * 2))) + " " + RtfText(text) +
                   "\\par}\n";
        }
    }
    rtf += "}\n";
    return WriteFileAtomic(path.toStdString(), rtf, error);
}

}  // namespace tovk
