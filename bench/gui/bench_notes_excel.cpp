// Reading an Excel workbook into the import dialog's sample texts, against what any
// reader must do at least; and saving and loading a grid template.
//
//   bench_notes_excel [benchmark flags]
//
// The workbook: 20,000 rows x 34 columns written in the run with libxlsxwriter,
// half shared strings, half numbers.
// Baseline, measured in the same run:
//   inflating the sheet and shared-strings parts and parsing both with pugixml.
// Measured:
//   OpenWorkbook + ReadSheet of the first sheet (34 columns).
// Counters (goal): xlsx_read_ratio = read / baseline <= 1.5.
// BM_Template: SaveGridTemplate and LoadGridTemplate of a grid of 5,000 rows with 12
// columns of text, Int32 and Double cells; counters template_save_ms,
// template_load_ms and template_mb (reported, no goal).
// The RTF layer has its own benchmark, bench_rtf.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/base/zip_reader.h"
#include "data/grid_store.h"
#include "data/grid_template.h"
#include "shell/excel/workbook/workbook.h"

namespace {

using namespace tovk;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kRows = 20000;
constexpr uint32_t kColumns = 34;

const std::filesystem::path& Workbook() {
    static const std::filesystem::path file = [] {
        const auto path = std::filesystem::temp_directory_path() / ("bench_notes_excel_" + std::to_string(getpid()) + ".xlsx");
        XlsxWriter w(path, "清单", false);  // shared strings, as spreadsheet programs write them
        for (uint32_t r = 0; r < kRows; ++r)
            for (uint32_t c = 0; c < kColumns; ++c) {
                if (c % 2 == 0)
                    w.Text(r, c, "项目" + std::to_string((r * 7 + c) % 5000) + " 名称");
                else
                    w.Number(r, c, r * 1.25 + c);
            }
        std::string error;
        if (!w.Finish(&error)) std::fprintf(stderr, "workbook: %s\n", error.c_str());
        return path;
    }();
    return file;
}

double Baseline() {
    const auto start = Clock::now();
    ZipReader zip(kStandardZipSignatures);
    zip.Open(Workbook());
    for (const ZipEntry& e : zip.Entries()) {
        if (e.name != "xl/worksheets/sheet1.xml" && e.name != "xl/sharedStrings.xml") continue;
        std::string xml;
        zip.Read(e, xml);
        pugi::xml_document doc;
        doc.load_buffer_inplace(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
        benchmark::DoNotOptimize(doc.first_child());
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Read(uint32_t& rows) {
    const auto start = Clock::now();
    auto book = OpenWorkbook(Workbook());
    SheetData sheet;
    if (book) book->ReadSheet(0, kColumns, sheet);
    rows = sheet.rows;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_XlsxRead(benchmark::State& state) {
    Workbook();
    double base = 0, ours = 0;
    uint32_t rows = 0;
    for (auto _ : state) {
        base += Baseline();
        ours += Read(rows);
    }
    if (rows != kRows) state.SkipWithError("the sheet did not read back whole");
    state.counters["xlsx_read_ratio"] = ours / base;
    state.counters["baseline_ms"] = base * 1000 / static_cast<double>(state.iterations());
    state.counters["read_ms"] = ours * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_XlsxRead)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Template(benchmark::State& state) {
    GridStore grid("DataViewflsz");
    for (int c = 0; c < 12; ++c) grid.AddColumn(GridColumn{.name = "Column" + std::to_string(c)});
    for (int r = 0; r < 5000; ++r) {
        const TreeNode row = grid.AppendRow();
        for (int c = 0; c < 12; ++c) {
            if (c % 3 == 0) grid.SetCell(row, c, std::string("费率 名称 ") + std::to_string(r));
            else if (c % 3 == 1) grid.SetCell(row, c, static_cast<int32_t>(r * c));
            else grid.SetCell(row, c, r / 7.0 + c);
        }
    }
    double save = 0, load = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const std::string text = SaveGridTemplate(grid);
        auto t1 = Clock::now();
        GridStore back("DataViewflsz");
        for (int c = 0; c < 12; ++c) back.AddColumn(GridColumn{.name = "Column" + std::to_string(c)});
        if (!LoadGridTemplate(text, back) || back.RowCount() != 5000) state.SkipWithError("template did not load");
        auto t2 = Clock::now();
        save += std::chrono::duration<double>(t1 - t0).count();
        load += std::chrono::duration<double>(t2 - t1).count();
        bytes = text.size();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["template_save_ms"] = save * 1000 / n;
    state.counters["template_load_ms"] = load * 1000 / n;
    state.counters["template_mb"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_Template)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove(Workbook(), ec);
    return 0;
}
