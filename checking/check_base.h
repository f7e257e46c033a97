#pragma once
// Base of the check rules and the registry that makes a rule for a check item.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "checking/check_config.h"
#include "checking/check_intf.h"

namespace tovk {

// An error that ends a check run; its message is shown to the user as it stands.
class TCheckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One rule, made for one check item and one run.
class TCheckBase {
public:
    // Keeps item (not owned) and a reference to child (may be null).
    TCheckBase(const TCheckConfigItem* item, IChildD* child);
    virtual ~TCheckBase();
    TCheckBase(const TCheckBase&) = delete;
    TCheckBase& operator=(const TCheckBase&) = delete;

    // Scans data (the checked copy) and reports offending rows. The base only stores
    // onProgress; every rule calls it first.
    virtual void Execute(TYQDataBase* data, const TCheckProgressEvent& onProgress);

    // Makes a finding on row and adds it to g_CheckManager under module: UID = id as
    // text, CheckType and MustRepear from the item, RowNo = the row's index + 1, Code
    // and Name from the row by its record kind. A missing row, or a row of a kind
    // without findings (mix-ratio and machine-shift materials, prices of wind, water,
    // electricity, sand and gravel), gives nothing.
    void ReportItem(const std::string& module, const Guid& id, const TRowRef& row, const std::string& reported,
                    const std::string& computed);

    const TCheckConfigItem* Item;
    TCheckProgressEvent OnProgress;
    RefPtr<IChildD> Child;
};

// A rule class: makes a rule for an item.
using TCheckClass = std::unique_ptr<TCheckBase> (*)(const TCheckConfigItem* item, IChildD* child);

template <class T>
std::unique_ptr<TCheckBase> MakeCheck(const TCheckConfigItem* item, IChildD* child) {
    return std::make_unique<T>(item, child);
}

// Ordered (key, rule class) pairs; lookup takes the first exact key.
class TCheckFactory {
public:
    struct Pair {
        std::string Name;
        TCheckClass CheckClass;
    };

    // Appends a pair; repeated names are not checked.
    void RegisterCheck(const std::string& name, TCheckClass checkClass);
    // A new rule of the first pair whose key equals checkType exactly (letter case and
    // blanks count); TCheckError "检查类型[<checkType>]不存在。" when none.
    std::unique_ptr<TCheckBase> CreateCheck(const std::string& checkType, const TCheckConfigItem* item,
                                            IChildD* child) const;
    const std::vector<Pair>& Pairs() const { return pairs_; }
    void Clear() { pairs_.clear(); }

private:
    std::vector<Pair> pairs_;
};

// The program's one rule registry, filled by InitCheckManagers.
TCheckFactory& CheckFactory();

// A rule family's keys with their classes, in the family's order. Each family
// exports its own (BillRules in bill_rules.h, SummaryRules in summary_rules.h).
struct RuleKey {
    const char* key;
    TCheckClass checkClass;
};
using RuleKeys = std::vector<RuleKey>;

// Registers the keys of every rule family, family by family, then "Expression1" ..
// "Expression100". The first key that matches wins, so "Expression22" (a key of the
// summary family) is the measures-ratio rule, never an expression.
void RegisterBuiltinChecks(TCheckFactory& factory);

}  // namespace tovk
