// Archive storage over real files in a temporary directory: stored forms, atomic replacement, the
// file operations and their edge cases.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "content/ArchiveUtility.h"
#include "base/AtomicFile.h"
#include "base/DateTime.h"
#include "base/IdRule.h"
#include "engine/services/ReadCaps.h"
#include "content/OrderedDict.h"
#include "frame/RuntimeDef.h"

using namespace Quorvel::Utility;
using namespace ContentTest;
namespace Json = Quorvel::Json;

namespace {

// The record most tests here store. Its defaults matter: a key absent from the file leaves 0 or
// the empty text in place.
struct Counter {
    std::int32_t n = 0;
    std::string label;
};
// Must stay in the same namespace as Counter, where the JSON library looks it up by argument type.
// The order of the assignments is the order in the file, and tests compare that text exactly.
void to_json(Json::Json& j, const Counter& c) {
    j = Json::Json::object();
    j["n"] = c.n;
    j["label"] = c.label;
}
// An absent key leaves the field as it was, while a value of the wrong type, such as "seven" for
// n, makes the whole load fail.
void from_json(const Json::Json& j, Counter& c) {
    Json::ReadField(j, "n", c.n);
    Json::ReadField(j, "label", c.label);
}

struct Stamped {
    DateTime when;
};
void to_json(Json::Json& j, const Stamped& s) {
    j = Json::Json::object();
    j["when"] = s.when;
}
// Reads through the date helper, so a number or malformed text under "when" fails the load instead
// of leaving a default date.
void from_json(const Json::Json& j, Stamped& s) { ReadDateTimeField(j, "when", s.when); }

// Checks the characters only, not the length or where the padding stands. A line break fails, and
// so does an empty text, so a file saved with no content cannot pass.
bool OnlyBase64(const std::string& s) {
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '='))
            return false;
    return !s.empty();
}

// Leftover temporary files of atomic writes.
std::vector<std::string> TempFiles(const fs::path& dir) {
    // Finds leftovers by name, so it works only while atomic writes put ".tmp" in the names of
    // their temporary files.
    std::vector<std::string> out;
    for (auto& f : ListFiles(dir))
        if (f.find(".tmp") != std::string::npos) out.push_back(f);
    return out;
}

}  // namespace

TEST(ArchiveUtility, EncryptedArchiveHoldsOnlyBase64AndReadsBackExactly) {
    TempDir tmp;
    Counter c{7, ""};
    // Neither data nor data/p exists yet; the save has to create both.
    ASSERT_TRUE(ArchiveUtility::SaveArchive(c, tmp / "data/p", "sa.sv", true));
    std::string stored = ReadFile(tmp.Path() / "data/p/sa.sv");
    EXPECT_TRUE(OnlyBase64(stored)) << stored;
    // Decrypting with the runtime password shows that SaveArchive used that one, which a round
    // trip through LoadArchive alone would not prove.
    EXPECT_EQ(ArchiveUtility::DESDecryption(stored, RuntimeDef::ArchivePassword()).value_or(""),
              "{\"n\":7,\"label\":\"\"}");
    auto back = ArchiveUtility::LoadArchive<Counter>(tmp / "data/p/sa.sv", true);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->n, 7);

    // Plain archives are the JSON text itself, no BOM and no final line break.
    ASSERT_TRUE(ArchiveUtility::SaveArchive(c, tmp / "data/p", "ua.sv", false));
    EXPECT_EQ(ReadFile(tmp.Path() / "data/p/ua.sv"), "{\"n\":7,\"label\":\"\"}");
}

TEST(ArchiveUtility, LoadArchiveGivesNoneForEveryBadFile) {
    TempDir tmp;
    WriteFile(tmp.Path() / "plain.sv", "{\"n\":1}");
    WriteFile(tmp.Path() / "garbage.sv", "%%%%");
    WriteFile(tmp.Path() / "wrongtype.sv", "{\"n\":\"seven\"}");
    WriteFile(tmp.Path() / "array.sv", "[1,2]");
    WriteFile(tmp.Path() / "truncated.sv", "{\"n\":1");
    fs::create_directories(tmp.Path() / "adir.sv");
    // Decrypts without error but is not JSON, so this file reaches the parser and must fail there,
    // not in the cipher.
    auto encryptedJunk = *ArchiveUtility::DESEncryption("not json", RuntimeDef::ArchivePassword());
    WriteFile(tmp.Path() / "encjunk.sv", encryptedJunk);

    // The flag decides how a file is read, with no falling back: plain.sv holds good JSON but
    // gives none when read as encrypted. array.sv is valid JSON of the wrong shape, and adir.sv is
    // a directory where a file is expected.
    struct Case {
        const char* file;
        bool encryp;
    } cases[] = {{"missing.sv", false}, {"plain.sv", true},     {"garbage.sv", true},
                 {"garbage.sv", false}, {"wrongtype.sv", false}, {"array.sv", false},
                 {"truncated.sv", false}, {"adir.sv", false},    {"encjunk.sv", true}};
    for (const auto& c : cases)
        EXPECT_FALSE(ArchiveUtility::LoadArchive<Counter>(tmp / c.file, c.encryp))
            << c.file << (c.encryp ? " encrypted" : " plain");
    // Unknown keys are skipped and absent keys keep their defaults.
    WriteFile(tmp.Path() / "extra.sv", "{\"zz\":[1],\"label\":\"x\"}");
    // Without the second argument the file is read as plain text.
    auto extra = ArchiveUtility::LoadArchive<Counter>(tmp / "extra.sv");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->n, 0);
    EXPECT_EQ(extra->label, "x");
}

TEST(ArchiveUtility, ListsAndOrderedMapsAreArchivesToo) {
    TempDir tmp;
    OrderedDict<std::int32_t> progress;
    progress.set("v3", 40);
    progress.set("v1", 100);
    progress.set("v2", 5);
    progress.set("v3", 60);  // keeps its place
    ASSERT_TRUE(ArchiveUtility::SaveArchive(progress, tmp.Str(), "pa.sv", false));
    // v3 was set twice, so it holds the later value, 60, but stays first, where it was first
    // inserted.
    EXPECT_EQ(ReadFile(tmp.Path() / "pa.sv"), "{\"v3\":60,\"v1\":100,\"v2\":5}");
    std::vector<std::string> fav{"b", "a"};
    ASSERT_TRUE(ArchiveUtility::SaveArchive(fav, tmp.Str(), "fa.sv", true));
    EXPECT_EQ(ArchiveUtility::LoadArchive<std::vector<std::string>>(tmp / "fa.sv", true).value(), fav);

    // A file written in another key order reads back in file order.
    WriteFile(tmp.Path() / "order.sv", "{\"z\":1,\"a\":2,\"m\":3}");
    auto read = ArchiveUtility::LoadArchive<OrderedDict<std::int32_t>>(tmp / "order.sv");
    ASSERT_TRUE(read);
    std::vector<std::string> keys;
    for (const auto& [k, v] : *read) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m"}));
    // Erasing closes the gap and a new key goes to the end: z, a, m becomes a, m and then a, m, b.
    read->erase("z");
    read->set("b", 9);
    keys.clear();
    for (const auto& [k, v] : *read) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "m", "b"}));
    // m has moved from third to second place, so this also checks that lookup by key still works
    // after an erase.
    EXPECT_EQ(*read->find("m"), 3);
}

TEST(ArchiveUtility, AFailedSaveKeepsThePreviousFileAndWarns) {
    TempDir tmp;
    Counter old{1, "old"};
    ASSERT_TRUE(ArchiveUtility::SaveArchive(old, tmp.Str(), "sa.sv", true));
    // The raw stored bytes, so the comparisons below notice even a rewrite with equal content in
    // another form.
    const std::string before = ReadFile(tmp.Path() / "sa.sv");

    std::vector<std::string> warned;
    // The handler is shared by the whole process and refers to a local vector, so it must be
    // removed before this test returns.
    ArchiveUtility::SetDiskWarningHandler([&](const std::string& p) { warned.push_back(p); });

    // A record that cannot become JSON (invalid UTF-8) is a failed save.
    Counter bad{2, std::string("\xFF\xFE", 2)};
    // The failure comes while the JSON text is made, before there is anything to write, yet it
    // counts as a failed save and warns like one.
    EXPECT_FALSE(ArchiveUtility::SaveArchive(bad, tmp.Str(), "sa.sv", true));
    EXPECT_EQ(ReadFile(tmp.Path() / "sa.sv"), before);
    EXPECT_EQ(warned.size(), 1u);

    // A disk that refuses the bytes half-way: a child process with a file-size limit below the
    // archive's size (root ignores permissions, but not this limit).
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the save can report.
        signal(SIGXFSZ, SIG_IGN);
        // 16 bytes for both the soft and the hard limit. The record below makes 4018 bytes of
        // JSON, 4024 after padding and 5368 in Base64, so its write is sure to hit the limit.
        rlimit lim{16, 16};
        setrlimit(RLIMIT_FSIZE, &lim);
        int warnings = 0;
        // The child has its own copy of memory after the fork, so it counts its own warnings and
        // the parent's list does not grow.
        ArchiveUtility::SetDiskWarningHandler([&](const std::string&) { ++warnings; });
        Counter big{3, std::string(4000, 'x')};
        bool saved = ArchiveUtility::SaveArchive(big, tmp.Str(), "sa.sv", true);
        // _exit skips destructors, so the child does not remove the temporary directory the parent
        // still uses, nor go on running tests. The code tells the parent what happened: 0 for a
        // failed save with one warning, 10 for a save that succeeded, 11 for a wrong number of
        // warnings.
        _exit(saved ? 10 : (warnings == 1 ? 0 : 11));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // False if a signal ended the child, in which case the exit code below would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save must fail and warn once";
    EXPECT_EQ(ReadFile(tmp.Path() / "sa.sv"), before);
    // The broken write must also clear away its own partial file, not just spare the old one.
    EXPECT_TRUE(TempFiles(tmp.Path()).empty());
    EXPECT_EQ(ArchiveUtility::LoadArchive<Counter>(tmp / "sa.sv", true)->label, "old");

    // A directory that cannot be made (a file is in the way).
    WriteFile(tmp.Path() / "blocker", "x");
    EXPECT_FALSE(ArchiveUtility::SaveArchive(old, tmp / "blocker/sub", "sa.sv", true));
    // One warning from the invalid text and one from the blocked directory; the child's warning is
    // not among them.
    EXPECT_EQ(warned.size(), 2u);
    ArchiveUtility::SetDiskWarningHandler(nullptr);
}

TEST(ArchiveUtility, JsonFileIsAlwaysEncryptedAndFailsQuietly) {
    TempDir tmp;
    std::vector<std::string> warned;
    ArchiveUtility::SetDiskWarningHandler([&](const std::string& p) { warned.push_back(p); });
    // There is no encryption flag to pass, unlike SaveArchive.
    ASSERT_TRUE(ArchiveUtility::SaveJsonFile(Counter{5, "c"}, tmp / "data/c", "gc.dat"));
    EXPECT_TRUE(OnlyBase64(ReadFile(tmp.Path() / "data/c/gc.dat")));
    EXPECT_EQ(ArchiveUtility::LoadJsonFile<Counter>(tmp / "data/c/gc.dat")->n, 5);
    WriteFile(tmp.Path() / "blocker", "x");
    // A plain file stands where the directory should be. The caller learns of the failure from the
    // result alone, since the warning handler is not called.
    EXPECT_FALSE(ArchiveUtility::SaveJsonFile(Counter{}, tmp / "blocker", "gc.dat"));
    EXPECT_TRUE(warned.empty());
    ArchiveUtility::SetDiskWarningHandler(nullptr);
}

TEST(ArchiveUtility, StringFiles) {
    TempDir tmp;
    // A missing file reads as empty text, so callers cannot tell it from a file with nothing in
    // it.
    EXPECT_EQ(ArchiveUtility::LoadStringFile(tmp / "missing.ck"), "");
    ASSERT_TRUE(ArchiveUtility::SaveStringFile(tmp / "c", "gc.ck", "abc"));
    EXPECT_EQ(ArchiveUtility::LoadStringFile(tmp / "c/gc.ck"), "abc");
    ASSERT_TRUE(ArchiveUtility::SaveStringFile(tmp / "c", "gc.ck", "replaced"));
    EXPECT_EQ(ReadFile(tmp.Path() / "c/gc.ck"), "replaced");
    // The byte order mark is dropped on reading. The hex escape ends before the t, which is no hex
    // digit; text starting with a to f would be swallowed into the escape and need a separate
    // literal.
    WriteFile(tmp.Path() / "bom.txt", "\xEF\xBB\xBFtext");
    EXPECT_EQ(ArchiveUtility::LoadStringFile(tmp / "bom.txt"), "text");
}

TEST(ArchiveUtility, SavePngAndSaveZip) {
    TempDir tmp;
    // Empty data is refused before the directory is made, which the next check relies on.
    EXPECT_FALSE(ArchiveUtility::SavePng({}, tmp / "t", "a.jpg"));
    EXPECT_FALSE(fs::exists(tmp.Path() / "t")) << "an empty picture creates no directory";
    // The bytes go to disk as given: three that form no picture are accepted, under whatever
    // extension the caller names.
    ASSERT_TRUE(ArchiveUtility::SavePng({1, 2, 3}, tmp / "t", "a.jpg"));
    EXPECT_EQ(ReadFile(tmp.Path() / "t/a.jpg"), std::string("\x01\x02\x03"));
    ASSERT_TRUE(ArchiveUtility::SaveZip({'P', 'K'}, tmp / "l", "v1.pdf"));
    EXPECT_EQ(ReadFile(tmp.Path() / "l/v1.pdf"), "PK");
    WriteFile(tmp.Path() / "blocker", "x");
    EXPECT_FALSE(ArchiveUtility::SaveZip({'P'}, tmp / "blocker", "v1.pdf"));
}

TEST(ArchiveUtility, MoveDeleteAndDeleteDirectory) {
    TempDir tmp;
    // Missing source: nothing happens, nothing is created.
    EXPECT_FALSE(ArchiveUtility::MoveFile(tmp / "none.jpg", tmp / "t", "tmp.jpg"));
    // The source is checked before the target directory is created, so a failed move leaves no
    // trace.
    EXPECT_FALSE(fs::exists(tmp.Path() / "t"));
    // Onto an existing target: replaced.
    WriteFile(tmp.Path() / "t/tmp.jpg", "old");
    WriteFile(tmp.Path() / "l/v1/v1_color.jpg", "new");
    EXPECT_TRUE(ArchiveUtility::MoveFile(tmp / "l/v1/v1_color.jpg", tmp / "t", "tmp.jpg"));
    EXPECT_EQ(ReadFile(tmp.Path() / "t/tmp.jpg"), "new");
    EXPECT_FALSE(fs::exists(tmp.Path() / "l/v1/v1_color.jpg"));

    EXPECT_TRUE(ArchiveUtility::DelArchive(tmp / "t/tmp.jpg"));
    EXPECT_FALSE(fs::exists(tmp.Path() / "t/tmp.jpg"));
    // The result means that the file is gone, not that this call removed it, so deleting twice
    // succeeds.
    EXPECT_TRUE(ArchiveUtility::DelArchive(tmp / "t/tmp.jpg")) << "deleting a missing file is fine";

    // Several levels deep, to show that the directory goes with all it holds, while keep.txt
    // beside it must survive.
    WriteFile(tmp.Path() / "cache/l/a/b/c.txt", "x");
    WriteFile(tmp.Path() / "keep.txt", "x");
    EXPECT_TRUE(ArchiveUtility::DelDir(tmp / "cache"));
    EXPECT_FALSE(fs::exists(tmp.Path() / "cache"));
    EXPECT_TRUE(fs::exists(tmp.Path() / "keep.txt"));
    EXPECT_TRUE(ArchiveUtility::DelDir(tmp / "cache")) << "a missing directory is fine";
}

TEST(ArchiveUtility, LevelUrlsFollowTheIdRule) {
    // The id appears twice, as folder and as file name. The base address ends with a slash, so
    // nothing is put between it and the id.
    EXPECT_EQ(ArchiveUtility::LevelDataUrl("v01868"), RuntimeDef::LevelUrl() + "v01868/v01868.pdf");
    EXPECT_EQ(ArchiveUtility::LevelJpgUrl("v01868"), RuntimeDef::LevelUrl() + "v01868/v01868.jpg");
    EXPECT_EQ(RuntimeDef::LevelUrl().back(), '/');
    // An id that breaks the rule gives an empty address, so it never becomes part of a path or
    // query; callers must check for the empty text.
    EXPECT_EQ(ArchiveUtility::LevelDataUrl("../v1"), "");
    EXPECT_EQ(ArchiveUtility::LevelJpgUrl("a?b"), "");
}

TEST(IdRule, LettersDigitsUnderscoreAndDashOneTo64) {
    struct Case {
        // A std::string, not a C string, so that one row can hold a zero byte. Its length of 3 is
        // given outright; otherwise the text would end at the zero and become "a", a valid id. The
        // row ending in a line break catches a check that overlooks a final newline.
        std::string id;
        bool ok;
    } cases[] = {
        {"v01868", true}, {"latest", true}, {"A_b-9", true}, {std::string(64, 'a'), true},
        {"", false}, {std::string(65, 'a'), false}, {"..", false}, {"a/b", false},
        {"a\\b", false}, {"a.b", false}, {"a b", false}, {"a%2F", false}, {"a?x", false},
        {std::string("a\0b", 3), false}, {"caf\xC3\xA9", false}, {"a\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IdRule::IsValid(c.id), c.ok) << c.id;
}

TEST(DateTime, StoredFormDropsTheFractionAndReadsBack) {
    TempDir tmp;
    // The last number is milliseconds. The stored form has the month first and no place for them,
    // so 750 is lost.
    DateTime d{2024, 3, 5, 14, 7, 9, 750};
    EXPECT_EQ(d.ToString(), "03/05/2024 14:07:09");
    ASSERT_TRUE(ArchiveUtility::SaveArchive(Stamped{d}, tmp.Str(), "d.sv"));
    EXPECT_EQ(ReadFile(tmp.Path() / "d.sv"), "{\"when\":\"03/05/2024 14:07:09\"}");
    auto back = ArchiveUtility::LoadArchive<Stamped>(tmp / "d.sv");
    ASSERT_TRUE(back);
    // Equal to the original only with the milliseconds at 0, so a date kept in memory need not
    // equal its own stored copy.
    EXPECT_EQ(back->when, (DateTime{2024, 3, 5, 14, 7, 9, 0}));
    EXPECT_TRUE(back->when.SameDay(d));
}

TEST(DateTime, ParseTakesOnlyTheStoredForm) {
    struct Case {
        // The form has fixed widths, so "1/1/2024" fails although the date exists. The day is
        // checked against the calendar: 29 February passes for 2024, a leap year, and fails for
        // 2023. Text after the seconds, such as a Z, is refused too.
        const char* text;
        bool ok;
    } cases[] = {
        {"12/31/1999 23:59:59", true}, {"02/29/2024 00:00:00", true},
        {"02/29/2023 00:00:00", false}, {"13/01/2024 00:00:00", false},
        {"01/01/2024 24:00:00", false}, {"01/01/2024 12:60:00", false},
        {"1/1/2024 12:00:00", false},   {"01/01/2024T12:00:00", false},
        {"01/01/2024 12:00:00Z", false}, {"", false}, {"aa/bb/cccc dd:ee:ff", false},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTime::Parse(c.text).has_value(), c.ok) << c.text;
    // A wrong-typed or malformed date makes the record unreadable, not half-read.
    TempDir tmp;
    WriteFile(tmp.Path() / "bad.sv", "{\"when\":20240305}");
    EXPECT_FALSE(ArchiveUtility::LoadArchive<Stamped>(tmp / "bad.sv"));
}

TEST(DateTime, CalendarDaysAcrossMidnightMonthsAndYears) {
    DateTime lateNight{2024, 12, 31, 23, 59, 59, 999};
    DateTime justAfter{2025, 1, 1, 0, 0, 0, 0};
    // Calendar dates are counted, not spans of 24 hours: these two moments are one millisecond
    // apart and still give 1.
    EXPECT_EQ(DateTime::DaysBetween(lateNight, justAfter), 1);
    EXPECT_FALSE(lateNight.SameDay(justAfter));
    // 37 hours apart but two dates on, because 29 February lies between them. The next line goes
    // the other way over 26 hours and gives -2: the sign follows the order of the arguments.
    EXPECT_EQ(DateTime::DaysBetween(DateTime{2024, 2, 28, 12}, DateTime{2024, 3, 1, 1}), 2);
    EXPECT_EQ(DateTime::DaysBetween(DateTime{2024, 3, 1, 1}, DateTime{2024, 2, 28, 23}), -2);
    EXPECT_EQ(DateTime::DaysBetween(DateTime{2024, 5, 1, 0}, DateTime{2024, 5, 1, 23, 59}), 0);

    // Replaces the clock for the whole process, so it has to be reset below or later tests would
    // see 2030.
    DateTime::SetNowSource([] { return DateTime{2030, 6, 1, 8, 0, 0, 0}; });
    EXPECT_EQ(DateTime::Now().ToString(), "06/01/2030 08:00:00");
    DateTime::SetNowSource(nullptr);
    EXPECT_GE(DateTime::Now().year, 2024);
}

TEST(ArchiveUtility, APlayerArchiveOverTheCapIsNotReadButKeptAside) {
    const std::uint64_t cap = Quorvel::Engine::ReadCaps::PlayerArchiveBytes;
    // The limit is inclusive: a file of exactly the cap is read, and one byte more is refused.
    for (const std::uint64_t size : {cap, cap + 1}) {
        SCOPED_TRACE(size);
        // A new directory for each size, so that the file count below sees only this round's file.
        TempDir tmp;
        const std::string path = tmp / "ua.sv";
        std::string text = "[1,2,3]";
        // Spaces after the JSON leave it valid, so the size alone decides whether it is read.
        text += std::string(size - text.size(), ' ');
        WriteFile(path, text);
        auto read = ArchiveUtility::LoadPlayerArchive<std::vector<int>>(path, false);
        EXPECT_EQ(read.has_value(), size <= cap);
        if (size > cap) {
            // The oversized file is renamed, not deleted: the old name is free for a new save and
            // the data is still there under a name starting with "ua.sv.damaged-".
            EXPECT_FALSE(fs::exists(path));
            const auto left = ListFiles(tmp.Path());
            ASSERT_EQ(left.size(), 1u);
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix and leaves the rest of the name open.
            EXPECT_EQ(left[0].rfind("ua.sv.damaged-", 0), 0u) << left[0];
        }
    }
}

// A folder of the data directory replaced by a link to elsewhere ("data/g/<id>", "data/p",
// "cache/l") is never written through; the data directory itself may be a link.
TEST(ArchiveUtility, NoWriteFollowsALinkedFolderOutOfTheDataDirectory) {
    TempDir tmp;
    const fs::path data = tmp.Path() / "data";
    const fs::path outside = tmp.Path() / "outside";
    fs::create_directories(data / "data/g");
    fs::create_directories(data / "cache");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, data / "data/g/v1");
    fs::create_directory_symlink(outside, data / "data/p");
    fs::create_directory_symlink(outside, data / "cache/l");
    // The guard is set for the whole process and must be cleared at the end, or it would stay in
    // force for later tests.
    SetGuardedRoot(data);
    std::vector<std::string> warned;
    ArchiveUtility::SetDiskWarningHandler([&](const std::string& p) { warned.push_back(p); });
    Counter c{1, "x"};
    EXPECT_FALSE(ArchiveUtility::SaveArchive(c, (data / "data/g/v1").string(), "pp.sv", true));
    EXPECT_FALSE(ArchiveUtility::SaveArchive(c, (data / "data/p").string(), "pa.sv", true));
    // True here means only that the save was accepted. It is refused later, when the background
    // work runs, and the caller does not learn of it from this result.
    EXPECT_TRUE(ArchiveUtility::SaveArchiveInBackground(c, (data / "data/g/v1").string(), "pp.sv", true));
    // Waits for the background save; without it the check for an empty folder could run before the
    // write was tried.
    ArchiveUtility::FinishBackgroundSaves();
    EXPECT_FALSE(ArchiveUtility::SaveZip({1, 2, 3}, (data / "cache/l").string(), "v1.pdf"));
    // Here the link is not the last folder but the one above it, and v1 does not exist yet, so the
    // check has to look at the folders along the way.
    EXPECT_FALSE(ArchiveUtility::SaveStringFile((data / "cache/l/v1").string(), "v1_mark.json", "{}"));
    EXPECT_TRUE(fs::is_empty(outside)) << ListFiles(outside).size();
    // Several saves were refused, yet the handler ran once. In the failed-save test above, two
    // failures gave two calls, so do not expect one call per failure here.
    EXPECT_EQ(warned.size(), 1u) << "the disk warning, once";
    // Beside the links, and through a data directory that is itself a link, writes go on.
    EXPECT_TRUE(ArchiveUtility::SaveArchive(c, (data / "data/g/v2").string(), "pp.sv", true));
    fs::create_directory_symlink(data, tmp.Path() / "linked-data");
    // The root is now named through a link to the same folder. Only links below the root are
    // refused, so this save must work.
    SetGuardedRoot(tmp.Path() / "linked-data");
    EXPECT_TRUE(ArchiveUtility::SaveArchive(c, (tmp.Path() / "linked-data/data/g/v3").string(), "pp.sv", true));
    // Looks in the real folder, to show that the write through the linked root arrived there.
    EXPECT_TRUE(fs::exists(data / "data/g/v3/pp.sv"));
    // An empty path removes the guard.
    SetGuardedRoot({});
    ArchiveUtility::SetDiskWarningHandler({});
}
