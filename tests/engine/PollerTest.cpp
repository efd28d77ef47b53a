/*
 * Registers callbacks with the poller list, runs rounds by hand and checks which ones ran,
 * including when callbacks add or remove pollers mid-round.
 */
#include "engine/Poller.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Quorvel::Engine;

TEST(Poller, RunsInOrderAndSurvivesChangesFromInsideARound) {
    std::vector<int> calls;
    // Declared first because the lambda captures it by reference: the id is known only once
    // AddPoller has returned.
    PollerId second = 0;
    PollerId added = 0;
    PollerId first = AddPoller([&] {
        calls.push_back(1);
        if (!added) added = AddPoller([&] { calls.push_back(3); });
    });
    second = AddPoller([&] {
        calls.push_back(2);
        RemovePoller(second);  // removes itself while running
    });
    RunPollers();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));  // the poller added during the round waits
    calls.clear();
    RunPollers();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    RemovePoller(first);
    RemovePoller(added);
    RemovePoller(12345);  // unknown id: ignored
    calls.clear();
    RunPollers();
    EXPECT_TRUE(calls.empty());
}

TEST(Poller, ScopedPollerUnregisters) {
    int n = 0;
    // Counts are compared with this starting value, so pollers registered elsewhere do not matter.
    const auto before = PollerCount();
    {
        ScopedPoller p([&] { ++n; });
        EXPECT_EQ(PollerCount(), before + 1);
        RunPollers();
    }
    RunPollers();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(PollerCount(), before);
}
