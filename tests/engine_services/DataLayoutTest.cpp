/*
 * Checks where the game keeps its files: the paths derived from a root folder, the choice of that
 * root from the environment, and the move out of an older, nested folder. The path tests are pure
 * string comparisons against literal results, so a change to a name on disk shows up here. Others
 * use a temporary folder and compare what the services or the move really left there. Existing
 * players' data depends on these names, so changing an expected path also needs a way to move old
 * files.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/services/DataLayout.h"
#include "base/FileSystem.h"
#include "engine/services/LocalNotifications.h"
#include "engine/services/Preferences.h"

using namespace Quorvel::Engine;
using QuorvelTest::TempDir;

TEST(DataLayout, NamesEveryPathBelowTheRoot) {
    // None, one or two trailing slashes on the root must all give the same paths.
    for (const char* root : {"/d", "/d/", "/d//"}) {
        const DataLayout l(root);
        struct Case {
            std::string got, want;
        };
        // Some folders end in a slash and some do not, and the comparison is exact. Code that
        // appends a file name directly to WorkRoot or CacheDir relies on the slash, while WorkDir
        // and ConfigDir need one added.
        const Case cases[] = {
            {l.Root(), "/d"},
            {l.PlayerArchiveDir(), "/d/data/p"},
            {l.ConfigDir(), "/d/data/c"},
            {l.WorkRoot(), "/d/data/g/"},
            {l.WorkDir("v01868"), "/d/data/g/v01868"},
            {l.MyPictureDir(), "/d/data/u/"},
            {l.ReminderSchedule(), "/d/data/n/reminders.json"},
            {l.CacheDir(), "/d/cache/"},
            {l.ZipCacheDir(), "/d/cache/l/"},
            {l.ThumbDir(), "/d/cache/t/"},
            {l.PrefsFile(), "/d/prefs.json"},
            {l.AnalyticsFile(), "/d/analytics.jsonl"},
            {l.LockFile(), "/d/quorvel.lock"},
            {l.SocketFile(), "/d/quorvel.sock"},
        };
        for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << root;
    }
}

// The services that write below the data directory take their files from the layout.
TEST(DataLayout, ServicesWriteWhereTheLayoutSays) {
    TempDir dir;
    const DataLayout layout(dir.Path().string());
    {
        // The service gets only the root and works out the file itself; its answer must match the
        // layout's, or the two would drift apart.
        JsonPreferences prefs(layout.Root());
        prefs.SetInt("sound", 0);
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(prefs.FilePath(), layout.PrefsFile());
    }
    EXPECT_TRUE(FileSystem::FileExists(layout.PrefsFile()));
    // Only the two computed paths are compared here; no reminder file is written.
    EXPECT_EQ(ReminderSchedulePath(layout.Root()), layout.ReminderSchedule());
}

TEST(DataLayout, TheDefaultFolderNamesTheGameOnceAndFollowsTheXdgRules) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* want;
    };
    // The two values are passed in as arguments, with null for an unset variable, so these cases
    // leave the real environment alone. For "/x/data/" the extra slash is dropped and the result
    // is /x/data/Quorvel; with neither value usable the result is empty.
    const Case cases[] = {
        {nullptr, "/home/p", "/home/p/.local/share/Quorvel"},
        {"", "/home/p", "/home/p/.local/share/Quorvel"},           // empty counts as unset
        {"relative/dir", "/home/p", "/home/p/.local/share/Quorvel"},  // so does a relative one
        {"/x/data", "/home/p", "/x/data/Quorvel"},
        {"/x/data/", "/home/p", "/x/data/Quorvel"},
        {"", "", ""},  // never the root of the file system
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataLayout::DefaultRootFor(c.xdg, c.home), c.want)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    // Now the real environment is read: the empty first variable counts as unset, so the folder
    // comes from HOME.
    setenv("XDG_DATA_HOME", "", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(DataLayout::DefaultRoot(), "/home/someone/.local/share/Quorvel");
}

namespace {
void Put(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    // An ASSERT returns from this helper only; the test that called it is marked as failed but
    // goes on.
    ASSERT_TRUE(FileSystem::WriteTextAtomic(p.string(), text));
}
// The marker makes a missing file differ from an empty one in the comparisons.
std::string Text(const std::filesystem::path& p) { return FileSystem::ReadText(p.string()).value_or("<missing>"); }
}  // namespace

TEST(DataLayout, TheFolderOfEarlierVersionsMovesUpOnceLosingNothing) {
    TempDir dir;
    // The old folder lies inside the new root under the same name, so its entries move up by one
    // level.
    const std::filesystem::path root = dir.Path() / "Quorvel", old = root / "Quorvel";
    Put(old / "data/p/pa.sv", "works");
    Put(old / "data/g/v1/pp.sv", "progress");
    Put(old / "prefs.json", "{\"sound\":0}");
    Put(old / "cache/l/v1.pdf", "package");
    std::string why;
    // The result counts top-level entries, not files: the four files lie under data, prefs.json
    // and cache, which makes 3.
    EXPECT_EQ(DataLayout::MoveOldDefault(root.string(), &why), 3);
    EXPECT_EQ(why, "");
    EXPECT_EQ(Text(root / "data/p/pa.sv"), "works");
    EXPECT_EQ(Text(root / "data/g/v1/pp.sv"), "progress");
    EXPECT_EQ(Text(root / "prefs.json"), "{\"sound\":0}");
    EXPECT_EQ(Text(root / "cache/l/v1.pdf"), "package");
    // The old folder itself must go once it is empty.
    EXPECT_FALSE(std::filesystem::exists(old));
    // Once only: nothing left to move.
    EXPECT_EQ(DataLayout::MoveOldDefault(root.string(), &why), 0);

    // A move cut short (some entries moved, some not) is finished by the next start; an entry on
    // both sides is never overwritten and stays in the old folder.
    Put(old / "analytics.jsonl", "events");
    // This name is already in the root from the first move, with a different value, so the texts
    // below show which copy survived.
    Put(old / "prefs.json", "{\"sound\":1}");
    // Only analytics.jsonl can move, hence 1; the reason text reports the entry that was held
    // back.
    EXPECT_EQ(DataLayout::MoveOldDefault(root.string(), &why), 1);
    EXPECT_NE(why.find("exists already"), std::string::npos) << why;
    EXPECT_EQ(Text(root / "analytics.jsonl"), "events");
    EXPECT_EQ(Text(root / "prefs.json"), "{\"sound\":0}");
    EXPECT_EQ(Text(old / "prefs.json"), "{\"sound\":1}");
}
