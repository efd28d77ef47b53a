// The last zones: with five or fewer left in the whole picture the progress pill counts them, and a
// click on it flies the camera to the one nearest the view, then the next, selecting its colour;
// no hint is counted and the progress stays as it is.
#include "PaintSceneKit.h"

#include <algorithm>
#include <set>

#include "paint/screen/PaintFlowCtrl.h"
#include "paint/screen/ui/PaintUICtrl.h"
#include "paint/screen/ui/SketchCellControl.h"
#include "ui/locale/LocaleModule.h"
#include "ui/locale/StringExtension.h"

using namespace PaintTest;
using Quorvel::Engine::Vec2;
using Quorvel::GamePlay::PaintUICtrl;

namespace {

class LastZones : public PaintSceneTest {
protected:
    void OpenGrid() {
        // 6 x 5 zones, three colours.
        lv = Ship("lvlast", GridPlan(600, 500, 6, 5, 3));
        ASSERT_TRUE(Open("lvlast"));
    }
    bool TapZone(std::int32_t uid) {
        const auto* z = lv.mark.GetZoneInfo(uid);
        Select(z->sketchId);
        const int y = Paint()->texHeight - 1 - z->centerY;
        return Paint()->HandleColor(z->centerX, y, ScreenOfPixel(z->centerX, y));
    }
    void Select(std::int32_t sketch) {
        auto* p = Paint();
        const auto it = std::find(p->curSketchList.begin(), p->curSketchList.end(), sketch);
        ASSERT_NE(it, p->curSketchList.end());
        Controls()->sketchCellControl->OnSketchCellDelegate(sketch, false);
        app->StepSeconds(0.5f);  // a finished colour's cell leaves the strip
    }
    // Fills every zone but those listed.
    void FillAllBut(const std::set<std::int32_t>& keep) {
        for (const auto& z : lv.mark.zones) {
            if (!keep.count(z.uid)) { ASSERT_TRUE(TapZone(z.uid)) << z.uid; }
        }
        app->StepSeconds(0.6f);
    }
    std::string PillText() const { return Controls()->progressText->text(); }
    Vec2 PillCentre() const {
        Vec2 c[4];
        Controls()->progressText->node()->parent()->GetWorldCorners(c);
        return (c[0] + c[2]) * 0.5f;
    }
    void ClickPill() {
        app->QueueClick(PillCentre());
        while (app->SyntheticBusy()) app->Step();
        app->StepSeconds(0.6f);  // the flight
    }
    // The world point shown at the centre of the free band of the view.
    Vec2 Looked(std::int32_t zone) const {
        auto* flow = Quorvel::Engine::Scene::FindObjectOfType<Quorvel::PaintFlowCtrl>(true);
        const Vec2 w = Paint()->ZoneWorldPosition(zone);
        const auto want = flow->ViewCentreFor(w, Paint()->HintSize());
        return {want.x, want.y};
    }
    bool CameraOn(std::int32_t zone) const {
        const Vec2 want = Looked(zone);
        const auto cam = Paint()->mainCamera->node()->position();
        return std::abs(cam.x - want.x) < 0.5f && std::abs(cam.y - want.y) < 0.5f;
    }

    BuiltLevel lv;
};

}  // namespace

TEST_F(LastZones, FiveLeftAreCountedAndVisitedNearestFirstForFree) {
    OpenGrid();
    ASSERT_EQ(lv.mark.zones.size(), 30u);
    // Six left: the pill still shows the percentage, and a click on it does nothing.
    const std::set<std::int32_t> keep = {lv.mark.zones[0].uid, lv.mark.zones[7].uid, lv.mark.zones[14].uid,
                                         lv.mark.zones[21].uid, lv.mark.zones[29].uid, lv.mark.zones[5].uid};
    FillAllBut(keep);
    EXPECT_EQ(Paint()->RemainingZones().size(), 6u);
    EXPECT_NE(PillText().find('%'), std::string::npos) << PillText();
    EXPECT_FALSE(Controls()->ShowsLastZones());
    const auto camBefore = Paint()->mainCamera->node()->position();
    Paint()->FlyToRemainingZone();
    app->StepSeconds(0.6f);
    EXPECT_FLOAT_EQ(Paint()->mainCamera->node()->position().x, camBefore.x);

    // Five left: counted.
    ASSERT_TRUE(TapZone(lv.mark.zones[5].uid));
    app->StepSeconds(0.3f);
    ASSERT_TRUE(Controls()->ShowsLastZones());
    EXPECT_EQ(PillText(), Quorvel::UI::StringExtension::ToLocale("LAST_ZONES", 5));
    // For the eye: the pill in English, Japanese and Arabic.
    auto* locale = Quorvel::Module::LocaleModule::Instance();
    const std::string was = locale->GetLocale();
    for (const char* l : {"locale_en", "locale_jp", "locale_ar"}) {
        locale->SetLocale(l);
        Controls()->UpdateRemaining(5);
        app->Step();
        Shot(std::string("last_zones_pill_") + l);
    }
    locale->SetLocale(was);
    Controls()->UpdateRemaining(5);

    const auto tipsBefore = Paint()->paintProgress->usedTips;
    const auto filledBefore = Paint()->paintProgress->finishedZones.size();
    const int stored = Player()->GetLevelProgress("lvlast");
    // Each click flies to the remaining zone nearest the view among those not shown yet, with its
    // colour selected; the sixth click starts a new round.
    std::set<std::int32_t> visited;
    for (int i = 0; i < 5; ++i) {
        const auto cam = Paint()->mainCamera->node()->position();
        std::int32_t nearest = 0;
        float bestD = 1e30f;
        for (std::int32_t z : Paint()->RemainingZones()) {
            if (visited.count(z)) continue;
            const Vec2 p = Paint()->ZoneWorldPosition(z);
            const float d = (p.x - cam.x) * (p.x - cam.x) + (p.y - cam.y) * (p.y - cam.y);
            if (d < bestD) {
                bestD = d;
                nearest = z;
            }
        }
        ClickPill();
        EXPECT_EQ(Paint()->lastRemainingZone, nearest) << i;
        EXPECT_TRUE(CameraOn(nearest)) << i;
        EXPECT_TRUE(Paint()->TouchEnabled());
        const auto* info = lv.mark.GetZoneInfo(nearest);
        EXPECT_EQ(Paint()->curSketchList.at(std::size_t(Paint()->curSketchIndex)), info->sketchId);
        visited.insert(nearest);
    }
    EXPECT_EQ(visited.size(), 5u) << "each of the five, nearest first";
    const std::int32_t fifth = Paint()->lastRemainingZone;
    ClickPill();
    EXPECT_NE(Paint()->lastRemainingZone, fifth);
    EXPECT_TRUE(CameraOn(Paint()->lastRemainingZone));
    EXPECT_EQ(Paint()->paintProgress->usedTips, tipsBefore);
    EXPECT_EQ(Paint()->paintProgress->finishedZones.size(), filledBefore);
    EXPECT_EQ(Player()->GetLevelProgress("lvlast"), stored);

    // Filling one of them counts down; the last one is named alone.
    for (std::int32_t z : {lv.mark.zones[0].uid, lv.mark.zones[7].uid, lv.mark.zones[14].uid}) ASSERT_TRUE(TapZone(z));
    app->StepSeconds(0.6f);
    EXPECT_EQ(PillText(), Quorvel::UI::StringExtension::ToLocale("LAST_ZONES", 2));
    ASSERT_TRUE(TapZone(lv.mark.zones[21].uid));
    for (int i = 0; i < 200 && !Paint()->TouchEnabled(); ++i) app->Step();
    EXPECT_EQ(PillText(), Quorvel::UI::StringExtension::ToLocale("LAST_ZONES_ONE"));
    ClickPill();
    EXPECT_TRUE(CameraOn(lv.mark.zones[29].uid));
}

// A picture opened with three zones left shows the count at once.
TEST_F(LastZones, AReopenedPictureWithFewZonesLeftCountsThemAtOnce) {
    OpenGrid();
    FillAllBut({lv.mark.zones[1].uid, lv.mark.zones[2].uid, lv.mark.zones[3].uid});
    Paint()->OnExit();
    app->StepSeconds(0.5f);
    left = 0;
    ASSERT_TRUE(Open("lvlast"));
    EXPECT_EQ(Paint()->RemainingZones().size(), 3u);
    EXPECT_TRUE(Controls()->ShowsLastZones());
    EXPECT_EQ(PillText(), Quorvel::UI::StringExtension::ToLocale("LAST_ZONES", 3));
}
