// The player's archives and records over real files: first start, every operation, restarts,
// damaged archives and the pacing rule of the rating dialog.
#include <gtest/gtest.h>

#include "PlayerFixture.h"

using namespace ContentTest;
using Quorvel::Module::LevelState;

namespace {

std::vector<std::string> DamagedCopies(const std::string& dir, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& f : ListFiles(dir))
        if (f.rfind(name + ".damaged-", 0) == 0) out.push_back(f);
    return out;
}

class PlayerRecords : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        // The shipped game configuration is current: no download at start.
        ServeGameConfig(DefaultBundle()["gc"]);
    }
};

}  // namespace

TEST_F(PlayerRecords, FirstStartWritesFreshArchivesAndTheShippedCache) {
    Player()->Init();
    // Before the refresh ends: the four fresh archives and the shipped configuration cache.
    EXPECT_EQ(Decrypted("data/p/sa.sv"),
              R"({"firstLoginTime":"06/10/2025 12:00:00","finishCount":0,"openCount":1,"quitCount":0})");
    EXPECT_EQ(Decrypted("data/p/pa.sv"), "{}");
    EXPECT_EQ(Decrypted("data/p/fa.sv"), "[]");
    EXPECT_EQ(ReadFile(Data("data/p/ua.sv")), "{}");
    EXPECT_EQ(galleryInits, 1);
    EXPECT_EQ(configErrors, 0);
    EXPECT_FALSE(Player()->IsInited());

    const auto bundle = DefaultBundle();
    EXPECT_EQ(ReadFile(Data("data/c/gc.ck")), Md5(bundle.at("gc")));
    EXPECT_EQ(Decrypted("data/c/gc.dat"),
              R"({"ntr":0,"pr":0,"ftr":0,"fi":0,"fd":0,"pbs1":0,"pbs2":0,"nc":[{"h":20,"m":0,"t":"NOTIFY_T","b":"NOTIFY_B"}],"uatff":[1,2],"uatef":[],"eatef":[],"uatf":[],"uate":[],"qate":[],"eate":[],"pif":1,"fie":0,"fif":0,"fiw":0})");
    for (const std::string list : {"animals", "summer", "mandala", "latest"}) {
        EXPECT_EQ(ReadFile(Data("data/c/" + list + ".ck")), Md5(bundle.at(list))) << list;
        EXPECT_EQ(Decrypted("data/c/" + list + ".dat"), bundle.at(list)) << list;
    }
    // A name that breaks the id rule never becomes a file; a list without an asset is skipped.
    EXPECT_EQ(ListFiles(Data("data/c")).size(), 10u);

    ASSERT_TRUE(StepUntil([this] { return Player()->IsInited(); }));
    // The check text equals the shipped one: dated today, nothing downloaded.
    EXPECT_EQ(ContentServer::Get().HitCount(Cfg("/gc/gc.ck")), 1);
    EXPECT_EQ(ContentServer::Get().HitCount(Cfg("/gc/gc.dat")), 0);
    EXPECT_EQ(ReadFile(Data("data/p/ua.sv")), R"({"gc":"06/10/2025 12:00:00"})");
    ASSERT_NE(Player()->GetNotifyContents(), nullptr);
    EXPECT_EQ(Player()->GetNotifyContents()->at(0).t, "NOTIFY_T");
    EXPECT_EQ(Player()->FirstLoginGuide(), 1);
    EXPECT_EQ(Player()->CategoryCount(), 3);
    EXPECT_EQ(Player()->OpenCount(), 1);
}

TEST_F(PlayerRecords, ProgressFinishingAndStatesSurviveARestart) {
    InitAndWait();
    auto* p = Player();
    for (int ignored : {0, 100, -3, 250}) p->UpdateLevelProgress("vx", ignored);
    EXPECT_EQ(p->GetLevelProgress("vx"), 0);
    EXPECT_EQ(p->GetLevelState("vx"), LevelState::Normal);

    p->UpdateLevelProgress("a", 40);
    p->UpdateLevelProgress("b", 10);
    p->UpdateLevelProgress("a", 60);
    EXPECT_EQ(p->GetInProgressList(), (std::vector<std::string>{"a", "b"}));
    p->FinishLevel("a");           // started earlier, finished now
    p->FinishLevel("c");           // finished by a single action from 0 %
    p->SaveProgressArchive();
    p->UpdateLevelProgress("d", 5);  // started later in the run: at the end
    EXPECT_EQ(p->GetInProgressList(), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(p->GetFinishedList(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(p->GetLevelState("a"), LevelState::Finished);
    EXPECT_EQ(p->GetLevelState("b"), LevelState::InProgress);
    EXPECT_EQ(p->GetLevelState(""), LevelState::Normal);
    EXPECT_EQ(p->FinishCount(), 2);
    EXPECT_EQ(Decrypted("data/p/pa.sv"), R"({"a":100,"b":10,"c":100})") << "d not saved yet";

    // Restart: the lists follow the stored key order.
    InstallServices();
    InitAndWait();
    EXPECT_EQ(p->GetFinishedList(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(p->GetInProgressList(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(p->GetLevelProgress("c"), 100);
    EXPECT_EQ(p->FinishCount(), 2);

    // A complete saved work found later is repaired and saved at once.
    p->UpdateLevelProgress("e", 90);
    p->RepairLevelProgress("e");
    EXPECT_EQ(Decrypted("data/p/pa.sv"), R"({"a":100,"b":10,"c":100,"e":100})");
    EXPECT_EQ(p->FinishCount(), 3);
}

TEST_F(PlayerRecords, FavouritesAndRemovingAWork) {
    InitAndWait();
    auto* p = Player();
    p->AddOrRemoveFavList("A");
    p->AddOrRemoveFavList("B");
    EXPECT_EQ(p->GetFavList(), (std::vector<std::string>{"B", "A"}));
    p->AddOrRemoveFavList("A");
    EXPECT_EQ(p->GetFavList(), (std::vector<std::string>{"B"}));
    EXPECT_FALSE(p->IsLevelFav("A"));
    EXPECT_EQ(Decrypted("data/p/fa.sv"), R"(["B"])");

    // Remove a finished favourite with its package: still a favourite, no longer finished.
    p->FinishLevel("B");
    p->SaveProgressArchive();
    WriteFile(Data("data/g/B/pp.sv"), "x");
    WriteFile(Data("data/g/B/thumbnail.jpg"), "x");
    WriteFile(Data("cache/l/B.pdf"), "x");
    WriteFile(Data("data/g/C/pp.sv"), "x");
    p->RemoveRecord("B", true);
    EXPECT_TRUE(p->IsLevelFav("B"));
    EXPECT_EQ(p->GetLevelState("B"), LevelState::Normal);
    EXPECT_EQ(p->FinishCount(), 1);
    EXPECT_EQ(Decrypted("data/p/pa.sv"), "{}");
    EXPECT_FALSE(fs::exists(Data("data/g/B")));
    EXPECT_FALSE(fs::exists(Data("cache/l/B.pdf")));
    EXPECT_TRUE(fs::exists(Data("data/g/C/pp.sv")));
    EXPECT_EQ(removedTextures, std::vector<std::string>{"B"});
    // Without the package flag the cached package stays; an id that could leave the directory
    // touches no file.
    WriteFile(Data("cache/l/C.pdf"), "x");
    p->RemoveRecord("C", false);
    EXPECT_TRUE(fs::exists(Data("cache/l/C.pdf")));
    EXPECT_FALSE(fs::exists(Data("data/g/C")));
    WriteFile(Data("data/keep/pp.sv"), "x");
    p->RemoveRecord("../keep", true);
    EXPECT_TRUE(fs::exists(Data("data/keep/pp.sv")));
}

TEST_F(PlayerRecords, CountsAreStoredAsTheyChange) {
    InitAndWait();
    auto* p = Player();
    p->SetOpenCount(p->OpenCount() + 1);
    p->AddQuitLevelCount();
    p->AddEnterLevelCount();
    p->AddFinishLevelCount();
    EXPECT_EQ(p->enterLevelCount, 1);
    EXPECT_EQ(p->finishLevelCount, 1);
    EXPECT_EQ(p->quitLevelCount, 1);
    EXPECT_EQ(Decrypted("data/p/sa.sv"),
              R"({"firstLoginTime":"06/10/2025 12:00:00","finishCount":0,"openCount":2,"quitCount":1})");
    EXPECT_TRUE(p->triggerPause);
}

TEST_F(PlayerRecords, DamagedArchivesAreReplacedByFreshOnes) {
    WriteFile(Data("data/p/sa.sv"), "garbage");
    WriteFile(Data("data/p/pa.sv"), "{\"a\":40}");  // plain where encrypted is expected
    WriteFile(Data("data/p/fa.sv"), *ArchiveUtility::DESEncryption("[1,2]", "another password"));
    WriteFile(Data("data/p/ua.sv"), "{\"gc\":\"yesterday\"}");
    now = DateTime{2025, 7, 1, 9, 30, 0, 0};
    InitAndWait();
    EXPECT_EQ(Decrypted("data/p/sa.sv"),
              R"({"firstLoginTime":"07/01/2025 09:30:00","finishCount":0,"openCount":1,"quitCount":0})");
    EXPECT_EQ(Decrypted("data/p/pa.sv"), "{}");
    EXPECT_EQ(Decrypted("data/p/fa.sv"), "[]");
    EXPECT_TRUE(Player()->GetInProgressList().empty());
    EXPECT_EQ(ReadFile(Data("data/p/ua.sv")), R"({"gc":"07/01/2025 09:30:00"})");
    // With no good generation to fall back on, the damaged files are still kept beside.
    const std::map<std::string, std::string> kept = {{"sa.sv", "garbage"}, {"pa.sv", "{\"a\":40}"}};
    for (const auto& [name, text] : kept) {
        const auto copies = DamagedCopies(Data("data/p"), name);
        ASSERT_EQ(copies.size(), 1u) << name;
        EXPECT_EQ(ReadFile(Data("data/p/" + copies[0])), text);
    }
}

TEST_F(PlayerRecords, AFailedArchiveWriteShowsTheDiskWarningAndKeepsTheRecord) {
    InitAndWait();
    PlayerModule::Hooks hooks;
    hooks.localize = [](const std::string& key) { return "text of " + key; };
    PlayerModule::SetHooks(hooks);
    // The archive's place is taken by a directory: the write cannot land.
    fs::remove(Data("data/p/sa.sv"));
    fs::create_directories(Data("data/p/sa.sv/blocker"));
    Player()->SetOpenCount(7);
    EXPECT_EQ(warnings, std::vector<std::string>{"text of DISK_WARNING"});
    EXPECT_EQ(Player()->OpenCount(), 7);
    fs::remove_all(Data("data/p/sa.sv"));
    Player()->AddQuitLevelCount();  // written again with the next save
    EXPECT_NE(Decrypted("data/p/sa.sv").find("\"openCount\":7"), std::string::npos);
}

TEST_F(PlayerRecords, RatingRule) {
    InitAndWait();
    auto* p = Player();
    auto& prefs = Quorvel::Engine::Services::Get().Prefs();
    auto finishTo = [&](int count) {
        while (p->FinishCount() < count) p->FinishLevel("x" + std::to_string(p->FinishCount()));
    };
    // "rate" absent: true from the second finished picture on.
    finishTo(1);
    EXPECT_FALSE(p->CanShowRateDialog());
    finishTo(2);
    EXPECT_TRUE(p->CanShowRateDialog());
    EXPECT_FALSE(prefs.HasKey(RuntimeDef::LastRateKey));
    // Shown before (0) with "lastrate" 3: true at 8, which is stored.
    prefs.SetInt(RuntimeDef::RateKey, 0);
    prefs.SetInt(RuntimeDef::LastRateKey, 3);
    finishTo(7);
    EXPECT_FALSE(p->CanShowRateDialog());
    finishTo(8);
    EXPECT_TRUE(p->CanShowRateDialog());
    EXPECT_EQ(prefs.GetInt(RuntimeDef::LastRateKey), 8);
    EXPECT_FALSE(p->CanShowRateDialog()) << "paced again from 8";
    // Rated: never again.
    prefs.SetInt(RuntimeDef::RateKey, 5);
    finishTo(20);
    EXPECT_FALSE(p->CanShowRateDialog());
}

TEST_F(PlayerRecords, BeforeInitEverythingAnswersItsDefault) {
    auto* p = Player();
    EXPECT_EQ(p->OpenCount(), 0);
    EXPECT_EQ(p->FinishCount(), 0);
    EXPECT_EQ(p->FavLevelCount(), 0);
    EXPECT_EQ(p->CategoryCount(), 0);
    EXPECT_EQ(p->FirstLoginGuide(), 0);
    EXPECT_EQ(p->GetNotifyContents(), nullptr);
    EXPECT_FALSE(p->CanShowRateDialog());
    p->SetOpenCount(5);
    EXPECT_EQ(p->OpenCount(), 0);
    EXPECT_FALSE(fs::exists(Data("data/p/sa.sv")));
}

TEST_F(PlayerRecords, AMissingShippedDocumentRaisesTheConfigurationError) {
    ContentServer::Get().Reset();  // the endpoint has nothing either
    for (const char* missing : {"tc", "pc", "cc"}) {
        SCOPED_TRACE(missing);
        fs::remove_all(tmp.Path() / "data");
        auto bundle = DefaultBundle();
        bundle.erase(missing);
        WriteBundle(bundle);
        InstallServices();
        configErrors = 0;
        InitAndWait();  // the refresh still ends
        EXPECT_EQ(configErrors, 1);
        EXPECT_FALSE(fs::exists(Data("data/c/gc.dat")));
        EXPECT_FALSE(fs::exists(Data("data/c/animals.dat")));
    }
    // An unreadable shipped document counts as missing.
    auto bundle = DefaultBundle();
    bundle["cc"] = "{\"data\":7}";
    WriteBundle(bundle);
    InstallServices();
    configErrors = 0;
    InitAndWait();
    EXPECT_EQ(configErrors, 1);
}


// A player file that does not read is kept beside, and the last good generation takes its place:
// the works and the first start's date survive.
TEST_F(PlayerRecords, ADamagedArchiveIsKeptAsideAndItsLastGoodGenerationRestored) {
    struct Damage {
        const char* what;
        std::function<std::string(const std::string&)> of;
    };
    const Damage damages[] = {
        {"truncated", [](const std::string& s) { return s.substr(0, s.size() / 2); }},
        {"empty", [](const std::string&) { return std::string(); }},
        {"random bytes", [](const std::string& s) {
             std::string r(s.size() + 7, '\0');
             for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>((i * 7919 + 13) % 251);
             return r;
         }},
    };
    const std::vector<std::string> archives = {"sa.sv", "pa.sv", "fa.sv", "ua.sv"};
    std::vector<std::string> logged;
    Quorvel::Engine::SetLogSink([&](Quorvel::Engine::LogLevel, std::string_view line) {
        if (line.find("does not read") != std::string_view::npos) logged.emplace_back(line);
    });
    int round = 0;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        fs::remove_all(Data("data/p"));
        logged.clear();
        now = DateTime{2025, 6, 10, 12, 0, 0, 0};
        InitAndWait();
        auto* p = Player();
        p->UpdateLevelProgress("a", 40);
        p->FinishLevel("c");
        p->SaveProgressArchive();
        p->AddOrRemoveFavList("A");
        p->AddOrRemoveFavList("B");
        p->UpdateLevelProgress("a", 50);  // the newest generation, the one damaged below
        p->SaveProgressArchiveInBackground();
        p->SetOpenCount(5);
        ArchiveUtility::FinishBackgroundSaves();
        std::map<std::string, std::string> damaged;
        for (const auto& a : archives) {
            ASSERT_TRUE(fs::exists(Data("data/p/" + a + ".prev"))) << a;
            damaged[a] = d.of(ReadFile(Data("data/p/" + a)));
            WriteFile(Data("data/p/" + a), damaged[a]);
        }
        now = DateTime{2025, 7, 1, 9, 30, 0, 0};
        InitAndWait();
        p = Player();
        EXPECT_EQ(p->GetLevelProgress("a"), 40);
        EXPECT_EQ(p->GetLevelState("c"), LevelState::Finished);
        EXPECT_TRUE(p->IsLevelFav("A"));
        EXPECT_NE(Decrypted("data/p/sa.sv").find("\"firstLoginTime\":\"06/10/2025 12:00:00\""), std::string::npos)
            << "the unlock days go on from the first start";
        for (const auto& a : archives) {
            const auto copies = DamagedCopies(Data("data/p"), a);
            ASSERT_EQ(copies.size(), 1u) << a;
            EXPECT_EQ(ReadFile(Data("data/p/" + copies[0])), damaged[a]) << a;
        }
        EXPECT_EQ(logged.size(), archives.size()) << "each damaged file is logged once";
        ++round;
    }
    EXPECT_EQ(round, 3);

    // At most three damaged copies of a file, the oldest deleted first.
    for (int i = 0; i < 5; ++i) {
        WriteFile(Data("data/p/pa.sv"), "damaged " + std::to_string(i));
        InitAndWait();
        EXPECT_EQ(Player()->GetLevelProgress("a"), 40);
    }
    const auto copies = DamagedCopies(Data("data/p"), "pa.sv");
    ASSERT_EQ(copies.size(), 3u);
    std::vector<std::string> kept;
    for (const auto& c : copies) kept.push_back(ReadFile(Data("data/p/" + c)));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"damaged 2", "damaged 3", "damaged 4"}));
    Quorvel::Engine::SetLogSink({});
}
