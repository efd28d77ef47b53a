/*
 * Checks a key-value store kept as a JSON file, using real files in temporary directories. Changes
 * stay in memory and mark the store dirty until Poll, Save or the destructor writes them. The
 * tests therefore open a second store on the same directory to see what really reached the disk.
 * Reading is lenient: entries or files that cannot be used count as absent, and the store can
 * still be written afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "base/FileSystem.h"
#include "engine/services/Preferences.h"
#include "engine/services/ReadCaps.h"

namespace fs = std::filesystem;
using namespace Quorvel::Engine;
using QuorvelTest::TempDir;

TEST(Preferences, RoundTripKeepsTypesAndTellsAbsentFromZero) {
    TempDir dir;
    {
        JsonPreferences prefs(dir.Path().string());
        EXPECT_FALSE(prefs.HasKey("sound"));
        // An absent key gives nullopt from FindInt and the caller's default from GetInt, so a
        // stored 0 can be told from no value.
        EXPECT_EQ(prefs.FindInt("sound"), std::nullopt);
        EXPECT_EQ(prefs.GetInt("sound", 1), 1);
        prefs.SetInt("sound", 0);
        prefs.SetInt("rate", -7);
        prefs.SetInt("big", 2147483647);
        prefs.SetString("Locale", "ar");
        prefs.SetString("text", "Grüße \"quoted\" 日本");
        EXPECT_TRUE(prefs.HasKey("sound"));
        EXPECT_EQ(prefs.FindInt("sound"), 0);
        EXPECT_TRUE(prefs.Dirty());
        EXPECT_FALSE(fs::exists(prefs.FilePath()));  // written at the next poll, not per change
        prefs.Poll();
        EXPECT_FALSE(prefs.Dirty());
        EXPECT_TRUE(fs::exists(prefs.FilePath()));
    }
    JsonPreferences again(dir.Path().string());
    EXPECT_EQ(again.FindInt("sound"), 0);
    EXPECT_EQ(again.GetInt("rate"), -7);
    EXPECT_EQ(again.GetInt("big"), 2147483647);
    EXPECT_EQ(again.GetString("Locale"), "ar");
    EXPECT_EQ(again.GetString("text"), "Grüße \"quoted\" 日本");
    // A key holds one type: the other getter sees nothing.
    EXPECT_EQ(again.FindString("sound"), std::nullopt);
    EXPECT_EQ(again.FindInt("Locale"), std::nullopt);
    EXPECT_EQ(again.GetInt("Locale", 5), 5);
    // Setting a key with the other type replaces its value, so the old integer is gone at once,
    // before any save.
    again.SetString("sound", "now text");
    EXPECT_EQ(again.FindInt("sound"), std::nullopt);
    again.DeleteKey("rate");
    ASSERT_TRUE(again.Save());
    JsonPreferences third(dir.Path().string());
    EXPECT_FALSE(third.HasKey("rate"));
    EXPECT_EQ(third.GetString("sound"), "now text");
    third.DeleteAll();
    ASSERT_TRUE(third.Save());
    EXPECT_FALSE(JsonPreferences(dir.Path().string()).HasKey("Locale"));
}

TEST(Preferences, UnsavedChangesAreWrittenOnDestruction) {
    TempDir dir;
    { JsonPreferences(dir.Path().string()).SetInt("vibrate", 1); }
    // Each temporary store dies at the end of its statement, so the one above has written its file
    // before this one reads it.
    EXPECT_EQ(JsonPreferences(dir.Path().string()).FindInt("vibrate"), 1);
}

TEST(Preferences, FailedWriteKeepsTheOldFileAndTheChangeStaysPending) {
    TempDir dir;
    JsonPreferences prefs(dir.Path().string());
    prefs.SetInt("fill", 1);
    ASSERT_TRUE(prefs.Save());
    const std::string before = FileSystem::ReadText(prefs.FilePath()).value();

    // Something occupies the temporary file's place: the write cannot happen.
    fs::create_directories(FileSystem::TempPathFor(prefs.FilePath()) + "/x");
    prefs.SetInt("fill", 0);
    // A failed save must leave both sides as they were: the old text on disk and the change still
    // marked as pending.
    EXPECT_FALSE(prefs.Save());
    EXPECT_TRUE(prefs.Dirty());
    EXPECT_EQ(FileSystem::ReadText(prefs.FilePath()).value(), before);
    // A fresh store reads only the disk, so it sees the old 1 while prefs already holds 0.
    EXPECT_EQ(JsonPreferences(dir.Path().string()).FindInt("fill"), 1);

    // Once the way is clear the pending change lands.
    fs::remove_all(FileSystem::TempPathFor(prefs.FilePath()));
    // No new SetInt is needed, because the change from the failed save is still pending.
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(JsonPreferences(dir.Path().string()).FindInt("fill"), 0);
}

TEST(Preferences, DamagedOrForeignFilesLoadWhatIsUsable) {
    struct Case {
        const char* name;
        const char* text;
        bool hasSound;
    };
    // Text that does not parse as an object yields no keys, even when a complete entry comes
    // before the cut. In a valid object only the unusable entries are dropped: fractions, arrays
    // and numbers too large for an int, such as 99999999999.
    const Case cases[] = {
        {"truncated", "{\"sound\":1,\"Loc", false},
        {"not an object", "[1,2,3]", false},
        {"empty", "", false},
        {"odd types skipped", "{\"sound\":1,\"f\":1.5,\"arr\":[1],\"huge\":99999999999}", true},
        // 2^64 - 1 would wrap to -1 through a signed read.
        {"unsigned past 64-bit signed", "{\"sound\":1,\"huge\":18446744073709551615}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(FileSystem::WriteTextAtomic(dir / JsonPreferences::kFileName, c.text));
        JsonPreferences prefs(dir.Path().string());
        EXPECT_EQ(prefs.HasKey("sound"), c.hasSound);
        EXPECT_FALSE(prefs.HasKey("f"));
        EXPECT_FALSE(prefs.HasKey("huge"));
        // Whatever was in the file, the store must still accept a change and write a file that
        // loads again.
        prefs.SetInt("after", 3);
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(JsonPreferences(dir.Path().string()).FindInt("after"), 3);
    }
}

TEST(Preferences, InvalidUtf8IsStoredReplacedRatherThanLosingTheFile) {
    TempDir dir;
    JsonPreferences prefs(dir.Path().string());
    prefs.SetInt("sound", 1);
    // The literal is split because a hex escape takes every hex digit that follows, and b is one:
    // "\xffb" would be a single escape.
    prefs.SetString("Locale", std::string("a\xff"
                                          "b"));
    ASSERT_TRUE(prefs.Save());
    JsonPreferences again(dir.Path().string());
    EXPECT_EQ(again.FindInt("sound"), 1);
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, which stands in for the one
    // invalid byte. The letters around it survive.
    EXPECT_EQ(again.GetString("Locale"),
              "a\xEF\xBF\xBD"
              "b");
}

// Each cap of the table, at the cap and one byte over it.
TEST(Preferences, AFileOverTheCapIsNotReadAndLeftInPlace) {
    const std::uint64_t cap = ReadCaps::PreferencesBytes;
    for (const std::uint64_t size : {cap, cap + 1}) {
        SCOPED_TRACE(size);
        TempDir dir;
        std::string text = "{\"sound\":1}";
        // Trailing spaces keep the JSON valid, so the two runs differ in size alone. The text is
        // 11 bytes long and is filled up to exactly the cap, then to one byte more.
        text += std::string(size - text.size(), ' ');
        ASSERT_TRUE(FileSystem::WriteTextAtomic(dir / JsonPreferences::kFileName, text));
        JsonPreferences prefs(dir.Path().string());
        EXPECT_EQ(prefs.HasKey("sound"), size <= cap);
        // The full size on disk shows that an ignored file is neither emptied nor replaced by
        // loading.
        EXPECT_EQ(FileSystem::ReadText(dir / JsonPreferences::kFileName).value_or("").size(), size);
    }
}
