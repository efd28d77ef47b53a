// Background saves over real files: order, coalescing, a synchronous save never overtaken by an
// older queued one, failures reported once on the main thread, leftovers of killed writes.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/ArchiveUtility.h"
#include "base/AtomicFile.h"
#include "content/SaveQueue.h"

using namespace Quorvel::Utility;
using namespace ContentTest;

namespace {

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A payload big enough that its write takes a while: versions are told apart by their first line.
std::string Version(int n) { return std::to_string(n) + "\n" + std::string(256 * 1024, char('a' + n % 26)); }

}  // namespace

TEST(SaveQueue, ABurstOfSavesEndsWithTheLastOneAndFewerWrites) {
    TempDir tmp;
    SaveQueue queue;
    for (int n = 0; n < 200; ++n) queue.Submit(tmp / "g/lv", "pp.sv", Version(n));
    queue.Flush();
    EXPECT_EQ(queue.Pending(), 0u);
    EXPECT_EQ(ReadFile(tmp.Path() / "g/lv/pp.sv"), Version(199));
    auto results = queue.TakeResults();
    ASSERT_FALSE(results.empty());
    EXPECT_LT(results.size(), 200u);  // queued versions were replaced, not all written
    for (auto& r : results) {
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.path, tmp / "g/lv" + "/pp.sv");
    }
    EXPECT_TRUE(queue.TakeResults().empty());
    EXPECT_EQ(Names(tmp.Path() / "g/lv"), std::vector<std::string>{"pp.sv"});
}

// The paint screen queues its record, then leaves and saves it synchronously: the newer copy must be
// the one on disk, however the worker's write and the synchronous one meet.
TEST(SaveQueue, ASynchronousSaveIsNeverOvertakenByAnOlderQueuedOne) {
    TempDir tmp;
    const std::string dir = tmp / "g/lv";
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(ArchiveUtility::SaveArchiveInBackground(Version(2 * round), dir, "pp.sv"));
        ASSERT_TRUE(ArchiveUtility::SaveArchive(Version(2 * round + 1), dir, "pp.sv"));
        auto text = ArchiveUtility::LoadArchive<std::string>(dir + "/pp.sv");
        ASSERT_TRUE(text);
        ASSERT_EQ(*text, Version(2 * round + 1)) << "round " << round;
    }
    ArchiveUtility::FinishBackgroundSaves();
    EXPECT_EQ(*ArchiveUtility::LoadArchive<std::string>(dir + "/pp.sv"), Version(79));
}

// Background writes that fail warn once on the main thread, keep the earlier file, and warn again
// only after the files were written since.
TEST(SaveQueue, FailedBackgroundWritesWarnOnceAndKeepTheEarlierFile) {
    TempDir tmp;
    std::vector<std::string> warned;
    ArchiveUtility::SetDiskWarningHandler([&](const std::string& p) { warned.push_back(p); });
    const std::string dir = tmp / "p";
    ASSERT_TRUE(ArchiveUtility::SaveArchive(std::string("first"), dir, "pa.sv", true));
    ASSERT_TRUE(ArchiveUtility::SaveArchive(std::string("first"), dir, "sa.sv", true));
    // The files' places are taken by directories: their writes cannot land.
    const std::string ppDir = tmp / "g/lv";
    fs::create_directories(ppDir + "/pp.sv/blocker");
    for (int n = 0; n < 5; ++n) {
        ASSERT_TRUE(ArchiveUtility::SaveArchiveInBackground(std::string("later"), ppDir, "pp.sv", true));
        ArchiveUtility::FinishBackgroundSaves();
    }
    WriteFile(tmp.Path() / "blocked", "a file where a directory should be");
    EXPECT_FALSE(ArchiveUtility::SaveArchive(std::string("later"), tmp / "blocked/x", "sa.sv", true));
    EXPECT_EQ(warned, std::vector<std::string>{ppDir + "/pp.sv"});  // still the one warning
    EXPECT_EQ(*ArchiveUtility::LoadArchive<std::string>(dir + "/pa.sv", true), "first");

    // pp.sv written again; the other file still fails, so the warning stays shown once.
    fs::remove_all(ppDir + "/pp.sv");
    ASSERT_TRUE(ArchiveUtility::SaveArchiveInBackground(std::string("again"), ppDir, "pp.sv", true));
    ArchiveUtility::FinishBackgroundSaves();
    EXPECT_EQ(*ArchiveUtility::LoadArchive<std::string>(ppDir + "/pp.sv", true), "again");
    EXPECT_EQ(warned.size(), 1u);
    // Both written since: the next failure is a new one and warns.
    fs::remove(tmp.Path() / "blocked");
    ASSERT_TRUE(ArchiveUtility::SaveArchive(std::string("ok"), tmp / "blocked/x", "sa.sv", true));
    fs::remove(ppDir + "/pp.sv");
    fs::create_directories(ppDir + "/pp.sv/blocker");
    ASSERT_TRUE(ArchiveUtility::SaveArchiveInBackground(std::string("blocked"), ppDir, "pp.sv", true));
    ArchiveUtility::FinishBackgroundSaves();
    EXPECT_EQ(warned.size(), 2u);
    ArchiveUtility::SetDiskWarningHandler(nullptr);
}

TEST(SaveQueue, LeftoversOfKilledWritesAreRemovedAndNothingElse) {
    TempDir tmp;
    // What AtomicFileWriter names its temporary files, and names that only look alike.
    const std::vector<std::pair<std::string, bool>> cases = {
        {".pp.sv.tmp1234567-0", true},   {".sa.sv.tmp4-17", true},   {".thumbnail.jpg.tmp99-3", true},
        {"pp.sv", false},                {"pp.sv.tmp1-2", false},    {".pp.sv.tmp-2", false},
        {".pp.sv.tmp12-", false},        {".pp.sv.tmp1x-2", false},  {".tmp1-2", false},
        {".hidden", false},              {"thumbnail.jpg", false},
    };
    for (auto& [name, _] : cases) WriteFile(tmp.Path() / name, "x");
    fs::create_directories(tmp.Path() / ".dir.tmp1-2");  // a directory is never a leftover
    int expected = 0;
    for (auto& [name, leftover] : cases) expected += leftover;
    EXPECT_EQ(RemoveLeftoverTemporaries(tmp.Path()), expected);
    for (auto& [name, leftover] : cases) EXPECT_EQ(fs::exists(tmp.Path() / name), !leftover) << name;
    EXPECT_TRUE(fs::is_directory(tmp.Path() / ".dir.tmp1-2"));
    EXPECT_EQ(RemoveLeftoverTemporaries(tmp.Path() / "missing"), 0);
}
