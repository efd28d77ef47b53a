// The content this build ships (made by the level builder) read by the game's content code: the
// shipped configuration archive, the endpoint tree served over loopback, and level packages from
// the shipped files and from the endpoint. Skipped in builds that make no content.
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "base/IdRule.h"
#include "engine/Texture.h"

using namespace ContentTest;
using Quorvel::Utility::IdRule;

namespace {

// Fixed at compile time, so the tests read the build tree they were built with: packed assets
// below assets, the endpoint's files below site.
const fs::path kBuild = QUORVEL_BUILD_DIR;

// Lets a PlayerFixture run on real content. Every regular file below site/i is served under its
// path relative to site, so site/i/gc/gc.ck answers /i/gc/gc.ck. Packages below site/pdf are not
// served here; a test that wants one has to add it itself.
class ShippedContent : public PlayerFixture {
protected:
    void SetUp() override {
        // One file stands for the shipped half and one for the served half; the tests need both.
        // The skip returns from SetUp at once, before the base fixture is set up.
        if (!fs::exists(kBuild / "assets/a.bundle") || !fs::exists(kBuild / "site/i/gc/gc.ck"))
            GTEST_SKIP() << "this build made no content (QUORVEL_BUILD_CONTENT=OFF)";
        PlayerFixture::SetUp();
        assetsDir = (kBuild / "assets").string();
        InstallServices();
        // The configuration endpoint's tree as the level builder laid it out.
        for (auto& f : fs::recursive_directory_iterator(kBuild / "site/i"))
            if (f.is_regular_file())
                ContentServer::Get().Set("/" + fs::relative(f.path(), kBuild / "site").generic_string(),
                                         {200, ReadFile(f.path())});
    }
    std::optional<std::string> Save(const std::string& level) {
        std::optional<std::string> got;
        Quorvel::Engine::Coroutines::Start(
            nullptr, Player()->LoadLogoPngAssetAsync(level, [&got](const std::string& p) { got = p; }));
        StepUntil([&] { return got.has_value(); }, std::chrono::seconds(20));
        return got;
    }
};

}  // namespace

TEST_F(ShippedContent, TheShippedConfigurationAndTheEndpointAgree) {
    InitAndWait();
    auto* p = Player();
    EXPECT_EQ(configErrors, 0);
    ASSERT_TRUE(p->categoryConfig && p->topConfig && p->promoteConfig && p->gameConfig);
    EXPECT_GT(p->CategoryCount(), 0);
    // The served check text is the shipped one: nothing downloaded at the first start.
    EXPECT_EQ(ContentServer::Get().HitCount("/i/gc/gc.dat"), 0);
    EXPECT_TRUE(p->updateArchive.contains("gc"));

    // Collects every id that must work as a level list. Top entries contribute only when their
    // type is OpenList, because only then is p taken as a list id here.
    std::vector<std::string> lists{RuntimeDef::Latest};
    for (const auto& c : p->categoryConfig->data) lists.push_back(c.n);
    for (const auto& pr : p->promoteConfig->data) lists.push_back(pr.n);
    for (const auto& t : p->topConfig->data)
        if (t.t == Quorvel::Module::TopConfigEntity::OpenList) lists.push_back(t.p);
    for (const auto& id : lists) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(IdRule::IsValid(id));
        EXPECT_TRUE(fs::exists(Data("data/c/" + id + ".dat")));
        auto list = p->GetLevelList(id);
        EXPECT_FALSE(list.empty()) << "something to show on the first day";
        for (const auto& e : list) EXPECT_TRUE(IdRule::IsValid(e.n)) << e.n;
    }
    // The update checks finish over several steps. Looking at the hits before every id is in
    // updateArchive could pass merely because a download had not started yet.
    ASSERT_TRUE(StepUntil([&] {
        for (const auto& id : lists)
            if (!p->updateArchive.contains(id)) return false;
        return true;
    }));
    for (const auto& h : ContentServer::Get().Hits())
        EXPECT_EQ(h.find(".dat"), std::string::npos) << "every shipped list is current: " << h;
}

TEST_F(ShippedContent, ShippedAndServedPackagesGiveTheirColourPicture) {
    InitAndWait();
    std::vector<std::string> shipped;
    for (auto& f : fs::directory_iterator(kBuild / "assets/Levels"))
        if (f.path().extension() == ".pdf") shipped.push_back(f.path().stem().string());
    std::sort(shipped.begin(), shipped.end());
    ASSERT_FALSE(shipped.empty());
    // Sorting first makes the same three packages, or fewer, come up on every run.
    shipped.resize(std::min<std::size_t>(shipped.size(), 3));
    for (const auto& level : shipped) {
        SCOPED_TRACE(level);
        fs::create_directories(PlayerModule::ZipCacheDir());
        // Placed in the cache under its own name, the package is there before Save asks for the
        // level.
        fs::copy_file(kBuild / "assets/Levels" / (level + ".pdf"), PlayerModule::ZipCacheDir() + level + ".pdf");
        auto path = Save(level);
        // Each level ends at this same path, so its picture is loaded before the next round.
        ASSERT_EQ(path.value_or("<none>"), PlayerModule::ThumbDir() + "tmp.jpg");
        auto picture = Quorvel::Engine::Texture::LoadFile(*path, true);
        ASSERT_TRUE(picture);
        EXPECT_GT(picture->width(), 100);
    }
    // One the endpoint serves (over HTTPS), not shipped.
    std::string served;
    for (auto& d : fs::directory_iterator(kBuild / "site/pdf")) {
        std::string level = d.path().filename().string();
        if (!fs::exists(kBuild / "assets/Levels" / (level + ".pdf"))) {
            served = level;
            break;
        }
    }
    ASSERT_FALSE(served.empty());
    ContentServer::Get().Set("/pdf/" + served + "/" + served + ".pdf",
                             {200, ReadFile(kBuild / "site/pdf" / served / (served + ".pdf"))});
    auto path = Save(served);
    ASSERT_EQ(path.value_or("<none>"), PlayerModule::ThumbDir() + "tmp.jpg");
    EXPECT_TRUE(Quorvel::Engine::Texture::LoadFile(*path, true));
    // Nothing here copied this package into the cache by hand, so its presence shows that the load
    // stored what it fetched.
    EXPECT_TRUE(fs::exists(PlayerModule::ZipCacheDir() + served + ".pdf"));
}
