// A colouring sheet of a 1,500-zone picture, 2048 x 2048: line art traced, numbers placed, the page
// written. Goal: under 2 s on one core (`taskset -c N build/bench/bench_sheet_export`).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>

#include "print/ColouringSheet.h"

namespace {

using namespace Quorvel::Print;

// Cells around jittered seeds on a 39 x 39 grid (1,521 zones), a line 3 pixels wide between
// neighbouring cells, 24 colours.
SheetPicture Picture() {
    constexpr int kSide = 2048, kGrid = 39;
    const double cell = static_cast<double>(kSide) / kGrid;
    // A constant seed makes runs built with the same standard library measure the same picture.
    std::mt19937 rng(7);
    // Keeps every seed inside its own cell: a cell is about 52.5 pixels wide, so a seed lies at
    // least 7.9 pixels from the cell's edges and no two seeds coincide.
    std::uniform_real_distribution<double> jitter(0.15, 0.85);
    std::vector<double> sx(kGrid * kGrid), sy(kGrid * kGrid);
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            sx[j * kGrid + i] = (i + jitter(rng)) * cell;
            sy[j * kGrid + i] = (j + jitter(rng)) * cell;
        }
    SheetPicture p;
    p.width = p.height = kSide;
    p.zoneMap.resize(static_cast<std::size_t>(kSide) * kSide);
    p.ink.resize(p.zoneMap.size());
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int ci = static_cast<int>(x / cell), cj = static_cast<int>(y / cell);
            double best = 1e18, second = 1e18;
            int bestK = 0;
            // Looking only at the 3 x 3 cells around the pixel costs at most nine distances
            // instead of 1,521.
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    const int i = ci + di, j = cj + dj;
                    if (i < 0 || j < 0 || i >= kGrid || j >= kGrid) continue;
                    const int k = j * kGrid + i;
                    const double d = std::hypot(x - sx[k], y - sy[k]);
                    // The old best has to move to second before it is overwritten. Distances 30,
                    // 20, 25 in that order leave best at 20 and second first at 30, then at 25.
                    if (d < best) second = best, best = d, bestK = k;
                    else if (d < second) second = d;
                }
            const std::size_t at = static_cast<std::size_t>(y) * kSide + x;
            // Midway between two seeds the difference is 0, and each pixel towards one of them
            // adds 2, so a limit of 3.0 gives 1.5 pixels on either side.
            const bool line = second - best < 3.0;
            p.zoneMap[at] = line ? 0 : bestK + 1;
            p.ink[at] = line ? 135 : 20;
        }
    // Steps of 7 modulo 24 run through all colours before repeating (1, 8, 15, 22, 5, ...).
    // Neighbours in a row differ by 7 and in a column by 39 * 7 % 24 = 9, so they never share a
    // colour.
    for (int k = 0; k < kGrid * kGrid; ++k) p.zones.push_back({k + 1, 1 + (k * 7) % 24});
    for (int c = 1; c <= 24; ++c)
        p.palette.push_back({c, static_cast<std::uint8_t>(c * 10), static_cast<std::uint8_t>(255 - c * 9),
                             static_cast<std::uint8_t>(c * 5), "Colour " + std::to_string(c)});
    p.credit = "A benchmark picture.";
    return p;
}

void Export(benchmark::State& state, bool outline) {
    // Built on the first call, outside the timed loop, and shared by both benchmarks.
    static const SheetPicture pic = Picture();
    SheetOptions o;
    o.fontDir = std::string(QUORVEL_BUILD_DIR) + "/assets/fonts";
    o.outline = outline;
    const std::string file =
        (std::filesystem::temp_directory_path() / ("bench-sheet-" + std::to_string(::getpid()) + ".pdf")).string();
    std::size_t numbers = 0, leaders = 0;
    for (auto _ : state) {
        SheetResult r = WriteColouringSheet(pic, o, file);
        // SkipWithError does not leave the loop by itself, hence the break.
        if (!r.ok()) {
            state.SkipWithError(r.message.c_str());
            break;
        }
        numbers = r.report.numbers.size();
        leaders = 0;
        for (const auto& n : r.report.numbers) leaders += n.leader;
    }
    // With an error code, a file missing after a failed write throws nothing. The size has to be
    // read before the file is removed.
    std::error_code ec;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file, ec));
    state.counters["numbers"] = static_cast<double>(numbers);
    state.counters["leaders"] = static_cast<double>(leaders);
    std::filesystem::remove(file, ec);
}

void BM_SheetOutline1500Zones(benchmark::State& state) { Export(state, true); }
void BM_SheetPainted1500Zones(benchmark::State& state) { Export(state, false); }
BENCHMARK(BM_SheetOutline1500Zones)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SheetPainted1500Zones)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
