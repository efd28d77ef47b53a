// The controls of the paint screen on the real template: progress, quit confirmation with the
// dislike button, pause, leaving, auto-fill, the ending panel with save and share.
#include "paint_ui/AlbumKit.h"
#include "paint_ui/PaintScreenKit.h"

#include "base/Zip.h"
#include "base/FileSystem.h"
#include "base/Image.h"
#include "frame/RuntimeDef.h"
#include "ui/platform/PhotoAlbum.h"
#include "ui/widgets/UIFrameAnimation.h"

using namespace QuorvelTest;
using namespace Quorvel;
namespace fs = std::filesystem;

namespace {

// The fixture opens a four-colour, 16-zone picture whose stored progress is 37%, with a test album
// and share sheet in place of the platform's. Tests drive the controls by taps or direct calls,
// then read the nodes' state and the calls counted on the paint screen.
class ControlsTest : public PaintScreenTest {
protected:
    // The base SetUp has to come first, because the next line already uses the app. Build then
    // makes the controls that the later lines configure.
    void SetUp() override {
        PaintScreenTest::SetUp();
        app->RegisterScene(1, "Gallery", [this] { ++galleryLoads; });
        // Stored before Build and Init, so the 37% is there whenever the controls read it. The
        // empty PaintProgress handed to the cells below could not supply that number.
        Module::PlayerModule::Instance()->progressDictArchive.set("v01868", 37);
        Build();
        album = std::make_shared<TestAlbum>(dir / "Pictures");
        share = std::make_shared<TestShare>();
        // These can be set only once Build has made ctrl. The fixture keeps its own pointers, so a
        // test can change the permission midway and read the counters afterwards.
        ctrl->photoAlbum = album;
        ctrl->shareSheet = share;
        auto marks = MakeMarks(Palette(4));
        std::vector<std::int32_t> ids{1, 2, 3, 4};
        cells->Init(ids, marks, GamePlay::PaintProgress());
        ctrl->Init(marks.ZoneCount());
        app->Step();
    }
    // Goes straight to the ending panel without painting a zone. The 0.4 s of steps run before a
    // test taps the panel's buttons.
    void Finish() {
        ctrl->SetFinishBegin();
        ctrl->SetFinishEnd();
        app->StepSeconds(0.4f, 0.1f);
    }
    // Expected texts come from the same lookup as the current locale, so the tests don't depend on
    // the wording of a translation.
    std::string L(const std::string& key) { return Module::LocaleModule::Instance()->GetLocale(key); }
    std::string AlbumFile() { return dir / "Pictures/Quorvel/v01868.jpg"; }
    std::shared_ptr<TestAlbum> album;
    std::shared_ptr<TestShare> share;
    int galleryLoads = 0;
};
}  // namespace

TEST_F(ControlsTest, StoredPercentageShowsBeforeTheFirstTap) {
    EXPECT_EQ(ctrl->progressText->text(), "37%");
    // The bar works in fractions while the text and preProgress use whole percent: 37 becomes
    // 0.37.
    EXPECT_NEAR(ctrl->ProgressBarValue(), 0.37f, 1e-5f);
    EXPECT_EQ(ctrl->preProgress, 37);
    EXPECT_FALSE(ctrl->loadingMask->activeSelf());
    EXPECT_TRUE(ctrl->playPanel->activeSelf());
    EXPECT_TRUE(ctrl->infinityGo->activeSelf());
    EXPECT_TRUE(ctrl->fillInfinity->activeSelf());
    EXPECT_EQ(ctrl->zoneCount, 16);
    EXPECT_EQ(ctrl->level, "v01868");

    // Text and preProgress must change within the call. The bar is compared only after 0.3 s of
    // frames, which leaves it time to move from 0.37 to 0.42.
    ctrl->UpdateProgressBar(42);
    EXPECT_EQ(ctrl->progressText->text(), "42%");
    EXPECT_EQ(ctrl->preProgress, 42);
    app->StepSeconds(0.3f, 0.05f);
    EXPECT_NEAR(ctrl->ProgressBarValue(), 0.42f, 1e-5f);
}

TEST_F(ControlsTest, LoadingMaskUntilInitThenOnlyWhenAsked) {
    // SetUp has already called Init, so a fresh app and Build are needed to see the state between
    // Build and Init.
    MakeApp(1080, 1920);
    Build();
    EXPECT_TRUE(ctrl->loadingMask->activeSelf());
    EXPECT_FALSE(ctrl->playPanel->activeSelf());
    EXPECT_FALSE(ctrl->endingPanel->activeSelf());
    ctrl->Init(10);
    EXPECT_FALSE(ctrl->loadingMask->activeSelf());
    ctrl->ShowLoading(true);
    EXPECT_TRUE(ctrl->loadingMask->activeSelf());
    ctrl->ShowLoading(false);
    EXPECT_FALSE(ctrl->loadingMask->activeSelf());
}

TEST_F(ControlsTest, DislikeThenBackShowsTheProgressText) {
    TapNode(ctrl->backBtn->node());
    ASSERT_TRUE(ctrl->quitConfirmPanel->activeSelf());
    EXPECT_FALSE(paint->touch);
    EXPECT_TRUE(ctrl->dislikeBtn->interactable);
    EXPECT_EQ(ctrl->dislikeImage->color, (Engine::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(ctrl->dislikeBtnText->text(), L("DISLIKE_DESC"));
    EXPECT_TRUE(ctrl->heartbreak->activeSelf());

    TapNode(ctrl->dislikeBtn->node());
    EXPECT_EQ(paint->Count("Dislike"), 1);
    EXPECT_FALSE(ctrl->dislikeBtn->interactable);
    EXPECT_EQ(ctrl->dislikeBtnText->text(), L("DISLIKE_DONE_DESC"));
    EXPECT_EQ(ctrl->dislikeImage->color, GamePlay::PaintUICtrl::DislikeDoneColor);
    EXPECT_FALSE(ctrl->heartbreak->activeSelf());
    // The button is no longer interactable, so this tap must not reach the paint screen; the count
    // stays at 1.
    TapNode(ctrl->dislikeBtn->node());
    EXPECT_EQ(paint->Count("Dislike"), 1) << "once per visit";

    TapNode(ctrl->quitCancelBtn->node());
    EXPECT_FALSE(ctrl->quitConfirmPanel->activeSelf());
    EXPECT_TRUE(paint->touch);

    // After a dislike, the reopened panel uses the dislike button's text for progress. A new
    // value, 58, shows that the text is made when the panel opens and not kept from before.
    ctrl->UpdateProgressBar(58);
    TapNode(ctrl->backBtn->node());
    ASSERT_TRUE(ctrl->quitConfirmPanel->activeSelf());
    EXPECT_EQ(ctrl->dislikeBtnText->text(), Module::LocaleModule::Instance()->GetLocale("QUIT_CONFIRM_PROG", 58));
    // The comparison above would also pass if the translation had no place for the number, so the
    // digits are looked for separately.
    EXPECT_NE(ctrl->dislikeBtnText->text().find("58"), std::string::npos);
    EXPECT_FALSE(ctrl->heartbreak->activeSelf());
    EXPECT_FLOAT_EQ(ctrl->dislikeImage->color.a, 0.01f);
    Shot("quit_after_dislike");
}

TEST_F(ControlsTest, EveryWayOutSavesOnceAndOpensTheGallery) {
    struct Case {
        const char* what;
        std::function<void(GamePlay::PaintUICtrl*)> leave;
    };
    // Each case tries to leave a second time, by the same or another button, so an OnExit count of
    // 1 shows that repeated exits are ignored.
    const Case cases[] = {
        {"confirmed quit", [](GamePlay::PaintUICtrl* c) { c->OnBackBtn(); c->OnBackConfirm(); c->OnBackConfirm(); }},
        {"continue", [](GamePlay::PaintUICtrl* c) { c->SetFinishEnd(); c->OnContinueBtn(); c->OnContinueBtn(); }},
        {"load failure", [](GamePlay::PaintUICtrl* c) { c->QuitByError(); c->OnContinueBtn(); }},
    };
    for (const Case& c : cases) {
        // Without a gallery scene to switch to, the screen stays and can be looked at.
        MakeApp(1080, 1920);
        // Every round builds the screen anew, since leaving is final for a screen and the OnExit
        // count must start from zero.
        Build();
        ctrl->Init(10);
        c.leave(ctrl);
        EXPECT_TRUE(ctrl->loadingMask->activeSelf()) << c.what;
        EXPECT_EQ(paint->Count("OnExit"), 1) << c.what;
        EXPECT_TRUE(ctrl->isLeaving()) << c.what;
    }
    // With the gallery registered the switch happens, after OnExit.
    MakeApp(1080, 1920);
    std::vector<std::string> order;
    app->RegisterScene(1, "Gallery", [&order] { order.push_back("gallery"); });
    Build();
    // Keeps the paint node alive through the scene change, which would otherwise destroy it along
    // with the old scene.
    paint->node()->DontDestroyOnLoad();
    paint->onExit = [&order] { order.push_back("OnExit"); };
    ctrl->Init(10);
    ctrl->OnContinueBtn();
    app->Step();
    // Both callbacks write to one list, so this checks the order as well as the calls: progress
    // must be saved before the gallery loads.
    EXPECT_EQ(order, (std::vector<std::string>{"OnExit", "gallery"}));
    EXPECT_EQ(app->activeScene(), 1);
}

TEST_F(ControlsTest, PausePanelTakesTheInputUntilResumed) {
    // The quit panel is opened first to show that pausing replaces it, so the two never stack.
    ctrl->OnBackBtn();
    ctrl->ShowPausePanel();
    EXPECT_FALSE(ctrl->quitConfirmPanel->activeSelf());
    EXPECT_TRUE(ctrl->pausePanel->activeSelf());
    EXPECT_FALSE(paint->touch);
    app->StepSeconds(0.3f, 0.1f);
    TapNode(ctrl->resumeBtn->node());
    EXPECT_FALSE(ctrl->pausePanel->activeSelf());
    EXPECT_TRUE(paint->touch);
}

TEST_F(ControlsTest, ResumingAFinishedPictureLeavesItsInputOff) {
    // Touch is switched off by hand here, as the state a finished picture is in before the pause.
    paint->DisableTouch();
    ctrl->SetFinishBegin();
    ctrl->SetFinishEnd();
    ctrl->ShowPausePanel();
    ctrl->OnResumeBtn();
    EXPECT_FALSE(ctrl->pausePanel->activeSelf());
    EXPECT_TRUE(ctrl->endingPanel->activeSelf());
    EXPECT_FALSE(paint->touch);
    // The flag shows only the final state; the count also rules out touch being turned on for a
    // moment and off again.
    EXPECT_EQ(paint->Count("EnableTouch"), 0);
}

TEST_F(ControlsTest, EscapeClosesWhatIsOpenFirst) {
    app->Key("Escape");
    EXPECT_TRUE(ctrl->quitConfirmPanel->activeSelf());
    app->Key("Escape");
    EXPECT_FALSE(ctrl->quitConfirmPanel->activeSelf());
    ctrl->ShowPausePanel();
    app->Key("Escape");
    EXPECT_FALSE(ctrl->pausePanel->activeSelf());
    EXPECT_TRUE(paint->touch);
    EXPECT_EQ(paint->Count("OnExit"), 0);
}

TEST_F(ControlsTest, ButtonsReachThePaintScreenAndAutoFillStartsOnce) {
    TapNode(ctrl->tipsBtnObj);
    TapNode(ctrl->fillBtnObj);
    EXPECT_EQ(paint->Count("DoTips"), 1);
    EXPECT_EQ(paint->Count("DoFill"), 1);
    ctrl->UpdateTipsNumber();
    ctrl->UpdateFillsNumber();
    EXPECT_TRUE(ctrl->infinityGo->activeSelf());
    EXPECT_TRUE(ctrl->fillInfinity->activeSelf());

    TapNode(ctrl->autoBtn->node());
    TapNode(ctrl->autoBtn->node());
    // A direct call bypasses the button, so the disabled button can't be what stops it: AutoPaint
    // itself has to refuse a second start.
    ctrl->AutoPaint();
    EXPECT_EQ(paint->Count("AutoPaint"), 1);
    EXPECT_FALSE(ctrl->autoBtn->interactable);
}

TEST_F(ControlsTest, ClickAnimationRestartsWherePressedInTheFilledColour) {
    auto* anim = ctrl->clickAnimation;
    // With a single frame the later check that the animation advanced could never pass.
    ASSERT_GT(anim->FrameCount(), 1);
    Engine::Vec2 press{300, 1200};
    ctrl->ClickAnimation(press, Engine::Color::Rgb(10, 200, 30));
    EXPECT_TRUE(anim->IsPlaying);
    EXPECT_EQ(anim->mCurFrame, 0);
    EXPECT_EQ(anim->ImageSource->color, Engine::Color::Rgb(10, 200, 30));
    app->Step();
    Engine::Vec2 at = CenterOf(anim->node());
    EXPECT_NEAR(at.x, press.x, 0.5f);
    EXPECT_NEAR(at.y, press.y, 0.5f);
    // About nine frames at 60 per second, enough to leave frame 0 so that the restart below can be
    // seen.
    app->StepSeconds(0.15f, 1.f / 60.f);
    EXPECT_GT(anim->mCurFrame, 0);
    ctrl->ClickAnimation({500, 500}, Engine::Color::White());
    EXPECT_EQ(anim->mCurFrame, 0) << "a new tap starts from the first frame";
}

TEST_F(ControlsTest, FinishHidesThePaletteAndShowsTheEndingPanel) {
    ctrl->SetFinishBegin();
    EXPECT_FALSE(ctrl->playPanel->activeSelf());
    EXPECT_FALSE(ctrl->tipsBtnObj->activeSelf());
    EXPECT_FALSE(ctrl->sketchObj->activeSelf());
    EXPECT_FALSE(ctrl->endingPanel->activeSelf());
    ctrl->SetFinishEnd();
    EXPECT_TRUE(ctrl->endingPanel->activeSelf());
    EXPECT_TRUE(ctrl->saveBtn->interactable);
    app->StepSeconds(0.4f, 0.1f);
    TapNode(ctrl->playBtn->node());
    EXPECT_EQ(paint->Count("RestartReplay"), 1);
}

TEST_F(ControlsTest, SavingTwiceSavesOnce) {
    // The picture is made from this cached package, so saving needs no network.
    CachePackage(dir / "data", "v01868");
    Finish();
    TapNode(ctrl->saveBtn->node());
    TapNode(ctrl->saveBtn->node());
    app->StepFrames(5);
    EXPECT_EQ(album->saves, 1);
    EXPECT_TRUE(fs::exists(AlbumFile()));
    auto bytes = Engine::FileSystem::ReadFile(AlbumFile());
    ASSERT_TRUE(bytes && bytes->size() > 3);
    EXPECT_EQ((*bytes)[0], 0xFF);  // a JPEG
    EXPECT_EQ(Floats(), std::vector<std::string>{L("SAVED_DESC")});
    EXPECT_FALSE(ctrl->saveBtn->interactable);
    EXPECT_FALSE(Module::PlayerModule::Instance()->triggerPause);
    TapNode(ctrl->saveBtn->node());
    app->StepFrames(5);
    EXPECT_EQ(album->saves, 1);
    EXPECT_EQ(Floats().size(), 1u);
}

TEST_F(ControlsTest, SavingWithThePermissionNeverAskedOnlyAsksForIt) {
    CachePackage(dir / "data", "v01868");
    // TestAlbum answers a request at once with its unchanged state, so the permission is still
    // undetermined afterwards and nothing may be saved or announced.
    album->state = UI::AlbumPermission::NotDetermined;
    Module::PlayerModule::Instance()->triggerPause = true;
    Finish();
    TapNode(ctrl->saveBtn->node());
    app->StepFrames(5);
    EXPECT_EQ(album->requests, 1);
    EXPECT_EQ(album->saves, 0);
    EXPECT_EQ(Module::PlayerModule::Instance()->triggerCount, 2);
    EXPECT_TRUE(Module::PlayerModule::Instance()->triggerPause);
    EXPECT_TRUE(ctrl->saveBtn->interactable);
    EXPECT_TRUE(Floats().empty());
    EXPECT_FALSE(fs::exists(AlbumFile()));
}

TEST_F(ControlsTest, SavingWithoutPermissionSaysSo) {
    CachePackage(dir / "data", "v01868");
    album->state = UI::AlbumPermission::Denied;
    Finish();
    TapNode(ctrl->saveBtn->node());
    app->StepFrames(5);
    EXPECT_EQ(album->saves, 0);
    EXPECT_EQ(Floats(), std::vector<std::string>{L("NO_PERMISSION_ALBUM")});
    // Save stays usable, so the player can try again after granting the permission.
    EXPECT_TRUE(ctrl->saveBtn->interactable);
}

TEST_F(ControlsTest, APictureThatCannotBeMadeLeavesSaveReadyAndSharesNothing) {
    Finish();  // no package in the cache, no network: no picture
    TapNode(ctrl->saveBtn->node());
    app->StepFrames(5);
    EXPECT_EQ(album->saves, 0);
    EXPECT_TRUE(ctrl->saveBtn->interactable);
    EXPECT_TRUE(Floats().empty());
    TapNode(ctrl->shareBtn->node());
    app->StepFrames(5);
    EXPECT_TRUE(share->shared.empty());
    EXPECT_TRUE(ctrl->shareBtn->interactable);
}

TEST_F(ControlsTest, ShareHandsThePictureOverWithoutAPausePanelAfterwards) {
    CachePackage(dir / "data", "v01868");
    // Starts as true so that the false expected below can only come from sharing.
    Module::PlayerModule::Instance()->triggerPause = true;
    Finish();
    // Called directly so the disabled button can be checked before any more frames run and finish
    // the picture.
    ctrl->OnShareBtn();
    EXPECT_FALSE(ctrl->shareBtn->interactable) << "while the picture is made";
    ctrl->OnShareBtn();  // ignored meanwhile
    EXPECT_FALSE(Module::PlayerModule::Instance()->triggerPause);
    app->StepFrames(5);
    ASSERT_EQ(share->shared.size(), 1u);
    EXPECT_TRUE(fs::exists(share->shared[0]));
    EXPECT_TRUE(ctrl->shareBtn->interactable);
}

TEST_F(ControlsTest, BottomControlsFollowTheScreenLayout) {
    struct Case {
        int w, h;
    };
    for (Case s : {Case{1080, 1920}, Case{1536, 2048}}) {
        MakeApp(s.w, s.h);
        Build();
        ctrl->Init(10);
        app->Step();
        // Screen pixels per design unit. At 1536 x 2048 it is 2048 / 1920, about 1.067, so a 50
        // unit margin is about 53 pixels; dividing by it lets both screens share the same expected
        // numbers.
        float k = app->designScale();
        Engine::Vec2 c[4];
        // Corners run from bottom left (0) to top left (1) and top right (2), with y growing
        // upwards; the width and height checks below rely on this order.
        ctrl->tipsBtnObj->GetWorldCorners(c);
        EXPECT_NEAR(c[0].x / k, 50, 0.5f) << s.w;
        EXPECT_NEAR(c[0].y / k, 250, 0.5f);
        EXPECT_NEAR((c[2].x - c[0].x) / k, 100, 0.5f);
        ctrl->fillBtnObj->GetWorldCorners(c);
        EXPECT_NEAR((s.w - c[2].x) / k, 50, 0.5f);
        ctrl->sketchObj->GetWorldCorners(c);
        EXPECT_NEAR(c[0].y / k, 50, 0.5f);
        EXPECT_NEAR((c[1].y - c[0].y) / k, 150, 0.5f);
        EXPECT_NEAR(c[2].x, s.w, 0.5f);
        ctrl->touchArea->GetWorldCorners(c);
        EXPECT_NEAR(c[0].y / k, 180, 0.5f);
        EXPECT_NEAR(c[2].y, s.h, 0.5f);
        EXPECT_EQ(ctrl->touchArea->GetComponent<Engine::Graphic>(), nullptr) << "taps pass to the picture";
        // A tablet keeps the controls at the height's scale.
        EXPECT_NEAR(k, s.w > 1100 ? s.h / 1920.f : 1.f, 1e-3f);
    }
}
