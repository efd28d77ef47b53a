// Photos through the pipeline: the clean photo path on a real photograph, the colour difference
// against the photo, the zone figures that show speckle, and the edge-preserving smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "Cli.h"
#include "pipeline/Fidelity.h"
#include "pipeline/Level.h"
#include "pipeline/Package.h"
#include "pipeline/PhotoFilter.h"
#include "pipeline/PhotoSheet.h"
#include "Support.h"
#include "pipeline/Validate.h"
#include "content/PngUtility.h"

using namespace Quorvel::LevelBuilder;
using LevelBuilderTest::TempDir;
using Quorvel::Utility::PngUtility;

namespace {

const std::filesystem::path kPhoto = std::filesystem::path(QUORVEL_SOURCE_DIR) / "tests/levelbuilder/data/astronaut-384.jpg";

void SetZone(Image& zone, int x, int y, int uid) {
    const std::uint32_t v = uid == 0 ? 0 : PngUtility::ZoneCode(uid, 1);
    std::uint8_t* p = zone.At(x, y);
    p[0] = v & 255, p[1] = (v >> 8) & 255, p[2] = (v >> 16) & 255;
}

void FillRect(Image& img, int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::uint8_t* p = img.At(x, y);
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
}

LevelPictures MakePhoto(PhotoStyle style, int size) {
    MakeOptions mo;
    mo.size = size;
    mo.photo = 1;
    mo.photoStyle = style;
    mo.segment.lineWidth = 2;
    return MakeLevelFromFile(kPhoto, style == PhotoStyle::Clean ? "clean" : "basic", mo);
}

}  // namespace

TEST(Photo, CleanPathCutsARealPhotoIntoPlayableZonesWithoutSpeckle) {
    const int size = 1024;
    const LevelPictures basic = MakePhoto(PhotoStyle::Basic, size);
    const LevelPictures clean = MakePhoto(PhotoStyle::Clean, size);
    const int minArea = DefaultMinArea(clean.width, clean.height);
    const LevelImages images{clean.colour, clean.grey, clean.zone};
    auto problems = ValidateLevel(images, clean.mark);
    EXPECT_TRUE(problems.empty()) << problems.front();

    const ZoneFigures fb = MeasureZones({basic.colour, basic.grey, basic.zone}, basic.mark, minArea);
    const ZoneFigures fc = MeasureZones(images, clean.mark, minArea);
    // A face, a suit and a flag: a real picture, not a handful of blobs.
    EXPECT_GE(fc.zones, 60);
    EXPECT_GE(fc.colours, 16);
    // No zone below the minimum, hardly any small zone sitting alone inside another, and far
    // fewer of them than the basic path leaves.
    EXPECT_EQ(fc.belowMinArea, 0);
    EXPECT_LE(fc.smallIslands * 40, fc.zones) << fc.smallIslands << " small islands among " << fc.zones << " zones";
    EXPECT_LT(fc.smallIslands * 2, fb.smallIslands) << "clean " << fc.smallIslands << ", basic " << fb.smallIslands;
    EXPECT_GE(fc.smallestDiameter + 1, DefaultMinDiameter(clean.width, clean.height));

    // Still close to the photo, and no further from it than the basic path.
    LoadOptions lo;
    lo.longSide = size;
    const Image photo = LoadImageFile(kPhoto, lo);
    const PhotoDifference dc = ComparePhoto(clean.colour, clean.zone, photo);
    const PhotoDifference db = ComparePhoto(basic.colour, basic.zone, photo);
    EXPECT_LT(dc.mean, 0.07);
    EXPECT_LT(dc.mean, db.mean * 1.05) << "clean " << dc.mean << ", basic " << db.mean;
    EXPECT_GT(dc.p95, dc.mean);
}

TEST(Photo, DifferenceToThePhotoIsMeasuredOnZonePixelsOnly) {
    const int w = 40, h = 20;
    const Rgb grey{128, 128, 128}, white{255, 255, 255};
    // Oklab lightness of sRGB 128 grey is 0.59987 and of white 1, both without chroma.
    const double greyToWhite = 1.0 - 0.59987;
    struct Case {
        const char* name;
        int whiteColumns;  // the photo is white in its first columns, grey elsewhere
        int lineColumns;   // the zone image has line art (no zone) in its first columns
        double mean, p95;
    } cases[] = {
        {"same picture", 0, 0, 0.0, 0.0},
        {"a quarter differs", 10, 0, greyToWhite / 4, greyToWhite},
        {"three in ten differ", 12, 0, greyToWhite * 0.3, greyToWhite},
        {"the difference lies under line art", 10, 10, 0.0, 0.0},
        {"half of it under line art", 10, 5, greyToWhite * 5 / 35, greyToWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image colour(w, h, grey), zone(w, h, {0, 0, 0}), photo(w, h, grey);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetZone(zone, x, y, x < c.lineColumns ? 0 : 1);
        FillRect(photo, 0, 0, c.whiteColumns, h, white);
        const PhotoDifference d = ComparePhoto(colour, zone, photo);
        EXPECT_NEAR(d.mean, c.mean, 2e-4);
        EXPECT_NEAR(d.p95, c.p95, 2e-4);
        EXPECT_EQ(d.pixels, static_cast<std::size_t>((w - c.lineColumns) * h));
    }
    // A photo twice the size is scaled down first; one of another shape is refused.
    Image colour(w, h, grey), zone(w, h, {0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetZone(zone, x, y, 1);
    EXPECT_NEAR(ComparePhoto(colour, zone, Image(2 * w, 2 * h, grey)).mean, 0.0, 1e-6);
    EXPECT_THROW(ComparePhoto(colour, zone, Image(w, w, grey)), BuildError);
    Image lines(w, h, {0, 0, 0});
    EXPECT_THROW(ComparePhoto(colour, lines, Image(w, h, grey)), BuildError);
}

TEST(Photo, ZoneFiguresFindIslandsAcrossTheLineArt) {
    // Zone 1 fills the picture; zone 2 sits inside it behind a 2-pixel line; zone 3 touches the
    // edge; zone 4 touches zones 1 and 5 (no island), zone 5 lies inside 4 and is small.
    const int w = 60, h = 40;
    Image zone(w, h, {0, 0, 0});
    auto rect = [&](int x0, int y0, int x1, int y1, int uid) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) SetZone(zone, x, y, uid);
    };
    rect(0, 0, w, h, 1);
    rect(8, 8, 20, 20, 0);
    rect(10, 10, 18, 18, 2);
    rect(0, 28, 8, 40, 3);
    rect(30, 5, 55, 35, 4);
    rect(40, 15, 44, 19, 5);
    Quorvel::GamePlay::PaintMarkData mark;
    Quorvel::GamePlay::PaintSketch sk;
    sk.id = 1;
    for (int uid = 1; uid <= 5; ++uid) {
        Quorvel::GamePlay::PaintZone z;
        z.uid = uid;
        z.sketchId = 1;
        z.diameter = 10 + uid;
        mark.zones.push_back(z);
        sk.zones.push_back(uid);
    }
    mark.sketches.push_back(sk);
    const ZoneFigures f = MeasureZones({zone, zone, zone}, mark, 20);
    EXPECT_EQ(f.zones, 5);
    EXPECT_EQ(f.colours, 1);
    EXPECT_EQ(f.islands, 2);       // 2 in 1, 5 in 4
    EXPECT_EQ(f.smallIslands, 2);  // 2 (64 px) and 5 (16 px) are below 4 x 20
    EXPECT_EQ(f.belowMinArea, 1);  // 5
    EXPECT_EQ(f.smallestArea, 16);
    EXPECT_EQ(f.smallestDiameter, 11);
}

TEST(Photo, EdgePreservingSmoothingFlattensNoiseAndKeepsEdges) {
    // Dark and light halves with sensor-like noise (below the range that counts as an edge).
    const int w = 128, h = 64;
    Image img(w, h);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double base = x < w / 2 ? 70 : 190;
            std::uint8_t* p = img.At(x, y);
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::clamp(base + noise(rng), 0.0, 255.0));
        }
    EdgeSmoothOptions eo;
    eo.sigmaSpace = 12;
    eo.sigmaRange = 0.1;
    const Image out = EdgePreservingSmooth(img, eo);
    auto spread = [&](const Image& im, int x0, int x1) {
        double s = 0, ss = 0;
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = x0; x < x1; ++x) {
                const double v = im.At(x, y)[1];
                s += v, ss += v * v, ++n;
            }
        return std::sqrt(ss / n - (s / n) * (s / n));
    };
    EXPECT_LT(spread(out, 4, w / 2 - 4), spread(img, 4, w / 2 - 4) / 3);
    EXPECT_LT(spread(out, w / 2 + 4, w - 4), spread(img, w / 2 + 4, w - 4) / 3);
    // The step stays a step: the columns next to it keep nearly the whole contrast.
    double left = 0, right = 0;
    for (int y = 0; y < h; ++y) left += out.At(w / 2 - 1, y)[1], right += out.At(w / 2, y)[1];
    EXPECT_GT((right - left) / h, 100);
}

TEST(Photo, ValidateAgainstAPhotoChecksItsArguments) {
    TempDir tmp;
    const std::string out = (tmp / "out").string();
    ASSERT_EQ(RunCommandLine({"make", kPhoto.string(), "--id", "astro", "-o", out, "--size", "1024", "--photo",
                             "--min-diameter", "17"}),
              0);
    const std::string pkg = (tmp / "out" / "astro.pdf").string();
    Image other(300, 100, {10, 20, 30});
    WriteFileAtomic(tmp / "wide.png", EncodePng(other));
    struct Case {
        std::vector<std::string> args;
        int rc;
    } cases[] = {
        {{"validate", pkg, "--against", kPhoto.string()}, 0},
        {{"validate", pkg, pkg, "--against", kPhoto.string()}, 2},
        {{"validate", out, "--against", kPhoto.string()}, 2},
        {{"validate", pkg, "--against", (tmp / "wide.png").string()}, 1},
        {{"validate", pkg, "--against", (tmp / "missing.jpg").string()}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(RunCommandLine(c.args), c.rc) << c.args.back();
}

TEST(Photo, ComparisonOfBothPathsWritesPackagesSheetAndTable) {
    TempDir tmp;
    const std::string list = R"({"photos": [{"name": "astro", "source": "data", "file": "astronaut-384.jpg", "what": "a person"}]})";
    WriteFileAtomic(tmp / "photos.json", list);
    PhotoSheetOptions o;
    o.list = tmp / "photos.json";
    o.photoDir = std::filesystem::path(QUORVEL_SOURCE_DIR) / "tests/levelbuilder";
    o.work = tmp / "work";
    o.sheet = tmp / "sheet.png";
    o.size = 512;
    o.jobs = 2;
    const auto results = ComparePhotoPaths(o);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].runs.size(), 2u);
    EXPECT_EQ(results[0].runs[0].style, "basic");
    EXPECT_EQ(results[0].runs[1].style, "clean");
    for (const auto& run : results[0].runs) {
        EXPECT_TRUE(std::filesystem::is_regular_file(run.package)) << run.package;
        EXPECT_GT(run.figures.zones, 10);
        EXPECT_GT(run.difference.mean, 0.0);
        EXPECT_LT(run.difference.mean, 0.1);
    }
    const Image sheet = DecodeImageBytes(ReadFileBytes(o.sheet), "sheet");
    EXPECT_GT(sheet.width, 5 * 400);
    EXPECT_GT(sheet.height, 400);
    const std::string table = PhotoTable(results);
    EXPECT_NE(table.find("| astro | basic |"), std::string::npos);
    EXPECT_NE(table.find("| astro | clean |"), std::string::npos);

    // A list may not reach outside its photo folder.
    WriteFileAtomic(tmp / "bad.json", R"({"photos": [{"name": "x", "source": "..", "file": "CMakeLists.txt"}]})");
    o.list = tmp / "bad.json";
    EXPECT_THROW(ComparePhotoPaths(o), BuildError);
}

TEST(Photo, RefitMovesColoursToThePhotoButKeepsThemApart) {
    // Two zones, left and right, painted grey 100 and grey 160; the photo behind them is a little
    // off, or so close in both halves that only one colour may move.
    const int w = 64, h = 32;
    Quantized q;
    q.palette = {{100, 100, 100}, {160, 160, 160}};
    q.index.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) q.index[static_cast<std::size_t>(y) * w + x] = x < w / 2 + 4 ? 0 : 1;
    SegmentOptions so;
    so.lineWidth = 2;
    so.minArea = 50;
    so.minDiameter = 6;
    struct Case {
        const char* name;
        std::uint8_t left, right;
        Rgb wantLeft, wantRight;
    } cases[] = {
        {"both move", 110, 150, {110, 110, 110}, {150, 150, 150}},
        {"the second would come too close", 128, 131, {128, 128, 128}, {160, 160, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Segmentation s = Segment(q, w, h, so);
        Image photo(w, h, {c.right, c.right, c.right});
        FillRect(photo, 0, 0, w / 2 + 4, h, {c.left, c.left, c.left});
        RefitPalette(s, photo, 1.12f, 0.037f);
        // The larger zone moves first: the left one, 4 columns wider.
        EXPECT_NEAR(s.palette[0].r, c.wantLeft.r, 1);
        EXPECT_NEAR(s.palette[1].r, c.wantRight.r, 1);
        EXPECT_EQ(s.palette[0].r, s.palette[0].b);
        EXPECT_GE(LabDistance(ToOklab(s.palette[0]), ToOklab(s.palette[1])), 0.037f);
    }
}
