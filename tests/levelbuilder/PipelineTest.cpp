// The image pipeline: distances, regions, merging, ink, line art, anchors and the level checks.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

#include "Cli.h"
#include "pipeline/Distance.h"
#include "pipeline/Level.h"
#include "Support.h"
#include "pipeline/Synthetic.h"
#include "pipeline/Validate.h"
#include "content/PngUtility.h"

using namespace Quorvel::LevelBuilder;
using LevelBuilderTest::TempDir;
using Quorvel::Utility::PngUtility;

namespace {

// Packs red, green and blue into one number with red as the low byte; alpha is left out. In a zone
// picture the code divided by 3000 is the zone's uid, and a code below 3000 is line art. The bytes
// 0x70, 0x17 and 0 make 6000, so that pixel belongs to zone 2.
std::uint32_t CodeAt(const Image& img, int x, int y) {
    const std::uint8_t* p = img.At(x, y);
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

LevelImages ImagesOf(const LevelPictures& l) { return {l.colour, l.grey, l.zone}; }

// Builds the level from the shared SVG drawing. The raster's long side equals the level size, and
// the 100 x 100 view box makes the result square.
LevelPictures SampleLevel(int size = 512) {
    LoadOptions lo;
    lo.longSide = size;
    MakeOptions mo;
    mo.size = size;
    // The line width grows with the picture but never drops below 2: size 512 gives 4, size 256
    // gives 2, and anything smaller stays at 2.
    mo.segment.lineWidth = std::max(2.0, size / 512.0 * 4);
    return MakeLevel(RasteriseSvg(LevelBuilderTest::SampleSvg(), lo), "sample", mo, true);
}

}  // namespace

namespace {

// The squared distance of every pixel to the nearest feature, by trying them all (1e20: none).
std::vector<double> BruteSquaredDistance(const std::vector<std::uint8_t>& f, int w, int h, bool outside) {
    // The start value doubles as the answer for "no feature anywhere", which both distance tests
    // rely on.
    std::vector<double> out(static_cast<std::size_t>(w) * h, 1e20);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int fy = -1; fy <= h; ++fy)
                for (int fx = -1; fx <= w; ++fx) {
                    // The scan runs one pixel past each edge. That ring counts as feature only
                    // when outside is set, and one pixel is enough: the nearest point outside the
                    // grid always lies straight across an edge, so a wider ring could not give a
                    // smaller distance.
                    bool inside = fx >= 0 && fy >= 0 && fx < w && fy < h;
                    bool feat = inside ? f[static_cast<std::size_t>(fy) * w + fx] != 0 : outside;
                    double& best = out[static_cast<std::size_t>(y) * w + x];
                    if (feat) best = std::min(best, double((fx - x) * (fx - x) + (fy - y) * (fy - y)));
                }
    return out;
}

}  // namespace

TEST(Distance, MatchesBruteForce) {
    struct Case {
        int w, h;
        double density;
        bool outside;
    };
    // The cases cover single pixels, single rows and columns, and sparse and dense grids. With no
    // feature and outside set, the 1 x 1 grid must give 1, the step to the ring; with its one
    // pixel a feature it must give 0.
    const Case cases[] = {{1, 1, 0.0, true}, {1, 1, 1.0, false}, {17, 1, 0.1, true}, {1, 23, 0.1, false},
                          {31, 19, 0.05, false}, {31, 19, 0.05, true}, {40, 40, 0.002, true}, {64, 48, 0.3, false}};
    // The fixed seed gives the same grids on each run of a build, so a failure can be repeated.
    // Adding a case in the middle changes the grids of those after it.
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        std::vector<std::uint8_t> f(static_cast<std::size_t>(c.w) * c.h);
        std::bernoulli_distribution on(c.density);
        for (auto& v : f) v = on(rng);
        auto d2 = SquaredDistance(f, c.w, c.h, c.outside);
        auto want = BruteSquaredDistance(f, c.w, c.h, c.outside);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const double best = want[static_cast<std::size_t>(y) * c.w + x];
                float got = d2[static_cast<std::size_t>(y) * c.w + x];
                // Without any feature there is no exact value to compare, so the result only has
                // to be huge.
                if (best >= 1e20)
                    EXPECT_GE(got, 1e19f) << c.w << "x" << c.h << " at " << x << "," << y;
                else
                    EXPECT_FLOAT_EQ(got, static_cast<float>(best)) << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
}

// Exact below the limit, at least the limit elsewhere: edges, no feature at all, limits between
// and on squares, a limit past the picture.
TEST(Distance, BelowALimitMatchesBruteForce) {
    struct Case {
        int w, h;
        double density;
        bool outside;
        // In squared pixels, like the results: 90.25 stands for a distance of 9.5 pixels.
        float limit;
    };
    // With limit 0 no pixel is below the limit, so only the lower bound is tested. With limit 5000
    // on the 12 x 12 grid every pixel must be exact, because the ring outside is at most 6 pixels
    // away, or 36 squared.
    const Case cases[] = {{1, 1, 0.0, true, 4.0f},     {1, 1, 0.0, false, 4.0f},   {9, 1, 0.0, true, 90.25f},
                          {1, 30, 0.05, false, 90.25f}, {33, 21, 0.0, false, 9.0f}, {33, 21, 0.02, true, 90.25f},
                          {33, 21, 0.02, false, 16.0f}, {50, 37, 0.01, true, 30.5f}, {50, 37, 0.08, false, 2.0f},
                          {12, 12, 0.01, true, 5000.0f}, {20, 20, 0.1, true, 0.0f}};
    std::mt19937 rng(11);
    for (const auto& c : cases) {
        std::vector<std::uint8_t> f(static_cast<std::size_t>(c.w) * c.h);
        std::bernoulli_distribution on(c.density);
        for (auto& v : f) v = on(rng);
        auto got = SquaredDistanceBelow(f, c.w, c.h, c.outside, c.limit);
        auto want = BruteSquaredDistance(f, c.w, c.h, c.outside);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h) + " limit " +
                                   std::to_string(c.limit) + " at " + std::to_string(i);
            // The comparison is strict: at limit 16 a pixel exactly 4 away only needs a result of
            // at least 16. Below the limit plain equality works, since these squared distances are
            // small whole numbers that a float holds exactly.
            if (want[i] < c.limit)
                EXPECT_EQ(got[i], static_cast<float>(want[i])) << at;
            else
                EXPECT_GE(got[i], c.limit) << at;
        }
    }
}

TEST(Pipeline, DrawingBecomesAValidLevel) {
    LevelPictures l = SampleLevel();
    EXPECT_EQ(l.width, 512);
    EXPECT_EQ(l.height, 512);
    auto problems = ValidateLevel(ImagesOf(l), l.mark);
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();

    // Sky (split by the house and sun), sun, hill, wall, roof, door, at least.
    EXPECT_GE(l.mark.ZoneCount(), 6);
    EXPECT_LE(l.mark.ZoneCount(), 30);
    // The drawing's own colours come back exactly; the specks did not add colours.
    std::set<std::tuple<int, int, int>> colours;
    // The expected values are fill colours from SampleSvg. The pink speck has radius 0.4 of 100
    // units, about 2 pixels at this size, and its colour must be absent from the palette as well
    // as from the zones.
    for (const auto& s : l.mark.sketches) colours.insert({s.r, s.g, s.b});
    EXPECT_TRUE(colours.count({0xBB, 0xDE, 0xFB}));
    EXPECT_TRUE(colours.count({0xFF, 0xD5, 0x4F}));
    EXPECT_TRUE(colours.count({0x8D, 0x6E, 0x63}));
    EXPECT_FALSE(colours.count({0xE9, 0x1E, 0x63})) << "a speck became a zone";

    const int minDiameter = DefaultMinDiameter(512, 512);
    for (const auto& z : l.mark.zones) {
        // Anchor inside its own zone, and it is the farthest point from the border: the pixels
        // at half the diameter around it still belong to the zone.
        std::uint32_t v = CodeAt(l.zone, z.centerX, z.centerY);
        // The anchor's pixel carries both facts about its zone: the uid by division, and the
        // colour index through RGB2SketchIndex. Both must agree with the mark data.
        EXPECT_EQ(static_cast<int>(v / 3000), z.uid);
        EXPECT_EQ(PngUtility::RGB2SketchIndex(v & 255, (v >> 8) & 255, v >> 16), z.sketchId);
        // Integer form of "at least 70 percent of the default minimum diameter".
        EXPECT_GE(z.diameter * 10, minDiameter * 7) << "zone " << z.uid;
        // One pixel less than the radius keeps the probes off the border: diameter 20 probes 9
        // pixels away. For diameters up to 3 the distance is 0 and the probes fall on the anchor
        // itself, where a negative value would be meaningless.
        int r = std::max(0, z.diameter / 2 - 1);
        for (auto [dx, dy] : {std::pair{r, 0}, {-r, 0}, {0, r}, {0, -r}})
            EXPECT_EQ(static_cast<int>(CodeAt(l.zone, z.centerX + dx, z.centerY + dy) / 3000), z.uid) << "zone " << z.uid;
        // The colour picture shows the zone's colour at its anchor.
        const auto* s = l.mark.GetSketchOfIndex(z.sketchId);
        const std::uint8_t* p = l.colour.At(z.centerX, z.centerY);
        EXPECT_EQ(p[0], s->r);
        EXPECT_EQ(p[1], s->g);
        EXPECT_EQ(p[2], s->b);
    }
}

TEST(Pipeline, ThinDarkStrokeStaysAsLineArtAndSplitsNothingIntoCrumbs) {
    LevelPictures l = SampleLevel();
    // The stroke from (5,90) to (95,84) in drawing units crosses the hill: along it no zone pixel.
    for (int k = 10; k <= 90; k += 10) {
        // Follows the stroke in drawing units and scales to pixels: k = 50 gives y = 87, hence
        // pixel (256, 445). The formula must match the line element in SampleSvg, so change both
        // together.
        double x = k / 100.0 * 512, y = (90 - 6 * (k - 5) / 90.0) / 100.0 * 512;
        EXPECT_EQ(CodeAt(l.zone, static_cast<int>(x), static_cast<int>(y)) / 3000, 0u) << "at " << k;
    }
    // ... and the hill is cut into the part above the stroke and the part below it.
    int hill = 0;
    for (const auto& z : l.mark.zones) {
        const auto* s = l.mark.GetSketchOfIndex(z.sketchId);
        if (s->r == 0x81 && s->g == 0xC7 && s->b == 0x84) ++hill;
    }
    // Exactly two: the stroke runs past both sides of the picture, so it cuts the hill from edge
    // to edge, and a third zone of this colour would be a crumb.
    EXPECT_EQ(hill, 2);
}

TEST(Pipeline, PhotoRespectsZoneAndColourLimits) {
    MakeOptions mo;
    mo.size = 384;
    mo.segment.lineWidth = 2;
    mo.segment.maxZones = 150;
    mo.quantize.maxColors = 12;
    // The input is already 384 on its long side, equal to the requested size, so the level has to
    // keep 384 x 300.
    LevelPictures l = MakeLevel(MakePhotoLike(384, 300, 3), "photo", mo, false);
    EXPECT_EQ(l.width, 384);
    EXPECT_EQ(l.height, 300);
    auto problems = ValidateLevel(ImagesOf(l), l.mark);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_LE(l.mark.ZoneCount(), 150 + 15);  // the line art may still cut a few in two
    EXPECT_GE(l.mark.ZoneCount(), 20);
    EXPECT_LE(l.mark.sketches.size(), 12u);
    const int minArea = DefaultMinArea(384, 300);
    // Pixels per uid, counted from the zone picture rather than taken from the mark data. Key 0
    // gathers the line art, which no check below looks at.
    std::map<int, int> area;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) area[static_cast<int>(CodeAt(l.zone, x, y) / 3000)]++;
    // A third of the default minimum area is enough here, because zones can lose pixels to line
    // art or be cut by it.
    for (const auto& z : l.mark.zones) EXPECT_GE(area[z.uid] * 3, minArea) << "zone " << z.uid;
}

TEST(Pipeline, ValidatorFindsEachKindOfFault) {
    const LevelPictures good = SampleLevel(256);
    // The untouched sample has to pass first; otherwise a message found below might come from the
    // sample and not from the fault put into it.
    ASSERT_TRUE(ValidateLevel(ImagesOf(good), good.mark).empty());
    struct Fault {
        const char* name;
        // Damages the pictures or the mark data it is given. The expect text need only be part of
        // one reported problem.
        std::function<void(LevelImages&, Quorvel::GamePlay::PaintMarkData&)> spoil;
        const char* expect;
    };
    // Refers to the unspoiled level, so its anchor stays valid whatever a fault changes.
    const auto& z0 = good.mark.zones[0];
    // Each entry breaks one rule of a valid level. The wrong colour index is computed as index % 2
    // + 1, which always differs from a positive index: 1 becomes 2, 2 becomes 1, 3 becomes 2.
    const Fault faults[] = {
        {"duplicate uid", [](auto&, auto& m) { m.zones[1].uid = m.zones[0].uid; }, "used by 2 zones"},
        {"anchor on the line art",
         [&](auto& im, auto& m) {
             for (int y = 0; y < im.zone.height; ++y)
                 for (int x = 0; x < im.zone.width; ++x)
                     if (CodeAt(im.zone, x, y) < 3000) {
                         m.zones[0].centerX = x, m.zones[0].centerY = y;
                         return;
                     }
         },
         "lies in the line art"},
        {"zone in two pieces",
         [&](auto& im, auto&) {
             // Give zone 0's code to one pixel of another zone that does not touch zone 0.
             const std::uint32_t code = CodeAt(im.zone, z0.centerX, z0.centerY);
             // Starts and stops one pixel inside the picture, so the four neighbours read below
             // exist.
             for (int y = 1; y + 1 < im.zone.height; ++y)
                 for (int x = 1; x + 1 < im.zone.width; ++x) {
                     auto other = [&](int dx, int dy) {
                         std::uint32_t v = CodeAt(im.zone, x + dx, y + dy);
                         return v >= 3000 && v != code;
                     };
                     // The pixel and its four neighbours must all belong to zones other than zone
                     // 0. Only then is the recoloured pixel cut off from zone 0, leaving that uid
                     // in two pieces.
                     if (other(0, 0) && other(1, 0) && other(-1, 0) && other(0, 1) && other(0, -1)) {
                         // The reverse of CodeAt: lowest byte into red, then green, then blue.
                         for (int c = 0; c < 3; ++c) im.zone.At(x, y)[c] = (code >> (8 * c)) & 255;
                         return;
                     }
                 }
         },
         "not one 4-connected region"},
        {"wrong colour index", [](auto&, auto& m) { m.zones[0].sketchId = m.zones[0].sketchId % 2 + 1; }, "colour index"},
        {"zone missing from the mark file", [](auto&, auto& m) { m.zones.pop_back(); }, "not in the mark file"},
        {"grey picture of another size", [](auto& im, auto&) { im.grey = Image(10, 10); }, "grey picture is 10 x 10"},
        {"colour without zones", [](auto&, auto& m) { m.sketches.push_back({1, 2, 3, 250, {}}); }, "has no zone"},
    };
    for (const auto& f : faults) {
        // Every fault gets fresh pictures and mark data, so faults do not add up.
        LevelImages im = ImagesOf(good);
        auto mark = good.mark;
        f.spoil(im, mark);
        auto problems = ValidateLevel(im, mark);
        bool found = false;
        // One fault may set off several problems, so any match counts, whatever its place in the
        // list.
        for (auto& p : problems) found = found || p.find(f.expect) != std::string::npos;
        EXPECT_TRUE(found) << f.name << ": " << (problems.empty() ? "no problem reported" : problems.front());
    }
}

TEST(Pipeline, BadInputsFailClearlyAndWriteNothing) {
    TempDir tmp;
    const auto out = tmp / "out";
    // Created in advance because CountFiles walks the folder, and the directory iterator throws if
    // it does not exist.
    std::filesystem::create_directories(out);
    WriteFileAtomic(tmp / "garbage.png", std::string("this is not an image"));
    WriteFileAtomic(tmp / "tiny.png", EncodePng(Image(40, 12, {200, 10, 10})));
    WriteFileAtomic(tmp / "plain.png", EncodePng(Image(64, 64, {0, 0, 0}, 0), true));
    WriteFileAtomic(tmp / "ok.svg", LevelBuilderTest::SampleSvg());
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const std::string o = out.string();
    // Exit code 1 means the command was understood but the picture or the id was refused; 2 means
    // the command line itself was wrong, with a bad number, no id or an unknown option. Each case
    // needs at least four arguments, since the failure message prints the fourth.
    const Case cases[] = {
        {{"make", (tmp / "missing.png").string(), "--id", "a1", "-o", o}, 1},
        {{"make", (tmp / "garbage.png").string(), "--id", "a1", "-o", o}, 1},
        {{"make", (tmp / "tiny.png").string(), "--id", "a1", "-o", o}, 1},
        {{"make", (tmp / "plain.png").string(), "--id", "a1", "-o", o}, 1},
        {{"make", (tmp / "ok.svg").string(), "--id", "../evil", "-o", o}, 1},
        {{"make", (tmp / "ok.svg").string(), "--id", "", "-o", o}, 1},
        {{"make", (tmp / "ok.svg").string(), "--id", "a1", "-o", o, "--size", "x"}, 2},
        {{"make", (tmp / "ok.svg").string(), "-o", o}, 2},
        {{"make", (tmp / "ok.svg").string(), "--id", "a1", "-o", o, "--bogus", "1"}, 2},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        int rc = RunCommandLine(c.args);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, c.code) << c.args[1] << " " << c.args[3];
        EXPECT_FALSE(err.empty());
        // Counts regular files at any depth, so a half-written level or a leftover temporary file
        // fails the case, while an empty folder does not.
        EXPECT_EQ(LevelBuilderTest::CountFiles(out), 0u) << "left files behind: " << err;
    }
    // And the same command with good arguments writes the four files.
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunCommandLine({"make", (tmp / "ok.svg").string(), "--id", "a1", "-o", o, "--size", "300"}), 0);
    testing::internal::GetCapturedStdout();
    // Five in total: the four files inside the a1 folder and the package a1.pdf beside it. The
    // exact count also catches stray temporary files.
    EXPECT_EQ(LevelBuilderTest::CountFiles(out), 5u);
    for (auto name : {"a1_color.jpg", "a1_grey.jpg", "a1_zone.jpg", "a1_mark.json"})
        EXPECT_TRUE(std::filesystem::is_regular_file(out / "a1" / name)) << name;
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "a1.pdf"));
}

TEST(Pipeline, ZoneImageIsLosslessUnderItsJpgName) {
    LevelPictures l = SampleLevel(256);
    // Zone pictures cannot bear lossy compression: one step in blue moves a code by 65536, which
    // is at least 21 uids away.
    LevelFiles f = EncodeLevel(l, 90);
    // PNG signature, and decoding gives back every byte.
    ASSERT_GE(f.zonePng.size(), 8u);
    EXPECT_EQ(f.zonePng[0], 0x89);
    EXPECT_EQ(f.zonePng[1], 'P');
    Image back = DecodeImageBytes(f.zonePng, "zone");
    ASSERT_EQ(back.width, l.zone.width);
    ASSERT_EQ(back.height, l.zone.height);
    // ASSERT stops at the first differing pixel; EXPECT could print a message for each of the
    // 65536.
    for (int y = 0; y < back.height; ++y)
        for (int x = 0; x < back.width; ++x) ASSERT_EQ(CodeAt(back, x, y), CodeAt(l.zone, x, y));
    auto mark = Quorvel::GamePlay::PaintMarkData::FromJson(f.markJson);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->ToJson(), l.mark.ToJson());
}

// Zone images: opaque RGB whatever the alpha, every pixel back as it was, at sizes down to one pixel.
TEST(Pipeline, FlatPngKeepsEveryPixel) {
    const std::pair<int, int> sizes[] = {{1, 1}, {5, 1}, {1, 7}, {37, 23}, {300, 2}};
    std::mt19937 rng(3);
    for (auto [w, h] : sizes) {
        Image img(w, h);
        for (std::size_t i = 0; i < img.px.size(); i += 4) {
            // Flat stretches with the odd change, as zone images have.
            const std::uint32_t v = rng() % 4 == 0 ? rng() : (i >= 4 ? img.px[i - 4] | img.px[i - 3] << 8 : 0);
            // Three pixels in four repeat the red and green of the pixel before, with blue 0; the
            // others are random.
            img.px[i] = v & 255, img.px[i + 1] = (v >> 8) & 255, img.px[i + 2] = (v >> 16) & 255;
            // About a third of the pixels are fully transparent. Their colours must survive all
            // the same, and every pixel must come back opaque.
            img.px[i + 3] = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : 255);
        }
        const auto png = EncodeFlatPng(img);
        // Byte 25 is the colour type in a PNG header: 8 bytes of signature, 8 of chunk length and
        // name, 8 of width and height, then the bit depth at 24. The size check makes that read
        // valid.
        ASSERT_GE(png.size(), 26u);
        EXPECT_EQ(png[25], 2) << "colour type RGB";
        Image back = DecodeImageBytes(png, "flat");
        ASSERT_EQ(back.width, w);
        ASSERT_EQ(back.height, h);
        for (std::size_t i = 0; i < img.px.size(); i += 4) {
            ASSERT_EQ(std::vector<std::uint8_t>(back.px.begin() + i, back.px.begin() + i + 3),
                      std::vector<std::uint8_t>(img.px.begin() + i, img.px.begin() + i + 3))
                << w << "x" << h << " pixel " << i / 4;
            ASSERT_EQ(back.px[i + 3], 255);
        }
    }
    // A picture without pixels is refused with an exception rather than encoded.
    EXPECT_THROW(EncodeFlatPng(Image()), BuildError);
}

TEST(Pipeline, ThumbnailsAreSquareAndKeepTheirStyle) {
    MakeOptions mo;
    mo.size = 400;
    mo.segment.lineWidth = 2;
    // At 400 x 250 the picture shrinks to 200 x 125 in the square, leaving about 37 rows free
    // above and below. Row 2 is therefore margin, and rows 40 to 159 lie wholly inside the
    // picture.
    LevelPictures wide = MakeLevel(MakePhotoLike(400, 250, 5), "wide", mo, false);
    for (ThumbStyle style : {ThumbStyle::Grey, ThumbStyle::Washed, ThumbStyle::Colour}) {
        Image t = MakeThumbnail(wide.grey, wide.colour, 200, style);
        ASSERT_EQ(t.width, 200);
        ASSERT_EQ(t.height, 200);
        // Letterboxed: the rows above and below the picture are white.
        const std::uint8_t* top = t.At(100, 2);
        EXPECT_EQ(top[0] + top[1] + top[2], 3 * 255);
        // The largest difference between two channels of one pixel. Grey must reach exactly 0,
        // while the other styles need one clearly coloured pixel.
        int chroma = 0;
        for (int y = 40; y < 160; ++y)
            for (int x = 0; x < 200; ++x) {
                const std::uint8_t* p = t.At(x, y);
                chroma = std::max({chroma, std::abs(p[0] - p[1]), std::abs(p[1] - p[2]), std::abs(p[0] - p[2])});
            }
        if (style == ThumbStyle::Grey) EXPECT_EQ(chroma, 0);
        else EXPECT_GT(chroma, 20) << "no colour in the washed or colour thumbnail";
    }
}
