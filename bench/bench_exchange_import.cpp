// The whole import of generated exchange files (iconv, parse, the 21 importers,
// commit) against a baseline measured in the same run: glibc iconv of the same
// bytes, a pugixml parse of the converted text, and bare prepared SQLite inserts of
// the same number of rows and columns in one transaction with the same PRAGMAs.
//
// Counters (each time the fastest of the iterations):
//   import_speed_ratio   baseline time / import time at N items (goal >= 0.5)
//   scaling_4x           import time at 4N / import time at N (goal <= 5)
//   baseline_scaling_4x  the same for the baseline, for comparison
//   rows_N, rows_4N      temporary rows written
//   peak_rss_mb          peak resident set size of the process
//
// The files carry duplicate DEIDs (each norm entry twice, the last one used), a norm
// table and a resource summary that grow with N, and duplicate resource codes, so a
// lookup that scans shows as quadratic growth.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/base/gbk.h"
#include "data/base/number.h"
#include "exchange_interfaces/refcounted.h"
#include "exchange_library/databasefile.h"
#include "exchange_library/librarylog.h"
#include "exchange_library/tempschema.h"
#include "exchange_library/union_data.h"

#include "bench/import_baseline.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNormsPerItem = 2;
constexpr int kResourcesPerNorm = 3;

// N bill items per part, each with kNormsPerItem norm rows, each norm entry with
// kResourcesPerNorm resources and one fee.
std::string Generate(int n) {
    std::string x;
    x.reserve(static_cast<size_t>(n) * 4 * 2400);
    x += "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Project>\r\n";
    x += "  <AttributeTable>\r\n    <Soft Guid=\"{0000ABCD-0000-0000-0000-000000000001}\" SerialNumber=\"SN\"/>\r\n"
         "  </AttributeTable>\r\n";
    x += "  <BasicInforTable>\r\n";
    for (int i = 0; i < 40; ++i)
        x += "    <BasicInforItem OrdCode=\"" + tovk::FormatInt(i) + "\" Name=\"工程名称\" Unit=\"\" Content=\"某水利枢纽工程\" "
             "Remark=\"\" Variable=\"V" + tovk::FormatInt(i) + "\"/>\r\n";
    x += "  </BasicInforTable>\r\n  <ConstructionTable>\r\n";
    int deid = 0;
    // One bill part; wrapped in its own container element unless the caller writes it.
    auto part = [&](const char* container, const char* title, const char* list, const char* norm, const char* var) {
        if (container) x += std::string("    <") + container + ">\r\n";
        x += std::string("      <") + title + " OrdCode=\"1\" Code=\"\" Name=\"建筑工程\" Total=\"100\" Remark=\"\" Variable=\"" +
             var + "\">\r\n";
        for (int i = 0; i < n; ++i) {
            std::string id = tovk::FormatInt(i);
            x += std::string("        <") + list + " OrdCode=\"" + id + "\" Code=\"50010100" + id +
                 "\" Name=\"土方开挖 三类土 &amp; 运距1km\" Type=\"清单\" Attr=\"说明\" Unit=\"m3\" Ratio=\"1\" "
                 "Formulas=\"\" Quantity=\"1234.5\" Rate=\"12.34\" Total=\"15233.73\" EquipmentRate=\"0\" "
                 "EquipmentTotal=\"0\" Labor=\"1.5\" Machine=\"2.25\" Material=\"3\" Other=\"0\" Measures=\"0\" "
                 "Overhead=\"0.5\" Fees=\"0.2\" Profit=\"0.3\" LaborReserve=\"0\" Materialreserve=\"0\" "
                 "Taxes=\"0.1\" RatePrivilege=\"0\" Remark=\"\" Variable=\"" + std::string(var) + "_" + id +
                 "\" Mainflag=\"0\" RateGroup=\"\" TechnicalTerm=\"\">\r\n";
            for (int k = 0; k < kNormsPerItem; ++k) {
                x += std::string("          <") + norm + " OrdCode=\"" + tovk::FormatInt(k) +
                     "\" Code=\"10001\" Name=\"人工挖土\" Unit=\"100m3\" Quantity=\"12.345\" Rate=\"1000\" "
                     "Total=\"12345\" Variable=\"\" DEID=\"" + tovk::FormatInt(++deid) + "\"/>\r\n";
            }
            x += std::string("        </") + list + ">\r\n";
        }
        x += std::string("      </") + title + ">\r\n";
        if (container) x += std::string("    </") + container + ">\r\n";
    };
    part("ConstrucTable", "ConstrucTitle", "ConstructList", "ConstructNorm", "JZBF");
    part("ElectromechanicaTable", "ElectromechanicalTitle", "ElectromechanicalList", "ElectromechanicalNorm", "JDBF");
    part("MetalTable", "MetalTitle", "MetalList", "MetalNorm", "JSBF");
    x += "  </ConstructionTable>\r\n  <MeasureProjectTable>\r\n";
    part(nullptr, "MeasureProjectTitle", "MeasureProjectList", "MeasureProjectNorm", "LSBF");
    x += "  </MeasureProjectTable>\r\n  <CostTable>\r\n"
         "    <CostItem OrdCode=\"1\" Name=\"工程总价\" Total=\"99999\" Variable=\"YSST_GCHZ_HJ\" Level=\"0\"/>\r\n"
         "  </CostTable>\r\n  <ResourceTable>\r\n    <ResourceSumTable>\r\n";
    const int resources = n * 4;
    for (int i = 0; i < resources; ++i) {
        // Every tenth code appears twice; the first one is used.
        int copies = i % 10 == 0 ? 2 : 1;
        for (int c = 0; c < copies; ++c)
            x += "      <ResourceSumItem OrdCode=\"" + tovk::FormatInt(i) + "\" Code=\"R" + tovk::FormatInt(i) +
                 "\" Name=\"普通硅酸盐水泥\" Spe=\"42.5\" Unit=\"t\" Quantity=\"10\" Price=\"450\" LimitedPrice=\"400\" "
                 "MaterialsBC=\"0\" TC=\"\" Remark=\"\" ResourceType=\"2\" ResourceMark=\"0\"/>\r\n";
    }
    x += "    </ResourceSumTable>\r\n  </ResourceTable>\r\n  <NormTable>\r\n";
    // Every norm entry twice: the first copy is stale, the last one wins.
    for (int pass = 0; pass < 2; ++pass) {
        for (int d = 1; d <= deid; ++d) {
            x += "    <Norm DEID=\"" + tovk::FormatInt(d) + "\">\r\n";
            for (int r = 0; r < kResourcesPerNorm; ++r)
                x += "      <NormResourceItem Code=\"R" + tovk::FormatInt((d * 7 + r * 13) % resources) +
                     "\" Quantity=\"1.25\" Remark=\"\"/>\r\n";
            x += "      <NormRateItem OrdCode=\"1\" Name=\"其他直接费\" Unit=\"%\" Rate=\"2.5\" Total=\"30\" "
                 "Formula=\"A*B\" FeeID=\"3\"/>\r\n";
            x += "    </Norm>\r\n";
        }
    }
    x += "  </NormTable>\r\n</Project>\r\n";
    return tovk::Utf8ToGbk(x);
}

class NullProvider final : public tovk::IDataProvider {
public:
    int32_t QueryInterface(const tovk::Guid&, void** out) override {
        *out = nullptr;
        return tovk::E_NOINTERFACE_;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
#define TOVK_NULL_OP(name) \
    int32_t name(int32_t, tovk::IDataSet*) override { return 0; }
    TOVK_NULL_OP(Reserved1) TOVK_NULL_OP(Reserved2) TOVK_NULL_OP(GetJBXX) TOVK_NULL_OP(GetJZBF)
    TOVK_NULL_OP(GetJZBF_DEHL) TOVK_NULL_OP(GetJZBF_DEQF) TOVK_NULL_OP(GetJDBF) TOVK_NULL_OP(GetJDBF_DEHL)
    TOVK_NULL_OP(GetJDBF_DEQF) TOVK_NULL_OP(GetJSBF) TOVK_NULL_OP(GetJSBF_DEHL) TOVK_NULL_OP(GetJSBF_DEQF)
    TOVK_NULL_OP(GetCSXM) TOVK_NULL_OP(GetCSXM_DEHL) TOVK_NULL_OP(GetCSXM_DEQF) TOVK_NULL_OP(GetQTXM)
    TOVK_NULL_OP(GetLXXM) TOVK_NULL_OP(GetGCHZ) TOVK_NULL_OP(GetZYCL) TOVK_NULL_OP(GetCJHZ) TOVK_NULL_OP(GetJGCL)
    TOVK_NULL_OP(GetJGJX) TOVK_NULL_OP(GetPHB) TOVK_NULL_OP(GetJXTB) TOVK_NULL_OP(GetFDJ) TOVK_NULL_OP(GetSDJ)
    TOVK_NULL_OP(GetDDJ) TOVK_NULL_OP(GetSSL) TOVK_NULL_OP(GetSSLGX)
#undef TOVK_NULL_OP
    int32_t LastError(char* buf, int32_t size) override { return tovk::CopyLastError({}, buf, size); }
};

struct Workspace {
    fs::path folder;
    fs::path xml;
    int64_t rows = 0;
    std::map<std::string, int64_t> rowsByTable;
    std::string bytes;
};

Workspace Prepare(int n, const std::string& tag) {
    Workspace w;
    w.folder = fs::temp_directory_path() / ("tovk_bench_import_" + tovk::FormatInt(getpid()) + "_" + tag);
    fs::remove_all(w.folder);
    fs::create_directories(w.folder);
    w.bytes = Generate(n);
    w.xml = w.folder / "in.xml";
    std::ofstream(w.xml, std::ios::binary) << w.bytes;
    return w;
}

// The import as the library runs it: a fresh database with its tables, the file
// loaded, the 21 importers, the commit on close.
double TimeImport(Workspace& w, bool count) {
    fs::path dbPath = w.folder / "IOTemp.mdb";
    fs::remove(dbPath);
    tovk::TLibraryLog log(w.folder.string());
    NullProvider provider;
    const double start = tovk::bench::CpuSeconds();
    {
        tovk::TDataBaseFile db(dbPath.string(), tovk::TDataBaseFile::Mode::Create, log);
        db.CreateTables();
        tovk::TXMLUnionData import(db, w.xml.string(), &provider, false, log);
        if (!import.Run()) throw std::runtime_error("import failed");
        if (count) {
            w.rows = 0;
            for (const tovk::TableSchema& t : tovk::TempTables()) {
                int64_t c = 0;
                for (auto q = db.OpenQuery(t.name, std::nullopt); !q->Eof(); q->Next()) ++c;
                w.rowsByTable[t.name] = c;
                w.rows += c;
            }
        }
    }
    return tovk::bench::CpuSeconds() - start;
}

// iconv + parse + bare inserts of the same rows and columns.
double TimeBaseline(const Workspace& w) {
    return tovk::bench::TimeInsertBaseline(w.bytes, w.rowsByTable, w.folder / "baseline.db");
}

void BM_ExchangeImport(benchmark::State& state) {
    // Large blocks come from the heap and stay there when freed. Otherwise glibc maps
    // every block above 32 MiB afresh and the 4N runs alone pay for touching new pages
    // (costly on a virtual machine), while the N runs reuse freed heap: the ratio
    // would measure the allocator, not the import.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const int n = static_cast<int>(state.range(0));
    Workspace small = Prepare(n, "n");
    Workspace large = Prepare(4 * n, "4n");
    // Warm-up runs, which also count the rows for the baseline.
    TimeImport(small, true);
    TimeImport(large, true);
    TimeBaseline(large);
    // The fastest of the runs of each measurement: the machine's other load only
    // ever adds time.
    double ours = 1e30, ours4 = 1e30, base = 1e30, base4 = 1e30;
    for (auto _ : state) {
        base = std::min(base, TimeBaseline(small));
        const double t = TimeImport(small, false);
        ours = std::min(ours, t);
        ours4 = std::min(ours4, TimeImport(large, false));
        base4 = std::min(base4, TimeBaseline(large));
        state.SetIterationTime(t);
    }
    state.counters["import_speed_ratio"] = base / ours;
    state.counters["scaling_4x"] = ours4 / ours;
    state.counters["baseline_scaling_4x"] = base4 / base;
    state.counters["import_N_s"] = ours;
    state.counters["import_4N_s"] = ours4;
    state.counters["baseline_N_s"] = base;
    state.counters["rows_N"] = static_cast<double>(small.rows);
    state.counters["rows_4N"] = static_cast<double>(large.rows);
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_mb"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
    fs::remove_all(small.folder);
    fs::remove_all(large.folder);
}
// About 100k temporary rows at N, 400k at 4N.
BENCHMARK(BM_ExchangeImport)->Arg(2300)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
