// The data provider over the open project: columns of every table operation, result
// codes, numbering, saving, and the reference counting of both objects.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/database.h"
#include "data/fielddefs.h"
#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "exchange_client/dataprovider.h"
#include "exchange_interfaces/exchange_schema.h"
#include "data/memdata/memdataset.h"
#include "tests/support/odd_data_set.h"
#include "tests/support/temp_dir.h"

namespace tovk::testing {
namespace {

// The table operations in slot order, beside the names ProviderTables() gives.
using Operation = int32_t (*)(IDataProvider&, int32_t, IDataSet*);
#define OP(name) [](IDataProvider& p, int32_t h, IDataSet* d) { return p.name(h, d); }
const Operation kOps[] = {
    OP(GetJBXX), OP(GetJZBF), OP(GetJDBF), OP(GetJSBF), OP(GetCSXM), OP(GetQTXM), OP(GetLXXM),
    OP(GetGCHZ), OP(GetZYCL), OP(GetCJHZ), OP(GetJGCL), OP(GetJGJX), OP(GetPHB),  OP(GetJXTB),
    OP(GetFDJ),  OP(GetSDJ),  OP(GetDDJ),  OP(GetSSL),  OP(GetSSLGX),
};
#undef OP

int32_t SaveCounter(const std::filesystem::path& file) {
    std::string bytes = ReadBytes(file);
    int32_t v;
    std::memcpy(&v, bytes.data() + 20, sizeof v);
    return v;
}

// A project with one record in every exchanged table; every exchanged field holds a
// value of its own (field i of a table: text "名i", number 0.25 + i, integer 100 + i,
// Boolean true).
struct Project {
    TempDir dir;
    std::filesystem::path file = dir / "ATemp.dat";
    std::unique_ptr<TYQDataBase> db = TYQDataBase::Create(file.string());

    Project() {
        for (const ProviderTable& t : ProviderTables()) {
            TDataList& list = *db->Table(t.table);
            uint8_t* rec = list.Item(list.Add())->Data();
            int i = 0;
            for (const FieldDef& f : list.Def().fields) {
                ++i;
                switch (f.type) {
                    case FieldType::Str:
                    case FieldType::Text: SetTextField(rec, f, "名" + std::to_string(i)); break;
                    case FieldType::Double: SetDoubleField(rec, f, 0.25 + i); break;
                    case FieldType::Int32: SetIntField(rec, f, 100 + i); break;
                    case FieldType::Bool: SetBoolField(rec, f, true); break;
                    case FieldType::Guid: break;  // the new record's own UID
                }
            }
        }
    }
};

// A data set with Handle, UID and the operation's columns, typed as their record
// fields (Str: String of its capacity, Text: Memo or a String of 2047 bytes), leaving
// out the column skip.
void DefineFields(MemDataSet& ds, const ProviderTable& t, const RecordKindDef& kind, const char* skip = nullptr,
                  bool textAsMemo = true) {
    ds.AddField("Handle", DataFieldType::Integer);
    ds.AddField("UID", DataFieldType::String, 38);
    for (const char* name : t.columns) {
        if (skip && std::strcmp(name, skip) == 0) continue;
        const FieldDef& f = *kind.Find(name);
        switch (f.type) {
            case FieldType::Str: ds.AddField(name, DataFieldType::String, f.Capacity()); break;
            case FieldType::Text:
                if (textAsMemo) ds.AddField(name, DataFieldType::Memo);
                else ds.AddField(name, DataFieldType::String, 2047);
                break;
            case FieldType::Double: ds.AddField(name, DataFieldType::Float); break;
            case FieldType::Int32: ds.AddField(name, DataFieldType::Integer); break;
            case FieldType::Bool: ds.AddField(name, DataFieldType::Boolean); break;
            case FieldType::Guid: ds.AddField(name, DataFieldType::String, 38); break;
        }
    }
    ds.Open();
}

// The column of record field f in row r of ds equals the stored value.
void ExpectColumn(const MemDataSet& ds, int32_t r, const uint8_t* rec, const FieldDef& f, const std::string& where) {
    int32_t i = ds.FieldIndex(f.name);
    ASSERT_GE(i, 0) << where;
    switch (f.type) {
        case FieldType::Str:
        case FieldType::Text: EXPECT_EQ(ds.AsText(r, i), GetTextField(rec, f)) << where; break;
        case FieldType::Double: EXPECT_EQ(ds.AsFloat(r, i), GetDoubleField(rec, f)) << where; break;
        case FieldType::Int32: EXPECT_EQ(ds.AsInt(r, i), GetIntField(rec, f)) << where; break;
        case FieldType::Bool: EXPECT_EQ(ds.AsBool(r, i), GetBoolField(rec, f)) << where; break;
        case FieldType::Guid: break;
    }
    EXPECT_FALSE(ds.IsNull(r, i)) << where;
}

// The operations with their project tables and the columns they set after Handle
// and UID, in order, written out here as the exchange with the library defines them
// (not taken from the program's own tables).
struct TypedOperation {
    const char* operation;
    const char* table;
    std::vector<std::string> columns;
};
const std::vector<std::string> kBillColumns = {
    "OrdCode", "Code",     "Type",           "Name",     "Attr",     "Unit",     "Ratio",        "Fomulas",
    "Quantity", "Rate",    "Total",          "EquipmentRate", "EquipmentTotal", "RateClass", "Labor", "Machine",
    "Material", "Other",   "Measures",       "Overhead", "Fees",     "Profit",   "LaborReserve", "Materialreserve",
    "Taxes",   "RatePrivilege", "Remark",    "Variable", "Mainflag", "RateGroup", "DEID",        "TechnicalTerm"};
const std::vector<std::string> kZYCLColumns = {"OrdCode", "Code",         "Name",        "Spe", "Unit",  "Quantity",
                                               "Price",   "LimitedPrice", "MaterialsBC", "TC",  "Remark"};
const std::vector<std::string> kWindColumns = {"Code", "Name", "Unit", "Fomulas", "Total", "Remark"};
const TypedOperation kTypedOperations[] = {
    {"GetJBXX", "JBXX", {"OrdCode", "Name", "Unit", "Content", "Remark", "Variable"}},
    {"GetJZBF", "JZGC", kBillColumns},
    {"GetJDBF", "JDGC", kBillColumns},
    {"GetJSBF", "JSGC", kBillColumns},
    {"GetCSXM", "CSXM", kBillColumns},
    {"GetQTXM", "QTXM", {"OrdCode", "Name", "Unit", "Quantity", "Price", "Total", "Remark", "Variable", "Level"}},
    {"GetLXXM", "LXXM",
     {"OrdCode", "Name", "Spe", "Unit", "Quantity", "Price", "Total", "Remark", "Variable", "Level"}},
    {"GetGCHZ", "GCHZ", {"OrdCode", "Name", "Unit", "Total", "Remark", "Variable", "Level"}},
    {"GetZYCL", "ZYCL", kZYCLColumns},
    {"GetCJHZ", "CJHZ",
     {"OrdCode", "Code", "Name", "Spe", "Unit", "Quantity", "Price", "LimitedPrice", "MaterialsBC", "TC", "Remark",
      "ResourceType", "ResourceMark"}},
    {"GetJGCL", "JGCL",
     {"OrdCode", "Code", "Name", "Spe", "Unit", "Quantity", "SupplyPrice", "YSPrice", "SupplyCondition", "TC",
      "Remark"}},
    {"GetJGJX", "JGJX",
     {"OrdCode", "Code", "Name", "Spe", "Unit", "Quantity", "Price", "LimitedPrice", "Remark"}},
    {"GetPHB", "PHB",
     {"OrdCode", "Code", "ConcreteStrength", "CementStrength", "Grading", "WaterCementRatio", "Cement", "Sand",
      "Pebble", "Water", "Admixture", "Additive", "Price", "ConcreteBC", "Remark"}},
    {"GetJXTB", "JXTB",
     {"OrdCode", "Code", "Name", "Spe", "FirstKindCost", "Labour", "Gasoline", "Diesel", "Electricity", "Wind",
      "Water", "Coal", "Firewood", "SecondKindCost", "Total", "MachineBC", "Remark"}},
    {"GetFDJ", "FDJ", kWindColumns},
    {"GetSDJ", "SDJ", kWindColumns},
    {"GetDDJ", "DDJ", kWindColumns},
    {"GetSSL", "SSL", {"Code", "Name", "Unit", "Fomulas", "Price", "Ratio", "Total", "Remark"}},
    {"GetSSLGX", "SSLGX", {"Code", "Name", "Fomulas", "Price"}},
};

TEST(DataProvider, OperationsTablesAndColumnsInOrder) {
    ASSERT_EQ(ProviderTables().size(), std::size(kTypedOperations));
    ASSERT_EQ(std::size(kOps), std::size(kTypedOperations));
    for (size_t k = 0; k < std::size(kTypedOperations); ++k) {
        const TypedOperation& want = kTypedOperations[k];
        const ProviderTable& t = ProviderTables()[k];
        EXPECT_EQ(t.operation, want.operation);
        EXPECT_STREQ(t.table, want.table) << want.operation;
        EXPECT_EQ(std::vector<std::string>(t.columns.begin(), t.columns.end()), want.columns) << want.operation;
    }
    // What the operations really set, in order: a data set with exactly the typed
    // columns receives every one of them (a column missing from the list, or one
    // too many, fails the row).
    Project p;
    RefPtr<IDataProvider> provider(new TDataProvider(*p.db));
    for (size_t k = 0; k < std::size(kTypedOperations); ++k) {
        const TypedOperation& want = kTypedOperations[k];
        const RecordKindDef& kind = p.db->Table(want.table)->Def();
        MemDataSet ds;
        ds.AddField("Handle", DataFieldType::Integer);
        ds.AddField("UID", DataFieldType::String, 38);
        for (const std::string& name : want.columns) {
            const FieldDef* f = kind.Find(name);
            ASSERT_NE(f, nullptr) << want.operation << "." << name;
            DataFieldType type = f->type == FieldType::Double  ? DataFieldType::Float
                                 : f->type == FieldType::Int32 ? DataFieldType::Integer
                                 : f->type == FieldType::Bool  ? DataFieldType::Boolean
                                 : f->type == FieldType::Text  ? DataFieldType::Memo
                                                               : DataFieldType::String;
            ds.AddField(name, type, type == DataFieldType::String ? 255 : 0);
        }
        ds.Open();
        EXPECT_EQ(kOps[k](*provider, 0, &ds), kProviderOk) << want.operation;
        ASSERT_EQ(ds.RecordCount(), 1) << want.operation;
        for (int32_t i = 0; i < ds.FieldCount(); ++i)
            EXPECT_FALSE(ds.IsNull(0, i)) << want.operation << "." << ds.FieldAt(i).name;
    }
}

// The record fields that hold a text column at another width than the column's, and
// the one integer column that is kept as text.
struct FieldDifference {
    const char* table;
    const char* column;
    FieldType type;
    int capacity;
};
constexpr FieldDifference kFieldDifferences[] = {
    {"JBXX", "Variable", FieldType::Str, 255},      {"ZYCL", "Remark", FieldType::Str, 30},
    {"CJHZ", "Remark", FieldType::Str, 30},         {"CJHZ", "ResourceType", FieldType::Str, 30},
    {"JGCL", "Remark", FieldType::Str, 30},         {"JGJX", "Remark", FieldType::Str, 30},
    {"JZBF_DEHL", "Remark", FieldType::Str, 30},    {"JZBF_DEHL", "ResourceType", FieldType::Str, 30},
    {"JDBF_DEHL", "Remark", FieldType::Str, 30},    {"JDBF_DEHL", "ResourceType", FieldType::Str, 30},
    {"JSBF_DEHL", "Remark", FieldType::Str, 30},    {"JSBF_DEHL", "ResourceType", FieldType::Str, 30},
    {"CSXM_DEHL", "Remark", FieldType::Str, 30},    {"CSXM_DEHL", "ResourceType", FieldType::Str, 30},
    {"PHB_CL", "Unit", FieldType::Str, 20},         {"JXTB_CL", "Unit", FieldType::Str, 20},
};

// The schema and the field tables agree: every column the program sends or imports is
// a record field of the table's kind of the column's type and width (a Varchar a Str
// of its width, a Text a Text, a Double a Double, an Int an Int32, a Bit a Bool), but
// where the list above says otherwise.
TEST(DataProvider, EveryExchangedColumnIsARecordFieldOfItsType) {
    std::vector<std::pair<const schema::Table*, RecordKind>> tables;
    for (const ProviderTable& t : ProviderTables()) tables.emplace_back(t.exchange, FindTable(t.table)->kind);
    for (const schema::Table* t : {&schema::kJZBF_DEHL, &schema::kJDBF_DEHL, &schema::kJSBF_DEHL, &schema::kCSXM_DEHL})
        tables.emplace_back(t, RecordKind::DEHL);
    for (const schema::Table* t : {&schema::kJZBF_DEQF, &schema::kJDBF_DEQF, &schema::kJSBF_DEQF, &schema::kCSXM_DEQF})
        tables.emplace_back(t, RecordKind::DEQF);
    tables.emplace_back(&schema::kPHB_CL, RecordKind::PHBCL);
    tables.emplace_back(&schema::kJXTB_CL, RecordKind::ConstructCL);
    ASSERT_EQ(tables.size() + 1, schema::kTables.size());  // all but Project

    size_t differences = 0;
    for (const auto& [table, kind] : tables) {
        for (const schema::Column& c : table->Data()) {
            const std::string where = std::string(table->name) + "." + c.name;
            const FieldDef* f = KindDef(kind).Find(c.HostName());
            ASSERT_NE(f, nullptr) << where;
            FieldType type = FieldType::Str;
            int capacity = 0;
            switch (c.type) {
                case schema::ColumnType::Varchar: capacity = c.width; break;
                case schema::ColumnType::Text: type = FieldType::Text, capacity = 2047; break;
                case schema::ColumnType::Double: type = FieldType::Double; break;
                case schema::ColumnType::Int: type = FieldType::Int32; break;
                case schema::ColumnType::Bit: type = FieldType::Bool; break;
                case schema::ColumnType::Guid: type = FieldType::Guid; break;
            }
            for (const FieldDifference& d : kFieldDifferences) {
                if (table->name != std::string_view(d.table) || c.name != std::string_view(d.column)) continue;
                type = d.type;
                capacity = d.capacity;
                ++differences;
            }
            EXPECT_EQ(f->type, type) << where;
            EXPECT_EQ(f->Capacity(), capacity) << where;
        }
    }
    EXPECT_EQ(differences, std::size(kFieldDifferences));  // each names a column
}

TEST(DataProvider, EveryOperationSendsEveryColumnOfItsRows) {
    Project p;
    RefPtr<IDataProvider> provider(new TDataProvider(*p.db));
    ASSERT_EQ(ProviderTables().size(), std::size(kOps));
    for (size_t k = 0; k < std::size(kOps); ++k) {
        const ProviderTable& t = ProviderTables()[k];
        TDataList& list = *p.db->Table(t.table);
        MemDataSet ds;
        DefineFields(ds, t, list.Def());
        EXPECT_EQ(kOps[k](*provider, 0, &ds), kProviderOk) << t.operation;
        ASSERT_EQ(ds.RecordCount(), 1) << t.operation;
        const uint8_t* rec = list.Item(0)->Data();
        EXPECT_EQ(ds.AsInt(0, 0), 1);
        EXPECT_EQ(ds.AsText(0, 1), GuidToString(GetGuidField(rec, *list.Def().Find("UID"))));
        for (const char* name : t.columns) ExpectColumn(ds, 0, rec, *list.Def().Find(name), t.operation + std::string(".") + name);
        EXPECT_TRUE(ds.Cuts().empty()) << t.operation;
    }
}

TEST(DataProvider, ColumnOrderShowsWhereAMissingColumnStopsTheRow) {
    Project p;
    RefPtr<IDataProvider> provider(new TDataProvider(*p.db));
    for (size_t k = 0; k < std::size(kOps); ++k) {
        const ProviderTable& t = ProviderTables()[k];
        for (size_t missing = 0; missing < t.columns.size(); ++missing) {
            MemDataSet ds;
            DefineFields(ds, t, p.db->Table(t.table)->Def(), t.columns[missing]);
            EXPECT_EQ(kOps[k](*provider, 0, &ds), kProviderRowFailed);
            ASSERT_EQ(ds.RecordCount(), 1);  // posted all the same
            for (size_t c = 0; c < t.columns.size(); ++c) {
                if (c == missing) continue;
                bool set = !ds.IsNull(0, ds.FieldIndex(t.columns[c]));
                EXPECT_EQ(set, c < missing) << t.operation << " without " << t.columns[missing] << ": "
                                            << t.columns[c];
            }
        }
    }
}

TEST(DataProvider, BillValuesAsStored) {
    Project p;
    TFBFXRecord* bill = p.db->JZGC().Rec(0);
    bill->Machine = 11.5;   // shown under the other one's caption: goes by name
    bill->Material = 22.5;
    std::string name;
    for (int i = 0; i < 1023; ++i) name += "中";
    name += "a";  // 2047 bytes of GBK
    ASSERT_TRUE(bill->Name.set(name));
    p.db->JZGC().Add();  // a new row: null markers everywhere
    RefPtr<IDataProvider> provider(new TDataProvider(*p.db));
    MemDataSet ds;
    DefineFields(ds, ProviderTables()[1], p.db->JZGC().Def());
    ASSERT_EQ(provider->GetJZBF(0, &ds), kProviderOk);
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.AsFloat(0, ds.FieldIndex("Machine")), 11.5);
    EXPECT_EQ(ds.AsFloat(0, ds.FieldIndex("Material")), 22.5);
    EXPECT_EQ(ds.AsText(0, ds.FieldIndex("Name")), name);
    EXPECT_EQ(ds.AsFloat(1, ds.FieldIndex("Quantity")), -2147483648.0);
    EXPECT_EQ(ds.AsInt(1, ds.FieldIndex("DEID")), INT32_MIN);
    EXPECT_EQ(ds.AsInt(1, 0), 2);

    // The same Name into a 2047-byte String field arrives whole as well.
    MemDataSet narrow;
    DefineFields(narrow, ProviderTables()[1], p.db->JZGC().Def(), nullptr, false);
    ASSERT_EQ(provider->GetJZBF(0, &narrow), kProviderOk);
    EXPECT_EQ(narrow.AsText(0, narrow.FieldIndex("Name")), name);
    EXPECT_TRUE(narrow.Cuts().empty());
}

TEST(DataProvider, ResultsAndNumbering) {
    Project p;
    p.db->QTXM().Add();
    p.db->SDJ().Clear();
    RefPtr<IDataProvider> provider(new TDataProvider(*p.db));
    const ProviderTable& qtxm = ProviderTables()[5];
    MemDataSet closed;
    DefineFields(closed, qtxm, p.db->QTXM().Def());
    closed.Close();
    EXPECT_EQ(provider->GetQTXM(0, &closed), kProviderNoDataSet);
    EXPECT_EQ(provider->GetQTXM(0, nullptr), kProviderNoDataSet);
    EXPECT_EQ(closed.RecordCount(), 0);

    MemDataSet ds;
    DefineFields(ds, qtxm, p.db->QTXM().Def());
    EXPECT_EQ(provider->GetQTXM(0, &ds), kProviderOk);
    EXPECT_EQ(provider->GetQTXM(7, &ds), kProviderOk);  // PHandle ignored
    ASSERT_EQ(ds.RecordCount(), 4);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(ds.AsInt(r, 0), r % 2 + 1);
    EXPECT_EQ(ds.AsText(2, ds.FieldIndex("Name")), ds.AsText(0, ds.FieldIndex("Name")));

    MemDataSet empty;
    DefineFields(empty, ProviderTables()[15], p.db->SDJ().Def());
    EXPECT_EQ(provider->GetSDJ(0, &empty), kProviderOk);
    EXPECT_EQ(empty.RecordCount(), 0);

    // The placeholders leave the data set alone.
    EXPECT_EQ(provider->Reserved1(0, &empty), kProviderOk);
    EXPECT_EQ(provider->Reserved2(0, &empty), kProviderOk);
    EXPECT_EQ(provider->GetJZBF_DEHL(0, &empty), kProviderOk);
    EXPECT_EQ(provider->GetCSXM_DEQF(0, &empty), kProviderOk);
    EXPECT_EQ(empty.RecordCount(), 0);
}

TEST(DataProvider, ValueTheFieldCannotTakeFailsTheRow) {
    Project p;
    RefPtr<IDataProvider> provider(new TDataProvider(*p.db));
    MemDataSet ds;  // Price as a Boolean is fine, Name as an Integer is not
    ds.AddField("Handle", DataFieldType::Integer);
    ds.AddField("UID", DataFieldType::String, 38);
    ds.AddField("Code", DataFieldType::String, 30);
    ds.AddField("Name", DataFieldType::Integer);
    ds.AddField("Fomulas", DataFieldType::String, 255);
    ds.AddField("Price", DataFieldType::Boolean);
    ds.Open();
    EXPECT_EQ(provider->GetSSLGX(0, &ds), kProviderRowFailed);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_FALSE(ds.IsNull(0, 2));
    EXPECT_TRUE(ds.IsNull(0, 3));
    EXPECT_TRUE(ds.IsNull(0, 4));
}

// A data set that refuses a record or throws from a setter: the provider answers
// with a result, keeps the reason of a failure and lets no exception out.
TEST(DataProvider, AnOddDataSetGivesAResultNotAnException) {
    Project p;
    p.db->QTXM().Add();
    RefPtr<IDataProvider> provider(new TDataProvider(*p.db));
    const ProviderTable& qtxm = ProviderTables()[5];
    struct Case {
        OddDataSet::Fault fault;
        int32_t result;
        const char* reason;
    };
    const Case cases[] = {
        {OddDataSet::Fault::RefuseAppend, kProviderNoDataSet, ""},
        {OddDataSet::Fault::ThrowError, kProviderFailed, "odd data set"},
        {OddDataSet::Fault::ThrowOther, kProviderFailed, "读取项目数据时发生未知错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        OddDataSet ds(c.fault);
        DefineFields(ds.set, qtxm, p.db->QTXM().Def());
        ds.set.Open();
        EXPECT_EQ(provider->GetQTXM(0, &ds), c.result);
        EXPECT_EQ(LastErrorText(*provider), c.reason);
        EXPECT_EQ(ds.set.RecordCount(), 0);
    }
    // The next call that succeeds clears the reason.
    MemDataSet ds;
    DefineFields(ds, qtxm, p.db->QTXM().Def());
    ds.Open();
    EXPECT_EQ(provider->GetQTXM(0, &ds), kProviderOk);
    EXPECT_EQ(LastErrorText(*provider), "");
}

TEST(DataPush, EachProviderSavesTheProjectOnce) {
    Project p;
    RefPtr<IDataPush> push(new TDataPush(*p.db));
    int32_t before = SaveCounter(p.file);
    RefPtr<IDataProvider> a, b;
    EXPECT_EQ(push->GetProvider(a.put()), kPushOk);
    EXPECT_EQ(SaveCounter(p.file), before + TYQDataBase::kTableCount);
    EXPECT_EQ(push->GetProvider(b.put()), kPushOk);
    EXPECT_EQ(SaveCounter(p.file), before + 2 * TYQDataBase::kTableCount);
    EXPECT_NE(a.get(), b.get());
    // What was saved is the project as it stands.
    auto reread = TYQDataBase::Create(p.file.string());
    reread->LoadAll();
    EXPECT_EQ(reread->SSLGX().Count(), 1);
    EXPECT_EQ(reread->SSLGX().Rec(0)->Name.get(), p.db->SSLGX().Rec(0)->Name.get());
}

TEST(DataPush, SaveFailureIsAResultWithItsReasonAndHandsOutNothing) {
    Project p;
    std::filesystem::remove(p.file);
    std::filesystem::create_directory(p.file);  // a folder where the data file goes
    RefPtr<IDataPush> push(new TDataPush(*p.db));
    IDataProvider* out = reinterpret_cast<IDataProvider*>(0x1);
    EXPECT_EQ(push->GetProvider(&out), kPushFailed);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(LastErrorText(*push).empty());
    EXPECT_EQ(push->GetProvider(nullptr), kPushFailed);
    EXPECT_EQ(LastErrorText(*push), "程序内部错误：没有存放项目数据接口的变量");
}

TEST(DataPush, ReferenceCountingAndIdentities) {
    Project p;
    auto* push = new TDataPush(*p.db);
    EXPECT_EQ(push->AddRef(), 1u);  // counts start at 0
    IDataProvider* provider = nullptr;
    push->GetProvider(&provider);
    EXPECT_EQ(provider->AddRef(), 2u);  // handed out with one reference
    EXPECT_EQ(provider->Release(), 1u);

    void* out = nullptr;
    EXPECT_EQ(provider->QueryInterface(IID_IDataProvider, &out), S_OK_);
    EXPECT_EQ(out, provider);
    EXPECT_EQ(provider->QueryInterface(IID_IUnknown, &out), S_OK_);
    EXPECT_EQ(provider->QueryInterface(IID_IDataPush, &out), E_NOINTERFACE_);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(provider->Release(), 2u);
    EXPECT_EQ(provider->Release(), 1u);
    EXPECT_EQ(provider->Release(), 0u);  // freed (the sanitizer build checks it)

    EXPECT_EQ(push->QueryInterface(IID_IDataPush, &out), S_OK_);
    EXPECT_EQ(push->QueryInterface(IID_I_Exterior, &out), E_NOINTERFACE_);
    EXPECT_EQ(push->Release(), 1u);
    EXPECT_EQ(push->Release(), 0u);
}

}  // namespace
}  // namespace tovk::testing
