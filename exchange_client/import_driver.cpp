#include "exchange_client/import_driver.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "data/globals.h"
#include "data/database.h"

namespace tovk {
namespace {

template <class Prep, class Asg>
constexpr ImportKindDef Kind(ImportKind kind, const char* table, ServerOp op, const char* text, int part = -1,
                             bool prepareAsTender = false) {
    return {kind, table, &Prep::Prepare, &Asg::Assign, op, text, part, prepareAsTender};
}

constexpr const char* kBillText = "正在导入分部分项.....";

using E = I_Exterior;
constexpr ImportKindDef kKinds[kImportKindCount] = {
    Kind<TJBXXPerpare, TJBXXAssgin>(ImportKind::JBXX, "JBXX", &E::GetJBXX, "正在导入基本信息....."),
    Kind<TFBFXPerpare, TFBFXAssgin>(ImportKind::JZGC, "JZGC", &E::GetJZBF, kBillText, 0),
    Kind<TFBFXPerpare, TFBFXAssgin>(ImportKind::JDGC, "JDGC", &E::GetJDBF, kBillText, 1),
    Kind<TFBFXPerpare, TFBFXAssgin>(ImportKind::JSGC, "JSGC", &E::GetJSBF, kBillText, 2),
    Kind<TFBFXPerpare, TFBFXAssgin>(ImportKind::CSXM, "CSXM", &E::GetCSXM, kBillText, 3),
    // The assignment of other items is chosen by g_IsImportQTXMQuantities at run time.
    Kind<TQTXMPerpare, TQTXMAssgin>(ImportKind::QTXM, "QTXM", &E::GetQTXM, "正在导入其他项目....."),
    Kind<TLXXMPerpare, TLXXMAssgin>(ImportKind::LXXM, "LXXM", &E::GetLXXM, "正在导入零星项目....."),
    Kind<TGCHZPerpare, TGCHZAssgin>(ImportKind::GCHZ, "GCHZ", &E::GetGCHZ, "正在导入工程汇总....."),
    Kind<TZYCLPerpare, TZYCLAssgin>(ImportKind::ZYCL, "ZYCL", &E::GetZYCL, "正在导入主要材料....."),
    Kind<TRCJHZPerpare, TRCJHZAssgin>(ImportKind::RCJHZ, "CJHZ", &E::GetCJHZ, nullptr),
    Kind<TJGCLPerpare, TJGCLAssgin>(ImportKind::JGCL, "JGCL", &E::GetJGCL, "正在导入甲供材料....."),
    Kind<TJGJXPerpare, TJGJXAssgin>(ImportKind::JGJX, "JGJX", &E::GetJGJX, "正在导入甲供机械....."),
    Kind<TPHBPerpare, TPHBAssgin>(ImportKind::PHB, "PHB", &E::GetPHB, "正在导入配合比....."),
    Kind<TPHBCLPerpare, TPHBCLAssgin>(ImportKind::PHBCL, "PHBCL", &E::GetPHB_CL, "正在导入配合比材料.....", -1, true),
    Kind<TJXTBPerpare, TJXTBAssgin>(ImportKind::JXTB, "JXTB", &E::GetJXTB, "正在导入机械台班....."),
    Kind<TJXTBCLPerpare, TJXTBCLAssgin>(ImportKind::JXTBCL, "JXTBCL", &E::GetJXTB_CL, "正在导入机械台班材料.....", -1,
                                        true),
    Kind<TFDJPerpare, TFDJAssgin>(ImportKind::FDJ, "FDJ", &E::GetFDJ, nullptr),
    Kind<TSDJPerpare, TSDJAssgin>(ImportKind::SDJ, "SDJ", &E::GetSDJ, nullptr),
    Kind<TDDJPerpare, TDDJAssgin>(ImportKind::DDJ, "DDJ", &E::GetDDJ, nullptr),
    Kind<TSSLPerpare, TSSLAssgin>(ImportKind::SSL, "SSL", &E::GetSSL, nullptr),
    Kind<TSSLGXPerpare, TSSLGXAssgin>(ImportKind::SSLGX, "SSLGX", &E::GetSSLGX, nullptr),
};

// A copy of one table's items: the record bytes and, for bill rows, both sub-lists.
std::unique_ptr<TDataItem> CloneItem(TDataList& table, const TDataItem& item) {
    std::unique_ptr<TDataItem> copy = table.CreateItem();
    std::memcpy(copy->Data(), item.Data(), static_cast<size_t>(item.RecordSize()));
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
        saved_.reserve(tables.size());
        for (TDataList* table : tables) {
            std::vector<std::unique_ptr<TDataItem>> originals = table->TakeItems();
            std::vector<std::unique_ptr<TDataItem>> copies;
            try {
                copies.reserve(originals.size());
                for (const auto& item : originals) copies.push_back(CloneItem(*table, *item));
            } catch (...) {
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

std::span<const ImportKindDef> ImportKinds() { return kKinds; }

const ImportKindDef& ImportKindOf(ImportKind kind) { return kKinds[static_cast<size_t>(kind)]; }

TImport::TImport(TYQDataBase& database, I_Exterior* server) : database_(database), server_(server) {
    if (!server) throw std::invalid_argument("import: no imported-rows server");
}

void TImport::Run() {
    ImportContext ctx;
    ctx.tenderSide = g_SetInfo.TenderSide;
    ctx.hasBRate = g_HasBRate;
    ctx.importQDUnitPrice = g_IsImportQDUnitPrice;
    ctx.softCode = &g_PrjAttri.SoftCode;
    Run(ctx, g_IsImportQTXMQuantities);
}

void TImport::Run(const ImportContext& ctx, bool importQTXMQuantities) {
    TDataList* tables[kImportKindCount];
    for (const ImportKindDef& k : kKinds) {
        TDataList* table = database_.Table(k.table);
        if (!table) throw std::logic_error(std::string("import: no table ") + k.table);
        tables[static_cast<size_t>(k.kind)] = table;
    }
    std::string softCodeBefore = ctx.softCode ? *ctx.softCode : std::string();
    TablesSetAside setAside(tables);
    try {
        for (const ImportKindDef& k : kKinds) {
            TDataList& table = *tables[static_cast<size_t>(k.kind)];
            k.prepare(table, k.prepareAsTender || ctx.tenderSide);
            AssignFn assign = k.assign;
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
