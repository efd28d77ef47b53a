// A photo reduced to a painter's own palette: numbers are the palette's places, the same in every
// picture, and neighbouring bits of one paint become one zone.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "pipeline/Level.h"

namespace LB = Quorvel::LevelBuilder;

namespace {
// Three bands in shades near the palette's 2nd, 4th and 5th colours, the middle band cut in two
// halves of slightly different shades (one paint: one zone), with a sprinkle of single-pixel
// noise in other colours.
LB::Image Photo() {
    LB::Image img(480, 360);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> jitter(-6, 6), pick(0, 999);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            LB::Rgb c = y < 120 ? LB::Rgb{200, 40, 40} : y < 240 ? (x < 240 ? LB::Rgb{40, 90, 200} : LB::Rgb{50, 100, 210})
                                                               : LB::Rgb{240, 220, 60};
            if (pick(rng) < 8) c = LB::Rgb{10, 10, 10};  // speckle
            auto* p = img.At(x, y);
            auto j = [&](int v) { return static_cast<std::uint8_t>(std::clamp(v + jitter(rng), 0, 255)); };
            p[0] = j(c.r), p[1] = j(c.g), p[2] = j(c.b), p[3] = 255;
        }
    return img;
}
}  // namespace

TEST(OwnPalette, ZonesAreNumberedByThePalettesOwnPlacesAndTakeItsExactColours) {
    const std::vector<LB::Rgb> palette = {{250, 250, 250}, {210, 30, 30}, {20, 160, 60}, {30, 80, 220}, {250, 230, 40},
                                          {0, 0, 0}};
    LB::MakeOptions o;
    o.size = 480;
    o.photo = 1;
    o.quantize.fixedPalette = palette;
    LB::LevelPictures level = LB::MakeLevel(Photo(), "my_test", o, false);
    std::set<int> ids;
    for (const auto& s : level.mark.sketches) {
        ids.insert(s.id);
        ASSERT_GE(s.id, 1);
        ASSERT_LE(s.id, static_cast<int>(palette.size()));
        const LB::Rgb& want = palette[s.id - 1];
        EXPECT_EQ((LB::Rgb{static_cast<std::uint8_t>(s.r), static_cast<std::uint8_t>(s.g), static_cast<std::uint8_t>(s.b)}),
                  want)
            << "colour " << s.id << " keeps the palette's own value";
        for (int uid : s.zones) EXPECT_EQ(level.mark.GetZoneInfo(uid)->sketchId, s.id);
    }
    EXPECT_EQ(ids, (std::set<int>{2, 4, 5})) << "red, blue and yellow, by their places in the palette";
    // The two shades of blue are one paint: one zone; the speckle is gone.
    std::map<int, int> zonesOf;
    for (const auto& z : level.mark.zones) zonesOf[z.sketchId]++;
    EXPECT_EQ(zonesOf[4], 1) << "the two halves of the blue band merge";
    EXPECT_EQ(zonesOf[2], 1);
    EXPECT_EQ(zonesOf[5], 1);
    EXPECT_TRUE(level.mark.Validate(level.width, level.height).empty());
}

TEST(OwnPalette, TheSameColourHasTheSameNumberInEveryPicture) {
    const std::vector<LB::Rgb> palette = {{210, 30, 30}, {30, 80, 220}, {250, 230, 40}};
    LB::MakeOptions o;
    o.size = 480;
    o.photo = 1;
    o.quantize.fixedPalette = palette;
    // A picture without red: blue stays 2 and yellow 3.
    LB::Image img = Photo();
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < img.width; ++x) {
            auto* p = img.At(x, y);
            p[0] = 245, p[1] = 225, p[2] = 50;
        }
    LB::LevelPictures level = LB::MakeLevel(img, "my_test2", o, false);
    std::set<int> ids;
    for (const auto& s : level.mark.sketches) ids.insert(s.id);
    EXPECT_EQ(ids, (std::set<int>{2, 3}));
}
