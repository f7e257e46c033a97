// The revise step: a real check run on a copy, then the corrections carried back
// into the open project.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

#include "checking/revise.h"
#include "data/base/gbk.h"
#include "tests/checking/rules_support.h"

using namespace tovk;
using namespace tovk::testing;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

class Revise : public OpenProjectTest {
protected:
    // Writes a calculation-check rule file for the bidding side with these items.
    void Rules(const std::vector<std::pair<std::string, std::string>>& items) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Config>\n";
        for (const auto& [key, expression] : items)
            xml += "<Item CheckType=\"" + key + "\" Name=\"" + key + "\" Description=\"" + key + "\" Expression=\"" +
                   expression + "\" MustRepear=\"1\"/>\n";
        xml += "</Config>\n";
        fs::create_directories(dir_ / "Rule" / "投标");
        WriteBytes(dir_ / "Rule" / "投标" / "CheckConfig.XML", Utf8ToGbk(xml));
    }

    std::vector<std::string> Check() {
        EXPECT_TRUE(g_CheckManager->Check(0, nullptr, child_.get(), {}));
        std::vector<std::string> out;
        for (const TResultLine& l : g_CheckManager->GetResults())
            out.push_back(l.Result->CheckType + " " + l.Module + ":" + std::to_string(l.Result->RowNo));
        return out;
    }

    // Revises; progress gets the step's own reports (the save of the grids before it
    // reports the saving of each table, which is left out).
    bool DoRevise(std::vector<std::string>* progress = nullptr) {
        return g_CheckManager->Revise(open_, child_.get(), [progress](int pos, int max, const std::string& t) {
            if (progress && t.rfind("正在保存", 0) != 0)
                progress->push_back(std::to_string(pos) + "/" + std::to_string(max) + " " + t);
        });
    }
    // The message of a refused revise step; empty when it was not refused.
    std::string RefusedRevise() {
        try {
            DoRevise();
        } catch (const TReviseRefused& e) {
            return e.what();
        }
        return {};
    }

    // The open project as it was saved for the last check.
    std::unique_ptr<TYQDataBase> Saved() {
        auto db = TYQDataBase::Create(g_TempPath + "ATemp.dat");
        db->LoadAll();
        return db;
    }

    int LoadAllCalls() const { return static_cast<int>(std::count(child_->calls.begin(), child_->calls.end(), "LoadAll")); }
};

TEST_F(Revise, ExpressionCorrectionReachesTheOpenProject) {
    Rules({{"Expression1", "[JZBF.JAHJ]=[JZBF.JAHJ~]"}});
    open_->JZGC().Rec(0)->Total = 1000;
    open_->JZGC().Rec(1)->Total = 1000.6;
    EXPECT_THAT(Check(), ElementsAre("Expression1 JZBF:1"));
    EXPECT_EQ(open_->JZGC().Rec(0)->Total, 1000) << "the check itself changes only the copy";
    std::vector<std::string> progress;
    EXPECT_TRUE(DoRevise(&progress));
    EXPECT_EQ(open_->JZGC().Rec(0)->Total, 1000.6);
    EXPECT_EQ(LoadAllCalls(), 1);
    EXPECT_THAT(progress, ElementsAre("0/1 修正初始化...", "0/1 检查初始化...", "0/1 正在修正Expression1", "1/1 修正完成"));
}

TEST_F(Revise, EveryCorrectionOfTheShippedCascade) {
    Rules({{"DEJAF", ""}, {"DEJAFHJ", ""}, {"QDJAF", ""}, {"QDJAFHJ", ""}, {"FBJAFHJ", ""}, {"FBFBJAFHJ", ""},
           {"GCHZHJ", ""}, {"Expression1", "[JZBF.JAHJ]=[JZBF.JAHJ~]"},
           {"Expression9", "[GCHZ.JZBFHJ]=[JZBF.JAHJ~]+[JZBF.SBHJ~]"},
           {"Expression14", "[LXGZ.HJ]=[LXGZ.RG~]+[LXGZ.CL~]+[LXGZ.JX~]"}});
    open_->JDGC().Rec(4)->Labor = 1800;       // norm price, its total, the bill price and total, the divisions
    open_->JZGC().Rec(0)->Total = 2000;       // part total; its summary row already holds the right 2100
    open_->LXXM().Rec(0)->Total = 200;        // sporadic-work total
    EXPECT_THAT(Check(), ElementsAre("DEJAF JDBF:5", "DEJAFHJ JDBF:5", "QDJAF JDBF:4", "QDJAFHJ JDBF:4",
                                     "FBJAFHJ JDBF:3", "FBFBJAFHJ JDBF:2", "Expression1 JZBF:1", "Expression14 LXGZ:1"));
    EXPECT_TRUE(DoRevise());
    std::string where;
    EXPECT_TRUE(SameTables(*open_, *g_CheckManager->GetCheckedData(), &where)) << where;
    EXPECT_EQ(open_->JDGC().Rec(3)->Rate, 20.5);
    EXPECT_EQ(open_->JZGC().Rec(0)->Total, 2100);
    EXPECT_EQ(open_->GCHZ().Rec(1)->Total, 2100);
    EXPECT_EQ(open_->LXXM().Rec(0)->Total, 210);
}

// The corrections were computed from the project the check read: a project edited
// since (the grids are saved first, so an edit in a grid counts) is left exactly as
// it is, with a message; checked again, the edit stands and the step corrects what
// the check finds now.
TEST_F(Revise, EditsAfterTheCheckRefuseIt) {
    Rules({{"QDJAFHJ", ""}});
    const struct {
        const char* title;
        void (*edit)(TYQDataBase&);
    } edits[] = {
        {"the flagged row's quantity", [](TYQDataBase& db) { db.JZGC().Rec(3)->Quantity = 50; }},
        {"a row inserted before it", [](TYQDataBase& db) { db.JZGC().Insert(0); }},
        {"a flagged row deleted", [](TYQDataBase& db) { db.JZGC().Delete(3); }},
        {"a norm fee", [](TYQDataBase& db) { db.JZGC().Items(4)->DEQF().Rec(0)->Rate = 9; }},
        {"another table", [](TYQDataBase& db) { db.ZYCL().Rec(0)->Price = 1; }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.title);
        OpenClean();
        open_->JZGC().Rec(3)->Total = 1;
        EXPECT_THAT(Check(), ElementsAre("QDJAFHJ JZBF:4"));
        e.edit(*open_);
        const std::string edited = TableBytes(open_->JZGC()) + TableBytes(open_->ZYCL());
        EXPECT_EQ(RefusedRevise(), "工程已修改，请重新检查后再修正");
        EXPECT_EQ(TableBytes(open_->JZGC()) + TableBytes(open_->ZYCL()), edited);
        EXPECT_EQ(LoadAllCalls(), 0) << "the grids keep what the user typed";
    }

    // Checked again over the edited quantity: the total follows it.
    OpenClean();
    open_->JZGC().Rec(3)->Total = 1;
    Check();
    open_->JZGC().Rec(3)->Quantity = 50;
    EXPECT_FALSE(RefusedRevise().empty());
    EXPECT_THAT(Check(), ElementsAre("QDJAFHJ JZBF:4"));
    EXPECT_TRUE(DoRevise());
    EXPECT_EQ(open_->JZGC().Rec(3)->Quantity, 50);
    EXPECT_EQ(open_->JZGC().Rec(3)->Total, 525);
    // The step itself changed the project: a second one waits for the next check.
    EXPECT_EQ(RefusedRevise(), "工程已修改，请重新检查后再修正");
    EXPECT_TRUE(Check().empty());
}

TEST_F(Revise, NotAfterACheckThatStoppedAtAnError) {
    Rules({{"QDJAFHJ", ""}, {"NOSUCHRULE", ""}});
    open_->JZGC().Rec(3)->Total = 1;
    EXPECT_THROW(g_CheckManager->Check(0, nullptr, child_.get(), {}), TCheckError);
    ASSERT_FALSE(g_CheckManager->GetResults().empty()) << "the findings made before the error";
    EXPECT_EQ(RefusedRevise(), "检查没有完成，请重新检查后再修正");
    EXPECT_EQ(open_->JZGC().Rec(3)->Total, 1);
}

TEST_F(Revise, FindingsOutsideTheBillAndSummariesChangeNothing) {
    Rules({{"RCJZYCLSLKZ", ""}, {"QDJAFHJ", ""}});
    open_->ZYCL().Rec(0)->Quantity = 0;
    open_->CSXM().Rec(3)->Total = 7;
    EXPECT_THAT(Check(), ElementsAre("RCJZYCLSLKZ ZYCL:1", "QDJAFHJ LSBF:4"));
    // The same finding listed twice is carried over twice, with the same result.
    const TCheckResult& f = *g_CheckManager->GetResults()[1].Result;
    g_CheckManager->AddResult("LSBF", new TCheckResult(f.UID, f.CheckType, f.RowNo, f.Code, f.Name, f.ReportedValue,
                                                       f.ComputedValue, f.MustRepear));
    auto saved = Saved();
    EXPECT_TRUE(DoRevise());
    saved->CSXM().Rec(3)->Total = 1050;
    std::string where;
    EXPECT_TRUE(SameTables(*open_, *saved, &where)) << where;
}

TEST_F(Revise, WithoutFindings) {
    Rules({{"QDJAFHJ", ""}});
    EXPECT_TRUE(Check().empty());
    std::vector<std::string> progress;
    EXPECT_TRUE(DoRevise(&progress));
    EXPECT_THAT(progress, ElementsAre("0/1 修正初始化...", "0/0 检查初始化...", "1/1 修正完成"));
    EXPECT_EQ(LoadAllCalls(), 1);
}

TEST_F(Revise, WithoutCheckedCopy) {
    fs::remove(g_TempPath + "ATemp1.dat");
    std::vector<std::string> progress;
    EXPECT_FALSE(DoRevise(&progress));
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(LoadAllCalls(), 0);
}

TEST_F(Revise, ReviseClassAloneSkipsMissingDatabases) {
    std::vector<std::string> progress;
    Trevise::Revise(nullptr, open_, [&](int pos, int max, const std::string& t) {
        progress.push_back(std::to_string(pos) + "/" + std::to_string(max) + " " + t);
    });
    EXPECT_THAT(progress, ElementsAre("0/0 检查初始化..."));
}

}  // namespace
