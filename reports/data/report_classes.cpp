/*
 * Copies records of the open project's tables into the main data set, one posted row per reported
 * record, under the field names that templates bind to. A FillData first defines the fields, then
 * walks the table by index, and ends by deciding on blank rows. Reports that share a field list
 * get it from a Create...DataSet method of their base class and fill only the columns that concern
 * them; the other columns stay null. Numbers and formula texts are passed on as stored, with
 * nothing calculated here. Project() is dereferenced without a test, so SetTemplate must have
 * given a project before FillData runs.
 */
#include "reports/data/report_classes.h"

#include <initializer_list>

#include "data/base/guid_util.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/records.h"
#include "reports/data/report_rows.h"

namespace tovk {

using namespace report_rows;

namespace {

// The number of empty form lines for a table without records. The tests that use it look at the
// table's Count, not at the rows posted, so a report that filters out or skips its records can
// still come out with no rows.
constexpr int kBlankRows = 21;

}  // namespace

// ---- basic information ----

void TJBXXReport::FillData() {
    // The names here and in the Text calls below must agree to the letter, since fields are
    // addressed by name. The report owns the set through a unique_ptr, so the reference stays
    // valid even if further data sets are added.
    MemDataSet& set = Define(DataSet(), {{"UID", kText},
                                         {"FlagLock", kInt},
                                         {"序号", kText},
                                         {"项目名称", kText},
                                         {"单位", kText},
                                         {"内容", kMemo},
                                         {"备注", kText},
                                         {"引用号", kText},
                                         {"必填项", kText}});
    TJBXXDataList& table = Project()->JBXX();
    for (int32_t i = 0; i < table.Count(); ++i) {
        const TJBXXRecord& r = *table.Rec(i);
        // The unnamed Row lives only to the end of this statement, so the whole chain, Post
        // included, has to remain one expression.
        Row(set)
            .Key(r)
            .Text("序号", r.OrdCode.get())
            .Text("项目名称", r.Name.get())
            .Text("单位", r.Unit.get())
            .Text("内容", r.Content.get())
            .Text("备注", r.Remark.get())
            .Text("引用号", r.Variable.get())
            .Text("必填项", r.Required.get())
            .Post();
    }
    if (table.Count() == 0) AppendBlanks(set, kBlankRows);
}

// The three notes runs use the same FillData as the plain report and differ only in the window
// passed as notes. The run keeps a bare pointer, so child must outlive the call.
bool TJBXXReport::DesignWithNotes(IChildD* child) { return RunWith({ReportAction::Design, false, child}); }

bool TJBXXReport::PreviewWithNotes(IChildD* child) { return RunWith({ReportAction::Preview, false, child}); }

// printDialog is false here, so this run does not ask for the printer first, unlike Print, which
// asks when its sequence is 0 or less.
bool TJBXXReport::PrintWithNotes(IChildD* child) { return RunWith({ReportAction::Print, false, child}); }

// ---- labour, materials and machinery ----

MemDataSet& TRCJBaseReport::CreateRCJDataSet() {
    // One list serves both price layouts: 单价 and 限价 for some subclasses, 供应单价 and 预算价 for the
    // owner-supplied ones. A template bound to a column its report leaves out finds null there,
    // not a missing field.
    return Define(DataSet(), {{"UID", kText},
                              {"FlagLock", kInt},
                              {"序号", kText},
                              {"编码", kText},
                              {"材料名称", kText},
                              {"型号规格", kText},
                              {"计量单位", kText},
                              {"数量", kNumber},
                              {"单价", kNumber},
                              {"限价", kNumber},
                              {"材料补差", kNumber},
                              {"特材", kText},
                              {"备注", kText},
                              {"供应单价", kNumber},
                              {"预算价", kNumber},
                              {"供应条件", kText},
                              {"人材机类别", kText},
                              {"IsZBCL", kBool},
                              {"IsPSCLORSB", kBool}});
}

namespace {

// The fields every resource class fills.
Row& ResourceCommon(Row& row, const TRCJUnitRecord& r) {
    // Returns the caller's own row so that the chain can go on. It does not post, so each caller
    // must add its columns and finish with Post.
    return row.Key(r)
        .Text("序号", r.OrdCode.get())
        .Text("编码", r.Code.get())
        .Text("材料名称", r.Name.get())
        .Text("型号规格", r.Spe.get())
        .Text("计量单位", r.Unit.get())
        .Number("数量", r.Quantity);
}

}  // namespace

// The one resource report here that fills the two flags IsZBCL and IsPSCLORSB; in the others they
// stay null.
void TZYCLReport::FillData() {
    MemDataSet& set = CreateRCJDataSet();
    TRCJUnitDataList& table = Project()->ZYCL();
    for (int32_t i = 0; i < table.Count(); ++i) {
        const TRCJUnitRecord& r = *table.Rec(i);
        // The row needs a name because ResourceCommon takes a non-const reference, which cannot
        // bind to a temporary.
        Row row(set);
        ResourceCommon(row, r)
            .Number("单价", r.Price)
            .Number("限价", r.LimitedPrice)
            .Number("材料补差", r.MaterialsBC)
            .Text("特材", r.TC.get())
            .Text("备注", r.Remark.get())
            .Bool("IsZBCL", r.IsZBCL)
            .Bool("IsPSCLORSB", r.IsPSCLORSB)
            .Post();
    }
    if (table.Count() == 0) AppendBlanks(set, kBlankRows);
}

void TCJHZReport::FillData() {
    MemDataSet& set = CreateRCJDataSet();
    TRCJUnitDataList& table = Project()->CJHZ();
    for (int32_t i = 0; i < table.Count(); ++i) {
        const TRCJUnitRecord& r = *table.Rec(i);
        // The test comes before the Row is made, so an unmarked record leaves no trace. Five
        // records with two marked give two rows; five with none marked give an empty set.
        if (!GetBool(r.ResourceMark)) continue;
        Row row(set);
        ResourceCommon(row, r)
            .Number("单价", r.Price)
            .Number("限价", r.LimitedPrice)
            .Number("材料补差", r.MaterialsBC)
            .Text("特材", r.TC.get())
            .Text("备注", r.Remark.get())
            .Text("人材机类别", r.ResourceType.get())
            .Post();
    }
    // Blank rows only for a table without records, not for one none of whose records
    // is marked.
    if (table.Count() == 0) {
        // These rows are not wholly blank: 特材 holds 电 in each of the 21, which is why a loop
        // stands here in place of AppendBlanks.
        for (int i = 0; i < kBlankRows; ++i) Row(set).Text("特材", "电").Post();
    }
}

namespace {

// Shared by TJGCLReport and TJGCLANDJGJX, so a material row looks the same in both. A column added
// here appears in both reports.
void FillJGCLRow(MemDataSet& set, const TRCJUnitRecord& r) {
    Row row(set);
    ResourceCommon(row, r)
        .Text("特材", r.TC.get())
        .Text("备注", r.Remark.get())
        .Number("供应单价", r.SupplyPrice)
        .Number("预算价", r.YSPrice)
        .Text("供应条件", r.SupplyCondition.get())
        .Post();
}

}  // namespace

void TJGCLReport::FillData() {
    MemDataSet& set = CreateRCJDataSet();
    TRCJUnitDataList& table = Project()->JGCL();
    for (int32_t i = 0; i < table.Count(); ++i) FillJGCLRow(set, *table.Rec(i));
    if (table.Count() == 0) AppendBlanks(set, kBlankRows);
}

// Here the machinery price goes to 单价, whereas TJGCLANDJGJX puts the same Price under 供应单价 and
// 预算价. Templates for the two reports are therefore not interchangeable.
void TJGJXReport::FillData() {
    MemDataSet& set = CreateRCJDataSet();
    TRCJUnitDataList& table = Project()->JGJX();
    for (int32_t i = 0; i < table.Count(); ++i) {
        const TRCJUnitRecord& r = *table.Rec(i);
        Row row(set);
        ResourceCommon(row, r)
            .Number("单价", r.Price)
            .Number("限价", r.LimitedPrice)
            .Text("备注", r.Remark.get())
            .Post();
    }
    if (table.Count() == 0) AppendBlanks(set, kBlankRows);
}

// Puts both tables into one set, materials first. No materials and three machines give 3 + 21 = 24
// rows, with the blanks last; two materials and no machines give just two rows.
void TJGCLANDJGJX::FillData() {
    MemDataSet& set = CreateRCJDataSet();
    TRCJUnitDataList& materials = Project()->JGCL();
    TRCJUnitDataList& machines = Project()->JGJX();
    for (int32_t i = 0; i < materials.Count(); ++i) FillJGCLRow(set, *materials.Rec(i));
    for (int32_t i = 0; i < machines.Count(); ++i) {
        const TRCJUnitRecord& r = *machines.Rec(i);
        Row row(set);
        // Machinery rows take both price columns from Price, so a price of 120 shows as 120 twice,
        // while material rows read SupplyPrice and YSPrice.
        ResourceCommon(row, r)
            .Text("特材", r.TC.get())
            .Text("备注", r.Remark.get())
            .Number("供应单价", r.Price)
            .Number("预算价", r.Price)
            .Text("供应条件", r.SupplyCondition.get())
            .Post();
    }
    // The blank rows follow the machinery rows; only the materials table decides.
    if (materials.Count() == 0) AppendBlanks(set, kBlankRows);
}

// ---- cost summary, other items, sporadic work ----

MemDataSet& TOOUnitBaseReport::CreateOOUnitDataSet() {
    // 数量 is a text field here, unlike the numeric one of the resource reports, because these
    // records hold their quantity as text.
    return Define(DataSet(), {{"UID", kText},
                              {"FlagLock", kInt},
                              {"序号", kText},
                              {"项目名称", kText},
                              {"单位", kText},
                              {"备注", kText},
                              {"合计", kNumber},
                              {"引用号", kText},
                              {"数量", kText},
                              {"单价", kNumber},
                              {"型号规格", kText},
                              {"Level", kInt}});
}

namespace {

// Leaves 数量, 单价 and 型号规格 to the caller, as the three reports differ in them. TLXXMReport later
// searches the 项目名称 and 引用号 written here.
Row& SummaryCommon(Row& row, const TOOUnitRecord& r) {
    return row.Key(r)
        .Text("序号", r.OrdCode.get())
        .Text("项目名称", r.Name.get())
        .Text("单位", r.Unit.get())
        .Text("备注", r.Remark.get())
        .Number("合计", r.Total)
        .Text("引用号", r.Variable.get())
        .Int("Level", r.Level);
}

}  // namespace

// The loop starts at 1 but the blank rows depend on Count being 0: no records give 21 blanks, one
// record gives no rows at all, and four give three rows.
void TGCHZReport::FillData() {
    MemDataSet& set = CreateOOUnitDataSet();
    TOOUnitDataList& table = Project()->GCHZ();
    // The first record (the project total) is never reported.
    for (int32_t i = 1; i < table.Count(); ++i) {
        const TOOUnitRecord& r = *table.Rec(i);
        Row row(set);
        SummaryCommon(row, r).Text("型号规格", r.Spe.get()).Post();
    }
    if (table.Count() == 0) AppendBlanks(set, kBlankRows);
}

void TQTXMReport::FillData() {
    MemDataSet& set = CreateOOUnitDataSet();
    TOOUnitDataList& table = Project()->QTXM();
    for (int32_t i = 0; i < table.Count(); ++i) {
        const TOOUnitRecord& r = *table.Rec(i);
        Row row(set);
        SummaryCommon(row, r).Text("数量", r.Quantity.get()).Number("单价", r.Price).Post();
    }
    if (table.Count() == 0) AppendBlanks(set, kBlankRows);
}

// Works in two passes: the records are posted first, then the finished set is searched for
// headings that have nothing under them. An empty table gets no 21 blank rows in this report.
void TLXXMReport::FillData() {
    MemDataSet& set = CreateOOUnitDataSet();
    TOOUnitDataList& table = Project()->LXXM();
    for (int32_t i = 0; i < table.Count(); ++i) {
        const TOOUnitRecord& r = *table.Rec(i);
        Row row(set);
        SummaryCommon(row, r)
            .Text("数量", r.Quantity.get())
            .Number("单价", r.Price)
            .Text("型号规格", r.Spe.get())
            .Post();
    }

    // Group completion: a labour or material heading directly followed by the next
    // group's heading, and a machinery heading that ends the data, get two blank rows
    // under them, so that the printed form has room to fill them in by hand.
    const int32_t name = set.FieldIndex("项目名称");
    const int32_t variable = set.FieldIndex("引用号");
    // Does nothing when the heading is absent or when the row after it is not the next group's
    // heading, which means the group already has entries. The bounds test must come before AsText,
    // since the heading may be the last row.
    auto completeBefore = [&](std::string_view heading, std::string_view nextGroup) {
        const int32_t at = set.Locate(name, heading);
        if (at < 0) return;
        const int32_t next = at + 1;
        if (next >= set.RecordCount() || set.AsText(next, variable) != nextGroup) return;
        // Both inserts use the same index, so the next heading is pushed down twice: with 人工 at 0
        // and 材料 at 1, the blanks take 1 and 2 and 材料 moves to 3.
        set.Insert(next);
        set.Post();
        set.Insert(next);
        set.Post();
    };
    // Each call locates its heading afresh because earlier inserts shift the rows. With only the
    // three headings at 0, 1 and 2, this call moves them to 0, 3 and 4, the next moves 机械 to 6,
    // and the two rows appended last make nine.
    completeBefore("人工", "YSST_LXGZ_CL");
    completeBefore("材料", "YSST_LXGZ_JX");
    const int32_t machines = set.Locate(name, "机械");
    if (machines >= 0 && machines + 1 == set.RecordCount()) AppendBlanks(set, 2);
}

// ---- wind, water and electricity prices ----

MemDataSet& TFSDReport::CreateFSDDataSet() {
    return Define(DataSet(), {{"UID", kText},
                              {"FlagLock", kInt},
                              {"序号", kText},
                              {"名称", kText},
                              {"单位", kText},
                              {"计算公式", kText},
                              {"合计", kNumber},
                              {"备注", kText}});
}

// The three price reports differ only in the table they hand over, so a change here reaches wind,
// water and electricity alike.
void TFSDReport::FillFrom(TFSDDataList& table) {
    MemDataSet& set = CreateFSDDataSet();
    for (int32_t i = 0; i < table.Count(); ++i) {
        const TFSDRecord& r = *table.Rec(i);
        Row(set)
            .Key(r)
            .Text("序号", r.Code.get())
            .Text("名称", r.Name.get())
            .Text("单位", r.Unit.get())
            .Text("计算公式", r.Fomulas.get())
            .Number("合计", r.Total)
            .Text("备注", r.Remark.get())
            .Post();
    }
    if (table.Count() == 0) AppendBlanks(set, kBlankRows);
}

void TFDReport::FillData() { FillFrom(Project()->FDJ()); }
void TSDReport::FillData() { FillFrom(Project()->SDJ()); }
void TDDReport::FillData() { FillFrom(Project()->DDJ()); }

// ---- sand and gravel ----

void TSSLReport::FillData() {
    // Has the columns of the price reports above plus 单价 and 系数. 合计 is the stored total, not a
    // product formed here.
    MemDataSet& set = Define(DataSet(), {{"UID", kText},
                                         {"FlagLock", kInt},
                                         {"序号", kText},
                                         {"名称", kText},
                                         {"单位", kText},
                                         {"计算公式", kText},
                                         {"单价", kNumber},
                                         {"系数", kNumber},
                                         {"合计", kNumber},
                                         {"备注", kText}});
    TSSLDataList& table = Project()->SSL();
    for (int32_t i = 0; i < table.Count(); ++i) {
        const TSSLRecord& r = *table.Rec(i);
        Row(set)
            .Key(r)
            .Text("序号", r.Code.get())
            .Text("名称", r.Name.get())
            .Text("单位", r.Unit.get())
            .Text("计算公式", r.Fomulas.get())
            .Number("单价", r.Price)
            .Number("系数", r.Ratio)
            .Number("合计", r.Total)
            .Text("备注", r.Remark.get())
            .Post();
    }
    if (table.Count() == 0) AppendBlanks(set, kBlankRows);
}

// The formula text goes under 单价组成 here, not 计算公式 as in TSSLReport.
void TSSLGXReport::FillData() {
    MemDataSet& set = Define(DataSet(), {{"UID", kText},
                                         {"FlagLock", kInt},
                                         {"序号", kText},
                                         {"名称", kText},
                                         {"单价组成", kText},
                                         {"单价", kNumber}});
    TSSLGXDataList& table = Project()->SSLGX();
    for (int32_t i = 0; i < table.Count(); ++i) {
        const TSSLGXRecord& r = *table.Rec(i);
        Row(set)
            .Key(r)
            .Text("序号", r.Code.get())
            .Text("名称", r.Name.get())
            .Text("单价组成", r.Fomulas.get())
            .Number("单价", r.Price)
            .Post();
    }
    if (table.Count() == 0) AppendBlanks(set, kBlankRows);
}

}  // namespace tovk
