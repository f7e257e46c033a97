#pragma once
// Shared vocabulary of the checks: findings, named variables, the calculator base and
// the interfaces of the two managers with their program-wide references.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ichild.h"
#include "exchange_interfaces/refcounted.h"

namespace tovk {

class TYQDataBase;
class TDataList;
class TDataItem;

// Progress of a check run, a revise step or a calculation (position, maximum, text).
// The managers call it through CallProgress, so an empty one is a no-op.
using TCheckProgressEvent = TProgressCallback;
inline void CallProgress(const TCheckProgressEvent& p, int pos, int max, const std::string& text) {
    if (p) p(pos, max, text);
}

// One finding of one rule on one row. Never changes after construction.
class TCheckResult {
public:
    TCheckResult(std::string uid, std::string checkType, int32_t rowNo, std::string code, std::string name,
                 std::string reportedValue, std::string computedValue, bool mustRepear)
        : CheckType(std::move(checkType)), ComputedValue(std::move(computedValue)), Code(std::move(code)),
          MustRepear(mustRepear), Name(std::move(name)), RowNo(rowNo), UID(std::move(uid)),
          ReportedValue(std::move(reportedValue)) {}

    const std::string CheckType;
    const std::string ComputedValue;
    const std::string Code;
    const bool MustRepear;
    const std::string Name;
    const int32_t RowNo;        // position of the row in its own list, from 1
    const std::string UID;      // "{...}", 38 characters
    const std::string ReportedValue;
};

// A row of a table: its list and its index there. Empty when Table is null.
struct TRowRef {
    TDataList* Table = nullptr;
    int32_t Index = -1;

    TDataItem* Get() const;
    explicit operator bool() const { return Table != nullptr && Get() != nullptr; }
    friend bool operator==(const TRowRef&, const TRowRef&) = default;
};

// One named number published by a calculator and read by expressions.
struct TVariable {
    std::string Module;  // module code it was published under, e.g. "JZBF"
    TRowRef Item;        // the row it was read from, or none
    Guid ID{};           // that row's key; all zero without a row
    std::string Value;   // the number as text
    std::string Name;    // e.g. "JZBF.JAHJ"
};

// One line of the result list: the module code and the finding (owned; may be null).
struct TResultLine {
    std::string Module;
    std::unique_ptr<TCheckResult> Result;
};
using TResultList = std::vector<TResultLine>;

// One line of the variable list: the module code and the variable (owned).
struct TVariableLine {
    std::string Module;
    std::unique_ptr<TVariable> Variable;
};
using TVariableList = std::vector<TVariableLine>;

class ICheckManager;
class ICalculatorManager;

// Base of the module calculators. Run stores its arguments, then BeforeExecute,
// Execute and AfterExecute; AfterExecute runs also when Execute throws.
class TCalculator {
public:
    virtual ~TCalculator() = default;
    bool Run(IChildD* child, TYQDataBase* data, const TCheckProgressEvent& onProgress);

    TYQDataBase* Data = nullptr;
    IChildD* Child = nullptr;
    TCheckProgressEvent OnProgress;
    // The manager the variables are published to (g_CalculatorManager when null).
    ICalculatorManager* Manager = nullptr;

protected:
    virtual bool Execute() = 0;
    virtual void BeforeExecute() {}
    virtual void AfterExecute() {}
};
// A calculator class: makes a new instance.
using TCalculatorClass = std::unique_ptr<TCalculator> (*)();

// {71E1ED98-F557-4642-96C9-E768AF670F28}
inline constexpr Guid IID_ICheckManager =
    MakeGuid(0x71E1ED98, 0xF557, 0x4642, 0x96, 0xC9, 0xE7, 0x68, 0xAF, 0x67, 0x0F, 0x28);

class ICheckManager : public IRefCounted {
public:
    // 1. The result list itself (module code, finding).
    virtual TResultList& GetResults() = 0;
    // 2. The database on the checked copy of the last run; null before the first.
    virtual TYQDataBase* GetCheckedData() = 0;
    // 3. One check run: kind 0 calculation check, 1 conformity check. data is unused.
    //    The manager of the program first saves the document window's grids; a data
    //    file that cannot be written is said (SaveGridsFirst, data/save_grids.h) and
    //    the run gives false.
    virtual bool Check(int32_t kind, TYQDataBase* data, IChildD* child, const TCheckProgressEvent& onProgress) = 0;
    // 4. Carries the corrections of the last run into the open project. The manager
    //    of the program first saves the document window's grids (false, nothing
    //    written, when the data file cannot be written: SaveGridsFirst) and refuses
    //    (TReviseRefused, checking/revise.h) when the project is not the one the last
    //    completed check read.
    virtual bool Revise(TYQDataBase* data, IChildD* child, const TCheckProgressEvent& onProgress) = 0;
    // 5. Appends (module, result) unless that very object is listed; the list takes
    //    ownership of a result it appends.
    virtual void AddResult(const std::string& module, TCheckResult* result) = 0;
    // 6. When the object is listed: frees it and deletes its line. module is ignored.
    virtual void RemoveResult(const std::string& module, TCheckResult* result) = 0;
    // 7. No effect.
    virtual void Reserved() = 0;

protected:
    ~ICheckManager() = default;
};

// {45DA19C0-F868-4680-9DE4-836ABAA99BE4}
inline constexpr Guid IID_ICalculatorManager =
    MakeGuid(0x45DA19C0, 0xF868, 0x4680, 0x9D, 0xE4, 0x83, 0x6A, 0xBA, 0xA9, 0x9B, 0xE4);

class ICalculatorManager : public IRefCounted {
public:
    // 1. Rebuilds the variable list by running every registered calculator. True.
    virtual bool Calculate(IChildD* child, TYQDataBase* data, const TCheckProgressEvent& onProgress) = 0;
    // 2. The variable list itself.
    virtual TVariableList& GetVariables() = 0;
    // 3. Appends a registry entry; a repeated name is appended again.
    virtual void RegisterCalculator(const std::string& name, TCalculatorClass calculatorClass) = 0;
    // 4. Appends a new variable under module.
    virtual void AddVariable(const std::string& module, const std::string& name, const std::string& value,
                             const TRowRef& item, const Guid& id) = 0;
    // 5. The first variable whose trimmed Name equals the trimmed argument
    //    (case-sensitive); null when none.
    virtual const TVariable* FindVariable(const std::string& name) = 0;

protected:
    ~ICalculatorManager() = default;
};

// The program-wide references, set by InitCheckManagers at start-up and cleared by
// FreeCheckManagers at exit. Releasing interface references never frees a manager.
extern ICheckManager* g_CheckManager;
extern ICalculatorManager* g_CalculatorManager;

// Creates both managers and registers the built-in calculators and rules (once).
void InitCheckManagers();
// Frees both managers (their findings, variables and checked copy) and the rule
// registry, and clears the references.
void FreeCheckManagers();

}  // namespace tovk
