#include "checking/check_base.h"

#include "checking/expression.h"
#include "checking/measures_ratio.h"
#include "data/datalist.h"
#include "data/text/guid_util.h"
#include "data/text/number.h"

namespace tovk {

TCheckBase::TCheckBase(const TCheckConfigItem* item, IChildD* child) : Item(item), Child(child) {}

TCheckBase::~TCheckBase() = default;

void TCheckBase::Execute(TYQDataBase*, const TCheckProgressEvent& onProgress) { OnProgress = onProgress; }

namespace {

template <class Rec>
const Rec* RecOf(TDataItem* item) {
    return reinterpret_cast<const Rec*>(item->Data());
}

// Code and Name of a row by its record kind; false for kinds without findings.
bool CodeAndName(TDataItem* row, std::string& code, std::string& name) {
    switch (row->Kind()) {
        case RecordKind::JBXX: {
            auto r = RecOf<TJBXXRecord>(row);
            code = r->OrdCode.get();
            name = r->Name.get();
            return true;
        }
        case RecordKind::FeeCal: {
            auto r = RecOf<TFeeCalRecord>(row);
            code = r->OrdCode.get();
            name = r->Name.get();
            return true;
        }
        case RecordKind::DEQF: {
            auto r = RecOf<TDEQFRecord>(row);
            code = r->OrdCode.get();
            name = r->Name.get();
            return true;
        }
        case RecordKind::DEHL: {
            auto r = RecOf<TDEHLRecord>(row);
            code = r->Code.get();
            name = r->Name.get();
            return true;
        }
        case RecordKind::FBFX: {
            auto r = RecOf<TFBFXRecord>(row);
            code = r->Code.get();
            name = r->Name.get();
            return true;
        }
        case RecordKind::PHB: {
            auto r = RecOf<TPHBRecord>(row);
            code = r->Code.get();
            name.clear();
            return true;
        }
        case RecordKind::RCJUnit: {
            auto r = RecOf<TRCJUnitRecord>(row);
            code = r->Code.get();
            name = r->Name.get();
            return true;
        }
        case RecordKind::OOUnit: {
            auto r = RecOf<TOOUnitRecord>(row);
            code = r->OrdCode.get();
            name = r->Name.get();
            return true;
        }
        case RecordKind::Construct: {
            auto r = RecOf<TConstructRecord>(row);
            code = r->Code.get();
            name = r->Name.get();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

void TCheckBase::ReportItem(const std::string& module, const Guid& id, const TRowRef& row, const std::string& reported,
                            const std::string& computed) {
    TDataItem* item = row.Get();
    if (!item || !g_CheckManager) return;
    std::string code, name;
    if (!CodeAndName(item, code, name)) return;
    auto result = std::make_unique<TCheckResult>(GuidToString(id), Item ? Item->CheckType : std::string(),
                                                 row.Index + 1, std::move(code), std::move(name), reported, computed,
                                                 Item && Item->MustRepear);
    g_CheckManager->AddResult(module, result.release());
}

void TCheckFactory::RegisterCheck(const std::string& name, TCheckClass checkClass) {
    pairs_.push_back({name, checkClass});
}

std::unique_ptr<TCheckBase> TCheckFactory::CreateCheck(const std::string& checkType, const TCheckConfigItem* item,
                                                       IChildD* child) const {
    for (const Pair& p : pairs_)
        if (p.Name == checkType) return p.CheckClass(item, child);
    throw TCheckError("CheckType [" + checkType + "] not exist.");
}

TCheckFactory& CheckFactory() {
    static TCheckFactory factory;
    return factory;
}

const std::vector<BuiltinCheck>& BuiltinChecks() {
    // The rule classes of the bill parts and the main materials and summaries are
    // added to this table as they are built; a key without a class is not registered.
    static const std::vector<BuiltinCheck> checks = {
        {"FBFXFBMCCF", nullptr},       {"FBFXFBMCKZ", nullptr},     {"FBFXQDBMCD", nullptr},
        {"FBFXQDBMKZ", nullptr},       {"FBFXQDBMCF", nullptr},     {"FBFXQDMCKZ", nullptr},
        {"FBFXQDGCLISNULL", nullptr},  {"FBFXQDGCLFZ", nullptr},    {"FBFXQDJLDWISNULL", nullptr},
        {"FBFXDEBMKZ", nullptr},       {"FBFXDEMCKZ", nullptr},     {"FBFXDEDWKZ", nullptr},
        {"FBFXDEJADJFZ", nullptr},     {"FBFXDESBFFZ", nullptr},    {"FBFXDEXSKZ", nullptr},
        {"FBFXDEXSFZ", nullptr},       {"FBFXDEGCLKZ", nullptr},    {"FBFXDEGCLFZ", nullptr},
        {"FBFXQDJADJFZ", nullptr},     {"FBFXQDSBFFZ", nullptr},    {"RCJZYCLSLFZ", nullptr},
        {"RCJZYCLSLKZ", nullptr},      {"RCJZYCLDJKZ", nullptr},    {"RCJZYCLDJFZ", nullptr},
        {"RCJZYCLCLDJXYXJ", nullptr},  {"RCJZYCLCLXJFZ", nullptr},  {"FBSBFHJ", nullptr},
        {"FBJAFHJ", nullptr},          {"FBFBSBFHJ", nullptr},      {"FBFBJAFHJ", nullptr},
        {"GCHZHJ", nullptr},           {"QTXMHJ", nullptr},         {"LXXMHJ", nullptr},
        {"QDSBFHJ", nullptr},          {"QDJAFHJ", nullptr},        {"QDSBF", nullptr},
        {"QDJAF", nullptr},            {"DESBFHJ", nullptr},        {"DEJAFHJ", nullptr},
        {"DESBF", nullptr},            {"DEJAF", nullptr},          {"DEDJYH", nullptr},
        {"DESJ", nullptr},             {"DELR", nullptr},           {"DEGLF", nullptr},
        {"DECSF", nullptr},            {"DEQFXYFJC", nullptr},      {"Expression22", &MakeCheck<TGCHZLSGCBJ>},
    };
    return checks;
}

void RegisterBuiltinChecks(TCheckFactory& factory) {
    for (const BuiltinCheck& c : BuiltinChecks())
        if (c.checkClass) factory.RegisterCheck(c.key, c.checkClass);
    for (int i = 1; i <= 100; ++i) factory.RegisterCheck("Expression" + FormatInt(i), &MakeCheck<TExpression>);
}

}  // namespace tovk
