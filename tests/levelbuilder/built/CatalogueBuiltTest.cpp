// The catalogue the build made from assets/: what ships with the game and what the endpoint serves.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "Catalogue.h"
#include "Package.h"
#include "Site.h"
#include "content/ArchiveUtility.h"

using namespace Quorvel::LevelBuilder;
using Quorvel::Json::Json;
namespace fs = std::filesystem;

namespace {

const fs::path kBuild = QUORVEL_BUILD_DIR;
const fs::path kAssets = kBuild / "assets";
const fs::path kSite = kBuild / "site";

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
    std::set<std::string> lists = {"latest"};
    for (auto& c : cc["data"]) lists.insert(c["n"]);
    for (auto& p : pc["data"]) lists.insert(p["n"]);
    for (auto& b : tc["data"])
        if (b["t"] == 2) lists.insert(b["p"]);
    for (const auto& id : lists) {
        ASSERT_TRUE(a.count(id)) << "list " << id << " is not shipped";
        Json doc = Json::parse(a[id]);
        EXPECT_EQ(doc["cid"], id);
        EXPECT_FALSE(doc["data"].empty()) << id;
        // Served too, with its check text.
        EXPECT_EQ(ReadFileText(kSite / "i/lc" / (id + ".dat")), a[id]);
        EXPECT_EQ(ReadFileText(kSite / "i/lc" / (id + ".ck")), *Quorvel::Utility::ArchiveUtility::MD5(a[id]));
    }
    EXPECT_EQ(ReadFileText(kSite / "i/gc/gc.dat"), a["gc"]);
    EXPECT_EQ(ReadFileText(kSite / "i/gc/gc.ck"), *Quorvel::Utility::ArchiveUtility::MD5(a["gc"]));
}

TEST(BuiltCatalogue, EveryPictureIsOnTheEndpointAndEnoughShip) {
    auto a = Bundle("a.bundle");
    std::set<std::string> pictures;
    Json cc = Json::parse(a["cc"]);
    for (auto& c : cc["data"]) {
        Json list = Json::parse(a[c["n"].get<std::string>()]);
        for (auto& e : list["data"]) pictures.insert(e["n"]);
    }
    EXPECT_GE(pictures.size(), 80u);
    EXPECT_TRUE(pictures.count("v01868"));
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
        std::string id = e.path().stem().string();
        ++shipped;
        EXPECT_TRUE(pictures.count(id)) << id << " ships but no category lists it";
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
    for (auto& [n, bytes] : c)
        if (bytes.size() > 4 && bytes[1] == 'P') {
            Image img = DecodeImageBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), n);
            EXPECT_GT(img.width, 32) << n;
        }

    auto d = Bundle("d.bundle");
    for (const char* n : {"color_complete", "fireworks"}) {
        ASSERT_TRUE(d.count(n)) << n;
        EXPECT_EQ(d[n].substr(0, 4), "RIFF") << n;
    }

    // Every category and promotion has its English name, and so has every reminder.
    auto b = Bundle("b.bundle");
    ASSERT_TRUE(b.count("locale_en"));
    Json en = Json::parse(b["locale_en"]);
    for (auto& e : cc["data"]) EXPECT_TRUE(en.contains(e["n"].get<std::string>())) << e["n"];
    for (auto& e : pc["data"]) EXPECT_TRUE(en.contains(e["n"].get<std::string>())) << e["n"];
    for (auto& r : gc["nc"]) {
        EXPECT_TRUE(en.contains(r["t"].get<std::string>())) << r["t"];
        EXPECT_TRUE(en.contains(r["b"].get<std::string>())) << r["b"];
    }
}
