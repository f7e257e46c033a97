#include "shell/excel/excel_import.h"

#include <optional>
#include <string>
#include <vector>

#include "data/base/gbk.h"
#include "data/base/number.h"
#include "data/bill_keys.h"
#include "data/cell_entry.h"
#include "data/datalist.h"
#include "data/fielddefs.h"
#include "data/records.h"
#include "data/user_interaction.h"
#include "shell/excel/workbook/workbook.h"

namespace tovk {

namespace {

size_t Characters(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Whether a row with this code and kind is taken under the ticked boxes.
bool Taken(const ImportSettings& s, std::string_view code, std::string_view kind) {
    const std::optional<int32_t> k = ParseInt32(kind);
    const bool section = k ? (*k >= 1 && *k <= 6) : kind == "部";
    if (s.sections && s.items) {
        const size_t n = Characters(code);
        if (n == 9 || n == 12) return k ? *k == 8 : kind == "清";
        return section;
    }
    if (s.items) return kind == "8" || kind == "清";
    return section;
}

// A cell's text as the table can keep it: the superscript two and three of units
// (m², m³), which GBK lacks, become the digits that bills have always written (m2,
// m3); other characters GBK lacks stay, to be stored as "?" and named to the user.
std::string ForStorage(std::string_view text, bool& lossy) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\xC2' && i + 1 < text.size() && (text[i + 1] == '\xB2' || text[i + 1] == '\xB3')) {
            out += text[++i] == '\xB2' ? '2' : '3';
            continue;
        }
        out += text[i];
    }
    lossy = !FitsGbk(out);
    return out;
}

// How many changed cells the message names one by one.
constexpr size_t kNamedCells = 10;

// Cells the import changed for one reason: the first of them by name ("第5行【单位】")
// and how many there were.
struct ChangedCells {
    size_t count = 0;
    std::vector<std::string> named;

    void Add(int64_t sheetRow, const char* field) {
        if (count++ < kNamedCells) named.push_back("第" + std::to_string(sheetRow) + "行【" + field + "】");
    }
    // The reason, then the cells; nothing when there are none.
    std::string Paragraph(std::string_view reason) const {
        if (count == 0) return {};
        std::string text(reason);
        text += "\n";
        for (size_t n = 0; n < named.size(); ++n) text += (n ? "、" : "") + named[n];
        if (count > named.size()) text += " 等共" + std::to_string(count) + "处";
        return text;
    }
};

}  // namespace

const std::array<std::string, 34>& SampleColumnCaptions() {
    static const std::array<std::string, 34> captions = [] {
        std::array<std::string, 34> c;
        for (int k = 0; k < 26; ++k) c[static_cast<size_t>(k)] = std::string(1, static_cast<char>('A' + k));
        for (int k = 0; k < 8; ++k) c[static_cast<size_t>(26 + k)] = "A" + std::to_string(k + 1);
        return c;
    }();
    return captions;
}

bool ImportRows(const ImportSettings& s, const SheetData& sample, TFBFXDataList& table, bool tenderSide) {
    if (s.sheet.empty()) return ShowInfo("请指定工作表!"), false;
    if (s.startRow.empty()) return ShowInfo("请指定起始行"), false;
    if (s.endRow.empty()) return ShowInfo("请指定末尾行"), false;
    std::array<int, 7> source{};
    const auto& captions = SampleColumnCaptions();
    for (size_t f = 0; f < kImportFields.size(); ++f) {
        int found = -1;
        for (size_t c = 0; c < captions.size() && found < 0; ++c)
            if (!s.columns[f].empty() && captions[c] == s.columns[f]) found = static_cast<int>(c);
        if (found < 0) return ShowInfo(std::string("请指定【") + kImportFields[f] + "】对应的列！"), false;
        source[f] = found;
    }
    const std::optional<int32_t> start = ParseInt32(s.startRow), end = ParseInt32(s.endRow);
    if (!start) return ShowInfo("“" + s.startRow + "”不是有效的整数"), false;
    if (!end) return ShowInfo("“" + s.endRow + "”不是有效的整数"), false;
    if (!s.sections && !s.items) return ShowInfo("当前参数设置为空,请选择！"), false;

    table.Clear();
    ChangedCells lossyCells;  // cells whose text holds characters GBK lacks
    ChangedCells notNumbers;  // value cells whose text is no number, stored as 0
    ChangedCells cut;         // cells whose text is longer than its field holds
    const RecordKindDef& bill = KindDef(RecordKind::FBFX);
    const int64_t rows = sample.rows;
    for (int64_t k = 0; k < rows; ++k) {
        if (k < int64_t{*start} - 1 || k > rows - *end + 1) continue;
        const auto row = static_cast<uint32_t>(k);
        auto cell = [&](size_t field) { return sample.At(row, static_cast<uint32_t>(source[field])); };
        if (!Taken(s, cell(0), cell(1))) continue;
        TFBFXRecord* r = table.Rec(table.Add());
        // A cell's text as its field keeps it: control characters replaced as for
        // every entry (the name and features keep their line breaks), cut to the
        // field's capacity.
        auto text = [&](size_t field, const char* name) {
            bool lossy = false;
            TextEntry entry = EnterText(ForStorage(cell(field), lossy), *bill.Find(name));
            if (lossy) lossyCells.Add(k + 1, kImportFields[field]);
            if (entry.cut) cut.Add(k + 1, kImportFields[field]);
            return std::move(entry.text);
        };
        r->Code.set(text(0, "Code"));
        r->Type.set(text(1, "Type"));
        r->Name.set(text(2, "Name"));
        r->Attr.set(text(3, "Attr"));
        r->Unit.set(text(4, "Unit"));
        const std::optional<double> quantity = ParseNumber(cell(5));
        if (!quantity && !TrimBlanks(cell(5)).empty()) notNumbers.Add(k + 1, kImportFields[5]);
        r->Quantity = quantity.value_or(0);
        r->Remark.set(text(6, "Remark"));
        for (double* d : {&r->Ratio, &r->Rate, &r->Total, &r->EquipmentRate, &r->EquipmentTotal, &r->Labor,
                          &r->Machine, &r->Material, &r->Other, &r->Measures, &r->Overhead, &r->Fees, &r->Profit,
                          &r->Materialreserve, &r->Taxes, &r->RatePrivilege, &r->LaborReserve})
            *d = 0;
        r->DEID = 0;
        r->RateClass = 0;
        r->FlagLock = tenderSide ? 8 : 11;
        r->Variable.setRaw(BillRowKey(r->UID));  // the key a priced file finds the row by
    }
    std::string message = lossyCells.Paragraph("以下单元格中有无法保存的字符，已改为“?”：");
    for (const std::string& more : {notNumbers.Paragraph("以下单元格的内容不是数字，已记为0："),
                                    cut.Paragraph("以下单元格的文字超出了字段能存放的长度，多出的部分已去掉：")})
        if (!more.empty()) message += (message.empty() ? "" : "\n\n") + more;
    if (!message.empty()) ShowInfo(message, "提示");
    return true;
}

}  // namespace tovk
