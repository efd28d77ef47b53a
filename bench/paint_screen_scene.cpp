// The paint screen at phone size (1080 x 1920) on a 2048 x 2048 mosaic of about 1,500 zones, as the
// game runs it: opening it from its cached package until input is on (and how much of that is
// unpacking and image decoding), taps that fill a 5,000-pixel and a 1,000,000-pixel zone with the
// draw texture's update, and frames while panning and zooming with every label group shown.
//
// Renderer: the headless software renderer by default; QUORVEL_BENCH_GL=1 opens an SDL window on
// the "offscreen" video driver with its accelerated (OpenGL, Mesa llvmpipe) renderer instead.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../tests/paint_screen/LevelFactory.h"
#include "content/ArchiveUtility.h"
#include "content/PlayerModule.h"
#include "base/Zip.h"
#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Render.h"
#include "engine/Tween.h"
#include "base/Image.h"
#include "engine/services/Services.h"
#include "frame/GameModule.h"
#include "app/Launch.h"
#include "paint/screen/NumberLabelLayer.h"
#include "paint/screen/PaintCtrl.h"
#include "paint/screen/PaintEffectCtrl.h"
#include "paint/screen/PaintScene.h"
#include "paint/screen/PictureImage.h"

namespace fs = std::filesystem;
using namespace Quorvel;
using GamePlay::PaintCtrl;

namespace {

constexpr const char* kLevel = "bench2048";
constexpr int kSide = 2048;
// The 1,000,000-pixel zone and a 5,041-pixel one (71 x 71), cut into the mosaic.
const PaintTest::Square kHuge{24, 24, 1000};
const PaintTest::Square kSmall{1200, 1200, 71};

void WriteBytes(const fs::path& p, const std::string& b) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(b.data(), std::streamsize(b.size()));
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Zip(const fs::path& out, const fs::path& dir, const char* ext) {
    auto w = Utility::ZipWriter::Create(out.string());
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ext) w->AddBytes(e.path().stem().string(), Slurp(e.path()));
    w->Close();
}

// One program run over a temporary directory: assets (archives, the package in the cache), the
// modules started as the launch starts them, and the picture open.
struct World {
    fs::path root;
    std::unique_ptr<Engine::App> app;
    PaintTest::BuiltLevel level;
    int zones = 0;

    World() {
        root = fs::temp_directory_path() / ("quorvel-bench-paint-" + std::to_string(::getpid()));
        fs::create_directories(root / "assets");
        const fs::path src = QUORVEL_SOURCE_DIR;
        Zip(root / "assets/c.bundle", src / "assets/templates", ".json");
        Zip(root / "assets/b.bundle", src / "assets/strings", ".json");
        auto a = Utility::ZipWriter::Create((root / "assets/a.bundle").string());
        for (const char* n : {"tc", "pc", "cc"}) a->AddBytes(n, R"({"data":[]})");
        a->AddBytes("gc", R"({"pif":0,"nc":[],"uatff":[]})");
        a->AddBytes("latest", R"({"cid":"latest","data":[]})");
        a->Close();
        auto pic = PaintTest::MosaicPicture(kSide, kSide, 44, 24, {kHuge, kSmall});
        level = PaintTest::BuildLevel(kLevel, pic, true);
        zones = level.mark.ZoneCount();
        // Cached, as after a first visit.
        WriteBytes(root / "data/cache/l" / (std::string(kLevel) + ".pdf"), PaintTest::PackageBytes(level));
        setenv("QUORVEL_CONFIG_URL", "http://127.0.0.1:9/i", 1);
        setenv("QUORVEL_OFFLINE", "1", 1);

        bool gl = std::getenv("QUORVEL_BENCH_GL") != nullptr;
        if (gl) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Engine::AppConfig cfg;
        cfg.headless = !gl;
        cfg.vsync = false;
        cfg.width = 1080;
        cfg.height = 1920;
        cfg.assetsDir = (root / "assets").string();
        cfg.dataDir = (root / "data").string();
        cfg.installServices = true;
        app = std::make_unique<Engine::App>(cfg);
        app->RegisterScene(0, "Launch", [] { BuildLaunchScene(); });
        app->RegisterScene(1, "Gallery", [] {});
        app->RegisterScene(2, "Paint", [] { GamePlay::BuildPaintScene(); });
        LaunchCtrl::OpenLevel() = kLevel;
        app->LoadScene(0);
        for (int i = 0; i < 600 && !Ready(); ++i) app->Step();
        if (auto* g = Module::GameModule::Instance()) g->fillAnim = true;
    }
    ~World() {
        app.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    PaintCtrl* Paint() const { return GamePlay::CurrentPaintCtrl(); }
    bool Ready() const { return Paint() && Paint()->isInited && Paint()->TouchEnabled(); }
    static World& Get() {
        static World w;
        return w;
    }
    // Buffer row of a mark-file row.
    int Row(int yTop) const { return kSide - 1 - yTop; }
};

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------- opening

void BM_OpenCachedPicture(benchmark::State& state) {
    World& w = World::Get();
    int frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        w.app->LoadScene(2);  // now: a new paint scene; the set-up starts at its first frame
        frames = 0;
        // Frames at 60 Hz, as the game's loop runs them: a loop that drew as fast as it could
        // would take the decoders' time (with a software GL, the renderer's threads do).
        auto next = t0;
        while (!w.Ready() && frames < 1200) {
            w.app->Step();
            ++frames;
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (!w.Ready()) state.SkipWithError("the picture did not open");
    }
    state.counters["frames"] = frames;
    state.counters["zones"] = w.zones;
}
BENCHMARK(BM_OpenCachedPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The parts of opening that are not the screen's own: unpacking both zip layers and decoding the
// three pictures (each on its own; the screen decodes them on worker threads).
void BM_OpenParts(benchmark::State& state) {
    World& w = World::Get();
    const fs::path cache = w.root / "data/cache/l";
    const std::string id = kLevel;
    for (auto _ : state) {
        double t0 = NowMs();
        Utility::ArchiveUtility::DecompressZip((cache / (id + ".pdf")).string(), cache.string(),
                                               Utility::RuntimeDef::UnzipOutterPw());
        Utility::ArchiveUtility::DecompressZip((cache / (id + ".dat")).string(), cache.string(),
                                               Utility::RuntimeDef::UnzipInnerPw());
        double t1 = NowMs();
        const fs::path dir = cache / id;
        auto colour = Engine::LoadImageFile((dir / (id + "_color.jpg")).string());
        double t2 = NowMs();
        auto zone = Engine::LoadImageFile((dir / (id + "_zone.jpg")).string(), {Engine::PixelLayout::ARGB, true});
        double t3 = NowMs();
        auto grey = Engine::LoadImageFile((dir / (id + "_grey.jpg")).string(), {Engine::PixelLayout::ARGB, true});
        double t4 = NowMs();
        benchmark::DoNotOptimize(colour);
        benchmark::DoNotOptimize(zone);
        benchmark::DoNotOptimize(grey);
        state.counters["unpack_ms"] = t1 - t0;
        state.counters["colour_jpeg_ms"] = t2 - t1;
        state.counters["zone_png_ms"] = t3 - t2;
        state.counters["grey_jpeg_ms"] = t4 - t3;
        state.SetIterationTime((t4 - t0) / 1000);
        fs::remove_all(dir);
        fs::remove(cache / (id + ".dat"));
    }
}
BENCHMARK(BM_OpenParts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---------------------------------------------------------------- taps

// One tap that fills the square zone, with the effect and the upload of the changed rectangle;
// between taps the zone is put back unfilled (not timed).
void TapSquare(benchmark::State& state, const PaintTest::Square& sq, bool effect) {
    World& w = World::Get();
    PaintCtrl* p = w.Paint();
    if (!p) return state.SkipWithError("no picture");
    Module::GameModule::Instance()->fillAnim = effect;
    const int x = sq.x0 + sq.side / 2, y = w.Row(sq.y0 + sq.side / 2);
    const std::int32_t uid = p->paintEngine->PointToZoneId(x, y);
    const std::int32_t sketch = p->paintMarkData->GetZoneInfo(uid)->sketchId;
    // Select the square's colour.
    auto it = std::find(p->curSketchList.begin(), p->curSketchList.end(), sketch);
    int previous = p->curSketchIndex;
    p->curSketchIndex = int(it - p->curSketchList.begin());
    p->SetHighlightZone(previous);
    w.app->Step();
    const Engine::Vec2 press{540, 960};
    std::int64_t pixels = 0;
    for (auto _ : state) {
        bool filled = p->HandleColor(x, y, press);
        if (!filled) return state.SkipWithError("the tap filled nothing");
        state.PauseTiming();
        pixels = 0;
        p->paintEngine->FloodFill(x, y, GamePlay::kMaskHighlighted);
        p->paintProgress->finishedZones.pop_back();
        p->paintProgress->hashZones.erase(uid);
        p->paintEngine->ResetDirty();
        for (auto* fx : Engine::Scene::FindObjectsOfType<CircleEffectCtrl>())
            if (fx->node()->activeSelf()) fx->Hide();
        w.app->Step();
        state.ResumeTiming();
    }
    state.counters["zone_pixels"] = double(sq.side) * sq.side;
    (void)pixels;
}
void BM_TapFill5000(benchmark::State& s) { TapSquare(s, kSmall, false); }
void BM_TapFill5000WithEffect(benchmark::State& s) { TapSquare(s, kSmall, true); }
void BM_TapFill1M(benchmark::State& s) { TapSquare(s, kHuge, false); }
void BM_TapFill1MWithEffect(benchmark::State& s) { TapSquare(s, kHuge, true); }
BENCHMARK(BM_TapFill5000)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_TapFill5000WithEffect)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_TapFill1M)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TapFill1MWithEffect)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---------------------------------------------------------------- frames

// Frames while the camera pans across the picture and zooms between 500 and 880 (below the
// smallest labels' threshold of 900, so every label group is shown).
void BM_FramePanZoom(benchmark::State& state) {
    World& w = World::Get();
    PaintCtrl* p = w.Paint();
    if (!p) return state.SkipWithError("no picture");
    Engine::Node* cam = p->mainCamera->node();
    int frame = 0;
    double labels = 0;
    for (auto _ : state) {
        float t = frame++ / 60.f;
        p->mainCamera->orthographicSize = 690 + 190 * std::sin(t * 1.3f);
        cam->SetPosition({600 * std::sin(t * 0.7f), 600 * std::cos(t * 0.5f), cam->position().z});
        w.app->Step();
        for (auto* l : {p->numberContainer1, p->numberContainer2, p->numberContainer3})
            labels += l->node()->activeSelf() ? l->lastDrawnLabels : 0;
    }
    state.counters["labels_drawn"] = labels / std::max(1, frame);
    state.counters["fps"] = benchmark::Counter(double(frame), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramePanZoom)->Unit(benchmark::kMillisecond)->Iterations(240);

// The same frames through the real input path: a finger dragging and the mouse wheel zooming.
void BM_FrameDragWheel(benchmark::State& state) {
    World& w = World::Get();
    PaintCtrl* p = w.Paint();
    if (!p) return state.SkipWithError("no picture");
    p->mainCamera->orthographicSize = 800;
    auto& es = Engine::EventSystem::Get();
    int frame = 0;
    Engine::Vec2 pos{540, 900};
    es.PointerDown(0, pos);
    for (auto _ : state) {
        ++frame;
        pos.x = 540 + 300 * std::sin(frame / 40.f);
        es.PointerMove(0, pos);
        if (frame % 20 == 0) es.Wheel(pos, (frame / 20) % 2 ? 1.f : -1.f);
        w.app->Step();
    }
    es.PointerUp(0, pos);
    state.counters["fps"] = benchmark::Counter(double(frame), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameDragWheel)->Unit(benchmark::kMillisecond)->Iterations(240);

}  // namespace

BENCHMARK_MAIN();
