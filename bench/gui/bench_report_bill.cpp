// The unit-price composition report ("工程量清单单价组合表", the composition class)
// printed to a PDF, offscreen, against drawing its texts alone.
//
//   bench_report_bill [benchmark flags]
//
// The project: N = 5,000 and 4N = 20,000 bill items over the four bill parts (a
// division before every 20th item, about 5 %), each item followed by one norm with 3
// norm resources and 2 norm fees; the shipped template of the staged program folder.
//
// Baseline, measured in the same run:
//   BM_PlainText   the same prepared page items (texts, rectangles, fonts) drawn with
//                  QPainter::drawText into a PDF: no data sets, no layout
// Measured:
//   BM_Report      FillData, LayoutReport and the engine's printing of the pages into
//                  a PDF, each timed apart (fill_ms, layout_ms, render_ms)
//   BM_LoadAll     TYQDataBase::LoadAll of the same project's file (for comparison
//                  with FillData)
// Counters (goals): scaling_4x = Report at 4N / Report at N <= 5; render_ratio =
// Report / PlainText at 4N <= 2; pages and ms_per_page of the run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/globals.h"
#include "data/gui/fonts.h"
#include "reports/data/bill_reports.h"
#include "reports/engine/layout.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/report_template.h"

namespace {

using namespace tovk;
using Clock = std::chrono::steady_clock;

// Set in main before the benchmarks run. The project files and out.pdf are written here, and main
// deletes the whole directory at the end.
std::filesystem::path g_dir;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The project's data file with bills bill items, made once.
const std::string& ProjectFile(long bills) {
    // Maps the bill count to its finished file. References into a std::map stay valid when other
    // sizes are added, so callers may hold the returned string.
    static std::map<long, std::string> files;
    auto it = files.find(bills);
    if (it != files.end()) return it->second;
    const std::string file = (g_dir / ("bills" + std::to_string(bills) + ".dat")).string();
    {
        // The inner block closes the database before the path is cached or handed to a caller that
        // opens the file again.
        TYQDataBase db(file);
        TFBFXDataList* parts[] = {&db.JZGC(), &db.JDGC(), &db.JSGC(), &db.CSXM()};
        for (long i = 0; i < bills; ++i) {
            // Items go round the four lists by i % 4. As 20 is a multiple of 4, the division rows
            // made at i % 20 == 0 all land in the first list.
            TFBFXDataList& t = *parts[i % 4];
            // Appends a row with the shared fields set and returns it for the caller to finish.
            // Each returned reference is last used before the next row is added.
            auto row = [&](const char* type) -> TFBFXRecord& {
                TFBFXRecord& r = *t.Rec(t.Add());
                r.Type.set(type);
                r.OrdCode.set(std::to_string(t.Count()));
                // Ten fixed digits plus 10 to 99 make a 12-digit code that repeats every 90 items:
                // i = 0 and i = 90 both end in 10.
                r.Code.set("5001010010" + std::to_string(10 + i % 90));
                r.Unit.set("100m3");
                r.Quantity = 10 + i % 7;
                r.Rate = 12.5 + i % 11;
                r.Ratio = 1.5;
                return r;
            };
            if (i % 20 == 0) row("2").Name.set("分部工程" + std::to_string(i));
            TFBFXRecord& item = row("8");
            item.Name.set("土方开挖 清单项目 " + std::to_string(i));
            item.Total = 500 + i % 13;
            item.EquipmentTotal = 200;
            TFBFXRecord& norm = row("10");
            norm.Name.set("定额 " + std::to_string(i));
            norm.DEID = static_cast<int32_t>(1000 + i % 500);
            norm.Total = 300;
            norm.EquipmentTotal = i % 2 ? 50 : 0;
            // The norm is the last row added, so Count() - 1 is its index; this has to follow
            // row("10").
            TFBFXDataItem& n = *t.Items(t.Count() - 1);
            for (int k = 0; k < 3; ++k) {
                TDEHLRecord& h = *n.DEHL().Rec(n.DEHL().Add());
                h.Code.set("R" + std::to_string(k));
                h.Name.set(k == 0 ? "人工" : k == 1 ? "水泥" : "柴油");
                h.Unit.set("工时");
                h.Quantity = 1.25 * (k + 1);
                h.Price = 8.5;
            }
            for (int k = 0; k < 2; ++k) {
                TDEQFRecord& f = *n.DEQF().Rec(n.DEQF().Add());
                f.Name.set(k == 0 ? "其他直接费" : "间接费");
                f.Unit.set("%");
                f.Rate = 2.5 + k;
                f.Total = 7.5;
            }
        }
        db.SaveAll();
    }
    return files.emplace(bills, file).first->second;
}

// The caller owns the database. Reports are given only the raw pointer, so the owner is declared
// before them and outlives them.
std::unique_ptr<TYQDataBase> Load(long bills) {
    auto db = std::make_unique<TYQDataBase>(ProjectFile(bills));
    db->LoadAll();
    return db;
}

// Loaded on the first call and shared afterwards, so the template file is read once per process
// and not in each iteration.
const ReportTemplate& Template() {
    static const ReportTemplate tpl = ReportTemplate::Load(
        QString::fromStdString(std::string(TOVK_DIST_DIR) + "/投标报表/表3-08 工程量清单单价组合表.xrp"));
    return tpl;
}

// Has the signature the engine takes for making printers, but ignores the page setup. Both
// benchmarks print through it, so they share resolution and format, and each run overwrites the
// same out.pdf.
std::unique_ptr<QPrinter> PdfPrinter(const PageSetup&) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString((g_dir / "out.pdf").string()));
    return printer;
}

// Lets the engine run unattended: preview and design do nothing, and the printer question is
// answered yes without a dialog.
class NoUi : public ReportUi {
public:
    void Preview(const PreparedReport&, const std::function<bool()>&) override {}
    void Design(const DesignRequest&) override {}
    bool AskPrinter(QPrinter&) override { return true; }
};

// Mean seconds per iteration by bill count, kept so that a later benchmark can form a ratio with
// an earlier one.
std::map<long, double> g_report, g_plain;

void BM_Report(benchmark::State& state) {
    const long bills = state.range(0);
    auto db = Load(bills);
    NoUi ui;
    ReportEngine engine(ui, PdfPrinter);
    double fill = 0, layout = 0, render = 0;
    size_t pages = 0;
    for (auto _ : state) {
        // A new report for each iteration keeps filled data from carrying over. Its construction
        // and SetTemplate stay outside the timed steps.
        TGCLQDReport report;
        report.SetTemplate("", db.get());
        auto t0 = Clock::now();
        report.FillData();
        const double f = Since(t0);
        t0 = Clock::now();
        const PreparedReport prepared = LayoutReport(Template(), report);
        const double l = Since(t0);
        t0 = Clock::now();
        if (!engine.PrintPrepared(prepared, false)) state.SkipWithError("printing failed");
        const double r = Since(t0);
        // Only the three steps count as the iteration's time; the registration with UseManualTime
        // makes the library use this value.
        state.SetIterationTime(f + l + r);
        fill += f;
        layout += l;
        render += r;
        pages = prepared.pages.size();
    }
    const double n = static_cast<double>(state.iterations());
    g_report[bills] = (fill + layout + render) / n;
    state.counters["fill_ms"] = fill / n * 1e3;
    state.counters["layout_ms"] = layout / n * 1e3;
    state.counters["render_ms"] = render / n * 1e3;
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["ms_per_page"] = g_report[bills] * 1e3 / static_cast<double>(std::max<size_t>(pages, 1));
    // Needs the 5,000 run to have finished first. The count check leaves the counter out when a
    // filter skipped that run; indexing alone would insert a zero divisor.
    if (bills == 20000 && g_report.count(5000)) state.counters["scaling_4x"] = g_report[bills] / g_report[5000];
}

// The texts of the prepared pages as plain drawText calls: rectangle, font, text.
struct PlainItem {
    // In millimetres; the drawing loop converts it to tenths.
    QRectF rect;
    QFont font;
    QString text;
};

void BM_PlainText(benchmark::State& state) {
    const long bills = state.range(0);
    auto db = Load(bills);
    TGCLQDReport report;
    report.SetTemplate("", db.get());
    report.FillData();
    // Filling and layout happen once, before the loop, so the baseline's time holds only drawing
    // and PDF output.
    const PreparedReport prepared = LayoutReport(Template(), report);
    std::vector<std::vector<PlainItem>> pages;
    for (const PreparedPage& page : prepared.pages) {
        std::vector<PlainItem> items;
        for (const PreparedItem& item : page.items) {
            if (!item.text || !item.lines) continue;
            QStringList lines;
            for (int i = item.firstLine; i < item.firstLine + item.lineCount; ++i)
                lines << (*item.lines)[static_cast<size_t>(i)].text;
            items.push_back({item.rect, item.text->font(), lines.join('\n')});
        }
        pages.push_back(std::move(items));
    }
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::unique_ptr<QPrinter> printer = PdfPrinter(prepared.page);
        QPainter painter(printer.get());
        // There are 25.4 mm to the inch, so 1200 dots per inch give about 47.24 dots per mm.
        const double dotsPerMm = printer->resolution() / 25.4;
        for (size_t p = 0; p < pages.size(); ++p) {
            // The painter already starts on the first page, so a new one is needed only from the
            // second on.
            if (p > 0) printer->newPage();
            painter.save();
            // One unit becomes 0.1 mm: a 50 mm width is drawn as 500 units, about 2362 dots at
            // 1200 dpi. The save and restore around it stop the scale from multiplying from page
            // to page.
            painter.scale(dotsPerMm / 10, dotsPerMm / 10);
            for (const PlainItem& item : pages[p]) {
                painter.setFont(item.font);
                const QRectF r(item.rect.x() * 10, item.rect.y() * 10, item.rect.width() * 10, item.rect.height() * 10);
                painter.drawText(r, Qt::TextWordWrap, item.text);
            }
            painter.restore();
        }
        // Ending the painter completes the PDF, so it must come before the time is read.
        painter.end();
        const double s = Since(t0);
        state.SetIterationTime(s);
        total += s;
    }
    g_plain[bills] = total / static_cast<double>(state.iterations());
    // Present only when BM_Report has already run at this size.
    if (g_report.count(bills)) state.counters["render_ratio"] = g_report[bills] / g_plain[bills];
}

void BM_LoadAll(benchmark::State& state) {
    // Fetched before the loop so that creating the file is never timed. Opening and loading are
    // timed, closing is not.
    const std::string& file = ProjectFile(state.range(0));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        TYQDataBase db(file);
        db.LoadAll();
        state.SetIterationTime(Since(t0));
    }
}

// Benchmarks run in the order registered, and the ratios rely on it: 5,000 before 20,000 for
// scaling_4x, and BM_Report before BM_PlainText for render_ratio.
BENCHMARK(BM_Report)->Arg(5000)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAll)->Arg(5000)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when QApplication is constructed, so this comes first. A value set by
    // the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. The process id keeps runs at the same time out of each
    // other's files.
    g_dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("tovk-bench-report-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_dir);
    g_AppPath = g_dir.string() + "/";
    g_TempPath = g_AppPath;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_dir);
    return 0;
}
