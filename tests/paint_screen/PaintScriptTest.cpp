// The whole visit as a player makes it, through the QA script runner: taps, a long press, a hint,
// a fill, leaving halfway and coming back, auto-fill to the end, the replay and the ending panel;
// then what the records hold.
#include "PaintSceneKit.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "base/DateTime.h"

using namespace PaintTest;

namespace {

class PaintScript : public PaintSceneTest {
protected:
    std::string TapLine(const Quorvel::GamePlay::PaintZone& z) {
        Quorvel::Engine::Vec2 d = DesignOfMarkPixel(z.centerX, z.centerY);
        std::ostringstream s;
        s << "tap " << d.x << " " << d.y << "\n";
        return s.str();
    }
    std::string LongPressLine(const Quorvel::GamePlay::PaintZone& z) {
        Quorvel::Engine::Vec2 d = DesignOfMarkPixel(z.centerX, z.centerY);
        std::ostringstream s;
        s << "longpress " << d.x << " " << d.y << "\n";
        return s.str();
    }
    std::string Shot(const std::string& name) const { return "screenshot " + OutDir() + "/script_" + name + ".png\n"; }
    int CountLines(const fs::path& file, const std::string& part) const {
        std::istringstream in(ReadFile(file));
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
        return n;
    }
    // The analytics check done before the picture opens, so its level start is never dropped.
    void AnalyticsReady() {
        auto* an = Quorvel::Module::AnalyticsModule::Instance();
        ASSERT_NE(an, nullptr);
        an->Init();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!an->isInited && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(an->isInited);
    }
    // The parameters of each "level_start" line, in order.
    std::vector<nlohmann::ordered_json> LevelStarts() const {
        std::vector<nlohmann::ordered_json> out;
        std::istringstream in(ReadFile(Data() / "analytics.jsonl"));
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::ordered_json::parse(line, nullptr, false);
            if (j.is_object() && j.value("event", "") == "level_start") out.push_back(j["params"]);
        }
        return out;
    }
};

TEST_F(PaintScript, AVisitLeftHalfwayAndFinishedLater) {
    BuiltLevel lv = Ship("lvshow", GridPlan(96, 96, 4, 4, 4));
    AnalyticsReady();
    ASSERT_TRUE(Open("lvshow"));
    const auto& m = lv.mark;
    // Colour 1: zones 0, 4, 8, 12. Colour 2: 1, 5, 9, 13.
    std::string script = Shot("1_ready") + TapLine(m.zones[0]) + "wait 0.3\n" + Shot("2_tap") + TapLine(m.zones[4]) +
                         "wait 0.2\n" + LongPressLine(m.zones[1]) + "wait 0.3\n" + TapLine(m.zones[1]) + "wait 0.2\n" +
                         "tap PaintUI/PlayPanel/TipsBtn\nwait 0.7\n" + Shot("3_hint") +
                         "tap PaintUI/PlayPanel/FillBtn\nwait 1\n" + Shot("4_fill") +
                         "key Escape\nwait 0.4\n" + Shot("5_quit_panel") +
                         "tap PaintUI/QuitConfirmPanel/QuitCard/QuitConfirmBtn\nwait 0.5\n";
    Run(script);
    EXPECT_EQ(left, 1);
    // Colour 2 was filled whole: zone 1 by hand, the rest by the fill button, in list order.
    auto stored = StoredProgress("lvshow");
    ASSERT_TRUE(stored);
    std::vector<std::int32_t> expected{m.zones[0].uid, m.zones[4].uid, m.zones[1].uid, m.zones[5].uid, m.zones[9].uid,
                                       m.zones[13].uid};
    EXPECT_EQ(stored->finishedZones, expected);
    EXPECT_EQ(stored->usedTips, 1);
    EXPECT_EQ(Player()->GetLevelProgress("lvshow"), 100 * 6 / 16);
    EXPECT_TRUE(fs::exists(WorkDir("lvshow") / "thumbnail.jpg"));
    // The analytics sink got the start and the quit of the visit.
    const fs::path events = Data() / "analytics.jsonl";
    EXPECT_GE(CountLines(events, "lvshow"), 2);

    // Coming back: the same zones filled, colour 1 (still incomplete, first in mark order) selected,
    // the player's own thumbnail as the loading preview.
    MakeApp();
    AnalyticsReady();
    ASSERT_TRUE(Open("lvshow"));
    EXPECT_EQ(Paint()->paintProgress->finishedZones, expected);
    // Never saved before, the first start has no time or hints to tell (-1); the second tells the
    // saved record's hint and time.
    const auto starts = LevelStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].dump(), R"({"level_name":"lvshow","level":0,"flight_number":-1,"coupon":-1})");
    EXPECT_EQ(starts[1]["level"], 100 * 6 / 16);
    EXPECT_EQ(starts[1]["coupon"], 1);
    EXPECT_GE(starts[1]["flight_number"].get<int>(), 0);
    EXPECT_EQ(Paint()->curSketchList.front(), 1);
    EXPECT_EQ(Paint()->curSketchIndex, 0);
    ASSERT_TRUE(Paint()->previewImage->texture);
    EXPECT_EQ(Paint()->previewImage->texture->width(), 400);
    for (const auto& z : m.zones)
        EXPECT_EQ(MaskOfMark(z.centerX, z.centerY),
                  std::count(expected.begin(), expected.end(), z.uid) ? 0 : (z.sketchId == 1 ? 100 : 255));

    Run("tap PaintUI/PlayPanel/TopBar/AutoBtn\nwait 12\n" + Shot("6_ending") +
        "tap PaintUI/EndingPanel/EndingCard/Actions/PlayBtnCol/PlayBtn\nwait 2\n" + Shot("7_replay") +
        "tap PaintUI/EndingPanel/EndingCard/ContinueBtn\nwait 0.5\n");
    EXPECT_EQ(left, 1);
    stored = StoredProgress("lvshow");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->finishedZones.size(), 16u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), stored->finishedZones.begin()));
    EXPECT_EQ(Player()->GetLevelProgress("lvshow"), 100);
    EXPECT_EQ(Player()->GetLevelState("lvshow"), Quorvel::Module::LevelState::Finished);
    EXPECT_EQ(Player()->FinishCount(), 1);
    // The finished thumbnail is the colour picture itself: the first zone's colour at its place.
    auto thumb = Quorvel::Engine::LoadImageFile((WorkDir("lvshow") / "thumbnail.jpg").string());
    ASSERT_TRUE(thumb);
    const auto& z3 = m.zones[3];  // colour 4, filled by auto-fill
    const std::uint8_t* px = thumb->At(int((z3.centerX + 0.5f) * 400 / 96), int((z3.centerY + 0.5f) * 400 / 96));
    EXPECT_EQ(int(px[0]), m.sketches[3].r);
    EXPECT_EQ(int(px[1]), m.sketches[3].g);
    EXPECT_EQ(int(px[2]), m.sketches[3].b);
}

}  // namespace
