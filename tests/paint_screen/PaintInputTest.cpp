// Painting by touch: the search around a tap on real zones, long presses, the order in which the
// selection moves when colours complete, the stored percentage and the number labels by zoom.
#include "PaintSceneKit.h"

using namespace PaintTest;
using Quorvel::GamePlay::PaintCtrl;

namespace {

class PaintInput : public PaintSceneTest {
protected:
    // Two zones of colour 1 side by side (x 2..9 and 12..19, separated by a line at 10..11), one of
    // colour 2 (22..29) and one of colour 3 (32..39), all rows 2..9 of a 48 x 12 picture.
    LevelPlan Strip() {
        LevelPlan plan;
        plan.width = 48;
        plan.height = 12;
        plan.colours = {{1, 231, 76, 60}, {2, 52, 152, 219}, {3, 46, 204, 113}};
        plan.zones = {{2, 2, 9, 9, 1}, {12, 2, 19, 9, 1}, {22, 2, 29, 9, 2}, {32, 2, 39, 9, 3}};
        return plan;
    }
    // The pixel tests, straight on the controller (the screen conversion is tested separately).
    bool Tap(int x, int yTop) {
        int y = Paint()->texHeight - 1 - yTop;
        return Paint()->HandleColor(x, y, ScreenOfPixel(x, y));
    }
    bool LongPress(int x, int yTop) {
        int y = Paint()->texHeight - 1 - yTop;
        return Paint()->HandleLongColor(x, y, ScreenOfPixel(x, y));
    }
    bool Filled(int uid) const { return Paint()->paintProgress->HasFilled(uid); }
};

TEST_F(PaintInput, TapsFindTheNearestZoneOfTheSelectedColour) {
    Ship("lvtap", Strip());
    ASSERT_TRUE(Open("lvtap"));
    // On the line between zones 1 and 2 of colour 1, one pixel from zone 1: ring 1 finds zone 1 first
    // ((x-1, y) comes before (x+1, y) in the ring).
    EXPECT_TRUE(Tap(10, 5));
    EXPECT_TRUE(Filled(1));
    EXPECT_FALSE(Filled(2));
    // On the already filled zone 1, next to unfilled zone 2 of the same colour (3 pixels away).
    EXPECT_TRUE(Tap(9, 5));
    EXPECT_TRUE(Filled(2));
    StepSeconds(1);  // colour 1 is complete: colour 2 is selected now
    ASSERT_EQ(Paint()->curSketchList, (std::vector<std::int32_t>{2, 3}));
    // A zone of another colour does nothing when no zone of colour 2 is within 8 pixels (zone 3
    // ends at x = 29; from x = 35 it would be found on ring 6).
    EXPECT_FALSE(Tap(38, 5));
    EXPECT_FALSE(Filled(4));
    EXPECT_FALSE(Filled(3));
    EXPECT_FALSE(Tap(44, 11));  // nearest colour-2 pixel is 15 away; colour 3 is 5 away
    EXPECT_FALSE(Filled(4));
    EXPECT_FALSE(Tap(22 - 9, 5));  // exactly 9 pixels left of zone 3
    EXPECT_TRUE(Tap(22 - 8, 5));   // 8 pixels: found on the last ring
    EXPECT_TRUE(Filled(3));
}

TEST_F(PaintInput, ARealTapOnTheScreenFillsTheZoneUnderIt) {
    BuiltLevel lv = Ship("lvreal", GridPlan(64, 64, 4, 4, 3));
    ASSERT_TRUE(Open("lvreal"));
    const auto& z = lv.mark.zones[0];  // colour 1, selected
    TapMark(z.centerX, z.centerY);
    EXPECT_TRUE(Filled(z.uid));
    EXPECT_EQ(MaskOfMark(z.centerX, z.centerY), 0);
    // Through the recogniser and the camera: a tap on a zone of colour 2 does nothing yet.
    const auto& other = lv.mark.zones[1];
    TapMark(other.centerX, other.centerY);
    EXPECT_FALSE(Filled(other.uid));
    // A long press on it selects colour 2 and scrolls the palette; a real tap then fills it.
    LongPressMark(other.centerX, other.centerY);
    EXPECT_EQ(Paint()->curSketchList[std::size_t(Paint()->curSketchIndex)], 2);
    EXPECT_EQ(Controls()->sketchCellControl->curIndex, 1);
    TapMark(other.centerX, other.centerY);
    EXPECT_TRUE(Filled(other.uid));
}

TEST_F(PaintInput, LongPressSelectsOnlyAnotherColour) {
    Ship("lvlong", Strip());
    ASSERT_TRUE(Open("lvlong"));
    // The selected colour's own zone: nothing changes.
    EXPECT_FALSE(LongPress(5, 5));
    EXPECT_EQ(Paint()->curSketchIndex, 0);
    // A zone of colour 3: selected, highlight moved (colour 1 back to 255, colour 3 to 100).
    EXPECT_TRUE(LongPress(35, 5));
    EXPECT_EQ(Paint()->curSketchIndex, 2);
    EXPECT_EQ(MaskOfMark(5, 5), 255);
    EXPECT_EQ(MaskOfMark(35, 5), 100);
    // A line pixel between colour 2 and colour 3 (selected): the search skips colour 3 and finds 2.
    EXPECT_TRUE(LongPress(31, 5));
    EXPECT_EQ(Paint()->curSketchIndex, 1);
}

TEST_F(PaintInput, CompletingAColourMovesTheSelectionInListOrder) {
    // Colours 1, 2, 3, one zone each but colour 1 with two.
    Ship("lvorder", Strip());
    ASSERT_TRUE(Open("lvorder"));
    // Complete the last colour of the list first: the one before it becomes selected.
    ASSERT_TRUE(LongPress(35, 5));
    ASSERT_EQ(Paint()->curSketchIndex, 2);
    EXPECT_TRUE(Tap(35, 5));
    EXPECT_EQ(Paint()->curSketchList, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Paint()->curSketchIndex, 1);  // colour 2
    StepSeconds(1);
    EXPECT_EQ(MaskOfMark(25, 5), 100);
    EXPECT_EQ(Controls()->sketchCellControl->data.size(), 2u);
    // Complete a colour that is not last (colour 1 at index 0 after selecting it): the next one
    // moves into its place and stays selected.
    ASSERT_TRUE(LongPress(5, 5));
    ASSERT_EQ(Paint()->curSketchIndex, 0);
    EXPECT_TRUE(Tap(5, 5));
    EXPECT_TRUE(Tap(15, 5));
    EXPECT_EQ(Paint()->curSketchList, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(Paint()->curSketchIndex, 0);
    StepSeconds(1);
    EXPECT_TRUE(Paint()->TouchEnabled());
    // The last zone of the picture ends painting; the colour stays in the palette.
    EXPECT_TRUE(Tap(25, 5));
    EXPECT_TRUE(Paint()->IsFinished());
    EXPECT_EQ(Paint()->curSketchIndex, -1);
    EXPECT_EQ(Paint()->curSketchList, (std::vector<std::int32_t>{2}));
    EXPECT_FALSE(Paint()->TouchEnabled());
    StepSeconds(1);
    EXPECT_FALSE(Paint()->TouchEnabled());  // a cell animation ending late does not bring it back
}

TEST_F(PaintInput, StoredPercentageIsRoundedDownAndAtLeastOne) {
    // 300 zones: 20 x 15 cells of 4 x 4 pixels, one colour.
    LevelPlan plan = GridPlan(101, 76, 20, 15, 1);
    ASSERT_EQ(plan.zones.size(), 300u);
    BuiltLevel lv = Ship("lvpct", plan);
    ASSERT_TRUE(Open("lvpct"));
    auto fill = [&](int k) {
        const auto& z = lv.mark.zones[std::size_t(k)];
        ASSERT_TRUE(Tap(z.centerX, z.centerY));
    };
    fill(0);
    EXPECT_EQ(Player()->GetLevelProgress("lvpct"), 1);
    EXPECT_EQ(Controls()->preProgress, 1);
    for (int k = 1; k < 149; ++k) fill(k);
    EXPECT_EQ(Player()->GetLevelProgress("lvpct"), 49);  // 149 / 300 = 49.67 %
    fill(149);
    EXPECT_EQ(Player()->GetLevelProgress("lvpct"), 50);
    for (int k = 150; k < 299; ++k) fill(k);
    EXPECT_EQ(Player()->GetLevelProgress("lvpct"), 99);  // never 100 through a fill
    fill(299);
    EXPECT_EQ(Player()->GetLevelProgress("lvpct"), 100);  // the finish records it
}

TEST_F(PaintInput, LabelGroupsFollowTheZoom) {
    LevelPlan plan;
    plan.width = 200;
    plan.height = 60;
    plan.colours = {{1, 231, 76, 60}};
    plan.zones = {{2, 2, 40, 40, 1, 125},   // large: group 1, half the template's size
                  {50, 2, 80, 40, 1, 40},   // medium
                  {90, 2, 100, 12, 1, 20},  // small
                  {110, 2, 120, 12, 1, 71}, {130, 2, 140, 12, 1, 21}};
    BuiltLevel lv = Ship("lvlab", plan);
    ASSERT_TRUE(Open("lvlab"));
    PaintCtrl* p = Paint();
    EXPECT_EQ(p->numLabelDict.at(1).group, 0);
    EXPECT_EQ(p->numLabelDict.at(2).group, 1);
    EXPECT_EQ(p->numLabelDict.at(3).group, 2);
    EXPECT_EQ(p->numLabelDict.at(4).group, 0);
    EXPECT_EQ(p->numLabelDict.at(5).group, 1);
    EXPECT_FLOAT_EQ(p->numLabelDict.at(1).scale, 0.5f);
    EXPECT_EQ(p->numLabelDict.at(1).text, "1");
    EXPECT_EQ(p->numLabelDict.at(1).name, "1");
    // At (centerX - w/2, h/2 - centerY): zone 1's anchor (21, 21) of a 200 x 60 picture.
    EXPECT_EQ(p->numLabelDict.at(1).position, (Quorvel::Engine::Vec2{21 - 100, 30 - 21}));
    struct Case {
        float size;
        bool g1, g2, g3;
    };
    for (Case c : {Case{2100, false, false, false}, Case{1500, true, false, false}, Case{1000, true, true, false},
                   Case{800, true, true, true}, Case{2000, false, false, false}, Case{1400, true, false, false},
                   Case{900, true, true, false}}) {
        p->mainCamera->orthographicSize = c.size;
        app->Step();
        EXPECT_EQ(p->numberContainer1->node()->activeSelf(), c.g1) << c.size;
        EXPECT_EQ(p->numberContainer2->node()->activeSelf(), c.g2) << c.size;
        EXPECT_EQ(p->numberContainer3->node()->activeSelf(), c.g3) << c.size;
    }
    // A filled zone loses its label.
    ASSERT_TRUE(Tap(21, 21));
    EXPECT_EQ(p->numLabelDict.count(1), 0u);
    EXPECT_FALSE(p->numberContainer1->Contains(1));
}

}  // namespace
