/*
 * Builds a project in memory, the XML text of a priced file that fits it, and the row counts
 * expected from importing that text. Both builders walk the same part table and form each item's
 * Variable as code, underscore and index, so the file names exactly the items the project holds,
 * provided the caller passes the same item count to each. The file text and the expected counts
 * both take their norm rows from PricedNormsAfter, which keeps them in step.
 */
#include "tests/exchange_client/loaded/priced_bill.h"

#include "data/base/gbk.h"
#include "data/base/number.h"
#include "tests/support/project_builder.h"

namespace tovk::testing {
namespace {

struct Part {
    const char* table;      // project table
    const char* code;       // family code: the root title's Variable
    const char* container;  // element holding the part's tree
    const char* title;
    const char* list;
    const char* norm;
};
// CSXM has to stay last: the file writer closes ConstructionTable on reaching it, so a part listed
// after it would land outside that element. It is also the one part whose code prefix (LSBF)
// doesn't follow its table's name.
constexpr Part kParts[] = {
    {"JZGC", "JZBF", "ConstrucTable", "ConstrucTitle", "ConstructList", "ConstructNorm"},
    {"JDGC", "JDBF", "ElectromechanicaTable", "ElectromechanicalTitle", "ElectromechanicalList",
     "ElectromechanicalNorm"},
    {"JSGC", "JSBF", "MetalTable", "MetalTitle", "MetalList", "MetalNorm"},
    {"CSXM", "LSBF", "MeasureProjectTable", "MeasureProjectTitle", "MeasureProjectList", "MeasureProjectNorm"},
};
constexpr int kResourceCodes = 10;

// Items carry one and two norm rows in turn: 4 items give 1 + 2 + 1 + 2 = 6, 3 items give 4.
int NormsPerPart(int items) {
    int n = 0;
    for (int i = 0; i < items; ++i) n += PricedNormsAfter(i);
    return n;
}

}  // namespace

void BuildBidProject(TYQDataBase& db, int items) {
    // Ids run on through all parts: with 2 items the first part takes 1 to 5 and the second starts
    // at 6.
    uint32_t id = 0;
    for (const Part& part : kParts) {
        // The cast is unchecked, so every table named in kParts must be a bill list.
        auto& list = static_cast<TFBFXDataList&>(*db.Table(part.table));
        list.Reserve(static_cast<int32_t>(2 * items + 1));
        TFBFXRecord* root = AddBill(list, ++id, "1", 6);
        root->Name.set("工程");
        root->Variable.set(part.code);
        const std::string prefix = std::string(part.code) + "_";
        for (int i = 0; i < items; ++i) {
            TFBFXRecord* item = AddBill(list, ++id, "8", 6);
            item->Name.set("混凝土浇筑 C25");
            item->Variable.set(prefix + FormatInt(i));
            item->Quantity = 100;
            item->Fomulas.set("10*10");
            AddBill(list, ++id, "10", 13)->Name.set("旧定额");
        }
    }
}

std::string PricedBillFile(int items) {
    std::string x;
    // Widened before multiplying, so a large item count can't overflow int. The size is only an
    // estimate; the string still grows if needed.
    x.reserve(static_cast<size_t>(items) * 4 * 1800 + 4096);
    x += "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Project>\r\n  <ConstructionTable>\r\n";
    // Numbers the norm rows across all parts, from 1 without gaps, so the NormTable loop below can
    // write one Norm for each DEID by counting up to it.
    int deid = 0;
    for (const Part& part : kParts) {
        const bool measures = std::string_view(part.table) == "CSXM";
        if (measures) x += "  </ConstructionTable>\r\n";
        x += std::string("    <") + part.container + ">\r\n";
        x += std::string("      <") + part.title + " OrdCode=\"1\" Name=\"工程\" Variable=\"" + part.code + "\">\r\n";
        for (int i = 0; i < items; ++i) {
            const std::string id = FormatInt(i);
            // Quantity and Formulas differ from the project's 100 and 10*10, so values taken from
            // the file can be told apart. Total agrees with them: 999 * 12.5 = 12487.5.
            x += std::string("        <") + part.list + " OrdCode=\"" + id + "\" Code=\"50010100" + id +
                 "\" Name=\"混凝土浇筑 C25\" Type=\"8\" Unit=\"m3\" Formulas=\"9*111\" Quantity=\"999\" Rate=\"" +
                 FormatNumber(kPricedRate) + "\" Total=\"12487.5\" Labor=\"1.5\" Machine=\"2.25\" Material=\"3\" "
                 "Profit=\"0.3\" Variable=\"" + part.code + "_" + id + "\">\r\n";
            for (int k = 0; k < PricedNormsAfter(i); ++k)
                x += std::string("          <") + part.norm + " OrdCode=\"" + FormatInt(k + 1) +
                     "\" Code=\"10001\" Name=\"人工挖土\" Type=\"10\" Unit=\"100m3\" Quantity=\"9.99\" Rate=\"1000\" "
                     "Total=\"9990\" Variable=\"\" DEID=\"" + FormatInt(++deid) + "\"/>\r\n";
            x += std::string("        </") + part.list + ">\r\n";
        }
        x += std::string("      </") + part.title + ">\r\n";
        x += std::string("    </") + part.container + ">\r\n";
    }
    x += "  <ResourceTable>\r\n    <ResourceSumTable>\r\n";
    for (int r = 0; r < kResourceCodes; ++r)
        x += "      <ResourceSumItem OrdCode=\"" + FormatInt(r + 1) + "\" Code=\"R" + FormatInt(r) +
             "\" Name=\"普通硅酸盐水泥\" Spe=\"42.5\" Unit=\"t\" Quantity=\"10\" Price=\"450\" LimitedPrice=\"400\" "
             "ResourceType=\"2\" ResourceMark=\"0\"/>\r\n";
    x += "    </ResourceSumTable>\r\n  </ResourceTable>\r\n  <NormTable>\r\n";
    for (int d = 1; d <= deid; ++d) {
        x += "    <Norm DEID=\"" + FormatInt(d) + "\">\r\n";
        // The modulo keeps each code within the summary above: norm 9 uses R9, R0 and R1.
        for (int r = 0; r < kPricedResourcesPerNorm; ++r)
            x += "      <NormResourceItem Code=\"R" + FormatInt((d + r) % kResourceCodes) +
                 "\" Quantity=\"1.25\" Remark=\"\"/>\r\n";
        for (int f = 0; f < kPricedFeesPerNorm; ++f)
            x += "      <NormRateItem OrdCode=\"" + FormatInt(f + 1) +
                 "\" Name=\"其他直接费\" Unit=\"%\" Rate=\"2.5\" Total=\"30\" Formula=\"A*B\" FeeID=\"3\"/>\r\n";
        x += "    </Norm>\r\n";
    }
    x += "  </NormTable>\r\n</Project>\r\n";
    // The text is assembled in UTF-8 and converted once, as a whole.
    return Utf8ToGbk(x);
}

std::map<std::string, int64_t> PricedBillTempRows(int items) {
    const int64_t norms = NormsPerPart(items);
    std::map<std::string, int64_t> rows = {{"JBXX", 1}, {"CJHZ", kResourceCodes}};
    // Keyed by CSXM here, not by its code LSBF. With 4 items each family has 1 + 4 + 6 = 11 rows,
    // 18 resources and 12 fees.
    for (const char* family : {"JZBF", "JDBF", "JSBF", "CSXM"}) {
        const std::string t = family;
        rows[t] = 1 + items + norms;
        rows[t + "_DEHL"] = norms * kPricedResourcesPerNorm;
        rows[t + "_DEQF"] = norms * kPricedFeesPerNorm;
    }
    return rows;
}

}  // namespace tovk::testing
