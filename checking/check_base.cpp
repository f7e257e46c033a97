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

// Code and Name of a row of record type Rec from the given fields.
template <class Rec, class C, class N>
bool Take(TDataItem* row, C Rec::*codeField, N Rec::*nameField, std::string& code, std::string& name) {
    const Rec* r = reinterpret_cast<const Rec*>(row->Data());
    code = (r->*codeField).get();
    name = (r->*nameField).get();
    return true;
}

// Code and Name of a row by its record kind; false for kinds without findings.
bool CodeAndName(TDataItem* row, std::string& code, std::string& name) {
    switch (row->Kind()) {
        case RecordKind::JBXX: return Take(row, &TJBXXRecord::OrdCode, &TJBXXRecord::Name, code, name);
        case RecordKind::FeeCal: return Take(row, &TFeeCalRecord::OrdCode, &TFeeCalRecord::Name, code, name);
        case RecordKind::DEQF: return Take(row, &TDEQFRecord::OrdCode, &TDEQFRecord::Name, code, name);
        case RecordKind::DEHL: return Take(row, &TDEHLRecord::Code, &TDEHLRecord::Name, code, name);
        case RecordKind::FBFX: return Take(row, &TFBFXRecord::Code, &TFBFXRecord::Name, code, name);
        case RecordKind::RCJUnit: return Take(row, &TRCJUnitRecord::Code, &TRCJUnitRecord::Name, code, name);
        case RecordKind::OOUnit: return Take(row, &TOOUnitRecord::OrdCode, &TOOUnitRecord::Name, code, name);
        case RecordKind::Construct: return Take(row, &TConstructRecord::Code, &TConstructRecord::Name, code, name);
        case RecordKind::PHB:  // mix ratios have no name
            code = reinterpret_cast<const TPHBRecord*>(row->Data())->Code.get();
            name.clear();
            return true;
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
