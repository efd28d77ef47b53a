// The colour picture of a level package for saving and sharing: from the level cache or
// downloaded over HTTPS (a CA made for the run), and the cache clearing.
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "content/LevelPackage.h"

using namespace ContentTest;
using Quorvel::Utility::ZipEncryption;
using Quorvel::Utility::ZipWriter;

namespace {

// A level package as the content tools make it: an outer archive (outer password) holding
// <level>.dat, an inner archive (inner password) holding <level>/ with the picture files.
// `innerExtra` and `outerExtra`: further entries (name, content) of either layer.
using Extras = std::vector<std::pair<std::string, std::string>>;
// Builds the two layers from the inside out: the inner archive is closed and its bytes become the
// single entry <level>.dat of the outer one. The entries hold short texts naming their level, such
// as "colour of v1", so a test can tell from the saved file whose picture it got. With withColour
// false only the colour entry is missing and the rest stays valid. The extras come after the
// level's own entries.
std::string Package(const std::string& level, bool withColour = true, const Extras& innerExtra = {},
                    const Extras& outerExtra = {}) {
    auto inner = ZipWriter::CreateInMemory();
    inner->SetEncryption(ZipEncryption::Aes256, RuntimeDef::UnzipInnerPw());
    if (withColour) {
        EXPECT_TRUE(inner->AddBytes(level + "/" + level + "_color.jpg", "colour of " + level));
    }
    EXPECT_TRUE(inner->AddBytes(level + "/" + level + "_grey.jpg", "grey of " + level));
    EXPECT_TRUE(inner->AddBytes(level + "/" + level + "_zone.jpg", "zones of " + level));
    EXPECT_TRUE(inner->AddBytes(level + "/" + level + "_mark.json", "{}"));
    for (const auto& [name, text] : innerExtra) EXPECT_TRUE(inner->AddBytes(name, text));
    EXPECT_TRUE(inner->Close());
    // A zip's directory is written at its end, so the bytes are taken only after Close.
    auto innerBytes = inner->TakeBytes();
    auto outer = ZipWriter::CreateInMemory();
    outer->SetEncryption(ZipEncryption::Aes256, RuntimeDef::UnzipOutterPw());
    EXPECT_TRUE(outer->AddBytes(level + ".dat",
                                {reinterpret_cast<const char*>(innerBytes.data()), innerBytes.size()}));
    for (const auto& [name, text] : outerExtra) EXPECT_TRUE(outer->AddBytes(name, text));
    EXPECT_TRUE(outer->Close());
    auto bytes = outer->TakeBytes();
    return {bytes.begin(), bytes.end()};
}

class Packages : public PlayerFixture {
protected:
    // The launch needs a configuration to finish. The Reset after it drops that configuration and
    // the hits it caused, so a test sees only its own requests, and a package path answers 404
    // until the test sets a route.
    void SetUp() override {
        PlayerFixture::SetUp();
        ServeGameConfig(DefaultBundle()["gc"]);
        InitAndWait();
        ContentServer::Get().Reset();
    }
    // Runs the routine to its end; the path its callback got.
    std::optional<std::string> Save(const std::string& level) {
        // Empty until the callback runs, so a routine that never reports back (nullopt) can be
        // told from one that reports a failure with the empty string.
        std::optional<std::string> got;
        Quorvel::Engine::Coroutines::Start(
            nullptr, Player()->LoadLogoPngAssetAsync(level, [&got](const std::string& p) { got = p; }));
        StepUntil([&] { return got.has_value(); });
        return got;
    }
    // One fixed name for all levels: each successful save overwrites the picture of the one
    // before.
    std::string Tmp() const { return PlayerModule::ThumbDir() + "tmp.jpg"; }
    // The level id goes in twice and unchecked: "v2" gives /pdf/v2/v2.pdf, and "../n8" gives
    // /pdf/../n8/../n8.pdf, the path the failure test looks for.
    static std::string PdfPath(const std::string& level) { return "/pdf/" + level + "/" + level + ".pdf"; }
};

}  // namespace

TEST_F(Packages, ACachedPackageNeedsNoRequestAndLeavesOnlyThePackage) {
    WriteFile(Data("cache/l/v1.pdf"), Package("v1"));
    EXPECT_EQ(Save("v1"), Tmp());
    EXPECT_EQ(ReadFile(Tmp()), "colour of v1");
    EXPECT_TRUE(ContentServer::Get().Hits().empty());
    // The full listing shows that opening the package left no v1.dat, no v1 folder and no v1.open
    // folder beside it.
    EXPECT_EQ(ListFiles(Data("cache")), (std::vector<std::string>{"l/", "l/v1.pdf", "t/", "t/tmp.jpg"}));
}

TEST_F(Packages, ADownloadOverHttpsIsCachedAndAnotherPictureReplacesTheOldOne) {
    ContentServer::Get().Set(PdfPath("v2"), {200, Package("v2")});
    ContentServer::Get().Set(PdfPath("v3"), {200, Package("v3")});
    EXPECT_EQ(Save("v2"), Tmp());
    EXPECT_EQ(ReadFile(Tmp()), "colour of v2");
    EXPECT_TRUE(fs::exists(Data("cache/l/v2.pdf")));
    EXPECT_EQ(Save("v2"), Tmp());
    EXPECT_EQ(ContentServer::Get().HitCount(PdfPath("v2")), 1) << "the second save uses the cache";
    // v2's picture is still in tmp.jpg at this point, so reading "colour of v3" next proves that
    // the file was really replaced.
    EXPECT_EQ(Save("v3"), Tmp());
    EXPECT_EQ(ReadFile(Tmp()), "colour of v3");
    EXPECT_EQ(ListFiles(Data("cache/l")), (std::vector<std::string>{"v2.pdf", "v3.pdf"}));
}

TEST_F(Packages, EveryFailureGivesTheEmptyStringAndNoStalePicture) {
    // This file must survive every case below. After a failure tmp.jpg can therefore still hold an
    // older picture, and a caller has to go by the returned string, not by whether the file
    // exists.
    WriteFile(Tmp(), "an earlier picture");
    struct Case {
        const char* what;
        std::string level;
        std::optional<Route> route;  // of the package download
        std::string cached;          // a package already in the cache
        bool packageKept;            // a downloaded package stays in the cache
    } cases[] = {
        {"no network and no cached package", "n1", std::nullopt, "", false},
        {"server error", "n2", Route{503, "busy"}, "", false},
        {"download that is not a package", "n3", Route{200, "<html>not a zip</html>"}, "", false},
        {"truncated download", "n4", Route{200, Package("n4"), {}, true}, "", false},
        {"package without a colour picture", "n5", Route{200, Package("n5", false)}, "", true},
        {"cached package that cannot be opened", "n6", std::nullopt, "PK damaged", true},
        {"cached package of another level", "n7", std::nullopt, Package("other"), true},
        {"level id that could leave the cache", "../n8", Route{200, Package("n8")}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a route the server answers 404, so the cases with nullopt cannot be rescued by a
        // download.
        if (c.route) ContentServer::Get().Set(PdfPath(c.level), *c.route);
        if (!c.cached.empty()) WriteFile(Data("cache/l/" + c.level + ".pdf"), c.cached);
        // The fallback text makes a callback that never came fail the comparison instead of
        // passing as the empty string.
        EXPECT_EQ(Save(c.level).value_or("<no callback>"), "");
        EXPECT_EQ(ReadFile(Tmp()), "an earlier picture");
        std::vector<std::string> expected;
        // A package that was stored but gives no picture stays in the cache, whether it was
        // downloaded (n5) or already there (n6, n7). A failed or unusable download leaves no file.
        if (c.packageKept) expected.push_back(c.level + ".pdf");
        EXPECT_EQ(ListFiles(Data("cache/l")), expected) << "nothing else is left behind";
        // Clears only the level folder for the next case. The earlier picture lies in cache/t and
        // so lasts through the whole loop.
        fs::remove_all(Data("cache/l"));
    }
    // The route for this path held a good package, so the empty result came from refusing the id:
    // no request arrived here.
    EXPECT_EQ(ContentServer::Get().HitCount("/pdf/../n8/../n8.pdf"), 0);
}

TEST_F(Packages, LeftoversOfAnInterruptedOpeningAreNotUsed) {
    // An inner archive and a folder left by an opening that was cut short, with a damaged
    // package beside them: the leftovers must not stand in for it, and an earlier opening
    // folder of this routine is cleared.
    const std::string pkg = Package("v5");
    // Takes the outer layer off a good package to get its inner archive. The lambda writes the
    // package to a scratch file first, because the unzip call takes a path. The result is a list
    // of name and content pairs, here just v5.dat.
    auto inner = Quorvel::Utility::UnzipToMemory(
        [&] {
            WriteFile(tmp.Path() / "pkg.pdf", pkg);
            return tmp / "pkg.pdf";
        }(),
        RuntimeDef::UnzipOutterPw());
    ASSERT_TRUE(inner && inner->size() == 1);
    // The leftovers are usable on purpose: v5.dat is an intact inner archive with a colour
    // picture. A routine that fell back on it or on the v5 folder would return a path here instead
    // of the empty string.
    WriteFile(Data("cache/l/v5.dat"), std::string(inner->at(0).second.begin(), inner->at(0).second.end()));
    WriteFile(Data("cache/l/v5/v5_color.jpg"), "stale colour");
    WriteFile(Data("cache/l/v5.open/v5.dat"), std::string(inner->at(0).second.begin(), inner->at(0).second.end()));
    WriteFile(Data("cache/l/v5.pdf"), "damaged");
    EXPECT_EQ(Save("v5"), "");
    EXPECT_FALSE(fs::exists(Data("cache/l/v5.open")));
    EXPECT_FALSE(fs::exists(Tmp()));
}

TEST_F(Packages, ClearingTheCacheKeepsThePlayersWorks) {
    WriteFile(Data("cache/l/v1.pdf"), Package("v1"));
    // Run for its side effect: it puts tmp.jpg into the cache, so clearing has a package, a saved
    // picture and a thumbnail to remove.
    ASSERT_EQ(Save("v1"), Tmp());
    WriteFile(Data("cache/t/v9.jpg"), "thumbnail");
    WriteFile(Data("data/g/v1/pp.sv"), "work");
    WriteFile(Data("data/g/v1/thumbnail.jpg"), "own preview");
    Player()->ClearCache();
    EXPECT_FALSE(fs::exists(Data("cache")));
    EXPECT_EQ(ReadFile(Data("data/g/v1/pp.sv")), "work");
    EXPECT_TRUE(fs::exists(Data("data/p/sa.sv")));
}

TEST_F(Packages, AnOverFullLevelCacheLosesItsLeastRecentlyUsedButNeverAPictureInProgress) {
    // 205 files, the oldest first: p000 is the least recently used.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1000);
    // Zero-padded names, so the number in a name is also its rank by age.
    auto name = [](int i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "p%03d", i);
        return std::string(buf);
    };
    for (int i = 0; i < 205; ++i) {
        const std::string path = Data("cache/l/" + name(i) + ".pdf");
        WriteFile(path, "package " + name(i));
        // Set after the write, which stamps the file with the current time. The files are one hour
        // apart, from 1000 hours ago (p000) to 796 hours ago (p204), so anything written later in
        // the test is newer than all of them.
        fs::last_write_time(path, base + std::chrono::hours(i));
    }
    WriteFile(Data("cache/l/p500/left.jpg"), "files in folders are not counted");
    Player()->UpdateLevelProgress("p001", 40);  // in progress: kept however old
    Player()->FinishLevel("p002");              // finished: no longer protected
    Player()->SaveProgressArchive();
    // Counts regular files directly in the folder, so p500 and the file inside it do not add to
    // the number.
    auto CountFiles = [](const std::string& dir) {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file();
        return n;
    };
    struct Case {
        const char* what;
        std::string opening;
        std::vector<std::string> gone;
    } cases[] = {
        {"205 files", "p000", {"p002", "p003", "p004", "p005", "p006"}},
        {"at the limit", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Player()->PruneLevelCache(c.opening), static_cast<int>(c.gone.size()));
        EXPECT_EQ(CountFiles(Data("cache/l")), 200);
        for (const auto& g : c.gone) EXPECT_FALSE(fs::exists(Data("cache/l/" + g + ".pdf"))) << g;
        for (const char* kept : {"p000", "p001", "p007", "p204"})
            EXPECT_TRUE(fs::exists(Data("cache/l/" + std::string(kept) + ".pdf"))) << kept;
    }
    EXPECT_TRUE(fs::exists(Data("cache/l/p500/left.jpg")));

    // Opening a cached package makes it the most recently used; the launch prunes too.
    PlayerModule::TouchPackage("p007");
    // Three new files make 203, so three must go. p000 is no longer being opened and goes first,
    // p001 is still in progress, p007 was just touched, so p008 and p009 follow and p010 is the
    // oldest unprotected one left.
    for (int i = 205; i < 208; ++i) WriteFile(Data("cache/l/" + name(i) + ".pdf"), "new");
    InitAndWait();
    EXPECT_EQ(CountFiles(Data("cache/l")), 200);
    for (const char* gone : {"p000", "p008", "p009"}) EXPECT_FALSE(fs::exists(Data("cache/l/" + std::string(gone) + ".pdf"))) << gone;
    for (const char* kept : {"p001", "p007", "p010", "p207"})
        EXPECT_TRUE(fs::exists(Data("cache/l/" + std::string(kept) + ".pdf"))) << kept;
}

// A package may carry only its own level's entries: one named like another cache file would
// replace it (another picture's package or mark file), so the whole package is refused.
TEST_F(Packages, APackageWithEntriesOfAnotherLevelIsRefusedAndReplacesNothing) {
    using Quorvel::Utility::LevelPackage;
    const std::string other = Package("w2");
    // Each case adds one foreign entry to an otherwise complete w1 package, so nothing but that
    // entry can cause the refusal.
    struct Case {
        const char* what;
        Extras inner, outer;
    } cases[] = {
        {"outer: another picture's package", {}, {{"w2.pdf", "planted"}}},
        {"outer: another picture's mark file", {}, {{"w2/w2_mark.json", "planted"}}},
        {"outer: a second inner archive", {}, {{"w2.dat", "planted"}}},
        {"inner: another picture's mark file", {{"w2/w2_mark.json", "planted"}}, {}},
        {"inner: a file at the top", {{"w2.pdf", "planted"}}, {}},
        {"inner: a fifth file in its own folder", {{"w1/w1_extra.json", "planted"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Data("cache"));
        WriteFile(Data("cache/l/w2.pdf"), other);
        WriteFile(Data("cache/l/w2/w2_mark.json"), "w2's own");
        WriteFile(Data("cache/l/w1.pdf"), Package("w1", true, c.inner, c.outer));
        std::string why;
        EXPECT_FALSE(LevelPackage::UnpackInto(Data("cache/l/w1.pdf"), PlayerModule::ZipCacheDir(), "w1",
                                              RuntimeDef::UnzipOutterPw(), RuntimeDef::UnzipInnerPw(), &why));
        // Checks the reason as well, since a wrong password or a damaged archive would also return
        // false.
        EXPECT_NE(why.find("not one of w1's own entries"), std::string::npos) << why;
        EXPECT_EQ(Save("w1").value_or("<no callback>"), "") << "the colour picture is not handed on either";
        EXPECT_EQ(ReadFile(Data("cache/l/w2.pdf")), other);
        EXPECT_EQ(ReadFile(Data("cache/l/w2/w2_mark.json")), "w2's own");
        // w1.pdf stays although it was refused. The expected order is byte order, in which '.'
        // sorts before '/', so w2.pdf comes before w2/.
        EXPECT_EQ(ListFiles(Data("cache/l")),
                  (std::vector<std::string>{"w1.pdf", "w2.pdf", "w2/", "w2/w2_mark.json"}))
            << "no folder of the opening is left";
    }
}

TEST_F(Packages, APackageMovesIntoPlaceWholeReplacingAnEarlierFolder) {
    using Quorvel::Utility::LevelPackage;
    WriteFile(Data("cache/l/w3.pdf"), Package("w3"));
    WriteFile(Data("cache/l/w3/w3_color.jpg"), "stale colour");
    WriteFile(Data("cache/l/w3/w3_stale.txt"), "left by an older version");
    ASSERT_TRUE(LevelPackage::UnpackInto(Data("cache/l/w3.pdf"), PlayerModule::ZipCacheDir(), "w3",
                                         RuntimeDef::UnzipOutterPw(), RuntimeDef::UnzipInnerPw()));
    // The folder is replaced, not merged: w3_stale.txt is gone, although the package has no entry
    // of that name to overwrite it.
    EXPECT_EQ(ListFiles(Data("cache/l")),
              (std::vector<std::string>{"w3.pdf", "w3/", "w3/w3_color.jpg", "w3/w3_grey.jpg", "w3/w3_mark.json",
                                        "w3/w3_zone.jpg"}));
    EXPECT_EQ(ReadFile(Data("cache/l/w3/w3_color.jpg")), "colour of w3");
    // A package that does not open leaves the earlier folder as it was.
    WriteFile(Data("cache/l/w3.pdf"), "PK damaged");
    // The earlier folder may only be given up once the new package has opened completely. Removing
    // it first would leave the level with no files after a failure like this one.
    EXPECT_FALSE(LevelPackage::UnpackInto(Data("cache/l/w3.pdf"), PlayerModule::ZipCacheDir(), "w3",
                                          RuntimeDef::UnzipOutterPw(), RuntimeDef::UnzipInnerPw()));
    EXPECT_EQ(ReadFile(Data("cache/l/w3/w3_color.jpg")), "colour of w3");
}
