// The check window and the evaluation-items dialog at scale (Qt, offscreen).
//
//   bench_check_window [benchmark flags]
//
//   BM_FindingTree  the finding tree built from N and 4N findings spread over every
//                   module (N = 12,500), then the filter switched to one item and
//                   back to all; tree_scaling_4x = time(4N) / time(N), goal <= 5
//   BM_Evaluate     the evaluation dialog made and confirmed on the real project
//                   window over N and 4N bill rows (N = 2,500; half of them main-item
//                   kinds), every row marked through the window's marks;
//                   evaluate_scaling_4x = time(4N) / time(N), goal <= 5
//   BM_Handler      the calculation check of a project of 12,500 bill rows with the
//                   shipped rule file and the shared progress window shown: with the
//                   window's progress handler against the same run with an empty
//                   handler; handler_overhead = time(window) / time(empty), goal
//                   <= 1.2
// Times in ms are the best of the iterations.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "checking/check_intf.h"
#include "checking/ui/check_window.h"
#include "checking/ui/set_evaluate.h"
#include "data/base/gbk.h"
#include "data/base/number.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/gui/qtuserinteraction.h"
#include "shell/document/childform.h"
#include "tests/support/fake_child.h"
#include "tests/support/project_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace tovk;
using namespace tovk::testing;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
void Best(double& best, double v) { best = best == 0 ? v : std::min(best, v); }

const char* const kModules[] = {"JBXX", "FLSZ", "GCHZ", "QTXM", "LXGZ", "JZBF", "JDBF", "JSBF",
                                "LSBF", "ZYCL", "RCJHZ", "JGCL", "JGJX", "HNTSJPHB", "SGJXTB"};
constexpr int kItems = 20;

// A program folder with a rule file of kItems items (T0..) for the tender side.
struct Folder {
    TempDir dir;
    Folder() {
        InitApplicationPaths(dir.path().string());
        g_SetInfo.TenderSide = true;
        std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Config>";
        for (int i = 0; i < kItems; ++i)
            xml += "<Item CheckType=\"T" + FormatInt(i) + "\" Name=\"检查" + FormatInt(i) + "\" MustRepear=\"1\"/>";
        xml += "</Config>";
        fs::create_directories(dir / "Rule/招标");
        WriteBytes(dir / "Rule/招标/CheckConfig.XML", Utf8ToGbk(xml));
    }
};

double TreeMs(int findings) {
    Folder folder;
    FakeChild child;
    ShowCheckWindow(&child, nullptr, 0);
    TfrmCheckResult& w = *g_CheckWindow;
    for (int i = 0; i < findings; ++i)
        g_CheckManager->AddResult(kModules[i % 15],
                                  new TCheckResult("{00000000-0000-0000-0000-000000000000}", "T" + FormatInt(i % kItems),
                                                   i + 1, "C" + FormatInt(i), "名称", "1", "2", true));
    const auto start = Clock::now();
    w.BuildFindingTree();
    w.cbb->setCurrentIndex(1);
    w.cbb->setCurrentIndex(0);
    const double ms = Ms(Clock::now() - start);
    delete g_CheckWindow.data();
    g_CheckManager->GetResults().clear();
    return ms;
}

void BM_FindingTree(benchmark::State& state) {
    double n = 0, n4 = 0;
    for (auto _ : state) {
        Best(n, TreeMs(12500));
        Best(n4, TreeMs(50000));
    }
    state.counters["N_ms"] = n;
    state.counters["4N_ms"] = n4;
    state.counters["tree_scaling_4x"] = n4 / n;
}

// A project window over bill rows in the four parts: per group a division, a bill
// item of kind 8, 9, "清" or "08", and two norms.
struct Window {
    TempDir dir;
    std::unique_ptr<TfrmChild> child;
    explicit Window(int rows) {
        InitApplicationPaths(dir.path().string());
        fs::copy_file(fs::path(TOVK_DIST_DIR) / "GridColumns.ini", dir / "GridColumns.ini");
        const std::string file = (dir / "ATemp.dat").string();
        {
            TYQDataBase db(file);
            db.LoadAll();
            const char* kinds[] = {"8", "9", "清", "08"};
            uint32_t n = 1;
            for (int i = 0; i < rows; i += 4) {
                TFBFXDataList& t = *BillTables(db)[static_cast<size_t>((i / 4) % 4)];
                AddBill(t, n++, "2", 11);
                AddBill(t, n++, kinds[(i / 4) % 4], 11)->Quantity = 3;
                AddBill(t, n++, "10", 11);
                AddBill(t, n++, "10", 11);
            }
            db.SaveAll();
        }
        child = std::make_unique<TfrmChild>();
        child->InitData(file);
        child->ApplyLayout();
        child->LoadAll();
    }
};

double EvaluateMs(Window& w) {
    const auto start = Clock::now();
    TfrmSetEvaluate d(w.child->Data(), w.child.get());
    d.btnOkClick();
    return Ms(Clock::now() - start);
}

void BM_Evaluate(benchmark::State& state) {
    Window small(2500), large(10000);
    double n = 0, n4 = 0;
    for (auto _ : state) {
        Best(n, EvaluateMs(small));
        Best(n4, EvaluateMs(large));
    }
    state.counters["N_ms"] = n;
    state.counters["4N_ms"] = n4;
    state.counters["evaluate_scaling_4x"] = n4 / n;
}

// The calculation check of a clean project with the bidding side's shipped rules.
struct CheckProject {
    TempDir dir;
    std::unique_ptr<FakeChild> child;
    CheckProject() {
        fs::copy(fs::path(TOVK_DIST_DIR) / "Rule", dir / "Rule", fs::copy_options::recursive);
        Enter();
        child = std::make_unique<FakeChild>();
        child->InitData("");
        ProjectBuilder b(*child->Data());
        uint32_t code = 0;
        for (TFBFXDataList* t : BillTables(*child->Data())) {
            b.Bill(*t, {.type = "1", .code = FormatInt(++code), .name = "部分", .unit = "元"});
            for (int i = 0; i < 12500 / 4; ++i)
                b.Bill(*t, {.type = "8", .code = FormatInt(500000000000 + ++code), .name = "清单", .unit = "m3",
                            .quantity = 10, .rate = 32, .total = 320});
        }
    }
    void Enter() {
        InitApplicationPaths(dir.path().string());
        g_SetInfo.TenderSide = false;
    }
    double Run(TfrmCheckResult* w) {
        Enter();
        const auto start = Clock::now();
        if (w) {
            w->StartProgress("检查开始...");
            g_CheckManager->Check(0, nullptr, child.get(), w->ProgressHandler());
            w->FlushProgress();
        } else {
            ShowProgress("检查开始...", 100);
            g_CheckManager->Check(0, nullptr, child.get(), [](int, int, const std::string&) {});
        }
        return Ms(Clock::now() - start);
    }
};

void BM_Handler(benchmark::State& state) {
    CheckProject project;
    QtUserInteraction ui;
    IUserInteraction* previous = SetUserInteraction(&ui);
    TfrmCheckResult w;
    double with = 0, without = 0;
    for (auto _ : state) {
        Best(without, project.Run(nullptr));
        Best(with, project.Run(&w));
    }
    SetUserInteraction(previous);
    state.counters["empty_ms"] = without;
    state.counters["window_ms"] = with;
    state.counters["handler_overhead"] = with / without;
}

BENCHMARK(BM_FindingTree)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Handler)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    InitCheckManagers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeCheckManagers();
    return 0;
}
