// Vibration patterns timed on a clock the test moves, played on a recording vibrator through the
// engine's poll list.
#include <gtest/gtest.h>

#include "engine/Poller.h"
#include "services/VibrationUtility.h"

using Quorvel::Utility::IVibrator;
using Quorvel::Utility::VibrationPattern;
using Quorvel::Utility::VibrationUtility;

// Entries alternate off and on, starting with off: off to 100, on to 300, off to 350, on to 650. A
// phase begins exactly at its boundary, and a time below 0 counts as 0. The looping pattern
// repeats from index 2, a loop of 50 + 300 = 350 ms. Its last case is 60 ms into a loop after ten
// more rounds: pass 11, 50 ms off already over, 10 ms into the 300, so 290 remain.
TEST(VibrationPattern, StateOverTime) {
    const VibrationPattern once({100, 200, 50, 300}, -1);
    const VibrationPattern looping({100, 200, 50, 300}, 2);
    struct Case {
        const VibrationPattern* p;
        std::int64_t t;
        bool done, on;
        std::size_t index;
        std::int64_t remaining, pass;
    } cases[] = {
        {&once, 0, false, false, 0, 100, 0},    {&once, 99, false, false, 0, 1, 0},
        {&once, 100, false, true, 1, 200, 0},   {&once, 299, false, true, 1, 1, 0},
        {&once, 300, false, false, 2, 50, 0},   {&once, 350, false, true, 3, 300, 0},
        {&once, 649, false, true, 3, 1, 0},     {&once, 650, true, false, 0, 0, 0},
        {&once, 10000, true, false, 0, 0, 0},   {&once, -5, false, false, 0, 100, 0},
        {&looping, 650, false, false, 2, 50, 1}, {&looping, 700, false, true, 3, 300, 1},
        {&looping, 1000, false, false, 2, 50, 2}, {&looping, 650 + 350 * 10 + 60, false, true, 3, 290, 11},
    };
    for (const auto& c : cases) {
        const auto s = c.p->At(c.t);
        EXPECT_EQ(s.done, c.done) << c.t;
        // Once a pattern is done the other fields carry no meaning, so they are not compared.
        if (c.done) continue;
        EXPECT_EQ(s.on, c.on) << c.t;
        EXPECT_EQ(s.index, c.index) << c.t;
        EXPECT_EQ(s.remaining, c.remaining) << c.t;
        EXPECT_EQ(s.pass, c.pass) << c.t;
    }
}

TEST(VibrationPattern, DegenerateRepeatsPlayOnce) {
    // Repeat index outside the pattern, or a loop of zero length, must not spin forever.
    EXPECT_TRUE(VibrationPattern({10, 20}, 5).At(30).done);
    // The entries from index 2 on add up to zero, so repeating them would make no progress in
    // time.
    EXPECT_TRUE(VibrationPattern({10, 20, 0, 0}, 2).At(30).done);
    EXPECT_TRUE(VibrationPattern({}, 0).At(0).done);
    EXPECT_TRUE(VibrationPattern({-10, -20}, -1).At(0).done);  // negative times count as zero
    // The valid counterpart: the loop from index 1 is 20 ms long, so the pattern is still running
    // at 1000.
    EXPECT_FALSE(VibrationPattern({0, 20}, 1).At(1000).done);
}

namespace {

class Recorder : public IVibrator {
public:
    bool HasVibrator() override { return true; }
    void Vibrate(std::int64_t ms) override { calls.push_back("on " + std::to_string(ms)); }
    void Cancel() override { calls.push_back("off"); }
    std::vector<std::string> calls;
};

// Vibrator and clock are static in VibrationUtility and outlive a test. TearDown has to reset
// both, above all the clock, whose lambda points into this fixture.
class VibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        VibrationUtility::SetVibratorForTesting(rec);
        VibrationUtility::SetClockForTesting([this] { return now; });
    }
    void TearDown() override {
        VibrationUtility::SetVibratorForTesting(nullptr);
        VibrationUtility::SetClockForTesting({});
    }
    // One frame at time t.
    void FrameAt(std::int64_t t) {
        // The clock moves before the pollers run, because they read it to find the current phase.
        now = t;
        Quorvel::Engine::RunPollers();
    }
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
    std::int64_t now = 1000;
};

}  // namespace

TEST_F(VibrationTest, SingleVibrationGoesStraightToTheVibrator) {
    EXPECT_TRUE(VibrationUtility::HasVibrator());
    VibrationUtility::Vibrate(200);
    VibrationUtility::Vibrate();
    VibrationUtility::Cancel();
    // Vibrate without an argument lasts 250 ms.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"on 200", "on 250", "off"}));
}

TEST_F(VibrationTest, PatternIsPlayedPhaseByPhaseAndThenLeavesThePollList) {
    const auto pollers = Quorvel::Engine::PollerCount();
    VibrationUtility::Vibrate({100, 200, 50, 300}, -1);  // at 1000: off for 100 ms
    EXPECT_EQ(Quorvel::Engine::PollerCount(), pollers + 1);
    // Only frames that enter a new phase cause a call, so 1050, 1200 and 1600 add nothing. At 1360
    // the last phase, due at 1350, is 10 ms old, which leaves 290 of its 300 ms.
    for (std::int64_t t : {1050, 1100, 1200, 1300, 1360, 1600}) FrameAt(t);
    // A frame that comes late shortens the phase instead of stretching the pattern.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"off", "on 200", "off", "on 290"}));
    FrameAt(1650);
    EXPECT_EQ(Quorvel::Engine::PollerCount(), pollers);
    // The end adds no "off", because the last "on" was given its own length.
    EXPECT_EQ(rec->calls.size(), 4u);
}

TEST_F(VibrationTest, RepeatingPatternLoopsUntilCancelled) {
    // The leading phase of 0 ms is skipped, so the first call is "on 100" at once, with no "off"
    // before it. The loop from index 1 takes 200 ms, which turns it on again at 1200 and 1400.
    VibrationUtility::Vibrate({0, 100, 100}, 1);
    for (std::int64_t t : {1100, 1200, 1300, 1350, 1400}) FrameAt(t);
    // The loop goes back to index 1 (on) each time.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"on 100", "off", "on 100", "off", "on 100"}));
    VibrationUtility::Cancel();
    EXPECT_EQ(rec->calls.back(), "off");
    const auto after = rec->calls.size();
    for (std::int64_t t : {1500, 1600, 1700}) FrameAt(t);
    EXPECT_EQ(rec->calls.size(), after);
}

TEST_F(VibrationTest, NewVibrationReplacesARunningPattern) {
    VibrationUtility::Vibrate({0, 100, 100}, 1);
    VibrationUtility::Vibrate(40);
    for (std::int64_t t : {1100, 1200, 1300}) FrameAt(t);
    // The old pattern would have sent "off" at 1100, so its absence shows that the pattern was
    // dropped. The new vibration replaces it without a Cancel in between.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"on 100", "on 40"}));
}

// Stands outside the fixture on purpose, so the calls reach the default vibrator and clock instead
// of the recorder.
TEST(VibrationDevice, CallsWithoutADeviceDoNothingHarmful) {
    // Whatever this machine has (usually nothing): the calls return and a pattern ends.
    VibrationUtility::HasVibrator();
    VibrationUtility::Vibrate(20);
    VibrationUtility::Vibrate({0, 10}, -1);
    VibrationUtility::Cancel();
    SUCCEED();
}
