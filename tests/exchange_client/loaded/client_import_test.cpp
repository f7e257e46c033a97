// Importing exchange files into a project through the real exchange library, loaded
// from this executable's folder as the program loads it from its own: the tendering
// side rebuilds its tables from the file, the bidding side takes the prices by
// identity; a second import of the same file changes nothing; identities stay
// unique; every row of the file ends matched, inserted or left out by a rule; and a
// failed import leaves the project exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/fielddefs.h"
#include "data/globals.h"
#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "exchange_client/dataprovider.h"
#include "exchange_client/import_run.h"
#include "exchange_client/library_binding.h"
#include "data/memdata/memdataset.h"
#include "tests/exchange_client/loaded/client_host.h"
#include "tests/exchange_client/loaded/priced_bill.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/loaded_library.h"
#include "tests/support/project_builder.h"
#include "tests/support/temp_dir.h"

namespace tovk::testing {
namespace {

namespace fs = std::filesystem;

// The project's producing software is "old" before each import.
struct Host : ClientHost {
    explicit Host(bool tenderSide) : ClientHost(tenderSide, "old") {}
    std::string File(const std::string& name, std::string_view gbk) const {
        WriteBytes(dir / name, gbk);
        return (dir / name).string();
    }
    bool Import(const std::string& file, std::string* message = nullptr) {
        return TImportXML::Import(*db, file, message);
    }
};

// ---- identities ----

using UidKey = std::string;  // the 16 stored bytes

size_t UidOffset(RecordKind kind) { return KindDef(kind).Find("UID")->offset; }
UidKey UidOf(const TDataItem& item) {
    return UidKey(reinterpret_cast<const char*>(item.Data()) + UidOffset(item.Kind()), sizeof(Guid));
}
UidKey UidOf(const Guid& g) { return UidKey(reinterpret_cast<const char*>(&g), sizeof(Guid)); }
UidKey UidOf(const std::string& text) { return UidOf(StringToGuid(text)); }

// Calls f(item) for every row of the table and, for bill rows, every sub-row.
template <class F>
void EachRow(const TDataList& list, F&& f) {
    for (const auto& item : list.ItemList()) {
        f(*item);
        if (list.Kind() != RecordKind::FBFX) continue;
        const auto& bill = static_cast<const TFBFXDataItem&>(*item);
        for (const auto& s : bill.DEHL().ItemList()) f(*s);
        for (const auto& s : bill.DEQF().ItemList()) f(*s);
    }
}

std::set<UidKey> AllUids(TYQDataBase& db) {
    std::set<UidKey> out;
    for (int t = 0; t < TYQDataBase::kTableCount; ++t)
        EachRow(db.TableAt(t), [&](const TDataItem& i) { out.insert(UidOf(i)); });
    return out;
}

// Every stored byte of every table, the identities not in `known` blanked (the fresh
// GUIDs an import gives to rows it makes).
std::vector<std::string> Snapshot(TYQDataBase& db, const std::set<UidKey>& known) {
    std::vector<std::string> out;
    for (int t = 0; t < TYQDataBase::kTableCount; ++t) {
        std::string bytes;
        EachRow(db.TableAt(t), [&](const TDataItem& i) {
            std::string rec(reinterpret_cast<const char*>(i.Data()), static_cast<size_t>(i.RecordSize()));
            if (!known.count(UidOf(i))) std::memset(rec.data() + UidOffset(i.Kind()), 0, sizeof(Guid));
            bytes += rec + "|";
        });
        out.push_back(std::move(bytes));
    }
    return out;
}

// Each table's rows (and each bill table's sub-rows together) carry distinct UIDs.
void ExpectUniqueUids(TYQDataBase& db) {
    for (int t = 0; t < TYQDataBase::kTableCount; ++t) {
        std::map<RecordKind, std::set<UidKey>> seen;
        EachRow(db.TableAt(t), [&](const TDataItem& i) {
            EXPECT_TRUE(seen[i.Kind()].insert(UidOf(i)).second) << TYQDataBase::CodeAt(t) << ": a UID twice";
        });
    }
}

// The same file imported a second time leaves every table as the first import did;
// UIDs are unique after each.
void ExpectSecondImportChangesNothing(Host& host, const std::string& file, const std::set<UidKey>& before) {
    ExpectUniqueUids(*host.db);
    std::vector<std::string> once = Snapshot(*host.db, before);
    std::string softCode = g_PrjAttri.SoftCode;
    ASSERT_TRUE(host.Import(file));
    ExpectUniqueUids(*host.db);
    std::vector<std::string> twice = Snapshot(*host.db, before);
    for (int t = 0; t < TYQDataBase::kTableCount; ++t)
        EXPECT_TRUE(once[static_cast<size_t>(t)] == twice[static_cast<size_t>(t)]) << TYQDataBase::CodeAt(t);
    EXPECT_EQ(g_PrjAttri.SoftCode, softCode);
}

// ---- the tendering side's file ----

// A small file as a pricing program writes it for the tendering side, and the
// project it goes into.
const char* const kTenderFile =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
    "<Project>\r\n"
    "  <AttributeTable>\r\n"
    "    <Soft Guid=\"{5A5A0000-0000-0000-0000-000000000001}\" SerialNumber=\" 软件-7 \"/>\r\n"
    "  </AttributeTable>\r\n"
    "  <BasicInforTable>\r\n"
    "    <BasicInforItem OrdCode=\"1\" Name=\"工程名称\" Content=\"新水库\" Variable=\"GCMC\"/>\r\n"
    "    <BasicInforItem OrdCode=\"2\" Name=\"建设单位\" Content=\"新单位\" Variable=\"JSDW\"/>\r\n"
    "    <BasicInforItem OrdCode=\"3\" Name=\"其他\" Content=\"x\" Variable=\"QT\"/>\r\n"
    "  </BasicInforTable>\r\n"
    "  <ConstructionTable>\r\n"
    "    <ConstrucTable>\r\n"
    "      <ConstrucTitle OrdCode=\"1\" Name=\"建筑工程\" Variable=\"JZBF\">\r\n"
    "        <ConstrucTitle OrdCode=\"1.1\" Name=\"土方工程\" Variable=\"T1\">\r\n"
    "          <ConstructList OrdCode=\"1\" Code=\"500101001001\" Name=\"土方开挖\" Type=\"8\" Unit=\"m3\" "
    "Formulas=\"10*10\" Quantity=\"100\" Rate=\"12.5\" Total=\"1250\" Labor=\"1\" Machine=\"2\" Material=\"3\" "
    "Mainflag=\"1\" Variable=\"Q1\">\r\n"
    "            <ConstructNorm OrdCode=\"1\" Code=\"10001\" Name=\"人工挖土\" Type=\"10\" Quantity=\"1\" "
    "Rate=\"100\" Total=\"100\" DEID=\"1\"/>\r\n"
    "          </ConstructList>\r\n"
    "          <ConstructList OrdCode=\"2\" Name=\"暂列金额\" Type=\"7\" Quantity=\"1\" Rate=\"5000\" "
    "Total=\"5000\" Variable=\"Z1\"/>\r\n"
    "          <ConstructList OrdCode=\"3\" Name=\"安全措施\" Type=\"9\" Quantity=\"1\" Rate=\"300\" Total=\"300\" "
    "Mainflag=\"1\" Variable=\"F1\"/>\r\n"
    "        </ConstrucTitle>\r\n"
    "      </ConstrucTitle>\r\n"
    "    </ConstrucTable>\r\n"
    "  </ConstructionTable>\r\n"
    "  <CostTable>\r\n"
    "    <CostItem OrdCode=\"1\" Name=\"工程总价\" Total=\"6550\" Variable=\"YSST_GCHZ_HJ\" Level=\"1\"/>\r\n"
    "  </CostTable>\r\n"
    "  <ResourceTable>\r\n"
    "    <PrimaryMaterialTable>\r\n"
    "      <PrimaryMaterialsItem Code=\"C01\" Name=\"水泥\" Spe=\"42.5\" Unit=\"t\" Quantity=\"10\" Price=\"450\"/>\r\n"
    "    </PrimaryMaterialTable>\r\n"
    "    <ResourceSumTable>\r\n"
    "      <ResourceSumItem Code=\"R1\" Name=\"人工\" Unit=\"工时\" Quantity=\"10\" Price=\"8\" ResourceType=\"1\"/>\r\n"
    "    </ResourceSumTable>\r\n"
    "  </ResourceTable>\r\n"
    "  <NormTable>\r\n"
    "    <Norm DEID=\"1\"><NormResourceItem Code=\"R1\" Quantity=\"2\"/><NormRateItem Name=\"其他直接费\" "
    "Rate=\"2.5\"/></Norm>\r\n"
    "  </NormTable>\r\n"
    "</Project>\r\n";

// Identities of the tendering project's rows.
enum : uint32_t { kGcmc = 1, kJsdw, kRoot, kOldItem, kOldNorm, kTotal, kMaterial, kMix, kSummary };

void BuildTenderProject(TYQDataBase& db) {
    TJBXXRecord* name = AddRow(db.JBXX(), kGcmc, 11);  // made on the bidding side: open here
    name->Variable.set("GCMC");
    name->Content.set("旧水库");
    TJBXXRecord* owner = AddRow(db.JBXX(), kJsdw, 6);  // made here: closed to imports
    owner->Variable.set("JSDW");
    owner->Content.set("旧单位");
    AddBill(db.JZGC(), kRoot, "1", 6)->Variable.set("JZBF");
    AddBill(db.JZGC(), kOldItem, "8", 6)->Variable.set("OLD");
    AddBill(db.JZGC(), kOldNorm, "10", 13);
    db.JZGC().Items(1)->DEHL().Add();
    TOOUnitRecord* total = AddRow(db.GCHZ(), kTotal, 6);
    total->Name.set("工程总价");
    total->Variable.set("YSST_GCHZ_HJ");
    AddRow(db.ZYCL(), kMaterial, 6)->Code.set("C01");
    AddRow(db.PHB(), kMix, 11);
    AddRow(db.CJHZ(), kSummary, 13);
}

TEST(ClientImportTendering, AnImportedTenderBillRebuildsTheTables) {
    Host host(true);
    BuildTenderProject(*host.db);
    const std::set<UidKey> before = AllUids(*host.db);
    const std::string file = host.File("tender.xml", Utf8ToGbk(kTenderFile));
    FakeInteraction ui;
    std::string message;
    ASSERT_TRUE(host.Import(file, &message)) << message;
    EXPECT_FALSE(fs::exists(HostDir() / std::string(kTempDatabaseName)));
    EXPECT_EQ(ui.Log().back(), "CloseProgress");

    // The bill part is the file's rows without the norm row, made on this side; the
    // root keeps its identity (found by its Variable), the others are new.
    TFBFXDataList& bill = host.db->JZGC();
    ASSERT_EQ(bill.Count(), 5);
    const char* types[] = {"1", "2", "8", "7", "9"};
    const char* variables[] = {"JZBF", "T1", "Q1", "Z1", "F1"};
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const TFBFXDataItem* row = bill.Items(i);
        EXPECT_EQ(row->Data()->Type.get(), types[i]);
        EXPECT_EQ(row->Data()->Variable.get(), variables[i]);
        EXPECT_EQ(row->Data()->FlagLock, kTenderImportLock);
        EXPECT_EQ(row->DEHL().Count() + row->DEQF().Count(), 0);
        EXPECT_EQ(before.count(UidOf(*row)) == 1, i == 0);
    }
    // Amounts as the tendering side takes them (no unit-price switch): the item's
    // quantity and formula, the provisional item's prices, no prices for the others.
    const TFBFXRecord* item = bill.Rec(2);
    EXPECT_EQ(item->Quantity, 100.0);
    EXPECT_EQ(item->Fomulas.get(), "10*10");
    EXPECT_EQ(item->Rate, 0.0);
    EXPECT_EQ(item->Labor, 1.0);
    EXPECT_EQ(item->Material, 0.0);
    EXPECT_TRUE(item->Mainflag);
    EXPECT_EQ(bill.Rec(3)->Rate, 5000.0);
    EXPECT_EQ(bill.Rec(4)->Rate, 0.0);

    // Basic information: the open row takes the file's content, the closed one keeps
    // its own; the producing software's serial becomes the project's SoftCode.
    EXPECT_EQ(host.db->JBXX().Count(), 2);
    EXPECT_EQ(host.db->JBXX().Rec(0)->Content.get(), "新水库");
    EXPECT_EQ(host.db->JBXX().Rec(1)->Content.get(), "旧单位");
    EXPECT_EQ(g_PrjAttri.SoftCode, "软件-7");
    // Summary and materials rebuilt from the file; the bid-only tables end empty.
    ASSERT_EQ(host.db->GCHZ().Count(), 1);
    EXPECT_EQ(UidOf(*host.db->GCHZ().Items(0)), UidOf(Uid(kTotal)));
    ASSERT_EQ(host.db->ZYCL().Count(), 1);
    EXPECT_EQ(host.db->ZYCL().Rec(0)->Name.get(), "水泥");
    EXPECT_EQ(host.db->ZYCL().Rec(0)->Price, 0.0);
    EXPECT_EQ(host.db->ZYCL().Rec(0)->FlagLock, kTenderImportLock);
    EXPECT_EQ(host.db->PHB().Count(), 0);
    EXPECT_EQ(host.db->CJHZ().Count(), 0);

    ExpectSecondImportChangesNothing(host, file, before);
}

// ---- the bidding side: a priced bill ----

constexpr int kItems = 3;
const char* const kBillTables[] = {"JZGC", "JDGC", "JSGC", "CSXM"};

// After a priced import: every bill row of the project kept its identity and place,
// the items took the file's rate but kept their quantity and formula (Type 8), and
// the only new rows are the norm rows, normsAfter(i) right after item i, made on this
// side, each with subRows norm resources and norm fees.
template <class NormsAfter>
void ExpectPricedBill(TYQDataBase& db, const std::set<UidKey>& before, NormsAfter normsAfter, int resources, int fees) {
    for (const char* table : kBillTables) {
        SCOPED_TRACE(table);
        auto& list = static_cast<TFBFXDataList&>(*db.Table(table));
        int32_t r = 0;
        ASSERT_GT(list.Count(), 0);
        EXPECT_TRUE(before.count(UidOf(*list.Items(r++))));  // the root
        for (int i = 0; i < kItems; ++i) {
            SCOPED_TRACE(i);
            ASSERT_LT(r, list.Count());
            const TFBFXDataItem* item = list.Items(r++);
            EXPECT_TRUE(before.count(UidOf(*item)));
            EXPECT_EQ(item->Data()->Type.get(), "8");
            EXPECT_EQ(item->Data()->Rate, kPricedRate);
            EXPECT_EQ(item->Data()->Quantity, 100.0);
            EXPECT_EQ(item->Data()->Fomulas.get(), "10*10");
            EXPECT_EQ(item->Data()->FlagLock, 6);
            for (int k = 0; k < normsAfter(i); ++k) {
                ASSERT_LT(r, list.Count());
                const TFBFXDataItem* norm = list.Items(r++);
                EXPECT_FALSE(before.count(UidOf(*norm)));
                EXPECT_EQ(norm->Data()->Type.get(), "10");
                EXPECT_EQ(norm->Data()->FlagLock, kBidImportLock);
                ASSERT_EQ(norm->DEHL().Count(), resources);
                ASSERT_EQ(norm->DEQF().Count(), fees);
                for (int32_t s = 0; s < resources; ++s) {
                    EXPECT_EQ(norm->DEHL().Rec(s)->Name.get(), "普通硅酸盐水泥");
                    EXPECT_EQ(norm->DEHL().Rec(s)->FlagLock, kBidImportLock);
                }
                for (int32_t s = 0; s < fees; ++s) EXPECT_EQ(norm->DEQF().Rec(s)->Name.get(), "其他直接费");
            }
        }
        EXPECT_EQ(r, list.Count());
    }
}

TEST(ClientImportBidding, APricedBillUpdatesPricesByIdentityAndInsertsTheNormRows) {
    Host host(false);
    BuildBidProject(*host.db, kItems);
    const std::set<UidKey> before = AllUids(*host.db);
    const std::string file = host.File("priced.xml", PricedBillFile(kItems));
    std::string message;
    ASSERT_TRUE(host.Import(file, &message)) << message;
    ExpectPricedBill(*host.db, before, PricedNormsAfter, kPricedResourcesPerNorm, kPricedFeesPerNorm);
    ExpectSecondImportChangesNothing(host, file, before);
}

TEST(ClientImportBidding, TheTenderExportComesBackWithEveryBillRowMatched) {
    // The tendering side's project, priced and written by the library's export...
    Host tender(true);
    BuildBidProject(*tender.db, kItems);
    for (const char* table : kBillTables) {
        auto& list = static_cast<TFBFXDataList&>(*tender.db->Table(table));
        for (int32_t r = 0; r < list.Count(); ++r)
            if (list.Rec(r)->Type.get() == "8") list.Rec(r)->Rate = kPricedRate;
    }
    const fs::path file = tender.dir / "tender.xml";
    std::string message;
    ASSERT_TRUE(TExportXML::Export(*tender.db, file.string(), &message)) << message;

    // ... imported by the bidding side into the same bill.
    Host bid(false);
    BuildBidProject(*bid.db, kItems);
    const std::set<UidKey> before = AllUids(*bid.db);
    ASSERT_TRUE(bid.Import(file.string(), &message)) << message;
    ExpectPricedBill(*bid.db, before, [](int) { return 1; }, 0, 0);
    ExpectSecondImportChangesNothing(bid, file.string(), before);
}

// ---- every row of the file accounted for ----

enum class Fate { Matched, Inserted, NormRowLeftOut, BidOnlyKind, UpdateOnly, UnmatchedDropped, Unexplained };
const char* FateName(Fate f) {
    static const char* kNames[] = {"matched", "inserted", "norm row left out", "bid-only kind", "update only",
                                   "unmatched dropped", "unexplained"};
    return kNames[static_cast<int>(f)];
}

struct FileRow {
    ImportKind kind;
    UidKey uid;
    int32_t type;  // bill rows: Type as a number
    bool sub;      // a norm resource or norm fee
};

// The rows the server holds for every kind, with their identities.
std::vector<FileRow> ServerRows(I_Exterior& server) {
    std::vector<FileRow> rows;
    const ServerOp subOps[][2] = {{&I_Exterior::GetJZBF_DEHL, &I_Exterior::GetJZBF_DEQF},
                                  {&I_Exterior::GetJDBF_DEHL, &I_Exterior::GetJDBF_DEQF},
                                  {&I_Exterior::GetJSBF_DEHL, &I_Exterior::GetJSBF_DEQF},
                                  {&I_Exterior::GetCSXM_DEHL, &I_Exterior::GetCSXM_DEQF}};
    auto fetch = [&](ServerOp op, int32_t parent, bool bill) {
        auto ds = std::make_unique<MemDataSet>();
        ds->AddField("Handle", DataFieldType::Integer);
        ds->AddField("UID", DataFieldType::String, 38);
        if (bill) ds->AddField("Type", DataFieldType::String, 255);
        ds->Open();
        EXPECT_EQ((server.*op)(parent, ds.get()), kExteriorOk) << LastErrorText(server);
        return ds;
    };
    for (const ImportKindDef& kind : ImportKinds()) {
        const bool bill = kind.part >= 0;
        auto ds = fetch(kind.op, 0, bill);
        for (int32_t r = 0; r < ds->RecordCount(); ++r) {
            const std::string uid = ds->AsText(r, 1);
            rows.push_back({kind.kind, uid.empty() ? UidKey() : UidOf(uid),
                            bill ? BillTypeNumber(ds->AsText(r, 2)) : 0, false});
            if (!bill) continue;
            for (ServerOp op : subOps[kind.part]) {
                auto sub = fetch(op, ds->AsInt(r, 0), false);
                for (int32_t s = 0; s < sub->RecordCount(); ++s)
                    rows.push_back({kind.kind, UidOf(sub->AsText(s, 1)), 0, true});
            }
        }
    }
    return rows;
}

bool BidOnly(ImportKind k) {
    switch (k) {
        case ImportKind::RCJHZ: case ImportKind::PHB: case ImportKind::PHBCL: case ImportKind::JXTB:
        case ImportKind::JXTBCL: case ImportKind::FDJ: case ImportKind::SDJ: case ImportKind::DDJ:
        case ImportKind::SSL: case ImportKind::SSLGX: return true;
        default: return false;
    }
}

// What became of each file row: found in its table (matched when the project had
// that identity before, else inserted), or left out, and by which rule.
std::map<std::string, int> Account(TYQDataBase& db, const std::vector<FileRow>& rows,
                                   const std::map<ImportKind, std::set<UidKey>>& before, bool tenderSide) {
    std::map<ImportKind, std::set<UidKey>> after;
    for (const ImportKindDef& kind : ImportKinds())
        EachRow(*db.Table(kind.table), [&](const TDataItem& i) { after[kind.kind].insert(UidOf(i)); });
    std::map<std::string, int> fates;
    for (const FileRow& row : rows) {
        Fate f;
        const bool known = before.at(row.kind).count(row.uid) > 0;
        const bool bill = ImportKindOf(row.kind).part >= 0;
        if (after[row.kind].count(row.uid)) f = known ? Fate::Matched : Fate::Inserted;
        else if (tenderSide && bill && (row.type >= 10 || row.sub)) f = Fate::NormRowLeftOut;
        else if (tenderSide && BidOnly(row.kind)) f = Fate::BidOnlyKind;
        else if (row.kind == ImportKind::JBXX && !known) f = Fate::UpdateOnly;
        else if (!tenderSide && !known && (row.kind == ImportKind::JGCL || row.kind == ImportKind::JGJX))
            f = Fate::UnmatchedDropped;
        else f = Fate::Unexplained;
        ++fates[std::string(ImportKindOf(row.kind).table) + " " + FateName(f)];
    }
    return fates;
}

// Runs the library's Exterior and the import driver on its server directly, so that
// the server's rows can be read before the import takes them.
std::map<std::string, int> ImportAndAccount(Host& host, const std::string& file) {
    std::map<ImportKind, std::set<UidKey>> before;
    for (const ImportKindDef& kind : ImportKinds()) {
        std::set<UidKey>& uids = before[kind.kind];
        EachRow(*host.db->Table(kind.table), [&](const TDataItem& i) { uids.insert(UidOf(i)); });
    }
    LoadedLibrary lib;
    EXPECT_TRUE(lib && lib.exterior);
    if (!lib || !lib.exterior) return {};
    RefPtr<IDataPush> push(new TDataPush(*host.db));
    IRefCounted* result = nullptr;
    char msg[512] = {};
    EXPECT_EQ(lib.exterior(&result, push.get(), file.c_str(), msg, sizeof msg), 0) << msg;
    if (!result) return {};
    void* found = nullptr;
    EXPECT_EQ(result->QueryInterface(IID_I_Exterior, &found), S_OK_);
    auto server = RefPtr<I_Exterior>::Adopt(static_cast<I_Exterior*>(found));
    result->Release();
    std::vector<FileRow> rows = ServerRows(*server);
    TImport(*host.db, server.get()).Run();
    std::map<std::string, int> fates = Account(*host.db, rows, before, g_SetInfo.TenderSide);
    server.reset();
    push.reset();
    return fates;
}

TEST(ClientImportAccounting, EveryFileRowIsMatchedInsertedOrLeftOutByARule) {
    {
        SCOPED_TRACE("tendering");
        Host host(true);
        BuildTenderProject(*host.db);
        const std::map<std::string, int> expected = {
            {"JBXX matched", 2},       // GCMC, JSDW
            {"JBXX update only", 2},   // QT, the software serial
            {"JZGC matched", 1},       // the root, found by its Variable
            {"JZGC inserted", 4},      // division, items
            {"JZGC norm row left out", 3},  // the norm row, its resource and its fee
            {"GCHZ matched", 1},
            {"ZYCL matched", 1},
            {"CJHZ bid-only kind", 1},
        };
        EXPECT_EQ(ImportAndAccount(host, host.File("tender.xml", Utf8ToGbk(kTenderFile))), expected);
    }
    {
        SCOPED_TRACE("bidding");
        Host host(false);
        BuildBidProject(*host.db, kItems);
        std::map<std::string, int> expected = {{"JBXX update only", 1}, {"CJHZ inserted", 10}};
        int norms = 0;
        for (int i = 0; i < kItems; ++i) norms += PricedNormsAfter(i);
        int64_t total = 10 + 1;
        for (const char* table : kBillTables) {
            expected[std::string(table) + " matched"] = 1 + kItems;
            expected[std::string(table) + " inserted"] = norms * (1 + kPricedResourcesPerNorm + kPricedFeesPerNorm);
            total += 1 + kItems + norms * (1 + kPricedResourcesPerNorm + kPricedFeesPerNorm);
        }
        EXPECT_EQ(ImportAndAccount(host, host.File("priced.xml", PricedBillFile(kItems))), expected);
        // The row counts the benchmark's baseline writes are the server's.
        int64_t written = 0;
        for (const auto& [table, count] : PricedBillTempRows(kItems)) written += count;
        EXPECT_EQ(written, total);
    }
}

// ---- failures ----

TEST(ClientImportFailure, ABadFileLeavesTheProjectAsItWasAndSaysWhy) {
    Host host(true);
    BuildTenderProject(*host.db);
    ASSERT_TRUE(host.Import(host.File("tender.xml", Utf8ToGbk(kTenderFile))));
    g_PrjAttri.SoftCode = "kept";
    const std::string good = Utf8ToGbk(kTenderFile);
    struct Case {
        const char* name;
        std::string file;  // empty: no such file
        std::string expect;  // part of the message
    };
    const Case cases[] = {
        {"damaged", host.File("damaged.xml", good.substr(0, good.size() / 2)), "damaged.xml"},
        {"not XML",
         host.File("project.sl", std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + "\xB9\xA4\xB3\xCC"),
         "project.sl"},
        {"XML of another kind",
         host.File("CheckConfig.XML", "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Config><Item/></Config>"),
         "不是交换文件"},
        {"missing", (host.dir / "missing.xml").string(), "missing.xml”：文件不存在"},
        {"a folder", host.dir.path().string(), "文件夹"},
        {"cut in an attribute", host.File("cut.xml", good.substr(0, good.find("Name=") + 3)), "属性有错误"},
        {"reference to U+0000",
         host.File("nul.xml", Utf8ToGbk(std::string(kTenderFile).insert(std::string(kTenderFile).find("新水库"), "&#0;"))),
         "XML 不允许的字符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> tables;
        for (int t = 0; t < TYQDataBase::kTableCount; ++t) tables.push_back(TableBytes(host.db->TableAt(t)));
        FakeInteraction ui;
        std::string message;
        EXPECT_FALSE(host.Import(c.file, &message));
        EXPECT_NE(message.find(c.expect), std::string::npos) << message;
        // Chinese for the user: outside the quoted names (the file, its root element)
        // no English word is left.
        std::string words = message;
        for (size_t open = words.find("“"); open != std::string::npos; open = words.find("“")) {
            size_t close = words.find("”", open);
            words.erase(open, close == std::string::npos ? std::string::npos : close + 3 - open);
        }
        int run = 0;
        for (char ch : words) {
            run = (ch >= 'a' && ch <= 'z') ? run + 1 : 0;
            EXPECT_LT(run, 3) << message;
            if (run >= 3) break;
        }
        for (int t = 0; t < TYQDataBase::kTableCount; ++t)
            EXPECT_TRUE(TableBytes(host.db->TableAt(t)) == tables[static_cast<size_t>(t)]) << TYQDataBase::CodeAt(t);
        EXPECT_EQ(g_PrjAttri.SoftCode, "kept");
        ASSERT_FALSE(ui.Log().empty());
        EXPECT_EQ(ui.Log().front(), "ShowProgress 正在查询接口..... 100");
        EXPECT_EQ(ui.Log().back(), "CloseProgress");
        EXPECT_FALSE(fs::exists(HostDir() / std::string(kTempDatabaseName)));
        EXPECT_FALSE(g_Busy);
    }
}

}  // namespace
}  // namespace tovk::testing
