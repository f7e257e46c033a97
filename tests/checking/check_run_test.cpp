// The check run over a copy of a small project, with rule files written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "checking/check_base.h"
#include "checking/check_managers.h"
#include "checking/rule_folder.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/base/gbk.h"
#include "tests/support/fake_child.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;
namespace fs = std::filesystem;

namespace {

// What the spy rules saw, one line per execution.
std::vector<std::string> g_ran;

// Records its key, whether variables exist and whether the run is busy; writes into
// the checked copy, so that saving the copy shows.
class SpyRule : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
    // The log line is built from the global state at the moment of execution, which lets a test
    // tell whether a rule ran before or after the calculators.
    void Execute(TYQDataBase* data, const TCheckProgressEvent& onProgress) override {
        TCheckBase::Execute(data, onProgress);
        g_ran.push_back(Item->CheckType + (g_CalculatorManager->GetVariables().empty() ? " novars" : " vars") +
                        (g_Busy ? " busy" : ""));
        // The mark goes into the data handed to the rule. It reaches the disk only if the run
        // saves the copy, so comparing files shows whether that happened.
        if (data && data->JZGC().Count() > 0) data->JZGC().Rec(0)->Remark.set("spy");
    }
};

// Lets a temporary spy log and mark the data first and then throws, so the copy in memory is
// already changed when the run breaks off.
class ThrowingRule : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
    void Execute(TYQDataBase* data, const TCheckProgressEvent& onProgress) override {
        SpyRule(Item, nullptr).Execute(data, onProgress);
        g_ran.push_back("throw");
        throw TCheckError("检查" + Item->Description + "[JZBF]出错！");
    }
};

// Gives each test its own application folder, fake window and small project. The guard for the
// globals is declared first and so destroyed last, after the members that may still depend on
// them.
class CheckRunTest : public ::testing::Test {
protected:
    // The order matters: the paths must be set before anything builds a file name from them, and
    // the managers must exist before rules are registered with the factory. The log of the spies
    // is a global that outlives a test, so it is emptied here.
    void SetUp() override {
        ASSERT_TRUE(InitApplicationPaths(app.path().string()));
        g_SetInfo.TenderSide = false;
        g_RulePath.clear();
        g_CheckConfigFile.clear();
        g_Busy = false;
        InitCheckManagers();
        CheckFactory().RegisterCheck("SPY", &MakeCheck<SpyRule>);
        CheckFactory().RegisterCheck("SPYEXPRESSION", &MakeCheck<SpyRule>);
        CheckFactory().RegisterCheck("THROW", &MakeCheck<ThrowingRule>);
        g_ran.clear();

        // A small project: building works with its summary row and one division.
        child.InitData("");
        TFBFXDataList& jzgc = child.Data()->JZGC();
        jzgc.Add();
        jzgc.Rec(0)->Type.set("1");
        jzgc.Rec(0)->Code.set("JZ");
        jzgc.Rec(0)->Total = 1000;
        jzgc.Add();
        jzgc.Rec(1)->Type.set("2");
        // The division differs from the summary row by 0.6 on purpose, so the expression rule has
        // a mismatch to report and correct.
        jzgc.Rec(1)->Total = 1000.6;
    }
    void TearDown() override { FreeCheckManagers(); }

    std::string RuleFolder(const char* kind = "Rule", const char* side = "投标") {
        return g_AppPath + kind + "/" + side + "/";
    }
    // The text is converted to GBK to agree with the gb2312 declaration. The folder is created
    // here and not in SetUp, because some tests need it to be missing.
    void WriteRules(const std::string& body, const char* kind = "Rule", const char* side = "投标") {
        fs::create_directories(RuleFolder(kind, side));
        WriteBytes(RuleFolder(kind, side) + "CheckConfig.XML",
                   Utf8ToGbk("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n" + body));
    }
    // Runs a check on the fixture's window and collects the progress as "position/maximum text".
    // The list is not cleared, so several checks in one test add up.
    bool Check(int kind = 0, IChildD* c = nullptr) {
        return g_CheckManager->Check(kind, nullptr, c ? c : &child, [this](int p, int m, const std::string& t) {
            progress.push_back(std::to_string(p) + "/" + std::to_string(m) + " " + t);
        });
    }
    // The data files are compared as raw bytes, so even a save that leaves the tables alone counts
    // as a change.
    std::string Dat() { return ReadBytes(g_TempPath + "ATemp.dat"); }
    std::string Dat1() { return ReadBytes(g_TempPath + "ATemp1.dat"); }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& m : ui.Messages()) out.push_back(m.caption + ": " + m.text);
        return out;
    }
    // Progress lines with the given text.
    std::vector<std::string> ProgressWith(const std::string& text) {
        std::vector<std::string> out;
        // Matches the end of the line, since the counters stand in front of the text. The length
        // test comes first because the subtraction would wrap around for a shorter line.
        for (const auto& p : progress)
            if (p.size() >= text.size() && p.compare(p.size() - text.size(), text.size(), text) == 0) out.push_back(p);
        return out;
    }

    GlobalsGuard globals;
    TempDir app;
    FakeInteraction ui;
    FakeChild child;
    std::vector<std::string> progress;
};

// Compares the summary row's own total with the sum of its divisions, here 1000 against 1000.6.
const char kExpressionItem[] =
    "<I CheckType=\"Expression1\" Description=\"建筑合计\" Expression=\"[JZBF.JAHJ]=[JZBF.JAHJ~]\" Name=\"合计\" "
    "MustRepear=\"1\"/>";

}  // namespace

// A full run: the window saves, the data file is copied, ordinary rules run, the calculators fill
// the variables, the expressions are evaluated, and the copy is saved with its corrections.
TEST_F(CheckRunTest, ExpressionRunsAfterTheCalculatorsOnTheCopy) {
    WriteRules(std::string("<Config>") + kExpressionItem + "<I CheckType=\"SPY\" Name=\"探\"/></Config>");
    std::string original;
    ASSERT_TRUE(Check());
    original = Dat();
    EXPECT_EQ(child.calls.front(), "InitData ");
    EXPECT_EQ(child.calls.back(), "SaveAll");
    EXPECT_EQ(g_RulePath, RuleFolder());
    EXPECT_EQ(g_CheckConfigFile, RuleFolder() + "CheckConfig.XML");
    // The spy stands second in the configuration and yet saw no variables, which shows that
    // ordinary rules run in a first pass before the calculators.
    EXPECT_EQ(g_ran, (std::vector<std::string>{"SPY novars busy"}));

    auto& results = g_CheckManager->GetResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Module, "JZBF");
    EXPECT_EQ(results[0].Result->ReportedValue, "1000");
    EXPECT_EQ(results[0].Result->ComputedValue, "1000.6");
    EXPECT_TRUE(results[0].Result->MustRepear);

    // The copy holds the correction and the spy's mark; the project's file does not.
    TYQDataBase copy(g_TempPath + "ATemp1.dat");
    // Both files are read back from disk, so the assertions cover what was saved and not just the
    // objects in memory.
    copy.LoadAll();
    EXPECT_EQ(copy.JZGC().Rec(0)->Total, 1000.6);
    EXPECT_EQ(copy.JZGC().Rec(0)->Remark.get(), "spy");
    TYQDataBase project(g_TempPath + "ATemp.dat");
    project.LoadAll();
    EXPECT_EQ(project.JZGC().Rec(0)->Total, 1000);
    EXPECT_EQ(Dat(), original);
    ASSERT_TRUE(g_CheckManager->GetCheckedData());
    EXPECT_EQ(g_CheckManager->GetCheckedData()->JZGC().Rec(0)->Total, 1000.6);

    const std::string init = "检查初始化...";
    // The preparation counts down from 0/5 to 0/0. The last line starts again with a maximum of 2,
    // the number of configured items.
    EXPECT_EQ(ProgressWith(init), (std::vector<std::string>{"0/5 " + init, "0/4 " + init, "0/3 " + init, "0/2 " + init,
                                                            "0/1 " + init, "0/0 " + init, "0/2 " + init}));
    // The position is the item's place in the configuration, not its turn: the spy reports 2/2
    // although it runs before the expression at 1/2.
    EXPECT_EQ(ProgressWith("探"), (std::vector<std::string>{"2/2 探"}));
    EXPECT_EQ(ProgressWith("合计"), (std::vector<std::string>{"1/2 合计"}));
    EXPECT_EQ(ProgressWith("计算初始化...").front(), "0/6 计算初始化...");
    // The pass-1 rule reports before the calculators, the expression after them.
    auto at = [&](const std::string& s) { return std::find(progress.begin(), progress.end(), s) - progress.begin(); };
    EXPECT_LT(at("2/2 探"), at("0/6 计算初始化..."));
    EXPECT_LT(at("6/6 模块计算中..."), at("1/2 合计"));
    int steps = 0;
    // Each comparison adds 0 or 1, which counts the matching log entries.
    for (const auto& l : ui.Log()) steps += l == "StepProgress 1";
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(ui.Log().back(), "CloseProgress");
    EXPECT_FALSE(g_Busy);
}

// The unknown key is found only when its turn comes, so both spies before it have already run. The
// expression listed between them waits for the second pass and never runs.
TEST_F(CheckRunTest, UnknownKeyLastStopsTheRunBeforeTheCalculators) {
    WriteRules(std::string("<Config><I CheckType=\"SPY\"/>") + kExpressionItem +
               "<I CheckType=\"SPY2\"/><I CheckType=\"NOPE\"/></Config>");
    // Registering after the file is written is enough, because keys are looked up during the run.
    CheckFactory().RegisterCheck("SPY2", &MakeCheck<SpyRule>);
    // A leftover variable serves as a marker: the calculators would clear it, so its survival
    // shows that they did not run. It is also why the spies log "vars" here.
    g_CalculatorManager->AddVariable("OLD", "OLD", "1", {}, {});
    try {
        Check();
        ADD_FAILURE() << "no exception";
    } catch (const TCheckError& e) {
        EXPECT_STREQ(e.what(), "检查类型[NOPE]不存在。");
    }
    EXPECT_EQ(g_ran, (std::vector<std::string>{"SPY vars busy", "SPY2 vars busy"}));
    EXPECT_TRUE(g_CalculatorManager->FindVariable("OLD"));  // Calculate did not run
    EXPECT_EQ(Dat1(), Dat());                              // the copy was not saved
    EXPECT_EQ(ui.Log().back(), "CloseProgress");
    EXPECT_FALSE(g_Busy);
}

// The configuration reader ignores blanks and case when it merges keys, but the factory does not,
// so " SPY" is unknown. An element without the attribute is looked up under the empty key.
TEST_F(CheckRunTest, KeysAreExactInTheRegistry) {
    for (const char* item : {"<I CheckType=\" SPY\"/>", "<I/>"}) {
        WriteRules(std::string("<Config>") + item + "</Config>");
        std::string expected = std::string(item) == "<I/>" ? "检查类型[]不存在。" : "检查类型[ SPY]不存在。";
        try {
            Check();
            ADD_FAILURE() << item;
        } catch (const TCheckError& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
    EXPECT_TRUE(g_ran.empty());
}

TEST_F(CheckRunTest, EmptyConfigurationSucceeds) {
    WriteRules("<Config/>");
    // An old result is planted to show that a run clears the list even when it has no rule to
    // execute.
    g_CheckManager->AddResult("OLD", new TCheckResult("{}", "T", 1, "", "", "", "", false));
    EXPECT_TRUE(Check());
    EXPECT_TRUE(g_CheckManager->GetResults().empty());
    EXPECT_TRUE(Messages().empty());
    // The copy was saved once more: same tables, a higher save counter.
    TYQDataBase copy(g_TempPath + "ATemp1.dat");
    copy.LoadAll();
    EXPECT_EQ(copy.JZGC().Count(), 2);
    // The tables are equal, so the difference in bytes comes from the extra save alone.
    EXPECT_NE(Dat1(), Dat());
}

TEST_F(CheckRunTest, MissingFolderOrFileStopsAfterTheCopy) {
    g_CheckManager->AddResult("OLD", new TCheckResult("{}", "T", 1, "", "", "", "", false));
    // Stale content shows that the copy is made before the rule folder is looked for: afterwards
    // the file equals the project's data.
    WriteBytes(g_TempPath + "ATemp1.dat", "stale");
    EXPECT_FALSE(Check());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"提示: 缺失[" + RuleFolder() + "]文件夹"}));
    // The old result is still there, because the list is cleared only once the folder and the file
    // have been found.
    EXPECT_EQ(g_CheckManager->GetResults().size(), 1u);
    EXPECT_EQ(Dat1(), Dat());
    EXPECT_EQ(ui.Log().back(), "CloseProgress");

    // With the folder in place the run gets one step further and names the missing file instead.
    fs::create_directories(RuleFolder());
    EXPECT_FALSE(Check());
    EXPECT_EQ(Messages().back(), "提示: 缺失[" + RuleFolder() + "CheckConfig.XML]文件");
    EXPECT_EQ(g_CheckManager->GetResults().size(), 1u);
    EXPECT_FALSE(g_Busy);
}

TEST_F(CheckRunTest, UnreadableConfigurationFailsWithAMessage) {
    g_CheckManager->AddResult("OLD", new TCheckResult("{}", "T", 1, "", "", "", "", false));
    // The inner element is never closed, so the XML does not parse. No rule runs, not even the spy
    // that stands before the error.
    WriteRules("<Config><I CheckType=\"SPY\"></Config>");
    EXPECT_FALSE(Check());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"提示: [" + RuleFolder() + "CheckConfig.XML]文件格式错误"}));
    EXPECT_TRUE(g_ran.empty());
    EXPECT_TRUE(g_CheckManager->GetResults().empty());  // cleared before reading

    // The byte FF cannot start a GBK character. The run fails at the conversion and reports a
    // message here as well.
    WriteBytes(RuleFolder() + "CheckConfig.XML", "<Config><I CheckType=\"SPY\" Name=\"\xFF\"/></Config>");
    EXPECT_FALSE(Check());
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_TRUE(g_ran.empty());
}

// A directory that is not empty cannot be replaced by a file, which makes the copy fail without
// touching any access rights.
TEST_F(CheckRunTest, FailedCopyStopsBeforeAnyRule) {
    WriteRules("<Config><I CheckType=\"SPY\"/></Config>");
    // A folder with content where the copy must go.
    fs::create_directories(g_TempPath + "ATemp1.dat/x");
    EXPECT_FALSE(Check());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"提示: 复制[" + g_TempPath + "ATemp.dat]文件失败"}));
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(g_CheckManager->GetCheckedData(), nullptr);
    EXPECT_EQ(ui.Log().back(), "CloseProgress");

    // No data file to copy (and no window to save it first).
    fs::remove_all(g_TempPath + "ATemp1.dat");
    // The obstacle is gone now, so the missing source is the only reason left for the copy to
    // fail. No window is passed, because its save would write the data file again.
    fs::remove(g_TempPath + "ATemp.dat");
    EXPECT_FALSE(g_CheckManager->Check(0, nullptr, nullptr, {}));
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_FALSE(fs::exists(g_TempPath + "ATemp1.dat"));
    EXPECT_TRUE(g_ran.empty());
}

// Kind 1 selects the special rules, and the tender flag selects the folder of that side.
TEST_F(CheckRunTest, KindAndSideChooseTheRuleFolder) {
    g_SetInfo.TenderSide = true;
    WriteRules("<Config><I CheckType=\"SPY\"/></Config>", "RuleSpecial", "招标");
    EXPECT_TRUE(Check(1));
    EXPECT_EQ(g_CheckConfigFile, g_AppPath + "RuleSpecial/招标/CheckConfig.XML");
    EXPECT_EQ(g_ran.size(), 1u);

    // Another kind keeps the rule folder of the previous run.
    EXPECT_TRUE(Check(7));
    // The second run finds its rules only because the path chosen by the first is still set, as
    // kind 7 selects nothing.
    EXPECT_EQ(g_RulePath, g_AppPath + "RuleSpecial/招标/");
    EXPECT_EQ(g_ran.size(), 2u);
}

// The check window chooses its rule folder and file through the same two calls,
// without a run.
TEST_F(CheckRunTest, RuleFolderAndFileWithoutARun) {
    // All four combinations of kind and side, with the folder each must lead to below the
    // application path.
    const struct {
        int kind;
        bool tender;
        const char* folder;
    } cases[] = {{0, true, "Rule/招标/"}, {0, false, "Rule/投标/"}, {1, true, "RuleSpecial/招标/"},
                 {1, false, "RuleSpecial/投标/"}};
    for (const auto& c : cases) {
        g_SetInfo.TenderSide = c.tender;
        SelectRuleFolder(c.kind);
        EXPECT_EQ(g_RulePath, g_AppPath + c.folder);
    }
    // The loop ended with kind 1 and the flag off, so an unknown kind must leave exactly that
    // folder selected.
    SelectRuleFolder(2);
    EXPECT_EQ(g_RulePath, g_AppPath + "RuleSpecial/投标/");

    // Missing folder: the file is not chosen; missing file: it is, and named.
    EXPECT_FALSE(FindCheckConfig());
    // The file name stays empty while the folder is missing, so nobody can take it for a chosen
    // file.
    EXPECT_EQ(g_CheckConfigFile, "");
    fs::create_directories(g_RulePath);
    // The folder exists now and the file does not, which gives the second of the two messages
    // expected below.
    EXPECT_FALSE(FindCheckConfig());
    WriteRules("<Config/>", "RuleSpecial");
    EXPECT_TRUE(FindCheckConfig());
    EXPECT_EQ(g_CheckConfigFile, g_RulePath + "CheckConfig.XML");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"提示: 缺失[" + g_RulePath + "]文件夹",
                                                    "提示: 缺失[" + g_RulePath + "CheckConfig.XML]文件"}));
    // The single call is the InitData made by SetUp, so neither function touched the window.
    EXPECT_TRUE(child.calls.size() == 1 && g_ran.empty()) << "nothing is saved, copied or run";
}

// The exception leaves the run at once, so the spy listed after the throwing rule never executes
// and the calculators do not start.
TEST_F(CheckRunTest, ThrowingRuleEndsTheRunCleanly) {
    WriteRules("<Config><I CheckType=\"THROW\" Description=\"坏\"/><I CheckType=\"SPY\"/></Config>");
    g_CalculatorManager->AddVariable("OLD", "OLD", "1", {}, {});
    g_Busy = false;
    try {
        Check();
        ADD_FAILURE() << "no exception";
    } catch (const TCheckError& e) {
        EXPECT_STREQ(e.what(), "检查坏[JZBF]出错！");
    }
    EXPECT_EQ(g_ran, (std::vector<std::string>{"THROW vars busy", "throw"}));
    EXPECT_TRUE(g_CalculatorManager->FindVariable("OLD"));
    // The rule had already marked the copy in memory. Equal files show that the copy is not saved
    // after a failure.
    EXPECT_EQ(Dat1(), Dat());
    EXPECT_EQ(ui.Log().back(), "CloseProgress");
    EXPECT_FALSE(g_Busy);

    // The previous busy state comes back, whatever it was.
    g_Busy = true;
    // The flag was set before the call, so the run must restore the earlier value and not simply
    // clear it.
    EXPECT_THROW(Check(), TCheckError);
    EXPECT_TRUE(g_Busy);
}

// An exception from the window's save is not turned into a message. It passes through the run,
// which still closes the progress display and resets the busy flag.
TEST_F(CheckRunTest, SaveErrorsOfTheWindowReachTheCaller) {
    WriteRules("<Config/>");
    child.saveError = "disk full";
    EXPECT_THROW(Check(), std::runtime_error);
    EXPECT_EQ(ui.Log().back(), "CloseProgress");
    EXPECT_FALSE(g_Busy);
}

// The low-level write of a disc that is full.
ssize_t FullDisc(int, const void*, size_t) {
    // Fails the way the system's write does, with -1 and the reason in errno, so the saving code
    // takes its normal error path.
    errno = ENOSPC;
    return -1;
}

// A data file the window cannot write is said, once, as the project save says it: the
// check does not run (no copy, no rule), and the revise step after a check that ran
// writes nothing into the project.
TEST_F(CheckRunTest, AnUnwritableDataFileIsSaidAndStopsTheCheckAndTheRevise) {
    WriteRules(std::string("<Config>") + kExpressionItem + "<I CheckType=\"SPY\"/></Config>");
    const std::vector<std::string> said{"提示: 文件正在保存，请稍候"};
    // The replaced write function belongs to the window's data file, so the failure comes in the
    // save before the copy. That is why no copy exists afterwards.
    child.Data()->FileIO().SetWriteFn(&FullDisc);
    EXPECT_FALSE(Check());
    EXPECT_EQ(Messages(), said);
    EXPECT_TRUE(g_ran.empty());
    EXPECT_FALSE(fs::exists(g_TempPath + "ATemp1.dat"));
    EXPECT_EQ(g_CheckManager->GetCheckedData(), nullptr);
    EXPECT_FALSE(g_Busy);

    // Null brings back the real write. The check must succeed once, because Revise needs its
    // results to have something to apply.
    child.Data()->FileIO().SetWriteFn(nullptr);
    ASSERT_TRUE(Check());
    ASSERT_FALSE(g_CheckManager->GetResults().empty());
    // The state is recorded and the logs are emptied after the good check, so everything asserted
    // below stems from Revise alone.
    const std::string before = Dat();
    ui.Clear();
    child.calls.clear();
    child.Data()->FileIO().SetWriteFn(&FullDisc);
    EXPECT_FALSE(g_CheckManager->Revise(child.Data(), &child, {}));
    EXPECT_EQ(Messages(), said);
    EXPECT_EQ(child.calls, (std::vector<std::string>{"SaveAll"})) << "the grids are not refilled";
    // The total is still 1000 and not the corrected 1000.6: a failed save stops the revise step
    // before it changes the project, in memory as well as on disk.
    EXPECT_EQ(child.Data()->JZGC().Rec(0)->Total, 1000);
    EXPECT_EQ(Dat(), before);
}

// No window is passed, since its save would replace the damaged file with a good one. The run
// throws before any rule executes and leaves no checked data behind.
TEST_F(CheckRunTest, DamagedDataFileReachesTheCaller) {
    WriteRules("<Config><I CheckType=\"SPY\"/></Config>");
    WriteBytes(g_TempPath + "ATemp.dat", "not a data file");
    EXPECT_ANY_THROW(g_CheckManager->Check(0, nullptr, nullptr, {}));
    EXPECT_EQ(g_CheckManager->GetCheckedData(), nullptr);
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(ui.Log().back(), "CloseProgress");
    EXPECT_FALSE(g_Busy);
}
