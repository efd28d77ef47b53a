// Catalogue documents, asset archives, the endpoint tree, sounds and composed drawings.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "pipeline/Catalogue.h"
#include "Cli.h"
#include "pipeline/Raster.h"
#include "pipeline/Compose.h"
#include "pipeline/Site.h"
#include "Support.h"
#include "pipeline/Synth.h"
#include "content/ArchiveUtility.h"

using namespace Quorvel::LevelBuilder;
using LevelBuilderTest::TempDir;
using Quorvel::Json::Json;

namespace {

// Shared by several tests, which parse their own copy. It mixes both ways to write a level, a bare
// id or an object with "n", "u" and "b", and three kinds of banner target: a list, an address and
// a level. PICKS is no category and is reached only through banner_a.
const char* kManifest = R"({
  "categories": ["ANIMALS", "FLOWERS"],
  "lists": {
    "ANIMALS": ["v1", {"n": "v2", "u": 3}],
    "FLOWERS": [{"n": "v3", "b": 1}],
    "PICKS": ["v2"],
    "latest": [{"n": "v3", "u": 1}]
  },
  "banners": [{"n": "banner_a", "t": 2, "p": "PICKS", "art": "v1"},
              {"n": "banner_b", "t": 3, "p": "https://www.quorvel.example/news"},
              {"n": "banner_c", "t": 4, "p": "v2"}],
  "promotions": [{"n": "FLOWERS", "t": 1, "art": "v3"}],
  "game": {"pr": 5, "nc": [{"h": 19, "m": 30, "t": "T1", "b": "B1"}], "pif": 1, "uate": [1, 2]},
  "ship": ["v1"]
})";

// Joins the names in archive order, so one string comparison checks order, number and spelling
// together.
std::string Names(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
    std::string s;
    for (const auto& [n, b] : entries) s += (s.empty() ? "" : ",") + n;
    return s;
}

}  // namespace

// The texts are compared as exact strings rather than as parsed JSON, because the site publishes a
// checksum of these bytes: a changed key order would change the checksum too.
TEST(Catalogue, DocumentsCarryTheRecordsKeysInOrder) {
    Manifest m = ParseManifest(Json::parse(kManifest));
    Documents d = MakeDocuments(m);
    EXPECT_EQ(d.texts.at("cc"), R"({"data":[{"n":"ANIMALS"},{"n":"FLOWERS"}]})");
    // The manifest's "art" key on banner_a does not reach the document; the promotion below loses
    // its "art" in the same way.
    EXPECT_EQ(d.texts.at("tc"),
              R"({"data":[{"n":"banner_a","t":2,"p":"PICKS"},{"n":"banner_b","t":3,"p":"https://www.quorvel.example/news"},{"n":"banner_c","t":4,"p":"v2"}]})");
    EXPECT_EQ(d.texts.at("pc"), R"({"data":[{"n":"FLOWERS","t":1}]})");
    // Both ways of writing a level come out alike, with missing numbers set to 0: the bare "v1"
    // becomes b 0 and u 0, while {"n":"v2","u":3} keeps its 3 and gains b 0.
    EXPECT_EQ(d.texts.at("ANIMALS"), R"({"cid":"ANIMALS","data":[{"n":"v1","b":0,"u":0},{"n":"v2","b":0,"u":3}]})");
    EXPECT_EQ(d.texts.at("FLOWERS"), R"({"cid":"FLOWERS","data":[{"n":"v3","b":1,"u":0}]})");
    EXPECT_EQ(d.texts.at("latest"), R"({"cid":"latest","data":[{"n":"v3","b":0,"u":1}]})");
    // Every key of the game configuration, absent ones at their defaults, in the record's order.
    EXPECT_EQ(d.texts.at("gc"),
              R"({"ntr":0,"pr":5,"ftr":0,"fi":0,"fd":0,"pbs1":0,"pbs2":0,"nc":[{"h":19,"m":30,"t":"T1","b":"B1"}],)"
              R"("uatff":[],"uatef":[],"eatef":[],"uatf":[],"uate":[1,2],"qate":[],"eate":[],"pif":1,"fie":0,"fif":0,"fiw":0})");
    // The lists the game extracts: categories, promotions, banner lists, then "latest".
    EXPECT_EQ(ShippedListIds(m), (std::vector<std::string>{"ANIMALS", "FLOWERS", "PICKS", "latest"}));
}

// Seven separate faults go into one otherwise valid manifest. ParseManifest must gather them and
// throw once, so that an author sees all of them in a single run.
TEST(Catalogue, ManifestProblemsAreReportedTogether) {
    Json j = Json::parse(kManifest);
    j["categories"].push_back("MISSING");
    // ANIMALS already holds v1. Only a repeat within one list is a fault: v2 stands in both
    // ANIMALS and PICKS in the valid manifest.
    j["lists"]["ANIMALS"].push_back("v1");
    // The level inside is a known one, so the id of the list, with its space and exclamation mark,
    // is all that is wrong here.
    j["lists"]["bad id!"] = Json::array({"v1"});
    // A banner of type 3 carries a web address; banner_b passes with https, so the plain http is
    // what gets refused.
    j["banners"].push_back({{"n", "banner_d"}, {"t", 3}, {"p", "http://plain.example/"}});
    j["game"]["nc"].push_back({{"h", 25}, {"m", 0}, {"t", "T"}, {"b", "B"}});
    j["game"]["bogus"] = 1;
    j["ship"].push_back("v9");
    try {
        ParseManifest(j);
        FAIL() << "a broken manifest was accepted";
    } catch (const BuildError& e) {
        const std::string msg = e.what();
        for (const char* expect : {"list MISSING is used but not defined", "names v1 twice", "\"bad id!\" is not a valid id",
                                   "needs an https:// address", "\"h\" must be an hour", "unknown key \"bogus\"",
                                   "shipped level v9 is in no list"})
            EXPECT_NE(msg.find(expect), std::string::npos) << expect << "\n" << msg;
    }
}

TEST(Catalogue, BundleEntriesAreAssetNames) {
    TempDir tmp;
    WriteFileAtomic(tmp / "ui" / "heart_fill.png", std::string("\x89PNG fake"));
    WriteFileAtomic(tmp / "ui" / "icons" / "back.png", std::string("\x89PNG fake"));
    WriteFileAtomic(tmp / "ui" / "README.md", std::string("notes for people"));
    WriteFileAtomic(tmp / "templates" / "PaintScene.json", std::string("{}"));
    // Lies in neither of the folders bundled below, so it must not turn up among the entries.
    WriteFileAtomic(tmp / tmp.Path() / "unused", std::string("x"));
    // A folder that does not exist is passed over as long as the others supply files; the last
    // line of this test shows that an absent folder alone is an error. README.md is left out of
    // the archive although it lies in a bundled folder.
    WriteFileAtomic(tmp / "bundle", BundleDirectories({tmp / "ui", tmp / "templates", tmp / "absent"}));
    auto entries = ReadBundle(tmp / "bundle");
    // Files in folder order, each under its bare name.
    EXPECT_EQ(Names(entries), "heart_fill,back,PaintScene");
    // The third entry is PaintScene, so this checks that contents come back unchanged and under
    // the right name.
    EXPECT_EQ(std::string(entries[2].second.begin(), entries[2].second.end()), "{}");

    struct Bad {
        const char* file;
        const char* expect;
    };
    // Names lose their extension, so heart_fill.json and heart_fill.png both become "heart_fill"
    // although they lie in different folders. The second case fails on the space in its name.
    const Bad bad[] = {{"templates/heart_fill.json", "two files give the asset name \"heart_fill\""},
                       {"templates/bad name.json", "not a valid asset name"}};
    for (const auto& b : bad) {
        // A fresh folder for each case, so the clash from the first one cannot also spoil the
        // second.
        TempDir t2;
        WriteFileAtomic(t2 / "ui" / "heart_fill.png", std::string("x"));
        WriteFileAtomic(t2 / b.file, std::string("x"));
        try {
            BundleDirectories({t2 / "ui", t2 / "templates"});
            ADD_FAILURE() << b.file;
        } catch (const BuildError& e) {
            EXPECT_NE(std::string(e.what()).find(b.expect), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(BundleDirectories({tmp / "absent"}), BuildError);
}

TEST(Catalogue, BundlesOfTheSameFilesAreTheSameBytesWhateverTheirTimesAndWritingOrder) {
    // Two trees of the same files, written in opposite orders with times a day apart, as two
    // builds from scratch on different days would leave them.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"ui/heart_fill.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\x07')},
        {"ui/icons/back.png", std::string("\x89PNG\r\n\x1a\n", 8) + "tiny"},
        {"templates/PaintScene.json", std::string(2000, ' ') + "{}"},
        {"templates/About.json", R"({"a":1})"},
        {"strings/locale_en.json", R"({"OK":"OK","BACK":"Back"})"},
        {"strings/locale_jp.json", R"({"OK":"はい"})"},
        {"cat/locale_en.json", R"({"ANIMALS":"Animals"})"}};
    TempDir a, b;
    for (const auto& [name, text] : files) WriteFileAtomic(a / name, text);
    // Tree b gets the same files from last to first, each then dated 24 hours back. An archive
    // that kept folder order as found on disk, or file times, could differ between the two trees.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        WriteFileAtomic(b / it->first, it->second);
        std::filesystem::last_write_time(b / it->first, std::filesystem::last_write_time(b / it->first) - std::chrono::hours(24));
    }
    // Both helpers name the folders in the same order for either tree, so only writing order and
    // times are left to differ.
    const auto bundle = [](const TempDir& t) { return BundleDirectories({t / "ui", t / "templates"}); };
    const auto strings = [](const TempDir& t) { return BundleStringTables(t / "strings", t / "cat"); };
    EXPECT_EQ(bundle(a), bundle(b));
    EXPECT_EQ(strings(a), strings(b));
    // And the same bytes again in one process: nothing of the moment goes in.
    EXPECT_EQ(bundle(a), bundle(a));
    // Different contents do give different archives.
    WriteFileAtomic(b / "templates/About.json", std::string(R"({"a":2})"));
    // The counterpart to the equalities above: without it, a bundler that ignored file contents
    // altogether would pass them.
    EXPECT_NE(bundle(a), bundle(b));
}

// Tables are matched by file name across the two folders: both locale_en files become one asset,
// while locale_jp, present only in "ui" at first, passes through alone.
TEST(Catalogue, StringTablesMergeOneAssetPerLanguage) {
    TempDir tmp;
    WriteFileAtomic(tmp / "ui" / "locale_en.json", std::string(R"({"OK":"OK","BACK":"Back"})"));
    WriteFileAtomic(tmp / "ui" / "locale_jp.json", std::string(R"({"OK":"はい"})"));
    WriteFileAtomic(tmp / "cat" / "locale_en.json", std::string(R"({"ANIMALS":"Animals"})"));
    WriteFileAtomic(tmp / "b.bundle", BundleStringTables(tmp / "ui", tmp / "cat"));
    auto entries = ReadBundle(tmp / "b.bundle");
    ASSERT_EQ(Names(entries), "locale_en,locale_jp");
    Json en = Json::parse(std::string(entries[0].second.begin(), entries[0].second.end()));
    // Compared as parsed JSON, so the merged keys and values are fixed here but not the order in
    // which they are written.
    EXPECT_EQ(en, Json::parse(R"({"OK":"OK","BACK":"Back","ANIMALS":"Animals"})"));
    EXPECT_EQ(Json::parse(std::string(entries[1].second.begin(), entries[1].second.end()))["OK"], "はい");

    // "OK" already stands in the Japanese table of the other folder. A key given twice for one
    // language is an error; neither folder overrides the other.
    WriteFileAtomic(tmp / "cat" / "locale_jp.json", std::string(R"({"OK":"twice"})"));
    try {
        BundleStringTables(tmp / "ui", tmp / "cat");
        FAIL() << "a key defined twice was accepted";
    } catch (const BuildError& e) {
        EXPECT_NE(std::string(e.what()).find("\"OK\" of locale_jp is defined in"), std::string::npos) << e.what();
    }
    // Overwrites the clashing table, so the number used as a value is now the only fault: a text
    // must be a string.
    WriteFileAtomic(tmp / "cat" / "locale_jp.json", std::string(R"({"N":3})"));
    EXPECT_THROW(BundleStringTables(tmp / "ui", tmp / "cat"), BuildError);
}

TEST(Catalogue, SiteTreeServesDocumentsWithTheirChecksAndEveryLevel) {
    TempDir tmp;
    Manifest m = ParseManifest(Json::parse(kManifest));
    Documents d = MakeDocuments(m);
    // The packages and thumbnails are short plain texts, which is enough because the site takes
    // them over byte for byte; the id in each text shows whether a file landed under the right
    // level.
    for (const char* id : {"v1", "v2", "v3"}) {
        WriteFileAtomic(tmp / "in" / (std::string(id) + ".pdf"), std::string("package ") + id);
        WriteFileAtomic(tmp / "in" / (std::string(id) + ".jpg"), std::string("thumb ") + id);
    }
    SiteInput in;
    // Only a pointer is stored, so the documents must outlive every WriteSite call made with this
    // input.
    in.documents = &d;
    in.listIds = ShippedListIds(m);
    for (const char* id : {"v1", "v2", "v3"})
        in.levels.push_back({id, tmp / "in" / (std::string(id) + ".pdf"), tmp / "in" / (std::string(id) + ".jpg")});
    const auto site = tmp / "site";
    WriteSite(in, site);
    EXPECT_EQ(ReadFileText(site / "i/gc/gc.dat"), d.texts.at("gc"));
    EXPECT_EQ(ReadFileText(site / "i/gc/gc.ck"), *Quorvel::Utility::ArchiveUtility::MD5(d.texts.at("gc")));
    for (const auto& id : in.listIds) {
        EXPECT_EQ(ReadFileText(site / "i/lc" / (id + ".dat")), d.texts.at(id));
        std::string ck = ReadFileText(site / "i/lc" / (id + ".ck"));
        // An MD5 digest has 16 bytes, written as 32 hex digits; the exact length also rules out a
        // trailing newline in the .ck file.
        EXPECT_EQ(ck.size(), 32u);
        EXPECT_EQ(ck, *Quorvel::Utility::ArchiveUtility::MD5(d.texts.at(id)));
    }
    EXPECT_EQ(ReadFileText(site / "pdf/v2/v2.pdf"), "package v2");
    EXPECT_EQ(ReadFileText(site / "pdf/v2/v2.jpg"), "thumb v2");

    // A run that fails half way (a package is missing) leaves the served tree as it was.
    auto broken = in;
    // Neither of the two v4 files was ever written. The entry stands last, so the run meets it
    // after three levels that are in order.
    broken.levels.push_back({"v4", tmp / "in" / "v4.pdf", tmp / "in" / "v4.jpg"});
    EXPECT_THROW(WriteSite(broken, site), BuildError);
    EXPECT_EQ(ReadFileText(site / "pdf/v3/v3.pdf"), "package v3");
    // Not even an empty folder for the failed level may appear in the served tree.
    EXPECT_FALSE(std::filesystem::exists(site / "pdf/v4"));

    // A later run without v3 leaves no trace of it, and nothing of the work folders.
    in.levels.pop_back();
    // The same target is written a second time with v3 popped off the list, so the new tree must
    // replace the old one and not be merged into it.
    WriteSite(in, site);
    EXPECT_FALSE(std::filesystem::exists(site / "pdf/v3"));
    EXPECT_TRUE(std::filesystem::exists(site / "pdf/v1/v1.pdf"));
    std::size_t entries = 0;
    // Adds 1 for each name beginning with a dot in the folder that holds "site", which is where a
    // leftover work folder would show up after the failed run or the good ones.
    for (auto& e : std::filesystem::directory_iterator(tmp.Path())) entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0u);
}

// Uses the recipes from the source tree itself, so a change to one of those sounds is held to the
// same limits on length, peak, loudness and ending.
TEST(Catalogue, SoundsFromTheirRecipes) {
    for (const char* name : {"color_complete", "fireworks"}) {
        SCOPED_TRACE(name);
        Json recipe = Json::parse(ReadFileText(std::filesystem::path(QUORVEL_SOURCE_DIR) / "assets/sounds" / (std::string(name) + ".json")));
        int rate = 0;
        auto samples = SynthesizeSound(recipe, rate);
        EXPECT_EQ(rate, 44100);
        // Number of samples divided by rate gives seconds; the tolerance of 0.01 s is 441 samples
        // at 44100 a second.
        EXPECT_NEAR(samples.size() / static_cast<double>(rate), recipe["duration"].get<double>(), 0.01);
        float peak = 0;
        double energy = 0;
        // One pass collects the largest absolute sample and the sum of squares. Divided by the
        // count, the latter gives the mean square, and the limit of 1e-3 below means an effective
        // level of about 0.03 of full scale.
        for (float s : samples) peak = std::max(peak, std::abs(s)), energy += s * s;
        EXPECT_NEAR(peak, recipe["peak"].get<double>(), 0.01);
        EXPECT_GT(energy / samples.size(), 1e-3) << "nearly silent";
        // A sound that stops far from zero jumps to silence, which is heard as a click, so the
        // last sample must have faded below 0.001.
        EXPECT_LT(std::abs(samples.back()), 1e-3f) << "ends with a click";
        auto wav = EncodeWav(samples, rate);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
        // A plain WAV header takes 44 bytes, and each sample takes 2 more. A file with 1000
        // samples would thus have 2044 bytes.
        EXPECT_EQ(wav.size(), 44 + samples.size() * 2);
        int rate2 = 0;
        auto again = SynthesizeSound(recipe, rate2);
        // The sound is made a second time from the recipe and compared byte by byte, so nothing
        // that varies between runs, such as the clock, may enter it.
        EXPECT_EQ(EncodeWav(again, rate2), wav) << "not deterministic";
    }
    int rate = 0;
    EXPECT_THROW(SynthesizeSound(Json::parse(R"({"voices":[{"type":"kazoo"}]})"), rate), BuildError);
    EXPECT_THROW(SynthesizeSound(Json::parse(R"({"duration":-1,"voices":[{"type":"bell"}]})"), rate), BuildError);
}

TEST(Catalogue, ComposedDrawingsAreReproducibleAndCheckTheirRecipes) {
    TempDir tmp;
    // The drawing has a clipPath with the id "a", which would clash as soon as the emoji is placed
    // twice in one picture.
    WriteFileAtomic(tmp / "1f600.svg", std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 36 36"><circle cx="18" cy="18" r="18" fill="#FFCC4D"/><clipPath id="a"><rect width="9" height="9"/></clipPath></svg>)"));
    // The context names the folder in which the emoji drawings are looked up; the file written
    // above is the only one there.
    ComposeContext ctx{tmp.Path(), {}};
    Json scene = Json::parse(R"({"kind":"scene","seed":4,"backdrop":{"kind":"sea"},"motifs":[{"emoji":"1f600","x":0.3,"y":0.3,"size":0.2},{"emoji":"1f600","x":0.7,"y":0.7,"size":0.3}]})");
    std::string a = ComposeSvg(scene, ctx);
    EXPECT_EQ(a, ComposeSvg(scene, ctx));
    // Two copies of an emoji do not share element ids.
    EXPECT_NE(a.find("id=\"e0_a\""), std::string::npos);
    // Each placed copy gets its own prefix, e0_ and e1_, since ids must be unique within one SVG
    // document and a reference to a repeated id could reach the wrong copy.
    EXPECT_NE(a.find("id=\"e1_a\""), std::string::npos);
    scene["seed"] = 5;
    EXPECT_NE(a, ComposeSvg(scene, ctx)) << "the seed changes nothing";
    // The scene uses the emoji twice but the list names it once.
    EXPECT_EQ(RecipeEmoji(scene), std::vector<std::string>{"1f600"});

    struct Bad {
        const char* recipe;
        const char* expect;
    };
    // The third case must fail on the name and not as "not found", so a name with path parts is
    // refused for its form. The fourth shows that a colour word such as "red" is not accepted in a
    // recipe.
    const Bad bad[] = {{R"({"kind":"sculpture"})", "unknown picture kind"},
                       {R"({"kind":"motif","emoji":"1f601"})", "emoji 1f601 not found"},
                       {R"({"kind":"motif","emoji":"../../etc/passwd"})", "not a valid name"},
                       {R"({"kind":"pattern","backdrop":{"kind":"rays","colors":["red"]}})", "is not a colour"},
                       {R"({"kind":"pattern","backdrop":{"kind":"plaid"}})", "unknown backdrop kind"}};
    for (const auto& b : bad) {
        try {
            ComposeSvg(Json::parse(b.recipe), ctx);
            ADD_FAILURE() << b.recipe;
        } catch (const BuildError& e) {
            EXPECT_NE(std::string(e.what()).find(b.expect), std::string::npos) << e.what();
        }
    }
}

// The commands an author runs by hand, chained: a level, the documents, the archives, the site,
// the checks and the thumbnail.
TEST(Catalogue, CommandLineMakesACatalogueEndToEnd) {
    TempDir tmp;
    const auto p = [&](const std::string& s) { return (tmp / s).string(); };
    WriteFileAtomic(tmp / "pic.svg", LevelBuilderTest::SampleSvg());
    WriteFileAtomic(tmp / "manifest.json", std::string(R"({"categories":["HOMES"],"lists":{"HOMES":["lv1"],"latest":["lv1"]},
        "banners":[{"n":"banner_home","t":4,"p":"lv1","art":"lv1"}],"game":{"pif":1},"ship":["lv1"]})"));
    WriteFileAtomic(tmp / "strings" / "locale_en.json", std::string(R"({"OK":"OK"})"));
    WriteFileAtomic(tmp / "catstrings" / "locale_en.json", std::string(R"({"HOMES":"Homes"})"));
    // The expected exit codes tell two failures apart: 1 for a command that ran into bad or
    // missing data, 2 for a command line that makes no sense, such as a bundle without any input
    // or an unknown command.
    struct Step {
        std::vector<std::string> args;
        int code;
    };
    // The order matters, as each step works on files left by earlier ones: the thumbnail needs the
    // package, the first bundle and the site need the documents, and the site needs package and
    // thumbnail side by side. The steps meant to fail come last.
    const Step steps[] = {
        {{"make", p("pic.svg"), "--id", "lv1", "-o", p("levels"), "--size", "400"}, 0},
        {{"thumb", p("levels/lv1.pdf"), "-o", p("levels/lv1.jpg")}, 0},
        {{"catalogue", p("manifest.json"), "-o", p("docs")}, 0},
        {{"bundle", p("docs"), "-o", p("out/a.bundle")}, 0},
        {{"bundle", "--strings", p("strings"), p("catstrings"), "-o", p("out/b.bundle")}, 0},
        {{"site", "--documents", p("docs"), "--levels", p("levels"), "-o", p("site")}, 0},
        {{"validate", p("site")}, 0},
        {{"validate", p("levels/lv1.jpg")}, 1},
        {{"catalogue", p("missing.json"), "-o", p("docs")}, 1},
        {{"bundle", "-o", p("out/x.bundle")}, 2},
        {{"frobnicate"}, 2},
    };
    for (const auto& s : steps) {
        // Both streams are captured for every step and shown only if its code is wrong. Each
        // capture has to be fetched before the next begins, because Google Test allows just one
        // per stream at a time.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int rc = RunCommandLine(s.args);
        std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
        // The last step has a single argument, so the second is printed only if there is one.
        EXPECT_EQ(rc, s.code) << s.args[0] << " " << (s.args.size() > 1 ? s.args[1] : "") << "\n" << out << err;
    }
    // The thumbnail is decoded rather than merely found, and its sides match the --size 400 given
    // to "make" in the first step.
    Image thumb = DecodeImageBytes(ReadFileBytes(tmp / "levels/lv1.jpg"), "thumb");
    EXPECT_EQ(thumb.width, 400);
    EXPECT_EQ(thumb.height, 400);
    std::set<std::string> docs;
    for (auto& [n, b] : ReadBundle(tmp / "out/a.bundle")) docs.insert(n);
    // Four fixed documents and one for each list. "HOMES" is both a category and a list but gives
    // a single document, and a set is used since the order in the archive does not matter here.
    EXPECT_EQ(docs, (std::set<std::string>{"cc", "tc", "pc", "gc", "HOMES", "latest"}));
    auto strings = ReadBundle(tmp / "out/b.bundle");
    ASSERT_EQ(strings.size(), 1u);
    // The two string folders were given to one command, so their keys must meet in a single
    // English asset.
    EXPECT_EQ(Json::parse(std::string(strings[0].second.begin(), strings[0].second.end())),
              Json::parse(R"({"OK":"OK","HOMES":"Homes"})"));
    // Looks for the finished files one by one: document and checksum pairs under "i", and the
    // package with its thumbnail in a folder named after the level.
    for (const char* f : {"i/gc/gc.ck", "i/gc/gc.dat", "i/lc/HOMES.ck", "i/lc/HOMES.dat", "i/lc/latest.dat", "pdf/lv1/lv1.pdf", "pdf/lv1/lv1.jpg"})
        EXPECT_TRUE(std::filesystem::is_regular_file(tmp / "site" / f)) << f;
}
