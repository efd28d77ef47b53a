// The library at phone size (1080 x 1920) on one category of 2,000 pictures whose thumbnails come
// from a loopback endpoint: the chapter is flung from top to bottom and back as a player flings it.
// Reported per run: the engine's CPU per frame (input, lists, cells, the loader; text shaping of
// rows coming into view included), frames over 16.7 ms after the first screenful, thumbnail
// requests made against pictures (each picture at most once per pool lifetime plus one per
// eviction), and the peak of texture memory. A second benchmark measures the gallery from process
// start (modules, player data, configuration) to its first interactive frame with a warm cache.
//
// Renderer: the headless software renderer by default; QUORVEL_BENCH_GL=1 opens a window on SDL's
// "offscreen" driver with the accelerated renderer (OpenGL, Mesa llvmpipe here).
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "app/Launch.h"
#include "content/ImageLoadModule.h"
#include "content/PlayerModule.h"
#include "content/Zip.h"
#include "engine/App.h"
#include "engine/Texture.h"
#include "engine/Tween.h"
#include "engine/services/Services.h"
#include "frame/GameModule.h"
#include "gallery/GalleryFlowCtrl.h"
#include "gallery/GalleryScene.h"
#include "gallery/LevelListControl.h"
#include "paint/screen/PaintScene.h"
#include "frame/RuntimeDef.h"

namespace fs = std::filesystem;
using namespace Quorvel;

namespace {

constexpr int kPictures = 2000;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Id(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "g%04d", i);
    return b;
}

// The thumbnail endpoint: one 400 x 400 JPEG per picture (tinted by its number), counted.
struct Endpoint {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex m;
    std::map<std::string, int> hits;
    std::vector<std::string> jpegs;

    Endpoint() {
        for (int k = 0; k < 16; ++k) {
            auto t = Engine::Texture::Create(400, 400);
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 400; ++x) {
                    std::uint32_t r = (x * 255 / 400) & 0xFF, g = (y * 255 / 400) & 0xFF, b = (k * 16) & 0xFF;
                    t->SetPixel(x, y, 0xFF000000u | (r << 16) | (g << 8) | b);
                }
            auto bytes = t->EncodeToJPG(85);
            jpegs.emplace_back(bytes.begin(), bytes.end());
        }
        server.Get(R"(/pdf/(g\d+)/(g\d+)\.jpg)", [this](const httplib::Request& req, httplib::Response& res) {
            std::string id = req.matches[1];
            {
                std::lock_guard lock(m);
                ++hits[id];
            }
            res.set_content(jpegs[std::stoi(id.substr(1)) % jpegs.size()], "image/jpeg");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~Endpoint() {
        server.stop();
        thread.join();
    }
    std::pair<int, int> Counts() {
        std::lock_guard lock(m);
        int total = 0;
        for (auto& [k, v] : hits) total += v;
        return {total, static_cast<int>(hits.size())};
    }
};

struct World {
    fs::path root;
    Endpoint endpoint;
    std::unique_ptr<Engine::App> app;

    explicit World(bool warmCache) {
        root = fs::temp_directory_path() / ("quorvel-bench-gallery-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "assets");
        const fs::path built = fs::path(QUORVEL_BUILD_DIR) / "assets";
        for (const char* b : {"b.bundle", "c.bundle", "d.bundle"}) fs::copy_file(built / b, root / "assets" / b);
        auto a = Utility::ZipWriter::Create((root / "assets/a.bundle").string());
        a->AddBytes("tc", R"({"data":[]})");
        a->AddBytes("pc", R"({"data":[]})");
        a->AddBytes("cc", R"({"data":[{"n":"ANIMALS"}]})");
        a->AddBytes("gc", R"({"pif":0,"nc":[],"uatff":[]})");
        a->AddBytes("latest", R"({"cid":"latest","data":[]})");
        std::string list = R"({"cid":"ANIMALS","data":[)";
        for (int i = 0; i < kPictures; ++i) list += (i ? "," : "") + std::string(R"({"n":")") + Id(i) + R"(","b":0,"u":0})";
        a->AddBytes("ANIMALS", list + "]}");
        a->Close();
        if (warmCache) {
            fs::create_directories(root / "data/cache/t");
            for (int i = 0; i < 40; ++i)
                std::ofstream(root / "data/cache/t" / (Id(i) + ".jpg"), std::ios::binary) << endpoint.jpegs[i % 16];
        }
        const std::string base = "http://127.0.0.1:" + std::to_string(endpoint.port);
        setenv("QUORVEL_CONFIG_URL", (base + "/i").c_str(), 1);
        setenv("QUORVEL_LEVEL_URL", (base + "/pdf/").c_str(), 1);
        setenv("QUORVEL_NETWORK", "online", 1);
    }
    // The program's own start: SDL, the window or surface, the services and the scenes.
    void Start() {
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
        Engine::Services::Get().Prefs().SetInt(Utility::RuntimeDef::GDPRKey, 1);
        app->RegisterScene(0, "Launch", [] { BuildLaunchScene(); });
        app->RegisterScene(1, "Gallery", [] { Gallery::BuildGalleryScene(); });
        app->RegisterScene(2, "Paint", [] { GamePlay::BuildPaintScene(); });
    }
    ~World() {
        app.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    Gallery::LevelListControl* Pager() const { return Engine::Scene::FindObjectOfType<Gallery::LevelListControl>(); }
};

// Gallery from process start (the launch scene with every module, the player data and the
// configuration) to the first frame in which the gallery takes input, thumbnails cached.
void BM_GalleryToInteractive(benchmark::State& state) {
    for (auto _ : state) {
        World w(true);
        auto t0 = std::chrono::steady_clock::now();
        w.Start();
        if (auto* game = Module::GameModule::Instance()) game->curCategoryIndex = 0;
        w.app->LoadScene(0);
        int frames = 0;
        auto next = t0;
        int galleryFrames = 0;
        while (frames < 600) {
            w.app->Step();
            ++frames;
            // Interactive: the gallery's controller has started and wired its tab bar.
            if (w.app->activeScene() == 1) ++galleryFrames;
            if (galleryFrames >= 2) break;
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        state.counters["frames"] = frames;
        if (galleryFrames < 2) state.SkipWithError("the gallery did not open");
    }
}
// Once: the modules live for the process, as they do in the game.
BENCHMARK(BM_GalleryToInteractive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FlingCategoryOf2000(benchmark::State& state) {
    World w(false);
    w.Start();
    w.app->LoadScene(0);
    for (int i = 0; i < 600 && w.app->activeScene() != 1; ++i) w.app->Step();
    w.app->StepFrames(3);
    w.app->Tap(std::string("GalleryScene/GalleryCanvas/TabBar/LibraryTab"));
    w.app->StepFrames(30);
    Gallery::LevelListControl* pager = w.Pager();
    Engine::RecycledScroller* list = pager ? pager->CurChapterScroller() : nullptr;
    if (!list) return state.SkipWithError("no chapter list");
    double engine = 0, slowFrames = 0, frames = 0, worst = 0;
    std::size_t peakGpu = 0, peakCpu = 0;
    for (auto _ : state) {
        // Down to the end, then back to the top: a fling whenever the list has slowed down.
        for (int direction : {1, -1}) {
            int guard = 0;
            while (guard++ < 20000) {
                const float pos = list->ScrollPosition(), size = list->ScrollSize();
                if ((direction > 0 && pos >= size - 1) || (direction < 0 && pos <= 1)) break;
                if (!w.app->SyntheticBusy() && std::abs(list->scrollRect()->velocity().y) < 600)
                    w.app->QueueDrag(w.app->DesignToScreen({540, direction > 0 ? 1500.f : 500.f}),
                                     w.app->DesignToScreen({540, direction > 0 ? 500.f : 1500.f}), 0.12f);
                auto t0 = std::chrono::steady_clock::now();
                w.app->Step();
                double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                const auto& st = w.app->stats();
                engine += st.engineMs + st.textMs;
                frames += 1;
                if (frames > 60) {
                    worst = std::max(worst, ms);
                    if (ms > 16.7) slowFrames += 1;
                }
                peakGpu = std::max(peakGpu, Engine::Texture::LiveGpuBytes());
                peakCpu = std::max(peakCpu, Engine::Texture::LiveCpuBytes());
            }
        }
        state.SetIterationTime(engine / std::max(1.0, frames) / 1000.0);
    }
    auto [requests, pictures] = w.endpoint.Counts();
    auto* loader = Module::ImageLoadModule::Instance();
    state.counters["engine_ms_per_frame"] = engine / std::max(1.0, frames);
    state.counters["frames"] = frames;
    state.counters["frames_over_16_7ms"] = slowFrames;
    state.counters["worst_frame_ms"] = worst;
    state.counters["thumbnail_requests"] = requests;
    state.counters["pictures_requested"] = pictures;
    state.counters["pool_size"] = loader ? loader->poolSize : 0;
    state.counters["pool_textures"] = loader ? static_cast<double>(loader->PoolCount()) : 0;
    state.counters["peak_texture_gpu_MiB"] = double(peakGpu) / (1 << 20);
    state.counters["peak_texture_cpu_MiB"] = double(peakCpu) / (1 << 20);
}
BENCHMARK(BM_FlingCategoryOf2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
