// The RTF layer on notes of 1 MB and 4 MB of RTF: writing a document and reading it
// back.
//
//   bench_rtf [benchmark flags]
//
// The notes: paragraphs of Chinese and Latin text in runs of changing bold, italic,
// size and colour, as the notes pages make them.
// Measured:
//   BM_RtfWriteRead/1, /4   WriteRtf of the document and ReadRtf of the bytes, for
//                           notes of about 1 MB and 4 MB of RTF
//   BM_RtfScaling           both sizes in each iteration
// Counters (goal): rtf_scaling_4x = time at 4 MB / time at 1 MB <= 5; rtf_mb the
// written size of the larger notes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QColor>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <memory>
#include <string>

#include "data/gui/rtf.h"

namespace {

using namespace tovk;

// A document whose RTF is about mb megabytes.
std::unique_ptr<QTextDocument> Notes(int mb) {
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor cursor(doc.get());
    const QString zh = QStringLiteral("投标人应按招标文件规定的格式填写工程量清单报价表，单价和合价均以人民币元计。");
    const QString en = QStringLiteral("Unit prices include labour, materials, plant, overheads and taxes. ");
    const size_t target = static_cast<size_t>(mb) << 20;
    int i = 0;
    while (WriteRtf(*doc).size() < target) {
        // Grow in steps of about 64 KB of RTF between measurements.
        for (int k = 0; k < 200; ++k, ++i) {
            QTextCharFormat f;
            f.setFontWeight(i % 3 == 0 ? QFont::Bold : QFont::Normal);
            f.setFontItalic(i % 5 == 0);
            f.setFontPointSize(9 + i % 4);
            f.setForeground(QColor::fromHsv((i * 37) % 360, 200, 120));
            cursor.insertText(i % 2 ? zh : en, f);
            if (i % 4 == 3) cursor.insertBlock();
        }
    }
    return doc;
}

double RoundTripSeconds(const QTextDocument& doc) {
    const auto start = std::chrono::steady_clock::now();
    const std::string rtf = WriteRtf(doc);
    QTextDocument back;
    ReadRtf(rtf, back);
    benchmark::DoNotOptimize(back.characterCount());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RtfWriteRead(benchmark::State& state) {
    const auto doc = Notes(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(RoundTripSeconds(*doc));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(WriteRtf(*doc).size()));
}
BENCHMARK(BM_RtfWriteRead)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_RtfScaling(benchmark::State& state) {
    const auto small = Notes(1);
    const auto large = Notes(4);
    double t1 = 0, t4 = 0;
    for (auto _ : state) {
        t1 += RoundTripSeconds(*small);
        t4 += RoundTripSeconds(*large);
    }
    state.counters["rtf_scaling_4x"] = t4 / t1;
    state.counters["rtf_mb"] = static_cast<double>(WriteRtf(*large).size()) / (1 << 20);
}
BENCHMARK(BM_RtfScaling)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
