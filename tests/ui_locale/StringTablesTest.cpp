// The shipped string tables: ten languages with the same keys and placeholders, every key the
// code and the screen templates look up, and only characters the game's fonts can draw.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "TestKit.h"
#include "ui/locale/CompositeFormat.h"
#include "ui/locale/LocaleModule.h"

namespace fs = std::filesystem;
using Quorvel::Module::LocaleModule;
using Quorvel::Module::LocaleType;

namespace {

const fs::path kSource = QUORVEL_SOURCE_DIR;

// The checks here are non-fatal because googletest allows fatal ones only in functions returning
// void. On failure the caller gets an empty table and carries on. A missing file reads as empty
// text, which is not valid JSON, so it reports two failures.
LocaleModule::Table LoadTable(const fs::path& file) {
    LocaleModule::Table t;
    std::string why;
    EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(LocaleModule::ParseTable(QuorvelTest::ReadWholeFile(file), t, &why)) << file << ": " << why;
    return t;
}

// Placeholder indices a text uses, e.g. {0, 0, 1} for "{0}/{1} ({0})".
std::multiset<int> Placeholders(const std::string& text) {
    // A multiset ignores order but keeps repeats: a translation may swap {0} and {1}, yet dropping
    // one of two uses of {0} shows up as a difference.
    std::multiset<int> out;
    static const std::regex re(R"(\{(\d+)(,-?\d+)?(:[^}]*)?\})");
    // Doubled braces are literal: drop them before matching.
    std::string s = std::regex_replace(text, std::regex(R"(\{\{|\}\})"), "");
    // With doubled braces gone, "{{0}}" has become "0" and matches nothing, while "{{{0}}}" has
    // become "{0}" and counts as index 0. Group 1 is the index; width and format parts are matched
    // but ignored.
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it) {
        out.insert(std::stoi((*it)[1].str()));
    }
    return out;
}

// Decodes UTF-8 into code points and expects valid input, since continuation bytes are not
// checked. The lead byte gives the length and the top bits. For "é", bytes C3 A9: C3 >> 5 is 6, so
// two bytes; C3 & 1F is 3, and (3 << 6) | 29 hex is E9, which is U+00E9.
std::u32string Utf32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        // Unsigned, because plain char may be signed and bytes from 80 hex up would then be
        // negative in the comparison and shifts.
        unsigned char c = s[i];
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // The bound on i + k keeps a sequence cut off at the end of the text from reading past it.
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Keys the code itself looks up, whoever writes the screens.
const char* const kCodeKeys[] = {
    "REPAINT", "DELETE", "DELETE_WARNING", "CLEAR_CACHE", "CACHE_WARNING", "SAVE", "SAVED",
    "SAVED_DESC", "NO_PERMISSION_ALBUM", "NETWORK_WARNING", "LOAD_ERROR", "DISK_WARNING",
    "POPUP_LOAD_FAILED", "NEW_PIC_LOADED", "RATE_TITLE", "RATE_DISLIKE_DESC", "RATE_LOVE_DESC",
    "QUIT_CONFIRM_PROG", "DISLIKE_DESC", "DISLIKE_DONE_DESC", "RECENT", "WORKS_EMPTY",
    "FAVORITES_EMPTY", "FAVORITES_REMOVE",
};

// Keys named by string literal in the game's sources: ToLocale("K"), GetLocale("K"), and the two
// keys handed to a confirmation dialog.
std::set<std::string> KeysInSources() {
    std::set<std::string> keys;
    // Finds only upper-case keys written as a literal right after the parenthesis, with line
    // breaks allowed between them. A key held in a variable is not found this way, so such keys
    // belong in kCodeKeys.
    static const std::regex call(R"((?:ToLocale|GetLocale)\(\s*"([A-Z][A-Z0-9_]*)\")");
    // The gap before the keys may span lines but cannot cross a semicolon, which keeps the match
    // inside one statement. The first two adjacent literals of key form are taken, one per group.
    static const std::regex confirm(R"(PopConfirmWarning\([^;]*?"([A-Z][A-Z0-9_]*)\"\s*,\s*"([A-Z][A-Z0-9_]*)\")");
    for (const auto& e : fs::recursive_directory_iterator(kSource / "src")) {
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        // The text needs a name that outlives both loops, because the regex iterators point into
        // it.
        const std::string text = QuorvelTest::ReadWholeFile(e.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
            keys.insert((*it)[1]);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), confirm); it != std::sregex_iterator(); ++it) {
            keys.insert((*it)[1]);
            keys.insert((*it)[2]);
        }
    }
    return keys;
}

// Keys carried by UILocale components in the screen templates: the "key" (or "_key") of a JSON
// object that names the UILocale type, or of an object directly inside it (its fields).
void TakeKeyFields(const nlohmann::json& o, std::set<std::string>& keys) {
    // contains comes first because reading a missing key from a const JSON object is undefined.
    // Empty keys are skipped, as they name no text.
    for (const char* f : {"key", "_key"}) {
        if (o.contains(f) && o[f].is_string() && !o[f].get<std::string>().empty()) keys.insert(o[f]);
    }
}

// Two shapes are recognised. {"type":"UILocale","data":{"key":"SAVE"}} names the type in a string
// value, under whatever member name, and yields SAVE from the object inside it.
// {"UILocale":{"_key":"SAVE"}} uses the type as the member name. The set absorbs keys that are
// found twice.
void CollectTemplateKeys(const nlohmann::json& j, std::set<std::string>& keys) {
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) {
            if (v.is_string() && v.get<std::string>() == "UILocale") {
                TakeKeyFields(j, keys);
                for (auto& [k2, inner] : j.items())
                    if (inner.is_object()) TakeKeyFields(inner, keys);
            }
            if (k == "UILocale" && v.is_object()) TakeKeyFields(v, keys);
        }
        // Descends into each member whether or not this object matched, so components nested
        // inside other components are found. Plain values end the recursion.
        for (auto& [k, v] : j.items()) CollectTemplateKeys(v, keys);
    } else if (j.is_array()) {
        for (auto& v : j) CollectTemplateKeys(v, keys);
    }
}

std::set<std::string> KeysInTemplates() {
    std::set<std::string> keys;
    const fs::path dir = kSource / "assets/templates";
    // Without a templates folder there is nothing to collect; iterating over a missing directory
    // would throw.
    if (!fs::exists(dir)) return keys;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.path().extension() != ".json") continue;
        // The last argument turns off exceptions: broken JSON gives a discarded value, which is
        // reported with its path while the other files are still read.
        auto j = nlohmann::json::parse(QuorvelTest::ReadWholeFile(e.path()), nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << e.path();
        if (!j.is_discarded()) CollectTemplateKeys(j, keys);
    }
    return keys;
}

class ShippedTables : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the files are parsed a single time and
    // shared. The tests must only read tables_, since a change in one would leak into the next.
    static void SetUpTestSuite() {
        for (const char* name : LocaleType::All) {
            tables_[name] = LoadTable(kSource / "assets/strings" / (std::string(name) + ".json"));
        }
    }
    static inline std::map<std::string, LocaleModule::Table> tables_;
};

}  // namespace

TEST_F(ShippedTables, EveryTableHasExactlyTheEnglishKeysAndPlaceholders) {
    const auto& en = tables_.at(LocaleType::English);
    // Guards against an empty pass: the loops below go through the English keys and would check
    // almost nothing if that table had failed to load.
    ASSERT_GT(en.size(), 20u);
    for (const auto& [name, table] : tables_) {
        for (const auto& [key, text] : en) {
            auto it = table.find(key);
            if (it == table.end()) {
                ADD_FAILURE() << name << " lacks " << key;
                continue;
            }
            EXPECT_EQ(Placeholders(it->second), Placeholders(text)) << name << " " << key << ": " << it->second;
            EXPECT_FALSE(it->second.empty()) << name << " " << key;
            // Well formed: formats with as many arguments as English uses.
            std::vector<std::string> args(Placeholders(text).empty() ? 0 : *Placeholders(text).rbegin() + 1, "7");
            // args has one entry more than the highest index English uses; the multiset is sorted,
            // so its last element is that index. Indices {0, 0, 2} give three arguments, no
            // placeholders give none. Formatting also catches a stray brace, which the
            // Placeholders pattern passes over.
            const auto r = Quorvel::Module::FormatComposite(it->second, args);
            EXPECT_TRUE(r.ok) << name << " " << key << ": " << r.problem;
        }
        // The reverse direction: together with the loop above, it makes the two key sets equal.
        for (const auto& [key, text] : table) EXPECT_TRUE(en.count(key)) << name << " has extra key " << key;
    }
}

TEST_F(ShippedTables, TranslationsAreNotLeftInEnglish) {
    // Texts that may stay the same in another language (names, "OK", loan words).
    const std::set<std::string> same{"OK", "FEEDBACK", "VIBRATION", "HOME", "NEW", "LAUNCH_VERSION", "VIDEO",
                                     "DATE_DIGITS", "MONTH_4", "MONTH_8", "MONTH_9", "MONTH_11"};
    const auto& en = tables_.at(LocaleType::English);
    for (const auto& [name, table] : tables_) {
        if (name == LocaleType::English) continue;
        int identical = 0;
        for (const auto& [key, text] : en) {
            // at throws when the key is absent, so this relies on equal key sets, which the test
            // before this one checks.
            if (table.at(key) == text && !same.count(key)) {
                ++identical;
                ADD_FAILURE() << name << " " << key << " is still English: " << text;
            }
        }
        EXPECT_EQ(identical, 0) << name;
    }
}

TEST_F(ShippedTables, HoldEveryKeyTheCodeAndTheTemplatesLookUp) {
    std::set<std::string> needed(std::begin(kCodeKeys), std::end(kCodeKeys));
    for (const auto& k : KeysInSources()) needed.insert(k);
    for (const auto& k : KeysInTemplates()) needed.insert(k);
    const auto& en = tables_.at(LocaleType::English);
    for (const auto& k : needed) EXPECT_TRUE(en.count(k)) << "no text for " << k;
    // The multiset must be exactly one {0}, so an index beyond the single percentage argument, or
    // a second use of {0}, fails here.
    EXPECT_EQ(Placeholders(en.at("QUIT_CONFIRM_PROG")), std::multiset<int>{0});
}

TEST_F(ShippedTables, QuitConfirmationShowsThePercentageInEveryLanguage) {
    for (const auto& [name, table] : tables_) {
        const auto r = Quorvel::Module::FormatComposite(table.at("QUIT_CONFIRM_PROG"), {"45"});
        EXPECT_TRUE(r.ok) << name;
        EXPECT_NE(r.text.find("45"), std::string::npos) << name << ": " << r.text;
        // A brace left in the result would mean that a placeholder was not replaced.
        EXPECT_EQ(r.text.find('{'), std::string::npos) << name << ": " << r.text;
    }
}

TEST_F(ShippedTables, EveryCharacterHasAGlyphInTheGameFonts) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    const fs::path built = fs::path(QUORVEL_BUILD_DIR) / "assets/fonts";
    const fs::path noto = "/usr/share/fonts/truetype/noto";
    const std::pair<const char*, fs::path> faces[] = {
        {"NotoSans-Regular.ttf", noto},
        {"NotoSans-Bold.ttf", noto},
        {"NotoNaskhArabic-Regular.ttf", noto},
        {"DroidSansFallbackFull.ttf", "/usr/share/fonts/truetype/droid"},
    };
    std::vector<TTF_Font*> fonts;
    for (const auto& [file, systemDir] : faces) {
        // A font copied into the build is preferred; the system folder is used only when the build
        // has none. The size passed below does not matter, because only glyph coverage is
        // examined.
        fs::path p = fs::exists(built / file) ? built / file : systemDir / file;
        TTF_Font* f = TTF_OpenFont(p.string().c_str(), 20);
        ASSERT_NE(f, nullptr) << p << ": " << TTF_GetError();
        fonts.push_back(f);
    }
    // The UI tables, and the catalogue names where they exist.
    std::vector<std::pair<std::string, LocaleModule::Table>> all(tables_.begin(), tables_.end());
    const fs::path catalogue = kSource / "assets/catalogue/strings";
    if (fs::exists(catalogue)) {
        // The prefix tells a catalogue table from the UI table of the same language in failure
        // messages.
        for (const auto& e : fs::directory_iterator(catalogue))
            if (e.path().extension() == ".json") all.emplace_back("catalogue " + e.path().stem().string(), LoadTable(e.path()));
    }
    for (const auto& [name, table] : all) {
        for (const auto& [key, text] : table) {
            for (char32_t c : Utf32(text)) {
                if (c == U'\n') continue;  // a line break: the text layout starts a new line, no glyph
                bool drawn = false;
                // One font with the glyph is enough, so a text may draw its characters from
                // several fonts. Once one is found, the remaining fonts are not asked.
                for (TTF_Font* f : fonts) drawn = drawn || TTF_GlyphIsProvided32(f, c);
                // The cast makes the code point print as a number, in hexadecimal, instead of as a
                // character.
                EXPECT_TRUE(drawn) << name << " " << key << ": no glyph for U+" << std::hex << uint32_t(c);
            }
        }
    }
    // Fonts have to be closed while SDL_ttf is still initialised, so this comes before TTF_Quit.
    for (TTF_Font* f : fonts) TTF_CloseFont(f);
    TTF_Quit();
}

TEST(CatalogueTables, TranslatedAlongsideTheEnglishNamesWithoutClashingWithUiKeys) {
    const fs::path dir = kSource / "assets/catalogue/strings";
    const fs::path en = dir / "locale_en.json";
    if (!fs::exists(en)) GTEST_SKIP() << "no catalogue names yet";
    const auto english = LoadTable(en);
    const auto ui = LoadTable(kSource / "assets/strings/locale_en.json");
    // UI and catalogue texts end up in one table per language, where a shared key could keep only
    // one of its two texts.
    for (const auto& [key, text] : english) EXPECT_FALSE(ui.count(key)) << key << " is both a UI and a catalogue key";
    for (const char* name : LocaleType::All) {
        const auto t = LoadTable(dir / (std::string(name) + ".json"));
        // This loop finds missing keys and the next one finds extra keys, so each language must
        // match the English catalogue exactly.
        for (const auto& [key, text] : english) EXPECT_TRUE(t.count(key)) << name << " lacks " << key;
        for (const auto& [key, text] : t) EXPECT_TRUE(english.count(key)) << name << " has extra " << key;
    }
}
