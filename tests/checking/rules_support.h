#pragma once
// Running single rules over small projects: a fresh database in a temporary folder,
// one rule made through the registry, its findings as short texts
// "module:row:reported:computed".
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "checking/check_base.h"
#include "checking/check_intf.h"
#include "data/database.h"
#include "data/globals.h"
#include "tests/support/fake_child.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/project_builder.h"
#include "tests/support/temp_dir.h"

namespace tovk::testing {

// A document window whose fee page has all three texts chosen.
inline std::unique_ptr<FakeChild> FeePageChild(std::string taxArea = "北京", std::string category = "一类",
                                               std::string nature = "新建") {
    auto child = std::make_unique<FakeChild>();
    child->taxArea = std::move(taxArea);
    child->projectCategory = std::move(category);
    child->projectNature = std::move(nature);
    return child;
}

class RuleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        InitCheckManagers();
        g_CheckManager->GetResults().clear();
        g_SetInfo.TenderSide = false;
        db_ = TYQDataBase::Create((dir_ / "rules.dat").string());
    }
    void TearDown() override { g_CheckManager->GetResults().clear(); }

    // Runs the rule of key over the database and returns its findings.
    std::vector<std::string> Run(const std::string& key, IChildD* child = nullptr) {
        g_CheckManager->GetResults().clear();
        TCheckConfigItem item(key, "描述", "", key + "名", true);
        std::unique_ptr<TCheckBase> rule = CheckFactory().CreateCheck(key, &item, child);
        rule->Execute(db_.get(), {});
        return Findings();
    }

    static std::vector<std::string> Findings() {
        std::vector<std::string> out;
        for (const TResultLine& line : g_CheckManager->GetResults()) {
            const TCheckResult& r = *line.Result;
            out.push_back(line.Module + ":" + std::to_string(r.RowNo) + ":" + r.ReportedValue + ":" + r.ComputedValue);
        }
        return out;
    }

    TFBFXDataList& Part(int p) { return *BillTables(*db_)[static_cast<size_t>(p)]; }

    GlobalsGuard globals_;
    TempDir dir_;
    std::unique_ptr<TYQDataBase> db_;
    ProjectBuilder Builder() { return ProjectBuilder(*db_); }
};

// A program folder in a temporary folder with an open project, on its data file
// ATemp.dat, that holds the clean project: the set-up of the tests that run the real
// check. The side is the bidding side unless a test chooses.
class OpenProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCheckManagers();
        g_CheckManager->GetResults().clear();
        ASSERT_TRUE(InitApplicationPaths(dir_.path().string()));
        g_SetInfo.TenderSide = false;
        OpenClean();
    }
    void TearDown() override { g_CheckManager->GetResults().clear(); }

    // A new open project on ATemp.dat holding the clean project, in a window made by
    // NewChild.
    void OpenClean() {
        child_.reset();
        std::filesystem::remove(g_TempPath + "ATemp.dat");
        child_ = NewChild();
        child_->InitData("");
        open_ = child_->Data();
        ProjectBuilder(*open_).Clean();
    }
    virtual std::unique_ptr<FakeChild> NewChild() { return std::make_unique<FakeChild>(); }

    GlobalsGuard globals_;
    TempDir dir_;
    FakeInteraction ui_;
    std::unique_ptr<FakeChild> child_;
    TYQDataBase* open_ = nullptr;
};

}  // namespace tovk::testing
