#pragma once
// The paint scene as the game runs it: a headless app at phone size, the real template and string
// archives built from the repository's assets, the modules started by the launch in their order,
// the launch scene opening a picture, and the level-package endpoint served over loopback HTTP by
// an in-process server. Scene 1 (the gallery) only records that the screen was left.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "PaintTestKit.h"
#include "content/ArchiveUtility.h"
#include "content/SaveQueue.h"
#include "content/ImageLoadModule.h"
#include "content/PlayerModule.h"
#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Script.h"
#include "engine/Tween.h"
#include "frame/GameModule.h"
#include "app/Launch.h"
#include "frame/MessageModule.h"
#include "paint/screen/NumberLabelLayer.h"
#include "paint/screen/PaintCtrl.h"
#include "paint/screen/PaintEffectCtrl.h"
#include "paint/screen/PaintFlowCtrl.h"
#include "paint/screen/PaintScene.h"
#include "paint/screen/ui/PaintUICtrl.h"
#include "paint/screen/ui/SketchCellControl.h"
#include "services/AnalyticsModule.h"
#include "services/AudioModule.h"
#include "ui/locale/LocaleModule.h"
#include "ui/popup/PrefabModule.h"

namespace PaintTest {

// The level-package endpoint: packages by level id, and a count of requests. Started before any
// test reads the settings, so the game's LevelUrl points at it for the whole program.
class LevelServer {
public:
    static LevelServer& Get() {
        static LevelServer s;
        return s;
    }
    void Put(const std::string& level, std::string bytes) {
        std::lock_guard g(m_);
        packages_[level] = std::move(bytes);
    }
    void Clear() {
        std::lock_guard g(m_);
        packages_.clear();
        requests = 0;
    }
    std::atomic<int> requests{0};
    int port() const { return port_; }

private:
    LevelServer() {
        server_.Get(R"(/pdf/([^/]+)/([^/]+)\.pdf)", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            std::lock_guard g(m_);
            auto it = packages_.find(req.matches[1]);
            if (it == packages_.end() || req.matches[1] != req.matches[2]) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Stopping a server that has not started listening yet would leave its thread waiting.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        setenv("QUORVEL_LEVEL_URL", ("http://127.0.0.1:" + std::to_string(port_) + "/pdf/").c_str(), 1);
        // Nothing answers here: the configuration refresh fails at once instead of waiting on DNS.
        setenv("QUORVEL_CONFIG_URL", "http://127.0.0.1:9/i", 1);
    }
    ~LevelServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex m_;
    std::map<std::string, std::string> packages_;
};

inline std::map<std::string, std::string> FolderEntries(const fs::path& dir, const std::string& ext) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ext) out[e.path().stem().string()] = ReadFile(e.path());
    return out;
}

inline void WriteZip(const fs::path& path, const std::map<std::string, std::string>& entries) {
    using namespace Quorvel::Utility;
    std::string err;
    auto w = ZipWriter::Create(path.string(), &err);
    ASSERT_TRUE(w) << err;
    for (const auto& [name, bytes] : entries) ASSERT_TRUE(w->AddBytes(name, bytes));
    ASSERT_TRUE(w->Close()) << w->Error();
}

class PaintSceneTest : public ::testing::Test {
protected:
    using PaintCtrl = Quorvel::GamePlay::PaintCtrl;

    void SetUp() override {
        LevelServer::Get().Clear();
        fs::create_directories(dir.Path() / "assets/Levels");
        WriteZip(dir.Path() / "assets/c.bundle", FolderEntries(fs::path(QUORVEL_SOURCE_DIR) / "assets/templates", ".json"));
        WriteZip(dir.Path() / "assets/b.bundle", FolderEntries(fs::path(QUORVEL_SOURCE_DIR) / "assets/strings", ".json"));
        // The smallest shipped configuration: no categories, no banners, no promotions.
        WriteZip(dir.Path() / "assets/a.bundle", {{"tc", R"({"data":[]})"},
                                                  {"pc", R"({"data":[]})"},
                                                  {"cc", R"({"data":[]})"},
                                                  {"gc", R"({"pif":0,"nc":[],"uatff":[]})"},
                                                  {"latest", R"({"cid":"latest","data":[]})"}});
        Quorvel::PaintFlowCtrl::SetClockForTesting([this] { return clock; });
        MakeApp();
    }
    void TearDown() override {
        Shutdown();
        Quorvel::PaintFlowCtrl::SetClockForTesting({});
    }
    void Shutdown() {
        Quorvel::Engine::Scene::DestroyAll();
        Quorvel::Engine::Tweens::Clear();
        Quorvel::Engine::EventSystem::Get().Reset();
        ResetModules();
        app.reset();
    }
    static void ResetModules() {
        using namespace Quorvel::Module;
        MessageModule::ResetForTesting();
        PrefabModule::ResetForTesting();
        LocaleModule::ResetForTesting();
        PlayerModule::ResetForTesting();
        GameModule::ResetForTesting();
        AudioModule::ResetForTesting();
        AnalyticsModule::ResetForTesting();
        ImageLoadModule::ResetForTesting();
    }
    // A fresh program run over the same data directory.
    void MakeApp() {
        if (app) Shutdown();
        Quorvel::Engine::AppConfig cfg;
        cfg.headless = true;
        // A quarter of the phone's pixels keeps the software renderer quick; the design canvas
        // and the camera scale with it.
        cfg.width = screenWidth;
        cfg.height = screenHeight;
        cfg.assetsDir = (dir.Path() / "assets").string();
        app = std::make_unique<Quorvel::Engine::App>(cfg);
        ASSERT_TRUE(app->ok()) << app->error();
        left = 0;
        using Quorvel::LaunchCtrl;
        app->RegisterScene(LaunchCtrl::LaunchScene, "Launch", [] { Quorvel::BuildLaunchScene(); });
        app->RegisterScene(LaunchCtrl::GalleryScene, "Gallery", [this] { ++left; });
        app->RegisterScene(LaunchCtrl::PaintScene, "Paint", [] { ASSERT_TRUE(Quorvel::GamePlay::BuildPaintScene()); });
    }
    // Puts a level among the shipped files (and returns its pictures).
    BuiltLevel Ship(const std::string& id, const LevelPlan& plan) {
        BuiltLevel lv = BuildLevel(id, plan);
        std::string bytes = PackageBytes(lv);
        EXPECT_FALSE(bytes.empty());
        WriteFile(dir.Path() / "assets/Levels" / (id + ".pdf"), bytes);
        return lv;
    }
    BuiltLevel Serve(const std::string& id, const LevelPlan& plan) {
        BuiltLevel lv = BuildLevel(id, plan);
        LevelServer::Get().Put(id, PackageBytes(lv));
        return lv;
    }
    // Starts the program on `level` and runs until the picture is ready for input or the screen
    // was left. True when it is ready.
    bool Open(const std::string& level, float maxSeconds = 20) {
        Quorvel::LaunchCtrl::OpenLevel() = level;
        app->LoadScene(Quorvel::LaunchCtrl::LaunchScene);
        for (int i = 0; i < int(maxSeconds * 60); ++i) {
            app->Step();
            if (left) return false;
            PaintCtrl* p = Paint();
            if (p && p->isInited && p->TouchEnabled()) return true;
        }
        return false;
    }
    PaintCtrl* Paint() const { return Quorvel::GamePlay::CurrentPaintCtrl(); }
    Quorvel::GamePlay::PaintUICtrl* Controls() const {
        return Quorvel::Engine::Scene::FindObjectOfType<Quorvel::GamePlay::PaintUICtrl>(true);
    }
    Quorvel::Module::PlayerModule* Player() const { return Quorvel::Module::PlayerModule::Instance(); }
    Quorvel::Module::GameModule* Game() const { return Quorvel::Module::GameModule::Instance(); }

    // Screen pixel (y-up) of the centre of a picture pixel (buffer coordinates).
    Quorvel::Engine::Vec2 ScreenOfPixel(int x, int y) const {
        PaintCtrl* p = Paint();
        Quorvel::Engine::Vec2 local{x - float(p->texWidth / 2), y - float(p->texHeight / 2)};
        Quorvel::Engine::Vec2 world = p->PictureNode()->TransformPoint(local);
        return p->mainCamera->WorldToScreenPoint(world);
    }
    // Design point (1080 wide, top-left origin) of a picture pixel given in mark-file rows.
    Quorvel::Engine::Vec2 DesignOfMarkPixel(int x, int yTop) const {
        PaintCtrl* p = Paint();
        Quorvel::Engine::Vec2 s = ScreenOfPixel(x, p->texHeight - 1 - yTop);
        float k = app->designScale();
        return {s.x / k, (app->screenSize().y - s.y) / k};
    }
    // A real tap (through the event system and the recognisers) on a picture pixel (mark rows).
    void TapMark(int x, int yTop) {
        app->Tap(DesignOfMarkPixel(x, yTop));
        app->Step();
    }
    void LongPressMark(int x, int yTop) {
        app->LongPress(DesignOfMarkPixel(x, yTop), 0.8f);
        app->Step();
    }
    // Runs QA script steps headless; fails the test on a script error.
    void Run(const std::string& script) {
        auto parsed = Quorvel::Engine::ParseScript(script);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        ASSERT_EQ(Quorvel::Engine::RunScriptHeadless(*app, parsed.steps), 0);
    }
    void StepSeconds(float s) { app->StepSeconds(s); }

    fs::path Data() const { return dir.Path() / "data"; }
    fs::path WorkDir(const std::string& level) const { return Data() / "data/g" / level; }
    // What is on disk once the writes handed to the save queue have ended.
    std::optional<Quorvel::GamePlay::PaintProgress> StoredProgress(const std::string& level) const {
        Quorvel::Utility::SaveQueue::Get().Flush();
        return Quorvel::Utility::ArchiveUtility::LoadArchive<Quorvel::GamePlay::PaintProgress>(
            (WorkDir(level) / "pp.sv").string(), true);
    }
    std::string OutDir() const {
        std::string d = std::string(QUORVEL_BUILD_DIR) + "/test-output/paint_screen";
        fs::create_directories(d);
        return d;
    }
    void Shot(const std::string& name) { ASSERT_TRUE(app->Screenshot(OutDir() + "/" + name + ".png")); }

    // Mask byte of a picture pixel (buffer coordinates) in the paint engine's draw buffer.
    int Mask(int x, int y) const {
        PaintCtrl* p = Paint();
        return p->paintEngine->rawDrawBuffer[(std::size_t(y) * p->texWidth + x) * 4];
    }
    int MaskOfMark(int x, int yTop) const { return Mask(x, Paint()->texHeight - 1 - yTop); }

    TempDir dir;
    InstalledServices services{dir};
    std::unique_ptr<Quorvel::Engine::App> app;
    int left = 0;
    int screenWidth = 540, screenHeight = 960;
    double clock = 1000;  // the pause rule's clock, in seconds
};

}  // namespace PaintTest
