// The paint screen with a keyboard and a mouse, through the QA script runner: zoom, pan, fit, hint,
// fill and colour keys; the zoom limits; stopping auto-fill; the answer to a tap on a zone of another
// colour; keys on the top window; a new window size; and when the loop may sleep.
#include "PaintSceneKit.h"

#include <sstream>

#include "engine/Gesture.h"
#include "engine/Time.h"
#include "frame/RuntimeDef.h"
#include "paint/screen/PaintFlowCtrl.h"
#include "paint/screen/ui/SketchCellControl.h"
#include "services/AudioModule.h"
#include "ui/popup/PrefabModule.h"
#include "ui/popup/UINotices.h"

using namespace PaintTest;
using Quorvel::Engine::Vec2;
using Quorvel::Engine::Vec3;

namespace {

class PaintDesktop : public PaintSceneTest {
protected:
    // 24 x 24 zones of 24 pixels: large enough that the zoom limits do not meet.
    void OpenGrid(int cols = 24, int rows = 24) {
        lv = Ship("lvdesk", GridPlan(24 * cols, 24 * rows, cols, rows, 4));
        ASSERT_TRUE(Open("lvdesk"));
        flow = Quorvel::Engine::Scene::FindObjectOfType<Quorvel::PaintFlowCtrl>(true);
        ASSERT_TRUE(flow && flow->zoomPan);
        cam = Paint()->mainCamera;
    }
    std::string TapLine(const Quorvel::GamePlay::PaintZone& z) const {
        Vec2 d = DesignOfMarkPixel(z.centerX, z.centerY);
        std::ostringstream s;
        s << "tap " << d.x << " " << d.y << "\n";
        return s.str();
    }
    float Size() const { return cam->orthographicSize; }
    Vec3 Pos() const { return cam->node()->position(); }
    std::size_t Filled() const { return Paint()->paintProgress->finishedZones.size(); }
    Quorvel::Module::AudioModule* Audio() const { return Quorvel::Module::AudioModule::Instance(); }

    BuiltLevel lv;
    Quorvel::PaintFlowCtrl* flow = nullptr;
    Quorvel::Engine::Camera* cam = nullptr;
};

TEST_F(PaintDesktop, KeysZoomPanFitAndNeverZoomOutPastTheFittedPicture) {
    OpenGrid();
    const float fit = flow->FitSize();
    ASSERT_GT(fit, 0);
    EXPECT_TRUE(flow->IsFitted());
    EXPECT_FLOAT_EQ(flow->zoomPan->maxSize, fit);

    // Each of the three zoom-in keys takes a step of 1.25.
    Run("key +\n");
    EXPECT_NEAR(Size(), fit / 1.25f, fit * 1e-3f);
    Run("key =\nkey Keypad +\n");
    EXPECT_NEAR(Size(), fit / (1.25f * 1.25f * 1.25f), fit * 1e-3f);

    // Arrows move the view by a part of itself, the way they point.
    const Vec3 p0 = Pos();
    Run("key Right\n");
    EXPECT_GT(Pos().x, p0.x);
    Run("key Left\nkey Left\n");
    EXPECT_LT(Pos().x, p0.x);
    const Vec3 p1 = Pos();
    Run("key Up\n");
    EXPECT_GT(Pos().y, p1.y);
    Run("key Down\nkey Down\n");
    EXPECT_LT(Pos().y, p1.y);

    // Zooming out stops at the fitted picture, with the keys and with the wheel.
    Run("key -\nkey -\nkey -\nkey -\nkey -\nkey Keypad -\n");
    EXPECT_NEAR(Size(), fit, fit * 1e-3f);
    Run("wheel 540 900 -12\n");
    EXPECT_NEAR(Size(), fit, fit * 1e-3f);
    // In, the wheel stops at the closest zoom.
    Run("wheel 540 900 60\n");
    EXPECT_NEAR(Size(), flow->zoomPan->minSize, 1e-3f);
    EXPECT_FALSE(flow->IsFitted());

    // 0 brings the fitted view back, in a short move.
    Run("key 0\nwait 0.4\n");
    EXPECT_TRUE(flow->IsFitted());

    // A double click that fills nothing fits too (here on a zone of another colour).
    Run("key +\nkey +\n");
    ASSERT_FALSE(flow->IsFitted());
    const std::string other = TapLine(lv.mark.zones[1]);
    Run(other + other + "wait 0.4\n");
    EXPECT_TRUE(flow->IsFitted());
}

TEST_F(PaintDesktop, KeysForHintFillAndTheColours) {
    OpenGrid();
    PaintCtrl* p = Paint();
    const int n = int(p->curSketchList.size());
    ASSERT_EQ(n, 4);
    Run("key Tab\nwait 0.3\n");
    EXPECT_EQ(p->curSketchIndex, 1);
    Run("key Shift+Tab\nwait 0.3\nkey Shift+Tab\nwait 0.3\n");
    EXPECT_EQ(p->curSketchIndex, n - 1);  // round the end
    Run("key Tab\nwait 0.3\n");
    EXPECT_EQ(p->curSketchIndex, 0);

    // H: a hint on colour 1's first zone, at the near zoom whatever the zone's size; its number shows.
    const auto& z0 = lv.mark.zones[0];
    Run("key H\nwait 0.7\n");
    EXPECT_EQ(p->paintProgress->usedTips, 1);
    EXPECT_NEAR(Size(), p->HintSize(), 1e-3f);
    EXPECT_LT(Size(), flow->FitSize());
    const Vec2 px = cam->pixelSize();
    EXPECT_LT(Size(), Quorvel::GamePlay::PaintCtrl::LabelThreshold(p->numLabelDict.at(z0.uid).group));
    // The zone is in the free band of the view.
    const Vec2 s = ScreenOfPixel(z0.centerX, p->texHeight - 1 - z0.centerY);
    EXPECT_GT(s.x, 0);
    EXPECT_LT(s.x, px.x);
    EXPECT_GT(s.y, flow->zoomPan->insetBottom);
    EXPECT_LT(s.y, px.y - flow->zoomPan->insetTop);

    // F fills the selected colour, and the colour leaves the palette.
    Run("key F\nwait 1\n");
    EXPECT_EQ(Filled(), std::size_t(std::count_if(lv.mark.zones.begin(), lv.mark.zones.end(),
                                                  [](const auto& z) { return z.sketchId == 1; })));
    EXPECT_EQ(int(p->curSketchList.size()), n - 1);
    EXPECT_TRUE(p->TouchEnabled());
}

TEST_F(PaintDesktop, EscapeOrATapEndsAutoFillAfterItsZoneAndTheWandWorksAgain) {
    OpenGrid();
    PaintCtrl* p = Paint();
    auto* ui = Controls();
    Run("tap PaintUI/PlayPanel/TopBar/AutoBtn\nwait 0.75\n");
    ASSERT_TRUE(p->IsAutoPainting());
    ASSERT_FALSE(p->TouchEnabled());
    Run("key Escape\nwait 0.3\n");
    EXPECT_FALSE(p->IsAutoPainting());
    EXPECT_TRUE(p->TouchEnabled());
    // Escape went to auto-fill, not to the quit panel.
    EXPECT_FALSE(ui->quitConfirmPanel->activeSelf());
    const std::size_t stopped = Filled();
    EXPECT_GT(stopped, 0u);
    EXPECT_LT(stopped, lv.mark.zones.size());
    Run("wait 1\n");
    EXPECT_EQ(Filled(), stopped);
    EXPECT_TRUE(ui->autoBtn->interactable);

    // Again, ended by a tap on the picture this time; that tap fills nothing itself.
    Run("tap PaintUI/PlayPanel/TopBar/AutoBtn\nwait 0.75\n");
    ASSERT_TRUE(p->IsAutoPainting());
    const std::size_t before = Filled();
    EXPECT_GT(before, stopped);
    Run("tap 540 900\nwait 0.3\n");
    EXPECT_FALSE(p->IsAutoPainting());
    EXPECT_TRUE(p->TouchEnabled());
    Run("wait 1\n");
    EXPECT_LE(Filled(), before + 1);  // at most the zone it was filling
    // Back by hand: the next zone of the selected colour fills with a tap.
    const std::size_t now = Filled();
    for (const auto& z : lv.mark.zones) {
        if (z.sketchId != p->curSketchList[std::size_t(p->curSketchIndex)] || p->paintProgress->HasFilled(z.uid)) continue;
        Run(TapLine(z) + "wait 0.2\n");
        break;
    }
    EXPECT_EQ(Filled(), now + 1);
}

TEST_F(PaintDesktop, ATapOnAnotherColourShakesTheSwatchAndSoundsSoftly) {
    OpenGrid();
    PaintCtrl* p = Paint();
    ASSERT_TRUE(Audio());
    ASSERT_EQ(p->curSketchList[0], 1);
    const auto& wrong = lv.mark.zones[1];  // colour 2
    auto* view = p->sketchCellControl->ViewAt(0);
    ASSERT_TRUE(view && view->container);
    const float rest = view->container->localPosition().x;
    Run(TapLine(wrong));
    EXPECT_EQ(p->WrongTaps(), 1);
    EXPECT_EQ(Audio()->lastSfx, "wrong_color");
    EXPECT_EQ(MaskOfMark(wrong.centerX, wrong.centerY), 255);
    // The selected cell swings sideways and comes back to rest.
    bool moved = std::fabs(view->container->localPosition().x - rest) > 2;
    for (int i = 0; i < 10; ++i) {
        app->Step();
        moved = moved || std::fabs(view->container->localPosition().x - rest) > 2;
    }
    EXPECT_TRUE(moved);
    Run("wait 0.5\n");
    EXPECT_NEAR(view->container->localPosition().x, rest, 1e-3f);

    // A right one fills with its soft tap; the count of wrong taps stays.
    Run(TapLine(lv.mark.zones[0]));
    EXPECT_EQ(Audio()->lastSfx, "tap_fill");
    EXPECT_EQ(MaskOfMark(lv.mark.zones[0].centerX, lv.mark.zones[0].centerY), 0);
    EXPECT_EQ(p->WrongTaps(), 1);
}

TEST_F(PaintDesktop, EscapeAndReturnGoToTheTopWindow) {
    OpenGrid();
    auto* ui = Controls();
    // The quit panel: Return is its main button (leave).
    Run("key Escape\nwait 0.3\n");
    ASSERT_TRUE(ui->quitConfirmPanel->activeSelf());
    Run("key Escape\nwait 0.3\n");
    EXPECT_FALSE(ui->quitConfirmPanel->activeSelf());

    // A confirmation window over the screen takes the keys first: Escape cancels it and the
    // screen below does not open its quit panel; Return confirms the next one.
    auto* prefab = Quorvel::Module::PrefabModule::Instance();
    ASSERT_TRUE(prefab);
    int confirmed = 0;
    auto* w = prefab->PopConfirmWarning(ui->popCanvas, "OPTIONS", "KEYS_HELP", [&confirmed] { ++confirmed; });
    ASSERT_TRUE(w);
    Run("wait 0.3\nkey Escape\nwait 0.4\n");
    EXPECT_EQ(confirmed, 0);
    EXPECT_FALSE(ui->quitConfirmPanel->activeSelf());
    w = prefab->PopConfirmWarning(ui->popCanvas, "OPTIONS", "KEYS_HELP", [&confirmed] { ++confirmed; });
    Run("wait 0.3\nkey Return\nwait 0.4\n");
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(left, 0);

    Run("key Escape\nwait 0.3\nkey Return\nwait 0.5\n");
    EXPECT_EQ(left, 1);
}

TEST_F(PaintDesktop, ANewWindowSizeFitsAFittedViewAgainAndKeepsAZoomedOne) {
    OpenGrid();
    const float fit = flow->FitSize();
    app->Resize(720, 960);
    app->StepFrames(2);
    EXPECT_NE(flow->FitSize(), fit);
    EXPECT_TRUE(flow->IsFitted());

    Run("key +\nkey +\nkey +\nkey Right\n");
    const Vec3 centre = Pos();
    const float size = Size();
    app->Resize(540, 960);
    app->StepFrames(2);
    EXPECT_FALSE(flow->IsFitted());
    EXPECT_NEAR(Size(), size, 1e-3f);
    EXPECT_NEAR(Pos().x, centre.x, 1e-2f);
    EXPECT_NEAR(Pos().y, centre.y, 1e-2f);
}

TEST_F(PaintDesktop, AnIdleScreenLetsTheLoopSleepUntilItsNextSave) {
    OpenGrid();
    app->StepSeconds(1);
    double wake = 0;
    // Nothing moves, nothing to save: no wake-up at all.
    EXPECT_TRUE(app->IdleAfterFrame(&wake));
    EXPECT_LT(wake, 0);
    // A fill leaves something to save: the loop wakes for the save a moment after the change.
    Run(TapLine(lv.mark.zones[0]));
    EXPECT_FALSE(app->IdleAfterFrame(&wake));  // the fill effect and the progress bar move
    app->StepSeconds(1.5f);
    // Saved by now: nothing more to wake for.
    ASSERT_TRUE(app->IdleAfterFrame(&wake));
    EXPECT_LT(wake, 0);
    ASSERT_TRUE(StoredProgress("lvdesk"));
    EXPECT_EQ(StoredProgress("lvdesk")->finishedZones.size(), 1u);
    // A change that no effect shows: the sleeping loop wakes for its save, within the settle time.
    Paint()->MarkDirty();
    app->Step();
    ASSERT_TRUE(app->IdleAfterFrame(&wake));
    const double now = Quorvel::Engine::Time::unscaledTime();
    EXPECT_GT(wake, now);
    EXPECT_LE(wake, now + Quorvel::GamePlay::PaintCtrl::kSettleSeconds + 0.02);
    // A running tween keeps it awake.
    Run("key +\nkey 0\n");
    EXPECT_FALSE(app->IdleAfterFrame(&wake));
}

}  // namespace
