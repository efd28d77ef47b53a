// Opening a picture: where the package comes from, what stays in the cache, what makes it fail,
// and a half-finished picture opened again.
#include <zlib.h>

#include "PaintSceneKit.h"
#include "engine/services/ReadCaps.h"

using namespace PaintTest;
using Quorvel::GamePlay::PaintProgress;
using Quorvel::Utility::ArchiveUtility;

namespace {

// Started before any test reads the settings (the endpoint must be known from the first read).
LevelServer& g_server = LevelServer::Get();

// Adds nothing to PaintSceneTest. A new fixture object is made for each test, so the cache, the
// saves and the shipped levels start from a new directory per test and persist only across MakeApp
// calls inside one.
class PaintLoad : public PaintSceneTest {};

TEST_F(PaintLoad, PackageFromTheAssetsTheCacheOrTheEndpoint) {
    const LevelPlan plan = GridPlan(64, 64, 4, 4, 3);
    struct Case {
        const char* what;
        bool shipped, cached, served;
        bool opens;
        int requests;
    };
    // The last column counts what reaches the endpoint, not what it delivers: the server adds one
    // before it looks the level up, so a 404 counts too and the case found nowhere expects 1.
    const Case cases[] = {
        {"shipped with the game, offline", true, false, false, true, 0},
        {"cached only: no request", false, true, false, true, 0},
        {"downloaded", false, false, true, true, 1},
        {"nowhere: the download fails", false, false, false, false, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "lvsrc" + std::to_string(n++);
        g_server.Clear();
        if (c.shipped) Ship(id, plan);
        if (c.served) Serve(id, plan);
        if (c.cached) {
            // A first visit from the shipped files fills the cache; then they are gone.
            Ship(id, plan);
            ASSERT_TRUE(Open(id));
            // The restart keeps the data directory but resets the modules, so what the next Open
            // finds must come from disk. It also sets left back to 0.
            MakeApp();
            fs::remove(dir.Path() / "assets/Levels" / (id + ".pdf"));
            // Sets the request count back to 0, so that the check below covers the second visit
            // alone.
            g_server.Clear();
        }
        // The cached case stays online on purpose: its 0 requests then show that the cache is
        // preferred, not that the network was missing.
        services.system->online = c.shipped ? false : true;
        EXPECT_EQ(Open(id), c.opens);
        EXPECT_EQ(g_server.requests.load(), c.requests);
        const fs::path cache = Data() / "cache/l";
        // Only the outer package stays; the unpacked files and the inner archive never do.
        EXPECT_EQ(fs::exists(cache / (id + ".pdf")), c.opens);
        // Checked after failures as well as successes, so a failed open may not leave its working
        // files behind either.
        EXPECT_FALSE(fs::exists(cache / id));
        EXPECT_FALSE(fs::exists(cache / (id + ".dat")));
        if (!c.opens) {
            EXPECT_EQ(Game()->loadError, -1);
            // A failed load goes to the gallery scene exactly once; a second scene change would
            // make this 2.
            EXPECT_EQ(left, 1);
        } else {
            EXPECT_EQ(Game()->loadError, 0);
            EXPECT_EQ(Paint()->texWidth, 64);
            EXPECT_EQ(Paint()->paintMarkData->ZoneCount(), 16);
        }
        MakeApp();
    }
}

namespace {
// The PNG with the size in its header replaced (and the header's checksum made right again).
std::string ClaimSize(std::string png, std::uint32_t side) {
    // A PNG starts with an 8-byte signature, then the header chunk's length (bytes 8 to 11), its
    // type (12 to 15), the width (16 to 19) and the height (20 to 23), both big-endian. The loop
    // writes side into both: 60000 is 0xEA60, so each becomes 00 00 EA 60.
    for (int i = 0; i < 8; ++i) png[16 + i] = static_cast<char>(side >> (24 - 8 * (i % 4)));
    // The checksum covers the chunk's type and its data, not its length: 4 + 13 = 17 bytes from
    // offset 12. It is stored right after them, at 12 + 17 = 29. Left stale, it would give a
    // decoder another reason to refuse the picture, and the claimed size would go untested.
    const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}
}  // namespace

TEST_F(PaintLoad, DamagedPackagesAndPicturesFailCleanly) {
    const LevelPlan plan = GridPlan(64, 64, 4, 4, 3);
    struct Case {
        const char* what;
        // Damages the freshly built level and returns the bytes to ship. Changing one member
        // before packing leaves the rest of the package sound, so the failure can be traced to
        // that member.
        std::function<std::string(BuiltLevel&)> package;
    };
    const Case cases[] = {
        {"not a zip", [](BuiltLevel&) { return std::string("PK\x03\x04 broken"); }},
        {"mark file not an object", [](BuiltLevel& l) { l.markJson = "[1, 2]"; return PackageBytes(l); }},
        {"grey picture of another size",
         [](BuiltLevel& l) {
             // Only the grey picture becomes 32 x 32; the mark file and the other pictures still
             // describe 64 x 64.
             l.greyPng = BuildLevel(l.id, GridPlan(32, 32, 2, 2, 1)).greyPng;
             return PackageBytes(l);
         }},
        {"zone image that is no image", [](BuiltLevel& l) { l.zonePng = "not a picture"; return PackageBytes(l); }},
        // Its header claims 60,000 x 60,000 pixels (14 GB): refused before any pixel memory.
        {"zone image claiming 60,000 x 60,000", [](BuiltLevel& l) { l.zonePng = ClaimSize(l.zonePng, 60000); return PackageBytes(l); }},
        {"colour picture cut short", [](BuiltLevel& l) { l.colourPng.resize(l.colourPng.size() / 2); return PackageBytes(l); }},
        {"grey picture in a format other than PNG and JPEG",
         [](BuiltLevel& l) { l.greyPng = "P6\n64 64\n255\n" + std::string(64 * 64 * 3, '\x80'); return PackageBytes(l); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "lvbad" + std::to_string(n++);
        BuiltLevel lv = BuildLevel(id, plan);
        // Written directly because Ship would build and pack an undamaged level under this id.
        WriteFile(dir.Path() / "assets/Levels" / (id + ".pdf"), c.package(lv));
        EXPECT_FALSE(Open(id));
        EXPECT_EQ(Game()->loadError, -1);
        EXPECT_EQ(left, 1);
        EXPECT_FALSE(fs::exists(Data() / "cache/l" / id));
        EXPECT_FALSE(fs::exists(Data() / "cache/l" / (id + ".dat")));
        MakeApp();
    }
}

TEST_F(PaintLoad, ADownloadThatIsNoPackageIsNotKept) {
    // An error page served as a package, or a package under another password: a copy kept in
    // the cache would fail the same way on every later visit.
    const LevelPlan plan = GridPlan(64, 64, 4, 4, 3);
    BuiltLevel good = BuildLevel("lvdl0", plan);
    const std::string packed = PackageBytes(good);
    // Half of a real package begins like a good one but lacks its end, so a look at the first
    // bytes would not be enough to refuse it.
    const std::string bodies[] = {"<html><body>Service unavailable</body></html>",
                                  packed.substr(0, packed.size() / 2)};
    int n = 0;
    for (const std::string& body : bodies) {
        const std::string id = "lvdl" + std::to_string(++n);
        SCOPED_TRACE(id);
        g_server.Clear();
        // The server answers with status 200 whatever the body is, so the download itself succeeds
        // and the refusal has to come from the content.
        g_server.Put(id, body);
        services.system->online = true;
        EXPECT_FALSE(Open(id));
        EXPECT_EQ(g_server.requests.load(), 1);
        EXPECT_EQ(Game()->loadError, -1);
        // The empty suffix stands for the folder of unpacked files. Unlike after a good download,
        // the outer .pdf must be gone too.
        for (const char* ext : {".pdf", ".dat", ""})
            EXPECT_FALSE(fs::exists(Data() / "cache/l" / (id + ext))) << ext;
        MakeApp();
    }
}

TEST_F(PaintLoad, ALevelIdThatBreaksTheIdRuleIsRefused) {
    for (const char* bad : {"../p", "a/b", "x y", "%2e%2e"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Open(bad));
        EXPECT_EQ(Game()->loadError, -1);
        // The count is cleared in SetUp and not in this loop, so it adds up over the ids: a
        // request for any of them would show here.
        EXPECT_EQ(g_server.requests.load(), 0);
        MakeApp();
    }
}

TEST_F(PaintLoad, ACompletedRecordRepairsThePlayerRecordsAndDoesNotOpen) {
    BuiltLevel lv = Ship("lvdone", GridPlan(64, 64, 4, 4, 3));
    PaintProgress all;
    for (const auto& z : lv.mark.zones) all.AddFilled(z.uid);
    // Same folder, file name and last argument as StoredProgress uses to read, so the game meets
    // this as its own record of a picture with all 16 zones filled.
    ASSERT_TRUE(ArchiveUtility::SaveArchive(all, WorkDir("lvdone").string(), "pp.sv", true));
    EXPECT_FALSE(Open("lvdone"));
    EXPECT_EQ(left, 1);
    EXPECT_EQ(Player()->GetLevelProgress("lvdone"), 100);
    EXPECT_EQ(Player()->GetLevelState("lvdone"), Quorvel::Module::LevelState::Finished);
    // Written through: the next start still knows.
    MakeApp();
    // No scene has been loaded since the restart, so the player records are read in by hand here.
    Player()->Init();
    EXPECT_EQ(Player()->GetLevelProgress("lvdone"), 100);
}

TEST_F(PaintLoad, PaletteHoldsTheIncompleteColoursInMarkOrder) {
    LevelPlan plan = GridPlan(64, 64, 4, 4, 3);
    plan.colours.push_back({9, 10, 10, 10});  // a colour without zones
    // The file order is now 7, 1, 2, 3, 9. With an empty colour in front, a palette that simply
    // took the file's first colour would fail the checks below.
    plan.colours.insert(plan.colours.begin(), {7, 200, 200, 0});
    BuiltLevel lv = Ship("lvpal", plan);
    ASSERT_TRUE(Open("lvpal"));
    // Colour 7 and 9 have no zones: complete from the start, never shown.
    EXPECT_EQ(Paint()->curSketchList, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(Paint()->curSketchIndex, 0);
    EXPECT_FLOAT_EQ(Paint()->sketchProgressDict.at(7), 1.f);
    EXPECT_FLOAT_EQ(Paint()->sketchProgressDict.at(9), 1.f);
    EXPECT_FLOAT_EQ(Paint()->PaintProgressOfSketch(9), 1.f);
    EXPECT_FLOAT_EQ(Paint()->PaintProgressOfSketch(42), 0.f);  // no such colour
    EXPECT_EQ(Controls()->sketchCellControl->data.size(), 3u);
    EXPECT_EQ(Controls()->sketchCellControl->curIndex, 0);
}

TEST_F(PaintLoad, AHalfFinishedPictureReopensWithItsZonesAndTheFirstIncompleteColour) {
    BuiltLevel lv = Ship("lvhalf", GridPlan(64, 64, 4, 4, 3));
    ASSERT_TRUE(Open("lvhalf"));
    // Fill every zone of colour 1 and one of colour 2 by hand.
    std::vector<std::int32_t> filled;
    // Colour 1 is selected on opening, so these taps need no long press first. It owns 6 of the 16
    // zones.
    for (const auto& z : lv.mark.zones)
        if (z.sketchId == 1) {
            TapMark(z.centerX, z.centerY);
            filled.push_back(z.uid);
        }
    // Gives the completion of colour 1 time to play out before the next tap, which needs colour 2
    // selected and input on.
    StepSeconds(1);
    ASSERT_EQ(Paint()->curSketchList.front(), 2);
    const auto& second = lv.mark.zones[1];  // colour 2
    TapMark(second.centerX, second.centerY);
    filled.push_back(second.uid);
    // A vector comparison, so the order of the fills counts as well as their uids.
    ASSERT_EQ(Paint()->paintProgress->finishedZones, filled);
    Controls()->OnBackConfirm();
    StepSeconds(0.5f);
    EXPECT_EQ(left, 1);
    auto stored = StoredProgress("lvhalf");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->finishedZones, filled);
    // 6 zones of colour 1 and one of colour 2 make 7 of 16: 43.75 %, stored as 43.
    EXPECT_EQ(Player()->GetLevelProgress("lvhalf"), 100 * 7 / 16);

    // Next run: the zones are drawn filled by the time input comes on (the draw texture is built
    // from the stored progress), without labels, and colour 2 (the first incomplete) is selected.
    MakeApp();
    ASSERT_TRUE(Open("lvhalf"));
    for (std::int32_t uid : filled) {
        const auto* z = lv.mark.GetZoneInfo(uid);
        EXPECT_EQ(MaskOfMark(z->centerX, z->centerY), 0);
        // Mark rows count from the top and texture rows from the bottom, hence the flip: mark row
        // 10 of 64 is texture row 53. The mask check above reads the paint engine's buffer; this
        // one reads the texture that was built from the record.
        EXPECT_EQ(Paint()->drawTex->GetPixel(z->centerX, Paint()->texHeight - 1 - z->centerY) >> 24, 0u);
        EXPECT_EQ(Paint()->numLabelDict.count(uid), 0u);
    }
    EXPECT_EQ(Paint()->numLabelDict.size(), 16u - filled.size());
    EXPECT_EQ(Paint()->curSketchList, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(Paint()->curSketchIndex, 0);
    // Colour 2 is highlighted, colour 3 is not.
    EXPECT_EQ(MaskOfMark(lv.mark.zones[4].centerX, lv.mark.zones[4].centerY), 100);
    EXPECT_EQ(MaskOfMark(lv.mark.zones[2].centerX, lv.mark.zones[2].centerY), 255);
    EXPECT_EQ(Controls()->preProgress, 100 * 7 / 16);
}

}  // namespace

namespace {
TEST_F(PaintLoad, APictureThatFailsToLoadIsNeverRecordedAsFinished) {
    using Quorvel::GamePlay::PaintMarkData;
    using Quorvel::Module::LevelState;
    const LevelPlan plan = GridPlan(64, 64, 4, 4, 3);
    struct Case {
        const char* what;
        // Changes the mark data before packing; empty for the sound case, which the test below
        // relies on to skip the damage.
        std::function<void(PaintMarkData&)> damage;
        bool finished;
    };
    const Case cases[] = {
        {"a mark file without colours", [](PaintMarkData& m) { m.sketches.clear(); }, false},
        {"colours without zones", [](PaintMarkData& m) { for (auto& s : m.sketches) s.zones.clear(); }, false},
        {"no zones at all",
         [](PaintMarkData& m) {
             m.zones.clear();
             for (auto& s : m.sketches) s.zones.clear();
         },
         false},
        // The sound case: every zone of a good mark file filled already.
        {"a complete picture", nullptr, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "lvdone" + std::to_string(n++);
        BuiltLevel lv = BuildLevel(id, plan);
        PaintProgress all;
        for (const auto& z : lv.mark.zones) all.AddFilled(z.uid);
        // The record is made from the undamaged mark, so it lists all 16 zones in every case.
        // Against a mark with no zones or colours left, nothing remains unfilled, and that must
        // not count as finished.
        ASSERT_TRUE(ArchiveUtility::SaveArchive(all, WorkDir(id).string(), "pp.sv", true));
        if (c.damage) {
            c.damage(lv.mark);
            // The package carries markJson, not the mark structure, so the damage has to be
            // written back as text to reach the game.
            lv.markJson = lv.mark.ToJson();
        }
        WriteFile(dir.Path() / "assets/Levels" / (id + ".pdf"), PackageBytes(lv));
        // Neither the damaged pictures nor the complete one opens, and the error is -1 for all;
        // the level state is what tells them apart.
        EXPECT_FALSE(Open(id));
        EXPECT_EQ(Game()->loadError, -1);
        EXPECT_EQ(Player()->GetLevelState(id) == LevelState::Finished, c.finished);
        MakeApp();
        // Repeats the check on records read from disk, so a wrong Finished that was saved would
        // show as well.
        Player()->Init();
        EXPECT_EQ(Player()->GetLevelState(id) == LevelState::Finished, c.finished) << "as stored";
        MakeApp();
    }
}
}  // namespace

// The mark file, its zones and its colours are capped at four times the largest the game makes: ten
// million zones took 2 GB before.
TEST_F(PaintLoad, AMarkFileOverItsCapsDoesNotOpen) {
    using Quorvel::Engine::ReadCaps;
    using Quorvel::GamePlay::PaintMarkData;
    const LevelPlan plan = GridPlan(64, 64, 4, 4, 3);
    auto pad = [](std::string json, std::uint64_t size) {
        // Puts the spaces before the closing brace, so the text stays valid JSON of exactly size
        // bytes. The text must not be longer than size already: the subtraction is unsigned and
        // would wrap.
        json.insert(json.size() - 1, std::string(size - json.size(), ' '));
        return json;
    };
    struct Case {
        const char* what;
        std::function<void(BuiltLevel&)> change;
        bool opens;
    };
    const Case cases[] = {
        {"mark file at its byte cap", [&](BuiltLevel& l) { l.markJson = pad(l.markJson, ReadCaps::MarkFileBytes); }, true},
        {"one byte over", [&](BuiltLevel& l) { l.markJson = pad(l.markJson, ReadCaps::MarkFileBytes + 1); }, false},
        {"one zone over",
         [&](BuiltLevel& l) {
             PaintMarkData m = l.mark;
             // Runs while the count is still at the cap, so it stops at MarkZones + 1. The rising
             // uid keeps the copies distinct from one another.
             for (std::int32_t uid = 1000; m.zones.size() <= ReadCaps::MarkZones; ++uid) {
                 auto z = m.zones[0];
                 z.uid = uid;
                 m.zones.push_back(z);
             }
             l.markJson = m.ToJson();
         },
         false},
        {"one colour over",
         [&](BuiltLevel& l) {
             PaintMarkData m = l.mark;
             for (std::int32_t id = 1000; m.sketches.size() <= ReadCaps::MarkSketches; ++id) {
                 auto s = m.sketches[0];
                 s.id = id;
                 // The copy must not claim the zones of the colour it came from. Colours without
                 // zones are accepted in themselves, as the palette test shows, so the number of
                 // colours is what is tried here.
                 s.zones.clear();
                 m.sketches.push_back(s);
             }
             l.markJson = m.ToJson();
         },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "lvcap" + std::to_string(n++);
        BuiltLevel lv = BuildLevel(id, plan);
        c.change(lv);
        WriteFile(dir.Path() / "assets/Levels" / (id + ".pdf"), PackageBytes(lv));
        EXPECT_EQ(Open(id), c.opens);
        // The case exactly at the byte cap must load without error, which fixes the limit as
        // inclusive; one byte more gives -1.
        EXPECT_EQ(Game()->loadError, c.opens ? 0 : -1);
        MakeApp();
    }
}
