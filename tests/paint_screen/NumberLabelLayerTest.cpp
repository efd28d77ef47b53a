// Number labels drawn from the digit atlas: dark digits with a light halo, only the labels in
// view, one geometry call per atlas size used, and labels that stay legible when small.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/App.h"
#include "engine/Graphics.h"
#include "engine/Render.h"
#include "paint/screen/NumberLabelLayer.h"

using namespace Quorvel::Engine;
using Quorvel::GamePlay::DigitAtlas;
using Quorvel::GamePlay::NumberLabelLayer;

namespace {

class NumberLabels : public ::testing::Test {
protected:
    void SetUp() override {
        AppConfig cfg;
        cfg.headless = true;
        cfg.width = 400;
        cfg.height = 400;
        cfg.assetsDir = std::string(QUORVEL_BUILD_DIR) + "/assets";
        app = std::make_unique<App>(cfg);
        ASSERT_TRUE(app->ok());
        Node* world = Node::Create("World");
        cam = Node::Create("Camera", world)->AddComponent<Camera>();
        cam->orthographicSize = 200;  // one world unit a pixel
        cam->backgroundColor = Color::Rgb(120, 120, 200);
        Node* n = Node::Create("Numbers", world);
        n->sizeDelta = {400, 400};
        layer = n->AddComponent<NumberLabelLayer>();
    }
    void TearDown() override {
        Scene::DestroyAll();
        DigitAtlas::ClearCache();
        app.reset();
    }
    std::uint32_t Pixel(int x, int y) {
        std::uint32_t px = 0;
        SDL_Rect rc{x, y, 1, 1};
        SDL_RenderReadPixels(app->renderer()->sdl(), &rc, SDL_PIXELFORMAT_ARGB8888, &px, 4);
        return px & 0xFFFFFF;
    }
    static int Luma(std::uint32_t p) { return (((p >> 16) & 255) * 3 + ((p >> 8) & 255) * 6 + (p & 255)) / 10; }
    std::unique_ptr<App> app;
    Camera* cam = nullptr;
    NumberLabelLayer* layer = nullptr;
};

TEST_F(NumberLabels, DarkDigitsWithALightHaloOnAnyBackground) {
    layer->Add(1, {0, 0}, 80, "8");
    layer->Add(2, {-120, 120}, 40, "27");
    layer->Add(3, {120, -120}, 14, "136");
    app->Step();
    app->Screenshot(std::string(QUORVEL_BUILD_DIR) + "/test-output/number_labels.png");
    int dark = 0, light = 0;
    for (int y = 160; y < 240; ++y)
        for (int x = 170; x < 230; ++x) {
            int l = Luma(Pixel(x, y));
            dark += l < 80;
            light += l > 230;
        }
    // The background (luma about 135) is neither: both come from the label.
    EXPECT_GT(dark, 150);
    EXPECT_GT(light, 150);
    EXPECT_EQ(layer->lastDrawnLabels, 3);
}

TEST_F(NumberLabels, OnlyLabelsInViewAreDrawnInOneCallPerAtlasSize) {
    for (int i = 0; i < 50; ++i) layer->Add(i + 1, {-150.f + 6 * i, 0}, 20, std::to_string(i + 1));
    for (int i = 0; i < 30; ++i) layer->Add(100 + i, {1000.f + 10 * i, 900}, 20, "7");  // far outside
    app->Step();
    EXPECT_EQ(layer->lastDrawnLabels, 50);
    EXPECT_EQ(layer->lastDrawCalls, 1);
    layer->Add(500, {0, 120}, 90, "12");  // a large label uses another atlas size
    app->Step();
    EXPECT_EQ(layer->lastDrawnLabels, 51);
    EXPECT_EQ(layer->lastDrawCalls, 2);
}

TEST_F(NumberLabels, RemoveDropsExactlyThatLabel) {
    layer->Add(1, {0, 0}, 40, "1");
    layer->Add(2, {50, 0}, 40, "2");
    layer->Add(3, {100, 0}, 40, "3");
    EXPECT_TRUE(layer->Remove(2));
    EXPECT_FALSE(layer->Remove(2));
    EXPECT_FALSE(layer->Contains(2));
    ASSERT_NE(layer->Find(3), nullptr);
    EXPECT_EQ(layer->Find(3)->text, "3");
    EXPECT_EQ(layer->size(), 2u);
}

TEST_F(NumberLabels, SmallLabelsGrowUpToTheMinimumScreenHeight) {
    // A label of 6 units at one pixel a unit would be 6 pixels; it is drawn at 9 (1.5 x, under 11).
    layer->Add(1, {0, 0}, 6, "8");
    app->Step();
    int top = 400, bottom = -1;
    for (int y = 180; y < 220; ++y)
        for (int x = 185; x < 215; ++x)
            if (Luma(Pixel(x, y)) < 90) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, top);
    EXPECT_GE(bottom - top + 1, 6);
    EXPECT_LE(bottom - top + 1, 11);
}

}  // namespace
