// The calculation check with the bidding side's shipped rule file, over generated
// projects of N and 4N bill rows (N = 12,500), against a baseline measured in the same
// run: the same check with an empty rule file (<Config/>), which only saves, copies,
// loads and saves the project.
//
// Counters (times in ms, the best of the iterations):
//   BM_Check        scaling_4x = time(4N) / time(N)  (goal <= 5), vs_baseline_4N =
//                   time(4N) / baseline(4N), and the times themselves
//   BM_CheckPhases  the phases of one run at N and at 4N, from its progress reports
//   BM_WorstCase    every bill item fails three rules; scaling and findings at 4N
//   BM_DuplicateCodes  the bill-code duplicate rule alone, all codes distinct and all
//                   equal; scaling of each
//   BM_ConfigItems  the configuration reader's items: N and 4N (N = 50,000) distinct
//                   keys added, then each again in other letter case (merged into the
//                   first); items_4N_ms, scaling_4x (a scan of the list per item
//                   makes it 16 or more) and vs_baseline_4N against making the same
//                   items without the reader (a scan makes it grow with N)
//   BM_Revise       the revise step over the findings of the worst case, each
//                   iteration on a freshly broken and checked project: the whole step
//                   (N_ms, 4N_ms, scaling_4x) and its copying of rows alone (copy_*);
//                   an iteration that does not revise every bill item fails
//   BM_CheckCopy    the check's working copy of the data file of a project of 20,000
//                   bill items (the grid benchmark's project, about 190 MB), made as
//                   the check makes it, without a flush (plain_ms), and flushed to
//                   disk before it replaces the old copy (flushed_ms); each after a
//                   sync; flushed_vs_plain = flushed_ms / plain_ms
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_data.h"
#include "checking/check_base.h"
#include "checking/check_config.h"
#include "checking/check_intf.h"
#include "checking/revise.h"
#include "data/base/atomic_file.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/memory_tuning.h"
#include "data/base/number.h"
#include "tests/support/fake_child.h"
#include "tests/support/project_builder.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kN = 12500;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// rows bill rows over the four parts: per part a root, then groups of one division
// and three bill items with two norms each (10% 部, 30% 清, 60% 定); every norm has
// three norm fees and three resources. The totals agree unless broken is set, in
// which case every bill item has a wrong unit price, total and equipment price.
void Generate(TYQDataBase& db, int rows, bool broken) {
    ProjectBuilder b(db);
    b.Setting({.rateId = 1, .taxes = 3, .profit = 7, .overhead = 5, .fees = -1, .measuresUpper = 4, .measuresLower = 2});
    const std::vector<FeeRow> fees = {{"税金", 3, ""}, {"利润", 7, ""}, {"管理费", 5, ""}};
    const std::vector<ResourceRow> resources = {{"R1", "人工", 1, 5}, {"R2", "水泥", 2, 2}, {"R3", "机械", 1, 1}};
    const char* gchz[] = {"YSST_JZBF_HJ", "YSST_JDBF_HJ", "YSST_JSBF_HJ", "YSST_LSBF_HJ"};
    const int groups = rows / 4 / 10;
    double grand = 0;
    int code = 0;
    for (int p = 0; p < 4; ++p) {
        TFBFXDataList& t = *BillTables(db)[static_cast<size_t>(p)];
        const double partTotal = groups * 960.0;
        b.Bill(t, {.type = "1", .code = FormatInt(p + 1), .name = "部分", .unit = "元", .total = partTotal});
        for (int g = 0; g < groups; ++g) {
            b.Bill(t, {.type = "2", .code = FormatInt(g + 1), .name = "分部" + FormatInt(g), .unit = "元", .total = 960});
            for (int k = 0; k < 3; ++k) {
                const std::string c = FormatInt(500000000000 + ++code);
                b.Bill(t, {.type = "8", .code = c, .name = "清单", .unit = "m3", .fomulas = "10", .quantity = 10,
                           .rate = broken ? 33.0 : 32.0, .total = broken ? 0.0 : 320.0,
                           .equipmentRate = broken ? 5.0 : 0.0});
                for (int d = 0; d < 2; ++d) {
                    std::string normCode = c;
                    normCode.append(1, '-').append(FormatInt(d));
                    b.Bill(t, {.type = "10", .code = normCode, .name = "定额", .unit = "m3", .ratio = 1,
                               .quantity = 1, .rate = 16, .total = 16, .labor = 10, .material = 5, .taxes = 1,
                               .rateClass = 1, .feeRows = fees, .resources = resources});
                }
            }
        }
        b.Summary(db.GCHZ(), {gchz[p], "部分", partTotal});
        grand += partTotal;
    }
    b.Summary(db.GCHZ(), {"YSST_GCHZ_HJ", "总计", grand, 0});
}

// One program folder with a generated open project.
struct Program {
    TempDir dir;
    std::unique_ptr<FakeChild> child;

    Program(int rows, bool broken) {
        fs::copy(fs::path(TOVK_DIST_DIR) / "Rule", dir / "Rule", fs::copy_options::recursive);
        fs::create_directories(dir / "RuleSpecial" / "投标");
        WriteBytes(dir / "RuleSpecial" / "投标" / "CheckConfig.XML", "<?xml version=\"1.0\" encoding=\"gb2312\"?><Config/>");
        Enter();
        child = std::make_unique<FakeChild>();
        child->InitData("");
        Generate(*child->Data(), rows, broken);
    }
    void Enter() {
        InitApplicationPaths(dir.path().string());
        g_SetInfo.TenderSide = false;
    }
    // Kind 0 runs the shipped rule file, kind 1 the empty one.
    double Check(int kind, const TCheckProgressEvent& progress = {}) {
        Enter();
        const auto start = Clock::now();
        if (!g_CheckManager->Check(kind, nullptr, child.get(), progress)) throw std::runtime_error("check failed");
        return Ms(Clock::now() - start);
    }
};

Program& Project(int rows, bool broken) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Program>> programs;
    auto& p = programs[{rows, broken}];
    if (!p) p = std::make_unique<Program>(rows, broken);
    return *p;
}

void Best(double& best, double v) { best = best == 0 ? v : std::min(best, v); }

void BM_Check(benchmark::State& state) {
    InitCheckManagers();
    Program& small = Project(kN, false);
    Program& large = Project(4 * kN, false);
    double n = 0, n4 = 0, base4 = 0;
    for (auto _ : state) {
        const double a = small.Check(0), b = large.Check(0), c = large.Check(1);
        Best(n, a);
        Best(n4, b);
        Best(base4, c);
        state.SetIterationTime((a + b + c) / 1000);
    }
    state.counters["N_ms"] = n;
    state.counters["4N_ms"] = n4;
    state.counters["baseline_4N_ms"] = base4;
    state.counters["scaling_4x"] = n4 / n;
    state.counters["vs_baseline_4N"] = n4 / base4;
    state.counters["findings_4N"] = static_cast<double>(g_CheckManager->GetResults().size());
}
BENCHMARK(BM_Check)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CheckPhases(benchmark::State& state) {
    InitCheckManagers();
    const int rows = static_cast<int>(state.range(0)) * kN;
    Program& large = Project(rows, false);
    std::map<std::string, double> phases;
    for (auto _ : state) {
        // Phase boundaries from the progress reports of the run: the start-up steps,
        // the end of each rule (its Name), the calculators, the final save.
        std::string phase = "start";
        Clock::time_point last = Clock::now();
        int items = -1;
        auto boundary = [&](const std::string& next) {
            const Clock::time_point now = Clock::now();
            double& slot = phases[phase + "_ms"];
            const double ms = Ms(now - last);
            slot = slot == 0 ? ms : std::min(slot, ms);
            phase = next;
            last = now;
        };
        const double total = large.Check(0, [&](int pos, int max, const std::string& text) {
            if (text == "检查初始化...") {
                static const char* const kSteps[] = {"config", "load", "open", "copy", "save"};
                if (max >= 0 && max <= 4) boundary(kSteps[max]);
                else if (pos == 0 && max > 5) {
                    items = max;
                    boundary("between rules");
                }
            } else if (text == "计算初始化...") {
                if (pos == 0) boundary("calculate");
            } else if (text == "模块计算中...") {
                if (pos == max) boundary("between rules");
            } else if (text.rfind("正在保存", 0) == 0) {
                if (phase != "save" && phase != "final save") boundary("final save");
            } else if (max == items && pos > 0) {
                phase = "rule " + text;  // the rule that just ended
                boundary("between rules");
            }
        });
        boundary("end");
        state.SetIterationTime(total / 1000);
    }
    for (const auto& [name, ms] : phases) state.counters[name] = ms;
}
BENCHMARK(BM_CheckPhases)->Arg(1)->Arg(4)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_WorstCase(benchmark::State& state) {
    InitCheckManagers();
    Program& small = Project(kN, true);
    Program& large = Project(4 * kN, true);
    double n = 0, n4 = 0;
    for (auto _ : state) {
        const double a = small.Check(0), b = large.Check(0);
        Best(n, a);
        Best(n4, b);
        state.SetIterationTime((a + b) / 1000);
    }
    state.counters["N_ms"] = n;
    state.counters["4N_ms"] = n4;
    state.counters["scaling_4x"] = n4 / n;
    state.counters["findings_4N"] = static_cast<double>(g_CheckManager->GetResults().size());
}
BENCHMARK(BM_WorstCase)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The duplicate rule alone over bill tables whose codes are all distinct or all equal.
void BM_DuplicateCodes(benchmark::State& state) {
    InitCheckManagers();
    TempDir dir;
    auto time = [&](int rows, bool equal) {
        std::string file = equal ? "equal" : "distinct";
        file.append(FormatInt(rows)).append(".dat");
        auto db = TYQDataBase::Create((dir / file).string());
        ProjectBuilder b(*db);
        for (int i = 0; i < rows; ++i)
            b.Bill(*BillTables(*db)[static_cast<size_t>(i % 4)],
                   {.type = "8", .code = equal ? "500101001001" : FormatInt(500000000000 + i), .name = "清单"});
        TCheckConfigItem item("FBFXQDBMCF", "清单编码重复", "", "清单编码重复检查", false);
        g_CheckManager->GetResults().clear();
        const auto start = Clock::now();
        CheckFactory().CreateCheck("FBFXQDBMCF", &item, nullptr)->Execute(db.get(), {});
        const double ms = Ms(Clock::now() - start);
        g_CheckManager->GetResults().clear();
        return ms;
    };
    double d1 = 0, d4 = 0, e1 = 0, e4 = 0;
    for (auto _ : state) {
        const double a = time(3 * kN / 10, false), b = time(3 * 4 * kN / 10, false);
        const double c = time(3 * kN / 10, true), d = time(3 * 4 * kN / 10, true);
        Best(d1, a);
        Best(d4, b);
        Best(e1, c);
        Best(e4, d);
        state.SetIterationTime((a + b + c + d) / 1000);
    }
    state.counters["distinct_4N_ms"] = d4;
    state.counters["distinct_scaling_4x"] = d4 / d1;
    state.counters["equal_4N_ms"] = e4;
    state.counters["equal_scaling_4x"] = e4 / e1;
}
BENCHMARK(BM_DuplicateCodes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Items added to a configuration reader one by one: distinct keys, then each key again
// in lower case, which merges into the item listed first. The baseline makes the same
// items without the reader.
void BM_ConfigItems(benchmark::State& state) {
    auto keys = [](int items, bool lower) {
        std::vector<std::string> out;
        out.reserve(static_cast<size_t>(items));
        for (int i = 0; i < items; ++i) out.push_back((lower ? "check" : "CHECK") + FormatInt(i));
        return out;
    };
    auto time = [&](int items) {
        const std::vector<std::string> upper = keys(items, false), lower = keys(items, true);
        TCheckRW rw;
        const auto start = Clock::now();
        for (const std::string& key : upper) rw.AddItem(key, "描述", "", "名称", true);
        for (const std::string& key : lower) rw.AddItem(key, "描述二", "", "名称二", false);
        const double ms = Ms(Clock::now() - start);
        if (rw.Count() != items || rw.Items(items - 1)->Name != "名称二")
            throw std::runtime_error("items were not merged");
        return ms;
    };
    auto baseline = [&](int items) {
        const std::vector<std::string> upper = keys(items, false);
        std::vector<std::unique_ptr<TCheckConfigItem>> made;
        const auto start = Clock::now();
        for (const std::string& key : upper)
            made.push_back(std::make_unique<TCheckConfigItem>(key, "描述", "", "名称", true));
        for (auto& item : made) item->Name = "名称二";
        return Ms(Clock::now() - start);
    };
    constexpr int kItems = 50000;
    double t1 = 0, t4 = 0, b4 = 0;
    for (auto _ : state) {
        const double a = time(kItems), b = time(4 * kItems), c = baseline(4 * kItems);
        Best(t1, a);
        Best(t4, b);
        Best(b4, c);
        state.SetIterationTime((a + b) / 1000);
    }
    state.counters["items_4N_ms"] = t4;
    state.counters["scaling_4x"] = t4 / t1;
    state.counters["vs_baseline_4N"] = t4 / b4;
}
BENCHMARK(BM_ConfigItems)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The revise step over the findings of the worst case. Revising corrects the project,
// so every iteration starts from a freshly generated broken project and a fresh check
// of it (its findings and checked copy), made outside the timed sections. Two times
// are taken: the whole step, TCheckManager::Revise (loading the checked copy from its
// file, then copying the rows), and its copying alone, Trevise::Revise, on a second
// broken target loaded from the project's data file, which the check saved before it
// ran.
constexpr const char* kRevisedTables[] = {"JZGC", "JDGC", "JSGC", "CSXM", "GCHZ", "QTXM", "LXXM"};

// A fingerprint of every row of the tables the revise step writes to.
std::vector<size_t> RowPrints(TYQDataBase& db) {
    std::vector<size_t> prints;
    for (const char* code : kRevisedTables) {
        TDataList* t = db.Table(code);
        for (int32_t i = 0; t && i < t->Count(); ++i) {
            const TDataItem& item = *t->Item(i);
            prints.push_back(std::hash<std::string_view>{}(
                {reinterpret_cast<const char*>(item.Data()), static_cast<size_t>(item.RecordSize())}));
        }
    }
    return prints;
}

// Times revise(target) and counts the rows of target it changed.
template <class Revise>
std::pair<double, int> TimeRevised(TYQDataBase& target, Revise revise) {
    const std::vector<size_t> before = RowPrints(target);
    const auto start = Clock::now();
    revise();
    const double ms = Ms(Clock::now() - start);
    const std::vector<size_t> after = RowPrints(target);
    if (after.size() != before.size()) throw std::runtime_error("revise changed the number of rows");
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    return {ms, changed};
}

// Every bill item of a broken project is wrong, and only those.
int BillItems(int rows) { return 4 * 3 * (rows / 4 / 10); }

struct ReviseRun {
    double stepMs = 0, copyMs = 0, findings = 0;
    int revised = 0;
};

ReviseRun TimeRevise(int rows) {
    Program p(rows, true);
    p.Check(0);
    p.Enter();
    ReviseRun run;
    run.findings = static_cast<double>(g_CheckManager->GetResults().size());
    auto expect = [&](int revised, const char* what) {
        if (revised != BillItems(rows))
            throw std::runtime_error(std::string(what) + " revised " + FormatInt(revised) + " rows, not the " +
                                     FormatInt(BillItems(rows)) + " bill items of " + FormatInt(rows) + " rows");
    };

    auto target = TYQDataBase::Create(g_TempPath + "ATemp.dat");
    target->LoadAll();
    const auto [copyMs, copied] = TimeRevised(*target, [&] {
        Trevise::Revise(target.get(), g_CheckManager->GetCheckedData(), {});
    });
    expect(copied, "Trevise::Revise");
    target.reset();

    const auto [stepMs, revised] = TimeRevised(*p.child->Data(), [&] {
        if (!g_CheckManager->Revise(p.child->Data(), p.child.get(), {})) throw std::runtime_error("revise failed");
    });
    expect(revised, "TCheckManager::Revise");
    run.stepMs = stepMs;
    run.copyMs = copyMs;
    run.revised = revised;
    return run;
}

void BM_Revise(benchmark::State& state) {
    InitCheckManagers();
    double n = 0, n4 = 0, copyN = 0, copy4N = 0;
    ReviseRun lastN, last4N;
    for (auto _ : state) {
        ReviseRun small, large;
        try {
            small = TimeRevise(kN);
            large = TimeRevise(4 * kN);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        Best(n, small.stepMs);
        Best(n4, large.stepMs);
        Best(copyN, small.copyMs);
        Best(copy4N, large.copyMs);
        lastN = small;
        last4N = large;
        state.SetIterationTime((small.stepMs + large.stepMs) / 1000);
    }
    state.counters["N_ms"] = n;
    state.counters["4N_ms"] = n4;
    state.counters["scaling_4x"] = n == 0 ? 0 : n4 / n;
    state.counters["copy_N_ms"] = copyN;
    state.counters["copy_4N_ms"] = copy4N;
    state.counters["copy_scaling_4x"] = copyN == 0 ? 0 : copy4N / copyN;
    state.counters["findings_N"] = lastN.findings;
    state.counters["findings_4N"] = last4N.findings;
    state.counters["revised_N"] = lastN.revised;
    state.counters["revised_4N"] = last4N.revised;
}
BENCHMARK(BM_Revise)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CheckCopy(benchmark::State& state) {
    TempDir dir;
    const fs::path source = dir / "ATemp.dat", copy = dir / "ATemp1.dat";
    {
        TYQDataBase db(source.string());
        tovk::bench::Generate(db, {20000, 2, 3, 40816});
        db.SaveAll();
    }
    auto copied = [&](bool flush) {
        ::sync();
        const auto start = Clock::now();
        if (!CopyFileAtomic(source, copy, nullptr, flush)) throw std::runtime_error("copy failed");
        return Ms(Clock::now() - start);
    };
    double flushed = 0, plain = 0;
    for (auto _ : state) {
        const double a = copied(true), b = copied(false);
        Best(flushed, a);
        Best(plain, b);
        state.SetIterationTime((a + b) / 1000);
    }
    state.counters["flushed_ms"] = flushed;
    state.counters["plain_ms"] = plain;
    state.counters["flushed_vs_plain"] = flushed / plain;
    state.counters["file_mb"] = static_cast<double>(fs::file_size(source)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CheckCopy)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    TuneAllocatorForLargeProjects();  // as the program does at start-up
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
