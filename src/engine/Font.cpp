/*
 * Turns UTF-8 text into lines, sizes and textures with SDL_ttf and ICU. DoLayout is the centre: it
 * decodes the text, takes out markup and splits it at newlines, then Lines gives each character a
 * direction and a font, wraps the paragraph and orders its segments for display. Measuring,
 * wrapping and drawing all go through it, so they agree for the same style. Open fonts live in a
 * static cache without a lock, which may be emptied only while no layout holds its pointers. The
 * line break locale has a mutex of its own, and each thread keeps its own ICU iterator.
 */
#include "engine/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "engine/Log.h"

namespace Quorvel::Engine {
namespace {
struct FontState {
    std::string dir;
    // Keyed by face and clamped pixel size. A null value records a font that could not be opened,
    // so it is not tried again until the cache is cleared.
    std::map<std::pair<int, int>, TTF_Font*> cache;
    std::set<int> missingLogged;
    bool ttfInit = false;
};
FontState& FS() {
    static FontState s;
    return s;
}

const char* FileOf(FontFace f) {
    switch (f) {
        case FontFace::Sans: return "NotoSans-Regular.ttf";
        case FontFace::SansBold: return "NotoSans-Bold.ttf";
        case FontFace::Arabic: return "NotoNaskhArabic-Regular.ttf";
        case FontFace::ArabicBold: return "NotoNaskhArabic-Bold.ttf";
        case FontFace::Cjk: return "DroidSansFallbackFull.ttf";
    }
    return "";
}

// Where the packages put them; used when the assets folder lacks a file (development trees).
const char* SystemPathOf(FontFace f) {
    switch (f) {
        case FontFace::Sans: return "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
        case FontFace::SansBold: return "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf";
        case FontFace::Arabic: return "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
        case FontFace::ArabicBold: return "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Bold.ttf";
        case FontFace::Cjk: return "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    }
    return "";
}

bool EnsureTTF() {
    auto& s = FS();
    if (!s.ttfInit) {
        // TTF_WasInit covers a library that other code has already started. After a failure
        // ttfInit stays false and the next call tries again.
        if (TTF_WasInit() == 0 && TTF_Init() != 0) {
            LogError(std::string("[Fonts] TTF_Init: ") + TTF_GetError());
            return false;
        }
        s.ttfInit = true;
    }
    return true;
}

// Covers the Arabic block, its supplement, Extended-A and both presentation form blocks.
// Arabic-Indic digits and the Arabic comma lie inside these ranges too, so ClassOf has to sort
// them out itself.
bool IsArabic(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
bool IsNeutral(char32_t c) {
    // The test for c < 0x80 must come before std::ispunct, which is defined only for values that
    // fit an unsigned char.
    return c == ' ' || c == '\t' || (c >= '0' && c <= '9') || (c < 0x80 && std::ispunct(static_cast<int>(c))) ||
           c == 0x060C || c == 0x061F;
}
bool IsCjk(char32_t c) {
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// Closing marks that never begin a line in Japanese and Chinese text: they stay with the character
// before them.
// Characters the Unicode rules keep off the start of a line (closing marks, stops, small kana).
bool NoLineStart(char32_t c) {
    // Lines asks this when it cuts an over-wide word by hand, at places where ICU offers no break.
    switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK)) {
        case U_LB_CLOSE_PUNCTUATION:
        case U_LB_CLOSE_PARENTHESIS:
        case U_LB_EXCLAMATION:
        case U_LB_INFIX_NUMERIC:
        case U_LB_NONSTARTER:
        case U_LB_CONDITIONAL_JAPANESE_STARTER:
        case U_LB_COMBINING_MARK:
        case U_LB_ZWJ:
            return true;
        default:
            return false;
    }
}

// The generation rises with each change of locale, and LineBreaker compares it with the number its
// thread last built for. It starts at 1 and the threads' numbers at 0, so the first call on a
// thread builds an iterator.
struct BreakLocaleState {
    std::mutex lock;
    std::string locale = "en";
    std::uint64_t generation = 1;
};
BreakLocaleState& BL() {
    static BreakLocaleState s;
    return s;
}

// The line break iterator of the break locale, made once per thread and locale (ICU's iterators
// are not shared between threads); nullptr when ICU cannot make one.
icu::BreakIterator* LineBreaker() {
    thread_local std::unique_ptr<icu::BreakIterator> it;
    thread_local std::uint64_t made = 0;
    // Copied under the lock so that ICU's slower work below runs without holding it.
    std::string locale;
    std::uint64_t generation;
    {
        std::lock_guard<std::mutex> g(BL().lock);
        locale = BL().locale;
        generation = BL().generation;
    }
    if (made == generation) return it.get();
    // Recorded before the attempt, so a locale that fails is tried and logged once per thread, not
    // on every call.
    made = generation;
    UErrorCode err = U_ZERO_ERROR;
    it.reset(icu::BreakIterator::createLineInstance(icu::Locale::createFromName(locale.c_str()), err));
    if (U_FAILURE(err)) {
        LogWarning(std::string("[Font] no line breaking for ") + locale + ": " + u_errorName(err));
        it.reset();
    }
    return it.get();
}

// Bad input does not stop the decoding: a wrong byte becomes U+FFFD and is skipped alone, and a
// sequence cut off by the end of the text becomes one U+FFFD. For E2 82 AC the lead byte gives 2,
// the next makes it 0x82 and the last 0x20AC, the euro sign.
std::u32string Decode(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t cp;
        int len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; len = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; len = 3; }
        else if ((c >> 3) == 30) { cp = c & 0x07; len = 4; }
        else { ++i; out.push_back(0xFFFD); continue; }
        if (i + len > s.size()) { out.push_back(0xFFFD); break; }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = s[i + k];
            if ((cc >> 6) != 2) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is skipped, because the byte that broke the sequence may begin a
        // character: C3 41 gives U+FFFD and then "A".
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// The reverse of Decode, in one to four bytes. U+00E9 gives C0 | 3 = C3 and 80 | 29 = A9.
std::string Encode(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) out += char(c);
        else if (c < 0x800) { out += char(0xC0 | (c >> 6)); out += char(0x80 | (c & 0x3F)); }
        else if (c < 0x10000) { out += char(0xE0 | (c >> 12)); out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F)); }
        else { out += char(0xF0 | (c >> 18)); out += char(0x80 | ((c >> 12) & 0x3F)); out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F)); }
    }
    return out;
}

enum class Script { Latin, Arabic, Cjk };

// The unit that is measured and drawn with one SDL_ttf call. Its text stays in reading order even
// when rtl is set; the direction given to the font in Prepare turns the glyphs round, and Lines
// only reorders whole segments.
struct Segment {
    std::u32string text;
    Script script;
    bool rtl = false;  // resolved direction of the run it belongs to
    int attr = 0;      // index into the markup attributes (0: none)
    bool number = false;  // digits: shaped left to right even in the Arabic font
};

// What the open tags say about a character. The colour is packed as 0xAARRGGBB.
struct Attr {
    std::string link;
    bool hasColor = false;
    std::uint32_t color = 0;
};

// Parses <link="id">..</link> and <color=#RRGGBB[AA]>..</color>; anything else stays text.
std::u32string ParseMarkup(const std::u32string& in, std::vector<int>& attrOf, std::vector<Attr>& attrs) {
    // Entry 0 is the plain attribute and the bottom of the stack, so stack.back() is valid
    // throughout. out and attrOf grow together, one attribute index for each character kept.
    attrs.assign(1, Attr{});
    std::vector<int> stack{0};
    std::u32string out;
    attrOf.clear();
    auto startsWith = [&](std::size_t i, std::u32string_view p) { return in.compare(i, p.size(), p) == 0; };
    for (std::size_t i = 0; i < in.size();) {
        if (in[i] == U'<') {
            std::size_t close = in.find(U'>', i);
            if (close != std::u32string::npos) {
                std::u32string tag = in.substr(i + 1, close - i - 1);
                bool handled = false;
                // Seven characters is the shortest form, link="" with an empty id. For link="a1"
                // the size is 9, and substr(6, 2) gives a1.
                if (startsWith(i, U"<link=\"") && tag.size() >= 7 && tag.back() == U'"') {
                    // Starts from a copy of the enclosing attribute, so a link inside a colour
                    // keeps the colour, and a colour inside a link keeps the link.
                    Attr a = attrs[stack.back()];
                    a.link = Encode(tag.substr(6, tag.size() - 7));
                    attrs.push_back(a);
                    stack.push_back(static_cast<int>(attrs.size()) - 1);
                    handled = true;
                } else if (startsWith(i, U"<color=")) {
                    Color c;
                    // A colour that does not parse leaves handled false, and the tag is shown as
                    // ordinary text.
                    if (Color::Parse(Encode(tag.substr(6)), &c)) {
                        Attr a = attrs[stack.back()];
                        a.hasColor = true;
                        a.color = (std::uint32_t(c.A8()) << 24) | (std::uint32_t(c.R8()) << 16) | (std::uint32_t(c.G8()) << 8) | c.B8();
                        attrs.push_back(a);
                        stack.push_back(static_cast<int>(attrs.size()) - 1);
                        handled = true;
                    }
                } else if ((tag == U"/link" || tag == U"/color") && stack.size() > 1) {
                    // The size check above keeps the plain entry on the stack; a closing tag with
                    // nothing open stays in the text.
                    stack.pop_back();
                    handled = true;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        out.push_back(in[i]);
        attrOf.push_back(stack.back());
        ++i;
    }
    return out;
}
// One line of output, its segments in the order they are drawn from left to right.
struct Line {
    std::vector<Segment> segs;
};

// The CJK script has a single face, so bold changes nothing there. The pointer belongs to the font
// cache and lasts until ClearCache.
TTF_Font* FontFor(Script s, const TextStyle& st) {
    switch (s) {
        case Script::Arabic: return Fonts::Get(st.bold ? FontFace::ArabicBold : FontFace::Arabic, st.pixelSize);
        case Script::Cjk: return Fonts::Get(FontFace::Cjk, st.pixelSize);
        default: return Fonts::Get(st.bold ? FontFace::SansBold : FontFace::Sans, st.pixelSize);
    }
}

// Script and direction are settings kept on the shared TTF_Font. They are set again before each
// measurement and each drawing because the same Arabic font serves both words and digits, and the
// last use may have left the other direction.
void Prepare(TTF_Font* f, Script s, bool number = false) {
    if (!f) return;
    if (s == Script::Arabic) {
        TTF_SetFontScriptName(f, "Arab");
        // Arabic-Indic digits come in this font but read left to right ("25" is not "52").
        TTF_SetFontDirection(f, number ? TTF_DIRECTION_LTR : TTF_DIRECTION_RTL);
    } else if (s == Script::Cjk) {
        TTF_SetFontScriptName(f, "Hani");
        TTF_SetFontDirection(f, TTF_DIRECTION_LTR);
    } else {
        TTF_SetFontScriptName(f, "Latn");
        TTF_SetFontDirection(f, TTF_DIRECTION_LTR);
    }
}

// A missing font counts as no width, which matches LayoutText: it skips such a segment without
// moving x.
int SegWidth(const Segment& seg, const TextStyle& st) {
    TTF_Font* f = FontFor(seg.script, st);
    if (!f || seg.text.empty()) return 0;
    Prepare(f, seg.script, seg.number);
    int w = 0, h = 0;
    TTF_SizeUTF8(f, Encode(seg.text).c_str(), &w, &h);
    return w;
}

// Whether a font has a glyph does not depend on its size, so one fixed size serves for all these
// questions.
bool Provides(Script s, char32_t c) {
    TTF_Font* f = nullptr;
    switch (s) {
        case Script::Arabic: f = Fonts::Get(FontFace::Arabic, 16); break;
        case Script::Cjk: f = Fonts::Get(FontFace::Cjk, 16); break;
        default: f = Fonts::Get(FontFace::Sans, 16); break;
    }
    return f && TTF_GlyphIsProvided32(f, c);
}

// The order decides: Arabic goes by range, neutrals stay with the current script, and Noto Sans is
// asked before the CJK range, so a character found in both fonts is drawn with Noto Sans. A
// character that no font has ends as Latin.
Script ScriptOf(char32_t c, Script current) {
    if (IsArabic(c)) return Script::Arabic;
    if (IsNeutral(c)) return current;
    TTF_Font* latin = Fonts::Get(FontFace::Sans, 16);
    if (latin && TTF_GlyphIsProvided32(latin, c)) return Script::Latin;
    if (IsCjk(c)) return Script::Cjk;
    TTF_Font* cjk = Fonts::Get(FontFace::Cjk, 16);
    if (cjk && TTF_GlyphIsProvided32(cjk, c)) return Script::Cjk;
    return Script::Latin;
}

// Bidirectional classes, reduced to what our texts need.
enum class Bidi { L, R, EN, ES, CS, ET, N };

// The tests run from special to general. Digits, signs and separators must be taken out before the
// ASCII test below, which would make them plain neutrals. Arabic-Indic digits count as numbers
// just like 0 to 9, and what no test catches is treated as a left-to-right letter.
Bidi ClassOf(char32_t c) {
    if (c >= U'0' && c <= U'9') return Bidi::EN;
    if (c == U'+' || c == U'-') return Bidi::ES;
    if (c == U'.' || c == U',' || c == U':' || c == U'/') return Bidi::CS;
    if (c == U'%' || c == U'#' || c == U'$' || c == 0x20AC || c == 0x00A3 || c == 0x00B0) return Bidi::ET;
    if (IsArabic(c)) return (c >= 0x0660 && c <= 0x0669) ? Bidi::EN : (c == 0x060C || c == 0x061F || c == 0x061B ? Bidi::CS : Bidi::R);
    if (c < 0x80 && !std::isalpha(static_cast<int>(c))) return Bidi::N;
    // U+3005, the ideographic iteration mark, is left out of the neutral range since it stands for
    // a character of the word.
    if (c == 0x00A9 || c == 0x00AE || c == 0x00B7 || c == 0x2022 || c == 0x2013 || c == 0x2014 || c == 0x00A0 ||
        (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F && c != 0x3005))
        return Bidi::N;
    return Bidi::L;
}

// Resolves each character's direction (a small form of the Unicode bidirectional rules: numbers,
// separators between digits, neutrals between two runs of one direction) and picks its font.
void Resolve(const std::u32string& para, bool paraRtl, std::vector<bool>& rtlOut, std::vector<Script>& fontOut,
             std::vector<bool>& numberOut) {
    const std::size_t n = para.size();
    // Refined pass by pass, and the order counts: separators inside numbers first, then
    // terminators, then signs, and what remains becomes neutral. "12:30" ends as five EN, while
    // the comma in "1, 2" has a space after it and ends as N.
    std::vector<Bidi> t(n);
    for (std::size_t i = 0; i < n; ++i) t[i] = ClassOf(para[i]);
    // W4: a single separator between two digits is part of the number; W5: terminators next to digits too.
    for (std::size_t i = 1; i + 1 < n; ++i)
        if ((t[i] == Bidi::ES || t[i] == Bidi::CS) && t[i - 1] == Bidi::EN && t[i + 1] == Bidi::EN) t[i] = Bidi::EN;
    for (std::size_t i = 0; i < n; ++i) {
        if (t[i] != Bidi::ET) continue;
        // Takes a whole run of terminators at once, so both signs in "$$5" join the number
        // although only the second touches it. Setting i to j - 1 lets the loop go on right after
        // the run.
        std::size_t j = i;
        while (j < n && t[j] == Bidi::ET) ++j;
        bool touches = (i > 0 && t[i - 1] == Bidi::EN) || (j < n && t[j] == Bidi::EN);
        for (std::size_t k = i; k < j; ++k) t[k] = touches ? Bidi::EN : Bidi::N;
        i = j - 1;
    }
    // A sign right before a number belongs to it.
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (t[i] == Bidi::ES && t[i + 1] == Bidi::EN && (i == 0 || t[i - 1] != Bidi::EN)) t[i] = Bidi::EN;
    for (auto& x : t)
        if (x == Bidi::ES || x == Bidi::CS) x = Bidi::N;
    numberOut.assign(n, false);
    // Kept apart from direction: digits may sit in a right-to-left run and still need shaping from
    // left to right.
    for (std::size_t i = 0; i < n; ++i) numberOut[i] = t[i] == Bidi::EN;
    // W7: a number after Latin text (or at the start of a left-to-right paragraph) reads as Latin.
    Bidi lastStrong = paraRtl ? Bidi::R : Bidi::L;
    // A second view in which numbers take the direction of the last letter before them; t still
    // tells which characters are numbers. In "Room 25" the digits become L, while after an Arabic
    // word they become R and take their place inside that run.
    std::vector<Bidi> eff(t);
    for (std::size_t i = 0; i < n; ++i) {
        if (t[i] == Bidi::L || t[i] == Bidi::R) lastStrong = t[i];
        if (t[i] == Bidi::EN) eff[i] = lastStrong == Bidi::L ? Bidi::L : Bidi::R;  // numbers act as R for neutrals
    }
    // N1/N2: neutrals between two of one direction take it; otherwise the paragraph's.
    rtlOut.assign(n, paraRtl);
    for (std::size_t i = 0; i < n; ++i) {
        if (eff[i] != Bidi::N) {
            rtlOut[i] = t[i] == Bidi::EN ? (eff[i] == Bidi::R) : eff[i] == Bidi::R;
            continue;
        }
        std::size_t j = i;
        while (j < n && eff[j] == Bidi::N) ++j;
        // The ends of the paragraph count as its own direction. A space between two Arabic words
        // becomes right-to-left; one between a Latin and an Arabic word has unequal neighbours and
        // takes the paragraph's direction.
        Bidi before = i > 0 ? eff[i - 1] : (paraRtl ? Bidi::R : Bidi::L);
        Bidi after = j < n ? eff[j] : (paraRtl ? Bidi::R : Bidi::L);
        bool r = before == after ? before == Bidi::R : paraRtl;
        for (std::size_t k = i; k < j; ++k) rtlOut[k] = r;
        i = j - 1;
    }
    // Numbers are drawn left to right whatever their surroundings; inside Arabic they form their
    // own run, marked "not rtl" but placed by the run ordering below.
    // Fonts: Arabic letters in the Arabic font, Latin and digits in Noto Sans, what Noto Sans lacks
    // (Japanese, Chinese) in the CJK font; a neutral joins the font of its neighbour when that font
    // has the glyph.
    fontOut.assign(n, Script::Latin);
    // The script of the last letter seen. Numbers and neutrals do not change it, so punctuation
    // after Chinese text can still find the CJK font.
    Script cur = paraRtl ? Script::Arabic : Script::Latin;
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = para[i];
        if (t[i] == Bidi::EN) {
            // Arabic-Indic digits are not in Noto Sans.
            fontOut[i] = Provides(Script::Latin, c) ? Script::Latin : Script::Arabic;
        } else if (t[i] == Bidi::N) {
            // A neutral that reads left to right after Arabic letters is tried in the Latin font,
            // not the Arabic one.
            Script want = rtlOut[i] ? Script::Arabic : (cur == Script::Arabic ? Script::Latin : cur);
            fontOut[i] = want;
            // Tries the other fonts in a fixed order; if none has the glyph, the wanted font
            // stays.
            if (!Provides(want, c))
                for (Script alt : {Script::Latin, Script::Arabic, Script::Cjk})
                    if (Provides(alt, c)) {
                        fontOut[i] = alt;
                        break;
                    }
        } else {
            fontOut[i] = ScriptOf(c, cur);
            cur = fontOut[i];
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (t[i] == Bidi::EN && rtlOut[i]) rtlOut[i] = true;  // keep: a number in an Arabic run
}

// Positions where a line may begin (by the Unicode line breaking rules of the break locale):
// out[i] for 0 < i < size; out[0] and out[size] are true.
std::vector<bool> BreakPositions(const std::u32string& para) {
    // One entry for each gap between characters plus the two ends, so can[n] may be read for a
    // paragraph of n characters.
    std::vector<bool> out(para.size() + 1, false);
    out[0] = out[para.size()] = true;
    if (para.size() < 2) return out;
    icu::BreakIterator* it = LineBreaker();
    if (!it) {
        // Without ICU's data: after spaces only.
        for (std::size_t i = 1; i < para.size(); ++i) out[i] = para[i - 1] == U' ' && para[i] != U' ';
        return out;
    }
    icu::UnicodeString text;
    // ICU counts UTF-16 units while para counts code points. A character above U+FFFF followed by
    // "a" gives {0, 0, 1, 2}: a break at unit 2 lands on index 1.
    std::vector<std::size_t> at;  // code point index of each UTF-16 unit
    at.reserve(para.size() * 2 + 1);
    for (std::size_t i = 0; i < para.size(); ++i) {
        const int before = text.length();
        text.append(static_cast<UChar32>(para[i]));
        for (int k = before; k < text.length(); ++k) at.push_back(i);
    }
    at.push_back(para.size());
    // The iterator is reused by later calls on this thread, so each call has to give it its own
    // text before walking.
    it->setText(text);
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
        if (b > 0 && static_cast<std::size_t>(b) < at.size()) out[at[static_cast<std::size_t>(b)]] = true;
    return out;
}

// Breaks a paragraph into lines where the line breaking rules allow (a word longer than the line
// is cut between its characters), fills lines greedily and orders each line's runs for display.
std::vector<Line> Lines(const std::u32string& para, const std::vector<int>& attrOf, const TextStyle& st, bool* rtl) {
    *rtl = false;
    // The first strong letter sets the paragraph's direction. Digits, spaces and punctuation are
    // passed over, so "25" followed by an Arabic word is right-to-left; without any letter it is
    // left-to-right.
    for (char32_t c : para) {
        Bidi b = ClassOf(c);
        if (b == Bidi::L || b == Bidi::R) {
            *rtl = b == Bidi::R;
            break;
        }
    }
    std::vector<bool> dir;
    std::vector<Script> font;
    std::vector<bool> isNumber;
    Resolve(para, *rtl, dir, font, isNumber);
    const std::size_t n = para.size();
    auto attrAt = [&](std::size_t i) { return i < attrOf.size() ? attrOf[i] : 0; };
    struct Piece {
        Segment seg;
        bool number;
    };
    // The characters [a, b) as pieces of one font, direction, number flag and attribute each.
    auto piecesOf = [&](std::size_t a, std::size_t b) {
        std::vector<Piece> out;
        for (std::size_t i = a; i < b; ++i) {
            if (out.empty() || out.back().seg.script != font[i] || out.back().seg.rtl != dir[i] ||
                out.back().number != isNumber[i] || out.back().seg.attr != attrAt(i))
                out.push_back({Segment{{}, font[i], dir[i], attrAt(i), isNumber[i]}, isNumber[i]});
            out.back().seg.text.push_back(para[i]);
        }
        return out;
    };
    // Sums the pieces one by one, just as DoLayout and LayoutText do, so the width tested for
    // wrapping is the width the line will have.
    auto widthOf = [&](std::size_t a, std::size_t b) {
        int w = 0;
        for (auto& p : piecesOf(a, b)) w += SegWidth(p.seg, st);
        return w;
    };
    // Spaces at a line's end do not count against the wrap width.
    auto trimEnd = [&](std::size_t a, std::size_t b) {
        while (b > a && para[b - 1] == U' ') --b;
        return b;
    };
    // Lines as ranges of the paragraph.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    // A wrap width of zero or less means no wrapping: the paragraph stays on one line.
    if (st.wrapWidth <= 0 || n == 0) {
        ranges.push_back({0, n});
    } else {
        const std::vector<bool> can = BreakPositions(para);
        std::size_t lineStart = 0, lineEnd = 0;  // the line holds [lineStart, lineEnd)
        // The next stretch without a break, [unit, next), is tried on the current line. With words
        // 30 wide, spaces 5 and a wrap width of 70, "aaa bbb ccc" holds 30, then 65, then would
        // need 100, so the line closes as [0, 8) and "ccc" is tried again on an empty line.
        std::size_t unit = 0;
        while (unit < n) {
            std::size_t next = unit + 1;
            while (next < n && !can[next]) ++next;
            // Measured from the start of the line each time, since text added to a piece can
            // change its shaping and kerning; widths of separate words cannot simply be added up.
            const int wanted = widthOf(lineStart, trimEnd(lineStart, next));
            if (wanted <= st.wrapWidth || lineEnd == lineStart) {
                if (wanted > st.wrapWidth && lineEnd == lineStart) {
                    // Alone and still too wide: as many characters as fit (at least one).
                    std::size_t cut = unit + 1;
                    while (cut < next && widthOf(lineStart, trimEnd(lineStart, cut + 1)) <= st.wrapWidth) ++cut;
                    // Nor then does a line begin with a closing mark, a stop or a small kana.
                    while (cut > unit + 1 && cut < next && NoLineStart(para[cut])) --cut;
                    // cut reaches next only when the unit is a single character. That one is
                    // accepted although it is too wide, so the loop always moves forward.
                    if (cut < next) {
                        ranges.push_back({lineStart, cut});
                        lineStart = lineEnd = unit = cut;
                        continue;
                    }
                }
                lineEnd = next;
                unit = next;
                continue;
            }
            ranges.push_back({lineStart, lineEnd});
            // unit is not advanced here: the stretch that did not fit opens the new line.
            lineStart = lineEnd = unit;
        }
        ranges.push_back({lineStart, lineEnd});
    }
    std::vector<std::vector<Piece>> raw;
    for (auto [a, b] : ranges) {
        // A wrapped line starts and ends without the spaces at its break.
        if (st.wrapWidth > 0 && ranges.size() > 1) {
            // Only a paragraph that was really split is trimmed; a single line keeps its outer
            // spaces. The first line keeps its leading spaces, so an indent survives.
            b = trimEnd(a, b);
            if (a != 0)
                while (a < b && para[a] == U' ') ++a;
        }
        raw.push_back(piecesOf(a, b));
    }
    // Display order: runs of one direction; right-to-left runs show their pieces in reverse (a
    // number inside them stays left to right on its own), and a right-to-left paragraph shows its
    // runs from the right.
    std::vector<Line> lines;
    for (auto& pieces : raw) {
        struct Run {
            bool rtl;
            std::vector<Segment> segs;
        };
        std::vector<Run> runs;
        for (auto& p : pieces) {
            if (runs.empty() || runs.back().rtl != p.seg.rtl) runs.push_back({p.seg.rtl, {}});
            runs.back().segs.push_back(p.seg);
        }
        // Take an Arabic word A, the number 25 and an Arabic word B, then "abc", in a
        // right-to-left paragraph. The runs are {A, 25, B} and {abc}; the first turns into {B, 25,
        // A}, then the runs swap, and the line is drawn as abc, B, 25, A.
        for (auto& r : runs)
            if (r.rtl) std::reverse(r.segs.begin(), r.segs.end());
        if (*rtl) std::reverse(runs.begin(), runs.end());
        Line line;
        for (auto& r : runs)
            for (auto& sgm : r.segs) line.segs.push_back(sgm);
        lines.push_back(std::move(line));
    }
    if (lines.empty()) lines.push_back({});
    return lines;
}

struct LineMetrics {
    int ascent = 0, descent = 0, skip = 0;
};
// Taken from the Latin font whatever the text holds, so all lines share one height and baseline.
// SDL_ttf gives the descent as a negative number, hence the sign. Without the font all three stay
// zero.
LineMetrics Metrics(const TextStyle& st) {
    LineMetrics m;
    TTF_Font* f = FontFor(Script::Latin, st);
    if (f) {
        m.ascent = TTF_FontAscent(f);
        m.descent = -TTF_FontDescent(f);
        m.skip = TTF_FontLineSkip(f);
    }
    return m;
}

// widths[i] belongs to lines[i], and each Segment::attr is an index into attrs. Sizes are in
// pixels, without outline padding.
struct Laid {
    std::vector<Attr> attrs;
    std::vector<Line> lines;
    std::vector<int> widths;
    int width = 0, height = 0, lineH = 0;
    bool rtl = false;
};

Laid DoLayout(std::string_view utf8, const TextStyle& st) {
    Laid out;
    std::u32string all = Decode(utf8);
    std::vector<int> attrOf;
    if (st.rich) all = ParseMarkup(all, attrOf, out.attrs);
    else {
        // Plain text also needs entry 0, because every segment's attr is looked up in attrs.
        out.attrs.assign(1, Attr{});
        attrOf.assign(all.size(), 0);
    }
    std::size_t start = 0;
    bool rtlSet = false;
    // The test includes the end of the text, so a trailing newline yields one more empty line:
    // "a\n" gives two lines, and empty text gives one.
    while (start <= all.size()) {
        std::size_t nl = all.find(U'\n', start);
        std::u32string para = all.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start);
        std::vector<int> paraAttr(attrOf.begin() + static_cast<long>(start), attrOf.begin() + static_cast<long>(start + para.size()));
        // Drops the carriage return of a CRLF line end, which would otherwise be measured and
        // drawn as a character.
        if (!para.empty() && para.back() == U'\r') para.pop_back();
        bool rtl = false;
        auto ls = Lines(para, paraAttr, st, &rtl);
        // The first paragraph's direction stands for the whole text; each paragraph is still
        // ordered by its own.
        if (!rtlSet) {
            out.rtl = rtl;
            rtlSet = true;
        }
        for (auto& l : ls) {
            out.lines.push_back(std::move(l));
        }
        if (nl == std::u32string::npos) break;
        start = nl + 1;
    }
    LineMetrics m = Metrics(st);
    // Rounded to the nearest pixel: a skip of 27 at spacing 1.2 is 32.4 and gives 32. The minimum
    // of 1 keeps lines advancing if the font is missing.
    out.lineH = std::max(1, static_cast<int>(m.skip * st.lineSpacing + 0.5f));
    for (auto& l : out.lines) {
        int w = 0;
        for (auto& s : l.segs) w += SegWidth(s, st);
        out.widths.push_back(w);
        out.width = std::max(out.width, w);
    }
    // Spacing applies only between lines, and the last one takes its natural height. Three lines
    // with lineH 32, skip 27 and ascent plus descent 27 come to 64 + 27 = 91.
    out.height = out.lines.empty() ? 0 : out.lineH * (int(out.lines.size()) - 1) + std::max(m.skip, m.ascent + m.descent);
    return out;
}
}  // namespace

// Threads are not told of the change; each one notices the new generation when it next breaks
// lines. Setting the locale already in force returns early and keeps their iterators.
void SetLineBreakLocale(const std::string& icuLocale) {
    std::lock_guard<std::mutex> g(BL().lock);
    if (BL().locale == icuLocale) return;
    BL().locale = icuLocale.empty() ? "en" : icuLocale;
    ++BL().generation;
}

// Returns a copy, as a reference would be read after the lock is released.
std::string LineBreakLocale() {
    std::lock_guard<std::mutex> g(BL().lock);
    return BL().locale;
}

std::vector<std::string> LineBreakPieces(std::string_view utf8) {
    std::u32string para = Decode(utf8);
    std::vector<bool> can = BreakPositions(para);
    std::vector<std::string> out;
    std::size_t start = 0;
    // The entry at para.size() is true, so the last piece is always closed; joined together, the
    // pieces give the decoded text. Empty text gives no pieces.
    for (std::size_t i = 1; i <= para.size(); ++i)
        if (can[i]) {
            out.push_back(Encode(para.substr(start, i - start)));
            start = i;
        }
    return out;
}

std::vector<std::string> WrappedLines(std::string_view utf8, const TextStyle& style) {
    std::vector<std::string> out;
    for (const Line& l : DoLayout(utf8, style).lines) {
        std::u32string text;
        // Segments are joined in display order, so a right-to-left line does not come back in the
        // order it was typed.
        for (const Segment& sgm : l.segs) text += sgm.text;
        out.push_back(Encode(text));
    }
    return out;
}

namespace Fonts {
void SetDirectory(std::string dir) {
    // Cached fonts may come from the old folder. Clearing them also drops the recorded failures,
    // so the new folder is searched for each face.
    ClearCache();
    FS().dir = std::move(dir);
    FS().missingLogged.clear();
}
const std::string& Directory() { return FS().dir; }

TTF_Font* Get(FontFace face, int px) {
    if (!EnsureTTF()) return nullptr;
    // Clamped before the key is made, so sizes 2 and 4 share one font.
    px = std::clamp(px, 4, 512);
    auto key = std::make_pair(static_cast<int>(face), px);
    auto& s = FS();
    if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
    TTF_Font* f = nullptr;
    if (!s.dir.empty()) f = TTF_OpenFont((s.dir + "/" + FileOf(face)).c_str(), px);
    if (!f) f = TTF_OpenFont(SystemPathOf(face), px);
    if (!f) {
        // insert reports success only the first time, so a missing face is logged once however
        // many sizes are asked for.
        if (s.missingLogged.insert(static_cast<int>(face)).second)
            LogError(std::string("[Fonts] missing font ") + FileOf(face) + " in " + (s.dir.empty() ? "(no dir)" : s.dir));
        s.cache[key] = nullptr;
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    s.cache[key] = f;
    return f;
}

// A face found only at its system path counts as present too.
bool AllPresent() {
    for (FontFace f : {FontFace::Sans, FontFace::SansBold, FontFace::Arabic, FontFace::ArabicBold, FontFace::Cjk})
        if (!Get(f, 16)) return false;
    return true;
}

// Every pointer handed out by Get is dead after this, so no caller may keep one across it.
void ClearCache() {
    for (auto& [k, f] : FS().cache)
        if (f) TTF_CloseFont(f);
    FS().cache.clear();
}
}  // namespace Fonts

std::string StripMarkup(std::string_view utf8) {
    std::vector<int> attrOf;
    std::vector<Attr> attrs;
    return Encode(ParseMarkup(Decode(utf8), attrOf, attrs));
}

// Covers only the first line, its segments listed from left to right as they would be drawn.
std::vector<std::string> DisplayRuns(std::string_view utf8) {
    TextStyle st;
    st.pixelSize = 32;
    Laid l = DoLayout(utf8, st);
    std::vector<std::string> out;
    if (!l.lines.empty())
        for (auto& sgm : l.lines[0].segs) out.push_back(Encode(sgm.text));
    return out;
}

// Every size is a font object of its own: the cache is kept bounded, trimmed only between layouts
// (while one runs it holds font pointers).
void TrimFontCache() {
    // Empties the whole cache instead of choosing entries to drop; fonts still in use are opened
    // again by the next Get.
    if (FS().cache.size() > 64) Fonts::ClearCache();
}

// Either output pointer may be null. The outline is not counted, while LayoutText adds its padding
// to the size it returns.
void MeasureText(std::string_view utf8, const TextStyle& st, int* w, int* h) {
    TrimFontCache();
    Laid l = DoLayout(utf8, st);
    if (w) *w = l.width;
    if (h) *h = l.height;
}

namespace {
double g_textSeconds = 0;
std::uint64_t g_textLayouts = 0;
// Adds its time in the destructor, so the early returns of LayoutText are counted as well.
struct TextTimer {
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    ~TextTimer() { g_textSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); }
};
}  // namespace
double TextLayoutSeconds() { return g_textSeconds; }
void ResetTextLayoutSeconds() { g_textSeconds = 0; }
std::uint64_t TextLayoutCount() { return g_textLayouts; }

TextLayoutResult LayoutText(std::string_view utf8, const TextStyle& st) {
    TrimFontCache();
    TextTimer timer;
    ++g_textLayouts;
    TextLayoutResult res;
    if (utf8.empty()) return res;
    Laid l = DoLayout(utf8, st);
    res.rtl = l.rtl;
    // Text made only of line breaks has no width: the caller gets the direction but no texture.
    if (l.width <= 0 || l.height <= 0) return res;
    LineMetrics m = Metrics(st);
    // Room for the outline on all four sides: an outline of 2 turns 100 by 30 into 104 by 34.
    int pad = std::max(0, st.outline);
    int W = l.width + 2 * pad, H = l.height + 2 * pad;
    // Transparent white under the glyphs: blending leaves no dark fringe.
    res.baked = st.rich;
    // Plain text is drawn white, while rich text carries its colours in the pixels, which
    // res.baked tells the caller. A link's colour wins over a colour tag around or inside it.
    auto colourOf = [&](const Segment& sg) -> SDL_Color {
        std::uint32_t c = 0xFFFFFFFF;
        if (st.rich) {
            const Attr& a = l.attrs[static_cast<std::size_t>(sg.attr)];
            c = !a.link.empty() ? st.linkColor : a.hasColor ? a.color : st.baseColor;
        }
        return {static_cast<Uint8>((c >> 16) & 255), static_cast<Uint8>((c >> 8) & 255), static_cast<Uint8>(c & 255),
                static_cast<Uint8>(c >> 24)};
    };
    // Runs once for the fill and, if there is an outline, once more for that. Both surfaces have
    // the same size and the same positions, so the two textures line up when drawn over each
    // other.
    auto render = [&](int outline) -> TexturePtr {
        SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!dst) return nullptr;
        SDL_FillRect(dst, nullptr, SDL_MapRGBA(dst->format, 255, 255, 255, 0));
        int y = pad;
        for (std::size_t li = 0; li < l.lines.size(); ++li) {
            int lw = l.widths[li];
            int x = pad;
            int align = st.align;
            // 1 centres and 2 aligns right; any other value means left. In a text 200 wide, a line
            // of 120 moves by 40 or by 80.
            if (align == 1) x += (l.width - lw) / 2;
            else if (align == 2) x += l.width - lw;
            for (auto& seg : l.lines[li].segs) {
                TTF_Font* f = FontFor(seg.script, st);
                if (!f || seg.text.empty()) continue;
                Prepare(f, seg.script, seg.number);
                std::string txt = Encode(seg.text);
                int sw = 0, sh = 0;
                // Measured before the outline is set, so x advances equally in both passes.
                TTF_SizeUTF8(f, txt.c_str(), &sw, &sh);
                if (outline > 0) TTF_SetFontOutline(f, outline);
                SDL_Color col = outline > 0 ? SDL_Color{255, 255, 255, 255} : colourOf(seg);
                SDL_Surface* s = TTF_RenderUTF8_Blended(f, txt.c_str(), col);
                // The outline is a setting on the cached font; left in place, it would widen later
                // measurements.
                if (outline > 0) TTF_SetFontOutline(f, 0);
                if (s) {
                    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
                    // Puts every font on the Latin baseline: with m.ascent 34 and a font ascent of
                    // 28, the segment starts 6 pixels lower.
                    int base = y + m.ascent - TTF_FontAscent(f);
                    // An outlined surface is larger by the outline on each side, so it starts that
                    // much further up and left.
                    SDL_Rect d{x - outline, base - outline, s->w, s->h};
                    SDL_BlitSurface(s, nullptr, dst, &d);
                    SDL_FreeSurface(s);
                }
                const Attr& a = l.attrs[static_cast<std::size_t>(seg.attr)];
                // Recorded in the fill pass only, or each link would be listed twice. A link
                // spread over several segments or lines gets one rectangle for each, in texture
                // pixels.
                if (!a.link.empty() && outline == 0) {
                    if (st.underlineLinks) {
                        // At 36 pixels the line is 2 thick and starts 3 below the baseline; the
                        // minimum of 1 keeps it visible at small sizes.
                        int thick = std::max(1, st.pixelSize / 18);
                        SDL_Rect u{x, y + m.ascent + std::max(1, st.pixelSize / 10), sw, thick};
                        SDL_FillRect(dst, &u, SDL_MapRGBA(dst->format, col.r, col.g, col.b, col.a));
                    }
                    res.links.push_back({a.link, x, y, sw, l.lineH});
                }
                x += sw;
            }
            y += l.lineH;
        }
        auto t = Texture::FromSurface(dst, false);
        SDL_FreeSurface(dst);
        return t;
    };
    res.texture = render(0);
    if (st.outline > 0) res.outlineTexture = render(st.outline);
    res.width = W;
    res.height = H;
    // How far the text itself lies from the texture's left and top edges, so a caller can place it
    // without counting the outline.
    res.outlineOffset = pad;
    return res;
}

}  // namespace Quorvel::Engine
