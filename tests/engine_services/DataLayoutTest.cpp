#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/services/DataLayout.h"
#include "engine/services/FileSystem.h"
#include "engine/services/LocalNotifications.h"
#include "engine/services/Preferences.h"

using namespace Quorvel::Engine;
using QuorvelTest::TempDir;

TEST(DataLayout, NamesEveryPathBelowTheRoot) {
    for (const char* root : {"/d", "/d/", "/d//"}) {
        const DataLayout l(root);
        struct Case {
            std::string got, want;
        };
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
        JsonPreferences prefs(layout.Root());
        prefs.SetInt("sound", 0);
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(prefs.FilePath(), layout.PrefsFile());
    }
    EXPECT_TRUE(FileSystem::FileExists(layout.PrefsFile()));
    EXPECT_EQ(ReminderSchedulePath(layout.Root()), layout.ReminderSchedule());
}
