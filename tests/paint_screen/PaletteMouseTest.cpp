// The palette strip under a mouse: a finished colour's cell checks and shrinks, and the gap it leaves
// waits while the pointer is over the strip and until 1 s after the last click (at most 3 s), so a
// click made at once lands on the swatch drawn under the pointer. Touch closes the gap at once.
#include "PaintSceneKit.h"

#include "engine/Time.h"
#include "paint/screen/ui/PaintUICtrl.h"
#include "paint/screen/ui/SketchCellControl.h"

using namespace PaintTest;
using Quorvel::Engine::Vec2;
using Quorvel::GamePlay::SketchCellControl;

namespace {

class PaletteMouse : public PaintSceneTest {
protected:
    void OpenGrid() {
        // Six colours in a 6 x 4 grid: four zones each.
        lv = Ship("lvstrip", GridPlan(480, 320, 6, 4, 6));
        ASSERT_TRUE(Open("lvstrip"));
        ASSERT_EQ(Paint()->curSketchList.size(), 6u);
    }
    SketchCellControl* Strip() const { return Controls()->sketchCellControl; }
    // Screen centre of the strip cell with that data index (it must be in sight).
    Vec2 CellCentre(int dataIndex) const {
        auto* v = Strip()->ViewAt(dataIndex);
        EXPECT_NE(v, nullptr) << dataIndex;
        if (!v) return {};
        Vec2 c[4];
        v->node()->GetWorldCorners(c);
        return (c[0] + c[2]) * 0.5f;
    }
    Vec2 Centre(Quorvel::Engine::Node* n) const {
        Vec2 c[4];
        n->GetWorldCorners(c);
        return (c[0] + c[2]) * 0.5f;
    }
    void Settle() {
        while (app->SyntheticBusy()) app->Step();
    }
    void Click(Vec2 screen) {
        app->QueueClick(screen);
        Settle();
    }
    void Tap(Vec2 screen) {
        app->QueueTap(screen);
        Settle();
    }
    std::int32_t Selected() const {
        const auto* p = Paint();
        return p->curSketchList.at(static_cast<std::size_t>(p->curSketchIndex));
    }
    // Completes the selected colour with the fill button, clicked or tapped.
    void FinishByFillButton(bool mouse) {
        Vec2 fill = Centre(Controls()->fillBtnObj);
        if (mouse) Click(fill);
        else Tap(fill);
    }
    // Runs until the completed cell has shrunk (its check and shrink take 0.4 s).
    void UntilShrunk() {
        for (int i = 0; i < 120 && Strip()->inAnim; ++i) app->Step();
        ASSERT_FALSE(Strip()->inAnim);
    }

    BuiltLevel lv;
};

}  // namespace

// The QA journey: finish colour 1 with a click, then click at once where colour 3 is drawn.
TEST_F(PaletteMouse, AClickRightAfterAColourIsDoneLandsOnTheSwatchUnderThePointer) {
    OpenGrid();
    ASSERT_EQ(Selected(), 1);
    const std::int32_t third = Strip()->data[2].sketchId;
    const Vec2 thirdAt = CellCentre(2);
    FinishByFillButton(true);
    UntilShrunk();
    // The finished cell still holds its place: colour 3 is where it was drawn.
    EXPECT_EQ(Strip()->LeavingIndex(), 0);
    EXPECT_EQ(Strip()->data.size(), 6u);
    EXPECT_NEAR(CellCentre(2).x, thirdAt.x, 0.5f);
    Click(thirdAt);
    EXPECT_EQ(Selected(), third);
    EXPECT_TRUE(Strip()->data[2].isSelected);
    // The pointer stays over the strip: the gap waits, up to 3 s after it opened.
    const double opened = Quorvel::Engine::Time::unscaledTime() - 0.1;
    for (int i = 0; i < 600 && Strip()->LeavingIndex() >= 0; ++i) app->Step();
    const double waited = Quorvel::Engine::Time::unscaledTime() - opened;
    EXPECT_EQ(Strip()->LeavingIndex(), -1);
    EXPECT_GT(waited, 2.5);
    EXPECT_LT(waited, 3.3);
    // Closed up: five cells, colour 3 still the selected one, now second.
    ASSERT_EQ(Strip()->data.size(), 5u);
    EXPECT_EQ(Strip()->data[1].sketchId, third);
    EXPECT_EQ(Strip()->curIndex, 1);
    EXPECT_EQ(Selected(), third);
    EXPECT_TRUE(Strip()->data[1].isSelected);
}

TEST_F(PaletteMouse, TheGapClosesASecondAfterTheLastClickOnceThePointerLeavesTheStrip) {
    OpenGrid();
    FinishByFillButton(true);
    UntilShrunk();
    ASSERT_EQ(Strip()->LeavingIndex(), 0);
    // Over the picture (the fill button is above the strip).
    const double clicked = Quorvel::Engine::EventSystem::Get().LastPressTime();
    app->QueueHover(app->DesignToScreen({540, 700}));
    Settle();
    for (int i = 0; i < 600 && Strip()->LeavingIndex() >= 0; ++i) app->Step();
    const double after = Quorvel::Engine::Time::unscaledTime() - clicked;
    EXPECT_EQ(Strip()->LeavingIndex(), -1);
    EXPECT_GE(after, 1.0);
    EXPECT_LT(after, 1.3);
    EXPECT_EQ(Strip()->data.size(), 5u);
    // The next colour was selected when the first was done, and the strip shows it.
    EXPECT_EQ(Selected(), Strip()->data[static_cast<std::size_t>(Strip()->curIndex)].sketchId);
}

// While a gap waits, finishing another colour closes it first; the selection and the strip agree.
TEST_F(PaletteMouse, ASecondColourDoneDuringTheWaitClosesTheFirstGap) {
    OpenGrid();
    FinishByFillButton(true);
    UntilShrunk();
    ASSERT_EQ(Strip()->LeavingIndex(), 0);
    const std::int32_t next = Selected();
    FinishByFillButton(true);
    UntilShrunk();
    EXPECT_EQ(Strip()->LeavingIndex(), 0);  // the second one waits now
    EXPECT_EQ(Strip()->data.size(), 5u);
    EXPECT_EQ(std::count_if(Strip()->data.begin(), Strip()->data.end(), [next](const auto& d) { return d.sketchId == next; }), 1);
    EXPECT_EQ(Paint()->curSketchList.size(), 4u);
    EXPECT_EQ(Selected(), Strip()->data[static_cast<std::size_t>(Strip()->curIndex)].sketchId);
}

TEST_F(PaletteMouse, TouchClosesTheGapAtOnce) {
    OpenGrid();
    FinishByFillButton(false);
    UntilShrunk();
    EXPECT_EQ(Strip()->LeavingIndex(), -1);
    EXPECT_EQ(Strip()->data.size(), 5u);
    EXPECT_EQ(Selected(), Strip()->data[static_cast<std::size_t>(Strip()->curIndex)].sketchId);
}
