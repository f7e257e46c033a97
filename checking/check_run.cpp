// The check manager and the check run over a copy of the project's data file.
#include <filesystem>
#include <system_error>

#include "checking/check_base.h"
#include "checking/check_config.h"
#include "checking/check_managers.h"
#include "checking/revise.h"
#include "checking/rule_folder.h"
#include "checking/text_util.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/save_grids.h"
#include "data/base/atomic_file.h"
#include "data/base/number.h"
#include "data/user_interaction.h"
#include "data/work_folder.h"

namespace tovk {

namespace fs = std::filesystem;

TCheckManager::TCheckManager() : TPBInterfacedObject(IID_ICheckManager) {}

TCheckManager::~TCheckManager() = default;

namespace {

const char kInit[] = "检查初始化...";

bool IsExpressionItem(const TCheckConfigItem& item) {
    return UpperCaseAscii(TrimBlanks(item.CheckType)).find("EXPRESSION") != std::string::npos;
}

}  // namespace

bool TCheckManager::Check(int32_t kind, TYQDataBase*, IChildD* child, const TCheckProgressEvent& onProgress) {
    // The document window refuses to close while a check runs; the previous state
    // comes back on every exit, as does the closed progress window.
    struct RunGuard {
        bool busy = g_Busy;
        RunGuard() { g_Busy = true; }
        ~RunGuard() {
            CloseProgress();
            g_Busy = busy;
        }
    } guard;

    ProcessPendingEvents();
    onProgress_ = onProgress;
    CallProgress(onProgress_, 0, 5, kInit);
    return RunChecks(kind, child);
}

bool TCheckManager::RunChecks(int32_t kind, IChildD* child) {
    SelectRuleFolder(kind);
    if (!PrepareCheckedCopy(child)) return false;
    if (!FindCheckConfig()) return false;
    ProcessPendingEvents();
    results_.clear();
    std::unique_ptr<TCheckRW> rw = TCheckRW::LoadCheckConfig(g_CheckConfigFile);
    if (!rw) {
        ShowInfo("[" + g_CheckConfigFile + "]文件格式错误", "提示");
        return false;
    }
    RunConfiguredRules(*rw, child);
    return true;
}

void TCheckManager::StartStep(int remaining) {
    ProcessPendingEvents();
    StepProgress(1);
    CallProgress(onProgress_, 0, remaining, kInit);
}

bool TCheckManager::PrepareCheckedCopy(IChildD* child) {
    checkedFingerprint_.reset();
    StartStep(4);
    // A data file that cannot be written is said; the check does not run.
    if (child && !SaveGridsFirst(*child, onProgress_)) return false;

    checkedData_.reset();
    StartStep(3);
    const WorkFolder folder = WorkFolder::Current();
    const std::string source = folder.DataFile();
    const std::string copy = folder.Path(WorkFile::CheckCopy);
    // A working copy, made again by every check: not flushed to disk.
    if (!CopyFileAtomic(source, copy, nullptr, false)) {
        ShowInfo("复制[" + source + "]文件失败", "提示");
        return false;
    }

    StartStep(2);
    checkedData_ = TYQDataBase::Create(copy);

    StartStep(1);
    try {
        checkedData_->LoadAll();
        readFingerprint_ = ProjectFingerprint(*checkedData_);
    } catch (...) {
        checkedData_.reset();  // a damaged copy is not left behind as the checked data
        throw;
    }
    StartStep(0);
    return true;
}

void TCheckManager::RunConfiguredRules(TCheckRW& rw, IChildD* child) {
    const int n = rw.Count();
    CallProgress(onProgress_, 0, n, kInit);
    // Both passes make every item's rule, so an unknown key fails the first pass.
    auto pass = [&](bool expressions) {
        for (int i = 0; i < n; ++i) {
            TCheckConfigItem* item = rw.Items(i);
            std::unique_ptr<TCheckBase> rule = CheckFactory().CreateCheck(item->CheckType, item, child);
            if (IsExpressionItem(*item) != expressions) continue;
            rule->Execute(checkedData_.get(), onProgress_);
            ProcessPendingEvents();
            CallProgress(onProgress_, i + 1, n, item->Name);
        }
    };
    // The expressions read variables computed after the other rules' corrections.
    pass(false);
    ProcessPendingEvents();
    if (g_CalculatorManager) g_CalculatorManager->Calculate(child, checkedData_.get(), onProgress_);
    pass(true);
    checkedData_->SaveAll(onProgress_);
    checkedFingerprint_ = readFingerprint_;
}

bool TCheckManager::Revise(TYQDataBase* data, IChildD* child, const TCheckProgressEvent& onProgress) {
    onProgress_ = onProgress;
    const std::string copy = WorkFolder::Current().Path(WorkFile::CheckCopy);
    std::error_code ec;
    if (!fs::is_regular_file(copy, ec)) return false;
    // The corrections were computed from the project as the check read it: they are
    // written only into that very project. The grids' edits since the check are
    // saved into the tables first, so that an edit refuses the step and stays as the
    // user made it.
    if (child && !SaveGridsFirst(*child, onProgress_)) return false;
    if (data) {
        if (!checkedFingerprint_) throw TReviseRefused("检查没有完成，请重新检查后再修正");
        if (ProjectFingerprint(*data) != *checkedFingerprint_) throw TReviseRefused("工程已修改，请重新检查后再修正");
    }
    // The grids are refilled from the tables also when revising fails.
    try {
        std::unique_ptr<TYQDataBase> source = TYQDataBase::Create(copy);
        ProcessPendingEvents();
        CallProgress(onProgress_, 0, 1, "修正初始化...");
        source->LoadAll();
        ProcessPendingEvents();
        Trevise::Revise(data, source.get(), onProgress_);
    } catch (...) {
        if (child) child->LoadAll();
        throw;
    }
    if (child) child->LoadAll();
    CallProgress(onProgress_, 1, 1, "修正完成");
    return true;
}

}  // namespace tovk
