// The daily refresh of the game configuration and of the catalogue lists against a loopback
// endpoint, and the unlocked lists with their days and badges.
#include <gtest/gtest.h>

#include "PlayerFixture.h"

using namespace ContentTest;
using Quorvel::Module::LevelData;

namespace {

// Compresses with the gzip command. The -n option leaves name and time out of the header, so equal
// text gives equal bytes. The work files lie in gz, outside the data directory that some tests
// delete between rounds.
std::string Gzip(const TempDir& tmp, const std::string& text) {
    WriteFile(tmp.Path() / "gz/body", text);
    auto r = Shell("gzip -n -c " + Quote(tmp / "gz/body") + " > " + Quote(tmp / "gz/body.gz"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadFile(tmp.Path() / "gz/body.gz");
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the members.
std::vector<std::string> Names(const std::vector<LevelData>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.n);
    return out;
}

// Counts from 10 June 2025 as day 0. The offset is added to sys_days, so it carries over month
// ends: Day(18) is 28 June and Day(21) is 1 July. Month and day convert to unsigned only
// explicitly, hence the double casts.
DateTime Day(int offset, int hour = 12, int minute = 0, int second = 0) {
    using namespace std::chrono;
    auto d = sys_days{year_month_day{year{2025}, month{6}, day{10}}} + days{offset};
    year_month_day ymd{d};
    return DateTime{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                    static_cast<int>(static_cast<unsigned>(ymd.day())), hour, minute, second, 0};
}

class GameConfigRefresh : public PlayerFixture {};
// Starts with a server that offers the same documents as the shipped bundle, so a refresh finds
// matching check texts. A test that wants a change, a delay or a failure replaces single routes
// afterwards.
class CatalogueLists : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        ServeGameConfig(DefaultBundle()["gc"]);
        for (const char* id : {"animals", "summer", "mandala", "latest"}) ServeList(id, DefaultBundle()[id]);
    }
    // Requests for one document of a list, where ext selects the check text or the document
    // itself. The counts add up over the whole test.
    int Hits(const std::string& id, const char* ext) {
        return ContentServer::Get().HitCount(Cfg("/lc/" + id + ext));
    }
};

}  // namespace

TEST_F(GameConfigRefresh, WhatEachAnswerOfTheEndpointLeaves) {
    const std::string shipped = DefaultBundle()["gc"];
    const std::string served = R"({"pif":7,"nc":[]})";
    // Each row gives the two answers of the endpoint and the state they must leave. pif 1 stands
    // for the shipped configuration and 7 for the served one. The check text is compared exactly,
    // so a trailing line break is enough to cause a download, and the body of a 500 answer is not
    // used even when it would match. A refused document leaves no date, so the next launch asks
    // again. The stored check text is the MD5 of the unpacked document, also when it came as gzip.
    struct Case {
        const char* what;
        Route check;
        std::optional<Route> doc;
        bool docRequested;
        int pif;  // of the game configuration in use afterwards
        bool dated;
        std::string ck;  // the cached check text afterwards
    } cases[] = {
        {"check text equal", {200, Md5(shipped)}, Route{200, served}, false, 1, true, Md5(shipped)},
        {"check text with a final line break", {200, Md5(shipped) + "\n"}, Route{200, served}, true, 7,
         true, Md5(served)},
        {"gzip document", {200, "x"}, Route{200, Gzip(tmp, served)}, true, 7, true, Md5(served)},
        {"check request fails", {500, Md5(shipped)}, Route{200, served}, true, 7, true, Md5(served)},
        {"document request fails", {200, "x"}, Route{404, served}, true, 1, false, Md5(shipped)},
        {"document of exactly 0x1F 0x8B", {200, "x"}, Route{200, "\x1F\x8B"}, true, 1, false,
         Md5(shipped)},
        {"truncated document", {200, "x"}, Route{200, served, {}, true}, true, 1, false, Md5(shipped)},
        {"document not JSON", {200, "x"}, Route{200, "<html>"}, true, 1, false, Md5(shipped)},
        {"document of the wrong shape", {200, "x"}, Route{200, R"({"pif":"seven"})"}, true, 1, false,
         Md5(shipped)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the record and the date from the previous row would remain, and the
        // same-day rule would suppress the requests. The routes must be in place before
        // InitAndWait, because the launch sends the requests.
        fs::remove_all(tmp.Path() / "data");
        ContentServer::Get().Reset();
        ContentServer::Get().Set(Cfg("/gc/gc.ck"), c.check);
        if (c.doc) ContentServer::Get().Set(Cfg("/gc/gc.dat"), *c.doc);
        InstallServices();
        InitAndWait();
        EXPECT_EQ(ContentServer::Get().HitCount(Cfg("/gc/gc.ck")), 1);
        EXPECT_EQ(ContentServer::Get().HitCount(Cfg("/gc/gc.dat")), c.docRequested ? 1 : 0);
        EXPECT_EQ(Player()->FirstLoginGuide(), c.pif);
        EXPECT_EQ(ReadFile(Data("data/c/gc.ck")), c.ck);
        EXPECT_EQ(Player()->updateArchive.contains("gc"), c.dated);
        // Reads the stored record as well as the one in use, so a refused document that reached
        // the disk would be noticed.
        EXPECT_EQ(ArchiveUtility::LoadJsonFile<Quorvel::Module::GameConfig>(Data("data/c/gc.dat"))->pif, c.pif);
    }
}

TEST_F(GameConfigRefresh, TheDocumentSentWithGzipHeadersGivesTheSameRecordEitherWay) {
    const std::string served = R"({"pif":3,"nc":[{"h":8,"m":30,"t":"A","b":"B"}]})";
    std::string records[2];
    // Round 0 sends the document as it is and round 1 compressed, each from an emptied data
    // directory.
    for (int gz = 0; gz < 2; ++gz) {
        fs::remove_all(tmp.Path() / "data");
        ContentServer::Get().Reset();
        ContentServer::Get().Set(Cfg("/gc/gc.ck"), {200, "different"});
        ContentServer::Get().Set(Cfg("/gc/gc.dat"), {200, gz ? Gzip(tmp, served) : served});
        InstallServices();
        InitAndWait();
        // The decrypted text is compared, so the result does not depend on how the record is
        // encrypted.
        records[gz] = Decrypted("data/c/gc.dat");
        EXPECT_EQ(ReadFile(Data("data/c/gc.ck")), Md5(served));
    }
    EXPECT_EQ(records[0], records[1]);
    EXPECT_NE(records[0].find("\"pif\":3"), std::string::npos);
}

TEST_F(GameConfigRefresh, OncePerDayAndOnlyWithAReadableRecord) {
    ServeGameConfig(DefaultBundle()["gc"]);
    InitAndWait();
    // The one request is for the check text, which matches, so no document is fetched.
    EXPECT_EQ(ContentServer::Get().Hits().size(), 1u);
    // Same day, readable record: no request at all.
    InitAndWait();
    EXPECT_EQ(ContentServer::Get().Hits().size(), 1u);
    // Next day: checked again.
    now = Day(1, 0, 0, 1);
    InitAndWait();
    EXPECT_EQ(ContentServer::Get().HitCount(Cfg("/gc/gc.ck")), 2);
    // An unreadable cached record whose check text still matches: no download, no configuration.
    WriteFile(Data("data/c/gc.dat"), "damaged");
    now = Day(2);
    InitAndWait();
    // The damaged record is not repaired by this launch: the matching check text prevents the
    // download. The callers then get the fallback values, 0 and a null pointer, instead of a
    // crash.
    EXPECT_EQ(ContentServer::Get().HitCount(Cfg("/gc/gc.dat")), 0);
    EXPECT_FALSE(Player()->gameConfig);
    EXPECT_EQ(Player()->FirstLoginGuide(), 0);
    EXPECT_EQ(Player()->GetNotifyContents(), nullptr);
}

TEST_F(GameConfigRefresh, AServerThatNeverAnswersDoesNotHoldTheLaunch) {
    PlayerModule::RequestLimits limits;
    // The server holds each answer for 20 seconds and each request is given up after 300 ms. Even
    // one after the other, both take about 0.6 seconds, well under the 3 seconds allowed below.
    limits.checkTimeout = std::chrono::milliseconds(300);
    limits.documentTimeout = std::chrono::milliseconds(300);
    PlayerModule::SetRequestLimits(limits);
    ContentServer::Get().Set(Cfg("/gc/gc.ck"), {200, "x", std::chrono::seconds(20)});
    ContentServer::Get().Set(Cfg("/gc/gc.dat"), {200, "{}", std::chrono::seconds(20)});
    const auto start = std::chrono::steady_clock::now();
    Player()->Init();
    ASSERT_TRUE(StepUntil([this] { return Player()->IsInited(); }, std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(Player()->FirstLoginGuide(), 1) << "the shipped configuration stays in use";
    // No date is set after the timeouts, so the configuration still counts as unchecked for this
    // day.
    EXPECT_FALSE(Player()->updateArchive.contains("gc"));
}

TEST_F(CatalogueLists, UnlockDaysAndBadgesFromTheFirstStart) {
    InitAndWait();
    auto* p = Player();
    EXPECT_EQ(Names(p->GetLevelList("animals")), (std::vector<std::string>{"v1", "v3"}));
    // The first refresh has to reach the server on day 0, before the loop below moves the clock.
    ASSERT_TRUE(StepUntil([&] { return Hits("animals", ".ck") == 1; }));

    // v2 joins on day 3 and v4 on day 10. The badge lasts through the seventh day after that: v2
    // has it on day 10 (10 - 3 = 7) and loses it on day 11, v4 has it on day 17 and loses it on
    // day 18. v1, open from day 0, has none even on day 3, when it would still be inside that
    // span.
    struct Case {
        int day;
        std::vector<std::string> listed;
        bool v2New, v4New;
    } cases[] = {
        {3, {"v1", "v2", "v3"}, true, false},  {10, {"v1", "v2", "v3", "v4"}, true, true},
        {11, {"v1", "v2", "v3", "v4"}, false, true}, {17, {"v1", "v2", "v3", "v4"}, false, true},
        {18, {"v1", "v2", "v3", "v4"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        now = Day(c.day);
        // Cleared for each day, so the wait below ends on the announcement of this day and not on
        // an older one.
        reloads.clear();
        p->GetLevelList("animals");  // yesterday's list; the refresh rebuilds it for today
        ASSERT_TRUE(StepUntil([&] { return !reloads.empty(); }));
        EXPECT_EQ(reloads, std::vector<std::string>{"animals"});
        EXPECT_EQ(Names(p->GetLevelList("animals")), c.listed);
        EXPECT_EQ(p->PastDays(), c.day);
        EXPECT_EQ(p->IsLevelNew(3, "v2"), c.v2New);
        EXPECT_EQ(p->IsLevelNew(10, "v4"), c.v4New);
        EXPECT_FALSE(p->IsLevelNew(0, "v1"));
    }
    // A started picture is never badged.
    now = Day(12);
    p->UpdateLevelProgress("v4", 20);
    EXPECT_FALSE(p->IsLevelNew(10, "v4"));
    EXPECT_FALSE(p->IsLevelNew(10, ""));
}

TEST_F(CatalogueLists, MidnightWhileRunningAndFinishedPicturesSinkAtTheNextBuild) {
    now = Day(0, 23, 59, 58);
    InitAndWait();
    auto* p = Player();
    EXPECT_EQ(Names(p->GetLevelList("latest")), (std::vector<std::string>{"v1"}));
    ASSERT_TRUE(StepUntil([&] { return Hits("latest", ".ck") == 1; }));
    // The hit count shows only that the request has arrived. These steps give the answer time to
    // be handled before the picture is finished.
    StepFor(std::chrono::milliseconds(50));
    // Finishing changes the progress but not the list already built; the new order appears with
    // the next rebuild.
    p->FinishLevel("v1");
    EXPECT_EQ(Names(p->GetLevelList("latest")), (std::vector<std::string>{"v1"})) << "not rebuilt yet";
    EXPECT_EQ(Hits("latest", ".ck"), 1) << "refreshed today already";

    // Past midnight, five days on: the old list first, then a compared and rebuilt one.
    now = Day(5, 0, 0, 2);
    reloads.clear();
    EXPECT_EQ(Names(p->GetLevelList("latest")), (std::vector<std::string>{"v1"}));
    ASSERT_TRUE(StepUntil([&] { return !reloads.empty(); }));
    EXPECT_EQ(Hits("latest", ".ck"), 2);
    EXPECT_EQ(Hits("latest", ".dat"), 0) << "the check text matched";
    // The rebuild happens although no document was downloaded, since the date alone changes what
    // is unlocked. The finished v1 now stands behind n5.
    EXPECT_EQ(Names(p->GetLevelList("latest")), (std::vector<std::string>{"n5", "v1"}));
}

TEST_F(CatalogueLists, RefreshDownloadsOnlyWhatChanged) {
    InitAndWait();
    auto* p = Player();
    // Equal check text: dated, nothing downloaded; asking again the same day asks nobody.
    p->GetLevelList("summer");
    // The date is entered when the refresh has ended, so waiting for it shows that the answer was
    // handled and not only requested.
    ASSERT_TRUE(StepUntil([&] { return p->updateArchive.contains("summer"); }));
    p->GetLevelList("summer");
    StepFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Hits("summer", ".ck"), 1);
    EXPECT_EQ(Hits("summer", ".dat"), 0);

    // A new document the next day, served gzip-compressed: stored, rebuilt and announced.
    const std::string v2 = R"({"cid":"summer","data":[{"n":"s2","b":0,"u":0},{"n":"s1","b":0,"u":0}]})";
    // The check text is taken from the plain document while the route sends it compressed, so the
    // comparison must come after unpacking.
    ContentServer::Get().Set(Cfg("/lc/summer.ck"), {200, Md5(v2)});
    ContentServer::Get().Set(Cfg("/lc/summer.dat"), {200, Gzip(tmp, v2)});
    now = Day(1);
    reloads.clear();
    p->GetLevelList("summer");
    ASSERT_TRUE(StepUntil([&] { return !reloads.empty(); }));
    EXPECT_EQ(Names(p->GetLevelList("summer")), (std::vector<std::string>{"s2", "s1"}));
    EXPECT_EQ(ReadFile(Data("data/c/summer.ck")), Md5(v2));
    // The stored document is exactly the unpacked text that was served, not a form written anew
    // from the parsed list.
    EXPECT_EQ(Decrypted("data/c/summer.dat"), v2);

    // An empty body the day after: the old list stays, the date is set, no announcement.
    ContentServer::Get().Set(Cfg("/lc/summer.ck"), {200, "changed"});
    ContentServer::Get().Set(Cfg("/lc/summer.dat"), {200, ""});
    now = Day(2);
    reloads.clear();
    p->GetLevelList("summer");
    // Two in total: the download of the day before and this one.
    ASSERT_TRUE(StepUntil([&] { return Hits("summer", ".dat") == 2; }));
    // An announcement sent by mistake would arrive late, so the test waits before it checks that
    // there is none.
    StepFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(reloads.empty());
    EXPECT_EQ(Names(p->GetLevelList("summer")), (std::vector<std::string>{"s2", "s1"}));
    EXPECT_TRUE(p->updateArchive.find("summer")->SameDay(now));
    // The check text still belongs to the list that was kept. Storing the new one would make the
    // next comparison match and hide the missing document.
    EXPECT_EQ(ReadFile(Data("data/c/summer.ck")), Md5(v2));
}

TEST_F(CatalogueLists, AListWithoutAStoredCopyIsDownloadedOnceAtATime) {
    InitAndWait();
    auto* p = Player();
    const std::string doc = R"({"cid":"winter","data":[{"n":"w1","b":0,"u":0},{"n":"../w2","b":0,"u":0}]})";
    // The delay of 200 ms keeps the download running while the second call comes in. That call
    // must return empty without starting another request.
    ContentServer::Get().Set(Cfg("/lc/winter.dat"), {200, doc, std::chrono::milliseconds(200)});
    EXPECT_TRUE(p->GetLevelList("winter").empty());
    EXPECT_TRUE(p->GetLevelList("winter").empty());  // one download at a time
    ASSERT_TRUE(StepUntil([&] { return !reloads.empty(); }));
    EXPECT_EQ(Hits("winter", ".dat"), 1);
    EXPECT_EQ(reloads, std::vector<std::string>{"winter"});
    EXPECT_EQ(Names(p->GetLevelList("winter")), (std::vector<std::string>{"w1"})) << "bad id skipped";
    // The server offers no check text for this list, so the stored one is computed from the
    // document received.
    EXPECT_EQ(ReadFile(Data("data/c/winter.ck")), Md5(doc));

    // No network for a list: it stays empty, and is not asked for again in this run.
    EXPECT_TRUE(p->GetLevelList("autumn").empty());
    // No route is set for autumn, so the download fails. The later call must not repeat it, and no
    // file may be left behind.
    ASSERT_TRUE(StepUntil([&] { return Hits("autumn", ".dat") == 1; }));
    StepFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(p->GetLevelList("autumn").empty());
    StepFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Hits("autumn", ".dat"), 1);
    EXPECT_FALSE(fs::exists(Data("data/c/autumn.dat")));
}

TEST_F(CatalogueLists, BadIdsAndMismatchedDocumentsAreRefused) {
    InitAndWait();
    auto* p = Player();
    // These ids break the rule for ids, the last one by a single character over the limit of 64.
    // They must give an empty list without any request, which the search for /lc/ in the recorded
    // requests confirms after a short wait.
    for (const std::string& bad : std::vector<std::string>{"../p", "a/b", "", "x?y", std::string(65, 'a')})
        EXPECT_TRUE(p->GetLevelList(bad).empty()) << bad;
    StepFor(std::chrono::milliseconds(100));
    for (const auto& h : ContentServer::Get().Hits()) EXPECT_EQ(h.find("/lc/"), std::string::npos) << h;

    // A document that names itself another list is not stored under either id.
    ContentServer::Get().Set(Cfg("/lc/spring.dat"), {200, R"({"cid":"animals","data":[{"n":"x9","b":0,"u":0}]})"});
    EXPECT_TRUE(p->GetLevelList("spring").empty());
    // The refused document still gets its date, which also tells the test that the answer has been
    // handled.
    ASSERT_TRUE(StepUntil([&] { return p->updateArchive.contains("spring"); }));
    EXPECT_TRUE(reloads.empty());
    EXPECT_FALSE(fs::exists(Data("data/c/spring.dat")));
    // The stored animals list must be untouched: a document filed under the name it gives itself
    // would have replaced it.
    EXPECT_EQ(Decrypted("data/c/animals.dat"), DefaultBundle()["animals"]);
}

TEST_F(CatalogueLists, ARelaunchDuringARefreshLeavesNoStuckLoadingMark) {
    InitAndWait();
    auto* p = Player();
    // The answer takes 3 seconds, long enough for the second launch to begin while the request is
    // under way.
    ContentServer::Get().Set(Cfg("/lc/summer.ck"), {200, Md5(DefaultBundle()["summer"]), std::chrono::seconds(3)});
    p->GetLevelList("summer");
    ASSERT_TRUE(StepUntil([&] { return Hits("summer", ".ck") == 1; }));
    InitAndWait();  // stops the refresh mid-request
    ServeList("summer", DefaultBundle()["summer"]);
    // If the mark of a running refresh had survived the relaunch, this call would start nothing
    // and the wait below would run out.
    p->GetLevelList("summer");
    ASSERT_TRUE(StepUntil([&] { return p->updateArchive.contains("summer"); }));
    // One request that was broken off and one that was answered.
    EXPECT_EQ(Hits("summer", ".ck"), 2);
}

TEST_F(CatalogueLists, AListWithNothingUnlockedIsNotAnnouncedWithoutEnd) {
    // A receiver that asks again on every announcement, as the gallery does.
    Quorvel::Module::MessageModule::Instance()->AddMessageHandler(
        "ReloadLevel", Quorvel::Module::MessageHandler::Function(&reloads, [this](const void*, const auto& e) {
            Player()->GetLevelList(e.template As<Quorvel::Module::OneEventArgs>().arg.GetString());
        }));
    auto bundle = DefaultBundle();
    // The only picture opens on day 30, so the list is loaded but has nothing to show on the first
    // day.
    bundle["latest"] = R"({"cid":"latest","data":[{"n":"later","b":0,"u":30}]})";
    // The changed bundle has to be written before the services are installed and the launch reads
    // it.
    WriteBundle(bundle);
    InstallServices();
    ServeList("latest", bundle["latest"]);
    InitAndWait();
    auto* p = Player();
    EXPECT_TRUE(p->GetLevelList("latest").empty());
    StepFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(p->GetLevelList("latest").empty());
    // An empty list must count as loaded. Otherwise each announcement would lead the receiver to
    // ask, and each question to another refresh and announcement.
    EXPECT_LE(reloads.size(), 1u);
    EXPECT_EQ(Hits("latest", ".ck"), 1);
}

TEST_F(GameConfigRefresh, TheLaunchWaitsABoundedTimeAndTheRefreshEndsInTheBackground) {
    // Starts from the current limits and changes only the launch wait, so the request timeouts
    // stay long enough for the slow check text.
    PlayerModule::RequestLimits limits = PlayerModule::GetRequestLimits();
    limits.launchWait = std::chrono::milliseconds(300);
    PlayerModule::SetRequestLimits(limits);
    const std::string served = R"({"pif":7,"nc":[]})";
    // A slow check text; the document behind it is new.
    ContentServer::Get().Set(Cfg("/gc/gc.ck"), {200, Md5(served), std::chrono::milliseconds(1200)});
    ContentServer::Get().Set(Cfg("/gc/gc.dat"), {200, served});
    const auto start = std::chrono::steady_clock::now();
    Player()->Init();
    ASSERT_TRUE(StepUntil([this] { return Player()->IsInited(); }, std::chrono::seconds(5)));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the launch does wait for the refresh, the upper one that it stops
    // before the check text arrives after 1200 ms.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::milliseconds(1100)) << "the launch did not wait for the check";
    EXPECT_EQ(Player()->FirstLoginGuide(), 1) << "the shipped configuration while the refresh runs";
    EXPECT_FALSE(Player()->updateArchive.contains("gc"));

    // The refresh carries on and lands as it would have before the gallery opened.
    ASSERT_TRUE(StepUntil([this] { return Player()->FirstLoginGuide() == 7; }, std::chrono::seconds(5)));
    EXPECT_EQ(ReadFile(Data("data/c/gc.ck")), Md5(served));
    EXPECT_TRUE(Player()->updateArchive.contains("gc"));
    EXPECT_EQ(ContentServer::Get().HitCount(Cfg("/gc/gc.dat")), 1);
}

TEST_F(CatalogueLists, ADocumentThatDoesNotMatchItsCheckTextIsNotTaken) {
    const std::string gcServed = R"({"pif":7,"nc":[]})";
    const std::string listServed = R"({"cid":"summer","data":[{"n":"s9","b":0,"u":0}]})";
    // Check texts of other documents: a half-published pair, or a cache that mixed two versions.
    ContentServer::Get().Set(Cfg("/gc/gc.ck"), {200, Md5("another game configuration")});
    ContentServer::Get().Set(Cfg("/gc/gc.dat"), {200, gcServed});
    ContentServer::Get().Set(Cfg("/lc/summer.ck"), {200, Md5("another list")});
    ContentServer::Get().Set(Cfg("/lc/summer.dat"), {200, Gzip(tmp, listServed)});
    InitAndWait();
    auto* p = Player();
    // A mismatch is not followed by another attempt within the same launch.
    EXPECT_EQ(ContentServer::Get().HitCount(Cfg("/gc/gc.dat")), 1);
    EXPECT_EQ(p->FirstLoginGuide(), 1);
    // The old check text stays together with the old document, so the stored pair remains
    // consistent.
    EXPECT_EQ(ReadFile(Data("data/c/gc.ck")), Md5(DefaultBundle()["gc"]));
    EXPECT_FALSE(p->updateArchive.contains("gc")) << "tried again at the next launch";

    EXPECT_EQ(Names(p->GetLevelList("summer")), (std::vector<std::string>{"s1"}));
    ASSERT_TRUE(StepUntil([&] { return Hits("summer", ".dat") == 1; }));
    // Time for the refusal to be handled; a wrongly accepted list would be announced within it.
    StepFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(reloads.empty());
    EXPECT_EQ(Names(p->GetLevelList("summer")), (std::vector<std::string>{"s1"}));
    EXPECT_EQ(ReadFile(Data("data/c/summer.ck")), Md5(DefaultBundle()["summer"]));
    EXPECT_EQ(Decrypted("data/c/summer.dat"), DefaultBundle()["summer"]);
    // Unlike an empty body or a document naming another list, a mismatch sets no date, so the list
    // remains due for a refresh.
    EXPECT_FALSE(p->updateArchive.contains("summer")) << "tried again at the next launch";
}
