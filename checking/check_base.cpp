/*
 * Connects a configured check item to a rule object, and a rule's finding to the shared result
 * list. RegisterBuiltinChecks fills the registry, CreateCheck looks up an item's key there and
 * makes the rule, and the rule hands offending rows to ReportItem, which reads code and name from
 * the row and passes a new result to g_CheckManager. Registration has to come before the first
 * lookup, and its order decides which class a repeated key gets.
 */
#include "checking/check_base.h"

#include "checking/bill_rules.h"
#include "checking/expression.h"
#include "checking/summary_rules.h"
#include "data/datalist.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"

namespace tovk {

TCheckBase::TCheckBase(const TCheckConfigItem* item, IChildD* child) : Item(item), Child(child) {}

TCheckBase::~TCheckBase() = default;

void TCheckBase::Execute(TYQDataBase*, const TCheckProgressEvent& onProgress) { OnProgress = onProgress; }

namespace {

// Code and Name of a row of record type Rec from the given fields.
template <class Rec, class C, class N>
bool Take(TDataItem* row, C Rec::*codeField, N Rec::*nameField, std::string& code, std::string& name) {
    // The cast is unchecked, so Rec must be the record type of the row's Kind. CodeAndName ensures
    // this by choosing the fields in a switch on the kind.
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
    // g_CheckManager is null before InitCheckManagers and after FreeCheckManagers; a finding made
    // then is dropped.
    if (!item || !g_CheckManager) return;
    std::string code, name;
    if (!CodeAndName(item, code, name)) return;
    // Without an Item the finding gets an empty check type and MustRepear false. Index counts from
    // 0, so index 4 is reported as row 5.
    auto result = std::make_unique<TCheckResult>(GuidToString(id), Item ? Item->CheckType : std::string(),
                                                 row.Index + 1, std::move(code), std::move(name), reported, computed,
                                                 Item && Item->MustRepear);
    // The list takes over the raw pointer, so it must not be freed or used here afterwards.
    g_CheckManager->AddResult(module, result.release());
}

void TCheckFactory::RegisterCheck(const std::string& name, TCheckClass checkClass) {
    pairs_.push_back({name, checkClass});
}

std::unique_ptr<TCheckBase> TCheckFactory::CreateCheck(const std::string& checkType, const TCheckConfigItem* item,
                                                       IChildD* child) const {
    for (const Pair& p : pairs_)
        if (p.Name == checkType) return p.CheckClass(item, child);
    // Thrown during a run, this leaves RunConfiguredRules before the copy is saved and the
    // fingerprint kept, so a later Revise with data is refused.
    throw TCheckError("检查类型[" + checkType + "]不存在。");
}

TCheckFactory& CheckFactory() {
    // Built on first use and kept until the program ends; Clear only empties it.
    static TCheckFactory factory;
    return factory;
}

void RegisterBuiltinChecks(TCheckFactory& factory) {
    for (const RuleKeys* family : {&BillRules(), &SummaryRules()})
        for (const RuleKey& rule : *family) factory.RegisterCheck(rule.key, rule.checkClass);
    // Must follow the families, whose keys take precedence. The loop adds neither "Expression0"
    // nor a bare "Expression".
    for (int i = 1; i <= 100; ++i) factory.RegisterCheck("Expression" + FormatInt(i), &MakeCheck<TExpression>);
}

}  // namespace tovk
