// The data directory on a small tmpfs that fills up while the player paints: the warning shows once,
// painting goes on, every earlier save still reads back and no cut-short file replaces a good one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "GameRun.h"

using namespace FaultTest;

namespace {

// Fills the file system of `dir` to the last byte; returns the bytes written.
std::size_t FillUp(const fs::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    std::string block(4096, 'f');
    std::size_t total = 0;
    for (;;) {
        ssize_t n = ::write(fd, block.data(), block.size());
        if (n <= 0) break;
        total += std::size_t(n);
    }
    // The last partial page too.
    while (::write(fd, block.data(), 1) == 1) ++total;
    ::close(fd);
    return total;
}

struct Dialogs {
    int warnings = 0;  // DialogWarning windows shown
    std::string text;  // the first one's text
    std::string okPath;
};

Dialogs ReadDialogs(const fs::path& dump) {
    Dialogs d;
    auto nodes = nlohmann::json::parse(ReadText(dump), nullptr, false);
    if (!nodes.is_array()) return d;
    for (auto& n : nodes) {
        const std::string path = n.value("path", "");
        if (!n.value("active", false)) continue;
        if (path.size() > 14 && path.compare(path.size() - 14, 14, "/DialogWarning") == 0) ++d.warnings;
        if (path.size() > 19 && path.compare(path.size() - 19, 19, "/DialogWarning/Card") == 0 && d.okPath.empty())
            d.okPath = path + "/OkBtn";
        if (path.find("/DialogWarning/Card/Desc") != std::string::npos && d.text.empty()) d.text = n.value("text", "");
    }
    return d;
}

std::string EnglishText(const std::string& key) {
    auto table = nlohmann::json::parse(ReadText(fs::path(QUORVEL_SOURCE_DIR) / "assets/strings/locale_en.json"));
    return table.value(key, "");
}

}  // namespace

TEST(FullDisk, TheWarningShowsOnceThePlayerPaintsOnAndEarlierSavesReadBack) {
    FAULTS_NEED_ASSETS();
    Sandbox box;
    std::string why;
    if (!MountTmpfs(box.data, 3 << 20, false, &why)) GTEST_SKIP() << "no tmpfs can be mounted here: " << why;
    const GridPicture& g = Grid();
    TapMap map = FindTapMap(box);
    ASSERT_GT(map.w, 0) << "the picture was not found on the paint screen";

    // Phase 1 paints with room on the disk; the test fills the disk during the long wait; phase 2
    // paints on the full disk; the player closes the warning and paints more; then leaves.
    const fs::path dumpWarn = box.out / "warn.json", dumpAfter = box.out / "after.json",
                   dumpGallery = box.out / "gallery.json";
    const std::string shotWarn = OutputDir() + "/full_disk_warning.png";
    const std::string shotAfter = OutputDir() + "/full_disk_painting_on.png";
    std::string s = std::string("waitfor ") + kPaintReadyNode + " 120\n";
    int col = 0;
    auto taps = [&](int n) {
        for (int i = 0; i < n; ++i, ++col) s += map.Tap(g, col % g.cols, col / g.cols) + "wait 0.3\n";
    };
    taps(5);
    s += "wait 6\n";
    taps(3);
    s += "wait 3\ndump " + dumpWarn.string() + "\nscreenshot " + shotWarn + "\n";
    s += "waitfor PopCanvas/DialogWarning/Card/OkBtn 60\ntap PopCanvas/DialogWarning/Card/OkBtn\nwait 1\n";
    taps(4);
    s += "wait 3\ndump " + dumpAfter.string() + "\nscreenshot " + shotAfter + "\n";
    s += "key Escape\nwait 0.5\ntap PaintUI/QuitConfirmPanel/QuitCard/QuitConfirmBtn\nwait 2\n";
    s += "dump " + dumpGallery.string() + "\nquit\n";
    fs::path script = WriteScript(box, "steps.txt", s);

    GameProcess game(box, {"--headless", "--size", "360x640", "--data-dir", box.data.string(), "--assets-dir",
                           AssetsDir().string(), "--level", g.id, "--script", script.string()});
    // Waits for the first saves of phase 1, then fills the disk.
    std::optional<std::vector<int>> before;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (game.Running() && std::chrono::steady_clock::now() < deadline) {
        before = StoredZones(box.data, g.id);
        if (before && before->size() >= 5) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(before && before->size() >= 5) << game.LogSoFar();
    const std::size_t filled = FillUp(box.data / "filler");
    EXPECT_GT(filled, 0u);
    Exit e = game.Wait();
    ASSERT_TRUE(e.exited) << e.log;
    EXPECT_EQ(e.code, 0) << e.log;  // every step ran: the game kept going

    Dialogs warn = ReadDialogs(dumpWarn);
    EXPECT_EQ(warn.warnings, 1) << e.log;
    EXPECT_EQ(warn.text, EnglishText("DISK_WARNING"));
    EXPECT_EQ(ReadDialogs(dumpAfter).warnings, 0) << "closed, and not shown again while saves keep failing";
    EXPECT_EQ(ReadDialogs(dumpGallery).warnings, 0);
    EXPECT_NE(e.log.find("disk warning already shown"), std::string::npos) << "later saves failed too";

    // On disk: the save from before the disk filled, whole; every archive readable; nothing cut short.
    auto after = StoredZones(box.data, g.id);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, *before);
    EXPECT_TRUE(UnreadableArchives(box.data).empty());
    EXPECT_TRUE(Leftovers(box.data).empty());

    // Room again: the next visit opens the saved work and saves what it paints.
    fs::remove(box.data / "filler");
    fs::path again = WriteScript(box, "again.txt",
                                 std::string("waitfor ") + kPaintReadyNode + " 120\n" + map.Tap(g, 20, 20) +
                                     "wait 2\nkey Escape\nwait 0.5\n"
                                 "tap PaintUI/QuitConfirmPanel/QuitCard/QuitConfirmBtn\nwait 1\nquit\n");
    Exit e2 = RunGame(box, {"--headless", "--size", "360x640", "--data-dir", box.data.string(), "--assets-dir",
                            AssetsDir().string(), "--level", g.id, "--script", again.string()});
    EXPECT_EQ(e2.code, 0) << e2.log;
    auto last = StoredZones(box.data, g.id);
    ASSERT_TRUE(last);
    std::vector<int> expected = *before;
    expected.push_back(g.Uid(20, 20));
    EXPECT_EQ(*last, expected);
}
