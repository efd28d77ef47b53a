// The launch scene: its screen, the move to the gallery once the player data is read, the
// network warning that holds the launch, a finished picture of the command line that opens the
// gallery on its notice, and the relaunches of a broken shipped configuration.
#include <gtest/gtest.h>

#include "PaintSceneKit.h"
#include "app/Launch.h"
#include "ui/locale/StringExtension.h"
#include "ui/popup/UINotices.h"

using namespace PaintTest;
using namespace Quorvel;
using Engine::Scene;

namespace {

class LaunchTest : public PaintSceneTest {
protected:
    // Loads the launch scene for `level` (empty: the gallery) and runs up to `seconds`, stopping
    // when the gallery or the paint screen is reached.
    void Launch(const std::string& level, float seconds = 5) {
        LaunchCtrl::OpenLevel() = level;
        app->LoadScene(LaunchCtrl::LaunchScene);
        const int before = left;
        for (int i = 0; i < int(seconds * 60) && left == before && !Paint(); ++i) app->Step();
    }
    Quorvel::UI::UIDialogWarningCtrl* Dialog() const { return Scene::FindObjectOfType<Quorvel::UI::UIDialogWarningCtrl>(); }
    void TearDown() override {
        LaunchCtrl::OpenLevel().clear();
        PaintSceneTest::TearDown();
    }
};

TEST_F(LaunchTest, ShowsTheLaunchScreenThenTheGalleryOnceThePlayerDataIsRead) {
    LaunchCtrl::OpenLevel().clear();
    app->LoadScene(LaunchCtrl::LaunchScene);
    app->Step();
    Engine::Node* version = Scene::FindByPath("LaunchCanvas/LaunchScene/Version");
    ASSERT_NE(version, nullptr);
    EXPECT_NE(version->GetComponent<Engine::Text>()->text().find(QUORVEL_VERSION), std::string::npos);
    ASSERT_NE(Scene::FindByPath("LaunchCanvas/LaunchScene/Logo"), nullptr);
    Engine::Node* arc = Scene::FindByPath("LaunchCanvas/LaunchScene/Spinner/Arc");
    ASSERT_NE(arc, nullptr);
    const float before = arc->localRotation;
    app->Step();
    EXPECT_NE(arc->localRotation, before);  // the spinner turns
    Shot("launch_screen");
    for (int i = 0; i < 300 && !left; ++i) app->Step();
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(Player()->IsInited());
    EXPECT_FALSE(Game()->configError);
    EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(LaunchTest, WithoutANetworkTheWarningShowsAndTheLaunchWaits) {
    services.system->online = false;
    Launch("", 3);
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(Player()->IsInited());
    ASSERT_NE(Dialog(), nullptr);
    ASSERT_NE(Dialog()->descText, nullptr);
    EXPECT_EQ(Dialog()->descText->text(), Quorvel::UI::StringExtension::ToLocale("NETWORK_WARNING"));
    Shot("launch_offline");
    // Its OK only closes it; the launch still waits.
    ASSERT_NE(Dialog()->okBtn, nullptr);
    Dialog()->OnOk();
    StepSeconds(1);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(LaunchTest, ARelaunchOfflineOpensTheGalleryWhenThePlayerDataWasReadBefore) {
    Launch("");
    ASSERT_EQ(left, 1);
    services.system->online = false;
    Launch("");
    EXPECT_EQ(left, 2);
}

TEST_F(LaunchTest, AFinishedPictureOfTheCommandLineOpensTheGalleryOnItsNotice) {
    Ship("v1", GridPlan(64, 64, 2, 2, 2));
    Launch("");
    ASSERT_EQ(left, 1);
    Player()->FinishLevel("v1");
    Player()->SaveProgressArchive();
    ASSERT_EQ(Player()->GetLevelState("v1"), Module::LevelState::Finished);
    MakeApp();  // a new run of the program over the same data
    Launch("v1");
    EXPECT_EQ(left, 1);
    EXPECT_EQ(Paint(), nullptr);
    EXPECT_EQ(Game()->openNotifyLevel, "v1");
    EXPECT_TRUE(Game()->curLevel.empty());
    // A picture not finished opens on the paint screen.
    Ship("v2", GridPlan(64, 64, 2, 2, 2));
    MakeApp();
    Game()->openNotifyLevel.clear();
    ASSERT_TRUE(Open("v2"));
    EXPECT_EQ(Game()->curLevel, "v2");
    EXPECT_TRUE(Game()->openNotifyLevel.empty());
}

TEST_F(LaunchTest, ABrokenShippedConfigurationRelaunchesFiveTimesThenAsks) {
    WriteZip(dir.Path() / "assets/a.bundle", {{"gc", "not a configuration"}});
    Launch("", 3);
    EXPECT_EQ(left, 0);
    EXPECT_TRUE(Game()->configError);
    EXPECT_EQ(Game()->failCount, 0);  // five silent relaunches, then the dialog reset the count
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Dialog()->reopen);
    EXPECT_EQ(Dialog()->descText->text(), Quorvel::UI::StringExtension::ToLocale("LOAD_ERROR"));
    // Its OK relaunches: five more silent tries, then the dialog again.
    Dialog()->OnOk();
    StepSeconds(3);
    EXPECT_EQ(left, 0);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Dialog()->reopen);
}

}  // namespace
