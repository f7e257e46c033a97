/*
 * Runs every import kind over the project's tables as one all-or-nothing step. The Run without
 * arguments turns the program globals into an ImportContext; the other Run looks up the tables,
 * lets TablesSetAside swap copies into them, then prepares and fills them kind by kind from the
 * server. An exception on the way brings back the original items and SoftCode and then travels on
 * to the caller.
 */
#include "exchange_client/import_run.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "data/database.h"
#include "data/globals.h"

namespace tovk {
namespace {

// A copy of one table's items: the record bytes and, for bill rows, both sub-lists.
std::unique_ptr<TDataItem> CloneItem(TDataList& table, const TDataItem& item) {
    std::unique_ptr<TDataItem> copy = table.CreateItem();
    std::memcpy(copy->Data(), item.Data(), static_cast<size_t>(item.RecordSize()));
    // The sub-lists are separate objects outside the record bytes, so memcpy alone would leave the
    // copy of a bill row without them.
    if (table.Kind() == RecordKind::FBFX) {
        const auto& from = static_cast<const TFBFXDataItem&>(item);
        auto& to = static_cast<TFBFXDataItem&>(*copy);
        auto copyList = [](TDataList& dst, const TDataList& src) {
            for (const auto& sub : src.ItemList())
                std::memcpy(dst.AppendBlank()->Data(), sub->Data(), static_cast<size_t>(sub->RecordSize()));
        };
        copyList(to.DEQF(), from.DEQF());
        copyList(to.DEHL(), from.DEHL());
    }
    return copy;
}

// Sets the imported tables aside: the original items leave the tables and copies take
// their place, so the import works on the copies. Restore puts the originals back
// untouched; without it they are dropped.
class TablesSetAside {
public:
    explicit TablesSetAside(std::span<TDataList* const> tables) {
        // With the room reserved, the push_back below cannot run out of memory after a table has
        // given up its originals.
        saved_.reserve(tables.size());
        for (TDataList* table : tables) {
            std::vector<std::unique_ptr<TDataItem>> originals = table->TakeItems();
            std::vector<std::unique_ptr<TDataItem>> copies;
            try {
                copies.reserve(originals.size());
                for (const auto& item : originals) copies.push_back(CloneItem(*table, *item));
            } catch (...) {
                // This table is not in saved_ yet, so it gets its items back here and Restore
                // handles the earlier ones: if the third table fails, Restore covers the first
                // two.
                table->PutItems(std::move(originals));
                Restore();
                throw;
            }
            table->PutItems(std::move(copies));
            saved_.push_back({table, std::move(originals)});
        }
    }
    void Restore() {
        for (auto& [table, originals] : saved_) table->PutItems(std::move(originals));
        saved_.clear();
    }

private:
    std::vector<std::pair<TDataList*, std::vector<std::unique_ptr<TDataItem>>>> saved_;
};

}  // namespace

TImport::TImport(TYQDataBase& database, I_Exterior* server) : database_(database), server_(server) {
    if (!server) throw std::invalid_argument("import: no imported-rows server");
}

ImportCounts TImport::Run() {
    ImportCounts counts;
    ImportContext ctx;
    ctx.counts = &counts;
    ctx.tenderSide = g_SetInfo.TenderSide;
    ctx.hasBRate = g_HasBRate;
    ctx.importQDUnitPrice = g_IsImportQDUnitPrice;
    // Points at the global itself, so a write through ctx changes the project at once; that is why
    // the other Run keeps a copy.
    ctx.softCode = &g_PrjAttri.SoftCode;
    Run(ctx, g_IsImportQTXMQuantities);
    return counts;
}

void TImport::Run(const ImportContext& ctx, bool importQTXMQuantities) {
    TDataList* tables[kImportKindCount];
    // All lookups come before anything is set aside, so a missing table throws with the project
    // untouched.
    for (const ImportKindDef& k : ImportKinds()) {
        TDataList* table = database_.Table(k.table);
        if (!table) throw std::logic_error(std::string("import: no table ") + k.table);
        tables[static_cast<size_t>(k.kind)] = table;
    }
    std::string softCodeBefore = ctx.softCode ? *ctx.softCode : std::string();
    TablesSetAside setAside(tables);
    try {
        for (const ImportKindDef& k : ImportKinds()) {
            TDataList& table = *tables[static_cast<size_t>(k.kind)];
            k.prepare(table, k.prepareAsTender || ctx.tenderSide);
            AssignFn assign = k.assign;
            // Without quantities, only the QTXM kind swaps its assign function; its preparation
            // stays the same.
            if (k.kind == ImportKind::QTXM && !importQTXMQuantities) assign = &TQTXMAssgin_Quibe::Assign;
            assign(table, *server_, k, ctx);
        }
    } catch (...) {
        setAside.Restore();
        if (ctx.softCode) *ctx.softCode = softCodeBefore;
        throw;
    }
}

}  // namespace tovk
