/*
 * Builds and tears down the surroundings of each UI test. SetUp packs the JSON sources into two
 * bundles, then MakeApp starts the app, puts a recorder on every message name of the bus and only
 * then initialises the locale and template modules, so posts made during their start are caught as
 * well. Tests act through TapNode and app->Step, then read the recorded posts with PostedNamed or
 * Floats. Scene, tweens, event system and modules are shared by the whole process, so they are
 * reset whenever an app goes away, before the app itself.
 */
#pragma once
// A headless app with the real string and template archives built from the repository's sources
// (assets/strings, assets/templates), installed engine services over a temporary directory, and the
// modules the controls talk to.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/PlayerModule.h"
#include "engine/App.h"
#include "engine/Graphics.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Render.h"
#include "engine/Tween.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "ui/locale/LocaleModule.h"
#include "ui/popup/PrefabModule.h"
#include "ui_locale/TestKit.h"

namespace QuorvelTest {

inline std::string SourceDir() { return QUORVEL_SOURCE_DIR; }

// Every file of a folder (name without extension -> bytes).
inline std::map<std::string, std::string> FolderEntries(const std::string& dir, const std::string& ext) {
    std::map<std::string, std::string> out;
    // Subfolders are not entered, and a missing folder throws, which fails the test. The extension
    // is compared with its dot, as in ".json".
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ext) continue;
        out[e.path().stem().string()] = ReadWholeFile(e.path());
    }
    return out;
}

// The two screens every look is checked at.
struct ScreenSize {
    const char* name;
    int w, h;
};
inline constexpr ScreenSize kScreenSizes[] = {{"phone", 1080, 1920}, {"tablet", 1536, 2048}};

// One message of the bus as a test sees it.
struct Posted {
    // Arguments are sorted by type, so a message with a string and an int gives one entry in each
    // list and loses which came first.
    std::string name;
    std::vector<std::string> text;
    std::vector<std::int32_t> ints;
    std::vector<float> floats;
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both bundles must be written before MakeApp, which ends by initialising the modules that
        // read them.
        WriteZip(dir / "assets/b.bundle", FolderEntries(SourceDir() + "/assets/strings", ".json"));
        WriteZip(dir / "assets/c.bundle", FolderEntries(SourceDir() + "/assets/templates", ".json"));
        MakeApp(1080, 1920);
    }
    void TearDown() override {
        // Nodes go first, while the modules and the app their teardown might call still exist.
        Quorvel::Engine::Scene::DestroyAll();
        Quorvel::Engine::Tweens::Clear();
        Quorvel::Engine::EventSystem::Get().Reset();
        ResetModules();
        app.reset();
    }
    static void ResetModules() {
        // The handlers added in MakeApp capture the fixture, so the bus must not carry them into
        // the next test.
        Quorvel::Module::MessageModule::ResetForTesting();
        Quorvel::Module::PrefabModule::ResetForTesting();
        Quorvel::Module::LocaleModule::ResetForTesting();
        Quorvel::Module::PlayerModule::ResetForTesting();
        Quorvel::Module::GameModule::ResetForTesting();
    }
    void MakeApp(int w, int h) {
        // A test may call this again for another screen size. That destroys every node, so node
        // pointers must be fetched anew, while posted keeps its earlier entries.
        if (app) {
            Quorvel::Engine::Scene::DestroyAll();
            Quorvel::Engine::Tweens::Clear();
            Quorvel::Engine::EventSystem::Get().Reset();
            ResetModules();
            app.reset();
        }
        Quorvel::Engine::AppConfig cfg;
        cfg.headless = true;
        cfg.width = w;
        cfg.height = h;
        cfg.assetsDir = std::string(QUORVEL_BUILD_DIR) + "/assets";
        app = std::make_unique<Quorvel::Engine::App>(cfg);
        // A fatal assertion leaves only this function, so after a failure the caller carries on
        // without initialised modules.
        ASSERT_TRUE(app->ok()) << app->error();
        auto* bus = Quorvel::Module::MessageModule::Instance();
        for (const auto& name : Quorvel::Module::MessageModule::MessageNames()) {
            // The name is copied into the handler, which runs long after this loop has ended.
            bus->AddMessageHandler(name, Quorvel::Module::MessageHandler::Function(this, [this, name](const void*, const Quorvel::Module::EventArgs& e) {
                Posted p{name, {}, {}, {}};
                auto take = [&p](const Quorvel::Module::EventValue& v) {
                    if (v.IsString()) p.text.push_back(v.GetString());
                    if (v.IsInt()) p.ints.push_back(v.GetInt());
                    if (v.IsFloat()) p.floats.push_back(v.GetFloat());
                };
                // Only the one- and two-argument forms are unpacked; other messages are recorded
                // by name with empty lists.
                if (auto* one = dynamic_cast<const Quorvel::Module::OneEventArgs*>(&e)) take(one->arg);
                if (auto* two = dynamic_cast<const Quorvel::Module::TwoEventArgs*>(&e)) {
                    take(two->arg1);
                    take(two->arg2);
                }
                posted.push_back(p);
            }));
        }
        Quorvel::Module::LocaleModule::Instance()->Init();
        Quorvel::Module::PrefabModule::Instance()->Init();
    }
    std::vector<Posted> PostedNamed(const std::string& name) const {
        std::vector<Posted> out;
        for (auto& p : posted)
            if (p.name == name) out.push_back(p);
        return out;
    }
    // The texts of the "FloatMessage" posts, each of which must last 1.5 s.
    std::vector<std::string> Floats() const {
        std::vector<std::string> out;
        for (auto& p : PostedNamed("FloatMessage")) {
            // Comparing the whole list also demands that the message carries exactly one float.
            EXPECT_EQ(p.floats, std::vector<float>{1.5f});
            out.push_back(p.text.at(0));
        }
        return out;
    }
    std::string OutDir() {
        std::string d = std::string(QUORVEL_BUILD_DIR) + "/test-output/paint_ui";
        std::filesystem::create_directories(d);
        return d;
    }
    void Shot(const std::string& name) {
        // A step of zero time brings the frame up to date without moving animations on.
        app->Step(0);
        ASSERT_TRUE(app->Screenshot(OutDir() + "/" + name + ".png"));
    }
    // Screen centre (pixels, y-up) of a node.
    Quorvel::Engine::Vec2 CenterOf(Quorvel::Engine::Node* n) {
        Quorvel::Engine::Vec2 c[4];
        n->GetWorldCorners(c);
        // Corners 0 and 2 are diagonal, so their midpoint is the centre even for a rotated node.
        return (c[0] + c[2]) * 0.5f;
    }
    // Presses and releases on a node's centre.
    void TapNode(Quorvel::Engine::Node* n) {
        ASSERT_NE(n, nullptr);
        // Brings the layout up to date before the tap, at the price of one frame of animation
        // time.
        app->Step();
        ASSERT_TRUE(app->Tap(n->Path()));
    }
    std::uint32_t Pixel(int x, int y) {
        SDL_Renderer* r = app->renderer()->sdl();
        std::uint32_t px = 0;
        // SDL counts y from the top, unlike CenterOf, so a centre has to be flipped before it is
        // used here. The result stays 0 if the read fails.
        SDL_Rect rc{x, y, 1, 1};
        SDL_RenderReadPixels(r, &rc, SDL_PIXELFORMAT_ARGB8888, &px, 4);
        return px;
    }

    // The desktop services over the test directory: bundles in dir/assets, data in dir/data.
    struct Desktop {
        explicit Desktop(const TempDir& d) {
            std::filesystem::create_directories(d.Path() / "assets");
            std::filesystem::create_directories(d.Path() / "data");
            Quorvel::Engine::ServicesConfig cfg;
            cfg.dataDirectory = (d.Path() / "data").string();
            cfg.assetsDirectory = (d.Path() / "assets").string();
            Quorvel::Engine::Services::Install(Quorvel::Engine::Services::CreateDesktop(cfg));
        }
        ~Desktop() { Quorvel::Engine::Services::Uninstall(); }
    };
    // Members are destroyed in reverse order, so the services are uninstalled before their
    // directory is deleted. Keep dir above services, whose constructor also uses it.
    TempDir dir;
    Desktop services{dir};
    std::unique_ptr<Quorvel::Engine::App> app;
    std::vector<Posted> posted;
};

}  // namespace QuorvelTest
