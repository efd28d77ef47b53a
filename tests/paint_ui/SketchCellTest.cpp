// The palette strip on the real paint screen template: cells, selection, the light/dark look rule,
// jumps, and the removal of completed colours.
#include "paint_ui/PaintScreenKit.h"

#include "ui/layout/RectExtension.h"

using namespace QuorvelTest;
using namespace Quorvel;
using GamePlay::SketchCellView;

namespace {
// Every test picks its palette with Fill before it looks at a cell, since SetUp only builds the
// screen. Cell indices are 0-based while colour ids start at 1, so cell 2 shows the colour with id
// 3; the expectations below switch between the two.
class SketchStripTest : public PaintScreenTest {
protected:
    void SetUp() override {
        PaintScreenTest::SetUp();
        Build();
    }
    // n colours, the first `filled[i]` zones of colour i filled.
    void Fill(int n, std::vector<int> filled = {}, int zonesEach = 4) {
        // Colours beyond the end of filled stay untouched. An entry may not exceed zonesEach, nor
        // filled be longer than n, because the loops below index without a check.
        marks = MakeMarks(Palette(n), zonesEach);
        // Starts from empty progress, so a second Fill in one test would not inherit the zones of
        // the first.
        progress = GamePlay::PaintProgress();
        for (std::size_t i = 0; i < filled.size(); ++i)
            for (int z = 0; z < filled[i]; ++z) progress.AddFilled(marks.sketches[i].zones[static_cast<std::size_t>(z)]);
        std::vector<std::int32_t> ids;
        for (auto& s : marks.sketches) ids.push_back(s.id);
        // The ids go in palette order, which keeps cell i and marks.sketches[i] the same colour.
        cells->Init(ids, marks, progress);
        ctrl->Init(marks.ZoneCount());
        app->Step();
    }
    // A strip `width` design units wide.
    void Narrow(float width) {
        // The strip gives up 1080 - width on the right, so Narrow(420) passes 660.
        UI::RectExtension::StretchHorizontalBottom(ctrl->sketchObj, 0, 50, 1080 - width, 150);
        app->Step();
        // The resize gets a frame before the reload, so the cells are laid out against the new
        // width.
        cells->hScroller->ReloadData(0);
        app->Step();
    }
    float Scroll() { return cells->hScroller->ScrollPosition(); }
    // Right edge of cell `i` inside the strip's view, in design units from the view's left.
    float RightEdgeInView(int i) {
        // With true the scroller gives the position of the cell's far edge, and subtracting the
        // scroll turns it into view coordinates. An edge at 500 with the strip scrolled by 80 lies
        // at 420, flush with the right end of a view 420 wide.
        return cells->hScroller->GetScrollPositionForDataIndex(i, true) - Scroll();
    }
    float ViewWidth() { return cells->hScroller->ScrollRectSize(); }
    // Null for a cell that is scrolled out of sight.
    SketchCellView* View(int i) { return cells->ViewAt(i); }
    // Counts over the whole test, so expectations add up: three jumps end at 3.
    int SelectPosts() { return static_cast<int>(PostedNamed("SketchSelect").size()); }

    GamePlay::PaintMarkData marks;
    GamePlay::PaintProgress progress;
};
}  // namespace

TEST_F(SketchStripTest, UntouchedPaletteShowsEmptyRingsAndTheFirstCellEnlarged) {
    Fill(3);
    ASSERT_EQ(cells->data.size(), 3u);
    EXPECT_EQ(cells->curIndex, 0);
    for (int i = 0; i < 3; ++i) {
        SketchCellView* v = View(i);
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(v->numText->text(), std::to_string(i + 1));
        EXPECT_FLOAT_EQ(v->progressBar->fillAmount, 0.f);
        // Init selects the first cell by itself. Selection shows in two ways, the 1.1 scale and
        // the background object, and both must agree.
        EXPECT_FLOAT_EQ(v->container->localScale.x, i == 0 ? 1.1f : 1.f);
        EXPECT_EQ(v->backgroundObj->activeSelf(), i == 0);
        EXPECT_EQ(v->node()->name(), std::to_string(i + 1));
    }
    Shot("strip_three_untouched");
}

TEST_F(SketchStripTest, FilledRightAfterCreationBeforeAnyFrame) {
    Engine::Node* again = Module::PrefabModule::Instance()->CreateObject("PaintUI");
    auto* strip = again->GetComponent<GamePlay::PaintUICtrl>()->sketchCellControl;
    auto m = MakeMarks(Palette(3));
    strip->Init({1, 2, 3}, m, GamePlay::PaintProgress());
    // There is no Step between Init and these checks, so they fail if the strip leaves building
    // its cells to the next frame.
    EXPECT_EQ(strip->hScroller->NumberOfCells(), 3);
    EXPECT_NE(strip->ViewAt(0), nullptr);
    Engine::Node::Destroy(again);
}

TEST_F(SketchStripTest, ProgressFromFinishedZonesAndItsUpdates) {
    // With four zones per colour, 1, 4 and 2 filled zones give 1/4, 4/4 and 2/4.
    Fill(3, {1, 4, 2});
    EXPECT_FLOAT_EQ(cells->data[0].progress, 0.25f);
    EXPECT_FLOAT_EQ(cells->data[1].progress, 1.f);
    EXPECT_FLOAT_EQ(cells->data[2].progress, 0.5f);
    EXPECT_FLOAT_EQ(View(2)->progressBar->fillAmount, 0.5f);
    // Takes a cell index, not a colour id, and the visible ring follows without a frame in
    // between.
    cells->UpdateProgress(2, 0.75f);
    EXPECT_FLOAT_EQ(View(2)->progressBar->fillAmount, 0.75f);
    cells->UpdateProgress(7, 0.5f);  // no such cell: nothing happens
    EXPECT_EQ(cells->data.size(), 3u);
}

TEST_F(SketchStripTest, LightColoursGetHalfStrengthRingsAndDarkNumbers) {
    struct Case {
        const char* what;
        Engine::Color colour;
        Engine::Color ring;
        Engine::Color number;
    };
    // A light colour gets a ring at half strength and a black number: 0.6 becomes 0.3. The others
    // get a doubled ring, capped at 1, and a white number: in the red case 0.8 doubles to 1.6 and
    // ends at 1, while 0.2 becomes 0.4.
    const Case cases[] = {
        {"pale yellow", {1, 1, 0.6f}, {0.5f, 0.5f, 0.3f}, Engine::Color::Black()},
        {"dark blue", {0.1f, 0.1f, 0.4f}, {0.2f, 0.2f, 0.8f}, Engine::Color::White()},
        {"mid red saturates", {0.8f, 0.2f, 0.2f}, {1.f, 0.4f, 0.4f}, Engine::Color::White()},
        {"white", {1, 1, 1}, {0.5f, 0.5f, 0.5f}, Engine::Color::Black()},
    };
    Fill(1);
    SketchCellView* v = View(0);
    ASSERT_NE(v, nullptr);
    for (const Case& c : cases) {
        GamePlay::SketchCellData d;
        d.Init(5, c.colour, 0.5f);
        // One view takes all the cases in turn, as a recycled one would, so SetData has to replace
        // everything the previous colour left behind.
        v->SetData(d);
        EXPECT_NEAR(v->progressBar->color.r, c.ring.r, 1e-5f) << c.what;
        EXPECT_NEAR(v->progressBar->color.g, c.ring.g, 1e-5f) << c.what;
        EXPECT_NEAR(v->progressBar->color.b, c.ring.b, 1e-5f) << c.what;
        EXPECT_EQ(v->numText->color, c.number) << c.what;
        EXPECT_EQ(v->sketchImage->color, c.colour) << c.what;
        EXPECT_EQ(v->numText->text(), "5");
    }
}

TEST_F(SketchStripTest, TappingCellsSelectsThemAndTappingTheSelectedOneDoesNothing) {
    Fill(4);
    TapNode(View(0)->container);
    EXPECT_EQ(SelectPosts(), 0) << "the selected cell posts nothing";
    EXPECT_EQ(cells->curIndex, 0);

    TapNode(View(2)->container);
    ASSERT_EQ(SelectPosts(), 1);
    // The message carries the colour id, 3, not the cell index, 2.
    EXPECT_EQ(PostedNamed("SketchSelect")[0].ints, std::vector<std::int32_t>{3});
    EXPECT_EQ(cells->curIndex, 2);
    EXPECT_FLOAT_EQ(View(2)->container->localScale.x, 1.1f);
    EXPECT_FLOAT_EQ(View(0)->container->localScale.x, 1.f);
    // The old cell must be deselected in its data as well as on screen, or a later rebinding would
    // enlarge it again.
    EXPECT_FALSE(cells->data[0].isSelected);

    // A colour the strip does not show selects nothing.
    cells->OnSketchCellDelegate(99, true);
    EXPECT_EQ(SelectPosts(), 1);
    EXPECT_EQ(cells->curIndex, 2);
}

TEST_F(SketchStripTest, CellTapsAreIgnoredWhileACompletedCellShrinks) {
    Fill(4);
    int done = 0;
    cells->RemoveSketchCell(0, [&](bool) { ++done; });
    // The flag is up as soon as RemoveSketchCell returns, which closes the gap before the first
    // animated frame.
    EXPECT_TRUE(cells->inAnim);
    TapNode(View(1)->container);
    EXPECT_EQ(SelectPosts(), 0);
    EXPECT_EQ(cells->curIndex, 0);
    // Half a second outlasts the shrinking. The callback here deletes nothing: RemoveSketchCell
    // only animates and reports, and taking the cell out is left to its caller through DeleteCell.
    app->StepSeconds(0.5f, 0.05f);
    EXPECT_EQ(done, 1);
}

TEST_F(SketchStripTest, JumpBringsTheChosenColourThirdFromTheRightEnd) {
    Fill(10);
    Narrow(420);
    // Without overflow there would be nothing to scroll and the cases below would prove nothing.
    ASSERT_GT(cells->hScroller->ScrollSize(), 0.f);
    struct Case {
        int chosen;    // 0-based colour index
        int flush;     // cell that ends flush with the right end
        float from;    // scroll position before the jump
    };
    // The flush cell is the chosen one plus two, limited to the last: 1 gives 3, 5 gives 7, and 8
    // would give 10 but stops at 9. A negative start means the far end, so the first case has to
    // scroll back while the others scroll forward.
    const Case cases[] = {{1, 3, -1}, {8, 9, 0}, {5, 7, 0}};
    for (const Case& c : cases) {
        cells->hScroller->SetScrollPosition(c.from < 0 ? cells->hScroller->ScrollSize() : c.from);
        app->Step();
        cells->OnSketchCellDelegate(marks.sketches[static_cast<std::size_t>(c.chosen)].id, true);
        EXPECT_EQ(cells->curIndex, c.chosen);
        // The jump is animated, so the position is read only after it has had time to end.
        app->StepSeconds(0.3f, 0.05f);
        EXPECT_NEAR(RightEdgeInView(c.flush), ViewWidth(), 0.5f) << "chosen " << c.chosen;
    }
    // Posted each time, with the colour id.
    ASSERT_EQ(SelectPosts(), 3);
    EXPECT_EQ(PostedNamed("SketchSelect")[0].ints[0], 2);
}

TEST_F(SketchStripTest, CompletingAColourOutOfSightRemovesItAtOnce) {
    Fill(10);
    Narrow(420);
    cells->hScroller->SetScrollPosition(0);
    app->Step();
    ASSERT_EQ(View(9), nullptr);
    std::vector<bool> results;
    cells->RemoveSketchCell(9, [&](bool animated) { results.push_back(animated); });
    // A cell without a view has nothing to shrink, so the callback runs inside the call, with
    // false for "not animated".
    ASSERT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(cells->inAnim);
}

TEST_F(SketchStripTest, RemovalShrinksWithACheckThenKeepsTheScrollPosition) {
    Fill(4);
    Narrow(300);
    cells->hScroller->SetScrollPosition(60);
    app->Step();
    cells->SetDefaultSelected(1);
    SketchCellView* v = View(1);
    ASSERT_NE(v, nullptr);
    bool called = false, animated = false;
    // The callback removes the cell itself. In DeleteCell(1, 1) the first index is the cell that
    // goes and the second the one selected afterwards, counted in the shortened strip, so the
    // colour with id 3 moves into place 1 and is selected.
    cells->RemoveSketchCell(1, [&](bool a) {
        called = true;
        animated = a;
        cells->DeleteCell(1, 1);
    });
    EXPECT_TRUE(v->checkObj->activeSelf());
    EXPECT_FALSE(v->button->interactable);
    // No zone was filled in this palette, so the full ring comes from the removal itself.
    EXPECT_FLOAT_EQ(v->progressBar->fillAmount, 1.f);
    // At 0.35 s the cell must be caught partway, with the callback still pending; by 0.6 s in
    // total it must have finished.
    app->StepSeconds(0.35f, 0.05f);
    EXPECT_FALSE(called);
    EXPECT_LT(v->container->localScale.x, 1.05f) << "shrinking in its second step";
    EXPECT_GT(v->container->localScale.x, 0.f);
    app->StepSeconds(0.25f, 0.05f);
    ASSERT_TRUE(called);
    EXPECT_TRUE(animated);
    EXPECT_FALSE(cells->inAnim);
    ASSERT_EQ(cells->data.size(), 3u);
    EXPECT_EQ(cells->data[1].sketchId, 3) << "the cell that was third";
    EXPECT_TRUE(cells->data[1].isSelected);
    EXPECT_EQ(cells->curIndex, 1);
    // Deleting rebuilds the strip, which must not send it back to the start.
    EXPECT_NEAR(Scroll(), 60.f, 0.01f);
    app->Step();
    ASSERT_NE(View(1), nullptr);
    EXPECT_EQ(View(1)->numText->text(), "3");
    EXPECT_FLOAT_EQ(View(1)->container->localScale.x, 1.1f);
    // The removal had switched the button off, so a view shown again has to switch it back on or
    // its cell could not be tapped.
    EXPECT_TRUE(View(1)->button->interactable);
}

TEST_F(SketchStripTest, ARemovalCutShortByRecyclingStillReportsItsEnd) {
    Fill(10);
    Narrow(420);
    int calls = 0;
    cells->RemoveSketchCell(0, [&](bool) {
        ++calls;
        cells->DeleteCell(0, 0);
    });
    ASSERT_TRUE(cells->inAnim);
    // The strip scrolls away before the animation ends: the view is reused for another cell.
    cells->hScroller->SetScrollPosition(cells->hScroller->ScrollSize());
    app->Step();
    // Only one frame has passed, far less than the shrinking takes, so this call comes from the
    // recycling and not from the animation's end. Without it inAnim would stay set and taps would
    // stay blocked.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(cells->inAnim);
    EXPECT_EQ(cells->data.size(), 9u);
    // Waits past the normal length of the animation, in case a leftover step reports a second
    // time.
    app->StepSeconds(0.5f, 0.05f);
    EXPECT_EQ(calls, 1) << "reported once";
}

TEST_F(SketchStripTest, DeleteCellIgnoresIndicesOutsideTheStrip) {
    Fill(3);
    // Valid indices are 0 to 2, and each pair breaks one limit of one argument. A good first index
    // with a bad second one must still remove nothing.
    const std::pair<int, int> bad[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 3}};
    for (auto [pre, cur] : bad) {
        cells->DeleteCell(pre, cur);
        EXPECT_EQ(cells->data.size(), 3u) << pre << "," << cur;
    }
}

TEST_F(SketchStripTest, NeighbourAndTargetChecksScrollOnlyWhenNeeded) {
    Fill(10);
    Narrow(420);
    cells->hScroller->SetScrollPosition(0);
    app->Step();
    cells->CheckMoveToTarget(1);  // fully visible: stays
    app->StepSeconds(0.3f, 0.05f);
    EXPECT_FLOAT_EQ(Scroll(), 0.f);
    cells->CheckMoveToTarget(6, false, true);  // out of sight, at once, flush right
    // Read without a frame in between, which is what shows that the move was immediate.
    EXPECT_NEAR(RightEdgeInView(6), ViewWidth(), 0.5f);
    cells->SetDefaultSelected(9);
    // False asks for the next cell and true for the previous one. Cell 9 has no next, so the check
    // falls back to the cell itself.
    cells->CheckNeighborInScreen(false);  // the last cell: itself
    app->StepSeconds(0.3f, 0.05f);
    EXPECT_NEAR(RightEdgeInView(9), ViewWidth(), 0.5f);
    cells->SetDefaultSelected(2);
    cells->CheckNeighborInScreen(true);  // the cell before it, flush left
    app->StepSeconds(0.3f, 0.05f);
    // Without the second argument the scroller gives the near edge, so a difference of 0 means
    // flush left.
    EXPECT_NEAR(cells->hScroller->GetScrollPositionForDataIndex(1) - Scroll(), 0.f, 0.5f);
}
