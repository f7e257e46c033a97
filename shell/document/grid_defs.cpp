/*
 * Holds the fixed description of the project window's grids as constant tables and looks one up by
 * component name. Each column array pairs a column's component name with its caption, and a few
 * columns add a third value. kGridDefs ties such an array to a grid name, a table code, a control
 * name, a page name and two flags. A caller passes a grid name to FindGridDef and reads everything
 * else from the row it gets back. The column arrays are private to this file, so other code
 * reaches them through kGridDefs. Nothing here changes at run time.
 */
#include "shell/document/grid_defs.h"

namespace tovk {
namespace {

// Component names and captions are those of the form, odd spellings included: the
// layout files in the field are keyed by them.
constexpr GridColumnDef kJbxx[] = {
    {"CxTLCXh", "序号"},      {"CxTLCName", "名称"},   {"CxTLCUnit", "单位"},
    {"CxTLCContent", "内容"}, {"CxTLCRemark", "备注"}, {"CxTLCYyh", "引用号"},
    {"CxTLCBtx", "必填项"},   {"CxTLCUID", "UID"},     {"CxTLCFlagLock", "FlagLock"},
};

// The two limits of 措施费 are separate columns, with the upper limit (CSFS) ahead of the lower one
// (CSFX). Their names differ in the last letter alone, so check the caption when editing either.
// UID comes before FlagLock here, as in kJbxx, while the bill tables below have them the other way
// round.
constexpr GridColumnDef kFlsz[] = {
    {"CxTLCFLSZ_XH", "序号"},
    {"CxTLCFLSZ_Name", "名称"},
    {"CxTLCFLSZ_CSFS", "措施费（上限）"},
    {"CxTLCFLSZ_CSFX", "措施费（下限）"},
    {"CxTLCFLSZ_GLF", "管理费"},
    {"CxTLCFLSZ_GF", "规费"},
    {"CxTLCFLSZ_LR", "利润"},
    {"CxTLCFLSZ_SJ", "税金"},
    {"CxTLCFLSZ_DJYH", "单价优惠"},
    {"CxTLCFLSZ_FLID", "费率ID"},
    {"CxTLCFLSZ_BZ", "备注"},
    {"CxTLCFLSZ_yyh", "引用号"},
    {"CxTLCFLSZ_UID", "UID"},
    {"CxTLCFLSZ_flaglock", "FlagLock"},
};

// The four bill tables (kJzgc, kJdgc, kJsgc, kCsxm) each have 34 columns in the same order of
// meaning, for instance 数量 ninth, 主要清单 28th and UID last. Add, remove or move a column in all four
// if that match is to hold. 主要清单 is the one column here that sets the third value to true; the
// others leave it at its default. Read a cost column by its caption: _Machine is paired with 材料费
// and _Material with 机械费 in all four.
constexpr GridColumnDef kJzgc[] = {
    {"CxTLCJzgc_Xh", "序号"},
    {"CxTLCJzgc_Code", "项目编码"},
    {"CxTLCJzgc_Type", "类别"},
    {"CxTLCJzgc_Name", "项目名称"},
    {"CxTLCJzgc_Atrr", "项目特征"},
    {"CxTLCJzgc_Unit", "单位"},
    {"CxTLCJzgc_xs", "系数"},
    {"CxTLCJzgc_jsgs", "计算公式"},
    {"CxTLCJzgc_Num", "数量"},
    {"CxTLCJzgc_JADJ", "建安单价"},
    {"CxTLCJzgc_JAHJ", "建安合价"},
    {"CxTLCJzgc_SBFDJ", "设备费单价"},
    {"CxTLCJzgc_SBFHJ", "设备费合价"},
    {"CxTLCJzgc_Labor", "人工费"},
    {"CxTLCJzgc_Machine", "材料费"},
    {"CxTLCJzgc_Material", "机械费"},
    {"CxTLCJzgc_Other", "其他费"},
    {"CxTLCJzgc_Measures", "措施费"},
    {"CxTLCJzgc_Overhead", "管理费"},
    {"CxTLCJzgc_Fees", "规费"},
    {"CxTLCJzgc_Profit", "利润"},
    {"CxTLCJzgc_Rgbc", "人工补差"},
    {"CxTLCJzgc_Materialreserve", "材料补差"},
    {"CxTLCJzgc_Taxes", "税金"},
    {"CxTLCJzgc_RatePrivilege", "单价优惠"},
    {"CxTLCJzgc_Remark", "备注"},
    {"CxTLCJzgc_Variable", "变量"},
    {"CxTLCJzgc_Mainflag", "主要清单", true},
    {"CxTLCJzgc_RateGroup", "单价组合"},
    {"CxTLCJzgc_DEID", "定额ID"},
    {"CxTLCJzgc_RateClass", "取费类别"},
    {"CxTLCJzgc_TechnicalTerm", "主要技术条款编码"},
    {"CxTLCJzgc_FlagLock", "FlagLock"},
    {"CxTLCJzgc_UID", "UID"},
};

// Column names cannot be made from those of kJzgc by swapping the prefix, because letter case
// differs: _Xs, _Jsgs, _RGBC and _uid here stand against _xs, _jsgs, _Rgbc and _UID there. The
// caption of _Labor ends in a line break, so comparing it with plain 人工费 fails.
constexpr GridColumnDef kJdgc[] = {
    {"CxTLCJdgc_Xh", "序号"},
    {"CxTLCJdgc_Code", "项目编码"},
    {"CxTLCJdgc_Type", "类别"},
    {"CxTLCJdgc_Name", "项目名称"},
    {"CxTLCJdgc_Atrr", "项目特征"},
    {"CxTLCJdgc_Unit", "单位"},
    {"CxTLCJdgc_Xs", "系数"},
    {"CxTLCJdgc_Jsgs", "计算公式"},
    {"CxTLCJdgc_Num", "数量"},
    {"CxTLCJdgc_JADJ", "建安单价"},
    {"CxTLCJdgc_JAHJ", "建安合价"},
    {"CxTLCJdgc_SBFDJ", "设备费单价"},
    {"CxTLCJdgc_SBFHJ", "设备费合价"},
    {"CxTLCJdgc_Labor", "人工费\n"},
    {"CxTLCJdgc_Machine", "材料费"},
    {"CxTLCJdgc_Material", "机械费"},
    {"CxTLCJdgc_Other", "其他费"},
    {"CxTLCJdgc_Measures", "措施费"},
    {"CxTLCJdgc_Overhead", "管理费"},
    {"CxTLCJdgc_Fees", "规费"},
    {"CxTLCJdgc_Profit", "利润"},
    {"CxTLCJdgc_RGBC", "人工补差"},
    {"CxTLCJdgc_Materialreserve", "材料补差"},
    {"CxTLCJdgc_Taxes", "税金"},
    {"CxTLCJdgc_RatePrivilege", "单价优惠"},
    {"CxTLCJdgc_Remark", "备注"},
    {"CxTLCJdgc_Variable", "变量"},
    {"CxTLCJdgc_Mainflag", "主要清单", true},
    {"CxTLCJdgc_RateGroup", "单价组合"},
    {"CxTLCJdgc_DEID", "定额ID"},
    {"CxTLCJdgc_RateClass", "取费类别"},
    {"CxTLCJdgc_TechnicalTerm", "主要技术条款编码"},
    {"CxTLCJdgc_FlagLock", "FlagLock"},
    {"CxTLCJdgc_uid", "UID"},
};

// The unit column is spelled _Uint here, against _Unit in kJzgc and kJdgc. Code or layout entries
// that address it must use this spelling, since a lookup by the regular one finds no such column.
constexpr GridColumnDef kJsgc[] = {
    {"CxTLCJsgc_Xh", "序号"},
    {"CxTLCJsgc_Code", "项目编码"},
    {"CxTLCJsgc_Type", "类别"},
    {"CxTLCJsgc_Name", "项目名称"},
    {"CxTLCJsgc_Atrr", "项目名称"},
    {"CxTLCJsgc_Uint", "单位"},
    {"CxTLCJsgc_xs", "系数"},
    {"CxTLCJsgc_jsgs", "计算公式"},
    {"CxTLCJsgc_Num", "数量"},
    {"CxTLCJsgc_JADJ", "建安单价"},
    {"CxTLCJsgc_JAHJ", "建安合价"},
    {"CxTLCJsgc_SBFDJ", "设备费单价"},
    {"CxTLCJsgc_SBFHJ", "设备费合价"},
    {"CxTLCJsgc_Labor", "人工费"},
    {"CxTLCJsgc_Machine", "材料费"},
    {"CxTLCJsgc_Material", "机械费"},
    {"CxTLCJsgc_Other", "其他费"},
    {"CxTLCJsgc_Measures", "措施费"},
    {"CxTLCJsgc_Overhead", "管理费"},
    {"CxTLCJsgc_Fees", "规费"},
    {"CxTLCJsgc_Profit", "利润"},
    {"CxTLCJsgc_RGBC", "人工补差"},
    {"CxTLCJsgc_Materialreserve", "材料补差"},
    {"CxTLCJsgc_Taxes", "税金"},
    {"CxTLCJsgc_RatePrivilege", "单价优惠"},
    {"CxTLCJsgc_Remark", "备注"},
    {"CxTLCJsgc_Variable", "变量"},
    {"CxTLCJsgc_Mainflag", "主要清单", true},
    {"CxTLCJsgc_RateGroup", "单价组合"},
    {"CxTLCJsgc_DEID", "定额ID"},
    {"CxTLCJsgc_RateClass", "取费类别"},
    {"CxTLCJsgc_TechnicalTerm", "主要技术条款编码"},
    {"CxTLCJsgc_FlagLock", "FlagLock"},
    {"CxTLCJsgc_uid", "UID"},
};

// Two names carry a double underscore and a type letter, __iType and __sUnit, where the other bill
// tables have _Type and _Unit. The second caption is the shorter 编码 instead of 项目编码, so a search
// by caption that works on the other three bills misses it here.
constexpr GridColumnDef kCsxm[] = {
    {"CxTLCCsxm_XH", "序号"},
    {"CxTLCCsxm_Code", "编码"},
    {"CxTLCCsxm__iType", "类别"},
    {"CxTLCCsxm_Name", "项目名称"},
    {"CxTLCCsxm_Atrr", "项目特征"},
    {"CxTLCCsxm__sUnit", "单位"},
    {"CxTLCCsxm_XS", "系数"},
    {"CxTLCCsxm_jsgs", "计算公式"},
    {"CxTLCCsxm_Num", "数量"},
    {"CxTLCCsxm_JADJ", "建安单价"},
    {"CxTLCCsxm_JAHJ", "建安合价"},
    {"CxTLCCsxm_SBFDJ", "设备费单价"},
    {"CxTLCCsxm_SBFHJ", "设备费合价"},
    {"CxTLCCsxm_Labor", "人工费"},
    {"CxTLCCsxm_Machine", "材料费"},
    {"CxTLCCsxm_Material", "机械费"},
    {"CxTLCCsxm_Other", "其他费"},
    {"CxTLCCsxm_Measures", "措施费"},
    {"CxTLCCsxm_Overhead", "管理费"},
    {"CxTLCCsxm_Fees", "规费"},
    {"CxTLCCsxm_Profit", "利润"},
    {"CxTLCCsxm_RGBC", "人工补差"},
    {"CxTLCCsxm_Materialreserve", "材料补差"},
    {"CxTLCCsxm_Taxes", "税金"},
    {"CxTLCCsxm_RatePrivilege", "单价优惠"},
    {"CxTLCCsxm_Remark", "备注"},
    {"CxTLCCsxm_Variable", "变量"},
    {"CxTLCCsxm_Mainflag", "主要清单", true},
    {"CxTLCCsxm_RateGroup", "单价组合"},
    {"CxTLCCsxm_DEID", "定额ID"},
    {"CxTLCCsxm_RateClass", "取费类别"},
    {"CxTLCCsxm_TechnicalTerm", "主要技术条款编码"},
    {"CxTLCCsxm_FlagLock", "FlagLock"},
    {"CxTLCCsxm_UID", "UID"},
};

// The four tables ending in Dehl list the labour, material and machine items of a norm in 12
// columns of the same order: 单价 sixth, 限价 seventh, 数量 eighth. 人材机类别 tells the three kinds apart.
// They all go with the table code DEHL, so the grid name, not the code, says which bill's sub-grid
// is meant.
constexpr GridColumnDef kJzDehl[] = {
    {"CxTLCJzgc_DEHL_Xh", "序号"},
    {"CxTLCJzgc_DEHL_Code", "编码"},
    {"CxTLCJzgc_DEHL_Name", "材料名称"},
    {"CxTLCJzgc_DEHL_Spe", "型号规格"},
    {"CxTLCJzgc_DEHL_Unit", "计量单位"},
    {"CxTLCJzgc_DEHL_dj", "单价"},
    {"CxTLCJzgc_DEHL_LimitedPrice", "限价"},
    {"CxTLCJzgc_DEHL_Quantity", "数量"},
    {"CxTLCJzgc_DEHL_Remark", "备注"},
    {"CxTLCJzgc_DEHL_ResourceType", "人材机类别"},
    {"CxTLCJzgc_DEHL_FlagLock", "FlagLock"},
    {"CxTLCJzgc_DEHL_uid", "UID"},
};

// Same 12 columns as kJzDehl, but the middle part of the names is a lower-case dehl, and the last
// column is _UID where kJzDehl has _uid.
constexpr GridColumnDef kJdDehl[] = {
    {"CxTLCJdgc_dehl_Xh", "序号"},
    {"CxTLCJdgc_dehl_Code", "编码"},
    {"CxTLCJdgc_dehl_Name", "材料名称"},
    {"CxTLCJdgc_dehl_spe", "型号规格"},
    {"CxTLCJdgc_dehl_Unit", "计量单位"},
    {"CxTLCJdgc_dehl_dj", "单价"},
    {"CxTLCJdgc_dehl_LimitedPrice", "限价"},
    {"CxTLCJdgc_dehl_Quantity", "数量"},
    {"CxTLCJdgc_dehl_Remark", "备注"},
    {"CxTLCJdgc_dehl_ResourceType", "人材机类别"},
    {"CxTLCJdgc_dehl_FlagLock", "FlagLock"},
    {"CxTLCJdgc_dehl_UID", "UID"},
};

// Mixed case within one table: _XH and _UID are in capitals, _code and _spe are not. The caption
// of _Remark ends in a line break and so differs from the plain 备注 of the sibling tables.
constexpr GridColumnDef kJsDehl[] = {
    {"CxTLCJsgc_DEHL_XH", "序号"},
    {"CxTLCJsgc_DEHL_code", "编码"},
    {"CxTLCJsgc_DEHL_Name", "材料名称"},
    {"CxTLCJsgc_DEHL_spe", "型号规格"},
    {"CxTLCJsgc_DEHL_Unit", "计量单位"},
    {"CxTLCJsgc_DEHL_dj", "单价"},
    {"CxTLCJsgc_DEHL_LimitedPrice", "限价"},
    {"CxTLCJsgc_DEHL_Quantity", "数量"},
    {"CxTLCJsgc_DEHL_Remark", "备注\n"},
    {"CxTLCJsgc_DEHL_ResourceType", "人材机类别"},
    {"CxTLCJsgc_DEHL_FlagLock", "FlagLock"},
    {"CxTLCJsgc_DEHL_UID", "UID"},
};

// These names start with CxTLSSL_, the prefix that kSsl also uses, so matching by that prefix
// alone would mix this table, kCsDeqf and kSsl. The fifth caption is 单位, where the other three
// tables of this kind have 计量单位.
constexpr GridColumnDef kCsDehl[] = {
    {"CxTLSSL_CxTLCCsxm_dehl_XH", "序号"},
    {"CxTLSSL_CxTLCCsxm_dehl_Code", "编码"},
    {"CxTLSSL_CxTLCCsxm_dehl_Name", "材料名称"},
    {"CxTLSSL_CxTLCCsxm_dehl_Spe", "型号规格"},
    {"CxTLSSL_CxTLCCsxm_dehl_Unit", "单位"},
    {"CxTLSSL_CxTLCCsxm_dehl_Dj", "单价"},
    {"CxTLSSL_CxTLCCsxm_dehl_LimitedPrice", "限价"},
    {"CxTLSSL_CxTLCCsxm_dehl_Quantity", "数量"},
    {"CxTLSSL_CxTLCCsxm_dehl_Remark", "备注"},
    {"CxTLSSL_CxTLCCsxm_dehl_ResourceType", "人材机类别"},
    {"CxTLSSL_CxTLCCsxm_dehl_FlagLock", "FlagLock"},
    {"CxTLSSL_CxTLCCsxm_dehl_UID", "UID"},
};

// The four tables ending in Deqf describe a norm's fee lines in 10 columns of the same order:
// formula fourth, rate fifth, amount sixth. All four go with the table code ZMQF, so here too the
// grid name is what identifies a grid. The lock column's name is spelled _FlagLcok and has to be
// addressed that way.
constexpr GridColumnDef kJzDeqf[] = {
    {"CxTLCJzgc_Deqf_Xh", "序号"},     {"CxTLCJzgc_Deqf_Name", "费用名称"},
    {"CxTLCJzgc_Deqf_Unit", "单位"},   {"CxTLCJzgc_Deqf_jsgs", "计算公式"},
    {"CxTLCJzgc_Deqf_Rate", "费率"},   {"CxTLCJzgc_Deqf_Je", "金额"},
    {"CxTLCJzgc_Deqf_FeeID", "费ID"},  {"CxTLCJzgc_Deqf_Remark", "备注"},
    {"CxTLCJzgc_Deqf_FlagLcok", "FlagLock"}, {"CxTLCJzgc_Deqf_Uid", "UID"},
};

// Two spellings of the middle part occur side by side: _Deqf_ for the formula and 费ID columns,
// _deQF_ for the rest. The amount is named _total here and _Je in kJzDeqf, though both are
// captioned 金额.
constexpr GridColumnDef kJdDeqf[] = {
    {"CxTLCJdgc_deQF_XH", "序号"},      {"CxTLCJdgc_deQF_Name", "费用名称"},
    {"CxTLCJdgc_deQF_Unit", "单位"},    {"CxTLCJdgc_Deqf_JSGS", "计算公式"},
    {"CxTLCJdgc_deQF_Rate", "费率"},    {"CxTLCJdgc_deQF_total", "金额"},
    {"CxTLCJdgc_Deqf_FeeID", "费ID"},   {"CxTLCJdgc_deQF_remark", "备注"},
    {"CxTLCJdgc_deQF_FlagLock", "FlagLock"}, {"CxTLCJdgc_deQF_UID", "UID"},
};

// As in kJdDeqf, the formula and 费ID columns use _Deqf_ while the others use another case, here
// _DEQF_. Copying a name from a neighbouring line therefore gives a wrong key for these two.
constexpr GridColumnDef kJsDeqf[] = {
    {"CxTLCJsgc_DEQF_XH", "序号"},      {"CxTLCJsgc_DEQF_Name", "费用名称"},
    {"CxTLCJsgc_DEQF_Unit", "单位"},    {"CxTLCJsgc_Deqf_JSGS", "计算公式"},
    {"CxTLCJsgc_DEQF_RATE", "费率"},    {"CxTLCJsgc_DEQF_Total", "金额"},
    {"CxTLCJsgc_Deqf_FeeID", "费ID"},   {"CxTLCJsgc_DEQF_Remark", "备注"},
    {"CxTLCJsgc_DEQF_FlagLock", "FlagLock"}, {"CxTLCJsgc_DEQF_UID", "UID"},
};

// The sub-grid of the measures page, with the CxTLSSL_ prefix of kCsDehl. Its _Deqf_JSGS and
// _Deqf_FEEID again break the lower-case _deqf_ of the other columns.
constexpr GridColumnDef kCsDeqf[] = {
    {"CxTLSSL_CxTLCCsxm_deqf_XH", "序号"},
    {"CxTLSSL_CxTLCCsxm_deqf_Name", "费用名称"},
    {"CxTLSSL_CxTLCCsxm_deqf_Unit", "单位"},
    {"CxTLSSL_CxTLCCsxm_Deqf_JSGS", "计算公式"},
    {"CxTLSSL_CxTLCCsxm_deqf_Rate", "费率"},
    {"CxTLSSL_CxTLCCsxm_deqf_Total", "金额"},
    {"CxTLSSL_CxTLCCsxm_Deqf_FEEID", "费ID"},
    {"CxTLSSL_CxTLCCsxm_deqf_Remark", "备注"},
    {"CxTLSSL_CxTLCCsxm_deqf_FlagLock", "FlagLock"},
    {"CxTLSSL_CxTLCCsxm_deqf_UID", "UID"},
};

// The last column, _Level, has an empty caption, as in kLxxm and kGchz, so it can be found by
// component name but not by a heading.
constexpr GridColumnDef kQtxm[] = {
    {"CxTLCQtxm_xh", "序号"},     {"CxTLCQtxm_Name", "项目名称"},   {"CxTLCQtxm_Unit", "单位"},
    {"CxTLCQtxm_Num", "数量"},    {"CxTLCQtxm_Dj", "单价"},         {"CxTLCQtxm_Total", "合计"},
    {"CxTLCQtxm_Remark", "备注"}, {"CxTLCQtxm_yyh", "引用号"},      {"CxTLCQtxm_FlagLock", "FlagLock"},
    {"CxTLCQtxm_UID", "UID"},     {"CxTLCQtxm_Level", ""},
};

// Compared with kQtxm, 型号规格 is added in third place and moves what follows by one: 单位 is fourth
// instead of third and 合计 seventh instead of sixth. A column position taken from one table is
// therefore wrong in the other. The level column is spelled CxTLCLxxM_, with a capital M.
constexpr GridColumnDef kLxxm[] = {
    {"CxTLCLxxm_Xh", "序号"},     {"CxTLCLxxm_Name", "项目名称"}, {"CxTLCLxxm_Spe", "型号规格"},
    {"CxTLCLxxm_Unit", "单位"},   {"CxTLCLxxm_Num", "数量"},      {"CxTLCLxxm_Dj", "单价"},
    {"CxTLCLxxm_Total", "合计"},  {"CxTLCLxxm_Remark", "备注"},   {"CxTLCLxxm_yyh", "引用号"},
    {"CxTLCLxxm_FlagLock", "FlagLock"}, {"CxTLCLxxm_UID", "UID"}, {"CxTLCLxxM_Level", ""},
};

// A summary line has a total but no quantity or unit price, which puts 合计 fourth. The unit column
// is spelled _Uint, as in kJsgc.
constexpr GridColumnDef kGchz[] = {
    {"CxTLCGchz_Xh", "序号"},     {"CxTLCGchz_Name", "项目名称"}, {"CxTLCGchz_Uint", "单位"},
    {"CxTLCGchz_Total", "合计"},  {"CxTLCGchz_Remark", "备注"},   {"CxTLCGchz_yyh", "引用号"},
    {"CxTLCGchz_Flaglock", "FlagLock"}, {"CxTLCGchz_UID", "UID"}, {"CxTLCGchz_Level", ""},
};

// UID is not the last column: the evaluation column 评审项 and two more follow it. Those two, for
// materials supplied by the tenderer and materials under evaluation, set the third value to true,
// as 主要清单 does in the bills. The caption of _Spe ends in a line break.
constexpr GridColumnDef kZycl[] = {
    {"CxTLCZycl_XH", "序号"},
    {"CxTLCZycl_Code", "编码"},
    {"CxTLCZycl_Name", "材料名称"},
    {"CxTLCZycl_Spe", "型号规格\n"},
    {"CxTLCZycl_Unit", "计量单位"},
    {"CxTLCZycl_Num", "数量"},
    {"CxTLCZycl_Dj", "单价"},
    {"CxTLCZycl_LimitedPrice", "限价"},
    {"CxTLCZycl_MaterialsBC", "材料补差"},
    {"CxTLCZycl_TC", "特材"},
    {"CxTLCZycl_Remark", "备注"},
    {"CxTLCZycl_FlagLock", "FlagLock"},
    {"CxTLCZycl_UID", "UID"},
    {"CxTLCZycl_PS", "评审项"},
    {"CxTLCZycl_ZBCL", "招标人提供的材料", true},
    {"CxTLCZycl_PSCL", "参与评审的材料或设备", true},
};

// The first 11 columns run in the same order as in kZycl, then the tables part: 12th is 材机类别 here
// and FlagLock there. The last column, _ResourceMark, has an empty caption and comes after UID.
constexpr GridColumnDef kCjhz[] = {
    {"CxTLCCjhz_XH", "序号"},
    {"CxTLCCjhz_Code", "编码"},
    {"CxTLCCjhz_Name", "材料名称"},
    {"CxTLCCjhz_SPE", "型号规格"},
    {"CxTLCCjhz_Unit", "计量单位"},
    {"CxTLCCjhz_Num", "数量"},
    {"CxTLCCjhz_Dj", "单价"},
    {"CxTLCCjhz_LimitedPrice", "限价"},
    {"CxTLCCjhz_MaterialsBC", "材料补差"},
    {"CxTLCCjhz_TC", "特材"},
    {"CxTLCCjhz_Remark", "备注"},
    {"CxTLCCjhz_ResourceType", "材机类别"},
    {"CxTLCCjhz_FlagLock", "FlagLock"},
    {"CxTLCCjhz_UID", "UID"},
    {"CxTLCCjhz_ResourceMark", ""},
};

// Two prices stand side by side, the supply price (供应单价) and the budget price (预算价), in place of
// the 单价 and 限价 of the other material tables. The lock column's name is spelled _FalgLock.
constexpr GridColumnDef kJgcl[] = {
    {"CxTLCJgcl_XH", "序号"},
    {"CxTLCJgcl_Code", "编码"},
    {"CxTLCJgcl_Name", "材料名称"},
    {"CxTLCJgcl_Spe", "型号规格"},
    {"CxTLCJgcl_Unit", "计量单位"},
    {"CxTLCJgcl_Num", "数量"},
    {"CxTLCJgcl_SupplyPrice", "供应单价"},
    {"CxTLCJgcl_Price", "预算价"},
    {"CxTLCJgcl_SupplyCondition", "供应条件"},
    {"CxTLCJgcl_TC", "特材"},
    {"CxTLCJgcl_Remark", "备注"},
    {"CxTLCJgcl_FalgLock", "FlagLock"},
    {"CxTLCJgcl_UID", "UID"},
};

// Unlike kCjhz, this table has no 材料补差, 特材 or category column, so 备注 follows 限价 directly.
constexpr GridColumnDef kJgjx[] = {
    {"CxTLCJgjx_XH", "序号"},     {"CxTLCJgjx_Code", "编码"},         {"CxTLCJgjx_Name", "机械名称"},
    {"CxTLCJgjx_Spe", "型号规格"}, {"CxTLCJgjx_Unit", "单位"},         {"CxTLCJgjx_Num", "数量"},
    {"CxTLCJgjx_DJ", "单价"},     {"CxTLCJgjx_LimitedPrice", "限价"}, {"CxTLCJgjx_Remark", "备注"},
    {"CxTLCJgjx_FlagLock", "FlagLock"}, {"CxTLCJgjx_UID", "UID"},
};

// One row is a concrete mix. Columns three to six give strengths, grading and water-cement ratio,
// columns seven to twelve the six ingredients from 水泥 to 外加剂, and the price follows them. _CoalAsh
// is captioned 掺合料, a wider term than its name.
constexpr GridColumnDef kPhb[] = {
    {"CxTLCPHB_XH", "序号"},
    {"CxTLCPHB_Code", "编码"},
    {"CxTLCPHB_ConcreteStrength", "混凝土强度"},
    {"CxTLCPHB_CementStrength", "水泥强度"},
    {"CxTLCPHB_Grading", "级配"},
    {"CxTLCPHB_WaterCementRatio", "水灰比"},
    {"CxTLCPHB_Cement", "水泥"},
    {"CxTLCPHB_Sand", "砂"},
    {"CxTLCPHB_Pebble", "石"},
    {"CxTLCPHB_Water", "水"},
    {"CxTLCPHB_CoalAsh", "掺合料"},
    {"CxTLCPHB_Additive", "外加剂"},
    {"CxTLCPHB_Price", "单价"},
    {"CxTLCPHB_ConcreteBC", "补差"},
    {"CxTLCPHB_Remark", "备注"},
    {"CxTLCPHB_FlagLock", "FlagLock"},
    {"CxTLCPHB_UID", "UID"},
};

// One row is the cost make-up of a machine. The eight columns from 人工 to 木材 lie between 一类费用 and
// 二类费用, and 合计 comes after both.
constexpr GridColumnDef kJxtb[] = {
    {"CxTLCJXTB_XH", "序号"},
    {"CxTLCJXTB_Code", "编码"},
    {"CxTLCJXTB_Name", "机械名称"},
    {"CxTLCJXTB_Spe", "型号规格"},
    {"CxTLCJXTB_FirstKindCost", "一类费用"},
    {"CxTLCJXTB_Labour", "人工"},
    {"CxTLCJXTB_Gasoline", "汽油"},
    {"CxTLCJXTB_Diesel", "柴油"},
    {"CxTLCJXTB_Electricity", "电"},
    {"CxTLCJXTB_Wind", "风"},
    {"CxTLCJXTB_Water", "水"},
    {"CxTLCJXTB_Coal", "煤"},
    {"CxTLCJXTB_Firewood", "木材"},
    {"CxTLCJXTB_SecondCost", "二类费用"},
    {"CxTLCJXTB_Total", "合计"},
    {"CxTLCJXTB_MachineBC", "补差"},
    {"CxTLCJXTB_Remark", "备注"},
    {"CxTLCJXTB_FlagLock", "FlagLock"},
    {"CxTLCJXTB_UID", "UID"},
};

// kFdj, kSdj and kDdj have the same eight kinds of column and share the control name TFSDControl.
// The first six agree in order, with 合计 fifth, but the last two do not: UID then FlagLock here and
// in kSdj, the reverse in kDdj. The caption of _DW ends in a line break.
constexpr GridColumnDef kFdj[] = {
    {"CxTLFDJ_XH", "序号"},     {"CxTLFDJ_MC", "名称"}, {"CxTLFDJ_DW", "单位\n"},
    {"CxTLFDJ_JSGS", "计算公式"}, {"CxTLFDJ_HJ", "合计"}, {"CxTLFDJ_BZ", "备注"},
    {"CxTLFDJ_UID", "UID"},     {"CxTLFDJ_FlagLock", "FlagLock"},
};

// Here it is the formula caption that ends in a line break, not the unit caption as in kFdj. The
// remark column is a lower-case _bz.
constexpr GridColumnDef kSdj[] = {
    {"CxTLSDJ_XH", "序号"},         {"CxTLSDJ_MC", "名称"}, {"CxTLSDJ_DW", "单位"},
    {"CxTLSDJ_JSGS", "计算公式\n"}, {"CxTLSDJ_HJ", "合计"}, {"CxTLSDJ_bz", "备注"},
    {"CxTLSDJ_UID", "UID"},         {"CxTLSDJ_FlagLock", "FlagLock"},
};

// FlagLock is seventh and UID eighth, the reverse of kFdj and kSdj. Code shared by the three grids
// must find these two by name, not by position.
constexpr GridColumnDef kDdj[] = {
    {"CxTLDDJ_XH", "序号"},     {"CxTLDDJ_MC", "名称"}, {"CxTLDDJ_DW", "单位"},
    {"CxTLDDJ_JSGS", "计算公式"}, {"CxTLDDJ_HJ", "合计"}, {"CxTLDDJ_BZ", "备注"},
    {"CxTLDDJ_FlagLock", "FlagLock"}, {"CxTLDDJ_UID", "UID"},
};

// 单价 and 系数 are inserted after the formula, so 合计 is seventh here instead of fifth as in kFdj.
constexpr GridColumnDef kSsl[] = {
    {"CxTLSSL_XH", "序号"}, {"CxTLSSL_MC", "名称"}, {"CxTLSSL_DW", "单位"}, {"CxTLSSL_JSGS", "计算公式"},
    {"CxTLSSL_DJ", "单价"}, {"CxTLSSL_XS", "系数"}, {"CxTLSSL_HJ", "合计"}, {"CxTLSSL_BZ", "备注"},
    {"CxTLSSL_UID", "UID"}, {"CxTLSSL_FlagLock", "FlagLock"},
};

// The shortest table, with six columns and neither formula, total nor remark. Its identifier
// caption is a lower-case uid, so a case-sensitive search for UID among the captions misses it.
constexpr GridColumnDef kSslgx[] = {
    {"CxTLSSLGX_XH", "序号"},     {"CxTLSSLGX_MC", "名称"}, {"CxTLSSLGX_DJZH", "单价组合"},
    {"CxTLSSLGX_DJ", "单价"},     {"CxTLSSLGX_UID", "uid"}, {"CxTLSSLGX_FlagLock", "FlagLock"},
};

}  // namespace

// The norm sub-grids of the measures page have no indicator column; only the fee grid
// and the grids of wind, water, electricity and sand prices sort on a header click.
const std::array<GridDef, kGridCount> kGridDefs = {{
    {"DataViewjbxx", "JBXX", "TJBXXDataControl", "CxTSjbxx", true, false, kJbxx},
    {"DataViewflsz", "FLSZ", "TFeeDataControl", "CxTSflsz", true, true, kFlsz},
    {"DataViewgchz", "GCHZ", "TGCHZDataControl", "CxTSgchz", true, false, kGchz},
    {"DataViewqtxm", "QTXM", "TQTXMDataControl", "CxTSqtxm", true, false, kQtxm},
    {"DataViewlxxm", "LXXM", "TLXXMDataControl", "CxTSlxxm", true, false, kLxxm},
    {"DataViewJZ_DEHL", "DEHL", "TDEHLDataControl", "CxTSfbfxjzgc", true, false, kJzDehl},
    {"DataViewJD_DEHL", "DEHL", "TDEHLDataControl", "CxTSfbfxjdgc", true, false, kJdDehl},
    {"DataViewJS_DEHL", "DEHL", "TDEHLDataControl", "CxTSfbfxjsgc", true, false, kJsDehl},
    {"DataViewCS_DEHL", "DEHL", "TDEHLDataControl", "CxTCSXM", false, false, kCsDehl},
    {"DataViewJZ_DEQF", "ZMQF", "TDEQFDataControl", "CxTSfbfxjzgc", true, false, kJzDeqf},
    {"DataViewJD_DEQF", "ZMQF", "TDEQFDataControl", "CxTSfbfxjdgc", true, false, kJdDeqf},
    {"DataViewJS_DEQF", "ZMQF", "TDEQFDataControl", "CxTSfbfxjsgc", true, false, kJsDeqf},
    {"DataViewCS_DEQF", "ZMQF", "TDEQFDataControl", "CxTCSXM", false, false, kCsDeqf},
    {"DataViewJZGC", "JZGC", "TFBFXDataControl", "CxTSfbfxjzgc", true, false, kJzgc},
    {"DataViewJDGC", "JDGC", "TFBFXDataControl", "CxTSfbfxjdgc", true, false, kJdgc},
    {"DataViewJSGC", "JSGC", "TFBFXDataControl", "CxTSfbfxjsgc", true, false, kJsgc},
    {"DataViewCSXM", "CSXM", "TFBFXDataControl", "CxTCSXM", true, false, kCsxm},
    {"DataViewRcjzycl", "ZYCL", "TZYCLDataControl", "CxTSrcjzycl", true, false, kZycl},
    {"DataViewRcjhz", "CJHZ", "TCJHZDataControl", "CxTSrcjcjhz", true, false, kCjhz},
    {"DataViewRcjjgcl", "JGCL", "TJGCLDataControl", "CxTSrcjjgcl", true, false, kJgcl},
    {"DataViewRcjjgjx", "JGJX", "TJGJXDataControl", "CxTSrcjjgjx", true, false, kJgjx},
    {"DataViewRcjphb", "PHB", "TPHBDataControl", "CxTSrcjphb", true, false, kPhb},
    {"DataViewRcjjxtb", "JXTB", "TConstructControl", "CxTSrcjjxtb", true, false, kJxtb},
    {"DataViewFDJ", "FDJ", "TFSDControl", "CxTFDJ", true, true, kFdj},
    {"DataViewSDJ", "SDJ", "TFSDControl", "CxTSDJ", true, true, kSdj},
    {"DataViewDDJ", "DDJ", "TFSDControl", "CxTDDJ", true, true, kDdj},
    {"DataViewSSL", "SSL", "TSSLControl", "CxTSSL", true, true, kSsl},
    {"DataViewSSLGX", "SSLGX", "TSSLGXControl", "CxSSLGX", true, true, kSslgx},
}};

// Compares the whole name, case included, with each row in turn and returns the first match.
// "DataViewSSL" thus gives its own row and not that of "DataViewSSLGX", while "DataViewjzgc" gives
// nullptr because the row is called "DataViewJZGC". Table codes and page names are not searched.
// The result points into kGridDefs, so it stays valid while the program runs and must not be
// freed. Keep grid names unique, since a second row with the same name could never be found.
const GridDef* FindGridDef(std::string_view name) {
    // The loop variable has to be a reference: its address is returned, and the address of a copy
    // would dangle after the return.
    for (const GridDef& g : kGridDefs)
        if (name == g.name) return &g;
    // Reached for an unknown or empty name, so callers must test the result before using it.
    return nullptr;
}

}  // namespace tovk
