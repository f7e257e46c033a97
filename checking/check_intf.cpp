/*
 * Keeps the two program-wide managers and the lists they own: variables published by calculators
 * and findings added by rules. Calculate rebuilds the variables by running the registered
 * calculators in order, and FindVariable then serves them by name. AddResult and RemoveResult keep
 * the result list and a set of known addresses in step. InitCheckManagers has to run before the
 * global references are used, and FreeCheckManagers ends their use.
 */
#include "checking/check_intf.h"

#include "checking/calculators.h"
#include "checking/check_base.h"
#include "checking/check_managers.h"
#include "data/datalist.h"
#include "data/base/number.h"

namespace tovk {

ICheckManager* g_CheckManager = nullptr;
ICalculatorManager* g_CalculatorManager = nullptr;

namespace {
// The concrete types are kept for deletion, because the interfaces have protected destructors.
TCheckManager* g_checkManagerObject = nullptr;
TCalculatorManager* g_calculatorManagerObject = nullptr;
}  // namespace

TDataItem* TRowRef::Get() const {
    // The bounds are tested at each call, as the list may have shrunk since. The reference names a
    // position, so after a row is inserted above it, it yields another row.
    if (!Table || Index < 0 || Index >= Table->Count()) return nullptr;
    return Table->Item(Index);
}

bool TCalculator::Run(IChildD* child, TYQDataBase* data, const TCheckProgressEvent& onProgress) {
    Child = child;
    Data = data;
    OnProgress = onProgress;
    // Stands outside the try, so AfterExecute runs only once BeforeExecute has returned.
    BeforeExecute();
    bool ok;
    try {
        ok = Execute();
    } catch (...) {
        AfterExecute();
        throw;
    }
    AfterExecute();
    return ok;
}

bool TCalculatorManager::Calculate(IChildD* child, TYQDataBase* data, const TCheckProgressEvent& onProgress) {
    onProgress_ = onProgress;
    // Frees the old variables, so pointers from an earlier FindVariable end here.
    variables_.clear();
    // Positions count from 0, so three calculators report 0, 1 and 2 of 2.
    int last = static_cast<int>(registry_.size()) - 1;
    for (size_t k = 0; k < registry_.size(); ++k) {
        CallProgress(onProgress_, static_cast<int>(k), last, "计算初始化...");
        std::unique_ptr<TCalculator> calc = registry_[k].CalculatorClass();
        // Set before Run, so that variables go to this manager and not to g_CalculatorManager.
        calc->Manager = this;
        // The result is not used: a calculator returning false does not stop the next one, while
        // an exception ends the loop.
        calc->Run(child, data, onProgress_);
        CallProgress(onProgress_, static_cast<int>(k), last, "模块计算中...");
    }
    return true;
}

void TCalculatorManager::RegisterCalculator(const std::string& name, TCalculatorClass calculatorClass) {
    registry_.push_back({name, calculatorClass});
}

void TCalculatorManager::AddVariable(const std::string& module, const std::string& name, const std::string& value,
                                     const TRowRef& item, const Guid& id) {
    variables_.push_back({module, std::make_unique<TVariable>(TVariable{module, item, id, value, name})});
}

const TVariable* TCalculatorManager::FindVariable(const std::string& name) {
    std::string_view wanted = TrimBlanks(name);
    for (const TVariableLine& l : variables_)
        if (l.Variable && TrimBlanks(l.Variable->Name) == wanted) return l.Variable.get();
    return nullptr;
}

void TCheckManager::AddResult(const std::string& module, TCheckResult* result) {
    // A finding not in added_ was never added since the list was last empty, so it
    // is not listed; only one that is (or whose address is reused) is looked for, which
    // keeps a run with many findings linear.
    if (results_.empty()) added_.clear();
    // A failed insert means the address is known, and the list then decides. If it is found there,
    // the list already owns the object and nothing changes.
    if (!added_.insert(result).second)
        for (const TResultLine& l : results_)
            if (l.Result.get() == result) return;
    results_.push_back({module, std::unique_ptr<TCheckResult>(result)});
}

void TCheckManager::RemoveResult(const std::string&, TCheckResult* result) {
    for (auto it = results_.begin(); it != results_.end(); ++it) {
        if (it->Result.get() == result) {
            // The address leaves the set before erasing the line frees the object.
            added_.erase(result);
            results_.erase(it);
            return;
        }
    }
}

void InitCheckManagers() {
    // The pointer doubles as the "already done" mark; FreeCheckManagers resets it, so a new start
    // is possible.
    if (g_checkManagerObject) return;
    g_calculatorManagerObject = new TCalculatorManager();
    g_checkManagerObject = new TCheckManager();
    g_CalculatorManager = g_calculatorManagerObject;
    g_CheckManager = g_checkManagerObject;
    RegisterBuiltinCalculators(*g_calculatorManagerObject);
    CheckFactory().Clear();
    RegisterBuiltinChecks(CheckFactory());
}

void FreeCheckManagers() {
    // The references are cleared first, so code running during the deletes finds null and not a
    // dying manager.
    g_CheckManager = nullptr;
    g_CalculatorManager = nullptr;
    delete g_checkManagerObject;
    delete g_calculatorManagerObject;
    g_checkManagerObject = nullptr;
    g_calculatorManagerObject = nullptr;
    CheckFactory().Clear();
}

}  // namespace tovk
