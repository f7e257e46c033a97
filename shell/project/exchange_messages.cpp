#include "shell/project/exchange_messages.h"

#include <string_view>
#include <utility>

namespace tovk {

namespace {

constexpr const char* kBillParts[] = {"建筑工程", "机电设备及安装工程", "金属结构及安装工程", "措施项目"};

std::string TableName(std::string_view table) {
    static const struct {
        const char* code;
        const char* name;
    } kNames[] = {{"JZBF", "建筑工程"}, {"JDBF", "机电设备及安装工程"}, {"JSBF", "金属结构及安装工程"},
                  {"CSXM", "措施项目"}, {"QTXM", "其他项目"},           {"LXXM", "零星工作"},
                  {"GCHZ", "工程汇总"}};
    for (const auto& n : kNames)
        if (table == n.code) return n.name;
    return std::string(table);
}

// "（a、b、c 等）": the codes named, "等" when there are more rows than codes.
std::string CodeList(const std::vector<std::string>& codes, int32_t count) {
    if (codes.empty()) return {};
    std::string out = "（";
    for (size_t i = 0; i < codes.size(); ++i) out += (i ? "、" : "") + (codes[i].empty() ? "无编码" : codes[i]);
    if (count > static_cast<int32_t>(codes.size())) out += " 等";
    return out + "）";
}

const char* Why(LeftOutReason reason) {
    switch (reason) {
    case LeftOutReason::ItemBeforeTitle: return "前面没有标题行（类别为 1 至 6 的行），类别为空的行也按清单项处理";
    case LeftOutReason::TitleWithoutParent: return "是标题行，但前面没有任何上级标题行";
    case LeftOutReason::LevelNotOpen: return "的层级在上面的行中找不到上级";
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
        if (c.addedNorms > 0) lines += "，另有定额及定额取费 " + std::to_string(c.addedNorms) + " 行";
        anyAdded |= c.added > 0;
    }
    std::string kept;
    for (const auto& [name, k] : {std::pair{"其他项目", &counts.otherItems}, std::pair{"工程汇总", &counts.costSummary}}) {
        if (k->count == 0) continue;
        kept += "\n" + std::string(name) + "：" + std::to_string(k->count) + " 行" + CodeList(k->names, k->count) +
                "在工程中已锁定，保留原金额，文件中的金额没有导入";
    }
    if (lines.empty() && kept.empty()) return text;
    if (!lines.empty()) text += "\n" + lines;
    if (anyAdded) text += "\n\n新增的行在招标清单中没有对应的行，请在检查前核对。";
    if (!kept.empty()) text += "\n" + kept;
    return text;
}

std::string ExportResultText(const std::vector<LeftOutRows>& leftOut) {
    std::string text = "导出成功！";
    int64_t total = 0;
    for (const LeftOutRows& r : leftOut) total += r.count;
    if (total == 0) return text;
    text += "\n\n有 " + std::to_string(total) + " 行没有写入交换文件：";
    for (const LeftOutRows& r : leftOut)
        text += "\n" + TableName(r.table) + " " + std::to_string(r.count) + " 行" + Why(r.reason) +
                CodeList(r.codes, r.count);
    return text;
}

}  // namespace tovk
