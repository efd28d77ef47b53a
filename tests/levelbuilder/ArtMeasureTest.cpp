// The measures of a picture worth colouring: how the colours share the zones, palette colours
// apart from each other and from the unpainted grey, dark lines on light greys, the subject clear
// of the frame's edges; in the grey picture the pipeline draws and in `validate`.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "Cli.h"
#include "pipeline/Compose.h"
#include "pipeline/Level.h"
#include "pipeline/Package.h"
#include "Support.h"
#include "pipeline/Validate.h"

using namespace Quorvel::LevelBuilder;
using LevelBuilderTest::TempDir;

namespace {

// Ten stripes in two colours, and a pale grey disc that lies close to every light grey.
std::string StripesSvg() {
    std::string s = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)";
    for (int i = 0; i < 10; ++i)
        s += "<rect x=\"0\" y=\"" + std::to_string(i * 10) + "\" width=\"100\" height=\"10\" fill=\"" +
             (i % 2 ? "#4FC3F7" : "#FFB74D") + "\"/>";
    return s + R"(<circle cx="50" cy="50" r="14" fill="#E6E6E6"/></svg>)";
}

LevelPictures Make(const std::string& svg, GreyLook look) {
    LoadOptions lo;
    lo.longSide = 512;
    MakeOptions mo;
    mo.size = 512;
    mo.segment.lineWidth = 4;
    mo.greyLook = look;
    return MakeLevel(RasteriseSvg(svg, lo), "measured", mo, true);
}

ArtMeasures Measure(const LevelPictures& l) {
    // As the player gets the pictures: through their JPEG and PNG files.
    OpenedLevel o = OpenLevel(EncodeLevel(l, 90), l.id);
    return MeasureArt(o.images, o.mark);
}

}  // namespace

TEST(ArtMeasures, DarkLookDrawsDarkLinesOnLightGreysApartFromEveryColour) {
    const LevelPictures dark = Make(LevelBuilderTest::SampleSvg(), GreyLook::Dark);
    const ArtMeasures m = Measure(dark);
    EXPECT_EQ(m.zones, dark.mark.ZoneCount());
    EXPECT_LE(m.lineLightness, kMaxLineLightness);
    EXPECT_GE(m.unpaintedLightness, kMinUnpaintedLightness);
    EXPECT_GE(m.minGreyDistance, kMinGreyDistance);
    EXPECT_TRUE(CheckArt(m, false).empty()) << CheckArt(m, false)[0];

    // The first pictures' look: grey lines, the same zones.
    const ArtMeasures soft = Measure(Make(LevelBuilderTest::SampleSvg(), GreyLook::Soft));
    EXPECT_GT(soft.lineLightness, kMaxLineLightness);
    EXPECT_LT(soft.unpaintedLightness, m.unpaintedLightness);
    EXPECT_EQ(soft.zones, m.zones);
}

TEST(ArtMeasures, APaleGreyColourMovesUntilItsUnpaintedGreyStandsApart) {
    const LevelPictures soft = Make(StripesSvg(), GreyLook::Soft);
    EXPECT_LT(Measure(soft).minGreyDistance, kMinGreyDistance) << "the fixture no longer has a colour near its grey";
    const LevelPictures dark = Make(StripesSvg(), GreyLook::Dark);
    const ArtMeasures m = Measure(dark);
    EXPECT_GE(m.minGreyDistance, kMinGreyDistance);
    // The stripes keep their own colours; only the pale grey moved.
    int kept = 0;
    for (const auto& s : dark.mark.sketches) kept += (s.r == 0x4F && s.g == 0xC3 && s.b == 0xF7) || (s.r == 0xFF && s.g == 0xB7 && s.b == 0x4D);
    EXPECT_EQ(kept, 2);
    // Ten stripes of two colours and one disc: the two colours hold 10 of 11 zones, at least.
    EXPECT_GE(m.topTwoShare, 10.0 / 11 - 1e-9);
}

TEST(ArtMeasures, EachMeasureMissedIsNamedOnItsOwn) {
    ArtMeasures good;
    good.zones = 300;
    good.topTwoShare = 0.4;
    good.minPaletteDistance = 0.07;
    good.minGreyDistance = 0.12;
    good.lineLightness = 0.35;
    good.unpaintedLightness = 0.9;
    good.subjectInset = 0.05;
    ASSERT_TRUE(CheckArt(good, true).empty());
    struct Case {
        const char* name;
        void (*spoil)(ArtMeasures&);
        const char* says;
    };
    const Case cases[] = {
        {"colour share", [](ArtMeasures& m) { m.topTwoShare = 0.62; }, "two most used colours hold 62 %"},
        {"palette", [](ArtMeasures& m) { m.minPaletteDistance = 0.041; }, "0.041 apart"},
        {"grey", [](ArtMeasures& m) { m.minGreyDistance = 0.03; }, "unpainted grey"},
        {"lines", [](ArtMeasures& m) { m.lineLightness = 0.57; }, "line art is too light"},
        {"unpainted", [](ArtMeasures& m) { m.unpaintedLightness = 0.8; }, "unpainted zone is too dark"},
        {"inset", [](ArtMeasures& m) { m.subjectInset = 0.004; }, "within 0.4 %"},
    };
    for (const auto& c : cases) {
        ArtMeasures m = good;
        c.spoil(m);
        auto missed = CheckArt(m, true);
        ASSERT_EQ(missed.size(), 1u) << c.name;
        EXPECT_NE(missed[0].find(c.says), std::string::npos) << c.name << ": " << missed[0];
    }
    // Mosaics and mandalas are made of few colours; an unknown inset is no miss.
    ArtMeasures few = good;
    few.topTwoShare = 0.95;
    few.subjectInset = -1;
    EXPECT_TRUE(CheckArt(few, false).empty());
}

TEST(ArtMeasures, SubjectInsetIsTheOpaqueBoxsNearestEdge) {
    Image img(200, 100, {0, 0, 0}, 0);
    EXPECT_EQ(SubjectInset(img), -1);
    for (int y = 10; y < 60; ++y)
        for (int x = 30; x < 196; ++x) img.At(x, y)[3] = 255;
    // 4 columns from the right edge of 200, 10 rows from the top of 100: the right edge is nearer.
    EXPECT_DOUBLE_EQ(SubjectInset(img), 4.0 / 200);
    img.At(0, 99)[3] = 200;  // one opaque pixel in a corner
    EXPECT_DOUBLE_EQ(SubjectInset(img), 0.0);

    // A composed mandala's subject is its disc, 47 % of the side in radius: 3 % from each edge.
    Quorvel::Json::Json mandala = Quorvel::Json::Json::parse(R"({"kind": "mandala", "seed": 3})");
    LoadOptions lo;
    lo.longSide = 400;
    EXPECT_NEAR(SubjectInset(RasteriseSvg(ComposeSubjectSvg(mandala, {}), lo)), 0.03, 0.004);
    EXPECT_EQ(ComposeSubjectSvg(Quorvel::Json::Json::parse(R"({"kind": "pattern", "backdrop": {"kind": "rays"}})"), {}), "");
}

TEST(ArtMeasures, ValidateReportsMissedMeasuresAndFailsOnThemWhenAsked) {
    TempDir tmp;
    std::ofstream(tmp / "stripes.svg") << StripesSvg();
    testing::internal::CaptureStdout();
    ASSERT_EQ(RunCommandLine({"make", (tmp / "stripes.svg").string(), "--id", "stripes", "-o", tmp.Path().string(), "--size", "512"}), 0);
    testing::internal::GetCapturedStdout();
    const std::string package = (tmp / "stripes.pdf").string();
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunCommandLine({"validate", package}), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("stripes.pdf: art: the two most used colours hold"), std::string::npos) << out;
    EXPECT_NE(out.find("1 miss an art measure"), std::string::npos) << out;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunCommandLine({"validate", package, "--art"}), 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("1 with problems"), std::string::npos) << out;

    // A manifest that does not list the picture: a dropped picture is not measured.
    std::ofstream(tmp / "manifest.json")
        << R"({"categories": ["MANDALAS"], "lists": {"MANDALAS": ["v00001"], "latest": ["v00001"]}, "banners": [], "promotions": [], "ship": []})";
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunCommandLine({"validate", package, "--art", "--manifest", (tmp / "manifest.json").string()}), 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("art:"), std::string::npos) << out;
}
