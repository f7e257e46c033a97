#pragma once
// The two managers behind ICheckManager and ICalculatorManager. The program has one
// of each (g_CheckManager, g_CalculatorManager); tests may make their own.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "checking/check_intf.h"

namespace tovk {

class TCheckRW;

// Reference counting of the managers: atomic counts that never free the object;
// only the owner (start-up and exit, or a test) frees it.
template <class Intf>
class TPBInterfacedObject : public Intf {
public:
    explicit TPBInterfacedObject(const Guid& iid) : iid_(iid) {}
    int32_t QueryInterface(const Guid& iid, void** out) override {
        return QueryOneInterface<Intf>(this, iid_, iid, out);
    }
    uint32_t AddRef() override { return ++refCount_; }
    uint32_t Release() override { return --refCount_; }
    uint32_t RefCount() const { return refCount_; }

protected:
    ~TPBInterfacedObject() = default;

private:
    Guid iid_;
    std::atomic<uint32_t> refCount_{0};
};

class TCalculatorManager final : public TPBInterfacedObject<ICalculatorManager> {
public:
    TCalculatorManager() : TPBInterfacedObject(IID_ICalculatorManager) {}
    ~TCalculatorManager() = default;

    bool Calculate(IChildD* child, TYQDataBase* data, const TCheckProgressEvent& onProgress) override;
    TVariableList& GetVariables() override { return variables_; }
    void RegisterCalculator(const std::string& name, TCalculatorClass calculatorClass) override;
    void AddVariable(const std::string& module, const std::string& name, const std::string& value,
                     const TRowRef& item, const Guid& id) override;
    const TVariable* FindVariable(const std::string& name) override;

    struct TRegItem {
        std::string Name;
        TCalculatorClass CalculatorClass;
    };
    const std::vector<TRegItem>& Registry() const { return registry_; }

private:
    TVariableList variables_;
    TCheckProgressEvent onProgress_;
    std::vector<TRegItem> registry_;
};

class TCheckManager final : public TPBInterfacedObject<ICheckManager> {
public:
    TCheckManager();
    ~TCheckManager();

    TResultList& GetResults() override { return results_; }
    TYQDataBase* GetCheckedData() override { return checkedData_.get(); }
    bool Check(int32_t kind, TYQDataBase* data, IChildD* child, const TCheckProgressEvent& onProgress) override;
    bool Revise(TYQDataBase* data, IChildD* child, const TCheckProgressEvent& onProgress) override;
    void AddResult(const std::string& module, TCheckResult* result) override;
    void RemoveResult(const std::string& module, TCheckResult* result) override;
    void Reserved() override {}

private:
    // The run after its first progress report: the rule folder, the checked copy,
    // the configuration and its rules.
    bool RunChecks(int32_t kind, IChildD* child);
    // Lets the interface handle pending events, moves the shared progress window on
    // and reports the start-up steps still to go.
    void StartStep(int remaining);
    // Saves the open project, copies its data file to ATemp1.dat and loads the copy
    // as the checked data. False after a message when the copy cannot be made.
    bool PrepareCheckedCopy(IChildD* child);
    // The rules of the configuration over the checked copy: the other rules, the
    // calculators, the expressions; then the copy is saved.
    void RunConfiguredRules(TCheckRW& rw, IChildD* child);

    TResultList results_;
    // The fingerprint (ProjectFingerprint) of the project as the last check read it:
    // pending while the run is under way, kept once it has run to its end. Revising
    // writes only into that very project.
    uint64_t readFingerprint_ = 0;
    std::optional<uint64_t> checkedFingerprint_;
    // Every finding added through AddResult since the list was last empty.
    std::unordered_set<const TCheckResult*> added_;
    TCheckProgressEvent onProgress_;
    std::unique_ptr<TYQDataBase> checkedData_;
};

}  // namespace tovk
