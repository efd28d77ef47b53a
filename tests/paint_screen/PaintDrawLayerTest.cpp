// The draw layer's pixels: what each mask shows in each theme, and that a refresh recomputes and
// uploads only the changed rectangle.
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/Graphics.h"
#include "engine/Render.h"
#include "paint/screen/PaintDrawLayer.h"

using namespace Quorvel;
using namespace Quorvel::Engine;
using Quorvel::GamePlay::PaintDrawLayer;
using Quorvel::GamePlay::PixelRect;

namespace {

// The five theme pairs (even, odd) of the highlight.
const Color kThemes[5][2] = {
    {Color::Rgb(0, 174, 113), Color::Rgb(153, 208, 185)},   {Color::Rgb(100, 100, 100), Color::Rgb(190, 190, 190)},
    {Color::Rgb(112, 150, 206), Color::Rgb(198, 216, 240)}, {Color::Rgb(221, 87, 127), Color::Rgb(254, 190, 209)},
    {Color::Rgb(255, 166, 0), Color::Rgb(251, 216, 152)}};

std::vector<std::uint8_t> Buffer(int w, int h, std::uint8_t a, std::uint8_t grey) {
    std::vector<std::uint8_t> b(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < b.size(); i += 4) {
        b[i] = a;
        b[i + 1] = b[i + 2] = b[i + 3] = grey;
    }
    return b;
}

int Dist(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return d;
}

TEST(PaintDrawLayer, MasksShowGreyTransparentOrStripes) {
    PaintDrawLayer layer;
    for (int t = 0; t < 5; ++t) {
        layer.SetColors(kThemes[t][0], kThemes[t][1]);
        // 255: the grey itself, opaque; 0: transparent but keeping the grey's colour.
        EXPECT_EQ(layer.Shade(255, 240, 240, 240, 3, 4), 0xFFF0F0F0u);
        EXPECT_EQ(layer.Shade(0, 240, 240, 240, 3, 4), 0x00F0F0F0u);
        // 100: opaque, the theme's light colour on one stripe, a stronger mix on the other.
        std::uint32_t a = layer.Shade(100, 240, 240, 240, 0, 0);
        std::uint32_t b = layer.Shade(100, 240, 240, 240, PaintDrawLayer::StripeWidth, 0);
        EXPECT_EQ(a >> 24, 255u);
        const Color& odd = kThemes[t][1];
        std::uint32_t oddPacked = (0xFFu << 24) | (odd.R8() << 16) | (odd.G8() << 8) | odd.B8();
        EXPECT_LE(Dist(a, oddPacked), 1) << "theme " << t;
        EXPECT_GE(Dist(a, b), 20) << "stripes of theme " << t << " are hard to tell apart";
        // Easy to see: the highlight differs clearly from the unfilled grey around it.
        EXPECT_GE(std::max(Dist(a, 0xFFF0F0F0u), Dist(b, 0xFFF0F0F0u)), 45) << "theme " << t;
        // Ink stays ink: a dark line pixel of a highlighted zone stays dark.
        std::uint32_t ink = layer.Shade(100, 58, 60, 70, 0, 0);
        EXPECT_LT(int((ink >> 16) & 255) + int((ink >> 8) & 255) + int(ink & 255), 3 * 80);
    }
}

TEST(PaintDrawLayer, RefreshTouchesOnlyTheChangedRectangle) {
    const int w = 64, h = 48;
    PaintDrawLayer layer;
    layer.SetColors(kThemes[2][0], kThemes[2][1]);
    auto buf = Buffer(w, h, 255, 240);
    ASSERT_TRUE(layer.Build(buf, w, h));
    ASSERT_EQ(layer.texture()->width(), w);
    // Change the whole buffer, then refresh only a rectangle: the rest keeps its old pixels.
    auto changed = Buffer(w, h, 0, 240);
    layer.Refresh(changed, PixelRect{10, 5, 19, 9});
    const Texture& t = *layer.texture();
    int zeroInside = 0, zeroOutside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inside = x >= 10 && x <= 19 && y >= 5 && y <= 9;
            bool transparent = (t.GetPixel(x, y) >> 24) == 0;
            (inside ? zeroInside : zeroOutside) += transparent;
        }
    EXPECT_EQ(zeroInside, 50);
    EXPECT_EQ(zeroOutside, 0);
    // A rectangle reaching past the picture is clipped, an empty one changes nothing.
    layer.Refresh(changed, PixelRect{60, 40, 200, 200});
    EXPECT_EQ(t.GetPixel(63, 47) >> 24, 0u);
    layer.Refresh(Buffer(w, h, 100, 240), PixelRect{});
    EXPECT_EQ(t.GetPixel(15, 7) >> 24, 0u);
    // A buffer of the wrong size is refused.
    EXPECT_FALSE(layer.Build(std::vector<std::uint8_t>(10), w, h));
}

TEST(PaintDrawLayer, OnlyTheRectangleIsUploadedToTheGpu) {
    AppConfig cfg;
    cfg.headless = true;
    cfg.width = 64;
    cfg.height = 64;
    App app(cfg);
    ASSERT_TRUE(app.ok());
    const int w = 64, h = 64;
    PaintDrawLayer layer;
    layer.SetColors(kThemes[2][0], kThemes[2][1]);
    auto buf = Buffer(w, h, 255, 200);
    ASSERT_TRUE(layer.Build(buf, w, h));
    // Show it full screen, one texel a pixel.
    Node* root = Node::Create("Canvas");
    root->AddComponent<Canvas>();
    auto* img = Node::Create("Draw", root)->AddComponent<ImageView>();
    img->node()->anchorMin = {0, 0};
    img->node()->anchorMax = {1, 1};
    img->node()->sizeDelta = {0, 0};
    img->texture = layer.texture();
    app.Step();
    SDL_Renderer* r = app.renderer()->sdl();
    auto screenPixel = [&](int x, int yFromBottom) {
        std::uint32_t px = 0;
        SDL_Rect rc{x, h - 1 - yFromBottom, 1, 1};
        SDL_RenderReadPixels(r, &rc, SDL_PIXELFORMAT_ARGB8888, &px, 4);
        return px & 0xFFFFFF;
    };
    EXPECT_EQ(screenPixel(5, 5), 0xC8C8C8u);
    // Highlight everything in the buffer but refresh one rectangle: only it changes on screen.
    auto hl = Buffer(w, h, 100, 200);
    layer.Refresh(hl, PixelRect{0, 0, 7, 7});
    app.Step();
    EXPECT_NE(screenPixel(3, 3), 0xC8C8C8u);
    EXPECT_EQ(screenPixel(20, 20), 0xC8C8C8u);
    Scene::DestroyAll();
}

}  // namespace
