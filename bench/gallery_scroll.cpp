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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "app/Launch.h"
#include "content/ImageLoadModule.h"
#include "content/PlayerModule.h"
#include "base/Zip.h"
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

// Runs the program from its start (the launch scene with every module, the player data and the
// configuration) to the first frame in which the gallery takes input; false if it never opens.
bool RunToInteractive(World& w, int* framesOut, std::vector<std::string>* trace) {
    const auto t0 = std::chrono::steady_clock::now();
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    w.Start();
    if (trace) trace->push_back("start " + std::to_string(ms(t0, std::chrono::steady_clock::now())) + " ms");
    if (auto* game = Module::GameModule::Instance()) game->curCategoryIndex = 0;
    w.app->LoadScene(0);
    int frames = 0, galleryFrames = 0;
    auto next = t0;
    while (frames < 600) {
        const auto s0 = std::chrono::steady_clock::now();
        w.app->Step();
        if (trace) {
            const auto& st = w.app->stats();
            char line[160];
            std::snprintf(line, sizeof line, "frame %d scene %d at %.1f ms: %.1f ms (engine %.1f, render %.1f)", frames,
                          w.app->activeScene(), ms(t0, s0), ms(s0, std::chrono::steady_clock::now()), st.engineMs,
                          st.renderMs);
            trace->push_back(line);
        }
        ++frames;
        // Interactive: the gallery's controller has started and wired its tab bar.
        if (w.app->activeScene() == 1) ++galleryFrames;
        if (galleryFrames >= 2) break;
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    *framesOut = frames;
    return galleryFrames >= 2;
}

// Each start runs in a child process of its own, as the program does: the modules live for the
// process, so a start in this one would find them already made. Reports the time in milliseconds,
// or a negative value when the gallery never opened.
double StartInChild(World& w, int* frames, double* cpuMs, std::string* trace) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::vector<std::string> lines;
        int n = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = RunToInteractive(w, &n, trace ? &lines : nullptr);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        timespec cpu{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        const double used = cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6;
        w.app->StepFrames(30);  // let the first start's writes land, as a player's session would
        std::string out = std::to_string(ok ? ms : -1.0) + " " + std::to_string(n) + " " + std::to_string(used) + "\n";
        for (const auto& l : lines) out += l + "\n";
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t k = ::write(fds[1], out.data() + done, out.size() - done);
            if (k <= 0) break;
            done += static_cast<std::size_t>(k);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string in;
    char buf[4096];
    for (ssize_t k; (k = ::read(fds[0], buf, sizeof buf)) > 0;) in.append(buf, static_cast<std::size_t>(k));
    ::close(fds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || in.empty()) return -1;
    double ms = -1;
    std::sscanf(in.c_str(), "%lf %d %lf", &ms, frames, cpuMs);
    if (trace) *trace = in.substr(in.find('\n') + 1);
    return ms;
}

// A first start (empty player data, thumbnails cached) or a returning player's (the player data and
// the cached configuration made by a first start just before).
void GalleryToInteractive(benchmark::State& state, bool returning) {
    for (auto _ : state) {
        World w(true);
        int frames = 0;
        double cpuMs = 0;
        if (returning && StartInChild(w, &frames, &cpuMs, nullptr) < 0)
            return state.SkipWithError("the first start did not reach the gallery");
        std::string trace;
        const bool tracing = std::getenv("QUORVEL_BENCH_TRACE") != nullptr;
        const double ms = StartInChild(w, &frames, &cpuMs, tracing ? &trace : nullptr);
        if (tracing) std::fprintf(stderr, "%s", trace.c_str());
        if (ms < 0) return state.SkipWithError("the gallery did not open");
        state.SetIterationTime(ms / 1000.0);
        state.counters["frames"] = frames;
        // The child's processor time up to the interactive frame, every thread.
        state.counters["cpu_ms"] = cpuMs;
    }
}
void BM_GalleryToInteractive(benchmark::State& state) { GalleryToInteractive(state, false); }
void BM_GalleryToInteractiveReturning(benchmark::State& state) { GalleryToInteractive(state, true); }
// Five starts each, every one a fresh process: the spread shows how much the machine's load moves it.
BENCHMARK(BM_GalleryToInteractive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_GalleryToInteractiveReturning)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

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
