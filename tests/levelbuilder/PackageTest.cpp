// Level packages: the round trip through both password layers and the paint engine, and the ways
// a package can be broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Cli.h"
#include "pipeline/Compose.h"
#include "pipeline/Level.h"
#include "pipeline/Package.h"
#include "pipeline/Site.h"
#include "pipeline/Validate.h"
#include "Support.h"
#include "pipeline/Synthetic.h"
#include "base/Zip.h"
#include "frame/RuntimeDef.h"
#include "paint/model/PaintEngine.h"

using namespace Quorvel::LevelBuilder;
using LevelBuilderTest::TempDir;
using Quorvel::GamePlay::PaintEngine;
using Quorvel::GamePlay::PaintMarkData;
using Quorvel::GamePlay::PaintProgress;

namespace {

// The engine's layout: A, R, G, B bytes, bottom row first.
std::vector<std::uint8_t> EngineBytes(const Image& img) {
    // The output keeps the input's byte count because both layouts use four bytes per pixel; only
    // the channel order and the row order change.
    std::vector<std::uint8_t> out(img.px.size());
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* p = img.At(x, y);
            // Picture row y lands in row height - 1 - y: in a picture 480 high, row 0 goes to row
            // 479 and row 479 to row 0. The cast widens the product before it is used as an index.
            std::uint8_t* o = &out[(static_cast<std::size_t>(img.height - 1 - y) * img.width + x) * 4];
            // The first byte is set to 255 whatever the source's fourth byte holds, so each pixel
            // goes to the engine with that byte at full.
            o[0] = 255, o[1] = p[0], o[2] = p[1], o[3] = p[2];
        }
    return out;
}

// Reads the three colour bytes as one number, red lowest, and lets integer division drop the
// remainder. Bytes 113, 23, 0 give 113 + 256 * 23 = 6001, and 6001 / 3000 is zone 2. A value below
// 3000 gives 0, which the tests treat as no zone.
int ZoneAt(const Image& zone, int x, int y) {
    const std::uint8_t* p = zone.At(x, y);
    return (p[0] + 256 * p[1] + 65536 * p[2]) / 3000;
}

// Holds a function instead of a finished level, so each pass of the loop builds its own pictures
// from scratch.
struct Sample {
    const char* name;
    std::function<LevelPictures()> make;
};

LevelPictures Drawing() {
    LoadOptions lo;
    lo.longSide = 480;
    MakeOptions mo;
    mo.size = 480;
    // The id given here also names the entries in the package: the broken-package cases below
    // expect "drawing.dat" in a message, so the two must change together.
    return MakeLevel(RasteriseSvg(LevelBuilderTest::SampleSvg(), lo), "drawing", mo, true);
}

LevelPictures Mandala() {
    // The recipe is fixed text with a fixed seed, so the test does not draw a new recipe on each
    // run.
    auto recipe = Quorvel::Json::Json::parse(R"({"kind":"mandala","seed":3,"symmetry":8,"rings":4})");
    LoadOptions lo;
    lo.longSide = 640;
    MakeOptions mo;
    mo.size = 640;
    return MakeLevel(RasteriseSvg(ComposeSvg(recipe, {}), lo), "mandala", mo, true);
}

LevelPictures Photo() {
    MakeOptions mo;
    mo.size = 400;
    mo.segment.lineWidth = 2;
    mo.segment.maxZones = 200;
    return MakeLevel(MakePhotoLike(400, 400, 11), "photo", mo, false);
}

}  // namespace

// Pack, unpack as the game does, fill every zone from its anchor with the paint engine: every zone
// pixel is then uncovered, nothing else is, and what shows there is the zone's colour.
TEST(Package, RoundTripPaintsTheColourPictureZoneByZone) {
    const Sample samples[] = {{"drawing", Drawing}, {"mandala", Mandala}, {"photo", Photo}};
    TempDir tmp;
    for (const auto& sample : samples)
        for (bool pkware : {false, true}) {
            SCOPED_TRACE(std::string(sample.name) + (pkware ? " pkware" : " aes"));
            LevelPictures level = sample.make();
            LevelFiles files = EncodeLevel(level, 90);
            // One set of options serves both packing and unpacking, so both sides agree on the
            // kind of encryption.
            PackOptions po;
            po.pkware = pkware;
            const auto path = tmp / (level.id + ".pdf");
            WriteFileAtomic(path, PackLevel(files, level.id, po));

            OpenedLevel opened = OpenLevel(UnpackLevel(path, level.id, po), level.id);
            ASSERT_TRUE(ValidateLevel(opened.images, opened.mark).empty());
            const Image& zone = opened.images.zone;
            // The engine and the checks below share this one mark: the engine paints from it, and
            // the loop looks up the expected colours in it.
            auto mark = std::make_shared<PaintMarkData>(opened.mark);
            PaintEngine engine;
            ASSERT_TRUE(engine.Init(mark, level.id, zone.width, zone.height));
            ASSERT_TRUE(engine.DecodeZoneMap(EngineBytes(zone)));
            // An empty progress goes in with the grey picture, so the uncovering checked below has
            // to come from the DrawZone calls that follow.
            ASSERT_TRUE(engine.DecodeDrawBuffer(PaintProgress{}, EngineBytes(opened.images.grey)));
            for (const auto& z : mark->zones) engine.DrawZone(z.uid, Quorvel::GamePlay::kMaskFilled);

            double error = 0;
            std::size_t interior = 0, worst = 0;
            for (int y = 0; y < zone.height; ++y)
                for (int x = 0; x < zone.width; ++x) {
                    const int uid = ZoneAt(zone, x, y);
                    // The draw buffer has its bottom row first, so y is flipped here just as in
                    // EngineBytes. The first of the pixel's four bytes is the cover: 0 is
                    // uncovered, 255 still covered.
                    const std::uint8_t mask =
                        engine.rawDrawBuffer[(static_cast<std::size_t>(zone.height - 1 - y) * zone.width + x) * 4];
                    // An ASSERT leaves the test at the first wrong pixel; an EXPECT could report
                    // hundreds of thousands of them.
                    ASSERT_EQ(mask, uid > 0 ? 0 : 255) << "pixel " << x << "," << y;
                    if (uid == 0) continue;
                    // Away from the line art the colour picture shows the zone's palette colour
                    // (up to JPEG noise).
                    bool inside = x >= 3 && y >= 3 && x + 3 < zone.width && y + 3 < zone.height &&
                                  ZoneAt(zone, x - 3, y) == uid && ZoneAt(zone, x + 3, y) == uid &&
                                  ZoneAt(zone, x, y - 3) == uid && ZoneAt(zone, x, y + 3) == uid;
                    // Only pixels whose neighbours three steps away in all four directions share
                    // their zone are compared. The bounds come first in the condition, so ZoneAt
                    // is not asked for a pixel outside the picture.
                    if (!inside) continue;
                    const auto* s = mark->GetSketchOfIndex(mark->GetZoneInfo(uid)->sketchId);
                    const std::uint8_t* c = opened.images.colour.At(x, y);
                    // The distance is the largest difference in one channel: a pixel of 200, 100,
                    // 50 against a palette colour of 198, 103, 50 gives 3.
                    std::size_t d = std::max({std::abs(c[0] - s->r), std::abs(c[1] - s->g), std::abs(c[2] - s->b)});
                    worst = std::max(worst, d);
                    error += static_cast<double>(d);
                    ++interior;
                }
            // Without an interior pixel the average below would divide by zero, and the colour
            // check would have compared nothing.
            ASSERT_GT(interior, 0u);
            EXPECT_LT(error / interior, 3.0);
            // The average must stay small, while a single pixel may stray further, up to 40 of 255
            // levels.
            EXPECT_LE(worst, 40u);
        }
}

TEST(Package, BrokenPackagesFailWithTheLayerNamed) {
    TempDir tmp;
    LevelPictures level = Drawing();
    LevelFiles files = EncodeLevel(level, 90);
    const std::string id = level.id;
    auto good = PackLevel(files, id, {});

    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> bytes;
        PackOptions open;
        const char* expect;
    };
    PackOptions otherOuter;
    otherOuter.outerPw = "not-the-password";
    PackOptions otherInner;
    otherInner.innerPw = "not-the-password-either";
    // Builds an outer layer that opens with the game's own password, so a failure has to come from
    // the entry inside it. Close comes before TakeBytes because closing writes the zip's
    // directory.
    auto zipWith = [&](const std::string& entry, const std::string& data) {
        auto w = Quorvel::Utility::ZipWriter::CreateInMemory();
        w->SetEncryption(Quorvel::Utility::ZipEncryption::Aes256, Quorvel::Utility::RuntimeDef::UnzipOutterPw());
        w->AddBytes(entry, data);
        w->Close();
        return w->TakeBytes();
    };
    // The cases go from the outside in. Cutting the file in half loses the zip directory, which
    // stands at its end, so that case fails in the outer layer although the password is right.
    const Case cases[] = {
        {"wrong outer password", [&] { return good; }, otherOuter, "outer layer"},
        {"wrong inner password", [&] { return good; }, otherInner, "inner layer"},
        {"truncated", [&] { return std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2); }, {}, "outer layer"},
        {"not a zip", [&] { return std::vector<std::uint8_t>(500, 'x'); }, {}, "outer layer"},
        {"no inner archive", [&] { return zipWith("other.dat", "hello"); }, {}, "holds no drawing.dat"},
        {"inner archive is not a zip", [&] { return zipWith(id + ".dat", "hello"); }, {}, "inner layer"},
    };
    for (const auto& c : cases) {
        const auto path = tmp / (id + ".pdf");
        WriteFileAtomic(path, c.bytes());
        // The failure line is reached only if unpacking did not throw. An exception of another
        // type is not caught here and fails the test as well.
        try {
            UnpackLevel(path, id, c.open);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const BuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << c.name << ": " << e.what();
        }
        // ValidatePackage reports the same break as a list where UnpackLevel throws. Exactly one
        // entry is expected, and the ASSERT on the size guards the access to problems[0].
        auto problems = ValidatePackage(path, c.open);
        ASSERT_EQ(problems.size(), 1u) << c.name;
        EXPECT_NE(problems[0].find(path.string()), std::string::npos);
    }
    // Entries of another level (or any other name) beside the level's own: the game refuses the
    // package, so validate says so.
    auto zipOf = [](const std::string& pw, const std::vector<std::pair<std::string, std::string>>& entries) {
        auto z = Quorvel::Utility::ZipWriter::CreateInMemory();
        z->SetEncryption(Quorvel::Utility::ZipEncryption::Aes256, pw);
        // These are EXPECTs because an ASSERT returns nothing from its function and would not
        // compile in a lambda that returns a string.
        for (const auto& [name, data] : entries) EXPECT_TRUE(z->AddBytes(name, data));
        EXPECT_TRUE(z->Close());
        auto b = z->TakeBytes();
        // The archive comes back as a string so that it can serve as the data of an entry in
        // another archive.
        return std::string(b.begin(), b.end());
    };
    const std::string innerPw = Quorvel::Utility::RuntimeDef::UnzipInnerPw();
    const std::string outerPw = Quorvel::Utility::RuntimeDef::UnzipOutterPw();
    auto text = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    const std::vector<std::pair<std::string, std::string>> own = {
        {id + "/" + ColourFileName(id), text(files.colourJpg)},
        {id + "/" + ZoneFileName(id), text(files.zonePng)},
        {id + "/" + GreyFileName(id), text(files.greyJpg)},
        {id + "/" + MarkFileName(id), files.markJson}};
    // Each case adds its stray entry to one layer and leaves the other list empty, so the message
    // can be tied to that layer's entry.
    struct Foreign {
        const char* what;
        std::vector<std::pair<std::string, std::string>> inner, outer;
        const char* named;
    };
    const Foreign foreign[] = {
        {"another picture's package in the outer layer", {}, {{"v02000.pdf", "x"}}, "\"v02000.pdf\""},
        {"another picture's mark file in the inner layer", {{"v02000/v02000_mark.json", "{}"}}, {}, "\"v02000/v02000_mark.json\""},
    };
    for (const auto& f : foreign) {
        // Works on a copy, since the list of the level's own entries is used again for the next
        // case and for the valid package at the end.
        auto innerEntries = own;
        innerEntries.insert(innerEntries.end(), f.inner.begin(), f.inner.end());
        // Built from the inside out: the finished inner archive becomes the .dat entry of the
        // outer one.
        std::vector<std::pair<std::string, std::string>> outerEntries = {{id + ".dat", zipOf(innerPw, innerEntries)}};
        outerEntries.insert(outerEntries.end(), f.outer.begin(), f.outer.end());
        const auto path = tmp / (id + ".pdf");
        WriteFileAtomic(path, zipOf(outerPw, outerEntries));
        auto problems = ValidatePackage(path, {});
        ASSERT_EQ(problems.size(), 1u) << f.what;
        EXPECT_NE(problems[0].find(f.named), std::string::npos) << f.what << ": " << problems[0];
        EXPECT_NE(problems[0].find("not one of " + id + "'s own entries"), std::string::npos) << problems[0];
    }
    // The same entries without the foreign one make a valid package.
    WriteFileAtomic(tmp / (id + ".pdf"), zipOf(outerPw, {{id + ".dat", zipOf(innerPw, own)}}));
    EXPECT_NO_THROW(UnpackLevel(tmp / (id + ".pdf"), id, {}));

    // A package that lacks a file of the level folder.
    LevelFiles noMark = files;
    auto w = Quorvel::Utility::ZipWriter::CreateInMemory();
    w->SetEncryption(Quorvel::Utility::ZipEncryption::Aes256, Quorvel::Utility::RuntimeDef::UnzipInnerPw());
    // The length is passed with the pointer because JPEG data can contain zero bytes, which would
    // end a plain C string early. Only the colour picture goes in, yet the message must still name
    // the mark file.
    w->AddBytes(id + "/" + ColourFileName(id), {reinterpret_cast<const char*>(files.colourJpg.data()), files.colourJpg.size()});
    ASSERT_TRUE(w->Close());
    auto inner = w->TakeBytes();
    const auto path = tmp / (id + ".pdf");
    WriteFileAtomic(path, zipWith(id + ".dat", std::string(inner.begin(), inner.end())));
    try {
        UnpackLevel(path, id, {});
        ADD_FAILURE() << "a package without the mark file opened";
    } catch (const BuildError& e) {
        EXPECT_NE(std::string(e.what()).find(MarkFileName(id)), std::string::npos) << e.what();
    }
}

TEST(Package, PackCommandRefusesAFolderThatFailsTheChecks) {
    TempDir tmp;
    LevelPictures level = Drawing();
    LevelFiles files = EncodeLevel(level, 90);
    WriteLevelFolder(files, level.id, tmp.Path());
    // A mark file whose first zone points into the line art.
    auto mark = level.mark;
    mark.zones[0].centerX = 0;
    mark.zones[0].centerY = 0;
    // Replaces the good mark file just written, leaving the pictures as they were, so the folder
    // differs from a sound one only in that anchor.
    WriteFileAtomic(tmp / level.id / MarkFileName(level.id), mark.ToJson());
    testing::internal::CaptureStderr();
    int rc = RunCommandLine({"pack", (tmp / level.id).string(), "-o", (tmp / "out.pdf").string()});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("nothing was packed"), std::string::npos) << err;
    // A refused folder must leave no output file behind, besides giving the exit code and the
    // message.
    EXPECT_FALSE(std::filesystem::exists(tmp / "out.pdf"));
}

// The same level gives the same package bytes, and the archives open as the game opens them.
TEST(Package, TheSameLevelPacksToTheSameBytes) {
    LevelPictures level = Drawing();
    LevelFiles files = EncodeLevel(level, 90);
    // Encrypted zips carry salts and time fields, so equal bytes require that neither changes from
    // one call to the next.
    const auto a = PackLevel(files, level.id, {}), b = PackLevel(files, level.id, {});
    EXPECT_EQ(a, b);
    PackOptions other;
    other.innerPw = "another inner password";
    // Guards against getting equal bytes by ignoring the password: another inner password has to
    // change the package.
    EXPECT_NE(PackLevel(files, level.id, other), a) << "the password plays no part";
    TempDir tmp;
    WriteFileAtomic(tmp / "drawing.pdf", a);
    LevelFiles back = UnpackLevel(tmp / "drawing.pdf", level.id, {});
    EXPECT_EQ(back.markJson, files.markJson);
    EXPECT_EQ(back.zonePng, files.zonePng);
    // An asset archive likewise, read back by the game's zip reader.
    WriteFileAtomic(tmp / "docs" / "cc", std::string(R"({"data":[]})"));
    WriteFileAtomic(tmp / "docs" / "pic.png", files.zonePng);
    const auto bundle = BundleDirectories({tmp / "docs"});
    EXPECT_EQ(bundle, BundleDirectories({tmp / "docs"}));
    WriteFileAtomic(tmp / "a.bundle", bundle);
    std::map<std::string, std::vector<std::uint8_t>> entries;
    for (auto& [name, bytes] : ReadBundle(tmp / "a.bundle")) entries[name] = bytes;
    // Entries with the same name would collapse in the map, so the count also shows that the names
    // differ. It comes before the lookups, because operator[] would quietly add a missing name.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(std::string(entries["cc"].begin(), entries["cc"].end()), R"({"data":[]})");
    // The file was pic.png but the entry is called "pic": the bundle's names go without the
    // extension.
    EXPECT_EQ(entries["pic"], files.zonePng);
}

// What a player needs: zones a finger can hit, numbers inside their zones, colours that differ,
// and a thumbnail that shows the picture.
TEST(Package, PlayabilityChecksFindTinyZonesLookAlikeColoursAndAWrongThumbnail) {
    LevelPictures level = Drawing();
    LevelImages images{level.colour, level.grey, level.zone};
    // The message after << is evaluated only when the check fails, and then the list has at least
    // one entry, so [0] is valid.
    EXPECT_TRUE(CheckPlayable(images, level.mark).empty()) << CheckPlayable(images, level.mark)[0];

    PaintMarkData tiny = level.mark;
    tiny.zones[0].diameter = 6;
    auto problems = CheckPlayable(images, tiny);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("narrower than a finger"), std::string::npos) << problems[0];

    PaintMarkData moved = level.mark;
    // An anchor at the picture's corner puts the number across the zone's border.
    moved.zones[0].centerX = moved.zones[0].centerY = 0;
    bool outside = false;
    // Moving the anchor may raise other problems too, so the whole list is searched instead of its
    // first entry.
    for (auto& p : CheckPlayable(images, moved)) outside = outside || p.find("reach out of their zone") != std::string::npos;
    EXPECT_TRUE(outside);

    PaintMarkData alike = level.mark;
    ASSERT_GE(alike.sketches.size(), 2u);
    alike.sketches[1].r = alike.sketches[0].r, alike.sketches[1].g = alike.sketches[0].g;
    // Red and green are equal and blue is at most 2 higher; the cap keeps it a valid byte, so 254
    // becomes 255 and not 256.
    alike.sketches[1].b = std::min(255, alike.sketches[0].b + 2);
    problems = CheckPlayable(images, alike);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("too alike"), std::string::npos) << problems[0];

    const Image thumb = MakeThumbnail(level.grey, level.colour, 400);
    EXPECT_TRUE(CheckThumbnail(thumb, level.colour).empty());
    // Another picture's thumbnail, and the washed thumbnail turned upside down.
    LevelPictures other = Mandala();
    EXPECT_FALSE(CheckThumbnail(MakeThumbnail(other.grey, other.colour, 400), level.colour).empty());
    // The rows are read from the untouched thumbnail. Flipping within one image would copy rows
    // that had already been overwritten, and the lower half would come out wrong.
    Image flipped = thumb;
    for (int y = 0; y < thumb.height; ++y)
        for (int x = 0; x < thumb.width; ++x)
            std::copy_n(thumb.At(x, thumb.height - 1 - y), 4, flipped.At(x, y));
    EXPECT_FALSE(CheckThumbnail(flipped, level.colour).empty());
}
