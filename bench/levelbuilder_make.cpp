// How long one picture takes to become a finished level package, on one core.
// Goal: a 2048 x 2048 photo-like input to a finished package in under 3 s.
//   build/bench/bench_levelbuilder_make --benchmark_min_time=1x   (or taskset -c 0 ... for one core)
#include <benchmark/benchmark.h>

#include "pipeline/Compose.h"
#include "pipeline/Level.h"
#include "pipeline/Package.h"
#include "pipeline/PhotoFilter.h"
#include "pipeline/Synthetic.h"

using namespace Quorvel::LevelBuilder;

namespace {

// The whole path of `make`: decode, quantise, regions, merging, smoothing, line art, anchors, the
// four files encoded and both package layers written (in memory).
void ToPackage(benchmark::State& state, const std::vector<std::uint8_t>& input, bool photo,
               PhotoStyle style = PhotoStyle::Clean) {
    MakeOptions o;
    o.photoStyle = style;
    o.size = 2048;
    o.segment.lineWidth = 4;
    for (auto _ : state) {
        Image img = DecodeImageBytes(input, "input");
        LevelPictures level = MakeLevel(img, "bench", o, !photo);
        LevelFiles files = EncodeLevel(level, 90);
        auto package = PackLevel(files, "bench", {});
        benchmark::DoNotOptimize(package.data());
        state.counters["zones"] = level.mark.ZoneCount();
        state.counters["colours"] = static_cast<double>(level.mark.sketches.size());
        state.counters["package_kB"] = package.size() / 1024.0;
    }
}

// Argument 1: the clean photo path (edge-preserving smoothing, perceptual merging), 0: the basic.
void BM_PhotoToPackage(benchmark::State& state) {
    static const std::vector<std::uint8_t> jpeg = EncodeJpeg(MakePhotoLike(2048, 2048, 42), 92);
    ToPackage(state, jpeg, true, state.range(0) == 1 ? PhotoStyle::Clean : PhotoStyle::Basic);
}

void BM_EdgePreservingSmooth(benchmark::State& state) {
    static const Image img = MakePhotoLike(2048, 2048, 42);
    for (auto _ : state) {
        Image out = EdgePreservingSmooth(img, {});
        benchmark::DoNotOptimize(out.px.data());
    }
}

void BM_DrawingToPackage(benchmark::State& state) {
    // A composed mandala: the catalogue's busiest kind of drawing, rasterised by librsvg as well.
    static const std::string svg = ComposeSvg(Quorvel::Json::Json::parse(
                                                  R"({"kind":"mandala","seed":25,"symmetry":16,"rings":8})"),
                                              {});
    MakeOptions o;
    o.size = 2048;
    o.segment.lineWidth = 4;
    LoadOptions lo;
    lo.longSide = 2048;
    for (auto _ : state) {
        Image img = RasteriseSvg(svg, lo);
        LevelPictures level = MakeLevel(img, "bench", o, true);
        auto package = PackLevel(EncodeLevel(level, 90), "bench", {});
        benchmark::DoNotOptimize(package.data());
        state.counters["zones"] = level.mark.ZoneCount();
    }
}

}  // namespace

BENCHMARK(BM_PhotoToPackage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EdgePreservingSmooth)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawingToPackage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
