// The video window over the shipped templates and string tables: it follows its task from the
// progress bar to the saved state and its share, cancels, and reports a failure; the picture
// notice and the ending panel open it.
#include "paint_ui/UiFixture.h"

#include <atomic>
#include <cstdlib>

#include "ui/locale/LocaleModule.h"
#include "ui/platform/PhotoAlbum.h"
#include "ui/popup/PrefabModule.h"
#include "ui/popup/UIVideoExport.h"

using namespace QuorvelTest;
using namespace Quorvel;
using UI::UIVideoExport;

namespace {

// The test plays the encoder by setting the fields, and the window sees them only through the
// interface. Finished with ok still false means failure. Cancel just leaves a mark and does not
// set done.
class FakeTask : public UI::IVideoTask {
public:
    float Progress() const override { return progress; }
    bool Done() const override { return done; }
    bool Succeeded() const override { return done && ok; }
    void Cancel() override { cancelled = true; }
    std::string Error() const override { return ok ? "" : "no H.264 encoder"; }
    bool Unsupported() const override { return unsupported; }
    std::atomic<float> progress{0};
    std::atomic<bool> done{false}, ok{false}, cancelled{false}, unsupported{false};
};

// Images and videos are kept apart so a test can tell that a video did not go out as a picture. A
// refused video is still recorded, because refuse changes only the answer.
class FakeShare : public UI::IShareSheet {
public:
    bool ShareImage(const std::string& p) override {
        images.push_back(p);
        return true;
    }
    bool ShareVideo(const std::string& p) override {
        videos.push_back(p);
        return !refuse;
    }
    std::vector<std::string> images, videos;
    bool refuse = false;
};

class VideoWindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        videos = dir / "videos";
        // Sends the album into the temporary directory, so that no test writes to the real video
        // folder of whoever runs it.
        setenv("XDG_VIDEOS_DIR", videos.c_str(), 1);
        // Runs once for each window that asks for a video, so task is always the newest one and
        // asked lists them in order. The window shares ownership of the task with the fixture.
        UI::SetVideoTaskMaker([this](const std::string& level, const std::string& file) {
            asked.push_back({level, file});
            task = std::make_shared<FakeTask>();
            return task;
        });
        canvas = Engine::Node::Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        canvas->AddComponent<Engine::CanvasScaler>();
    }
    void TearDown() override {
        // The maker captures this fixture and must be gone before it is destroyed.
        UI::SetVideoTaskMaker({});
        unsetenv("XDG_VIDEOS_DIR");
        UiTest::TearDown();
    }
    UIVideoExport* Pop(const std::string& level) {
        auto* w = Module::PrefabModule::Instance()->PopVideoExport(canvas, level);
        // The sheet can be swapped after opening because sharing waits for a tap. Windows opened
        // by other means, such as the notice, do not get the fake.
        if (w) w->shareSheet = share;
        return w;
    }
    // Looks at the whole parent chain, so a button inside a hidden panel counts as hidden. So does
    // a null component.
    static bool Shown(Engine::Component* c) { return c && c->node()->activeInHierarchy(); }
    std::string Locale(const char* key) { return Module::LocaleModule::Instance()->GetLocale(key); }

    std::filesystem::path videos;
    std::vector<std::pair<std::string, std::string>> asked;
    std::shared_ptr<FakeTask> task;
    std::shared_ptr<FakeShare> share = std::make_shared<FakeShare>();
    Engine::Node* canvas = nullptr;
};

}  // namespace

TEST_F(VideoWindowTest, FollowsItsTaskFromTheProgressBarToTheSavedVideoAndItsShare) {
    UIVideoExport* w = Pop("v01900");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "v01900");
    // The file is named after the level and lies in the app's own folder, which already exists
    // when the window is open.
    EXPECT_EQ(asked[0].second, (videos / "Quorvel/v01900.mp4").string());
    EXPECT_TRUE(std::filesystem::is_directory(videos / "Quorvel"));
    app->StepSeconds(0.3f, 0.05f);
    EXPECT_EQ(w->GetState(), UIVideoExport::State::Making);
    EXPECT_EQ(w->titleText->text(), Locale("VIDEO_MAKING"));
    EXPECT_TRUE(Shown(w->cancelBtn));
    EXPECT_FALSE(Shown(w->shareBtn));
    EXPECT_FALSE(Shown(w->doneBtn));

    task->progress = 0.5f;
    app->Step();
    EXPECT_EQ(w->percentText->text(), "50%");
    // The bar is sized by its right anchor, so half the progress puts the anchor at 0.5 whatever
    // the window's width.
    EXPECT_FLOAT_EQ(w->progressBar->anchorMax.x, 0.5f);

    task->progress = 1.f;
    task->ok = true;
    // done is set last because Succeeded needs both flags; the other way round, the task would
    // briefly look finished and failed.
    task->done = true;
    app->Step();
    EXPECT_EQ(w->GetState(), UIVideoExport::State::Saved);
    EXPECT_EQ(w->titleText->text(), Locale("VIDEO_SAVED"));
    EXPECT_FALSE(Shown(w->cancelBtn));
    EXPECT_TRUE(Shown(w->shareBtn));
    int before = 0;
    // The hook is set after saving and must run once for this tap.
    w->beforeShare = [&before] { ++before; };
    ASSERT_TRUE(app->Tap(w->shareBtn->node()->Path()));
    EXPECT_EQ(share->videos, std::vector<std::string>{(videos / "Quorvel/v01900.mp4").string()});
    EXPECT_EQ(w->descText->text(), Locale("VIDEO_SAVED_DESC"));
    EXPECT_TRUE(share->images.empty());
    EXPECT_EQ(before, 1);
    // A system with nothing to share with: the window says where the video is.
    share->refuse = true;
    ASSERT_TRUE(app->Tap(w->shareBtn->node()->Path()));
    // Only the path is looked for, since the words around it depend on the language.
    EXPECT_NE(w->descText->text().find((videos / "Quorvel/v01900.mp4").string()), std::string::npos)
        << w->descText->text();
    // Closing destroys the window and leaves w dangling, so a Ref is taken beforehand. The node
    // counts as gone if the Ref is empty or the node is marked destroyed.
    Engine::Ref<Engine::Node> root(w->node());
    ASSERT_TRUE(app->Tap(w->doneBtn->node()->Path()));
    app->StepSeconds(0.5f, 0.05f);
    EXPECT_FALSE(root.get() && !root.get()->IsDestroyed());
}

TEST_F(VideoWindowTest, CancelStopsTheTaskAndClosesTheWindow) {
    UIVideoExport* w = Pop("v01900");
    ASSERT_NE(w, nullptr);
    app->StepSeconds(0.3f, 0.05f);
    task->progress = 0.3f;
    Engine::Ref<Engine::Node> root(w->node());
    ASSERT_TRUE(app->Tap(w->cancelBtn->node()->Path()));
    // Checked before any further stepping: the task is told at the tap, not when the closing
    // animation ends.
    EXPECT_TRUE(task->cancelled);
    app->StepSeconds(0.5f, 0.05f);
    EXPECT_FALSE(root.get() && !root.get()->IsDestroyed());
}

TEST_F(VideoWindowTest, AFailedVideoOrNoMakerSaysSoAndOffersNoShare) {
    UIVideoExport* w = Pop("v01900");
    ASSERT_NE(w, nullptr);
    task->done = true;  // failed: ok stays false
    app->Step();
    EXPECT_EQ(w->GetState(), UIVideoExport::State::Failed);
    EXPECT_EQ(w->titleText->text(), Locale("VIDEO_FAILED"));
    EXPECT_EQ(w->descText->text(), Locale("VIDEO_FAILED_DESC"));
    EXPECT_FALSE(Shown(w->shareBtn));
    EXPECT_FALSE(Shown(w->cancelBtn));
    EXPECT_TRUE(Shown(w->doneBtn));
    // Calls the handler directly, past the hidden button, to show that it checks the state itself.
    w->OnShareBtn();
    EXPECT_TRUE(share->videos.empty());

    // Without an H.264 encoder the window says so rather than "try again".
    UIVideoExport* bare = Pop("v01902");
    ASSERT_NE(bare, nullptr);
    // Opening the second window replaced task, so these flags reach bare and leave the first
    // window as it was.
    task->unsupported = true;
    task->done = true;
    app->Step();
    EXPECT_EQ(bare->GetState(), UIVideoExport::State::Failed);
    EXPECT_EQ(bare->descText->text(), Locale("VIDEO_NO_ENCODER_DESC"));

    UI::SetVideoTaskMaker({});
    UIVideoExport* none = Pop("v01901");
    ASSERT_NE(none, nullptr);
    // With no maker there is no task to follow, so the window is in the failed state as soon as it
    // opens, without a frame.
    EXPECT_EQ(none->GetState(), UIVideoExport::State::Failed);
}

TEST_F(VideoWindowTest, ThePictureNoticeOfAFinishedPictureOpensIt) {
    auto* n = Module::PrefabModule::Instance()->PopNotifyWithTexture(canvas, "v01868", UI::NotifyType::Finish);
    ASSERT_NE(n, nullptr);
    app->StepSeconds(0.3f, 0.05f);
    ASSERT_NE(n->videoBtn, nullptr);
    ASSERT_TRUE(app->Tap(n->videoBtn->node()->Path()));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "v01868");
    // The notice opens the window itself and hands back no pointer, so it is looked up in the
    // scene.
    auto* w = Engine::Scene::FindObjectOfType<UIVideoExport>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetState(), UIVideoExport::State::Making);
    // The notice stays beneath it.
    EXPECT_TRUE(n->node()->activeInHierarchy());
}

TEST(VideoFolder, ComesFromTheEnvironmentThenUserDirsThenHome) {
    TempDir dir;
    const std::string home = (dir.Path() / "home").string();
    std::filesystem::create_directories(home + "/.config");
    // The pictures entry comes first so that a lookup taking the wrong line would be noticed, and
    // $HOME is written literally for the reader to expand. The temporary stream closes at the end
    // of this statement, so the file is complete before it is read.
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
    const char* oldHome = std::getenv("HOME");
    // Copied because the pointer from getenv may stop being valid once setenv changes the
    // variable.
    const std::string keepHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    // With this unset the configuration folder is .config under the home directory, where the file
    // was just written.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_VIDEOS_DIR");
    EXPECT_EQ(UI::FindVideosDir(), home + "/Filme");
    setenv("XDG_VIDEOS_DIR", (home + "/Env").c_str(), 1);
    // The file still names Filme here, so this shows that the environment wins over it.
    EXPECT_EQ(UI::FindVideosDir(), home + "/Env");
    unsetenv("XDG_VIDEOS_DIR");
    std::filesystem::remove(home + "/.config/user-dirs.dirs");
    EXPECT_EQ(UI::FindVideosDir(), home + "/Videos");
    EXPECT_EQ(UI::VideoAlbumDir("Quorvel"), home + "/Videos/Quorvel");
    EXPECT_TRUE(std::filesystem::is_directory(home + "/Videos/Quorvel"));
    // A name that would climb out of the video folder is refused with an empty path.
    EXPECT_EQ(UI::VideoAlbumDir("../up"), "");
    if (oldHome) setenv("HOME", keepHome.c_str(), 1);
}
