/*
 * Lets a window test decide what a check finds: the window's call of Check reaches onCheck, which
 * usually fills the list through Add, and the window then reads that list through GetResults. The
 * list is not emptied between runs, so a script that needs a fresh one clears it itself.
 */
#pragma once
// A scripted check manager for the window tests: Check and Revise run the functions
// the test sets; the result list is the manager's own. Installed as g_CheckManager
// while it lives.
#include <functional>
#include <string>

#include "checking/check_intf.h"

namespace tovk::testing {

class SpyCheckManager final : public ICheckManager {
public:
    SpyCheckManager() : previous_(g_CheckManager) { g_CheckManager = this; }
    // Nested instances must end in reverse order, or a dead one is left installed.
    ~SpyCheckManager() { g_CheckManager = previous_; }
    // A copy's destructor would also reset g_CheckManager, while the first object still lives.
    SpyCheckManager(const SpyCheckManager&) = delete;
    SpyCheckManager& operator=(const SpyCheckManager&) = delete;

    std::function<bool(int32_t kind, const TCheckProgressEvent&)> onCheck;
    std::function<bool(const TCheckProgressEvent&)> onRevise;
    int checks = 0, revisions = 0;
    IChildD* lastChild = nullptr;

    void Add(const std::string& module, const std::string& type, int32_t row = 1, const std::string& uid = "{U}") {
        results_.push_back({module, std::make_unique<TCheckResult>(uid, type, row, "C" + std::to_string(row), "名" + type,
                                                                   "1", "2", true)});
    }

    TResultList& GetResults() override { return results_; }
    TYQDataBase* GetCheckedData() override { return nullptr; }
    bool Check(int32_t kind, TYQDataBase*, IChildD* child, const TCheckProgressEvent& p) override {
        // Counted before the script runs, so a run that throws counts too.
        ++checks;
        lastChild = child;
        return onCheck ? onCheck(kind, p) : true;
    }
    bool Revise(TYQDataBase*, IChildD*, const TCheckProgressEvent& p) override {
        ++revisions;
        return onRevise ? onRevise(p) : true;
    }
    // Takes ownership of r, which must come from new.
    void AddResult(const std::string& module, TCheckResult* r) override {
        results_.push_back({module, std::unique_ptr<TCheckResult>(r)});
    }
    void RemoveResult(const std::string&, TCheckResult*) override {}
    void Reserved() override {}
    int32_t QueryInterface(const Guid&, void**) override { return -1; }
    uint32_t AddRef() override { return 1; }
    // Never deletes: the test owns the object, whatever the reference calls.
    uint32_t Release() override { return 1; }

private:
    ICheckManager* previous_;
    TResultList results_;
};

}  // namespace tovk::testing
