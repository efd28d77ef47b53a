// The timelapse video of a 2048 x 2048 mosaic of about 1,500 zones, all painted, at the game's
// settings (1080 x 1080, 30 fps, H.264): from the cached package and progress record to the
// finished MP4, and the rendering and encoding alone. Goal: under 10 s on two cores, so run it as
//   taskset -c 0,1 build/bench/bench_paint_replay_video
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "../tests/paint_screen/LevelFactory.h"
#include "content/ArchiveUtility.h"
#include "base/Image.h"
#include "paint/model/PaintProgress.h"
#include "paint/screen/ReplayVideo.h"

namespace fs = std::filesystem;
using namespace Quorvel;

namespace {

constexpr const char* kLevel = "video2048";

struct Fixture {
    fs::path dir;
    std::size_t zones = 0;
    Fixture() {
        Engine::InitImageCodecs();
        dir = fs::temp_directory_path() / ("quorvel-bench-video-" + std::to_string(std::random_device{}()));
        auto pic = PaintTest::MosaicPicture(2048, 2048, 39, 24, {});
        auto level = PaintTest::BuildLevel(kLevel, pic, true);
        fs::create_directories(dir / "data/cache/l");
        std::ofstream(dir / "data/cache/l" / (std::string(kLevel) + ".pdf"), std::ios::binary) << PaintTest::PackageBytes(level);
        GamePlay::PaintProgress progress;
        for (const auto& z : level.mark.zones) progress.finishedZones.push_back(z.uid);
        // Painted in no particular order, as a player would.
        std::shuffle(progress.finishedZones.begin(), progress.finishedZones.end(), std::mt19937(3));
        zones = progress.finishedZones.size();
        Utility::ArchiveUtility::SaveArchive(progress, (dir / "data/data/g" / kLevel).string(), "pp.sv", true);
        fs::create_directories(dir / "out");
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Data() const { return (dir / "data").string(); }
    std::string Out() const { return (dir / "out/v.mp4").string(); }
};

Fixture& Get() {
    static Fixture f;
    return f;
}

void BM_VideoFromPackage(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        std::string error;
        auto src = GamePlay::LoadReplaySource(f.Data(), f.Data(), kLevel, &error);
        if (!src || !GamePlay::ExportReplayVideo(*src, {}, f.Out(), {}, &error)) state.SkipWithError(error.c_str());
    }
    state.counters["zones"] = double(f.zones);
    state.counters["frames"] = double(GamePlay::ReplayVideoOptions{}.TotalFrames());
}
BENCHMARK(BM_VideoFromPackage)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_VideoRenderAndEncode(benchmark::State& state) {
    Fixture& f = Get();
    std::string error;
    auto src = GamePlay::LoadReplaySource(f.Data(), f.Data(), kLevel, &error);
    if (!src) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
        if (!GamePlay::ExportReplayVideo(*src, {}, f.Out(), {}, &error)) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_VideoRenderAndEncode)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
