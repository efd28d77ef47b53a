// A player's own photo made into a picture, over real files: real photographs from Debian's
// desktop backgrounds, files cut short or lying about their size, SVGs that reach outside, and the
// package stored, listed, reopened after a restart and deleted with everything of it.
#include <gtest/gtest.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstring>

#include "PlayerFixture.h"
#include "base/IdRule.h"
#include "content/PhotoImport.h"
#include "pipeline/Package.h"

using namespace ContentTest;
using Quorvel::Utility::ImportBuild;
using Quorvel::Utility::ImportFailure;
using Quorvel::Utility::LoadImportBytes;
using Quorvel::Utility::LoadImportFile;
using Quorvel::Utility::MyPictureUtility;
namespace LB = Quorvel::LevelBuilder;

namespace {

// Every test of the fixture is skipped when this file is missing, including those that never read
// it.
const char* kPhoto = "/usr/share/backgrounds/mate/nature/LadyBird.jpg";

std::string AsText(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// A PNG whose header claims w x h pixels, with a correct checksum and one small data chunk.
std::string PngClaiming(std::uint32_t w, std::uint32_t h) {
    // Builds the smallest file that gets as far as the size check: the chunks are well formed, but
    // the data chunk holds nowhere near the claimed pixels. The importer must therefore judge the
    // size from the header; decoding first would report damage instead.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        // The checksum of a PNG chunk covers its type and data, while the length field counts the
        // data alone. Hence the sum runs over body and the length comes from data.
        std::string body = type + data;
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        png += be32(static_cast<std::uint32_t>(data.size())) + body + be32(static_cast<std::uint32_t>(crc));
    };
    // The explicit lengths here and in the next chunk are needed because the literals contain zero
    // bytes, at which a plain string conversion would stop. IHDR comes to 4 + 4 + 5 = 13 bytes.
    chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5));
    chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", "");
    return png;
}

// A lossless WebP header claiming w x h pixels (at most 16384 a side).
std::string WebpClaiming(std::uint32_t w, std::uint32_t h) {
    std::string vp8l;
    vp8l += '\x2f';
    // Width and height are stored minus one in 14 bits each, which is where the limit of 16384
    // comes from. For 16000 x 16000 both fields hold 15999. A side of 0 would wrap around, so both
    // must be at least 1.
    const std::uint32_t bits = (w - 1) | ((h - 1) << 14);
    for (int i = 0; i < 4; ++i) vp8l += char((bits >> (8 * i)) & 0xFF);
    vp8l += std::string(32, '\0');
    auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string chunk = "VP8L" + le32(static_cast<std::uint32_t>(vp8l.size())) + vp8l;
    // The RIFF length counts the four letters WEBP and the chunk, but not the eight bytes in front
    // of them.
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunk.size())) + "WEBP" + chunk;
}

// A JPEG of `img` with an EXIF orientation tag inserted after its start marker.
std::vector<std::uint8_t> JpegWithOrientation(const LB::Image& img, int orientation) {
    std::vector<std::uint8_t> jpg = LB::EncodeJpeg(img, 95);
    // A minimal little-endian TIFF block of 8 + 2 + 12 + 4 = 26 bytes. Its one entry is the
    // orientation tag, and the closing zeros say that no further directory follows.
    const std::uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,  // header, IFD at 8
                                 1, 0,                          // one entry
                                 0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<std::uint8_t>(orientation), 0, 0, 0,
                                 0, 0, 0, 0};
    std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), std::begin(tiff), std::end(tiff));
    // The length of a JPEG segment includes its own two bytes but not the two marker bytes. Here
    // 10 + 26 = 36 bytes give 34, written high byte first into the two zeros reserved above.
    const std::size_t len = app1.size() - 2;
    app1[2] = static_cast<std::uint8_t>(len >> 8);
    app1[3] = static_cast<std::uint8_t>(len & 0xFF);
    // Offset 2 is just behind the two-byte start marker, ahead of the segments the encoder wrote.
    jpg.insert(jpg.begin() + 2, app1.begin(), app1.end());
    return jpg;
}

class PhotoImportTest : public PlayerFixture {
protected:
    // The base fixture is set up before the skip, so its teardown always finds what it expects.
    void SetUp() override {
        PlayerFixture::SetUp();
        if (!fs::exists(kPhoto)) GTEST_SKIP() << kPhoto << " missing (Debian package mate-backgrounds)";
    }
    // Nothing of an import in the data directory.
    bool NothingStored() const {
        // A folder that was never created and an empty one both count as nothing stored.
        std::error_code ec;
        return !fs::exists(MyPictureUtility::Dir(), ec) || fs::is_empty(MyPictureUtility::Dir(), ec);
    }
    // The photo as the import reads it, then shrunk so the builds stay quick under the sanitizers.
    static std::shared_ptr<const Quorvel::Utility::ImportSource> Source(const std::string& path) {
        // Checks on the way that the import scaled the longer side to exactly kImportLongSide,
        // then shrinks a copy to 640. The result is null when loading failed, so callers have to
        // test it.
        auto load = LoadImportFile(path);
        EXPECT_EQ(load.failure, ImportFailure::None) << load.detail;
        if (!load.source) return nullptr;
        EXPECT_EQ(std::max(load.source->image.width, load.source->image.height), Quorvel::Utility::kImportLongSide);
        auto small = std::make_shared<Quorvel::Utility::ImportSource>(*load.source);
        small->image = LB::ResizeLongSide(small->image, 640);
        return small;
    }
    // Returns a build that has ended but not necessarily succeeded: a caller still checks Failure
    // or Level. Null means the source could not be loaded.
    static std::shared_ptr<ImportBuild> BuildOf(const std::string& path, int colours, const std::string& id) {
        auto source = Source(path);
        if (!source) return nullptr;
        auto build = ImportBuild::Start(source, colours, id);
        build->Wait();
        return build;
    }
};

}  // namespace

TEST_F(PhotoImportTest, BadFilesAreRefusedWithTheirReasonAndLeaveNothingBehind) {
    // The real photograph's bytes, and a PNG made from it with a longer side of 300, serve as good
    // files that the cases below cut short.
    const std::string photo = AsText(ReadBytes(kPhoto));
    const std::string png = AsText(LB::EncodePng(LB::ResizeLongSide(LB::DecodeImageBytes(ReadBytes(kPhoto), "photo"), 300)));
    struct Case {
        const char* name;
        std::string bytes;
        ImportFailure failure;
    };
    // NotImage is for bytes of no known format, Damaged for a recognised format that breaks off.
    // 20000 x 20000 is 400 million pixels and fails on the total, so a side of 20000 is itself
    // allowed. 70000 x 16 is only 1.12 million pixels and fails on the side alone. The SVG cases
    // each use a different way to reach out or run script.
    const Case cases[] = {
        {"notes.txt", "Shopping: eggs, milk, paint.\n", ImportFailure::NotImage},
        {"empty.png", "", ImportFailure::NotImage},
        {"random.jpg", std::string(4096, '\x5a'), ImportFailure::NotImage},
        {"cut.jpg", photo.substr(0, photo.size() * 6 / 10), ImportFailure::Damaged},
        {"cut.png", png.substr(0, png.size() / 2), ImportFailure::Damaged},
        {"huge.png", PngClaiming(20000, 20000), ImportFailure::TooLarge},
        // A side too long says so, rather than "too many pixels".
        {"long.png", PngClaiming(1, 100000), ImportFailure::SideTooLong},
        {"wide.png", PngClaiming(70000, 16), ImportFailure::SideTooLong},
        {"huge.webp", WebpClaiming(16000, 16000), ImportFailure::TooLarge},
        {"bad.webp", std::string("RIFF\x10\0\0\0WEBPVP8 \x04\0\0\0junk", 24), ImportFailure::Damaged},
        {"tiny.png", AsText(LB::EncodePng(LB::Image(20, 20, {200, 40, 40}))), ImportFailure::TooSmall},
        {"file.svg",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">)~"
         R"~(<image xlink:href="file:///etc/hostname" width="100" height="100"/></svg>)~",
         ImportFailure::UnsafeSvg},
        {"use.svg",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><use href="other.svg#shape"/></svg>)~",
         ImportFailure::UnsafeSvg},
        {"script.svg",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><script>alert(1)</script>)~"
         R"~(<rect width="100" height="100" fill="red"/></svg>)~",
         ImportFailure::UnsafeSvg},
        {"onload.svg",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" onload="alert(1)"><rect width="9" height="9"/></svg>)~",
         ImportFailure::UnsafeSvg},
        {"style.svg",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>rect{fill:url(http://example.org/p.svg#g)}</style>)~"
         R"~(<rect width="100" height="100"/></svg>)~",
         ImportFailure::UnsafeSvg},
        {"entity.svg",
         "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><text>&x;</text></svg>",
         ImportFailure::UnsafeSvg},
        {"broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><rect", ImportFailure::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp / (std::string("in/") + c.name);
        WriteFile(path, c.bytes);
        const auto load = LoadImportFile(path);
        EXPECT_EQ(load.failure, c.failure) << load.detail;
        EXPECT_EQ(load.source, nullptr);
        // Every refusal also needs a key for the message shown to the player.
        EXPECT_FALSE(std::string(Quorvel::Utility::ImportFailureKey(load.failure)).empty());
    }
    EXPECT_EQ(LoadImportFile(tmp / "in/missing.jpg").failure, ImportFailure::Unreadable);
    EXPECT_EQ(LoadImportFile(tmp.Str()).failure, ImportFailure::Unreadable) << "a folder";
    EXPECT_TRUE(NothingStored());
}

TEST_F(PhotoImportTest, SvgThatStaysInsideItselfIsADrawing) {
    // Uses the same constructs as the refused SVGs, href, xlink:href and url(), but each points to
    // an id inside the drawing. The http addresses of the namespaces are only names and must not
    // count as reaching outside. The raw strings need the ~ delimiter because the text itself
    // contains a parenthesis followed by a quote.
    const std::string svg =
        R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 200 100">)~"
        R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="#fc0"/></linearGradient>)~"
        R"~(<circle id="c" cx="50" cy="50" r="40"/></defs>)~"
        R"~(<rect width="200" height="100" fill="#3a7"/><use xlink:href="#c" fill="url(#g)"/>)~"
        R"~(<use href="#c" x="100" fill="#c33"/></svg>)~";
    EXPECT_FALSE(Quorvel::Utility::SvgReachesOutside(svg));
    const auto load = LoadImportBytes({svg.begin(), svg.end()}, "flag.svg");
    ASSERT_EQ(load.failure, ImportFailure::None) << load.detail;
    EXPECT_TRUE(load.source->drawing);
    // The file has no width or height, only a 200 x 100 viewBox. The drawing is rendered at the
    // full import size and keeps the 2:1 shape.
    EXPECT_EQ(load.source->image.width, Quorvel::Utility::kImportLongSide);
    EXPECT_EQ(load.source->image.height, Quorvel::Utility::kImportLongSide / 2);
}

TEST_F(PhotoImportTest, WebpAndTurnedJpegsArriveUpright) {
    // A real photo, small: left half kept, right half painted pure blue to find the corners again.
    LB::Image img = LB::ResizeCover(LB::DecodeImageBytes(ReadBytes(kPhoto), "photo"), 240, 120);
    for (int y = 0; y < img.height; ++y)
        for (int x = img.width / 2; x < img.width; ++x) {
            // Only the three colour bytes change; the alpha byte stays as it was.
            std::uint8_t* p = img.At(x, y);
            p[0] = 0, p[1] = 0, p[2] = 255;
        }
    std::uint8_t* webp = nullptr;
    // The stride is in bytes, four per pixel. The encoder returns 0 on failure and otherwise
    // allocates the buffer itself, so it is copied and then released with WebPFree.
    const size_t n = WebPEncodeLosslessRGBA(img.px.data(), img.width, img.height, img.width * 4, &webp);
    ASSERT_GT(n, 0u);
    const std::vector<std::uint8_t> webpBytes(webp, webp + n);
    WebPFree(webp);
    const auto w = LoadImportBytes(webpBytes, "photo.webp");
    ASSERT_EQ(w.failure, ImportFailure::None) << w.detail;
    EXPECT_EQ(w.source->fileWidth, 240);
    EXPECT_EQ(w.source->fileHeight, 120);
    // A byte-for-byte match also shows that a small photo is not enlarged to the import size,
    // unlike the drawing above.
    EXPECT_EQ(std::memcmp(w.source->image.px.data(), img.px.data(), img.px.size()), 0) << "lossless";

    struct Case {
        int orientation;
        int width, height;
        int blueX, blueY;  // a pixel that must be blue once upright
    };
    // The blue half is stored on the right. Orientation 1 leaves it there, 3 is a half turn and
    // moves it left, 6 is a quarter turn clockwise and moves it to the bottom, 8 is a quarter turn
    // the other way and moves it to the top. The two quarter turns also swap 240 x 120 to 120 x
    // 240.
    const Case cases[] = {{1, 240, 120, 230, 60}, {3, 240, 120, 10, 60}, {6, 120, 240, 60, 230}, {8, 120, 240, 60, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const auto load = LoadImportBytes(JpegWithOrientation(img, c.orientation), "turned.jpg");
        ASSERT_EQ(load.failure, ImportFailure::None) << load.detail;
        const LB::Image& up = load.source->image;
        ASSERT_EQ(up.width, c.width);
        ASSERT_EQ(up.height, c.height);
        const std::uint8_t* p = up.At(c.blueX, c.blueY);
        // Limits instead of exact values, because JPEG changes colours slightly. The sampled
        // points lie 10 pixels from an edge, well away from the border between photo and blue.
        EXPECT_LT(p[0], 40);
        EXPECT_GT(p[2], 200);
    }
}

TEST_F(PhotoImportTest, ThreeDetailsGiveMoreZonesAndACancelledBuildDeliversNothing) {
    const std::string id = MyPictureUtility::NewId();
    int previousZones = 0;
    // The comparison with the previous round needs the colour counts in ascending order. Reusing
    // one id is fine because a build stores nothing by itself.
    for (int colours : Quorvel::Utility::kImportDetailColours) {
        SCOPED_TRACE(colours);
        auto build = BuildOf(kPhoto, colours, id);
        ASSERT_NE(build, nullptr);
        ASSERT_EQ(build->Failure(), ImportFailure::None) << build->Error();
        const LB::LevelPictures* level = build->Level();
        ASSERT_NE(level, nullptr);
        EXPECT_FLOAT_EQ(build->Progress(), 1.f);
        EXPECT_LE(static_cast<int>(level->mark.sketches.size()), colours);
        // Strictly more than the round before. Starting from 0, the first round must give at least
        // one zone.
        EXPECT_GT(static_cast<int>(level->mark.zones.size()), previousZones);
        previousZones = static_cast<int>(level->mark.zones.size());
    }
    auto cancelled = ImportBuild::Start(Source(kPhoto), 96, id);
    cancelled->Cancel();
    // Cancel only asks the build to stop; its outcome is read after Wait, when it has ended.
    cancelled->Wait();
    EXPECT_EQ(cancelled->Failure(), ImportFailure::Cancelled);
    EXPECT_EQ(cancelled->Level(), nullptr);
    // Covers the completed builds too: only Store writes to the data directory.
    EXPECT_TRUE(NothingStored());
}

TEST_F(PhotoImportTest, StoredPictureIsListedSurvivesARestartAndDeletingRemovesEveryFile) {
    InitAndWait();
    const std::string id = MyPictureUtility::NewId();
    ASSERT_TRUE(Quorvel::Utility::IdRule::IsValid(id)) << id;
    // A match searched for at position 0 only, which makes this a starts-with test.
    ASSERT_EQ(id.rfind(MyPictureUtility::IdPrefix, 0), 0u);
    auto build = BuildOf(kPhoto, 24, id);
    ASSERT_NE(build, nullptr);
    ASSERT_NE(build->Level(), nullptr);
    std::string error;
    ASSERT_TRUE(MyPictureUtility::Store(*build->Level(), &error)) << error;
    EXPECT_FALSE(MyPictureUtility::Store(*build->Level(), &error)) << "an id is stored once";

    // Its own folder in the data directory, outside the download cache.
    const std::string folder = Data(std::string("data/u/") + id);
    EXPECT_TRUE(fs::is_regular_file(folder + "/" + id + ".pdf"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/thumbnail.jpg"));
    // The picture's own folder must be the single entry, so a working folder left beside it would
    // show up here.
    EXPECT_EQ(std::distance(fs::directory_iterator(Data("data/u")), fs::directory_iterator()), 1) << "no temporary left";
    // The package opens the way the game opens packages, with its zones.
    const LB::LevelFiles files = LB::UnpackLevel(folder + "/" + id + ".pdf", id, {});
    const LB::OpenedLevel opened = LB::OpenLevel(files, id);
    EXPECT_EQ(opened.mark.zones.size(), build->Level()->mark.zones.size());

    // Player() is called afresh on each use, so the same lambda also reads the new module after
    // the restart.
    auto listed = [&] {
        std::vector<std::string> ids;
        for (const auto& d : Player()->GetLevelList(MyPictureUtility::CategoryId)) ids.push_back(d.n);
        return ids;
    };
    EXPECT_EQ(listed(), std::vector<std::string>{id});
    Player()->UpdateLevelProgress(id, 30);
    // The restart below reads everything back from the disk, so progress that was not saved here
    // would be lost.
    Player()->SaveProgressArchive();

    // A restart: fresh services and player data from the disk.
    PlayerModule::ResetForTesting();
    // The order matters: the old module is dropped first, then the services are installed, and
    // only then does the launch load the saved data.
    InstallServices();
    InitAndWait();
    EXPECT_EQ(listed(), std::vector<std::string>{id});
    EXPECT_EQ(Player()->GetLevelState(id), Quorvel::Module::LevelState::InProgress);
    EXPECT_EQ(Player()->GetLevelProgress(id), 30);

    // Unpacked copies in the cache, a work folder and a favourite: deleting takes them all.
    fs::create_directories(Data("cache/l/" + id));
    // Puts something in every place a picture can leave traces, so the checks after the removal
    // cannot pass merely because a path never existed.
    WriteFile(Data("cache/l/" + id + ".pdf"), ReadFile(folder + "/" + id + ".pdf"));
    WriteFile(Data("cache/l/" + id + "/" + id + "_mark.json"), files.markJson);
    WriteFile(Data("data/g/" + id + "/pp.sv"), "x");
    // This call toggles, so a single call on a fresh picture adds it to the favourites.
    Player()->AddOrRemoveFavList(id);
    Player()->RemoveRecord(id, true);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(Data("cache/l/" + id + ".pdf")));
    EXPECT_FALSE(fs::exists(Data("cache/l/" + id)));
    EXPECT_FALSE(fs::exists(Data("data/g/" + id)));
    EXPECT_FALSE(Player()->IsLevelFav(id));
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(NothingStored());
}

TEST_F(PhotoImportTest, CatalogueEntriesCannotTakeThePlayersIds) {
    InitAndWait();
    Quorvel::Module::LevelConfig lc;
    lc.cid = "animals";
    // The middle entry has the form of a player's own picture id. It must be dropped without
    // ending the list, which is why v3 follows it.
    lc.data = {{"v1", 0, 0}, {"my_20260101000000_abcd", 0, 0}, {"v3", 0, 0}};
    Player()->BuildUnlockLevels(lc);
    std::vector<std::string> ids;
    for (const auto& d : Player()->GetLevelList("animals")) ids.push_back(d.n);
    EXPECT_EQ(ids, (std::vector<std::string>{"v1", "v3"}));
    // Fresh ids never repeat and skip those already taken.
    const std::string a = MyPictureUtility::NewId();
    // The function passed in says whether an id is taken. It rejects a, so NewId has to come up
    // with another one even within the same moment.
    const std::string b = MyPictureUtility::NewId([&](const std::string& id) { return id == a; });
    EXPECT_NE(a, b);
}
