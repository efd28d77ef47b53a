/*
 * Turns palette text, either a GIMP palette or plain lines of hex or R G B colours, into a list of
 * named colours, and converts the names to and from a JSON array. The file loader checks the kind
 * and size of the file, reads its bytes and hands them to the text parser, which works line by
 * line and gives up at the first line it cannot use. Failures go through one helper that fills the
 * caller's message and problem code, the code by way of a per-thread pointer.
 */
#include "print/PaletteFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace Quorvel::Print {

namespace {

// Both entry points set this before they can call Fail, since a pointer left from an earlier call
// may have outlived its target. A new entry point must do the same.
thread_local PaletteProblem* g_problem = nullptr;  // the caller's, for the parse under way

// Either output may be null and is then skipped. The callers here ignore the result and return
// nullopt themselves.
bool Fail(std::string* error, std::string why, PaletteProblem kind) {
    if (error) *error = std::move(why);
    if (g_problem) *g_problem = kind;
    return false;
}

// Also takes the '\r' off lines that end in CRLF. The casts matter because isspace is undefined
// for negative char values, which UTF-8 bytes can be.
std::string Trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// Shown in a message: printable and short.
std::string Shown(std::string_view s) {
    std::string out;
    // Control bytes become '?', while bytes from 0x80 up pass through so that UTF-8 names stay
    // legible.
    for (char c : s.substr(0, 40)) out += (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) ? c : '?';
    if (s.size() > 40) out += "...";
    return out;
}

// Allowing just 3 or 6 digits keeps the later stoul within range.
bool IsHex(std::string_view s) {
    if (s.size() != 3 && s.size() != 6) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// "#" and hex digits up to the first space.
bool LooksHex(const std::string& line) {
    const std::size_t end = line.find_first_of(" \t");
    // The line must start with '#'. For "# Reds" the space is at 1, so the word is empty and the
    // line stays a comment.
    const std::string first = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    return !first.empty() && std::all_of(first.begin(), first.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// "#RRGGBB", "RRGGBB", "#RGB" or "RGB".
std::optional<PaletteColour> ParseHex(std::string_view token) {
    if (!token.empty() && token[0] == '#') token.remove_prefix(1);
    if (!IsHex(token)) return std::nullopt;
    std::string six(token);
    // Doubles each digit: "f80" becomes "ff8800".
    if (six.size() == 3) six = {six[0], six[0], six[1], six[1], six[2], six[2]};
    const unsigned long v = std::stoul(six, nullptr, 16);
    PaletteColour c;
    // The narrowing casts keep the low byte: 0xFF8800 >> 8 is 0xFF88, which leaves 0x88 (136) for
    // green.
    c.r = static_cast<std::uint8_t>(v >> 16), c.g = static_cast<std::uint8_t>(v >> 8), c.b = static_cast<std::uint8_t>(v);
    return c;
}

// Three digits at most, so stoi cannot overflow. "007" gives 7; "256", "-1" and "" give nullopt.
std::optional<int> Channel(const std::string& t) {
    if (t.empty() || t.size() > 3) return std::nullopt;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    int v = std::stoi(t);
    if (v > 255) return std::nullopt;
    return v;
}

}  // namespace

const char* PaletteProblemKey(PaletteProblem problem) {
    switch (problem) {
        case PaletteProblem::NoColours: return "PALETTE_NO_COLOURS";
        case PaletteProblem::TooMany: return "PALETTE_TOO_MANY";
        case PaletteProblem::BadLine: return "PALETTE_BAD_LINE";
        case PaletteProblem::TooLarge: return "PALETTE_TOO_LARGE";
        case PaletteProblem::Unreadable: return "PALETTE_UNREADABLE";
        case PaletteProblem::None: break;
    }
    return "PALETTE_UNREADABLE";
}

// On success the problem is None and the error text is left as it was.
std::optional<Palette> ParsePalette(std::string_view text, std::string* error, PaletteProblem* problem) {
    g_problem = problem;
    if (problem) *problem = PaletteProblem::None;
    if (text.size() > kMaxPaletteFileBytes) {
        Fail(error, "The palette file is larger than 1 MB.", PaletteProblem::TooLarge);
        return std::nullopt;
    }
    // A UTF-8 byte order mark would otherwise stick to the first line and hide the GIMP header or
    // spoil the first colour.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    if (text.find('\0') != std::string_view::npos) {
        Fail(error, "The palette file is not a text file.", PaletteProblem::Unreadable);
        return std::nullopt;
    }
    Palette pal;
    std::size_t lineNo = 0, pos = 0;
    bool gimp = false;
    // With <=, empty text or a final newline gives one last empty line, which is skipped; pos then
    // passes the end and the loop stops.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (lineNo == 1 && line == "GIMP Palette") {
            gimp = true;
            continue;
        }
        if (line.empty() || line[0] == ';' || line.rfind("//", 0) == 0) continue;
        // A comment, unless it is meant as a hex colour ("#ff8800"; "#ff880" is a bad one).
        if (line[0] == '#' && !LooksHex(line)) continue;
        // Header lines are recognised in GIMP files alone; in a plain list "Name:" is a bad line.
        if (gimp && (line.rfind("Name:", 0) == 0 || line.rfind("Columns:", 0) == 0)) {
            if (line.rfind("Name:", 0) == 0) pal.name = Trim(line.substr(5));
            continue;
        }
        // The first three words and what follows them (the name).
        std::vector<std::string> words;
        std::size_t at = 0;
        // End offsets into the line, so the name can be cut out with its inner spacing intact.
        std::vector<std::size_t> ends;
        while (words.size() < 3) {
            std::size_t b = line.find_first_not_of(" \t", at);
            if (b == std::string::npos) break;
            std::size_t e = line.find_first_of(" \t", b);
            if (e == std::string::npos) e = line.size();
            words.push_back(line.substr(b, e - b));
            ends.push_back(e);
            at = e;
        }
        std::optional<PaletteColour> colour;
        std::size_t nameFrom = line.size();
        // Tried before hex, because "100 200 30" would otherwise read as the hex colour "100" with
        // the name "200 30".
        const bool rgb = words.size() == 3 && Channel(words[0]) && Channel(words[1]) && Channel(words[2]);
        if (rgb) {
            colour = PaletteColour{static_cast<std::uint8_t>(*Channel(words[0])),
                                   static_cast<std::uint8_t>(*Channel(words[1])),
                                   static_cast<std::uint8_t>(*Channel(words[2])), ""};
            nameFrom = ends[2];
        } else if (!gimp && !words.empty()) {
            colour = ParseHex(words[0]);
            nameFrom = ends[0];
        }
        if (!colour) {
            Fail(error, "Line " + std::to_string(lineNo) + " of the palette file is not a colour: \"" + Shown(line) +
                            "\" (use #RRGGBB, or R G B from 0 to 255).",
                 PaletteProblem::BadLine);
            return std::nullopt;
        }
        colour->name = Trim(std::string_view(line).substr(nameFrom));
        pal.colours.push_back(std::move(*colour));
        // Too many colours refuses the whole palette instead of cutting it short.
        if (pal.colours.size() > kMaxPaletteColours) {
            // Counted to the end for the message.
            std::size_t count = pal.colours.size();
            for (std::size_t p = pos; p < text.size();) {
                std::size_t e = text.find('\n', p);
                if (e == std::string_view::npos) e = text.size();
                std::string l = Trim(text.substr(p, e - p));
                if (!l.empty() && l[0] != ';' && (l[0] != '#' || LooksHex(l)))
                    ++count;
                p = e + 1;
            }
            Fail(error, "The palette file has " + std::to_string(count) + " colours; at most " +
                            std::to_string(kMaxPaletteColours) + " can be used.",
                 PaletteProblem::TooMany);
            return std::nullopt;
        }
    }
    if (pal.colours.empty()) {
        Fail(error, "The palette file has no colours.", PaletteProblem::NoColours);
        return std::nullopt;
    }
    return pal;
}

std::optional<Palette> LoadPaletteFile(const std::string& path, std::string* error, PaletteProblem* problem) {
    g_problem = problem;
    if (problem) *problem = PaletteProblem::None;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Fail(error, "The palette file " + path + " cannot be read.", PaletteProblem::Unreadable);
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        Fail(error, "The palette file " + path + " cannot be read.", PaletteProblem::Unreadable);
        return std::nullopt;
    }
    // Checked before reading, so an oversized file is not loaded into memory. The parser repeats
    // the test for text passed to it directly.
    if (size > kMaxPaletteFileBytes) {
        Fail(error, "The palette file is larger than 1 MB.", PaletteProblem::TooLarge);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The buffer iterators leave the stream's state alone, so a failed open still shows here and
    // is not reported as a palette without colours.
    if (!in.good() && !in.eof()) {
        Fail(error, "The palette file " + path + " cannot be read.", PaletteProblem::Unreadable);
        return std::nullopt;
    }
    return ParsePalette(text, error, problem);
}

std::string PaletteNamesJson(const Palette& palette) {
    nlohmann::json j = nlohmann::json::array();
    for (const auto& c : palette.colours) j.push_back(c.name);
    // Names are raw bytes from the file; by default dump throws on invalid UTF-8, whereas this
    // handler puts in a replacement character.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Malformed JSON or a value that is not an array gives an empty list, the same as an empty array.
std::vector<std::string> ReadPaletteNames(std::string_view json) {
    std::vector<std::string> out;
    try {
        auto j = nlohmann::json::parse(json);
        if (!j.is_array()) return {};
        // A non-string entry becomes an empty name, so later names keep their positions.
        for (const auto& v : j) out.push_back(v.is_string() ? v.get<std::string>() : std::string());
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

}  // namespace Quorvel::Print
