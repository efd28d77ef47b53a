// The texture routines on real engine textures, with a headless App (software renderer) for the
// path that draws an unreadable texture.
#include <gtest/gtest.h>

#include <set>

#include "engine/App.h"
#include "engine/Math.h"
#include "engine/Texture.h"
#include "paint/model/PaintMarkData.h"
#include "content/PngUtility.h"

using Quorvel::Engine::FilterMode;
using Quorvel::Engine::Texture;
using Quorvel::GamePlay::IntPoint;
using Quorvel::GamePlay::Point;
using Quorvel::Utility::PngUtility;

namespace {

// The top byte is alpha, followed by red, green and blue.
constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00,
                        kWhite = 0xFFFFFFFF, kMagenta = 0xFFFF00FF;

// Quadrants (bottom-left red, bottom-right blue, top-left green, top-right white) and a magenta
// stripe over the leftmost eighth: a squeeze keeps the stripe, a centred crop would lose it.
std::shared_ptr<Texture> Quadrants(int w, int h) {
    // Row 0 is the bottom row. At 2048 x 1536 the stripe covers x 0 to 255, and a centred square
    // crop would start at (2048 - 1536) / 2 = 256, just past it.
    auto t = Texture::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t c = y < h / 2 ? (x < w / 2 ? kRed : kBlue) : (x < w / 2 ? kGreen : kWhite);
            // Comes after the quadrant choice because the stripe overrides both left quadrants.
            if (x < w / 8) c = kMagenta;
            t->SetPixel(x, y, c);
        }
    return t;
}

class PngUtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        Quorvel::Engine::AppConfig cfg;
        cfg.headless = true;
        cfg.width = 64;
        cfg.height = 64;
        app = std::make_unique<Quorvel::Engine::App>(cfg);
    }
    // Outlives the textures a test holds in local variables, as the fixture is destroyed after the
    // test body.
    std::unique_ptr<Quorvel::Engine::App> app;
};

// At 400 x 400 the stripe ends at x = 50 and the quadrants meet at 200. The probes keep well away
// from these edges, so averaging and nearest sampling must both give the exact colours. The size
// is asserted first because the probes rely on it.
void ExpectSqueezedQuadrants(const Texture& t) {
    ASSERT_EQ(t.width(), 400);
    ASSERT_EQ(t.height(), 400);
    EXPECT_EQ(t.GetPixel(10, 10), kMagenta);
    EXPECT_EQ(t.GetPixel(10, 390), kMagenta);
    EXPECT_EQ(t.GetPixel(100, 50), kRed);
    EXPECT_EQ(t.GetPixel(350, 50), kBlue);
    EXPECT_EQ(t.GetPixel(100, 350), kGreen);
    EXPECT_EQ(t.GetPixel(350, 350), kWhite);
}

}  // namespace

TEST_F(PngUtilityTest, ResizeSqueezesWithTheSourcesSampling) {
    auto bilinear = Quadrants(2048, 1536);
    auto small = PngUtility::ResizeTexture(bilinear, 400, 400);
    ASSERT_TRUE(small);
    ExpectSqueezedQuadrants(*small);
    // The result gets point filtering although the source was never set to it.
    EXPECT_EQ(small->filterMode(), FilterMode::Point);

    auto point = Quadrants(2048, 1536);
    point->SetFilterMode(FilterMode::Point);
    auto nearest = PngUtility::ResizeTexture(point, 400, 400);
    ASSERT_TRUE(nearest);
    ExpectSqueezedQuadrants(*nearest);
    // Nearest-pixel sampling makes no new colours; averaging does at the edges.
    auto colours = [](const Texture& t) {
        std::set<std::uint32_t> s;
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) s.insert(t.GetPixel(x, y));
        return s;
    };
    // Four quadrant colours and the stripe.
    EXPECT_EQ(colours(*nearest).size(), 5u);
    // At 400 the colour edges fall on whole pixels (50 and 200), where averaging might mix
    // nothing. At 397 x 401 they fall at 49.625, 198.5 and 200.5, inside a target pixel, so
    // averaged pixels must contain mixed colours.
    EXPECT_GT(colours(*PngUtility::ResizeTexture(Quadrants(2048, 1536), 397, 401)).size(), 5u);
}

TEST_F(PngUtilityTest, ResizeDrawsAnUnreadableTextureThroughTheRenderer) {
    auto png = Quadrants(1024, 768)->EncodeToPNG();
    ASSERT_FALSE(png.empty());
    // Decoding with false gives a texture whose pixels cannot be read back, which the assertion
    // below confirms; without that the test would not reach the drawing path.
    auto decoded = Texture::Decode(png, false);
    ASSERT_TRUE(decoded);
    ASSERT_FALSE(decoded->isReadable());
    // Point filtering keeps the drawn colours unmixed for the exact comparisons.
    decoded->SetFilterMode(FilterMode::Point);
    auto small = PngUtility::ResizeTexture(decoded, 400, 400);
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->isReadable());
    ExpectSqueezedQuadrants(*small);
    // A null source or a zero size gives a null result.
    EXPECT_FALSE(PngUtility::ResizeTexture(nullptr, 400, 400));
    EXPECT_FALSE(PngUtility::ResizeTexture(decoded, 0, 400));
}

TEST_F(PngUtilityTest, MergePreviewShowsTheColourWhereTheDrawLayerIsTransparent) {
    auto color = Quadrants(8, 8);
    auto clearLayer = Texture::Create(8, 8);  // all transparent
    auto merged = PngUtility::MergePreview(color, clearLayer, 8, 8);
    ASSERT_TRUE(merged);
    // Comparing the raw data covers every pixel, including the stripe.
    EXPECT_EQ(merged->rawData(), color->rawData());
    EXPECT_EQ(merged->filterMode(), FilterMode::Bilinear);

    auto opaque = Texture::Create(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) opaque->SetPixel(x, y, 0xFF808080);
    EXPECT_EQ(PngUtility::MergePreview(color, opaque, 8, 8)->rawData(), opaque->rawData());

    // One filled zone pixel (alpha 0) and one highlighted pixel (alpha 100, copied as it is).
    auto layer = Texture::Create(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) layer->SetPixel(x, y, 0xFF808080);
    // The colour bits under alpha 0 must be ignored. In an 8 x 8 picture the stripe is only column
    // 0 (8 / 8 = 1), so the pixel at (1, 1) shows red.
    layer->SetPixel(1, 1, 0x00123456);
    // 0x64 is alpha 100. Any alpha above 0 tested here takes the layer's pixel whole, alpha
    // included, with no blending.
    layer->SetPixel(6, 6, 0x64808080);
    auto mixed = PngUtility::MergePreview(color, layer, 8, 8);
    EXPECT_EQ(mixed->GetPixel(1, 1), kRed);
    EXPECT_EQ(mixed->GetPixel(6, 6), 0x64808080u);
    EXPECT_EQ(mixed->GetPixel(3, 3), 0xFF808080u);

    EXPECT_FALSE(PngUtility::MergePreview(nullptr, layer, 8, 8));
    EXPECT_FALSE(PngUtility::MergePreview(color, nullptr, 8, 8));
    // The layer is 4 pixels wide where 8 are asked for, so there is no result.
    EXPECT_FALSE(PngUtility::MergePreview(color, Texture::Create(4, 8), 8, 8)) << "smaller layer";
    EXPECT_FALSE(PngUtility::MergePreview(color, layer, 9, 8)) << "larger than the textures";
}

TEST_F(PngUtilityTest, PointMaskMarksOnlyThePointsInside) {
    // Both corners are inclusive: x 0 to 2 and y 0 to 1 make 3 x 2 pixels with indices 0 to 5. Of
    // the points, (0, 2) gives 0 + 2 * 3 = 6, (-1, 0) gives -1 and (5, 5) gives 20, so these three
    // are dropped.
    auto mask = PngUtility::GenerateTexutreByPointArray(
        IntPoint{0, 0}, IntPoint{2, 1},
        {Point(0, 0), Point(2, 1), Point(0, 2), Point(-1, 0), Point(5, 5)});
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->width(), 3);
    ASSERT_EQ(mask->height(), 2);
    EXPECT_EQ(mask->filterMode(), FilterMode::Point);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            bool white = (x == 0 && y == 0) || (x == 2 && y == 1);
            EXPECT_EQ(mask->GetPixel(x, y), white ? 0xFFFFFFFFu : 0u) << x << "," << y;
        }
    // Points are relative to min; min only sets the size. Index x + y * width: (3, 0) is the
    // first pixel of the second row.
    auto shifted = PngUtility::GenerateTexutreByPointArray(IntPoint{100, 200}, IntPoint{102, 201},
                                                           {Point(3, 0)});
    // The size is again 3 x 2, since 102 - 100 + 1 = 3, so index 3 is x = 0 in row 1.
    EXPECT_EQ(shifted->GetPixel(0, 1), 0xFFFFFFFFu);
    // The width would be 4 - 5 + 1 = 0, and an empty area gives null even though the height is
    // positive.
    EXPECT_FALSE(PngUtility::GenerateTexutreByPointArray(IntPoint{5, 5}, IntPoint{4, 9}, {}));
}

TEST_F(PngUtilityTest, RGB2ColorIsFloatsWithOpaqueAlpha) {
    auto c = PngUtility::RGB2Color(255, 128, 0);
    EXPECT_FLOAT_EQ(c.r, 1.f);
    // Channels are divided by 255, not 256, so 255 becomes exactly 1 and 128 about 0.502.
    EXPECT_FLOAT_EQ(c.g, 128.f / 255.f);
    EXPECT_FLOAT_EQ(c.b, 0.f);
    EXPECT_FLOAT_EQ(c.a, 1.f);
}
