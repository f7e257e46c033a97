// A project written with ExportL and read again with Exterior through the loaded
// library, with the same host: every keyed row gets its host UID back, and every
// value the format carries survives. What the format does not carry is listed in
// kNotCarried and left out of the comparison.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "data/base/number.h"
#include "data/memdata/memdataset.h"
#include "tests/support/fake_provider.h"
#include "tests/support/loaded_library.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

using ExteriorOp = int32_t (I_Exterior::*)(int32_t, IDataSet*);

// The kind of a column is read in two places that must agree: MakeRows picks the type of the host
// value from it, and the test picks the type of the dataset field. A new kind needs a case in both
// switches. Text and Memo get the same generated strings and differ only in the field that
// receives them.
enum Kind { Text, Memo, Number, Int, Flag };
struct Col {
    // The field name in the host row, and in the dataset too except for "Level", which is read
    // back as "iLevel".
    const char* name;
    Kind kind;
};

// One table of the round trip. The name is its key in host.tables, op is the server call that
// fills a dataset with it again, and cols drives both the generated rows and the fields opened for
// reading.
struct Table {
    const char* name;
    ExteriorOp op;
    const char* key;  // the field whose value finds the host row, nullptr when none
    // In host order: MakeRows puts UID first, so column k stands at index k + 1 of a row.
    std::vector<Col> cols;
};

// Type must stay the third column, because the test takes a row's Type from index 3 (UID, OrdCode,
// Code, Type).
const std::vector<Col> kBillCols = {
    {"OrdCode", Text},      {"Code", Text},        {"Type", Text},          {"Name", Memo},          {"Attr", Memo},
    {"Unit", Text},         {"Ratio", Number},     {"Fomulas", Text},       {"Quantity", Number},    {"Rate", Number},
    {"Total", Number},      {"EquipmentRate", Number}, {"EquipmentTotal", Number}, {"Labor", Number}, {"Machine", Number},
    {"Material", Number},   {"Other", Number},     {"Measures", Number},    {"Overhead", Number},    {"Fees", Number},
    {"Profit", Number},     {"LaborReserve", Number}, {"Materialreserve", Number}, {"Taxes", Number},
    {"RatePrivilege", Number}, {"Remark", Text},   {"Variable", Text},      {"Mainflag", Flag},      {"RateGroup", Text},
    {"TechnicalTerm", Text}};
const std::vector<Col> kResourceCols = {{"OrdCode", Text}, {"Code", Text},      {"Name", Text},
                                        {"Spe", Text},     {"Unit", Text},      {"Quantity", Number},
                                        {"Price", Number}, {"LimitedPrice", Number}, {"MaterialsBC", Number},
                                        {"TC", Text},      {"Remark", Text}};
const std::vector<Col> kPriceCols = {{"Code", Text},  {"Name", Text},   {"Unit", Text},
                                     {"Fomulas", Text}, {"Total", Number}, {"Remark", Text}};

// All tables draw from one generator in this order, so adding, moving or removing a table or a
// column changes the random values of everything after it.
std::vector<Table> Tables() {
    // A copy, so that the two extra columns do not reach ZYCL, which uses kResourceCols as it
    // stands.
    std::vector<Col> cjhz = kResourceCols;
    cjhz.push_back({"ResourceType", Int});
    cjhz.push_back({"ResourceMark", Flag});
    return {
        {"JBXX", &I_Exterior::GetJBXX, "Variable",
         {{"OrdCode", Text}, {"Name", Text}, {"Unit", Text}, {"Content", Text}, {"Remark", Text}, {"Variable", Text}}},
        {"JZBF", &I_Exterior::GetJZBF, "Variable", kBillCols},
        {"JDBF", &I_Exterior::GetJDBF, "Variable", kBillCols},
        {"JSBF", &I_Exterior::GetJSBF, "Variable", kBillCols},
        {"CSXM", &I_Exterior::GetCSXM, "Variable", kBillCols},
        {"QTXM", &I_Exterior::GetQTXM, "Name",
         {{"OrdCode", Text}, {"Name", Text}, {"Unit", Text}, {"Quantity", Text}, {"Price", Number}, {"Total", Number},
          {"Remark", Text}, {"Variable", Text}, {"Level", Int}}},
        {"LXXM", &I_Exterior::GetLXXM, nullptr,
         {{"OrdCode", Text}, {"Code", Text}, {"Name", Text}, {"Spe", Text}, {"Unit", Text}, {"Quantity", Text},
          {"Price", Number}, {"Total", Number}, {"Remark", Text}, {"Variable", Text}, {"Level", Int}}},
        {"GCHZ", &I_Exterior::GetGCHZ, "Name",
         {{"OrdCode", Text}, {"Name", Text}, {"Unit", Text}, {"Total", Number}, {"Remark", Text}, {"Variable", Text},
          {"Level", Int}}},
        {"ZYCL", &I_Exterior::GetZYCL, "Code", kResourceCols},
        {"CJHZ", &I_Exterior::GetCJHZ, nullptr, cjhz},
        {"JGCL", &I_Exterior::GetJGCL, "Name",
         {{"OrdCode", Text}, {"Code", Text}, {"Name", Text}, {"Spe", Text}, {"Unit", Text}, {"Quantity", Number},
          {"SupplyPrice", Number}, {"YSPrice", Number}, {"SupplyCondition", Text}, {"TC", Text}, {"Remark", Text}}},
        {"JGJX", &I_Exterior::GetJGJX, "Name",
         {{"OrdCode", Text}, {"Code", Text}, {"Name", Text}, {"Spe", Text}, {"Unit", Text}, {"Quantity", Number},
          {"Price", Number}, {"LimitedPrice", Number}, {"Remark", Text}}},
        {"PHB", &I_Exterior::GetPHB, nullptr,
         {{"OrdCode", Text}, {"Code", Text}, {"ConcreteStrength", Text}, {"CementStrength", Text}, {"Grading", Text},
          {"WaterCementRatio", Text}, {"Cement", Number}, {"Sand", Number}, {"Pebble", Number}, {"Water", Number},
          {"Admixture", Number}, {"Additive", Number}, {"Price", Number}, {"ConcreteBC", Number}, {"Remark", Text}}},
        {"JXTB", &I_Exterior::GetJXTB, nullptr,
         {{"OrdCode", Text}, {"Code", Text}, {"Name", Text}, {"Spe", Text}, {"FirstKindCost", Number},
          {"Labour", Number}, {"Gasoline", Number}, {"Diesel", Number}, {"Electricity", Number}, {"Wind", Number},
          {"Water", Number}, {"Coal", Number}, {"Firewood", Number}, {"SecondKindCost", Number}, {"Total", Number},
          {"MachineBC", Number}, {"Remark", Text}}},
        {"FDJ", &I_Exterior::GetFDJ, nullptr, kPriceCols},
        {"SDJ", &I_Exterior::GetSDJ, nullptr, kPriceCols},
        {"DDJ", &I_Exterior::GetDDJ, nullptr, kPriceCols},
        {"SSL", &I_Exterior::GetSSL, nullptr,
         {{"Code", Text}, {"Name", Text}, {"Unit", Text}, {"Fomulas", Text}, {"Price", Number}, {"Ratio", Number},
          {"Total", Number}, {"Remark", Text}}},
        {"SSLGX", &I_Exterior::GetSSLGX, nullptr, {{"Code", Text}, {"Name", Text}, {"Fomulas", Text}, {"Price", Number}}},
    };
}

// What the exchange format does not carry back: "table.field" (or "*.field").
const std::set<std::string> kNotCarried = {
    "FDJ.Fomulas", "SDJ.Fomulas", "DDJ.Fomulas", "SSL.Fomulas", "SSLGX.Fomulas",  // written "Fomulas", read "Formulas"
    "JGCL.YSPrice", "JGCL.SupplyCondition",  // read from "Price" and "SupplyConditions"
    "ZYCL.OrdCode", "JGCL.OrdCode", "JGJX.OrdCode",  // renumbered by the reader
    "LXXM.Code",  // written, not read
};

// Titles carry only these (and their Type, from their depth).
const std::set<std::string> kTitleFields = {"OrdCode", "Code", "Type", "Name", "Total", "Remark", "Variable"};

// Called only for title rows of bill tables, so the last return answers for CSXM.
const char* FamilyCode(const std::string& table) {
    if (table == "JZBF") return "JZBF";
    if (table == "JDBF") return "JDBF";
    if (table == "JSBF") return "JSBF";
    return "LSBF";
}

// Bill tables differ from the others in three ways here: their rows follow billTypes instead of
// levels, their numbers may be NULL, and some of their rows are titles that carry fewer fields.
bool IsBill(const std::string& t) { return t == "JZBF" || t == "JDBF" || t == "JSBF" || t == "CSXM"; }

class Generator {
public:
    // A fixed seed makes a failing run repeatable with the same standard library.
    explicit Generator(uint32_t seed) : rng_(seed) {}

    // One to three pieces, so never empty and at most 9 bytes in UTF-8, far below the 255 of a
    // String field. The pieces mix the characters XML must escape with Chinese ones. The blank
    // stands only inside "x y", so no text begins or ends with one.
    std::string Text() {
        static const char* kPieces[] = {"a", "Z9", "&", "<", ">", "'", "\"", "中", "文", "x y"};
        std::string s;
        int n = Pick(1, 3);
        // The upper bound is the last index of kPieces and must move with the array.
        for (int i = 0; i < n; ++i) s += kPieces[Pick(0, 9)];
        return s;
    }
    // Quarters from -100000 to 100000, which a double holds exactly: a pick of -3 gives -0.75. A
    // nullable number is NULL about once in six.
    HostValue Number(bool nullable) {
        if (nullable && Pick(0, 5) == 0) return Null{};
        // The divisor is a double on purpose, since an integer division would drop the fraction.
        return Pick(-400000, 400000) / 4.0;
    }
    // Gives 38 characters: two braces, 32 digits and four dashes, the width of the UID field the
    // test opens.
    std::string Guid() {
        static const char* kHex = "0123456789ABCDEF";
        std::string g = "{";
        for (int i = 0; i < 32; ++i) {
            // The dash goes in before digits 8, 12, 16 and 20, which groups them 8-4-4-4-12.
            if (i == 8 || i == 12 || i == 16 || i == 20) g += '-';
            g += kHex[Pick(0, 15)];
        }
        return g + "}";
    }
    // Both ends are included. Each call advances the shared engine, so the order of the calls
    // decides the data.
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

private:
    std::mt19937 rng_;
};

// The form in which a host value is compared with the dataset's text; true is "-1". "NULL" cannot
// be mistaken for a generated text, because no piece holds those letters.
std::string ValueText(const HostValue& v) {
    if (std::holds_alternative<Null>(v)) return "NULL";
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* d = std::get_if<double>(&v)) return FormatNumber(*d);
    if (auto* n = std::get_if<int32_t>(&v)) return FormatInt(*n);
    // Only bool is expected here; std::get throws for any other type.
    return std::get<bool>(v) ? "-1" : "0";
}

// The host's rows of one table.
std::vector<HostRow> MakeRows(const Table& t, Generator& g) {
    std::vector<HostRow> rows;
    const std::string name = t.name;
    // Level sequences and bill Types that nest without a row being left out.
    const std::vector<int> levels = {1, 2, 2, 3, 1, 2};
    const std::vector<std::string> billTypes = {"1", "8", "2", "7", "9", "3", "8", "1", "2", "8"};
    // Ten rows for a bill table, six for the others.
    size_t n = IsBill(name) ? billTypes.size() : levels.size();
    for (size_t i = 0; i < n; ++i) {
        HostRow row{{"UID", g.Guid()}};
        // A title has a one-digit Type up to 6. In billTypes these are rows 0, 2, 5, 7 and 8; the
        // 7, 8 and 9 rows are items with all their fields. The test repeats this rule and must
        // keep to it.
        bool title = IsBill(name) && billTypes[i].size() == 1 && billTypes[i][0] <= '6';
        for (const Col& c : t.cols) {
            std::string field = c.name;
            HostValue v;
            switch (c.kind) {
            case Text:
            case Memo: v = g.Text(); break;
            case Number: v = g.Number(IsBill(name)); break;  // only bill rows write NULL numbers as NULL
            case Int: v = static_cast<int32_t>(g.Pick(0, 9)); break;
            case Flag: v = g.Pick(0, 1) == 1; break;
            }
            // The fixed values replace the random ones just drawn, so Level and Type fit the
            // nesting above.
            if (field == "Level") v = static_cast<int32_t>(levels[i]);
            if (field == "Type") v = billTypes[i];
            // No piece contains '#', so the row number after it keeps two keys apart even when
            // their random parts are equal.
            if (t.key && field == t.key) v = g.Text() + "#" + std::to_string(i);  // unique keys
            // Must follow the key line, as Variable is the key of bill tables: the top titles,
            // rows 0 and 7, end up with the family code instead of a numbered key.
            if (title && field == "Variable" && billTypes[i] == "1") v = std::string(FamilyCode(name));
            row.push_back({field, v});
        }
        rows.push_back(row);
    }
    return rows;
}

struct Call {
    int32_t status;
    std::string message;
};

}  // namespace

TEST(LibraryRoundTrip, ExportedProjectImportsBackWithItsIdentitiesAndValues) {
    TempDir dir;
    FakeHost host;
    Generator g(20261217);
    std::vector<Table> tables = Tables();
    // Filled before the export and left alone afterwards, because the same rows are the expected
    // values below.
    for (const Table& t : tables) host.tables[t.name] = MakeRows(t, g);
    FakeHostPush push(&host);
    LoadedLibrary lib;
    ASSERT_TRUE(lib);
    ASSERT_TRUE(lib.exterior);

    std::string file = (dir / "project.xml").string();
    std::array<char, 512> msg{};
    ASSERT_EQ(lib.exportL(&push, file.c_str(), msg.data(), static_cast<uint32_t>(msg.size())), 0) << msg.data();
    IRefCounted* result = nullptr;
    ASSERT_EQ(lib.exterior(&result, &push, file.c_str(), msg.data(), static_cast<uint32_t>(msg.size())), 0)
        << msg.data();
    ASSERT_NE(result, nullptr);
    I_Exterior* server = nullptr;
    ASSERT_EQ(result->QueryInterface(IID_I_Exterior, reinterpret_cast<void**>(&server)), S_OK_);

    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        const std::string name = t.name;
        MemDataSet ds;
        ds.AddField("UID", DataFieldType::String, 38);
        for (const Col& c : t.cols) {
            // Such a field is still generated and exported; it is only left out of the dataset,
            // and the comparison must skip it too.
            if (kNotCarried.count(name + "." + c.name)) continue;
            std::string field = std::string(c.name) == "Level" ? "iLevel" : c.name;
            switch (c.kind) {
            case Text: ds.AddField(field, DataFieldType::String, 255); break;
            case Memo: ds.AddField(field, DataFieldType::Memo); break;
            case Number: ds.AddField(field, DataFieldType::Float); break;
            case Int: ds.AddField(field, DataFieldType::Integer); break;
            case Flag: ds.AddField(field, DataFieldType::Boolean); break;
            }
        }
        ds.Open();
        // The table's own getter, called through its member pointer, fills the dataset opened just
        // before.
        EXPECT_EQ((server->*t.op)(0, &ds), 0);
        const std::vector<HostRow>& rows = host.tables[name];
        // Basic information also holds the row of the producing software's serial:
        // its rows are found by key, the others come in the host's order.
        std::vector<int32_t> records;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (name != "JBXX") {
                records.push_back(static_cast<int32_t>(i));
                continue;
            }
            // One Variable per row, so records keeps one entry for each host row, in the same
            // order.
            for (const auto& [f, v] : rows[i])
                if (f == "Variable") records.push_back(ds.Locate(ds.FieldIndex("Variable"), ValueText(v)));
        }
        // With six host rows, JBXX must come back with seven records.
        EXPECT_EQ(ds.RecordCount(), static_cast<int32_t>(rows.size() + (name == "JBXX" ? 1 : 0)));
        ASSERT_EQ(records.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            int32_t r = records[i];
            // Stops before a negative record number, such as a failed search by key, is used to
            // read the dataset.
            ASSERT_GE(r, 0);
            // Index 3 is Type only in bill tables, so IsBill has to be asked first.
            bool title = IsBill(name) && ValueText(rows[i][3].second).size() == 1 &&
                         ValueText(rows[i][3].second)[0] <= '6';
            for (const auto& [field, value] : rows[i]) {
                if (field == "UID") {
                    // Without a key there is nothing to find the host row by, so the UID is not
                    // compared.
                    if (t.key) {
                        EXPECT_EQ(ds.AsText(r, ds.FieldIndex("UID")), ValueText(value)) << "row " << i;
                    }
                    continue;
                }
                if (kNotCarried.count(name + "." + field)) continue;
                // A title's other fields were filled in the host row too, but are not expected
                // back.
                if (title && !kTitleFields.count(field)) continue;
                int32_t f = ds.FieldIndex(field == "Level" ? "iLevel" : field);
                // NULL is asked for separately, so that a lost NULL does not pass as an empty text
                // or a zero.
                std::string got = ds.IsNull(r, f) ? "NULL" : ds.AsText(r, f);
                EXPECT_EQ(got, ValueText(value)) << "row " << i << " field " << field;
            }
        }
    }
    // QueryInterface gave a reference of its own, so both pointers are released, while lib is
    // still in scope. The check for the leftover database comes after that.
    server->Release();
    result->Release();
    EXPECT_FALSE(std::filesystem::exists(HostDir() / "IOTemp.mdb"));
}
