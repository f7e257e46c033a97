// Loading a project into the project window's grids and saving it back, against
// what any grid must do at least: the database's own load and save, and turning
// every shown field into its text and back.
//
//   bench_grids [benchmark flags]
//
// The project: 20,000 bill items over the four bill parts (5,000 for the scaling
// run), each with 3 norm resources and 2 norm fees, about 2,000 resource rows and
// the other tables in proportion (the data-file benchmark's generator).
//
// Baselines, measured in the same run:
//   BM_CoreLoad     a new database on the file + LoadAll
//   BM_FormatCells  every bound field of every row of the top-level grids turned into
//                   its shown text once (the project's number formatter), into a
//                   preallocated vector
//   BM_CoreSave     SaveAll of the loaded database
//   BM_ParseCells   the same texts parsed back into their fields
// Measured:
//   BM_GridLoad     InitData (database + LoadAll + the 28 controls) and LoadAll of
//                   the window, with the models attached to their views, the first
//                   bill row of each part focused (its norm rows shown) and each bill
//                   grid's first screen rendered into an image
//   BM_GridSave     the window's SaveAll (every grid into its table, then the file)
//   BM_ApplyLayout  the window's ApplyLayout over the loaded grids
//   BM_DeleteAll    DeleteAll of a building-works grid of 5,000 and 20,000 rows
//   BM_ProjectOpen  opening the project file as Open does, but for the password
//                   prompt: the copy into the work folder, the unpacking into an
//                   emptied Temp while the window is made (UnpackMakingWindow), the
//                   attributes read, the window filled with the opened project
//                   (NewOrOpenProject) and its first screens rendered
//   BM_ProjectSave  saving it as Save does: SaveProject (the grids into the data
//                   file, the notes, fee choices and attributes, packed into
//                   ATemp.vip) and the archive copied over the project file; the
//                   data file's pieces that did not change since the save before
//                   are taken from it
//   BM_ProjectSaveShifted  the same with a row put in or taken out at the top of
//                   the building works before each save, so that no piece can be
//                   taken from the save before (shifted_save_vs_grid_save, no goal)
//   BM_PasteBlock   a block of 2,000 and 8,000 rows of eight cells (code, kind, name,
//                   two lines of features, unit, 系数, 计算公式, quantity), as a
//                   spreadsheet copies it, pasted on the first row of a shown
//                   building-works grid of one row: every cell through its field's
//                   entry, the rows below added as 增加 adds them
//   BM_BlockLoad    (its baseline) the same rows loaded into the same grid from its
//                   table (LoadToGrid)
// Counters (goals): load_ratio = GridLoad / (CoreLoad + FormatCells) <= 2,
// save_ratio = GridSave / (ParseCells + CoreSave) <= 2, load_scaling_4x and
// save_scaling_4x = time at 20,000 / time at 5,000 bill rows <= 4.5; peak_rss_mb and
// file_mb of the process after the 20,000-row load; grid_part_scaling_4x: the same
// scaling of the save less the database's save (for comparison); open_vs_grid_load
// <= 2.0 and save_vs_grid_save <= 1.6: the project file's open and save against the
// grid load and save alone, the share of the archive, the notes and the window;
// paste_vs_load = PasteBlock / BlockLoad (no goal) and paste_scaling_4x = PasteBlock
// at 8,000 / at 2,000 rows <= 4.5.
//
// Rules: the window's load, open and save run at least 2 s each, after one untimed
// run (the file, the code and the data file's spare as later runs find them); each
// open starts from an empty work folder (the program empties it when a project
// closes), each save, the database's own (BM_CoreSave) too, from a disk with the
// previous save written out (sync before it, untimed), as a user's save a while
// after the last one.
//
// The allocator is set up as the program sets it up at start-up, through the same
// function (TuneAllocatorForLargeProjects, data/memory_tuning.h).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/samples.h"
#include "data/archive.h"
#include "data/attrfile.h"
#include "data/base/atomic_file.h"
#include "data/base/gbk.h"
#include "data/base/number.h"
#include "data/database.h"
#include "data/fielddefs.h"
#include "data/globals.h"
#include "data/memory_tuning.h"
#include "data/routines.h"
#include "data/work_folder.h"
#include "shell/document/childform.h"
#include "shell/project/project_life.h"
#include "shell/document/grid_view.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/project_builder.h"

namespace {

using namespace tovk;
using Clock = std::chrono::steady_clock;

std::filesystem::path g_dir;

// The data file of a project with the given number of bill items, made once.
const std::string& ProjectFile(long bills) {
    static std::map<long, std::string> files;
    auto it = files.find(bills);
    if (it != files.end()) return it->second;
    const std::string file = (g_dir / ("bills" + std::to_string(bills) + ".dat")).string();
    {
        TYQDataBase db(file);
        // About 2,000 resource rows (4,900 per 100,000 of otherBase) at 20,000 bills.
        tovk::bench::Generate(db, {bills, 2, 3, bills * 40816 / 20000});
        db.SaveAll();
    }
    return files.emplace(bills, file).first->second;
}

// Per-iteration seconds of the measured runs, by name/bills.
std::map<std::string, std::vector<tovk::bench::Sample>> g_samples;

double Record(const std::string& name, const benchmark::State& state, double seconds) {
    return tovk::bench::Record(g_samples[name], state, seconds);
}
double Seconds(const std::string& name) {
    auto it = g_samples.find(name);
    return it == g_samples.end() ? 0 : tovk::bench::MedianSeconds(it->second);
}
std::string Key(const char* name, long bills) { return std::string(name) + "/" + std::to_string(bills); }

// Times body once per iteration with the library's manual timing and records the
// per-iteration seconds under name/bills.
template <class Setup, class Body>
void Timed(benchmark::State& state, const char* name, Setup setup, Body body) {
    double total = 0;
    for (auto _ : state) {
        setup();
        const auto t0 = Clock::now();
        body();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    Record(Key(name, state.range(0)), state, total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}

// The fields the top-level grids show: per table, the fields that have a key there.
struct ShownTable {
    TDataList* list;
    std::vector<const FieldDef*> fields;
};
std::vector<ShownTable> ShownTables(TYQDataBase& db) {
    std::vector<ShownTable> out;
    for (const GridDef& g : kGridDefs) {
        TDataList* list = db.Table(g.table);
        if (!list) continue;  // the norm sub-grids show the focused bill row only
        ShownTable t{list, {}};
        for (const FieldDef& f : KindDef(list->Kind()).fields)
            if (f.KeyIn(g.table)) t.fields.push_back(&f);
        out.push_back(std::move(t));
    }
    return out;
}

std::string Text(const uint8_t* rec, const FieldDef& f) {
    switch (f.type) {
    case FieldType::Double: return FormatNumber(GetDoubleField(rec, f));
    case FieldType::Int32: return FormatInt(GetIntField(rec, f));
    case FieldType::Bool: return GetBoolField(rec, f) ? "True" : "False";
    case FieldType::Guid: return {};
    default: return GetTextField(rec, f);
    }
}

void Parse(uint8_t* rec, const FieldDef& f, const std::string& text) {
    switch (f.type) {
    case FieldType::Double: SetDoubleField(rec, f, ParseNumber(text).value_or(0.0)); break;
    case FieldType::Int32: SetIntField(rec, f, ParseInt32(text).value_or(-1)); break;
    case FieldType::Bool: SetBoolField(rec, f, text == "True"); break;
    case FieldType::Guid: break;
    default: SetTextField(rec, f, text); break;
    }
}

size_t CellCount(const std::vector<ShownTable>& tables) {
    size_t n = 0;
    for (const ShownTable& t : tables) n += static_cast<size_t>(t.list->Count()) * t.fields.size();
    return n;
}

void FormatAll(const std::vector<ShownTable>& tables, std::vector<std::string>& out) {
    size_t k = 0;
    for (const ShownTable& t : tables)
        for (int32_t i = 0; i < t.list->Count(); ++i) {
            const uint8_t* rec = t.list->Item(i)->Data();
            for (const FieldDef* f : t.fields) out[k++] = Text(rec, *f);
        }
}

// ---- baselines ----

void BM_CoreLoad(benchmark::State& state) {
    const std::string& file = ProjectFile(state.range(0));
    Timed(state, "CoreLoad", [] {}, [&] {
        TYQDataBase db(file);
        db.LoadAll();
        benchmark::DoNotOptimize(db.JZGC().Count());
    });
}

void BM_FormatCells(benchmark::State& state) {
    TYQDataBase db(ProjectFile(state.range(0)));
    db.LoadAll();
    const auto tables = ShownTables(db);
    std::vector<std::string> texts(CellCount(tables));
    Timed(state, "FormatCells", [] {}, [&] { FormatAll(tables, texts); });
    state.counters["cells"] = static_cast<double>(texts.size());
}

void BM_CoreSave(benchmark::State& state) {
    const std::string file = (g_dir / "core-save.dat").string();
    std::filesystem::copy_file(ProjectFile(state.range(0)), file, std::filesystem::copy_options::overwrite_existing);
    TYQDataBase db(file);
    db.LoadAll();
    // As the grid save it is the baseline of: an untimed first save, then each save
    // after a sync.
    db.SaveAll();
    Timed(state, "CoreSave", [] { ::sync(); }, [&] { db.SaveAll(); });
}

void BM_ParseCells(benchmark::State& state) {
    TYQDataBase db(ProjectFile(state.range(0)));
    db.LoadAll();
    const auto tables = ShownTables(db);
    std::vector<std::string> texts(CellCount(tables));
    FormatAll(tables, texts);
    Timed(state, "ParseCells", [] {}, [&] {
        size_t k = 0;
        for (const ShownTable& t : tables)
            for (int32_t i = 0; i < t.list->Count(); ++i) {
                uint8_t* rec = t.list->Item(i)->Data();
                for (const FieldDef* f : t.fields) Parse(rec, *f, texts[k++]);
            }
    });
}

// ---- the window ----

// A window with the shipped layout applied (so that InitData binds the columns).
std::unique_ptr<TfrmChild> NewWindow() {
    auto w = std::make_unique<TfrmChild>();
    w->resize(1200, 800);
    w->ApplyLayout();
    return w;
}

const char* const kBillGrids[] = {"DataViewJZGC", "DataViewJDGC", "DataViewJSGC", "DataViewCSXM"};

void ShowFirstScreens(TfrmChild& w, QImage& image) {
    for (const char* name : kBillGrids) {
        GridView& v = *w.Grid(name);
        if (TreeNode first = v.Store().FirstRow()) v.Store().FocusAndSelect(first);
        v.resize(1100, 500);
        QPainter painter(&image);
        v.render(&painter);
    }
}

void BM_GridLoad(benchmark::State& state) {
    const long bills = state.range(0);
    const std::string& file = ProjectFile(bills);
    QImage image(1100, 500, QImage::Format_ARGB32_Premultiplied);
    std::unique_ptr<TfrmChild> w;
    auto loadWindow = [&] {
        w->InitData(file);
        w->LoadAll();
        ShowFirstScreens(*w, image);
    };
    w = NewWindow();
    loadWindow();  // untimed: the file and the program's code as the measured loads find them
    Timed(state, "GridLoad", [&] { w.reset(); w = NewWindow(); }, loadWindow);
    const double load = Seconds(Key("GridLoad", bills));
    const double base = Seconds(Key("CoreLoad", bills)) + Seconds(Key("FormatCells", bills));
    if (base > 0) state.counters["load_ratio"] = load / base;
    if (bills == 20000) {
        const double small = Seconds(Key("GridLoad", 5000));
        if (small > 0) state.counters["load_scaling_4x"] = load / small;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
    }
}

void BM_GridSave(benchmark::State& state) {
    const long bills = state.range(0);
    const std::string file = (g_dir / "grid-save.dat").string();
    std::filesystem::copy_file(ProjectFile(bills), file, std::filesystem::copy_options::overwrite_existing);
    auto w = NewWindow();
    w->InitData(file);
    w->LoadAll();
    // The first save, untimed, makes the data file's spare as any later save finds it;
    // each save starts with the writing of the one before on disk, as a user's does.
    w->SaveAll({});
    Timed(state, "GridSave", [] { ::sync(); }, [&] { w->SaveAll({}); });
    const double save = Seconds(Key("GridSave", bills));
    const double base = Seconds(Key("ParseCells", bills)) + Seconds(Key("CoreSave", bills));
    if (base > 0) state.counters["save_ratio"] = save / base;
    if (bills == 20000) {
        const double small = Seconds(Key("GridSave", 5000));
        if (small > 0) state.counters["save_scaling_4x"] = save / small;
        // The grids' own share (the save less the database's save of the same run),
        // apart from how the file system takes a 4 times larger file.
        const double part = save - Seconds(Key("CoreSave", 20000));
        const double smallPart = small - Seconds(Key("CoreSave", 5000));
        if (smallPart > 0) state.counters["grid_part_scaling_4x"] = part / smallPart;
    }
}

void BM_ApplyLayout(benchmark::State& state) {
    auto w = NewWindow();
    w->InitData(ProjectFile(state.range(0)));
    w->LoadAll();
    Timed(state, "ApplyLayout", [] {}, [&] { w->ApplyLayout(); });
}

void BM_DeleteAll(benchmark::State& state) {
    tovk::testing::FakeInteraction ui;  // answers Yes
    const int rows = static_cast<int>(state.range(0));
    auto w = NewWindow();
    w->InitData((g_dir / "empty.dat").string());
    GridStore& grid = *w->Store("DataViewJZGC");
    TDataControl& control = *w->Control("DataViewJZGC");
    Timed(state, "DeleteAll", [&] {
        // rows rows whose lock (21) lets every side delete them
        grid.BeginUpdate();
        grid.Clear();
        for (int i = 0; i < rows; ++i) {
            TreeNode r = grid.AppendRow();
            grid.SetCell(r, control.LockColumn, int32_t{21});
            grid.SetCellText(r, control.UidColumn, "{00000000-0000-0000-0000-000000000000}");
        }
        grid.EndUpdate();
    }, [&] { control.DeleteAll(); });
    if (grid.RowCount() != 0) state.SkipWithError("rows left after DeleteAll");
}

// ---- pasting a block ----

// A shown window on the building-works grid, its 增加 shown (the tendering side's
// shipped buttons), with one row focused.
std::unique_ptr<TfrmChild> BillWindow() {
    auto w = NewWindow();
    w->InitData((g_dir / "paste.dat").string());
    for (const char* name : {"pnljzbb", "btnJZAdd"}) w->findChild<QWidget*>(name)->show();
    w->CxPCMain()->setCurrentWidget(w->findChild<QWidget*>("CxTSfbfx"));
    w->show();
    return w;
}

void BM_BlockLoad(benchmark::State& state) {
    const long rows = state.range(0);
    auto w = BillWindow();
    TFBFXDataList& table = w->Data()->JZGC();
    for (long i = 0; i < rows; ++i) {
        TFBFXRecord* r = tovk::testing::AddBill(table, static_cast<uint32_t>(i + 1), "8", 6);
        r->Code.set("500101" + std::to_string(100000 + i));
        r->Name.set("项目" + std::to_string(i));
        r->Attr.set("1.部位：坝体\r\n2.强度：C25");
        r->Unit.set("m3");
        r->Quantity = static_cast<double>(i * 10);
    }
    TDataControl& control = *w->Control("DataViewJZGC");
    Timed(state, "BlockLoad", [] {}, [&] { control.LoadToGrid(); });
}

void BM_PasteBlock(benchmark::State& state) {
    const long rows = state.range(0);
    tovk::testing::FakeInteraction ui;  // records a message, if any
    auto w = BillWindow();
    QString block;
    for (long i = 0; i < rows; ++i)
        block += QStringLiteral("500101%1\t8\t项目%2\t\"1.部位：坝体\r\n2.强度：C25\"\tm3\t\t\t%3\r\n")
                     .arg(100000 + i)
                     .arg(i)
                     .arg(i * 10);
    QApplication::clipboard()->setText(block);
    GridView& view = *w->Grid("DataViewJZGC");
    GridStore& grid = view.Store();
    TDataControl& control = *w->Control("DataViewJZGC");
    const int code = grid.FindColumnByName("CxTLCJzgc_Code");
    Timed(state, "PasteBlock", [&] {
        control.LoadToGrid();  // empty
        control.AddRow();
        view.setCurrentIndex(view.Model().IndexOf(grid.FirstRow(), view.Model().ViewColumn(code)));
    }, [&] { view.PasteIntoCurrentCell(); });
    if (grid.RowCount() != rows || !ui.Messages().empty()) state.SkipWithError("the block was not pasted whole");
    const double load = Seconds(Key("BlockLoad", rows));
    const double paste = Seconds(Key("PasteBlock", rows));
    if (load > 0) state.counters["paste_vs_load"] = paste / load;
    if (rows == 8000) {
        const double small = Seconds(Key("PasteBlock", 2000));
        if (small > 0) state.counters["paste_scaling_4x"] = paste / small;
    }
}

// ---- the project file ----

// The work folder and Temp of the project-file rows, inside the benchmark's folder;
// the other rows keep theirs.
struct ProjectFolders {
    ProjectFolders() {
        g_WorkPath = (g_dir / "work").string() + "/";
        g_TempPath = g_WorkPath + "Temp/";
        std::filesystem::create_directories(g_TempPath);
    }
    ~ProjectFolders() {
        DeleteFolderTree(g_WorkPath);
        g_WorkPath = savedWork;
        g_TempPath = savedTemp;
    }
    std::string savedWork = g_WorkPath, savedTemp = g_TempPath;
};

// The project file of the project with that many bill items, made once.
const std::string& ProjectArchive(long bills) {
    static std::map<long, std::string> files;
    auto it = files.find(bills);
    if (it != files.end()) return it->second;
    const std::string archive = (g_dir / ("工程" + std::to_string(bills) + ".SL")).string();
    DeleteFolderTree(g_TempPath);
    std::filesystem::copy_file(ProjectFile(bills), g_TempPath + "ATemp.dat");
    g_PrjAttri = TPrjAttri{};
    g_PrjAttri.ProjectName = "基准工程";
    WriteProjectAttrFile(g_TempPath + "ATemp.arr", g_PrjAttri);
    for (const char* notes : {"ATemp.zb", "ATemp.tb"}) WriteFileAtomic(g_TempPath + notes, "{\\rtf1 }");
    WriteFileAtomic(g_TempPath + "FLSZ.ini", Utf8ToGbk("[费率设置]\r\n"));
    if (!PackProject(archive, "")) return files.emplace(bills, std::string()).first->second;
    return files.emplace(bills, archive).first->second;
}

// Opens the project file as Open does into an empty work folder (the program empties
// it when a project closes).
std::unique_ptr<TfrmChild> OpenProject(const std::string& archive) {
    const std::string copy = g_WorkPath + std::filesystem::path(archive).filename().string();
    if (!CopyFileAtomic(archive, copy, nullptr, false)) return nullptr;
    UnpackedProject project = UnpackMakingWindow(copy, WorkFolder::Current(), nullptr);
    if (!project.unpacked || !project.window) return nullptr;
    const ProjectAttrTexts attr = ReadProjectAttrFile(g_TempPath + "ATemp.arr");
    g_PrjAttri = TPrjAttri{};
    g_PrjAttri.ProjectName = attr.ProjectName;
    g_PrjAttri.Password = attr.Password;
    return NewOrOpenProject(nullptr, g_TempPath + "ATemp.dat", std::move(project.window));
}

void BM_ProjectOpen(benchmark::State& state) {
    const long bills = state.range(0);
    ProjectFolders folders;
    const std::string& archive = ProjectArchive(bills);
    QImage image(1100, 500, QImage::Format_ARGB32_Premultiplied);
    std::unique_ptr<TfrmChild> w;
    bool opened = true;
    auto emptyFolder = [&] {
        w.reset();
        DeleteFolderTree(g_WorkPath);
        std::filesystem::create_directories(g_TempPath);
    };
    auto open = [&] {
        w = OpenProject(archive);
        if (!w) {
            opened = false;
            return;
        }
        w->resize(1200, 800);
        ShowFirstScreens(*w, image);
    };
    emptyFolder();
    open();  // untimed, as the grid load's first
    Timed(state, "ProjectOpen", emptyFolder, open);
    if (!opened) state.SkipWithError("the project file did not open");
    const double grid = Seconds(Key("GridLoad", bills));
    if (grid > 0) state.counters["open_vs_grid_load"] = Seconds(Key("ProjectOpen", bills)) / grid;
}

// Saves the project as Save does, after one untimed save; before each timed save
// edit runs untimed.
void ProjectSaves(benchmark::State& state, const char* name, const std::function<void(TfrmChild&)>& edit) {
    tovk::testing::FakeInteraction ui;  // records a failure's message
    const long bills = state.range(0);
    ProjectFolders folders;
    std::unique_ptr<TfrmChild> w = OpenProject(ProjectArchive(bills));
    if (!w) {
        state.SkipWithError("the project file did not open");
        return;
    }
    const std::string target = (g_dir / "saved.SL").string();
    bool saved = true;
    auto save = [&] {
        const std::string archive = g_WorkPath + "ATemp.vip";
        saved = saved && SaveProject(*w) && CopyFileAtomic(archive, target);
        std::filesystem::remove(archive);
    };
    save();  // untimed, as the grid save's first
    Timed(state, name, [&] {
        if (edit) edit(*w);
        ::sync();
    }, save);
    if (!saved) state.SkipWithError("the project did not save");
}

void BM_ProjectSave(benchmark::State& state) {
    ProjectSaves(state, "ProjectSave", {});
    const double grid = Seconds(Key("GridSave", state.range(0)));
    if (grid > 0) state.counters["save_vs_grid_save"] = Seconds(Key("ProjectSave", state.range(0))) / grid;
}

// The same with a row put in at the top of the building works before one save and
// taken out before the next: every piece of the data file after it moves, so the save
// can take nothing from the pieces of the save before (informative, no goal).
void BM_ProjectSaveShifted(benchmark::State& state) {
    bool inserted = false;
    ProjectSaves(state, "ProjectSaveShifted", [&](TfrmChild& w) {
        GridStore& grid = *w.Store("DataViewJZGC");
        if (inserted) {
            grid.DeleteRow(grid.FirstRow());
        } else {
            grid.FocusAndSelect(grid.FirstRow());
            w.Control("DataViewJZGC")->InsertRow();
        }
        inserted = !inserted;
    });
    const double grid = Seconds(Key("GridSave", state.range(0)));
    if (grid > 0)
        state.counters["shifted_save_vs_grid_save"] = Seconds(Key("ProjectSaveShifted", state.range(0))) / grid;
}

BENCHMARK(BM_CoreLoad)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatCells)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLoad)->Arg(5000)->Arg(20000)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreSave)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCells)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSave)->Arg(5000)->Arg(20000)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyLayout)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAll)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockLoad)->Arg(2000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteBlock)->Arg(2000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectOpen)->Arg(5000)->Arg(20000)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSave)->Arg(5000)->Arg(20000)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSaveShifted)->Arg(20000)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    TuneAllocatorForLargeProjects();  // as the program does at start-up
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char* tmp = std::getenv("TMPDIR");
    g_dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("tovk-bench-grids-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_dir);
    // The program folder: the shipped grid layout, no Config.ini.
    g_AppPath = g_dir.string() + "/";
    g_TempPath = g_AppPath;
    g_SetInfo.TenderSide = true;
    std::filesystem::copy_file(std::filesystem::path(TOVK_DIST_DIR) / "GridColumns.ini", g_dir / "GridColumns.ini");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_dir);
    return 0;
}
