// The interfaces' slot order and identities, the managers' lists and counting.
#include <gtest/gtest.h>

#include <stdexcept>

#include "checking/check_managers.h"
#include "data/ichild.h"
#include "data/datalist.h"
#include "tests/support/slot_of.h"

using namespace tovk;

// Pins down what callers of the checking interfaces rely on. Places in the virtual table and
// interface identities are compared with fixed numbers, so that moving a listed method fails here.
// The manager tests then cover lifetime, the list of findings, variable lookup and the calculator
// run, in which a spy class logs its hooks to the shared g_calls list. That log is cleared before
// each checked run, as it outlives a single Calculate.
TEST(CheckInterfaces, SlotOrder) {
    EXPECT_EQ(SlotOf(&IChildD::QueryInterface), 0);
    EXPECT_EQ(SlotOf(&IChildD::Release), 2);
    EXPECT_EQ(SlotOf(&IChildD::SaveAll), 3);
    EXPECT_EQ(SlotOf(&IChildD::GetTenderNotes), 7);
    EXPECT_EQ(SlotOf(&IChildD::Navigate), 13);
    EXPECT_EQ(SlotOf(&IChildD::MarkEvaluatedMaterial), 18);

    // The three methods of the base interface hold slots 0 to 2, so an interface's own methods
    // start at 3.
    EXPECT_EQ(SlotOf(&ICheckManager::GetResults), 3);
    EXPECT_EQ(SlotOf(&ICheckManager::Revise), 6);
    EXPECT_EQ(SlotOf(&ICheckManager::Reserved), 9);

    EXPECT_EQ(SlotOf(&ICalculatorManager::Calculate), 3);
    EXPECT_EQ(SlotOf(&ICalculatorManager::AddVariable), 6);
    EXPECT_EQ(SlotOf(&ICalculatorManager::FindVariable), 7);
}

TEST(CheckInterfaces, GuidsAndQueries) {
    const uint8_t childBytes[16] = {0x6D, 0x2C, 0xD0, 0xA7, 0x37, 0xA0, 0xE7, 0x49,
                                    0x87, 0x9F, 0x80, 0xB1, 0xF3, 0xE9, 0xAC, 0x1F};
    EXPECT_EQ(std::memcmp(&IID_IChildD, childBytes, 16), 0);
    EXPECT_EQ(IID_ICheckManager.Data1, 0x71E1ED98u);
    EXPECT_EQ(IID_ICheckManager.Data4[7], 0x28);
    EXPECT_EQ(IID_ICalculatorManager.Data3, 0x4680);
    EXPECT_EQ(IID_ICalculatorManager.Data4[0], 0x9D);

    TCheckManager checks;
    void* out = nullptr;
    EXPECT_EQ(checks.QueryInterface(IID_ICheckManager, &out), S_OK_);
    EXPECT_EQ(out, static_cast<ICheckManager*>(&checks));
    // out still holds the pointer of the query before; a refused query has to reset it to null.
    EXPECT_EQ(checks.QueryInterface(IID_ICalculatorManager, &out), E_NOINTERFACE_);
    EXPECT_EQ(out, nullptr);
    checks.Release();
}

TEST(CheckManagers, ReleasingEveryReferenceFreesNothing) {
    InitCheckManagers();
    ICheckManager* checks = g_CheckManager;
    {
        RefPtr<ICheckManager> a(checks);
        RefPtr<ICalculatorManager> b(g_CalculatorManager);
    }
    // The manager is used after both references are gone, and it takes over the new result, which
    // the test does not delete.
    checks->AddResult("JZBF", new TCheckResult("{}", "T", 1, "c", "n", "", "", false));
    EXPECT_EQ(checks->GetResults().size(), 1u);
    EXPECT_EQ(g_CheckManager, checks);
    FreeCheckManagers();
    EXPECT_EQ(g_CheckManager, nullptr);
    EXPECT_EQ(g_CalculatorManager, nullptr);
}

TEST(CheckManagers, ResultsByIdentity) {
    TCheckManager m;
    // a and b have equal contents, so only their addresses can tell them apart; adding a twice
    // still lists it once, which leaves two entries.
    auto* a = new TCheckResult("{A}", "T", 1, "c", "n", "1", "2", true);
    auto* b = new TCheckResult("{A}", "T", 1, "c", "n", "1", "2", true);
    m.AddResult("JZBF", a);
    m.AddResult("JZBF", a);
    m.AddResult("JDBF", b);
    ASSERT_EQ(m.GetResults().size(), 2u);
    EXPECT_EQ(m.GetResults()[1].Module, "JDBF");

    // A local object that was not added: removing it must neither shorten the list nor delete the
    // object.
    TCheckResult unlisted("{B}", "T", 1, "c", "n", "", "", false);
    m.RemoveResult("JZBF", &unlisted);
    EXPECT_EQ(m.GetResults().size(), 2u);
    // The module is ignored: the object decides.
    m.RemoveResult("ZYCL", a);
    ASSERT_EQ(m.GetResults().size(), 1u);
    EXPECT_EQ(m.GetResults()[0].Result.get(), b);
}

TEST(CheckManagers, FindVariable) {
    TCalculatorManager m;
    m.AddVariable("JZBF", "JZBF.JAHJ", "1", {}, {});
    m.AddVariable("JZBF", " JZBF.SBHJ ", "2", {}, {});
    // Same name in another module: lookup goes by name alone and returns the earliest entry, value
    // 1.
    m.AddVariable("X", "JZBF.JAHJ", "3", {}, {});
    ASSERT_TRUE(m.FindVariable(" JZBF.JAHJ "));
    EXPECT_EQ(m.FindVariable(" JZBF.JAHJ ")->Value, "1");
    EXPECT_EQ(m.FindVariable("JZBF.JAHJ")->Module, "JZBF");
    // The manager compares in exact case, so the parser, which accepts [jzbf.jahj], has to convert
    // the case before it looks a name up.
    EXPECT_EQ(m.FindVariable("jzbf.jahj"), nullptr);
    ASSERT_TRUE(m.FindVariable("JZBF.SBHJ"));
    EXPECT_EQ(m.FindVariable("JZBF.SBHJ")->Value, "2");
    EXPECT_EQ(m.FindVariable(""), nullptr);
}

namespace {

// Calculators that record their calls.
std::vector<std::string> g_calls;

struct SpyCalculator : TCalculator {
    static std::unique_ptr<TCalculator> Make() { return std::make_unique<SpyCalculator>(); }
    void BeforeExecute() override { g_calls.push_back("before"); }
    bool Execute() override {
        g_calls.push_back("execute");
        // One variable per run, so the size of the variable list tells how many times a spy ran.
        Manager->AddVariable("SPY", "SPY.V", "1", {}, {});
        return true;
    }
    void AfterExecute() override { g_calls.push_back("after"); }
};

struct ThrowingCalculator : SpyCalculator {
    static std::unique_ptr<TCalculator> Make() { return std::make_unique<ThrowingCalculator>(); }
    bool Execute() override {
        g_calls.push_back("execute");
        throw std::runtime_error("calc");
    }
};

}  // namespace

TEST(CheckManagers, CalculateRunsTheRegistryInOrder) {
    g_calls.clear();
    TCalculatorManager m;
    m.AddVariable("OLD", "OLD", "1", {}, {});
    m.RegisterCalculator("A", &SpyCalculator::Make);
    // The same key again adds a second entry instead of replacing the first, and both run.
    m.RegisterCalculator("A", &SpyCalculator::Make);
    std::vector<std::string> progress;
    EXPECT_TRUE(m.Calculate(nullptr, nullptr, [&](int p, int max, const std::string& t) {
        progress.push_back(std::to_string(p) + "/" + std::to_string(max) + " " + t);
    }));
    // Two messages per calculator; the position runs from 0 to the count less one, hence 0/1 and
    // 1/1 for two entries.
    EXPECT_EQ(progress, (std::vector<std::string>{"0/1 计算初始化...", "0/1 模块计算中...", "1/1 计算初始化...",
                                                  "1/1 模块计算中..."}));
    EXPECT_EQ(m.FindVariable("OLD"), nullptr);
    EXPECT_EQ(m.GetVariables().size(), 2u);
    EXPECT_EQ(g_calls.size(), 6u);

    // AfterExecute runs when Execute throws, and the exception ends Calculate.
    g_calls.clear();
    m.RegisterCalculator("T", &ThrowingCalculator::Make);
    m.RegisterCalculator("A", &SpyCalculator::Make);
    EXPECT_THROW(m.Calculate(nullptr, nullptr, {}), std::runtime_error);
    // Three hooks each for the two spies and the throwing one; the fourth entry, registered last,
    // is not reached.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"before", "execute", "after", "before", "execute", "after", "before",
                                                 "execute", "after"}));
    EXPECT_EQ(m.Registry().size(), 4u);
}
