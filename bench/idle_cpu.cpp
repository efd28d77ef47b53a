// CPU time of an idle window: the paint screen open on a shipped picture, then the gallery, nobody
// touching either, for 10 s of wall time, once with the loop drawing every frame (60 Hz) and once with the loop waiting
// on the event queue while nothing moves. Reported as "cpu_pct" (per cent of one core, all threads
// of the process, from getrusage) with the frames drawn and the waits.
//
// The window opens on SDL's "offscreen" video driver unless QUORVEL_BENCH_DISPLAY=1 (then on the
// display of $DISPLAY). Needs the built assets (the game's build).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/App.h"
#include "gallery/GalleryScene.h"
#include "frame/GameModule.h"
#include "app/Launch.h"
#include "paint/screen/PaintCtrl.h"
#include "paint/screen/PaintScene.h"

namespace fs = std::filesystem;
using namespace Quorvel;

namespace {

constexpr double kSeconds = 10;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct PaintWindow {
    fs::path data;
    std::unique_ptr<Engine::App> app;
    bool ready = false;

    PaintWindow() {
        data = fs::temp_directory_path() / ("quorvel-bench-idle-" + std::to_string(::getpid()));
        fs::create_directories(data);
        setenv("QUORVEL_OFFLINE", "1", 1);
        setenv("QUORVEL_CONFIG_URL", "http://127.0.0.1:9/i", 1);
        if (!std::getenv("QUORVEL_BENCH_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Engine::AppConfig cfg;
        cfg.width = 540;
        cfg.height = 960;
        cfg.assetsDir = std::string(QUORVEL_BUILD_DIR) + "/assets";
        cfg.dataDir = data.string();
        cfg.installServices = true;
        app = std::make_unique<Engine::App>(cfg);
        if (!app->ok()) return;
        app->RegisterScene(0, "Launch", [] { BuildLaunchScene(); });
        Gallery::RegisterGalleryComponents();
        app->RegisterScene(1, "Gallery", [] { Gallery::BuildGalleryScene(); });
        app->RegisterScene(2, "Paint", [] { GamePlay::BuildPaintScene(); });
        LaunchCtrl::OpenLevel() = "v01868";
        app->LoadScene(0);
        for (int i = 0; i < 1200 && !Ready(); ++i) app->Step();
        // Let the opening settle (label fades, the first autosave timer armed).
        app->StepSeconds(1);
        ready = Ready();
    }
    ~PaintWindow() {
        app.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    static bool Ready() {
        auto* p = GamePlay::CurrentPaintCtrl();
        return p && p->isInited && p->TouchEnabled();
    }
    static PaintWindow& Get() {
        static PaintWindow w;
        return w;
    }
};

// Arg 0: the loop draws every frame (as before); 1: it waits while idle.
void Measure(benchmark::State& state, PaintWindow& w) {
    const bool sleep = state.range(0) == 1;
    double cpu = 0, wall = 0;
    std::uint64_t frames = 0, waits = 0;
    for (auto _ : state) {
        w.app->SetSleepWhenIdle(sleep);
        const std::uint64_t f0 = w.app->framesDrawn(), w0 = w.app->idleWaits();
        const double c0 = CpuSeconds(), t0 = WallSeconds();
        w.app->Run(kSeconds);
        cpu = CpuSeconds() - c0;
        wall = WallSeconds() - t0;
        frames = w.app->framesDrawn() - f0;
        waits = w.app->idleWaits() - w0;
    }
    state.counters["cpu_pct"] = 100 * cpu / std::max(1e-9, wall);
    state.counters["frames"] = double(frames);
    state.counters["waits"] = double(waits);
    state.SetLabel(sleep ? "waits when idle" : "draws every frame");
}

void BM_IdlePaintScreen(benchmark::State& state) {
    PaintWindow& w = PaintWindow::Get();
    if (!w.ready) {
        state.SkipWithError("the paint screen did not open (are the assets built?)");
        return;
    }
    Measure(state, w);
}
BENCHMARK(BM_IdlePaintScreen)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The gallery after its first screen has loaded its thumbnails.
void BM_IdleGallery(benchmark::State& state) {
    PaintWindow& w = PaintWindow::Get();
    static bool opened = false;
    if (!opened) {
        w.app->SetSleepWhenIdle(false);
        w.app->LoadScene(1);
        w.app->StepSeconds(4);
        opened = w.app->activeScene() == 1;
    }
    if (!opened) {
        state.SkipWithError("the gallery did not open");
        return;
    }
    Measure(state, w);
}
BENCHMARK(BM_IdleGallery)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
