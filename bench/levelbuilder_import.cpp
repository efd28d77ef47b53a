// A player's phone photo to the numbered preview of the import window, on one core.
// Goal: a 12-megapixel photo to a preview in under 3 s.
//   taskset -c 0 build/bench/bench_levelbuilder_import --benchmark_min_time=1x
// The input is a real photograph from Debian's desktop backgrounds (mate-backgrounds), enlarged
// to 4382 x 2739 and saved as a JPEG the way a phone saves it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "pipeline/Level.h"
#include "pipeline/Raster.h"
#include "pipeline/Sheet.h"
#include "content/PhotoImport.h"

using namespace Quorvel;
namespace LB = Quorvel::LevelBuilder;

namespace {

const char* kPhoto = "/usr/share/backgrounds/mate/nature/LadyBird.jpg";

const std::vector<std::uint8_t>& PhonePhoto() {
    static const std::vector<std::uint8_t> jpeg = [] {
        if (!std::filesystem::exists(kPhoto)) return std::vector<std::uint8_t>{};
        LB::Image img = LB::DecodeImageBytes(LB::ReadFileBytes(kPhoto), kPhoto);
        return LB::EncodeJpeg(LB::Resize(img, 4382, 2739), 92);
    }();
    return jpeg;
}

// Decode (header checked against the caps), shrink to the working size, build the level at one
// detail on the worker and draw the numbered preview: what the window waits for.
void BM_PhotoToPreview(benchmark::State& state) {
    const auto& jpeg = PhonePhoto();
    if (jpeg.empty()) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    const int colours = Utility::kImportDetailColours[state.range(0)];
    LB::TextPainter painter;
    for (auto _ : state) {
        Utility::ImportLoad load = Utility::LoadImportBytes(jpeg, "phone.jpg");
        if (!load.source) {
            state.SkipWithError(load.detail.c_str());
            return;
        }
        auto build = Utility::ImportBuild::Start(load.source, colours, "my_bench");
        build->Wait();
        const LB::LevelPictures* level = build->Level();
        if (!level) {
            state.SkipWithError(build->Error().c_str());
            return;
        }
        LB::Image preview = LB::NumberedPreview(level->grey, level->mark, 1024, painter);
        benchmark::DoNotOptimize(preview.px.data());
        state.counters["zones"] = static_cast<double>(level->mark.zones.size());
        state.counters["colours"] = static_cast<double>(level->mark.sketches.size());
    }
    state.counters["megapixels"] = 4382.0 * 2739.0 / 1e6;
}

// The decode and shrink alone.
void BM_PhotoDecode(benchmark::State& state) {
    const auto& jpeg = PhonePhoto();
    if (jpeg.empty()) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    for (auto _ : state) {
        Utility::ImportLoad load = Utility::LoadImportBytes(jpeg, "phone.jpg");
        benchmark::DoNotOptimize(load.source.get());
    }
}

}  // namespace

BENCHMARK(BM_PhotoDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PhotoToPreview)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();
