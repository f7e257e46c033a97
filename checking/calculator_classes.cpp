// The seven module calculators over the checked copy, and their registration.
#include "checking/calculators.h"
#include "data/database.h"

namespace tovk {

namespace {

using TableOf = TFBFXDataList& (TYQDataBase::*)();

// Adapts one bill part to the TCalculator interface. Table accessor, module code and progress text
// are template arguments, so each alias below is a type of its own whose Make needs no arguments
// and fits the registration.
template <TableOf Table, const char* Module, const char* Text>
class TBillPartCalculator final : public TCalculator {
public:
    static std::unique_ptr<TCalculator> Make() { return std::make_unique<TBillPartCalculator>(); }

protected:
    bool Execute() override {
        // The calculator's own Manager goes before the global one. With neither, nothing is
        // published and Execute still returns true, so true does not prove that variables exist.
        // Null Data goes on as a null table.
        ICalculatorManager* mgr = Manager ? Manager : g_CalculatorManager;
        if (mgr) CalculateBillPart(Data ? &(Data->*Table)() : nullptr, Module, Text, *mgr, OnProgress);
        return true;
    }
};

using SummaryTableOf = TOOUnitDataList& (TYQDataBase::*)();
using SummaryFn = void (*)(TOOUnitDataList*, ICalculatorManager&, const TCheckProgressEvent&);

// Takes the calculating function itself as an argument; module code and progress text are fixed
// inside that function.
template <SummaryTableOf Table, SummaryFn Fn>
class TSummaryCalculator final : public TCalculator {
public:
    static std::unique_ptr<TCalculator> Make() { return std::make_unique<TSummaryCalculator>(); }

protected:
    bool Execute() override {
        ICalculatorManager* mgr = Manager ? Manager : g_CalculatorManager;
        if (mgr) Fn(Data ? &(Data->*Table)() : nullptr, *mgr, OnProgress);
        return true;
    }
};

// Named arrays, because a string literal cannot be a template argument.
constexpr char kJZBF[] = "JZBF", kJDBF[] = "JDBF", kJSBF[] = "JSBF", kLSBF[] = "LSBF";
constexpr char kJZText[] = "建筑工程模块计算", kJDText[] = "机电工程模块计算", kJSText[] = "金属结构工程模块计算",
               kLSText[] = "措施项目工程模块计算";

using TFBFXJZGC = TBillPartCalculator<&TYQDataBase::JZGC, kJZBF, kJZText>;
using TFBFXJDGC = TBillPartCalculator<&TYQDataBase::JDGC, kJDBF, kJDText>;
using TFBFXJSGC = TBillPartCalculator<&TYQDataBase::JSGC, kJSBF, kJSText>;
using TFBFXLSGC = TBillPartCalculator<&TYQDataBase::CSXM, kLSBF, kLSText>;
using TGCHZ = TSummaryCalculator<&TYQDataBase::GCHZ, &CalculateGCHZ>;
using TQTXM = TSummaryCalculator<&TYQDataBase::QTXM, &CalculateQTXM>;
using TLXGZ = TSummaryCalculator<&TYQDataBase::LXXM, &CalculateLXGZ>;

}  // namespace

void RegisterBuiltinCalculators(ICalculatorManager& mgr) {
    // The keys repeat the module codes the calculators publish under, so change both together.
    mgr.RegisterCalculator("JZBF", &TFBFXJZGC::Make);
    mgr.RegisterCalculator("JDBF", &TFBFXJDGC::Make);
    mgr.RegisterCalculator("JSBF", &TFBFXJSGC::Make);
    mgr.RegisterCalculator("LSBF", &TFBFXLSGC::Make);
    mgr.RegisterCalculator("GCHZ", &TGCHZ::Make);
    mgr.RegisterCalculator("QTXM", &TQTXM::Make);
    mgr.RegisterCalculator("LXGZ", &TLXGZ::Make);
}

}  // namespace tovk
