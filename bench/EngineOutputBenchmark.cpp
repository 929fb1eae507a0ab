// Throughput of each stage that rsync's output passes through, over one million lines.
#include "ItemizedLines.h"
#include "engine/RsyncItem.h"
#include "engine/RsyncOutputState.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/RsyncProgressTracker.h"
#include "platform/text/Utf8Decoder.h"

#include <benchmark/benchmark.h>
#include <optional>

namespace vellora::bench {
namespace {

constexpr std::size_t kLines = 1'000'000;
constexpr std::size_t kPipeRead = 64 * 1024;

/// Decoding and line splitting as the reader does it, fed in pipe-sized pieces.
void lineSplitting(benchmark::State& state)
{
    const std::string output = joinedLines(itemizedLines(kLines, true));
    for (auto _ : state) {
        Utf8Decoder decoder;
        RsyncOutputState lines(false);
        std::size_t count = 0;
        for (std::size_t at = 0; at < output.size(); at += kPipeRead)
            count += lines.append(decoder.decode(std::string_view(output).substr(at, kPipeRead))).size();
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<benchmark::IterationCount>(kLines));
}

void previewParsing(benchmark::State& state)
{
    const std::string output = joinedLines(itemizedLines(kLines, false));
    for (auto _ : state)
        benchmark::DoNotOptimize(RsyncPreviewParser::parse(output));
    state.SetItemsProcessed(state.iterations() * static_cast<benchmark::IterationCount>(kLines));
}

/// Each line of a real run parsed and recorded against the preview of the same run.
void completedItemsWithTracker(benchmark::State& state)
{
    const auto lines = itemizedLines(kLines, true);
    const SyncPreview preview = RsyncPreviewParser::parse(joinedLines(itemizedLines(kLines, false)));
    std::optional<RsyncProgressTracker> tracker;
    for (auto _ : state) {
        // Building the tracker (once per run) and freeing the last one are not what is measured.
        state.PauseTiming();
        tracker.emplace(preview);
        state.ResumeTiming();
        for (const auto& line : lines) {
            if (const auto item = RsyncItem::read(line, RsyncItem::Format::completed))
                tracker->record(item->path);
        }
        benchmark::DoNotOptimize(tracker->completedFileCount());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<benchmark::IterationCount>(kLines));
}

BENCHMARK(lineSplitting)->Unit(benchmark::kMillisecond);
BENCHMARK(previewParsing)->Unit(benchmark::kMillisecond);
BENCHMARK(completedItemsWithTracker)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vellora::bench

BENCHMARK_MAIN();
