// The four bill parts. The tendering side rebuilds the bill from the file without its
// norm rows; the bidding side keeps its bill, takes the prices of the rows it has by
// identity and inserts the rows it lacks (the norm and norm-fee rows that the
// preparation removed, with their norm resources and norm fees) right after the last
// matched row.
#include <array>
#include <unordered_set>

#include "data/base/guid_util.h"
#include "data/base/number.h"
#include "exchange_client/import_driver.h"

namespace tovk {
namespace {

// Bill rows read every text at 255 bytes; norm resources and norm fees take the
// exchange tables' widths but for a wider unit (and code).
const std::vector<DataSetField> kBillFields = ImportFields(schema::kJZBF, 255);
const std::vector<DataSetField> kResourceFields =
    ImportFields(schema::kJZBF_DEHL, 0, {{"Code", DataFieldType::String, 38}, {"Unit", DataFieldType::String, 30}});
const std::vector<DataSetField> kFeeFields = ImportFields(schema::kJZBF_DEQF, 0, {{"Unit", DataFieldType::String, 30}});

struct PartOps {
    ServerOp resources;
    ServerOp fees;
};
constexpr std::array<PartOps, 4> kPartOps = {{
    {&I_Exterior::GetJZBF_DEHL, &I_Exterior::GetJZBF_DEQF},
    {&I_Exterior::GetJDBF_DEHL, &I_Exterior::GetJDBF_DEQF},
    {&I_Exterior::GetJSBF_DEHL, &I_Exterior::GetJSBF_DEQF},
    {&I_Exterior::GetCSXM_DEHL, &I_Exterior::GetCSXM_DEQF},
}};

// Replaces a sub-list by the server's rows of one parent, every column of its
// exchange table: lock 13, identities from the file, unique within the sub-list (an
// empty or repeated one gets a new GUID).
template <class SubList>
void AssignSubRows(SubList& list, std::span<const DataSetField> fields, std::span<const FieldCopier::Pair> pairs,
                   I_Exterior& server, ServerOp op, int32_t handle) {
    ImportedRows rows(fields, server, op, handle);
    FieldCopier copy(rows, SubList::ItemType::kKind, pairs);
    list.Clear();
    std::unordered_set<Guid, GuidHash> used;
    for (int32_t r = 0; r < rows.Count(); ++r) {
        std::optional<Guid> uid = ImportedUid(rows.Text(r, rows.UidColumn()));
        auto* rec = list.Items(list.Add())->Data();
        copy.Copy(r, reinterpret_cast<uint8_t*>(rec));
        rec->UID = uid && !used.contains(*uid) ? *uid : NewGuid();
        used.insert(rec->UID);
        rec->FlagLock = kBidImportLock;
    }
}

void AssignResources(TFBFXDataItem& row, I_Exterior& server, int part, int32_t handle) {
    static const std::vector<FieldCopier::Pair> kPairs = ColumnsOf(schema::kJZBF_DEHL);
    AssignSubRows(row.DEHL(), kResourceFields, kPairs, server, kPartOps[static_cast<size_t>(part)].resources, handle);
}

void AssignFees(TFBFXDataItem& row, I_Exterior& server, int part, int32_t handle) {
    static const std::vector<FieldCopier::Pair> kPairs = ColumnsOf(schema::kJZBF_DEQF);
    AssignSubRows(row.DEQF(), kFeeFields, kPairs, server, kPartOps[static_cast<size_t>(part)].fees, handle);
}

bool IsProtectedPrice(int32_t t) { return t == 7; }
bool IsProtectedQuantity(int32_t t) { return t == 7 || t == 8; }

void SetPrices(TFBFXRecord* r, double rate, double total, double equipmentRate, double equipmentTotal) {
    r->Rate = rate;
    r->Total = total;
    r->EquipmentRate = equipmentRate;
    r->EquipmentTotal = equipmentTotal;
}

// The column copies of one part, resolved once.
struct BillCopiers {
    explicit BillCopiers(const ImportedRows& rows)
        : tenderText(rows, RecordKind::FBFX,
                     {"OrdCode", "Code", "Type", "Name", "Attr", "Unit", "Variable", "TechnicalTerm", "Remark", "Labor",
                      "Machine"}),
          mainflag(rows, RecordKind::FBFX, {"Mainflag"}),
          matchedAlways(rows, RecordKind::FBFX,
                        {"Ratio", "Material", "Other", "Measures", "Overhead", "Fees", "Profit", "Materialreserve",
                         "Taxes", "RatePrivilege", "Variable", "RateGroup", "LaborReserve", "DEID"}),
          laborMachine(rows, RecordKind::FBFX, {"Labor", "Machine"}),
          prices(rows, RecordKind::FBFX, {"Rate", "Total", "EquipmentRate", "EquipmentTotal"}),
          quantity(rows, RecordKind::FBFX, {"Fomulas", "Quantity"}),
          whole(rows, RecordKind::FBFX, ColumnsOf(schema::kJZBF)) {}

    FieldCopier tenderText, mainflag, matchedAlways, laborMachine, prices, quantity, whole;
};

// Tendering side: appends the row unless it is a norm or norm-fee row (t >= 10);
// only the amounts the settings allow come in, and no sub-rows.
void AssignTender(TableRows& table, const BillCopiers& copy, int32_t r, int32_t t, const ImportContext& ctx,
                  const std::optional<Guid>& uid) {
    if (t >= 10) return;
    auto* item = static_cast<TFBFXDataItem*>(table.InsertNew(uid));
    TFBFXRecord* rec = item->Data();
    copy.tenderText.Copy(r, item->Bytes());
    if (t == 7 || t == 8) {
        copy.quantity.Copy(r, item->Bytes());
    } else {
        rec->Quantity = 0.0;
        rec->Fomulas.setRaw("");
    }
    bool prices = ctx.importQDUnitPrice ? (t >= 7 && t <= 9) : t == 7;
    if (prices)
        copy.prices.Copy(r, item->Bytes());
    else
        SetPrices(rec, 0.0, 0.0, 0.0, 0.0);
    rec->FlagLock = kTenderImportLock;
    if (t == 8 || t == 9) copy.mainflag.Copy(r, item->Bytes());
    rec->Ratio = 0.0;
    rec->Material = rec->Other = rec->Measures = rec->Overhead = rec->Fees = rec->Profit = 0.0;
    rec->Materialreserve = rec->Taxes = rec->RatePrivilege = rec->LaborReserve = 0.0;
    rec->DEID = 0;
    rec->RateClass = 0;
}

}  // namespace

void TFBFXAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    if (kind.part < 0 || kind.part > 3) return;
    ImportedRows rows(kBillFields, server, kind.op, 0, kind.progressText);
    const int32_t cType = rows.Column("Type");
    const int32_t cUid = rows.UidColumn();
    const int32_t cHandle = rows.HandleColumn();
    const int32_t cCode = rows.Column("Code");
    const int32_t cName = rows.Column("Name");

    const BillCopiers copy(rows);

    BillPartCounts counts;
    auto added = [&](int32_t r, int32_t t) {
        if (t >= 10) {
            ++counts.addedNorms;
            return;
        }
        if (counts.addedCodes.size() < BillPartCounts::kNamedCodes) {
            std::string code(TrimBlanks(rows.Text(r, cCode)));
            counts.addedCodes.push_back(code.empty() ? std::string(TrimBlanks(rows.Text(r, cName))) : code);
        }
        ++counts.added;
    };

    TableRows project(table);
    // Bidding side: rows that match nothing before the first match go to the end of
    // the table; after any match they follow the last matched (or inserted) row.
    project.InsertAtEnd();
    for (int32_t r = 0; r < rows.Count(); ++r) {
        std::string uidText = rows.Text(r, cUid);
        if (uidText.empty()) break;  // the first row without identity ends the part
        std::optional<Guid> uid = ImportedUid(uidText);
        int32_t t = BillTypeNumber(rows.Text(r, cType));
        if (ctx.tenderSide) {
            if (t < 10) added(r, t);
            AssignTender(project, copy, r, t, ctx, uid);
            continue;
        }
        if (auto* found = static_cast<TFBFXDataItem*>(project.Match(uid))) {
            TFBFXRecord* rec = found->Data();
            int32_t stored = BillTypeNumber(rec->Type.raw());
            copy.matchedAlways.Copy(r, found->Bytes());
            if (!ctx.hasBRate) copy.laborMachine.Copy(r, found->Bytes());
            // Provisional items (7) keep their prices; provisional and bill items (7, 8)
            // keep their quantity and formula, whichever side says the row is one.
            if (!IsProtectedPrice(t) && !IsProtectedPrice(stored)) copy.prices.Copy(r, found->Bytes());
            if (!IsProtectedQuantity(t) && !IsProtectedQuantity(stored)) copy.quantity.Copy(r, found->Bytes());
            rec->RateClass = 0;
            project.InsertAfter(found);
            ++counts.matched;
            continue;
        }
        added(r, t);
        auto* item = static_cast<TFBFXDataItem*>(project.InsertNew(uid));
        copy.whole.Copy(r, item->Bytes());
        item->Data()->FlagLock = kBidImportLock;
        int32_t handle = rows.Int(r, cHandle);
        AssignResources(*item, server, kind.part, handle);
        AssignFees(*item, server, kind.part, handle);
    }
    if (ctx.counts) ctx.counts->parts[static_cast<size_t>(kind.part)] = std::move(counts);
}

}  // namespace tovk
