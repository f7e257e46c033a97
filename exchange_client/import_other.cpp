// Every kind except the bill parts: basic information (update only), other items,
// sporadic work and the cost summary (match or insert after the last match), the
// resource tables (split by side) and the kinds read on the bidding side only.
#include "data/base/guid_util.h"
#include "data/base/number.h"
#include "exchange_client/import_driver.h"

namespace tovk {
namespace {

// The kinds' data sets: basic information with a narrower name, content and remark
// than the exchange table's, other items at the exchange table's widths, the rest with
// every text at 255 bytes (the materials' units at 30).
constexpr int32_t kWide = 255;
constexpr DataFieldType kString = DataFieldType::String;
const std::vector<DataSetField> kJBXXFields = ImportFields(
    schema::kJBXX, 0, {{"Name", kString, 100}, {"Content", kString, 250}, {"Remark", kString, 250}});
const std::vector<DataSetField> kQTXMFields = ImportFields(schema::kQTXM);
const std::vector<DataSetField> kLXXMFields = ImportFields(schema::kLXXM, kWide);
const std::vector<DataSetField> kGCHZFields = ImportFields(schema::kGCHZ, kWide);
const std::vector<DataSetField> kZYCLFields = ImportFields(schema::kZYCL, kWide);
const std::vector<DataSetField> kCJHZFields = ImportFields(schema::kCJHZ, kWide);
const std::vector<DataSetField> kJGCLFields = ImportFields(schema::kJGCL, kWide);
const std::vector<DataSetField> kJGJXFields = ImportFields(schema::kJGJX, kWide);
const std::vector<DataSetField> kPHBFields = ImportFields(schema::kPHB, kWide);
const std::vector<DataSetField> kPHBCLFields = ImportFields(schema::kPHB_CL, kWide, {{"Unit", kString, 30}});
const std::vector<DataSetField> kJXTBFields = ImportFields(schema::kJXTB, kWide);
const std::vector<DataSetField> kJXTBCLFields = ImportFields(schema::kJXTB_CL, kWide, {{"Unit", kString, 30}});
const std::vector<DataSetField> kFSDFields = ImportFields(schema::kFDJ, kWide);
const std::vector<DataSetField> kSSLFields = ImportFields(schema::kSSL, kWide);
const std::vector<DataSetField> kSSLGXFields = ImportFields(schema::kSSLGX, kWide);

// The levelled kinds' level goes into the record's Level.
const FieldCopier::Pair kLevel{schema::kLevel.name, schema::kLevel.HostName()};

constexpr std::string_view kOtherItemsReserve = "YSST_QTXM_YLJ";
constexpr std::string_view kProjectTotal = "YSST_GCHZ_HJ";
constexpr std::string_view kSoftCode = "YSSoftCode";

std::optional<Guid> UidOf(const ImportedRows& rows, int32_t r) { return ImportedUid(rows.Text(r, rows.UidColumn())); }

int32_t NewRowLock(const ImportContext& ctx) { return ctx.tenderSide ? kTenderImportLock : kBidImportLock; }

// The walk of the levelled tables: a row with the imported UID goes to matched (any
// lock) and becomes the insert position; any other row is inserted right after the
// last matched or inserted row (at the top before the first), goes to inserted and
// gets the lock of a row made by this side's import.
template <class Matched, class Inserted>
void MatchOrInsert(TDataList& table, const ImportedRows& rows, const ImportContext& ctx, Matched matched,
                   Inserted inserted) {
    TableRows project(table);
    project.InsertAtTop();
    for (int32_t r = 0; r < rows.Count(); ++r) {
        std::optional<Guid> uid = UidOf(rows, r);
        if (auto* found = static_cast<TOOUnitDataItem*>(project.Match(uid))) {
            matched(r, *found);
            project.InsertAfter(found);
            continue;
        }
        auto* item = static_cast<TOOUnitDataItem*>(project.InsertNew(uid));
        inserted(r, *item);
        item->Data()->FlagLock = NewRowLock(ctx);
    }
}

// Notes a matched row the side rule kept from the import when the file's amounts
// differ from its own.
void NoteKept(KeptAmounts* kept, const TOOUnitRecord& row, bool differs) {
    if (!kept || !differs) return;
    if (kept->names.size() < KeptAmounts::kNamedRows) kept->names.push_back(row.Name.get());
    ++kept->count;
}

void ZeroPrices(TRCJUnitRecord* r, bool quantityToo) {
    if (quantityToo) r->Quantity = 0.0;
    r->Price = r->LimitedPrice = r->MaterialsBC = r->SupplyPrice = r->YSPrice = 0.0;
}

// The resource kinds. Tendering side: every row is appended to the emptied table,
// filled by tender, with the lock of a row made there. Bidding side: a row with the
// imported UID goes to matched; any other to unmatched, which may add it.
template <class Tender, class Matched, class Unmatched>
void SplitBySide(TDataList& table, const ImportedRows& rows, const ImportContext& ctx, Tender tender,
                 Matched matched, Unmatched unmatched) {
    TableRows project(table);
    for (int32_t r = 0; r < rows.Count(); ++r) {
        std::optional<Guid> uid = UidOf(rows, r);
        if (ctx.tenderSide) {
            auto* item = static_cast<TRCJUnitDataItem*>(project.InsertNew(uid));
            tender(r, *item);
            item->Data()->FlagLock = kTenderImportLock;
        } else if (auto* found = static_cast<TRCJUnitDataItem*>(project.Match(uid))) {
            matched(r, *found);
        } else {
            unmatched(r, project, uid);
        }
    }
}

// JGCL and JGJX drop the rows the project lacks on the bidding side.
void DropUnmatched(int32_t, TableRows&, const std::optional<Guid>&) {}

// The kinds read on the bidding side only: every row is appended to the emptied table
// with every column of its exchange table; writeUid false keeps the new-record UID
// and lock.
void AssignBidOnly(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx,
                   const schema::Table& exchange, std::span<const DataSetField> fields, bool writeUid,
                   int32_t lock) {
    ImportedRows rows(fields, server, kind.op, 0, kind.progressText);
    if (ctx.tenderSide) return;
    FieldCopier copy(rows, table.Kind(), ColumnsOf(exchange));
    TableRows project(table);
    for (int32_t r = 0; r < rows.Count(); ++r) {
        std::optional<Guid> uid = writeUid ? UidOf(rows, r) : std::nullopt;
        TDataItem* item = project.InsertNew(uid, writeUid);
        copy.Copy(r, item->Data());
        if (writeUid) SetIntField(item->Data(), *KindDef(table.Kind()).Find("FlagLock"), lock);
    }
}

}  // namespace

void TJBXXAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    ImportedRows rows(kJBXXFields, server, kind.op, 0, kind.progressText);
    const int32_t cContent = rows.Column("Content"), cVariable = rows.Column("Variable");
    TableRows project(table);
    for (int32_t r = 0; r < rows.Count() && !project.Empty(); ++r) {
        // Basic information only updates; a UID that is empty or not GUID text simply
        // matches nothing. The project-total row repeats the UID of its host row by
        // design, so a row may be updated twice: the later one wins.
        Guid g;
        std::optional<Guid> uid;
        if (TryStringToGuid(rows.Text(r, rows.UidColumn()), g)) uid = g;
        std::string variable = rows.Text(r, cVariable);
        if (auto* found = static_cast<TJBXXDataItem*>(project.Find(uid))) {
            TJBXXRecord* rec = found->Data();
            if (IsRowOpenToImport(rec->FlagLock, ctx.tenderSide) ||
                (!ctx.tenderSide && SameTrimmedNoCase(variable, kProjectTotal)))
                rec->Content.set(rows.Text(r, cContent));
        } else if (SameTrimmedNoCase(variable, kSoftCode) && ctx.softCode) {
            *ctx.softCode = std::string(TrimBlanks(rows.Text(r, cContent)));
        }
    }
}

namespace {

// Other items, both variants: quantities says whether a tendering-side row other than
// the reserve keeps the file's quantity text (the _Quibe variant) or not.
void AssignOtherItems(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx,
                      bool fileQuantityText) {
    ImportedRows rows(kQTXMFields, server, kind.op, 0, kind.progressText);
    const RecordKind rk = RecordKind::OOUnit;
    const int32_t cVariable = rows.Column("Variable");
    const FieldCopier bidMatched(rows, rk, {"Quantity", "Price", "Total", "Remark", kLevel});
    const FieldCopier reserveMatched(rows, rk, {"Unit", "Quantity", "Price", "Total", "Remark", kLevel});
    const FieldCopier plainMatched(rows, rk, {"Unit", "Remark", kLevel});
    const FieldCopier quibeMatched(rows, rk, {"Unit", "Quantity", "Remark", kLevel, "Variable"});
    const FieldCopier newRow(rows, rk, ColumnsOf(schema::kQTXM, ColumnSet::All, {"Quantity", "Price", "Total"}));
    const FieldCopier amounts(rows, rk, {"Quantity", "Price", "Total"});
    const FieldCopier quantityText(rows, rk, {"Quantity"});
    const FieldCopier reserveNew(rows, rk, {"Quantity", "Price", "Total", "Remark"});

    const int32_t cQuantity = rows.Column("Quantity"), cPrice = rows.Column("Price"), cTotal = rows.Column("Total");
    MatchOrInsert(
        table, rows, ctx,
        [&](int32_t r, TOOUnitDataItem& found) {
            const TOOUnitRecord* rec = found.Data();
            if (!IsRowOpenToImport(rec->FlagLock, ctx.tenderSide)) {
                if (!ctx.tenderSide)
                    NoteKept(ctx.counts ? &ctx.counts->otherItems : nullptr, *rec,
                             rows.Float(r, cPrice) != rec->Price || rows.Float(r, cTotal) != rec->Total ||
                                 rows.Text(r, cQuantity) != rec->Quantity.get());
                return;
            }
            if (!ctx.tenderSide)
                bidMatched.Copy(r, found.Bytes());
            else if (rows.Text(r, cVariable) == kOtherItemsReserve)
                reserveMatched.Copy(r, found.Bytes());
            else
                (fileQuantityText ? quibeMatched : plainMatched).Copy(r, found.Bytes());
        },
        [&](int32_t r, TOOUnitDataItem& item) {
            TOOUnitRecord* rec = item.Data();
            newRow.Copy(r, item.Bytes());
            if (!ctx.tenderSide) {
                amounts.Copy(r, item.Bytes());
                return;
            }
            if (fileQuantityText) quantityText.Copy(r, item.Bytes());
            if (rec->Variable.raw() == kOtherItemsReserve) {
                reserveNew.Copy(r, item.Bytes());
            } else {
                rec->Price = rec->Total = 0.0;
                if (!fileQuantityText) rec->Quantity.setRaw("");
            }
        });
}

}  // namespace

void TQTXMAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    AssignOtherItems(table, server, kind, ctx, false);
}

void TQTXMAssgin_Quibe::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind,
                               const ImportContext& ctx) {
    AssignOtherItems(table, server, kind, ctx, true);
}

void TLXXMAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    ImportedRows rows(kLXXMFields, server, kind.op, 0, kind.progressText);
    const RecordKind rk = RecordKind::OOUnit;
    const FieldCopier matched(rows, rk, {"Spe", "Unit", "Quantity", "Price", "Total", "Remark"});
    const FieldCopier newRow(rows, rk, ColumnsOf(schema::kLXXM, ColumnSet::All, {schema::kLevel.name}));
    const FieldCopier level(rows, rk, {kLevel});
    MatchOrInsert(
        table, rows, ctx,
        [&](int32_t r, TOOUnitDataItem& found) {
            if (!IsRowOpenToImport(found.Data()->FlagLock, ctx.tenderSide)) return;
            matched.Copy(r, found.Bytes());
            if (ctx.tenderSide) level.Copy(r, found.Bytes());
        },
        [&](int32_t r, TOOUnitDataItem& item) {
            // Both sides take the file's level: the table was emptied, and a row left
            // at the new-row level 0 would lose its place under its heading for good.
            newRow.Copy(r, item.Bytes());
            level.Copy(r, item.Bytes());
        });
}

void TGCHZAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    ImportedRows rows(kGCHZFields, server, kind.op, 0, kind.progressText);
    const RecordKind rk = RecordKind::OOUnit;
    const FieldCopier tenderMatched(rows, rk, {"Remark", "Unit", kLevel});
    const FieldCopier bidMatched(rows, rk, {"Total"});
    const FieldCopier newRow(rows, rk, ColumnsOf(schema::kGCHZ, ColumnSet::All, {schema::kLevel.name}));
    const FieldCopier level(rows, rk, {kLevel});
    const int32_t cTotal = rows.Column("Total");
    MatchOrInsert(
        table, rows, ctx,
        [&](int32_t r, TOOUnitDataItem& found) {
            if (IsRowOpenToImport(found.Data()->FlagLock, ctx.tenderSide))
                (ctx.tenderSide ? tenderMatched : bidMatched).Copy(r, found.Bytes());
            else if (!ctx.tenderSide)
                NoteKept(ctx.counts ? &ctx.counts->costSummary : nullptr, *found.Data(),
                         rows.Float(r, cTotal) != found.Data()->Total);
        },
        [&](int32_t r, TOOUnitDataItem& item) {
            // Both sides take the file's level, which places the row under its parent.
            newRow.Copy(r, item.Bytes());
            level.Copy(r, item.Bytes());
        });
}

void TZYCLAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    ImportedRows rows(kZYCLFields, server, kind.op, 0, kind.progressText);
    const RecordKind rk = RecordKind::RCJUnit;
    const FieldCopier tenderRow(rows, rk, ColumnsOf(schema::kZYCL, ColumnSet::Texts));
    const FieldCopier matched(rows, rk, ColumnsOf(schema::kZYCL, ColumnSet::Numbers));
    const FieldCopier bidRow(rows, rk, ColumnsOf(schema::kZYCL));
    SplitBySide(
        table, rows, ctx,
        [&](int32_t r, TRCJUnitDataItem& item) {
            tenderRow.Copy(r, item.Bytes());
            SetBool(item.Data()->IsPSCLORSB, true);
            ZeroPrices(item.Data(), true);
        },
        [&](int32_t r, TRCJUnitDataItem& found) {
            matched.Copy(r, found.Bytes());  // no lock check: the bid's prices always come in
            found.Data()->SupplyPrice = found.Data()->YSPrice = 0.0;
        },
        [&](int32_t r, TableRows& project, const std::optional<Guid>& uid) {
            auto* item = static_cast<TRCJUnitDataItem*>(project.InsertNew(uid));
            bidRow.Copy(r, item->Bytes());
            item->Data()->SupplyPrice = item->Data()->YSPrice = 0.0;
            item->Data()->FlagLock = kBidImportLock;
        });
}

void TJGCLAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    ImportedRows rows(kJGCLFields, server, kind.op, 0, kind.progressText);
    const RecordKind rk = RecordKind::RCJUnit;
    const FieldCopier tenderRow(rows, rk, ColumnsOf(schema::kJGCL, ColumnSet::All, {"Quantity", "YSPrice"}));
    const FieldCopier matched(rows, rk, {"Quantity", "YSPrice"});
    SplitBySide(
        table, rows, ctx,
        [&](int32_t r, TRCJUnitDataItem& item) {
            TRCJUnitRecord* rec = item.Data();
            tenderRow.Copy(r, item.Bytes());
            rec->Quantity = rec->YSPrice = rec->Price = rec->LimitedPrice = rec->MaterialsBC = 0.0;
        },
        [&](int32_t r, TRCJUnitDataItem& found) {
            TRCJUnitRecord* rec = found.Data();
            matched.Copy(r, found.Bytes());
            rec->Price = rec->LimitedPrice = rec->MaterialsBC = 0.0;
            rec->FlagLock = kBidImportLock;
        },
        DropUnmatched);
}

void TJGJXAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    ImportedRows rows(kJGJXFields, server, kind.op, 0, kind.progressText);
    const RecordKind rk = RecordKind::RCJUnit;
    const FieldCopier tenderRow(rows, rk, ColumnsOf(schema::kJGJX, ColumnSet::Texts));
    const FieldCopier matched(rows, rk, ColumnsOf(schema::kJGJX, ColumnSet::Numbers));
    SplitBySide(
        table, rows, ctx,
        [&](int32_t r, TRCJUnitDataItem& item) {
            tenderRow.Copy(r, item.Bytes());
            ZeroPrices(item.Data(), true);
        },
        [&](int32_t r, TRCJUnitDataItem& found) { matched.Copy(r, found.Bytes()); },  // the lock stays
        DropUnmatched);
}

void TRCJHZAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    ImportedRows rows(kCJHZFields, server, kind.op, 0, kind.progressText);
    if (ctx.tenderSide) return;
    const FieldCopier copy(rows, RecordKind::RCJUnit, ColumnsOf(schema::kCJHZ, ColumnSet::All, {"ResourceType"}));
    const int32_t cType = rows.Column("ResourceType");
    TableRows project(table);
    for (int32_t r = 0; r < rows.Count(); ++r) {
        auto* rec = static_cast<TRCJUnitDataItem*>(project.InsertNew(UidOf(rows, r)))->Data();
        copy.Copy(r, reinterpret_cast<uint8_t*>(rec));
        rec->ResourceType.set(FormatInt(rows.Int(r, cType)));  // NULL reads 0, stored "0"
        rec->FlagLock = kBidImportLock;
    }
}

void TPHBAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    AssignBidOnly(table, server, kind, ctx, schema::kPHB, kPHBFields, true, kMixRatioImportLock);
}

void TPHBCLAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    AssignBidOnly(table, server, kind, ctx, schema::kPHB_CL, kPHBCLFields, false, 0);
}

void TJXTBAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    AssignBidOnly(table, server, kind, ctx, schema::kJXTB, kJXTBFields, true, kBidImportLock);
}

void TJXTBCLAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    AssignBidOnly(table, server, kind, ctx, schema::kJXTB_CL, kJXTBCLFields, false, 0);
}

void TFDJAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    AssignBidOnly(table, server, kind, ctx, schema::kFDJ, kFSDFields, true, kBidImportLock);
}

void TSSLAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    AssignBidOnly(table, server, kind, ctx, schema::kSSL, kSSLFields, true, kBidImportLock);
}

void TSSLGXAssgin::Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx) {
    AssignBidOnly(table, server, kind, ctx, schema::kSSLGX, kSSLGXFields, true, kBidImportLock);
}

}  // namespace tovk
