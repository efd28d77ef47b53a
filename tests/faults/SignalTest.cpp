// Asked to stop (SIGTERM from a session's logout or a service manager, SIGINT from Ctrl+C), the game
// leaves the picture as the player's quit does: the progress record and the picture's thumbnail.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "GameRun.h"

using namespace FaultTest;

TEST(Signals, TermAndIntSaveThePictureAsLeavingDoes) {
    FAULTS_NEED_ASSETS();
    const GridPicture& g = Grid();
    Sandbox probe;
    const TapMap map = FindTapMap(probe);
    ASSERT_GT(map.w, 0);
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        Sandbox box;
        // The taps wait for the picture to be ready, however slowly a busy machine loads it.
        std::string s = std::string("waitfor ") + kPaintReadyNode + " 120\n";
        for (int c = 0; c < 3; ++c) s += map.Tap(g, c, 2) + "wait 0.1\n";
        // A mark the test can see: the taps and their frames have run.
        const fs::path tapped = box.out / "tapped.json";
        s += "dump " + tapped.string() + "\nwait 120\nquit\n";
        GameProcess game(box, {"--headless", "--size", "360x640", "--data-dir", box.data.string(), "--assets-dir",
                               AssetsDir().string(), "--level", g.id, "--script",
                               WriteScript(box, "steps.txt", s).string()});
        // The signal comes once the last tap and its frames have run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (game.Running() && std::chrono::steady_clock::now() < deadline && !fs::exists(tapped))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(fs::exists(tapped)) << game.LogSoFar();
        game.Signal(sig);
        Exit e = game.Wait(std::chrono::seconds(30));
        ASSERT_TRUE(e.exited) << "ended by the signal itself, nothing saved: " << e.log;
        EXPECT_EQ(e.code, 0) << e.log;
        auto zones = StoredZones(box.data, g.id);
        ASSERT_TRUE(zones) << e.log;
        EXPECT_EQ(*zones, (std::vector<int>{g.Uid(0, 2), g.Uid(1, 2), g.Uid(2, 2)}));
        // Only leaving writes the thumbnail.
        EXPECT_TRUE(fs::exists(box.data / "data/g" / g.id / "thumbnail.jpg")) << e.log;
        EXPECT_TRUE(UnreadableArchives(box.data).empty());
    }
}
