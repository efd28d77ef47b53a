// Hints, the fill button, auto-fill, the finish with its replay, and what is written when.
#include "PaintSceneKit.h"

#include <map>
#include <set>

#include "engine/Time.h"

using namespace PaintTest;
using Quorvel::GamePlay::PaintCtrl;
using Quorvel::GamePlay::PaintProgress;
using Quorvel::Utility::RuntimeDef;

namespace {

class PaintHelp : public PaintSceneTest {
protected:
    bool TapZone(const BuiltLevel& lv, int uid) {
        const auto* z = lv.mark.GetZoneInfo(uid);
        int y = Paint()->texHeight - 1 - z->centerY;
        return Paint()->HandleColor(z->centerX, y, ScreenOfPixel(z->centerX, y));
    }
    std::vector<std::int32_t> ZonesOf(const BuiltLevel& lv, int colour) const {
        for (const auto& s : lv.mark.sketches)
            if (s.id == colour) return s.zones;
        return {};
    }
};

TEST_F(PaintHelp, AHintFliesToTheFirstUnfilledZoneAndCountsAtOnce) {
    BuiltLevel lv = Ship("lvhint", GridPlan(64, 64, 4, 4, 3));
    ASSERT_TRUE(Open("lvhint"));
    const auto zones = ZonesOf(lv, 1);
    ASSERT_TRUE(TapZone(lv, zones[0]));  // the first listed zone is filled: the hint takes the next
    Paint()->DoTips();
    EXPECT_FALSE(Paint()->TouchEnabled());
    // Written before the camera arrives.
    auto stored = StoredProgress("lvhint");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->usedTips, 1);
    StepSeconds(0.6f);
    // The camera frames that zone's label in the band between the controls, at the near zoom.
    const auto& label = Paint()->numLabelDict.at(zones[1]);
    const float size = Paint()->HintSize();
    auto* flow = Quorvel::Engine::Scene::FindObjectOfType<Quorvel::PaintFlowCtrl>(true);
    ASSERT_TRUE(flow);
    const Quorvel::Engine::Vec3 want = flow->ViewCentreFor(Paint()->PictureNode()->TransformPoint(label.position), size);
    Quorvel::Engine::Vec3 cam = Paint()->mainCamera->node()->position();
    EXPECT_NEAR(cam.x, want.x, 0.01);
    EXPECT_NEAR(cam.y, want.y, 0.01);
    EXPECT_FLOAT_EQ(Paint()->mainCamera->orthographicSize, size);
    EXPECT_TRUE(Paint()->TouchEnabled());
    Paint()->DoTips();
    StepSeconds(0.6f);
    EXPECT_EQ(StoredProgress("lvhint")->usedTips, 2);
    // The hint only shows the zone.
    EXPECT_FALSE(Paint()->paintProgress->HasFilled(zones[1]));
}

TEST_F(PaintHelp, AHintZoomsToTheNearSizeWhateverTheZone) {
    // Large zones and tiny ones: the hint flies to the same near zoom.
    struct Case {
        const char* id;
        int cells;
    };
    for (const Case& c : {Case{"lvbig", 2}, Case{"lvtiny", 40}}) {
        BuiltLevel lv = Ship(c.id, GridPlan(800, 800, c.cells, c.cells, 2));
        ASSERT_TRUE(Open(c.id)) << c.id;
        auto* flow = Quorvel::Engine::Scene::FindObjectOfType<Quorvel::PaintFlowCtrl>(true);
        ASSERT_TRUE(flow);
        ASSERT_GT(flow->FitSize(), RuntimeDef::CameraNear) << c.id;
        Paint()->DoTips();
        StepSeconds(0.6f);
        EXPECT_FLOAT_EQ(Paint()->mainCamera->orthographicSize, RuntimeDef::CameraNear) << c.id;
        EXPECT_TRUE(Paint()->TouchEnabled()) << c.id;
    }
}

TEST_F(PaintHelp, FillCompletesTheSelectedColour) {
    // Colour 1 has ten zones (a 5 x 4 grid, two colours alternating).
    BuiltLevel lv = Ship("lvfill", GridPlan(81, 65, 5, 4, 2));
    ASSERT_TRUE(Open("lvfill"));
    const auto zones = ZonesOf(lv, 1);
    ASSERT_EQ(zones.size(), 10u);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(TapZone(lv, zones[std::size_t(i)]));
    Paint()->DoFill();
    for (std::int32_t z : zones) {
        EXPECT_TRUE(Paint()->paintProgress->HasFilled(z));
        EXPECT_EQ(Paint()->numLabelDict.count(z), 0u);
        const auto* info = lv.mark.GetZoneInfo(z);
        EXPECT_EQ(MaskOfMark(info->centerX, info->centerY), 0);
    }
    EXPECT_EQ(Paint()->curSketchList, (std::vector<std::int32_t>{2}));
    StepSeconds(1);
    EXPECT_EQ(Controls()->sketchCellControl->data.size(), 1u);
    EXPECT_TRUE(Paint()->TouchEnabled());
    // The fill of the last colour completes the picture instead.
    Paint()->DoFill();
    EXPECT_TRUE(Paint()->IsFinished());
    EXPECT_EQ(Player()->GetLevelProgress("lvfill"), 100);
}

TEST_F(PaintHelp, AutoFillPaintsTheWholePictureInListOrderAndFinishes) {
    // An even height: label rows fall one row above the anchor, on the zone's own edge or the line.
    LevelPlan plan = GridPlan(64, 64, 4, 4, 3);
    for (auto& z : plan.zones) z.y1 = z.y0;  // one-row zones: the label's row misses every one of them
    BuiltLevel lv = Ship("lvauto", plan);
    ASSERT_TRUE(Open("lvauto"));
    Paint()->AutoPaint();
    Paint()->AutoPaint();  // a second press does nothing
    for (int i = 0; i < 60 * 30 && !Paint()->IsFinished(); ++i) app->Step();
    ASSERT_TRUE(Paint()->IsFinished());
    // Zones in the order of the colours, each colour's zones in list order.
    std::vector<std::int32_t> expected;
    for (int c : {1, 2, 3})
        for (std::int32_t z : ZonesOf(lv, c)) expected.push_back(z);
    EXPECT_EQ(Paint()->paintProgress->finishedZones, expected);
    EXPECT_FALSE(Paint()->IsAutoPainting());
}

TEST_F(PaintHelp, FinishRecordsThumbnailAndReplaysInFillOrder) {
    BuiltLevel lv = Ship("lvfin", GridPlan(64, 64, 4, 4, 2));
    ASSERT_TRUE(Open("lvfin"));
    // Fill colour 2 first by long press, in reverse list order, then colour 1.
    const auto c1 = ZonesOf(lv, 1), c2 = ZonesOf(lv, 2);
    const auto* first2 = lv.mark.GetZoneInfo(c2.back());
    int y = Paint()->texHeight - 1 - first2->centerY;
    ASSERT_TRUE(Paint()->HandleLongColor(first2->centerX, y, ScreenOfPixel(first2->centerX, y)));
    std::vector<std::int32_t> order;
    for (auto it = c2.rbegin(); it != c2.rend(); ++it) {
        ASSERT_TRUE(TapZone(lv, *it));
        order.push_back(*it);
    }
    StepSeconds(1);
    for (std::int32_t z : c1) {
        ASSERT_TRUE(TapZone(lv, z));
        order.push_back(z);
    }
    ASSERT_TRUE(Paint()->IsFinished());
    EXPECT_EQ(Paint()->paintProgress->finishedZones, order);
    // Written at once: progress, percentage, the finished thumbnail (a PNG of previewSize).
    auto stored = StoredProgress("lvfin");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->finishedZones, order);
    EXPECT_EQ(Player()->GetLevelProgress("lvfin"), 100);
    auto thumb = Quorvel::Engine::LoadImageFile((WorkDir("lvfin") / "thumbnail.jpg").string());
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 400);
    EXPECT_EQ(thumb->height, 400);
    EXPECT_EQ(ReadFile(WorkDir("lvfin") / "thumbnail.jpg").substr(1, 3), "PNG");

    // After a second the camera pulls back to the whole picture; then the replay starts all grey.
    StepSeconds(1.05f);
    ASSERT_FALSE(Paint()->IsReplaying());
    StepSeconds(1.3f);
    EXPECT_FLOAT_EQ(Paint()->mainCamera->orthographicSize, RuntimeDef::CameraFar);
    ASSERT_TRUE(Paint()->IsReplaying());
    EXPECT_FALSE(Paint()->numberContainer1->node()->activeSelf());
    // 16 zones: one every 10 / 16 s, in the player's order.
    app->Step();
    std::size_t drawn = Paint()->ReplayDrawn();
    EXPECT_LE(drawn, 2u);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto* z = lv.mark.GetZoneInfo(order[k]);
        EXPECT_EQ(MaskOfMark(z->centerX, z->centerY), k < drawn ? 0 : 255) << k;
    }
    StepSeconds(5);
    // About 5.1 s in: zone k is drawn at k x 0.625 s.
    EXPECT_GE(Paint()->ReplayDrawn(), 8u);
    EXPECT_LE(Paint()->ReplayDrawn(), 10u);
    // Replay pressed in the middle starts again from an all-grey picture.
    Paint()->RestartReplay();
    EXPECT_LE(Paint()->ReplayDrawn(), 1u);
    const auto* last = lv.mark.GetZoneInfo(order.back());
    EXPECT_EQ(MaskOfMark(last->centerX, last->centerY), 255);
    StepSeconds(10.5f);
    EXPECT_FALSE(Paint()->IsReplaying());
    EXPECT_EQ(Paint()->ReplayDrawn(), order.size());
    EXPECT_EQ(MaskOfMark(last->centerX, last->centerY), 0);
}

TEST_F(PaintHelp, ReplayLastsTenTwentyOrFortySeconds) {
    struct Case {
        std::size_t zones;
        float interval;
    };
    for (Case c : {Case{300, 1.f / 30}, Case{500, 1.f / 50}, Case{501, 20.f / 501}, Case{800, 1.f / 40},
                   Case{1000, 1.f / 50}, Case{1001, 40.f / 1001}, Case{2000, 1.f / 50}, Case{1, 10.f}})
        EXPECT_FLOAT_EQ(PaintCtrl::ReplayInterval(c.zones), c.interval) << c.zones;
    EXPECT_EQ(PaintCtrl::ReplayInterval(0), 0.f);
}

TEST_F(PaintHelp, WhatLeavingWrites) {
    BuiltLevel lv = Ship("lvsave", GridPlan(64, 64, 4, 4, 3));
    // Leaving without filling anything writes neither record nor thumbnail.
    ASSERT_TRUE(Open("lvsave"));
    StepSeconds(0.2f);
    Controls()->OnBackConfirm();
    StepSeconds(0.3f);
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(fs::exists(WorkDir("lvsave") / "pp.sv"));
    EXPECT_FALSE(fs::exists(WorkDir("lvsave") / "thumbnail.jpg"));

    // After two fills: the record lists them at the end, the thumbnail shows no highlight.
    MakeApp();
    ASSERT_TRUE(Open("lvsave"));
    const auto zones = ZonesOf(lv, 1);
    ASSERT_TRUE(TapZone(lv, zones[0]));
    ASSERT_TRUE(TapZone(lv, zones[1]));
    Controls()->OnBackConfirm();
    StepSeconds(0.3f);
    auto stored = StoredProgress("lvsave");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->finishedZones, (std::vector<std::int32_t>{zones[0], zones[1]}));
    auto thumb = Quorvel::Engine::LoadImageFile((WorkDir("lvsave") / "thumbnail.jpg").string());
    ASSERT_TRUE(thumb);
    ASSERT_EQ(thumb->width, 400);
    auto at = [&](int markX, int markY) {
        // Thumbnail pixel of a picture pixel (64 -> 400, rows from the top).
        int tx = int((markX + 0.5f) * 400 / 64), ty = int((markY + 0.5f) * 400 / 64);
        const std::uint8_t* p = thumb->At(tx, ty);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // A filled zone of colour 1 is red; an unfilled one of colour 1 (highlighted while painting) is
    // grey like an unfilled zone of colour 2, not a highlight colour.
    const auto* filled = lv.mark.GetZoneInfo(zones[0]);
    const auto* open1 = lv.mark.GetZoneInfo(zones[2]);
    auto red = at(filled->centerX, filled->centerY);
    auto grey1 = at(open1->centerX, open1->centerY);
    EXPECT_GT(red[0], 180);
    EXPECT_LT(red[1], 120);
    EXPECT_LT(std::abs(grey1[0] - grey1[2]), 12) << grey1[0] << "," << grey1[1] << "," << grey1[2];
    EXPECT_GT(grey1[0], 200);
}

TEST_F(PaintHelp, AutoSaveWritesChangesEveryMinute) {
    BuiltLevel lv = Ship("lvtimer", GridPlan(64, 64, 4, 4, 3));
    ASSERT_TRUE(Open("lvtimer"));
    StepSeconds(0.5f);
    ASSERT_TRUE(TapZone(lv, ZonesOf(lv, 1)[0]));
    EXPECT_FALSE(fs::exists(WorkDir("lvtimer") / "pp.sv"));
    app->StepSeconds(61, 1.f / 3);
    auto stored = StoredProgress("lvtimer");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->finishedZones.size(), 1u);
}

// Painting without pause: each change reaches the disk a moment after the last one, and at least
// every kMaxUnsavedSeconds while the player keeps going; a burst of taps is one write.
TEST_F(PaintHelp, ChangesAreWrittenAMomentAfterTheLastAndAtLeastEveryTwoSeconds) {
    BuiltLevel lv = Ship("lvsoon", GridPlan(97, 97, 6, 6, 1));
    ASSERT_TRUE(Open("lvsoon"));
    StepSeconds(0.5f);
    using Quorvel::Engine::Time::unscaledTime;
    const auto zones = ZonesOf(lv, 1);
    const fs::path pp = WorkDir("lvsoon") / "pp.sv";
    auto stored = [&] {
        Quorvel::Utility::ArchiveUtility::FinishBackgroundSaves();
        auto p = StoredProgress("lvsoon");
        return p ? p->finishedZones : std::vector<std::int32_t>{};
    };
    // One tap, then a pause: written once the pause is long enough, not before.
    ASSERT_TRUE(TapZone(lv, zones[0]));
    app->StepSeconds(float(PaintCtrl::kSettleSeconds) - 0.2f);
    EXPECT_TRUE(stored().empty());
    app->StepSeconds(0.3f);
    EXPECT_EQ(stored(), std::vector<std::int32_t>{zones[0]});

    // A tap every 0.3 s for 7 s: the oldest change on screen and not on disk is never older than
    // kMaxUnsavedSeconds (and a frame); the taps of those seconds land together.
    std::map<std::int32_t, double> tappedAt;
    double worst = 0;
    int writes = 0;
    std::size_t last = 1;
    for (std::size_t i = 1; i < 24; ++i) {
        ASSERT_TRUE(TapZone(lv, zones[i]));
        tappedAt[zones[i]] = unscaledTime();
        for (int f = 0; f < 18; ++f) {
            app->Step();
            auto disk = stored();
            writes += disk.size() != last;
            last = disk.size();
            std::set<std::int32_t> have(disk.begin(), disk.end());
            for (auto& [z, t] : tappedAt)
                if (!have.count(z)) worst = std::max(worst, unscaledTime() - t);
        }
    }
    EXPECT_LE(worst, PaintCtrl::kMaxUnsavedSeconds + 1.5 / 60);
    EXPECT_GT(worst, PaintCtrl::kMaxUnsavedSeconds - 0.35);  // the bound is what holds, not the pause
    EXPECT_LE(writes, 12) << "23 taps, written in a few batches";
    app->StepSeconds(1);
    EXPECT_EQ(stored().size(), 24u);
    // The player's percentage is written with it.
    auto percent = Quorvel::Utility::ArchiveUtility::LoadArchive<Quorvel::Utility::OrderedDict<std::int32_t>>(
        (Data() / "data/p/pa.sv").string(), true);
    ASSERT_TRUE(percent);
    ASSERT_TRUE(percent->find("lvsoon"));
    EXPECT_EQ(*percent->find("lvsoon"), 100 * 24 / 36);
}

}  // namespace
