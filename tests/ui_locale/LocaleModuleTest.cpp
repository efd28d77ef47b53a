// The language choice, the look-up with its fall-backs, formatting and the language cycle, over
// string tables read from a real zip archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "TestKit.h"
#include "ui/locale/LocaleModule.h"

using Quorvel::Engine::LogLevel;
using Quorvel::Engine::SystemLocale;
using Quorvel::Module::LocaleModule;
using Quorvel::Module::LocaleType;
using QuorvelTest::InstalledServices;
using QuorvelTest::LogCapture;
using QuorvelTest::TempDir;

// A script tag in the country field outranks the region: "HANS_TW" expects simplified Chinese
// although "TW" alone expects traditional. The script may also sit in the language field, as in
// "zh-hant". Letter case does not matter ("EN"), and languages such as "ko" and "nl" expect
// English.
TEST(LocaleChoice, SystemLanguageToTable) {
    struct Case {
        SystemLocale system;
        const char* expected;
    } cases[] = {
        {{"zh", "TW"}, LocaleType::TChinese},  {{"zh", "HK"}, LocaleType::TChinese},
        {{"zh", "MO"}, LocaleType::TChinese},  {{"zh", "HANT_TW"}, LocaleType::TChinese},
        {{"zh-hant", ""}, LocaleType::TChinese}, {{"zh", ""}, LocaleType::SChinese},
        {{"zh", "CN"}, LocaleType::SChinese},  {{"zh", "SG"}, LocaleType::SChinese},
        {{"zh", "HANS_TW"}, LocaleType::SChinese}, {{"ko", "KR"}, LocaleType::English},
        {{"ar", "EG"}, LocaleType::Arabic},    {{"ja", "JP"}, LocaleType::Japanese},
        {{"pt", "BR"}, LocaleType::Portuguese}, {{"pt", "PT"}, LocaleType::Portuguese},
        {{"es", "MX"}, LocaleType::Spainish},  {{"de", "AT"}, LocaleType::German},
        {{"fr", "CA"}, LocaleType::French},    {{"it", ""}, LocaleType::Italian},
        {{"EN", "gb"}, LocaleType::English},   {{"nl", "NL"}, LocaleType::English},
        {{"jp", ""}, LocaleType::English},  // "jp" is a country, not a language code
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocaleModule::LocaleForSystemLanguage(c.system), c.expected)
            << c.system.language << "_" << c.system.country;
    }
}

// These expectations also pin the order of LocaleType::All: English comes first, followed by jp,
// cn and tw, and Portuguese is last. An unknown or empty name acts like position -1, so the next
// position is 0, which is English.
TEST(LocaleChoice, NextLocaleWalksTheListAndWraps) {
    const std::vector<std::string> list(LocaleType::All.begin(), LocaleType::All.end());
    EXPECT_EQ(LocaleModule::NextLocale("locale_pt", list), "locale_en");
    EXPECT_EQ(LocaleModule::NextLocale("locale_cn", list), "locale_tw");
    EXPECT_EQ(LocaleModule::NextLocale("locale_jp", list), "locale_cn");
    EXPECT_EQ(LocaleModule::NextLocale("locale_en", list), "locale_jp");
    EXPECT_EQ(LocaleModule::NextLocale("locale_xx", list), "locale_en");  // unknown: before the first
    EXPECT_EQ(LocaleModule::NextLocale("", list), "locale_en");
    // Walking from English comes back to English after all ten, visiting each once.
    std::string cur = "locale_en";
    // Returning to English after ten steps is not proof enough, since a cycle of two or five would
    // do the same. The set closes that gap: ten distinct names in ten steps leave room for one
    // full cycle only.
    std::set<std::string> seen;
    for (int i = 0; i < 10; ++i) {
        seen.insert(cur);
        cur = LocaleModule::NextLocale(cur, list);
    }
    EXPECT_EQ(cur, "locale_en");
    EXPECT_EQ(seen.size(), 10u);
}

TEST(LocaleTable, ParseAcceptsOnlyAnObjectOfStrings) {
    LocaleModule::Table t;
    std::string why;
    EXPECT_TRUE(LocaleModule::ParseTable(R"({"A":"x","B":"{0} y"})", t, &why));
    EXPECT_EQ(t.size(), 2u);
    // operator[] would insert a missing key, so the size is checked before this line.
    EXPECT_EQ(t["B"], "{0} y");
    struct Bad {
        const char* json;
        const char* reason;
    } bad[] = {
        {"", "not valid JSON"},
        {"{\"A\":\"x\",}", "not valid JSON"},
        {"[\"A\"]", "not a JSON object"},
        {"\"A\"", "not a JSON object"},
        {"{\"A\":\"x\",\"B\":5}", "\"B\""},
        {"{\"A\":null}", "\"A\""},
    };
    for (const auto& b : bad) {
        // The table is seeded before each bad input so that the emptiness check proves ParseTable
        // clears it on failure. It also rules out a half-filled result: in the row where "B" is 5,
        // the valid "A" read alongside it must not survive.
        t = {{"stale", "entry"}};
        EXPECT_FALSE(LocaleModule::ParseTable(b.json, t, &why)) << b.json;
        // Only a fragment of the reason is compared. For a value of the wrong type that fragment
        // is the quoted key, so the message has to name the offending entry.
        EXPECT_NE(why.find(b.reason), std::string::npos) << b.json << " -> " << why;
        EXPECT_TRUE(t.empty()) << b.json;
    }
}

namespace {

// Tables for the archive tests: English has everything, German only part of it.
std::map<std::string, std::string> SmallTables() {
    // The texts differ on purpose so a result reveals its table: with 45, German gives "45 %
    // geschafft" with a space before the sign, English gives "45% done". ONLY_EN and BRACES exist
    // in English alone and so exercise the fall-back.
    return {
        {"locale_en", R"({"HELLO":"Hello","ONLY_EN":"English only","QUIT_CONFIRM_PROG":"{0}% done","BRACES":"{{{0}}}"})"},
        {"locale_de", R"({"HELLO":"Hallo","QUIT_CONFIRM_PROG":"{0} % geschafft"})"},
        {"locale_jp", R"({"HELLO":"こんにちは"})"},
        {"locale_tw", R"({"HELLO":"你好"})"},
    };
}

// Member order matters. The services need the directory to exist, and destruction runs in reverse:
// the log sink is removed first, then the services are uninstalled and save their preferences, and
// only then is the directory deleted.
class LocaleArchive : public ::testing::Test {
protected:
    // Must run before Init, which reads the archive. The assets folder already exists by then,
    // because InstalledServices creates it in its constructor.
    void WriteBundle(const std::map<std::string, std::string>& tables) {
        QuorvelTest::WriteZip(dir / "assets/b.bundle", tables);
    }
    TempDir dir;
    InstalledServices services{dir};
    LogCapture log;
};

}  // namespace

TEST_F(LocaleArchive, InitPicksTheSystemLanguageAndLoadsEveryTable) {
    WriteBundle(SmallTables());
    // services.system is the same object the installed services hold, so changing it here is
    // visible to Init. The first entry decides: zh_TW wins over en_US.
    services.system->locales = {{"zh", "TW"}, {"en", "US"}};
    LocaleModule m;
    m.Init();
    EXPECT_TRUE(m.isInited);
    EXPECT_EQ(m.GetLocale(), "locale_tw");
    EXPECT_TRUE(m.IsLocaleChinese());
    EXPECT_EQ(m.GetLocale("HELLO"), "你好");
    EXPECT_EQ(m.localeDict.size(), 4u);
    // The six tables this archive lacks are each reported once, by name.
    for (const char* missing : {"locale_cn", "locale_es", "locale_fr", "locale_it", "locale_ar", "locale_pt"}) {
        // Count compares the whole line, so this fixes the exact wording as well as the number of
        // reports.
        EXPECT_EQ(log.Count(LogLevel::Error,
                            std::string("[LocaleModule] LoadAllString : load ") + missing + " failed!"),
                  1)
            << missing;
    }
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "LoadAllString : load locale_en"), 0);

    // A second Init changes nothing, even when the device language has changed since.
    services.system->locales = {{"de", "DE"}};
    // German has a table in this archive, so a second Init that chose again would move the module
    // to locale_de.
    m.Init();
    EXPECT_EQ(m.GetLocale(), "locale_tw");
}

// HELLO comes from the German table, ONLY_EN is missing there and comes from English, and
// NOWHERE_KEY is in neither, so the key itself is returned.
TEST_F(LocaleArchive, LookUpFallsBackToEnglishThenToTheKey) {
    WriteBundle(SmallTables());
    services.system->locales = {{"de", "DE"}};
    LocaleModule m;
    m.Init();
    // Fatal on failure, because the expectations below all assume German is current.
    ASSERT_EQ(m.GetLocale(), "locale_de");
    EXPECT_FALSE(m.IsLocaleChinese());
    EXPECT_EQ(m.GetLocale("HELLO"), "Hallo");
    EXPECT_EQ(m.GetLocale("ONLY_EN"), "English only");
    EXPECT_EQ(m.GetLocale("NOWHERE_KEY"), "NOWHERE_KEY");
    EXPECT_EQ(m.GetLocale("QUIT_CONFIRM_PROG", 45), "45 % geschafft");
    EXPECT_EQ(m.GetLocale("QUIT_CONFIRM_PROG", std::vector<std::string>{"7"}), "7 % geschafft");
    // BRACES is found only through the English fall-back, so formatting applies to fall-back texts
    // too. "{{" gives "{", {0} gives "x" and "}}" gives "}".
    EXPECT_EQ(m.GetLocale("BRACES", "x"), "{x}");
    // Missing keys are not logged.
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "[LocaleModule]"), 0);

    // After the switch the fall-back is still English, not the language used before: the Japanese
    // table holds only HELLO, so the percentage text reads "45% done".
    m.SetLocale("locale_jp");
    EXPECT_EQ(m.GetLocale("HELLO"), "こんにちは");
    EXPECT_EQ(m.GetLocale("QUIT_CONFIRM_PROG", 45), "45% done");
}

// A current language with no table at all is handled differently from a missing key: there is no
// fall-back, although HELLO and ONLY_EN are both in the loaded English table. Two look-ups give
// two warnings, so the warning is not limited to the first.
TEST_F(LocaleArchive, CurrentLanguageWithoutTableAnswersNotFoundAndWarnsEachTime) {
    WriteBundle(SmallTables());
    services.system->locales = {{"ar", "SA"}};  // no Arabic table in this archive
    LocaleModule m;
    m.Init();
    ASSERT_EQ(m.GetLocale(), "locale_ar");
    EXPECT_EQ(m.GetLocale("HELLO"), "locale_ar String Not Found - HELLO");
    EXPECT_EQ(m.GetLocale("ONLY_EN"), "locale_ar String Not Found - ONLY_EN");
    EXPECT_EQ(log.Count(LogLevel::Warning, "[LocaleModule] GetLocale : locale_ar Locale Not Found"), 2);
}

// The last step of the fall-back must hold without an English table: the key is returned, while
// keys the German table does have are unaffected.
TEST_F(LocaleArchive, WithoutEnglishAKeyMissingFromTheCurrentTableIsItself) {
    auto tables = SmallTables();
    tables.erase("locale_en");
    WriteBundle(tables);
    services.system->locales = {{"de", "CH"}};
    LocaleModule m;
    m.Init();
    EXPECT_EQ(m.GetLocale("ONLY_EN"), "ONLY_EN");
    EXPECT_EQ(m.GetLocale("HELLO"), "Hallo");
}

// Two kinds of damage are covered. The Japanese table is valid JSON with a number as its value;
// the German one is broken JSON. Japanese stays the current language although its table was
// dropped, so the look-up gives the not-found answer instead of the English text.
TEST_F(LocaleArchive, DamagedTableIsSkippedAndTheOthersStillLoad) {
    auto tables = SmallTables();
    tables["locale_jp"] = R"({"HELLO": 12})";
    tables["locale_de"] = R"({"HELLO": "Hallo",)";
    WriteBundle(tables);
    services.system->locales = {{"ja", "JP"}};
    LocaleModule m;
    m.Init();
    EXPECT_TRUE(m.isInited);
    // count leaves the map as it is, where operator[] would add an empty table and spoil the later
    // checks.
    EXPECT_EQ(m.localeDict.count("locale_jp"), 0u);
    EXPECT_EQ(m.localeDict.count("locale_de"), 0u);
    EXPECT_EQ(m.localeDict.count("locale_tw"), 1u);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "LoadAllString : locale_jp is damaged"), 1);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "LoadAllString : locale_de is damaged"), 1);
    EXPECT_EQ(m.GetLocale("HELLO"), "locale_jp String Not Found - HELLO");
}

// WriteBundle is not called, so the assets folder exists but holds no b.bundle.
TEST_F(LocaleArchive, MissingArchiveLeavesNoTablesButTheModuleIsReady) {
    services.system->locales = {{"en", "US"}};
    LocaleModule m;
    m.Init();
    EXPECT_TRUE(m.isInited);
    EXPECT_TRUE(m.localeDict.empty());
    // One error for each of the ten languages. English is then current without a table, so HELLO
    // gives the not-found text and not the bare key.
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "[LocaleModule] LoadAllString : load "), 10);
    EXPECT_EQ(m.GetLocale("HELLO"), "locale_en String Not Found - HELLO");
}

// No system language is set here, so the en_US default of FakeSystem makes English current.
TEST_F(LocaleArchive, PlaceholderBeyondTheArgumentsIsKeptAndLogged) {
    WriteBundle({{"locale_en", R"({"TWO":"{0} of {1}","LONE":"50% {"})"}});
    LocaleModule m;
    m.Init();
    // The placeholders that can be filled still are: with the single argument 3, {0} is replaced
    // and {1} stays as written.
    EXPECT_EQ(m.GetLocale("TWO", 3), "3 of {1}");
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "[LocaleModule] GetLocale : TWO in locale_en"), 1);
    EXPECT_EQ(m.GetLocale("LONE", 1), "50% {");
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "[LocaleModule] GetLocale : LONE"), 1);
}

TEST_F(LocaleArchive, SetNextLocaleStoresTheNewLanguageInThePreferences) {
    WriteBundle(SmallTables());
    services.system->locales = {{"pt", "BR"}};
    LocaleModule m;
    m.Init();
    ASSERT_EQ(m.GetLocale(), "locale_pt");
    // Portuguese is last in the list, so this step wraps to English. The cycle follows the full
    // list and not the loaded tables: neither Portuguese nor the locale_cn set below has a table
    // in this archive.
    m.SetNextLocale();
    EXPECT_EQ(m.GetLocale(), "locale_en");
    m.SetLocale("locale_cn");
    m.SetNextLocale();
    EXPECT_EQ(m.GetLocale(), "locale_tw");
    auto& prefs = Quorvel::Engine::Services::Get().Prefs();
    // The file is read back directly below, so the preferences have to be written out first.
    ASSERT_TRUE(prefs.Save());
    const auto stored = QuorvelTest::ReadWholeFile(dir.Path() / "data/prefs.json");
    EXPECT_NE(stored.find("\"Locale\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"locale_tw\""), std::string::npos) << stored;

    // The stored name is read nowhere: a new module still follows the system language.
    LocaleModule fresh;
    // If the stored locale_tw were used at start, this would give locale_tw and not the system's
    // Portuguese.
    fresh.Init();
    EXPECT_EQ(fresh.GetLocale(), "locale_pt");
}

// The string-table archive the build ships: every language loads, and each has every UI key and
// every catalogue name, merged into one table per language.
TEST(ShippedArchive, EveryLanguageLoadsWithTheUiKeysAndTheCatalogueNames) {
    namespace fs = std::filesystem;
    const fs::path assets = fs::path(QUORVEL_BUILD_DIR) / "assets";
    if (!fs::exists(assets / "b.bundle")) GTEST_SKIP() << "the build has not made b.bundle";
    TempDir dir;
    // Preferences and data still go to the temporary directory; only the asset library is
    // replaced, and that happens before Init, which loads the tables.
    InstalledServices services{dir};
    // Look at the built archive through a services set of our own.
    Quorvel::Engine::Services::Get().assets = std::make_shared<Quorvel::Engine::AssetLibrary>(assets.string());
    LogCapture log;
    LocaleModule m;
    m.Init();
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "[LocaleModule]"), 0);
    ASSERT_EQ(m.localeDict.size(), 10u);
    std::vector<std::string> keys;
    for (const char* f : {"assets/strings/locale_en.json", "assets/catalogue/strings/locale_en.json"}) {
        const fs::path p = fs::path(QUORVEL_SOURCE_DIR) / f;
        // A key file that is absent is skipped, so the test then covers only the keys of the files
        // that exist.
        if (!fs::exists(p)) continue;
        LocaleModule::Table t;
        ASSERT_TRUE(LocaleModule::ParseTable(QuorvelTest::ReadWholeFile(p), t, nullptr));
        for (auto& [k, v] : t) keys.push_back(k);
    }
    // Checking both key sets against the same table is what proves the merge. Non-fatal
    // expectations let one run list every gap.
    for (const auto& [name, table] : m.localeDict) {
        for (const auto& k : keys) EXPECT_TRUE(table.count(k)) << name << " in b.bundle lacks " << k;
    }
}
