// The catalogue the build made from assets/: what ships with the game and what the endpoint serves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "pipeline/Catalogue.h"
#include "pipeline/Package.h"
#include "pipeline/Site.h"
#include "content/ArchiveUtility.h"

using namespace Quorvel::LevelBuilder;
using Quorvel::Json::Json;
namespace fs = std::filesystem;

namespace {

// The build folder comes from a compile-time macro, and the two paths below derive from it, so it
// must stay first: constants in one file are initialised in the order written. The tests read
// finished build output and make none themselves.
const fs::path kBuild = QUORVEL_BUILD_DIR;
const fs::path kAssets = kBuild / "assets";
const fs::path kSite = kBuild / "site";

// Reads an archive into a map from entry name to bytes. Indexing the map with an unknown name adds
// an empty string instead of failing, which is why the tests usually check count() before they
// parse an entry.
std::map<std::string, std::string> Bundle(const char* name) {
    std::map<std::string, std::string> out;
    for (auto& [n, bytes] : ReadBundle(kAssets / name)) out[n] = std::string(bytes.begin(), bytes.end());
    return out;
}

}  // namespace

TEST(BuiltCatalogue, ShipsTheConfigurationAndEveryListItNames) {
    auto a = Bundle("a.bundle");
    for (const char* doc : {"cc", "tc", "pc", "gc", "latest"}) ASSERT_TRUE(a.count(doc)) << doc;
    Json cc = Json::parse(a["cc"]), pc = Json::parse(a["pc"]), tc = Json::parse(a["tc"]);
    EXPECT_GE(cc["data"].size(), 8u);
    // Starts with "latest", which is added by hand; the other ids come from categories, promotions
    // and banners. A banner contributes one only when its t is 2, because only then is p taken as
    // a list id.
    std::set<std::string> lists = {"latest"};
    for (auto& c : cc["data"]) lists.insert(c["n"]);
    for (auto& p : pc["data"]) lists.insert(p["n"]);
    for (auto& b : tc["data"])
        if (b["t"] == 2) lists.insert(b["p"]);
    for (const auto& id : lists) {
        ASSERT_TRUE(a.count(id)) << "list " << id << " is not shipped";
        Json doc = Json::parse(a[id]);
        // A list repeats its own id inside, and that must equal the entry name it was stored
        // under.
        EXPECT_EQ(doc["cid"], id);
        EXPECT_FALSE(doc["data"].empty()) << id;
        // Served too, with its check text.
        EXPECT_EQ(ReadFileText(kSite / "i/lc" / (id + ".dat")), a[id]);
        // The .ck file holds the MD5 of the list. The served list was just compared with the
        // shipped one, so hashing the shipped text checks both copies.
        EXPECT_EQ(ReadFileText(kSite / "i/lc" / (id + ".ck")), *Quorvel::Utility::ArchiveUtility::MD5(a[id]));
    }
    EXPECT_EQ(ReadFileText(kSite / "i/gc/gc.dat"), a["gc"]);
    EXPECT_EQ(ReadFileText(kSite / "i/gc/gc.ck"), *Quorvel::Utility::ArchiveUtility::MD5(a["gc"]));
}

TEST(BuiltCatalogue, EveryPictureIsOnTheEndpointAndEnoughShip) {
    auto a = Bundle("a.bundle");
    // Filled from the categories alone. The set removes repeats, so a picture listed in two
    // categories counts once towards the 80.
    std::set<std::string> pictures;
    Json cc = Json::parse(a["cc"]);
    for (auto& c : cc["data"]) {
        Json list = Json::parse(a[c["n"].get<std::string>()]);
        for (auto& e : list["data"]) pictures.insert(e["n"]);
    }
    EXPECT_GE(pictures.size(), 80u);
    EXPECT_TRUE(pictures.count("v01868"));
    // Apart from the four configuration documents every entry is read as a list, so pictures named
    // only by a promotion or by "latest" must be served too.
    for (auto& [name, text] : a) {
        if (name == "cc" || name == "tc" || name == "pc" || name == "gc") continue;
        Json list = Json::parse(text);
        for (auto& e : list["data"]) {
            std::string id = e["n"];
            EXPECT_TRUE(fs::is_regular_file(kSite / "pdf" / id / (id + ".pdf"))) << id;
            EXPECT_TRUE(fs::is_regular_file(kSite / "pdf" / id / (id + ".jpg"))) << id;
        }
    }
    std::size_t shipped = 0;
    for (auto& e : fs::directory_iterator(kAssets / "Levels")) {
        // The file name without its extension is the picture id: v01868.pdf gives v01868.
        std::string id = e.path().stem().string();
        ++shipped;
        EXPECT_TRUE(pictures.count(id)) << id << " ships but no category lists it";
        // The shipped package and the served one must be the same byte for byte, so a picture does
        // not depend on where it was loaded from.
        EXPECT_EQ(ReadFileBytes(e.path()), ReadFileBytes(kSite / "pdf" / id / (id + ".pdf"))) << id;
        // Zone counts a player can work with.
        OpenedLevel level = OpenLevel(UnpackLevel(e.path(), id, {}), id);
        EXPECT_GE(level.mark.ZoneCount(), 20) << id;
        EXPECT_LE(level.mark.ZoneCount(), 1500) << id;
    }
    EXPECT_GE(shipped, 20u);
    EXPECT_TRUE(fs::is_regular_file(kAssets / "Levels" / "v01868.pdf"));
}

TEST(BuiltCatalogue, PicturesSoundsAndNamesAreInTheirArchives) {
    auto c = Bundle("c.bundle");
    for (const char* n : {"heart_fill", "heart_nofill", "star_1", "star_2", "star_3", "star_4", "star_5"})
        EXPECT_TRUE(c.count(n)) << n;
    auto a = Bundle("a.bundle");
    // (Parsed documents are kept in locals: a range-for over a part of a temporary would dangle.)
    const Json tc = Json::parse(a["tc"]), pc = Json::parse(a["pc"]), cc = Json::parse(a["cc"]), gc = Json::parse(a["gc"]);
    for (auto& b : tc["data"]) EXPECT_TRUE(c.count(b["n"])) << "banner picture " << b["n"];
    for (auto& p : pc["data"]) EXPECT_TRUE(c.count(p["n"])) << "promotion picture " << p["n"];
    // Archive entries are not all pictures; some are licence texts. A P as second byte, as in the
    // PNG signature, selects those to decode.
    for (auto& [n, bytes] : c)
        if (bytes.size() > 4 && bytes[1] == 'P') {
            Image img = DecodeImageBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), n);
            EXPECT_GT(img.width, 32) << n;
        }

    auto d = Bundle("d.bundle");
    for (const char* n : {"color_complete", "fireworks"}) {
        ASSERT_TRUE(d.count(n)) << n;
        // RIFF is the opening tag of a WAV file.
        EXPECT_EQ(d[n].substr(0, 4), "RIFF") << n;
    }

    // Every category and promotion has its English name, and so has every reminder.
    auto b = Bundle("b.bundle");
    ASSERT_TRUE(b.count("locale_en"));
    Json en = Json::parse(b["locale_en"]);
    // Ids double as keys of the language table, so a new category or promotion needs an entry
    // there as well.
    for (auto& e : cc["data"]) EXPECT_TRUE(en.contains(e["n"].get<std::string>())) << e["n"];
    for (auto& e : pc["data"]) EXPECT_TRUE(en.contains(e["n"].get<std::string>())) << e["n"];
    for (auto& r : gc["nc"]) {
        EXPECT_TRUE(en.contains(r["t"].get<std::string>())) << r["t"];
        EXPECT_TRUE(en.contains(r["b"].get<std::string>())) << r["b"];
    }
}

TEST(BuiltCatalogue, ALibraryWorthBrowsingWithAPictureForEachOfTheFirstNinetyDays) {
    auto a = Bundle("a.bundle");
    const Json cc = Json::parse(a["cc"]), tc = Json::parse(a["tc"]), pc = Json::parse(a["pc"]);
    ASSERT_GE(cc["data"].size(), 14u);
    std::set<std::string> categories;
    // Zone count by picture id. It also marks pictures already seen: one listed in two categories
    // enters "all" once, but counts in the chapter figures of both.
    std::map<std::string, int> zonesOf;
    std::set<int> days;
    std::vector<int> all;
    for (auto& c : cc["data"]) {
        const std::string id = c["n"];
        categories.insert(id);
        const Json list = Json::parse(a[id]);
        std::vector<int> zones;
        for (auto& e : list["data"]) {
            const std::string n = e["n"];
            if (!zonesOf.count(n)) {
                // The build's record of the level (the packages themselves are checked by validate).
                zonesOf[n] = Json::parse(ReadFileText(kBuild / "content-work" / "stats" / (n + ".json")))["zones"].get<int>();
                all.push_back(zonesOf[n]);
            }
            zones.push_back(zonesOf[n]);
            // A missing or zero u means the picture has no unlock day.
            if (e.value("u", 0) > 0) days.insert(e["u"].get<int>());
        }
        ASSERT_GE(zones.size(), 20u) << id;
        // Easy, middle and hard pictures in every chapter, side by side rather than one block of each.
        const int easyMax = 150, hardMin = 600;
        // The upper bound is excluded, so the groups meet without overlapping: 149 zones is easy,
        // 150 is middle and 600 is hard.
        const auto in = [&](int lo, int hi) { return std::count_if(zones.begin(), zones.end(), [&](int z) { return z >= lo && z < hi; }); };
        EXPECT_GE(in(0, easyMax), 3) << id << ": fewer than three easy pictures";
        EXPECT_GE(in(easyMax, hardMin), 3) << id << ": fewer than three middle pictures";
        EXPECT_GE(in(hardMin, 1 << 30), 3) << id << ": fewer than three hard pictures";
        // A list of 20 gives its first 6 pictures, one of 30 its first 10. These must include both
        // an easy and a hard one, so the order within a list matters and not just its mix.
        const std::size_t firstThird = std::max<std::size_t>(3, zones.size() / 3);
        const auto head = std::vector<int>(zones.begin(), zones.begin() + std::min(firstThird, zones.size()));
        EXPECT_LT(*std::min_element(head.begin(), head.end()), easyMax) << id << " opens without an easy picture";
        EXPECT_GE(*std::max_element(head.begin(), head.end()), hardMin) << id << " opens without a hard picture";
    }
    // Must stop the test when it fails, as the lines below read the middle, first and last
    // elements.
    ASSERT_GE(all.size(), 300u);
    // Once sorted, the middle element is the median and the two ends are the smallest and largest
    // counts.
    std::sort(all.begin(), all.end());
    EXPECT_GE(all[all.size() / 2], 180) << "median zone count";
    const auto count = [&](int lo, int hi) { return std::count_if(all.begin(), all.end(), [&](int z) { return z >= lo && z < hi; }); };
    for (auto [lo, hi] : {std::pair{40, 150}, std::pair{150, 600}, std::pair{600, 2001}}) {
        // Multiplying by 4 avoids rounding: of 300 pictures each range needs 75, which leaves 75
        // free to fall anywhere. The last range ends at 2001 so that 2000 itself is included.
        EXPECT_GE(count(lo, hi) * 4, static_cast<long>(all.size())) << lo << " to " << hi << " zones: fewer than a quarter";
    }
    EXPECT_GE(all.front(), 40);
    EXPECT_LE(all.back(), 2000);
    // Every day from 1 to 90 needs a picture; later days may exist and may have gaps.
    for (int d = 1; d <= 90; ++d) EXPECT_TRUE(days.count(d)) << "no picture unlocks on day " << d;

    // The newest first in "latest": the picture of the latest unlock day leads.
    const Json latest = Json::parse(a["latest"]);
    ASSERT_FALSE(latest["data"].empty());
    EXPECT_EQ(latest["data"][0].value("u", 0), *days.rbegin());
    // Higher than any real day, so the first picture passes.
    int previous = 1 << 30;
    for (auto& e : latest["data"]) {
        const int u = e.value("u", 0);
        // Pictures without a day end the dated part, and nothing after the first of them is
        // compared. Before that the days must fall strictly, so two pictures on the same day fail.
        if (u == 0) break;
        EXPECT_LT(u, previous);
        previous = u;
    }

    // Banners and promotions open real categories, each with a picture of its own.
    auto c = Bundle("c.bundle");
    // Holds the picture bytes themselves, so the same image under two names is still a repeat.
    // Banners and promotions share the set, and neither may reuse the other's art.
    std::set<std::string> art;
    for (auto& b : tc["data"]) {
        EXPECT_EQ(b["t"], 2) << b["n"];
        EXPECT_TRUE(categories.count(b["p"].get<std::string>())) << b["p"];
        EXPECT_TRUE(art.insert(c[b["n"].get<std::string>()]).second) << "banner " << b["n"] << " repeats a picture";
    }
    for (auto& p : pc["data"]) {
        EXPECT_TRUE(categories.count(p["n"].get<std::string>())) << p["n"];
        EXPECT_TRUE(art.insert(c[p["n"].get<std::string>()]).second) << "promotion " << p["n"] << " repeats a picture";
    }
    EXPECT_GE(tc["data"].size(), 4u);
    // The licence texts the About window refers to.
    EXPECT_NE(c["licence_noto_apache"].find("Apache License"), std::string::npos);
    EXPECT_NE(c["licence_fluent_mit"].find("Microsoft"), std::string::npos);
}

TEST(BuiltCatalogue, TheArtCreditNamesEveryArtSetThePicturesUseInEveryLanguage) {
    // Art sets as recipes name them: "fluent:fox", "clipart:animals/...", a bare code point for Twemoji.
    const std::map<std::string, std::string> kCreditName = {{"", "Twemoji"},         {"fluent", "Fluent Emoji"},
                                                            {"noto", "Noto Emoji"},  {"openmoji", "OpenMoji"},
                                                            {"clipart", "Open Clip Art"}};
    // The recipes are read from the source tree, unlike the other data here, which comes from the
    // build.
    const Json art = Json::parse(ReadFileText(fs::path(QUORVEL_SOURCE_DIR) / "assets/art/pictures.json"));
    std::set<std::string> used;
    // Records the part before the colon: "fluent:fox" gives "fluent", and a name without a colon
    // gives the empty key. Recipes without an emoji are passed over.
    const auto note = [&](const Json& r) {
        if (!r.contains("emoji")) return;
        const std::string name = r["emoji"];
        const auto colon = name.find(':');
        used.insert(colon == std::string::npos ? "" : name.substr(0, colon));
    };
    // A picture can name art itself, in its list of motifs, or both, so both places are searched.
    for (auto& [id, r] : art["pictures"].items()) {
        note(r);
        if (r.contains("motifs"))
            for (auto& m : r["motifs"]) note(m);
    }
    // The name table has five keys and an unknown set fails below, so this requires all five to be
    // in use.
    ASSERT_GE(used.size(), 5u);
    auto b = Bundle("b.bundle");
    int tables = 0;
    for (auto& [name, text] : b) {
        const Json table = Json::parse(text);
        ASSERT_TRUE(table.contains("ART_CREDIT")) << name;
        const std::string credit = table["ART_CREDIT"];
        ++tables;
        for (const auto& set : used) {
            // Checked before at(), which would throw on a set that has no credit name. A new art
            // set needs a line in the table above and a mention in every language's credit.
            ASSERT_TRUE(kCreditName.count(set)) << "no credit name known for the art set '" << set << "'";
            EXPECT_NE(credit.find(kCreditName.at(set)), std::string::npos) << name << " does not credit " << kCreditName.at(set);
        }
    }
    // Each entry of this archive is one language table, so adding or removing a language means
    // changing this number.
    EXPECT_EQ(tables, 10);
}
