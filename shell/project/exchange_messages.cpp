/*
 * Turns the counts and notes gathered by an exchange import or export into the Chinese text that
 * TProjectDocument shows in a message box. Both public functions only read their arguments and
 * return a string, so they can be called in any order. Each starts with the success line and
 * appends a section only when there is something to report. Table codes and field names pass
 * through one static table on the way to user wording, and unknown ones appear as they came.
 */
#include "shell/project/exchange_messages.h"

#include <string_view>
#include <utility>

#include "data/fielddefs.h"

namespace tovk {

namespace {

// Indexed by position in ImportCounts::parts, so the order must match that array and there must be
// a name for each of its entries.
constexpr const char* kBillParts[] = {"建筑工程", "机电设备及安装工程", "金属结构及安装工程", "措施项目"};

// The exchange tables: their names for the user and the project tables they come from.
struct ExchangeTable {
    const char* code;
    const char* name;
    const char* projectTable;
};
// The first and third columns can differ: JZBF takes its field names from project table JZGC, so a
// lookup by the exchange code alone would not do.
constexpr ExchangeTable kTables[] = {
    {"JBXX", "基本信息", "JBXX"},         {"JZBF", "建筑工程", "JZGC"},       {"JDBF", "机电设备及安装工程", "JDGC"},
    {"JSBF", "金属结构及安装工程", "JSGC"}, {"CSXM", "措施项目", "CSXM"},     {"QTXM", "其他项目", "QTXM"},
    {"LXXM", "零星工作", "LXXM"},         {"GCHZ", "工程汇总", "GCHZ"},       {"ZYCL", "主要材料", "ZYCL"},
    {"CJHZ", "人材机汇总", "CJHZ"},       {"JGCL", "甲供材料", "JGCL"},       {"JGJX", "甲供机械", "JGJX"},
    {"PHB", "混凝土砂浆配合比", "PHB"},   {"JXTB", "施工机械台班", "JXTB"},   {"FDJ", "风单价", "FDJ"},
    {"SDJ", "水单价", "SDJ"},             {"DDJ", "电单价", "DDJ"},           {"SSL", "砂石料", "SSL"},
    {"SSLGX", "砂石料工序", "SSLGX"},
};

const ExchangeTable* FindExchangeTable(std::string_view code) {
    for (const ExchangeTable& t : kTables)
        if (code == t.code) return &t;
    return nullptr;
}

std::string TableName(std::string_view table) {
    const ExchangeTable* t = FindExchangeTable(table);
    return t ? t->name : std::string(table);
}

// A field as its grid column names it (the field key of the project table), else
// its own name.
std::string FieldName(std::string_view table, const std::string& field) {
    // Each lookup may come back null, and any miss along the chain falls through to the raw field
    // name.
    const ExchangeTable* t = FindExchangeTable(table);
    const TableDef* project = t ? FindTable(t->projectTable) : nullptr;
    const FieldDef* f = project ? KindDef(project->kind).Find(field) : nullptr;
    const char* key = f ? f->KeyIn(t->projectTable) : nullptr;
    return key ? key : field;
}

// "（a、b、c 等）": the codes named, "等" when there are more rows than codes.
std::string CodeList(const std::vector<std::string>& codes, int32_t count) {
    if (codes.empty()) return {};
    std::string out = "（";
    for (size_t i = 0; i < codes.size(); ++i) out += (i ? "、" : "") + (codes[i].empty() ? "无编码" : codes[i]);
    // With three codes, a count of 5 gives "（a、b、c 等）" and a count of 3 gives "（a、b、c）".
    if (count > static_cast<int32_t>(codes.size())) out += " 等";
    return out + "）";
}

// The text continues a sentence begun by ExportResultText, as in "建筑工程 2 行" + "是标题行，…", so it
// needs no subject of its own.
const char* Why(ExportNoteKind reason) {
    switch (reason) {
    case ExportNoteKind::ItemBeforeTitle: return "前面没有标题行（类别为 1 至 6 的行），类别为空的行也按清单项处理";
    case ExportNoteKind::TitleWithoutParent: return "是标题行，但前面没有任何上级标题行";
    case ExportNoteKind::LevelNotOpen: return "的层级在上面的行中找不到上级";
    case ExportNoteKind::TextCut: break;
    }
    return "";
}

}  // namespace

std::string ImportResultText(const ImportCounts& counts, bool tenderSide) {
    std::string text = "导入成功!";
    if (tenderSide) return text;
    bool anyAdded = false;
    std::string lines;
    for (size_t p = 0; p < counts.parts.size(); ++p) {
        const BillPartCounts& c = counts.parts[p];
        if (c.matched == 0 && c.added == 0 && c.addedNorms == 0) continue;
        lines += "\n" + std::string(kBillParts[p]) + "：匹配 " + std::to_string(c.matched) + " 行，新增 " +
                 std::to_string(c.added) + " 行" + CodeList(c.addedCodes, c.added);
        // Norm rows are counted apart from added rows and do not set anyAdded, so a part with only
        // new norms gets its line without the closing request to check.
        if (c.addedNorms > 0) lines += "，另有定额及定额取费 " + std::to_string(c.addedNorms) + " 行";
        anyAdded |= c.added > 0;
    }
    std::string kept;
    // The pairs hold pointers, so the count structures are not copied into the list.
    for (const auto& [name, k] : {std::pair{"其他项目", &counts.otherItems}, std::pair{"工程汇总", &counts.costSummary}}) {
        if (k->count == 0) continue;
        kept += "\n" + std::string(name) + "：" + std::to_string(k->count) + " 行" + CodeList(k->names, k->count) +
                "在工程中已锁定，保留原金额，文件中的金额没有导入";
    }
    if (lines.empty() && kept.empty()) return text;
    // Every entry already begins with a line break; this extra one makes the blank line above the
    // section.
    if (!lines.empty()) text += "\n" + lines;
    if (anyAdded) text += "\n\n新增的行在招标清单中没有对应的行，请在检查前核对。";
    if (!kept.empty()) text += "\n" + kept;
    return text;
}

std::string ExportResultText(const std::vector<ExportNote>& notes) {
    std::string text = "导出成功！";
    int64_t leftOut = 0, cut = 0;
    // The conditional picks which total is increased; these sums are rows or places, not numbers
    // of notes.
    for (const ExportNote& n : notes) (n.LeftOut() ? leftOut : cut) += n.count;
    if (leftOut > 0) {
        text += "\n\n有 " + std::to_string(leftOut) + " 行没有写入交换文件：";
        for (const ExportNote& n : notes)
            if (n.LeftOut())
                text += "\n" + TableName(n.table) + " " + std::to_string(n.count) + " 行" + Why(n.kind) +
                        CodeList(n.codes, n.count);
    }
    if (cut > 0) {
        text += "\n\n有 " + std::to_string(cut) + " 处文字超过交换文件中该项的宽度，写入时被截断：";
        for (const ExportNote& n : notes)
            if (!n.LeftOut())
                text += "\n" + TableName(n.table) + "【" + FieldName(n.table, n.field) + "】" +
                        std::to_string(n.count) + " 行截为 " + std::to_string(n.width) + " 字节" +
                        CodeList(n.codes, n.count);
    }
    return text;
}

}  // namespace tovk
