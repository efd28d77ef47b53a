// GameModule: device class, settings from the preferences, cache limits, the first-start flag,
// the configuration-error rule and the on-screen test, on a real services set in a temp dir.
#include <gtest/gtest.h>

#include "PaintTestKit.h"
#include "engine/App.h"
#include "engine/Graphics.h"
#include "frame/GameModule.h"
#include "frame/RuntimeDef.h"

using namespace Quorvel;
using Module::GameModule;
using Utility::RuntimeDef;
namespace fs = std::filesystem;

namespace {

class GameModuleTest : public ::testing::Test {
protected:
    void SetUp() override { GameModule::ResetForTesting(); }
    void TearDown() override {
        Engine::Scene::DestroyAll();
        GameModule::ResetForTesting();
    }
    GameModule* Module() {
        GameModule* g = GameModule::Instance();
        EXPECT_NE(g, nullptr);
        return g;
    }
    static void Fill(const fs::path& d, int files) {
        PaintTest::WriteFile(d / "sub" / "nested.bin", "x");  // inside a sub-directory: not counted
        for (int i = 0; i < files; ++i) PaintTest::WriteFile(d / ("f" + std::to_string(i)), "x");
    }
    Engine::IPreferences& Prefs() { return Engine::Services::Get().Prefs(); }
    fs::path Data() const { return dir.Path() / "data"; }

    PaintTest::TempDir dir;
    PaintTest::InstalledServices services{dir};
};

TEST_F(GameModuleTest, DeviceClassFromDiagonalAndMemory) {
    struct Case {
        int w, h;
        double dpi;
        bool tablet;
    };
    // 1080 x 1920 at 480 dpi is about 4.59 inches; 1536 x 2048 at 264 dpi about 9.70 inches.
    for (const Case& c : {Case{1080, 1920, 480, false}, Case{1536, 2048, 264, true},
                          // exactly 6.9 inches: 3 x 4 x 5 triangle scaled so that the diagonal is 690 px at 100 dpi
                          Case{414, 552, 100, false}, Case{415, 553, 100, true}})
        EXPECT_EQ(GameModule::IsTablet(c.w, c.h, c.dpi), c.tablet) << c.w << "x" << c.h << "@" << c.dpi;
    EXPECT_TRUE(GameModule::IsLowMemory(2047));
    EXPECT_FALSE(GameModule::IsLowMemory(2048));

    services.system->screen = {1536, 2048, 264, true};
    services.system->ramMB = 2047;
    GameModule* g = Module();
    g->Init();
    EXPECT_TRUE(g->isThree);
    EXPECT_TRUE(g->isLow);
    services.system->screen = {1080, 1920, 480, true};
    services.system->ramMB = 2048;
    g->Init();
    EXPECT_FALSE(g->isThree);
    EXPECT_FALSE(g->isLow);
}

TEST_F(GameModuleTest, SettingsComeFromThePreferencesWithTheirDefaults) {
    GameModule* g = Module();
    g->Init();
    EXPECT_TRUE(g->enableSound);
    EXPECT_TRUE(g->enbaleVibrate);
    EXPECT_TRUE(g->fillAnim);
    EXPECT_EQ(g->highlight, 2);
    EXPECT_TRUE(g->firstEnterLevel);

    // A low-memory device starts with the fill animation off; a stored value still wins.
    services.system->ramMB = 1024;
    g->Init();
    EXPECT_FALSE(g->fillAnim);
    Prefs().SetInt(RuntimeDef::FillKey, 1);
    Prefs().SetInt(RuntimeDef::SoundKey, 0);
    Prefs().SetInt(RuntimeDef::VibrateKey, 7);  // any positive value is on
    Prefs().SetInt(RuntimeDef::HighlightKey, 4);
    g->Init();
    EXPECT_TRUE(g->fillAnim);
    EXPECT_FALSE(g->enableSound);
    EXPECT_TRUE(g->enbaleVibrate);
    EXPECT_EQ(g->highlight, 4);
}

TEST_F(GameModuleTest, InitResetsThePerLaunchStateAndKeepsTheGalleryMemory) {
    GameModule* g = Module();
    g->curSceneIndex = 2;
    g->curGalleryType = Module::GalleryType::Works;
    g->curCategoryIndex = 5;
    g->curLevel = "v01868";
    g->curWorkType = Module::WorksType::Collection;
    g->configError = true;
    g->curHomeOffsetY = 0.4f;
    g->curCate = "animals";
    g->curCateName = "Animals";
    g->curCateLevelOffsetY = 0.7f;
    g->failCount = 3;
    g->Init();
    EXPECT_EQ(g->curSceneIndex, 0);
    EXPECT_EQ(g->curGalleryType, Module::GalleryType::Library);
    EXPECT_EQ(g->curCategoryIndex, 0);
    EXPECT_EQ(g->curLevel, "");
    EXPECT_EQ(g->curWorkType, Module::WorksType::InProgress);
    EXPECT_FALSE(g->configError);
    EXPECT_FLOAT_EQ(g->curHomeOffsetY, 0.4f);
    EXPECT_EQ(g->curCate, "animals");
    EXPECT_EQ(g->curCateName, "Animals");
    EXPECT_FLOAT_EQ(g->curCateLevelOffsetY, 0.7f);
    EXPECT_EQ(g->failCount, 3);
}

TEST_F(GameModuleTest, AnOverFullThumbnailCacheIsDeletedAtInit) {
    // The thumbnail cache: 1000 files stay, 1001 are deleted. The package cache is the player
    // data's to prune (it keeps the pictures in progress): untouched here.
    Fill(Data() / "cache/l", 201);
    Fill(Data() / "cache/t", 1000);
    Module()->Init();
    EXPECT_EQ(PaintTest::CountFiles(Data() / "cache/l"), 201);
    EXPECT_TRUE(fs::exists(Data() / "cache/t"));
    EXPECT_EQ(PaintTest::CountFiles(Data() / "cache/t"), 1000);

    PaintTest::WriteFile(Data() / "cache/t/extra", "x");
    Module()->Init();
    EXPECT_EQ(PaintTest::CountFiles(Data() / "cache/l"), 201);
    EXPECT_FALSE(fs::exists(Data() / "cache/t"));
}

TEST_F(GameModuleTest, FirstEnterLevelIsClearedOnceAndStored) {
    GameModule* g = Module();
    g->Init();
    ASSERT_TRUE(g->firstEnterLevel);
    g->OnEnterLevel();
    EXPECT_FALSE(g->firstEnterLevel);
    EXPECT_EQ(Prefs().FindInt(RuntimeDef::FirstEnterLevelKey), std::optional<int>(0));
    g->Init();
    EXPECT_FALSE(g->firstEnterLevel);
}

TEST_F(GameModuleTest, GalleryDataHasOneOffsetPerCategoryAndThreeWorksTabs) {
    GameModule* g = Module();
    g->InitGalleryData(7);
    EXPECT_EQ(g->curCategoryOffsetY, std::vector<float>(7, 0.f));
    EXPECT_EQ(g->curWorkOffset, std::vector<float>(3, 0.f));
    g->curCategoryOffsetY[2] = 0.5f;
    g->InitGalleryData(0);
    EXPECT_TRUE(g->curCategoryOffsetY.empty());
}

TEST_F(GameModuleTest, SixConfigurationErrorsRelaunchFiveTimesThenAsk) {
    GameModule* g = Module();
    int dialogs = 0;
    g->showLoadErrorDialog = [&] { ++dialogs; };
    auto errorOnce = [&] {
        g->configError = false;  // each relaunch starts with a fresh launch
        g->PopConfigError();
    };
    for (int i = 1; i <= 5; ++i) {
        errorOnce();
        EXPECT_EQ(g->failCount, i);
        EXPECT_EQ(dialogs, 0);
    }
    errorOnce();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(g->failCount, 0);
    // A second error in the same launch does nothing.
    g->PopConfigError();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(g->failCount, 0);
    // After the dialog the count starts again: five more silent relaunches.
    for (int i = 1; i <= 5; ++i) errorOnce();
    EXPECT_EQ(dialogs, 1);
    errorOnce();
    EXPECT_EQ(dialogs, 2);
}

TEST_F(GameModuleTest, CheckInScreenNeedsTheWholeRectangleOnScreen) {
    Engine::AppConfig cfg;
    cfg.headless = true;
    cfg.width = 1080;
    cfg.height = 1920;
    Engine::App app(cfg);
    ASSERT_TRUE(app.ok());
    Engine::Node* canvas = Engine::Node::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    canvas->AddComponent<Engine::CanvasScaler>();
    canvas->GetComponent<Engine::Canvas>()->Layout(app.screenSize());
    auto place = [&](const char* name, Engine::Vec2 pos) {
        Engine::Node* n = Engine::Node::Create(name, canvas);
        n->anchorMin = n->anchorMax = {0.5f, 0.5f};
        n->sizeDelta = {120, 120};
        n->anchoredPosition = pos;
        return n;
    };
    Engine::Node* inside = place("Inside", {0, 0});
    Engine::Node* edge = place("Edge", {540 - 60, 0});        // touches the right edge
    Engine::Node* half = place("Half", {540, 0});             // half outside
    Engine::Node* gone = place("Gone", {0, 960 + 200});       // above the screen
    GameModule* g = Module();
    EXPECT_TRUE(g->CheckInScreen(inside));
    EXPECT_TRUE(g->CheckInScreen(edge));
    EXPECT_FALSE(g->CheckInScreen(half));
    EXPECT_FALSE(g->CheckInScreen(gone));
    EXPECT_FALSE(g->CheckInScreen(nullptr));
}

}  // namespace
