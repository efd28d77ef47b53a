// Line breaking by the Unicode rules (ICU) over real lines of the string tables: Japanese keeps its
// phrases whole (lw=phrase), no line starts with closing punctuation, paths break after a slash,
// Arabic and Latin lines break between words only.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>

#include "EngineFixture.h"
#include "engine/Font.h"

using namespace Quorvel::Engine;

namespace {

std::map<std::string, std::string> Table(const std::string& lang) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/assets/strings/locale_" + lang + ".json");
    std::stringstream ss;
    ss << in.rdbuf();
    std::map<std::string, std::string> out;
    const nlohmann::json j = nlohmann::json::parse(ss.str());
    for (auto it = j.begin(); it != j.end(); ++it) out[it.key()] = it->get<std::string>();
    return out;
}

std::string Join(const std::vector<std::string>& pieces, const char* sep = "|") {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) out += (i ? sep : "") + pieces[i];
    return out;
}

// Marks no line may begin with (closing punctuation, the long vowel mark, small kana).
bool StartsWithClosing(const std::string& piece) {
    for (const char* m : {"。", "、", "！", "？", "）", "」", "』", "ー", "ょ", "ゃ", "ゅ", "っ", "ッ", "ャ", "ュ", "ョ", ".", ",", "!", "?", ":", ")"})
        if (piece.rfind(m, 0) == 0) return true;
    return false;
}

class LineBreakTest : public EngineTest {
protected:
    void TearDown() override {
        SetLineBreakLocale("en");
        EngineTest::TearDown();
    }
};

}  // namespace

TEST_F(LineBreakTest, RealLinesBreakWhereTheRulesAllow) {
    struct Case {
        const char* icu;
        const char* lang;
        const char* key;
        const char* pieces;  // every place a line may break, in order
    };
    const Case cases[] = {
        // The three words: 塗りつぶし, しょう！, ください。 no longer cut after one character.
        {"ja@lw=phrase", "jp", "WORKS_EMPTY", "まだ|何も|ありません。|絵を|選んで|塗り|始めま|しょう！"},
        {"ja@lw=phrase", "jp", "POPUP_LOAD_FAILED", "この|絵を|読み|込めませんでした。|しばらくしてから|もう一度お|試し|くだ|さい。"},
        {"ja@lw=phrase", "jp", "FILL", "塗り|つぶし"},
        {"zh_Hans", "cn", "FILL", "填|充"},
        {"en", "en", "RATE_DISLIKE_DESC", "Sorry |to |hear |that. |Tell |us |how |we |can |do |better!"},
    };
    for (const Case& c : cases) {
        SetLineBreakLocale(c.icu);
        const std::string line = Table(c.lang).at(c.key);
        EXPECT_EQ(Join(LineBreakPieces(line)), c.pieces) << c.lang << " " << c.key;
    }
}

TEST_F(LineBreakTest, JapaneseByPhrasesKeepsWordsThatCharacterBreakingCuts) {
    const std::string line = Table("jp").at("WORKS_EMPTY");
    SetLineBreakLocale("ja");
    const std::string chars = Join(LineBreakPieces(line));
    EXPECT_NE(chars.find("塗|り"), std::string::npos) << chars;  // the default rules cut between any two
    EXPECT_NE(chars.find("ま|し"), std::string::npos) << chars;
    SetLineBreakLocale("ja@lw=phrase");
    const std::string phrases = Join(LineBreakPieces(line));
    EXPECT_EQ(phrases.find("塗|り"), std::string::npos) << phrases;
    EXPECT_EQ(phrases.find("し|ょ"), std::string::npos) << phrases;
    EXPECT_EQ(phrases.find("しょう|！"), std::string::npos) << phrases;
    EXPECT_EQ(LineBreakLocale(), "ja@lw=phrase");
}

// Every line of every table, wrapped narrow: lines put back together give the text, and none
// begins with a mark that must stay with what precedes it.
TEST_F(LineBreakTest, EveryTableLineWrapsWithoutAStrandedMark) {
    const std::map<std::string, const char*> icu = {{"en", "en"}, {"jp", "ja@lw=phrase"}, {"cn", "zh_Hans"},
                                                    {"tw", "zh_Hant"}, {"de", "de"}, {"fr", "fr"},
                                                    {"es", "es"}, {"it", "it"}, {"pt", "pt"}, {"ar", "ar"}};
    TextStyle st;
    st.pixelSize = 32;
    st.wrapWidth = 300;
    int wrapped = 0;
    for (const auto& [lang, loc] : icu) {
        SetLineBreakLocale(loc);
        for (const auto& [key, text] : Table(lang)) {
            if (text.find('\n') != std::string::npos || text.find('<') != std::string::npos) continue;
            const auto lines = WrappedLines(text, st);
            if (lines.size() > 1) ++wrapped;
            if (lang == "ar") continue;  // right-to-left lines come back in display order
            for (std::size_t i = 1; i < lines.size(); ++i) {
                EXPECT_FALSE(StartsWithClosing(lines[i])) << lang << " " << key << ": " << Join(lines, " / ");
            }
            std::string back;
            for (const auto& l : lines) back += l;
            std::string squeezed;
            for (char ch : text)
                if (ch != ' ') squeezed += ch;
            std::string backSqueezed;
            for (char ch : back)
                if (ch != ' ') backSqueezed += ch;
            EXPECT_EQ(backSqueezed, squeezed) << lang << " " << key;
        }
    }
    EXPECT_GT(wrapped, 100);
}

// A word longer than the line (a path) is cut where the rules allow, after its slashes, and each
// line fits.
TEST_F(LineBreakTest, APathBreaksAfterItsSlashesAndEveryLineFits) {
    SetLineBreakLocale("en");
    TextStyle st;
    st.pixelSize = 32;
    st.wrapWidth = 420;
    const std::string text = "No app to share with here: the picture is saved as /home/player/Pictures/Quorvel/v01868.jpg";
    const auto lines = WrappedLines(text, st);
    ASSERT_GE(lines.size(), 2u);
    for (const auto& l : lines) {
        int w = 0, h = 0;
        MeasureText(l, st, &w, &h);
        EXPECT_LE(w, st.wrapWidth) << l;
    }
    EXPECT_NE(Join(LineBreakPieces(text)).find("Pictures/|Quorvel/"), std::string::npos);
    // One unbreakable run longer than the line is cut between characters rather than overflowing.
    const auto cut = WrappedLines(std::string(60, 'W'), st);
    EXPECT_GE(cut.size(), 2u);
    for (const auto& l : cut) {
        int w = 0, h = 0;
        MeasureText(l, st, &w, &h);
        EXPECT_LE(w, st.wrapWidth) << l;
    }
}
