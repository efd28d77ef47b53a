// Frame time of the sample screen's 10,000-row list while it is being flung, headless at 1080 x 1920
// with the software renderer. EngineCpu: the engine's own CPU work per frame (input, pollers,
// components, coroutines, tweens, list recycling, and shaping the text of rows that scroll in);
// WholeFrame: everything including the software rasteriser.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Widgets.h"
#include "showcase/Showcase.h"

using namespace Quorvel::Engine;

namespace {
struct Rig {
    std::unique_ptr<App> app;
    Showcase::Scene scene;
    Rig() {
        SetLogLevel(LogLevel::Warning);
        AppConfig cfg;
        cfg.headless = true;
        cfg.width = 1080;
        cfg.height = 1920;
        cfg.assetsDir = std::string(QUORVEL_BUILD_DIR) + "/assets";
        app = std::make_unique<App>(cfg);
        scene = Showcase::Build(10000);
        app->StepFrames(3);
    }
    // Keeps the list moving: a new fling whenever it slows down.
    void KeepFlinging() {
        ScrollRect* sr = scene.list->scrollRect();
        if (std::abs(sr->velocity().y) > 1500 || app->SyntheticBusy()) return;
        if (scene.list->NormalizedScrollPosition() > 0.95f) scene.list->ReloadData(0);
        app->QueueDrag(app->DesignToScreen({540, 1600}), app->DesignToScreen({540, 1100}), 0.08f);
    }
};

void Run(benchmark::State& state, bool engineOnly) {
    Rig rig;
    double engine = 0, render = 0, text = 0;
    std::size_t frames = 0, maxViews = 0;
    for (auto _ : state) {
        rig.KeepFlinging();
        rig.app->Step(1.f / 60.f);
        const FrameStats& st = rig.app->stats();
        engine += st.engineMs;
        render += st.renderMs;
        text += st.textMs;
        ++frames;
        maxViews = std::max(maxViews, rig.scene.list->activeCellViews().size());
        // The engine's own work includes shaping the text of rows that come into view.
        state.SetIterationTime((engineOnly ? st.engineMs + st.textMs : st.engineMs + st.renderMs) / 1000.0);
    }
    state.counters["engine_ms"] = engine / std::max<std::size_t>(1, frames);
    state.counters["render_ms"] = render / std::max<std::size_t>(1, frames);
    state.counters["text_ms"] = text / std::max<std::size_t>(1, frames);
    state.counters["live_rows"] = static_cast<double>(maxViews);
    state.counters["rows_made"] = rig.scene.list->createdViews();
}

void BM_ListFling_EngineCpu(benchmark::State& state) { Run(state, true); }
void BM_ListFling_WholeFrame(benchmark::State& state) { Run(state, false); }
}  // namespace

BENCHMARK(BM_ListFling_EngineCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_ListFling_WholeFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK_MAIN();
