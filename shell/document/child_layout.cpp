/*
 * Constant tables tie page component names to their panels, grids and buttons, and a small test
 * tells which buttons change rows. Button arrays come first because the panel rows hold spans over
 * them; the panel and navigation tables are then handed out as read-only spans by the accessors at
 * the end. Nothing is built or changed at run time. The strings are lookup names, so a name
 * altered here must also be altered where the widget or its handler uses it.
 */
#include "shell/document/child_layout.h"

namespace tovk {
namespace {

// Expands to four button initialisers in the order add, insert, delete, delete all, with tags 101
// to 104 and the matching row command. It ends without a comma, so a page can append its own
// buttons after it. Each name is passed whole because the pages spell them differently (DelAll,
// DelALL), which rules out pasting them together from a prefix.
#define ROW_BUTTONS(add, ins, del, delAll)                                                        \
    {add, "增加", 101, GridCommand::Add}, {ins, "插入", 102, GridCommand::Insert},                 \
        {del, "删除", 103, GridCommand::Delete}, { delAll, "删除全部", 104, GridCommand::DeleteAll }

// The two file buttons leave the command at None. ChangesRows therefore judges them by tag alone:
// 302 counts as a change of rows, 301 does not.
constexpr GridButtonDef kJbxx[] = {ROW_BUTTONS("btnAdd", "btnInsert", "btnDel", "btnDelAll"),
                                   {"btn1", "导出取费表", 301},
                                   {"btn2", "导入取费表", 302}};
constexpr GridButtonDef kFlsz[] = {ROW_BUTTONS("btnFLAdd", "btnFLInsert", "btnFLDel", "btnFLDelAll"),
                                   {"btnFLExport", "导出费率", 301},
                                   {"btnFLImport", "导入费率", 302}};
// The bill pages use 201 and 202 for their Excel buttons, where the fee, summary and similar pages
// use 301 and 302 for templates. ChangesRows treats 202 and 302 alike.
constexpr GridButtonDef kJzgc[] = {ROW_BUTTONS("btnJZAdd", "btnJZInsert", "btnJZDel", "btnJZDelAll"),
                                   {"btnJZeXPORT", "导出EXCEL", 201},
                                   {"btnJZImport", "导入EXCEL", 202}};
constexpr GridButtonDef kJdgc[] = {ROW_BUTTONS("btnJDAdd", "btnJDInsert", "btnJDDel", "btnJDDelALL"),
                                   {"btnJDExport", "导出EXCEL", 201},
                                   {"btnJDImport", "导入EXCEL", 202}};
constexpr GridButtonDef kJsgc[] = {ROW_BUTTONS("btnJSAdd", "btnJSInsert", "btnJSDel", "btnJSDelALL"),
                                   {"btnJSExport", "导出EXCEL", 201},
                                   {"btnJSImport", "导入EXCEL", 202}};
constexpr GridButtonDef kCsxm[] = {ROW_BUTTONS("btnFDJCSAdd", "btnFDJCSInsert", "btnFDJCSDel", "btnFDJCSDelAll"),
                                   {"btnFDJCSExport", "导出EXCEL", 201},
                                   {"btnFDJCSImport", "导入EXCEL", 202}};
constexpr GridButtonDef kQtxm[] = {ROW_BUTTONS("btnQTAdd", "btnQTInsert", "btnQTDel", "btnQTDelAll"),
                                   {"btnQTExport", "导出其他", 301},
                                   {"btnQTImport", "导入其他", 302}};
constexpr GridButtonDef kLxxm[] = {ROW_BUTTONS("btnLXAdd", "btnLXInsert", "btnLXDel", "btnLXDelAll"),
                                   {"btnLXExport", "导出零星", 301},
                                   {"btnLXImport", "导入零星", 302}};
constexpr GridButtonDef kGchz[] = {ROW_BUTTONS("btnHZAdd", "btnHZInsert", "btnHZDel", "btnHZDelAll"),
                                   {"btnHZExport", "导出汇总", 301},
                                   {"btnHZImport", "导入汇总", 302}};
// From here to kJxtb the resource pages have the four row buttons and no file exchange, which is
// why their rows in kPanels say 4 instead of 6.
constexpr GridButtonDef kZycl[] = {ROW_BUTTONS("btnZYCLADD", "btnZYCLInsert", "btnZYCLDel", "btnZYCLDelALL")};
constexpr GridButtonDef kCjhz[] = {ROW_BUTTONS("btnCJHZAdd", "btnCJHZInsert", "btnCJHZDel", "btnCJHZDelAll")};
constexpr GridButtonDef kJgcl[] = {ROW_BUTTONS("btnJGCLAdd", "btnJGCLInsert", "btnJGCLDel", "btnJGCLDelAll")};
constexpr GridButtonDef kJgjx[] = {ROW_BUTTONS("btnJGJXAdd", "btnJGJXInsert", "btnJGJXDel", "btnJGJXDelAll")};
constexpr GridButtonDef kPhb[] = {ROW_BUTTONS("btnPHBAdd", "btnPHBInsert", "btnPHBDel", "btnPHBDelALL")};
constexpr GridButtonDef kJxtb[] = {ROW_BUTTONS("btnjxtbAdd", "btnJXTBInsert", "btnJXTBDel", "btnJXTBDelALL")};
// The wind-price panel's buttons carry no tag: outside maintenance mode they are hidden.
constexpr GridButtonDef kFdj[] = {{"btnFDJAdd", "增加", 0, GridCommand::Add},
                                  {"btnFDJInsert", "插入", 0, GridCommand::Insert},
                                  {"btnFDJDel", "删除", 0, GridCommand::Delete},
                                  {"btnFDJDelAll", "删除全部", 0, GridCommand::DeleteAll},
                                  {"btnFDJExport", "导出模板", 0},
                                  {"btnFDJImport", "导入模板", 0, GridCommand::None, true}};

// hideAt equals the length of the row's button array, 6 or 4, so the limit is reached when the
// last button of the panel is hidden. Adding a button to an array means raising its number here
// too; otherwise the limit would be reached with one button still showing.
constexpr ButtonPanelDef kPanels[] = {
    {"CxTSjbxx", "pnlbot", "DataViewjbxx", 6, kJbxx},
    {"CxTSflsz", "pnlflb", "DataViewflsz", 6, kFlsz},
    {"CxTSfbfxjzgc", "pnljzbb", "DataViewJZGC", 6, kJzgc},
    {"CxTSfbfxjdgc", "pnljdbb", "DataViewJDGC", 6, kJdgc},
    {"CxTSfbfxjsgc", "pnljsbb", "DataViewJSGC", 6, kJsgc},
    {"CxTCSXM", "pnlcsbb", "DataViewCSXM", 6, kCsxm},
    {"CxTSqtxm", "pnlqtb", "DataViewqtxm", 6, kQtxm},
    {"CxTSlxxm", "pnllxb", "DataViewlxxm", 6, kLxxm},
    {"CxTSgchz", "pnlhzb", "DataViewgchz", 6, kGchz},
    {"CxTSrcjzycl", "pnlRcjzyclb", "DataViewRcjzycl", 4, kZycl},
    {"CxTSrcjcjhz", "pnlRcjhzb", "DataViewRcjhz", 4, kCjhz},
    {"CxTSrcjjgcl", "pnlRcjjgclb", "DataViewRcjjgcl", 4, kJgcl},
    {"CxTSrcjjgjx", "pnlRcjjgjxb", "DataViewRcjjgjx", 4, kJgjx},
    {"CxTSrcjphb", "pnlRcjPHBB", "DataViewRcjphb", 4, kPhb},
    {"CxTSrcjjxtb", "pnlRcjJxtbb", "DataViewRcjjxtb", 4, kJxtb},
    {"CxTFDJ", "pnl1", "DataViewFDJ", 6, kFdj},
};

// The building-works norm-resource buttons are named JD... although they act on the
// building-works grid.
constexpr GridButtonDef kJzDehl[] = {ROW_BUTTONS("btnJDEHLAdd", "btnJDEHLInsert", "btnJDEHLDel", "btnJDEHLDelAll")};
constexpr GridButtonDef kJzDeqf[] = {
    ROW_BUTTONS("btnJZDEQFAdd", "btnJZDEQFInert", "btnJZDEQFDel", "btnJZDEQFDelALL")};
constexpr GridButtonDef kJdDehl[] = {
    ROW_BUTTONS("btnJDDEHLAdd", "btnJDDEHLInsert", "btnJDDEHLDel", "btnJDDEHLDelALL")};
constexpr GridButtonDef kJdDeqf[] = {
    ROW_BUTTONS("btnJDDEQFAdd", "btnJDDEQFInsert", "btnJDDEQFDel", "btnJDDEQFDelALL")};
constexpr GridButtonDef kJsDehl[] = {
    ROW_BUTTONS("btnJSDEHLAdd", "btnJSDEHLInsert", "btnjsdehldEL", "btnJSDEHLDelALL")};
constexpr GridButtonDef kJsDeqf[] = {
    ROW_BUTTONS("btnJSDEQFADD", "btnJSDEQFInsert", "btnJSDEQFDel", "btnJSDEQFDelALl")};
constexpr GridButtonDef kCsDehl[] = {
    ROW_BUTTONS("btnFDJCSDEHLAdd", "btnFDJCSDEHLInsert", "btnFDJCSDEHLDel", "btnFDJCSDEHLDelALL")};
constexpr GridButtonDef kCsDeqf[] = {
    ROW_BUTTONS("btnFDJCSDEQFAdd", "btnFDJCSDEQFInsert", "btnFDJCSDEQFDel", "btnFDJCSDEQFDelALL")};

// Two rows per bill page, first the DEHL grid and then the DEQF grid. hideAt is 0 because these
// panels take no part in the count of hidden buttons.
constexpr ButtonPanelDef kSubPanels[] = {
    {"CxTSfbfxjzgc", "pnlJZR", "DataViewJZ_DEHL", 0, kJzDehl},
    {"CxTSfbfxjzgc", "pnlJZQFR", "DataViewJZ_DEQF", 0, kJzDeqf},
    {"CxTSfbfxjdgc", "pnlJDR", "DataViewJD_DEHL", 0, kJdDehl},
    {"CxTSfbfxjdgc", "pnlJD_R", "DataViewJD_DEQF", 0, kJdDeqf},
    {"CxTSfbfxjsgc", "pnlJSR", "DataViewJS_DEHL", 0, kJsDehl},
    {"CxTSfbfxjsgc", "pnlJS_R", "DataViewJS_DEQF", 0, kJsDeqf},
    {"CxTCSXM", "pnlCSr", "DataViewCS_DEHL", 0, kCsDehl},
    {"CxTCSXM", "pnlCS_R", "DataViewCS_DEQF", 0, kCsDeqf},
};
#undef ROW_BUTTONS

// Each row names the same two grids as that page's pair of rows in kSubPanels, resource grid
// first, so the two tables have to be changed together.
constexpr LowerPanelDef kLower[] = {
    {"CxTSfbfxjzgc", "pnljzb", "cxspltrjz", "CxPCjzde", "DataViewJZ_DEHL", "DataViewJZ_DEQF"},
    {"CxTSfbfxjdgc", "pnljdb", "cxspltrjd", "CxPCjdde", "DataViewJD_DEHL", "DataViewJD_DEQF"},
    {"CxTSfbfxjsgc", "pnljsb", "cxspltrjs", "CxPCjsde", "DataViewJS_DEHL", "DataViewJS_DEQF"},
    {"CxTCSXM", "pnlCSXM", "cxspltrjzcxspltrcs", "CxPCcsde", "DataViewCS_DEHL", "DataViewCS_DEQF"},
};

// Measures are LSBF and sporadic work LXGZ here (module codes, not table codes).
constexpr NavigationDef kTargets[] = {
    {"JZBF", "CxTSfbfx", "CxTSfbfxjzgc", "DataViewJZGC"},
    {"LSBF", "CxTCSXM", nullptr, "DataViewCSXM"},
    {"JSBF", "CxTSfbfx", "CxTSfbfxjsgc", "DataViewJSGC"},
    {"JDBF", "CxTSfbfx", "CxTSfbfxjdgc", "DataViewJDGC"},
    {"ZYCL", "CxTSrcj", "CxTSrcjzycl", "DataViewRcjzycl"},
    {"JBXX", "CxTSjbxx", nullptr, "DataViewjbxx"},
    {"FLSZ", "CxTSflsz", nullptr, "DataViewflsz"},
    {"GCHZ", "CxTSgchz", nullptr, "DataViewgchz"},
    {"QTXM", "CxTSqtxm", nullptr, "DataViewqtxm"},
    {"LXGZ", "CxTSlxxm", nullptr, "DataViewlxxm"},
    {"RCJHZ", "CxTSrcj", "CxTSrcjcjhz", "DataViewRcjhz"},
    {"JGCL", "CxTSrcj", "CxTSrcjjgcl", "DataViewRcjjgcl"},
    {"JGJX", "CxTSrcj", "CxTSrcjjgjx", "DataViewRcjjgjx"},
    {"HNTSJPHB", "CxTSrcj", "CxTSrcjphb", "DataViewRcjphb"},
    {"SGJXTB", "CxTSrcj", "CxTSrcjjxtb", "DataViewRcjjxtb"},
};

}  // namespace

// Any row command qualifies at once; the tags then catch the imports, which have no command.
// importsRows is needed for btnFDJImport, whose tag is 0. For example, btnJZImport (202) gives
// true, btnJZeXPORT (201) false, and btnFDJExport (0, no flag) false.
bool ChangesRows(const GridButtonDef& button) {
    return button.command != GridCommand::None || button.tag == 202 || button.tag == 302 || button.importsRows;
}

// The spans view arrays with static storage, so callers may keep them, and pointers to their rows,
// for the whole run and have nothing to free.
std::span<const ButtonPanelDef> GridButtonPanels() { return kPanels; }
std::span<const ButtonPanelDef> SubGridButtonPanels() { return kSubPanels; }
std::span<const LowerPanelDef> BillLowerPanels() { return kLower; }
std::span<const NavigationDef> NavigationTargets() { return kTargets; }

}  // namespace tovk
