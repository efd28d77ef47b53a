// One game per data directory, with real processes: a second start on the same directory asks the
// running game to raise its window and ends with exit code 0 and no output; when the running game
// cannot be reached it says that the game is already running.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#include "GameRun.h"

using namespace FaultTest;

namespace {
// Polls `done` until it holds or `limit` has passed.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(90)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
}  // namespace

TEST(SingleGame, ASecondStartRaisesTheFirstAndExitsZeroWritingNothing) {
    FAULTS_NEED_ASSETS();
    Sandbox box;
    const fs::path hold = WriteScript(box, "hold.txt", "waitfor Never/Shown 300\nquit\n");
    const fs::path quick = WriteScript(box, "quick.txt", "quit\n");
    auto args = [&](const fs::path& script) {
        return std::vector<std::string>{"--headless", "--size", "360x640", "--assets-dir", AssetsDir().string(),
                                        "--data-dir", box.data.string(), "--script", script.string()};
    };
    GameProcess first(box, args(hold));
    ASSERT_TRUE(WaitUntil([&] { return fs::is_socket(box.data / "quorvel.sock") || !first.Running(); }))
        << first.LogSoFar();
    ASSERT_TRUE(first.Running()) << first.LogSoFar();

    // Everything but the data directory and the logs of the runs.
    auto outside = [&] {
        auto s = box.Snapshot();
        std::erase_if(s, [](const auto& e) { return e.first.rfind("out", 0) == 0; });
        return s;
    };
    const auto before = outside();
    Exit second = RunGame(box, args(quick));
    EXPECT_TRUE(second.exited);
    EXPECT_EQ(second.code, 0) << second.log;
    EXPECT_EQ(second.log, "") << "the second start writes nothing";
    EXPECT_EQ(outside(), before);
    EXPECT_TRUE(WaitUntil([&] { return first.LogSoFar().find("a second start asked for the window") != std::string::npos; }))
        << first.LogSoFar();

    // The running game cannot be reached (its socket is gone): the second start says why.
    fs::remove(box.data / "quorvel.sock");
    Exit third = RunGame(box, args(quick));
    EXPECT_TRUE(third.exited);
    EXPECT_EQ(third.code, 1) << third.log;
    EXPECT_NE(third.log.find("already running"), std::string::npos) << third.log;

    first.Signal(SIGTERM);
    Exit end = first.Wait();
    EXPECT_TRUE(end.exited) << end.log;
    // The lock ends with its game: the next start runs.
    Exit again = RunGame(box, args(quick));
    EXPECT_EQ(again.code, 0) << again.log;
    EXPECT_EQ(again.log.find("already running"), std::string::npos) << again.log;
    EXPECT_FALSE(fs::exists(box.data / "quorvel.sock"));
}

// Earlier versions kept the data in ~/.local/share/Quorvel/Quorvel: the first start moves it up.
TEST(SingleGame, TheDataOfAnEarlierVersionMovesToTheDefaultFolderAtStart) {
    FAULTS_NEED_ASSETS();
    Sandbox box;
    const fs::path root = box.home / ".local/share/Quorvel", old = root / "Quorvel";
    fs::create_directories(old / "data/g/v7");
    { std::ofstream(old / "data/g/v7/pp.sv") << "progress of v7"; }
    { std::ofstream(old / "prefs.json") << "{\"sound\":0}"; }
    const fs::path quick = WriteScript(box, "quick.txt", "quit\n");
    Exit e = RunGame(box, {"--headless", "--size", "360x640", "--assets-dir", AssetsDir().string(), "--script",
                           quick.string()});
    EXPECT_EQ(e.code, 0) << e.log;
    EXPECT_EQ(ReadText(root / "data/g/v7/pp.sv"), "progress of v7");
    EXPECT_NE(ReadText(root / "prefs.json").find("\"sound\":0"), std::string::npos);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(root / "quorvel.lock"));
}
