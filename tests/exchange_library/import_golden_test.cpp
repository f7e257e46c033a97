// A small file with one row of every kind, imported against a host with a few
// matching rows; the dump of every temporary table is kept as golden text beside
// this test (data/import_full_small.txt).
#include <gtest/gtest.h>

#include <string>

#include "data/base/gbk.h"
#include "tests/exchange_library/import_support.h"
#include "tests/support/temp_dir.h"

namespace tovk::import_testing {

using testing::ReadBytes;
namespace {

// Texts that must arrive unchanged: the five XML escapes, and GBK characters whose
// trail byte is '\' (嘰, 87 5C) or '|' (倈, 82 7C).
const std::string kTricky = "a&b<c>d'e\"f 嘰倈";

// Builds one project file in memory, with rows from general information down to norm rates,
// imports it against a fake host and compares the dump of the result with stored golden text.
// FullSmall returns the document as GBK bytes, and AddHost puts in the host a few rows that share
// a key value with rows of that document. The test needs both before RunImport, since the host
// rows decide what there is to match. Rows refer to one another by plain text values such as DEID
// or Code, so a changed value here can alter the golden text in several places.
std::string FullSmall() {
    // Open descends one level and needs its own Close, while Leaf leaves the depth as it was. The
    // calls chain, so one line may open and close several levels; count them when moving a row,
    // because the flat indentation does not show the nesting.
    XmlBuilder b;
    b.Open("Project");
    b.Open("AttributeTable").Leaf("SoftInfo", {{"Guid", "{0000abcd-0000-0000-0000-000000000042}"},
                                               {"SerialNumber", "SN-" + kTricky}}).Close();
    b.Open("BasicInforTable");
    // Unit is present but empty here and absent from the next item, so both forms of a missing
    // value go through the import. Variable GCMC also occurs in a host JBXX row.
    b.Leaf("BasicInforItem", {{"OrdCode", "1"}, {"Name", "工程名称"}, {"Unit", ""}, {"Content", kTricky},
                              {"Remark", "备注"}, {"Variable", "GCMC"}});
    b.Leaf("BasicInforItem", {{"OrdCode", "2"}, {"Name", "招标人"}, {"Content", "x"}, {"Variable", "ZBR"}});
    b.Close();
    b.Open("ConstructionTable");
    b.Open("ConstrucTable");
    b.Open("ConstrucTitle", {{"OrdCode", "一"}, {"Name", "建筑工程"}, {"Total", "1000.5"}, {"Variable", "JZBF"}});
    // Left open so that the norm below becomes its child. Total agrees with Quantity times Rate,
    // 100 * 10.05 = 1005, but the price parts from Labor to Taxes add up to 9.7, not 10.05, so
    // Rate cannot be derived from them. The line break in Attr matters because a conforming XML
    // parser turns a raw one inside an attribute into a space; it survives only as a character
    // reference.
    b.Open("ConstructList", {{"OrdCode", "1"}, {"Code", "500101001001"}, {"Name", kTricky}, {"Type", "清单"},
                             {"Attr", "line1\nline2"}, {"Unit", "m3"}, {"Ratio", "1"}, {"Formulas", "A+B"},
                             {"Quantity", "100"}, {"Rate", "10.05"}, {"Total", "1005"}, {"EquipmentRate", "0"},
                             {"EquipmentTotal", "0"}, {"RateClass", "3"}, {"Labor", "1.1"}, {"Machine", "2.2"},
                             {"Material", "3.3"}, {"Other", "0"}, {"Measures", "0.4"}, {"Overhead", "0.5"},
                             {"Fees", "0.6"}, {"Profit", "0.7"}, {"LaborReserve", "0"}, {"Materialreserve", "0"},
                             {"Taxes", "0.9"}, {"RatePrivilege", "0"}, {"Remark", "r"}, {"Variable", "QD1"},
                             {"Mainflag", "1"}, {"RateGroup", "g"}, {"TechnicalTerm", "t"}});
    // DEID 11 is the link to the NormItem with the same DEID near the end of the document, which
    // holds this norm's resources and rates. Change both together.
    b.Leaf("ConstructNorm", {{"OrdCode", "1.1"}, {"Code", "10001"}, {"Name", "人工挖土"}, {"Unit", "100m3"},
                             {"Quantity", "1"}, {"DEID", "11"}});
    b.Close();
    b.Close();
    b.Close();
    b.Open("ElectromechanicaTable").Leaf("ElectromechanicalTitle", {{"Name", "机电"}, {"Variable", "JDBF"}}).Close();
    b.Open("MetalTable").Open("MetalTitle", {{"Name", "金结"}, {"Variable", "JSBF"}});
    // DEID 12 pairs with the second NormItem. The two Close calls end MetalTitle and MetalTable,
    // and the next one ends ConstructionTable.
    b.Leaf("MetalNorm", {{"Name", "闸门安装"}, {"DEID", "12"}}).Close().Close();
    b.Close();
    b.Open("MeasureProjectTable").Open("MeasureProjectTitle", {{"Name", "措施"}, {"Variable", "LSBF"}});
    b.Leaf("MeasureProjectList", {{"Name", "施工导流"}, {"Quantity", "1"}, {"Variable", "CS1"}}).Close().Close();
    b.Open("OtherProjectTable");
    b.Open("OtherProjectsItem", {{"OrdCode", "1"}, {"Name", "暂列金额"}, {"Unit", "项"}, {"Quantity", "1"},
                                 {"Price", "500"}, {"Total", "500"}, {"Variable", "ZLJE"}, {"Level", "0"}});
    // Nested inside the item above, which is why that one uses Open. Quantity carries a unit after
    // the number, "2 项", so this value is not purely numeric text, unlike the parent's "1".
    b.Leaf("OtherProjectsItem", {{"Name", "子项"}, {"Quantity", "2 项"}, {"Total", "250"}});
    b.Close().Close();
    b.Open("SporadicWorkProjectTable");
    b.Leaf("SporadicWorkProjectTitle", {{"OrdCode", "1"}, {"Code", "LX1"}, {"Name", "人工"}, {"Spe", "普工"},
                                        {"Unit", "工时"}, {"Quantity", "10"}, {"Price", "8.5"}, {"Total", "85"},
                                        {"Variable", "LX"}, {"Level", "1"}});
    b.Close();
    b.Open("CostTable");
    b.Leaf("CostItem", {{"OrdCode", "1"}, {"Name", "建筑工程"}, {"Total", "1000.5"}, {"Variable", "JZGC"}});
    // Name and Variable both recur in host rows: the name in GCHZ and JBXX, the variable in JBXX.
    b.Leaf("CostItem", {{"OrdCode", "2"}, {"Name", "工程总价"}, {"Total", "123456.78"}, {"Variable", "YSST_GCHZ_HJ"}});
    b.Close();
    b.Open("ResourceTable");
    b.Open("PrimaryMaterialTable").Leaf("PrimaryMaterialsItem", {{"OrdCode", "9"}, {"Code", "C001"}, {"Name", "水泥"},
                                                                 {"Spe", "42.5"}, {"Unit", "t"}, {"Quantity", "12"},
                                                                 {"Price", "450"}, {"LimitedPrice", "400"},
                                                                 {"MaterialsBC", "50"}, {"TC", "tc"}, {"Remark", ""}}).Close();
    b.Open("ResourceSumTable");
    // Has the same prices as the primary material above, 450 and 400, but MaterialsBC is 0 instead
    // of their difference of 50. A dump therefore shows whether the value was read or calculated.
    // Code R1 is used again by the concrete material and by the first norm.
    b.Leaf("ResourceSumItem", {{"OrdCode", "1"}, {"Code", "R1"}, {"Name", "水泥"}, {"Spe", "42.5"}, {"Unit", "t"},
                               {"Quantity", "12"}, {"Price", "450"}, {"LimitedPrice", "400"}, {"MaterialsBC", "0"},
                               {"TC", ""}, {"Remark", ""}, {"ResourceType", "2"}, {"ResourceMark", "-1"}});
    b.Leaf("ResourceSumItem", {{"OrdCode", "2"}, {"Code", "R2"}, {"Name", "人工"}, {"Unit", "工时"},
                               {"Price", "8.5"}, {"ResourceType", "1"}});
    b.Close();
    b.Open("BiddingMaterialTable").Leaf("BiddingMaterialsItem", {{"Code", "J1"}, {"Name", "钢筋"}, {"Unit", "t"},
                                                                 {"Quantity", "3"}, {"SupplyPrice", "4000"},
                                                                 {"Price", "4100"}, {"SupplyConditions", "到工地"}}).Close();
    b.Open("BiddingMachineTable").Leaf("BiddingMachineItem", {{"Code", "M1"}, {"Name", "塔吊"}, {"Unit", "台"},
                                                              {"Quantity", "1"}, {"Price", "9"},
                                                              {"LimitedPrice", "8"}}).Close();
    b.Open("ConcreteTable");
    b.Open("ConcreteList").Leaf("ConcreteListItem", {{"OrdCode", "1"}, {"Code", "P1"}, {"ConcreteStrength", "C25"},
                                                     {"CementStrength", "42.5"}, {"Grading", "二"},
                                                     {"WaterCementRatio", "0.5"}, {"Cement", "300"}, {"Sand", "0.5"},
                                                     {"Pebble", "0.8"}, {"Water", "0.17"}, {"Admixture", "1"},
                                                     {"Additive", "0"}, {"Price", "250"}, {"ConcreteBC", "10"}}).Close();
    // Repeats Code R1 with MaterialsBC 5, where the resource summary has 0, so the two sources of
    // the same code can be told apart.
    b.Open("ConcreteMaterial").Leaf("ConcreteMaterialItem", {{"Code", "R1"}, {"Unit", "t"}, {"LimitedPrice", "400"},
                                                             {"MaterialsBC", "5"}}).Close();
    b.Close();
    b.Open("ConstructionMachineryTable");
    b.Open("ConstructionMachineryList").Leaf("ConstructionMachineryListItem",
                                             {{"OrdCode", "1"}, {"Code", "J1001"}, {"Name", "挖掘机"}, {"Spe", "1m3"},
                                              {"FirstKindCost", "100"}, {"Labour", "20"}, {"Gasoline", "0"},
                                              {"Diesel", "30"}, {"Electricity", "0"}, {"Wind", "0"}, {"Water", "0"},
                                              {"Coal", "0"}, {"Firewood", "0"}, {"SecondKindCost", "50"},
                                              {"Total", "150"}, {"MachineBC", "1"}, {"Remark", ""}}).Close();
    // R3 has no row in ResourceSumTable, unlike R1 and R2, which makes it the code without a
    // counterpart there.
    b.Open("CMMPU").Leaf("CMMPUItem", {{"Code", "R3"}, {"Unit", "kg"}, {"LimitedPrice", "7.5"}}).Close();
    b.Close();
    b.Open("EWWBBTable");
    b.Open("WindPriceTable").Leaf("WindPriceItem", {{"Code", "F"}, {"Name", "风"}, {"Unit", "m3"},
                                                    {"Formulas", "a/b"}, {"Total", "0.15"}, {"Remark", ""}}).Close();
    b.Open("WaterPriceTable").Leaf("WaterPriceItem", {{"Code", "S"}, {"Name", "水"}, {"Total", "0.8"}}).Close();
    b.Open("ElectrovalenceTable").Leaf("ElectrovalenceItem", {{"Code", "D"}, {"Name", "电"}, {"Total", "0.9"}}).Close();
    b.Open("BallastPriceTable").Leaf("BallastPriceItem", {{"Code", "SS"}, {"Name", "砂"}, {"Unit", "m3"},
                                                          {"Formulas", "x"}, {"Price", "60"}, {"Ratio", "1.2"},
                                                          {"Total", "72"}}).Close();
    b.Open("BallastListTable").Leaf("BallastListItem", {{"Code", "G1"}, {"Name", "筛分"}, {"Formulas", "y"},
                                                        {"Price", "5"}}).Close();
    b.Close();
    b.Close();
    b.Open("NormTable");
    b.Open("NormItem", {{"DEID", "11"}});
    b.Leaf("NormResourceItem", {{"Code", "R2"}, {"Quantity", "12.5"}, {"Remark", "n"}});
    // LimitedPrice 390 differs from the 400 given for R1 in the resource summary, so the norm's
    // own price stays recognisable.
    b.Leaf("NormResourceItem", {{"Code", "R1"}, {"Quantity", "0.3"}, {"LimitedPrice", "390"}});
    b.Leaf("NormRateItem", {{"OrdCode", "1"}, {"Name", "其他直接费"}, {"Unit", "%"}, {"Rate", "2.5"},
                            {"Total", "30"}, {"Remark", ""}, {"Formula", "A*B"}, {"FeeID", "3"}});
    b.Close();
    // This norm has a rate but no resources, and the rate omits OrdCode, Unit, Total and FeeID, in
    // contrast to the full row of norm 11.
    b.Open("NormItem", {{"DEID", "12"}}).Leaf("NormRateItem", {{"Name", "间接费"}, {"Rate", "5"}}).Close();
    b.Close();
    b.Close();
    return b.Gbk();
}

// Fills the host tables with rows that each overlap the document in one or more values. The
// numbers given to HostUid run from 1 to 9 without repeats, so a host row can be identified by its
// number; give an added row a new one.
void AddHost(FakeHost& host) {
    host.tables["JBXX"].push_back({{"UID", HostUid(1)}, {"Variable", "GCMC"}});
    // No BasicInforItem in the document has this Variable; it appears on the second CostItem
    // instead. The row therefore ties a cost total to the JBXX table.
    host.tables["JBXX"].push_back({{"UID", HostUid(2)}, {"OrdCode", "20"}, {"Name", "工程总价"}, {"Unit", "元"},
                         {"Remark", "host"}, {"Variable", "YSST_GCHZ_HJ"}});
    // Shares QD1 with the ConstructList row but holds Mainflag -1 against the document's 1, so the
    // two sides can be distinguished.
    host.tables["JZBF"].push_back({{"UID", HostUid(3)}, {"Variable", "QD1"}, {"Mainflag", "-1"}});
    host.tables["CSXM"].push_back({{"UID", HostUid(4)}, {"Variable", "CS1"}});
    host.tables["QTXM"].push_back({{"UID", HostUid(5)}, {"Name", "暂列金额"}, {"Level", "0"}});
    host.tables["GCHZ"].push_back({{"UID", HostUid(6)}, {"Name", "工程总价"}, {"Total", "1"}});
    host.tables["ZYCL"].push_back({{"UID", HostUid(7)}, {"Code", "C001"}});
    // Only the name is given here and in the JGJX row below, so the document's codes J1 and M1
    // have nothing to compare with on the host side.
    host.tables["JGCL"].push_back({{"UID", HostUid(8)}, {"Name", "钢筋"}});
    host.tables["JGJX"].push_back({{"UID", HostUid(9)}, {"Name", "塔吊"}});
}

TEST(ImportGolden, FullSmallFile) {
    FakeHost host;
    AddHost(host);
    ImportResult r = RunImport(FullSmall(), host);
    // ASSERT ends the test at once, so a failed import reports its own error rather than a long
    // golden mismatch. The checks after it use EXPECT, so a message in the log does not hide the
    // dump comparison.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.log.empty()) << r.log;
    // The path starts from the source directory macro, so the result does not depend on the
    // directory the test is run from.
    const std::string golden = ReadBytes(std::string(TOVK_SOURCE_DIR) + "/tests/exchange_library/data/import_full_small.txt");
    // The comparison is exact, including row order and line ends. Any intended change to the rows
    // above or to the dump format needs the golden text updated with it.
    EXPECT_EQ(r.Dump(), golden);
    // Every new GUID differs from every other one.
    std::set<std::string> distinct(r.newUids.begin(), r.newUids.end());
    // The set drops repeats, so three GUIDs of which two are equal would give 2 against 3 and
    // fail.
    EXPECT_EQ(distinct.size(), r.newUids.size());
}

}  // namespace
}  // namespace tovk::import_testing
