/*
 * Builds a picture from a JSON recipe as SVG text on a canvas of 1000 by 1000 units. ComposeSvg
 * seeds one Rng and picks a composer by "kind"; the composers append shapes in paint order, so
 * later shapes cover earlier ones. Motif drawings are read from the art folders, stripped of their
 * root element and placed by a transform, while the mosaic rasterises its motif and samples it.
 * The Rng travels by reference, so adding or removing a draw changes the random choices after it.
 * ComposeSubjectSvg gives just the subject's shape from the same recipe.
 */
#include "Compose.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <regex>

#include "Level.h"
#include "Raster.h"

namespace Quorvel::LevelBuilder {
namespace fs = std::filesystem;
using Json::Json;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Recipe positions are fractions of this size: an x of 0.5 becomes 500. Several drawings below
// write 500, 1000 or 1010 as plain numbers, so changing this constant alone would not rescale
// them.
constexpr double kCanvas = 1000.0;
// Drawn outlines match the width of the line art the pipeline draws (4 px at 2048).
constexpr double kInkWidth = 2.0;

// A small deterministic generator: the same seed gives the same picture on every machine.
class Rng {
public:
    // The added constant gives seed 0 a non-zero state. The shifts and xors in Bits() turn zero
    // into zero, so a zero state would repeat one value for ever.
    explicit Rng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // The multiplied value is returned but not stored, so the state itself moves by shifts and
    // xors alone.
    std::uint64_t Bits() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1Dull;
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
    // runs from 0 up to but not including 1.
    double Unit() { return (Bits() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double a, double b) { return a + (b - a) * Unit(); }
    // Gives 0 to n - 1, or 0 when n is zero or less. The second case takes no draw, so the state
    // stays as it was.
    int Int(int n) { return n <= 0 ? 0 : static_cast<int>(Bits() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t s_;
};

// At most two decimals, without trailing zeros: 12.50 gives "12.5", and 100.00 gives "100" because
// the loop stops at the point. A tiny negative such as -0.001 prints as "-0.00", is cut to "-0"
// and ends as "0".
std::string F(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

struct Pt {
    double x, y;
};

// Gives "x,y x,y" for a points attribute. The final pop_back drops the space after the last pair,
// and an empty list gives an empty string.
std::string Points(const std::vector<Pt>& pts) {
    std::string s;
    for (const auto& p : pts) s += F(p.x) + "," + F(p.y) + " ";
    if (!s.empty()) s.pop_back();
    return s;
}

// Starts with a space so it can be pasted straight after another attribute; the `extra` argument
// of Circle and Polygon expects text in this form.
std::string InkStroke(double width = kInkWidth) {
    return std::string(" stroke=\"") + kInkHex + "\" stroke-width=\"" + F(width) + "\" stroke-linejoin=\"round\"";
}

// ---------------------------------------------------------------------------------------------
// Recipe fields

double Num(const Json& j, const char* key, double fallback) {
    // An absent field falls back silently, but one of the wrong type throws: a quoted "0.5" is an
    // error and does not quietly become the default.
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) throw BuildError(std::string("recipe field \"") + key + "\" must be a number");
    return it->get<double>();
}

std::string Str(const Json& j, const char* key, const std::string& fallback = "") {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_string()) throw BuildError(std::string("recipe field \"") + key + "\" must be a string");
    return it->get<std::string>();
}

// Returns the text unchanged, so a call can wrap a value inside an expression. Exactly three or
// six hex digits pass, which HexRgb relies on, and no quote can get into the attribute the colour
// is pasted in.
std::string CheckColour(const std::string& c) {
    static const std::regex re("#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})");
    if (!std::regex_match(c, re)) throw BuildError("\"" + c + "\" is not a colour (#RRGGBB)");
    return c;
}

// The fallback goes through the same check, so a mistyped default in the code throws when it is
// first used.
std::string Colour(const Json& j, const char* key, const std::string& fallback) {
    return CheckColour(Str(j, key, fallback));
}

// An empty list in the recipe throws. Callers depend on at least one colour, as they read cols[0]
// and index with `i % cols.size()`.
std::vector<std::string> Colours(const Json& j, const char* key, std::vector<std::string> fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_array() || it->empty())
        throw BuildError(std::string("recipe field \"") + key + "\" must be a list of colours");
    std::vector<std::string> out;
    for (const auto& c : *it) {
        if (!c.is_string()) throw BuildError(std::string("recipe field \"") + key + "\" must be a list of colours");
        out.push_back(CheckColour(c.get<std::string>()));
    }
    return out;
}

// Returns a reference into `j` or to one shared empty object, so `j` must outlive the result. An
// absent field and a written {} look the same to callers, which test empty().
const Json& Obj(const Json& j, const char* key) {
    static const Json empty = Json::object();
    auto it = j.find(key);
    if (it == j.end()) return empty;
    if (!it->is_object()) throw BuildError(std::string("recipe field \"") + key + "\" must be an object");
    return *it;
}

// ---------------------------------------------------------------------------------------------
// Emoji

struct Emoji {
    std::string inner;  // the drawing without its <svg> element
    std::string namespaces;  // the prefixes the drawing's root declared, for its elements
    // These values stay in force when the root element gives neither a viewBox nor both a width
    // and a height.
    double vbX = 0, vbY = 0, vbW = 36, vbH = 36;
};

// Icon sets of the Iconify JSON format: one document of SVG bodies, parsed once per build.
const Json& IconSet(const fs::path& file) {
    static std::mutex mutex;
    static std::map<std::string, Json> sets;
    // Held through the whole parse, so threads that ask for the same set wait for the first one
    // and do not parse it again.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = sets.find(file.string());
    if (it != sets.end()) return it->second;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw BuildError("icon set " + file.string() + " not found");
    Json j;
    try {
        j = Json::parse(ReadFileText(file));
    } catch (const Json::exception& e) {
        throw BuildError(file.string() + " is not an icon set: " + e.what());
    }
    // Callers use the reference after the lock is released. That works because std::map does not
    // move its elements on later inserts, and nothing here erases or alters them. A set that
    // failed to load is not stored, so the next call tries again.
    return sets.emplace(file.string(), std::move(j)).first->second;
}

std::string IconSvg(const fs::path& file, const std::string& name) {
    const Json& set = IconSet(file);
    const Json& icons = set.contains("icons") ? set["icons"] : Json::object();
    std::string key = name;
    // An alias names its parent icon (no transforms are used by the sets we take).
    for (int hop = 0; hop < 4 && !icons.contains(key); ++hop) {
        // The loop follows at most four aliases, so two that name each other cannot keep it
        // running. A name that is neither icon nor alias leaves at once and fails below.
        auto al = set.find("aliases");
        if (al == set.end() || !al->contains(key)) break;
        key = (*al)[key].value("parent", "");
    }
    auto it = icons.find(key);
    if (it == icons.end() || !it->contains("body")) throw BuildError("icon " + name + " not found in " + file.string());
    // The icon's own size wins, then the size given for the whole set, then 16.
    const double w = it->value("width", set.value("width", 16.0)), h = it->value("height", set.value("height", 16.0));
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + F(w) + " " + F(h) + "\">" +
           (*it)["body"].get<std::string>() + "</svg>";
}

// A motif's name: a Twemoji code point ("1f98a"), or "<set>:<name>" for the other art sources
// unpacked below the art folder: "fluent:fox", "noto:fox", "openmoji:1F98A",
// "clipart:animals/cat.svg" (a file of the openclipart collection).
std::string MotifSvgText(const ComposeContext& ctx, const std::string& code) {
    // The text before the first colon names the set; a code without a colon is a file in emojiDir.
    const auto colon = code.find(':');
    if (colon == std::string::npos) {
        if (!IsValidId(code)) throw BuildError("emoji \"" + code + "\" is not a valid name");
        fs::path file = ctx.emojiDir / (code + ".svg");
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) throw BuildError("emoji " + code + " not found in " + ctx.emojiDir.string());
        return ReadFileText(file);
    }
    const std::string set = code.substr(0, colon), name = code.substr(colon + 1);
    // Only segments after the first may hold dots, so a clipart file needs its folder:
    // "animals/cat.svg" passes and "cat.svg" does not. The pattern alone would accept "a/../b",
    // which is why ".." is tested separately.
    static const std::regex safe("[A-Za-z0-9_-]+(/[A-Za-z0-9_.-]+)*");
    if (!std::regex_match(name, safe) || name.find("..") != std::string::npos)
        throw BuildError("motif \"" + code + "\" is not a valid name");
    if (ctx.artDir.empty()) throw BuildError("motif " + code + " needs the art folder (--art-dir)");
    // Each of these sets is one JSON document, so `name` is a key in it and no file name.
    if (set == "fluent" || set == "noto") return IconSvg(ctx.artDir / set / "icons.json", name);
    fs::path file;
    if (set == "openmoji") file = ctx.artDir / "openmoji" / "color" / "svg" / (name + ".svg");
    else if (set == "clipart") file = ctx.artDir / "openclipart" / name;
    else throw BuildError("motif " + code + " names an unknown art set \"" + set + "\"");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw BuildError("motif " + code + " not found (" + file.string() + ")");
    return ReadFileText(file);
}

// `copy` must be different for each drawing that goes into one SVG, since the prefix of its
// element ids is made from it.
Emoji LoadEmoji(const ComposeContext& ctx, const std::string& code, int copy) {
    std::string text = MotifSvgText(ctx, code);
    // Starting at "<svg" skips an XML declaration before the root. The search for "</svg>" runs
    // from the end, so a nested svg element stays whole inside the drawing.
    std::size_t open = text.find("<svg");
    std::size_t openEnd = open == std::string::npos ? open : text.find('>', open);
    std::size_t close = text.rfind("</svg>");
    if (openEnd == std::string::npos || close == std::string::npos || close < openEnd)
        throw BuildError("emoji " + code + " is not an SVG drawing");
    Emoji e;
    std::string head = text.substr(open, openEnd - open);
    static const std::regex vb("viewBox=\"([-0-9.]+)[ ,]+([-0-9.]+)[ ,]+([-0-9.]+)[ ,]+([-0-9.]+)\"");
    std::smatch m;
    // The leading whitespace keeps "stroke-width" from matching, and the trailing letters drop a
    // unit: width="64px" reads as 64.
    static const std::regex width("\\swidth=\"([0-9.]+)[a-z]*\""), height("\\sheight=\"([0-9.]+)[a-z]*\"");
    std::smatch mw, mh;
    if (std::regex_search(head, m, vb)) {
        e.vbX = std::stod(m[1]), e.vbY = std::stod(m[2]), e.vbW = std::stod(m[3]), e.vbH = std::stod(m[4]);
    } else if (std::regex_search(head, mw, width) && std::regex_search(head, mh, height)) {
        // Drawings without a viewBox measure in user units from the origin.
        e.vbW = std::stod(mw[1]), e.vbH = std::stod(mh[1]);
    }
    if (e.vbW <= 0 || e.vbH <= 0) throw BuildError("emoji " + code + " has an empty drawing area");
    e.inner = text.substr(openEnd + 1, close - openEnd - 1);
    // Editors' elements (metadata, named views) need the prefixes the root element declared.
    static const std::regex ns("xmlns:[A-Za-z0-9_-]+=\"[^\"]*\"");
    // Whoever wraps the drawing must declare these again: PlaceEmoji puts them on its <g> and
    // ComposeMosaic on its own root.
    for (auto it = std::sregex_iterator(head.begin(), head.end(), ns); it != std::sregex_iterator(); ++it)
        e.namespaces += " " + it->str();
    // Several copies of one emoji in a picture must not share element ids.
    if (e.inner.find("id=") != std::string::npos) {
        // For copy 1 the id "a" becomes "e1_a". The id itself, url(#a) and href="#a" have to
        // change together, or gradients and <use> elements would point at nothing.
        std::string p = "e" + std::to_string(copy) + "_";
        static const std::regex id("id=\"([^\"]+)\"");
        static const std::regex ref("url\\(#([^)]+)\\)");
        static const std::regex href("href=\"#([^\"]+)\"");
        e.inner = std::regex_replace(e.inner, id, "id=\"" + p + "$1\"");
        e.inner = std::regex_replace(e.inner, ref, "url(#" + p + "$1)");
        e.inner = std::regex_replace(e.inner, href, "href=\"#" + p + "$1\"");
    }
    return e;
}

// The emoji centred on (cx, cy) in a box of `size`, turned by `rotate` degrees, mirrored on `flip`.
std::string PlaceEmoji(const Emoji& e, double cx, double cy, double size, double rotate, bool flip) {
    // The longer side of the drawing fills `size` and the shorter one keeps its proportion. A 36
    // by 36 drawing at size 720 is scaled by 20.
    const double s = size / std::max(e.vbW, e.vbH);
    // SVG applies a transform list from right to left: the middle of the view box moves to the
    // origin, is scaled there, then turned, and last carried to (cx, cy). Another order would
    // swing or shift the drawing off its place. A flip is a negative x scale, which mirrors about
    // that same middle.
    std::string g = "<g" + e.namespaces + " transform=\"translate(" + F(cx) + " " + F(cy) + ")";
    if (rotate != 0) g += " rotate(" + F(rotate) + ")";
    g += " scale(" + F(flip ? -s : s) + " " + F(s) + ") translate(" + F(-e.vbX - e.vbW / 2) + " " +
         F(-e.vbY - e.vbH / 2) + ")\">";
    return g + e.inner + "</g>";
}

// ---------------------------------------------------------------------------------------------
// Backdrops

std::string Rect(double x, double y, double w, double h, const std::string& fill) {
    return "<rect x=\"" + F(x) + "\" y=\"" + F(y) + "\" width=\"" + F(w) + "\" height=\"" + F(h) + "\" fill=\"" + fill +
           "\"/>";
}

std::string Circle(double cx, double cy, double r, const std::string& fill, const std::string& extra = "") {
    return "<circle cx=\"" + F(cx) + "\" cy=\"" + F(cy) + "\" r=\"" + F(r) + "\" fill=\"" + fill + "\"" + extra + "/>";
}

std::string Polygon(const std::vector<Pt>& pts, const std::string& fill, const std::string& extra = "") {
    return "<polygon points=\"" + Points(pts) + "\" fill=\"" + fill + "\"" + extra + "/>";
}

std::string Rays(const Json& b) {
    auto cols = Colours(b, "colors", {"#FFF3C4", "#FFE29A"});
    // At least four wedges. Each is a triangle with a flat outer edge, and with four of them that
    // edge lies 1600·cos 45° = 1131 from the centre, still past the corners, which are 707 away
    // from the middle of the canvas.
    int count = std::max(4, static_cast<int>(Num(b, "count", 16)));
    double cx = Num(b, "cx", 0.5) * kCanvas, cy = Num(b, "cy", 0.5) * kCanvas, rot = Num(b, "rotate", 0);
    std::string s;
    for (int i = 0; i < count; ++i) {
        double a0 = (rot + i * 360.0 / count) * kPi / 180, a1 = (rot + (i + 1) * 360.0 / count) * kPi / 180;
        s += Polygon({{cx, cy}, {cx + 1600 * std::cos(a0), cy + 1600 * std::sin(a0)}, {cx + 1600 * std::cos(a1), cy + 1600 * std::sin(a1)}},
                     cols[i % cols.size()]);
    }
    // A hub where the rays meet, or their borders would run together into a knot of line art.
    return s + Circle(cx, cy, std::max(20.0, Num(b, "hub", 46)), Colour(b, "hubColor", "#FFFFFF"));
}

std::string Rings(const Json& b) {
    auto cols = Colours(b, "colors", {"#E3F2FD", "#BBDEFB"});
    // The floor of 20 also bounds the work: 1450 / 20 rounds up to 73 circles at most.
    double step = std::max(20.0, Num(b, "step", 70));
    double cx = Num(b, "cx", 0.5) * kCanvas, cy = Num(b, "cy", 0.5) * kCanvas;
    std::string s = Rect(0, 0, kCanvas, kCanvas, cols[0]);
    // The diagonal of the canvas is 1414, so the largest circle covers it even with the centre in
    // a corner. At step 70 there are 21 circles, up to radius 1470.
    int n = static_cast<int>(std::ceil(1450 / step));
    // Runs from large to small, because a circle drawn later hides the middle of the ones before
    // it.
    for (int i = n; i >= 1; --i) s += Circle(cx, cy, i * step, cols[i % cols.size()]);
    return s;
}

std::string Stripes(const Json& b) {
    auto cols = Colours(b, "colors", {"#FCE4EC", "#F8BBD0"});
    double width = std::max(20.0, Num(b, "width", 80)), angle = Num(b, "angle", 45);
    // The stripes span a square from -800 to 1800 around the same middle they turn about. Its
    // edges are 1300 away and the canvas corners 707, so no angle uncovers a corner.
    std::string s = "<g transform=\"rotate(" + F(angle) + " 500 500)\">";
    int i = 0;
    // The extra half unit lets a stripe reach under its neighbour, so no hairline of background
    // shows at the seam.
    for (double x = -800; x < 1800; x += width, ++i) s += Rect(x, -800, width + 0.5, 2600, cols[i % cols.size()]);
    return s + "</g>";
}

std::string Dots(const Json& b) {
    auto cols = Colours(b, "colors", {"#E8F5E9", "#C8E6C9"});
    // Lower limits keep the dots paintable and the two loops finite, whatever the recipe says.
    double spacing = std::max(40.0, Num(b, "spacing", 125)), r = std::max(10.0, Num(b, "radius", 28));
    std::string s = Rect(0, 0, kCanvas, kCanvas, cols[0]);
    int row = 0;
    // Rows stand 0.866 (the sine of 60°) of the spacing apart and odd rows shift by half a
    // spacing, so neighbouring dots form equal-sided triangles. At spacing 125 the rows are 108.25
    // apart.
    for (double y = spacing / 2; y < kCanvas + r; y += spacing * 0.866, ++row) {
        double off = row % 2 ? spacing / 2 : 0;
        // Starts at the row number, so the colour order moves on by one from row to row. cols[0]
        // is the ground and the dots cycle through the rest; a single colour is handled apart, as
        // the modulus would be zero.
        int k = row;
        for (double x = off; x < kCanvas + r; x += spacing, ++k)
            s += Circle(x, y, r, cols.size() > 1 ? cols[1 + k % (cols.size() - 1)] : cols[0]);
    }
    return s;
}

std::string Checker(const Json& b) {
    auto cols = Colours(b, "colors", {"#FFF8E1", "#FFECB3"});
    int cells = std::max(2, static_cast<int>(Num(b, "cells", 8)));
    // Cells are drawn half a unit larger than this and the next ones cover the excess, which
    // closes the seams between them.
    double c = kCanvas / cells;
    std::string s;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x) s += Rect(x * c, y * c, c + 0.5, c + 0.5, cols[(x + y) % cols.size()]);
    return s;
}

// A band whose top edge is a sum of two sines; it reaches down past the bottom of the canvas.
std::string WaveBandPath(double top, double amp, double freq, double phase, double amp2, double freq2) {
    // The outline starts and ends 10 units outside the canvas, so its sides and bottom stay out of
    // the picture.
    std::string d = "M-10 1010";
    // 101 points, 10.2 apart, run from x = -10 to x = 1010. `freq` counts whole waves across the
    // canvas width.
    for (int i = 0; i <= 100; ++i) {
        double x = -10 + i * 10.2;
        double y = top + amp * std::sin(2 * kPi * freq * x / kCanvas + phase) + amp2 * std::sin(2 * kPi * freq2 * x / kCanvas + phase * 1.7);
        d += " L" + F(x) + " " + F(y);
    }
    return d + " L1010 1010 Z";
}

std::string WaveBand(double top, double amp, double freq, double phase, const std::string& fill, double amp2 = 0,
                     double freq2 = 0) {
    return "<path d=\"" + WaveBandPath(top, amp, freq, phase, amp2, freq2) + "\" fill=\"" + fill + "\"/>";
}

std::string Waves(const Json& b) {
    auto cols = Colours(b, "colors", {"#E1F5FE", "#B3E5FC", "#81D4FA", "#4FC3F7"});
    int bands = std::max(1, static_cast<int>(Num(b, "bands", 6)));
    double top = Num(b, "top", 0) * kCanvas, amp = Num(b, "amp", 18), freq = Num(b, "freq", 2.5);
    // Every band but the first is a wave. With 6 bands and top 0 the waves start at multiples of
    // 166.7, and the ground in cols[0] is the first band.
    double h = (kCanvas - top) / bands;
    std::string s = Rect(0, 0, kCanvas, kCanvas, cols[0]);
    // Each wave fills everything down to the bottom, so the next one must be drawn after it. The
    // phase moves by 1.3 per band, which keeps the crests from lining up.
    for (int i = 1; i < bands; ++i) s += WaveBand(top + i * h, amp, freq, i * 1.3, cols[i % cols.size()]);
    return s;
}

// Needs at least one colour, which Colours guarantees. Two colours with `bottom` at 550 meet at
// 275, and the last one runs on to the foot of the canvas.
std::string SkyBands(const std::vector<std::string>& sky, double bottom) {
    std::string s = Rect(0, 0, kCanvas, kCanvas, sky[0]);
    for (std::size_t i = 1; i < sky.size(); ++i) {
        double y = bottom * i / sky.size();
        s += Rect(0, y, kCanvas, kCanvas - y, sky[i]);
    }
    return s;
}

std::string Sun(const Json& sun) {
    // An absent "sun" and an empty {} both mean no sun; one field is enough to get the defaults
    // for the others.
    if (sun.empty()) return "";
    double x = Num(sun, "x", 0.8) * kCanvas, y = Num(sun, "y", 0.2) * kCanvas, r = Num(sun, "r", 80);
    std::string colour = Colour(sun, "color", "#FFD54F");
    std::string s;
    int rays = static_cast<int>(Num(sun, "rays", 0));
    if (rays > 0) {
        std::string rc = Colour(sun, "rayColor", colour);
        for (int i = 0; i < rays; ++i) {
            // Half the width of a ray as an angle. Twice this is 45 percent of the distance from
            // one ray to the next, so gaps stay open between them.
            double a = 2 * kPi * i / rays, da = kPi / rays * 0.45;
            s += Polygon({{x + (r + 18) * std::cos(a - da), y + (r + 18) * std::sin(a - da)},
                          {x + (r + 70) * std::cos(a), y + (r + 70) * std::sin(a)},
                          {x + (r + 18) * std::cos(a + da), y + (r + 18) * std::sin(a + da)}},
                         rc);
        }
    }
    return s + Circle(x, y, r, colour);
}

// Three overlapping circles with a bar that fills the dips along their base. `w` is roughly the
// full width: the shapes reach from x - 2r to x + 2.15r, where r is a quarter of `w`.
std::string Cloud(double x, double y, double w, const std::string& fill) {
    double r = w / 4;
    std::string d = "<g fill=\"" + fill + "\">";
    d += Circle(x - r * 1.1, y, r * 0.9, fill) + Circle(x, y - r * 0.5, r * 1.2, fill) + Circle(x + r * 1.15, y, r, fill);
    d += Rect(x - r * 1.1, y, r * 2.25, r * 0.9, fill);
    return d + "</g>";
}

std::string Clouds(const Json& b) {
    std::string s;
    auto it = b.find("clouds");
    if (it == b.end()) return s;
    if (!it->is_array()) throw BuildError("recipe field \"clouds\" must be a list");
    for (const auto& c : *it) s += Cloud(Num(c, "x", 0.5) * kCanvas, Num(c, "y", 0.2) * kCanvas, Num(c, "w", 200), Colour(c, "color", "#FFFFFF"));
    return s;
}

std::string Hills(const Json& b) {
    auto sky = Colours(b, "sky", {"#D6EFFF", "#E8F6FF"});
    // Paint order is depth order: sky, sun, clouds, then the hills as listed, so the farthest hill
    // has to come first in the recipe.
    std::string s = SkyBands(sky, Num(b, "horizon", 0.55) * kCanvas) + Sun(Obj(b, "sun")) + Clouds(b);
    auto it = b.find("hills");
    if (it != b.end()) {
        if (!it->is_array()) throw BuildError("recipe field \"hills\" must be a list");
        int i = 0;
        for (const auto& h : *it) {
            const double top = Num(h, "y", 0.6) * kCanvas;
            // Kept as a string because the same outline is drawn as the hill and used again as the
            // clip for its patches.
            const std::string path = WaveBandPath(top, Num(h, "amp", 40), Num(h, "freq", 1.2), Num(h, "phase", i * 2.1),
                                                  Num(h, "amp2", 12), Num(h, "freq2", 3.1));
            const std::string colour = Colour(h, "color", "#A5D6A7");
            s += "<path d=\"" + path + "\" fill=\"" + colour + "\"/>";
            // Fields: the hill cut into slanted patches of two colours, so the middle ground has
            // zones of its own instead of one wide band.
            const int patches = std::clamp(static_cast<int>(Num(h, "patches", 0)), 0, 40);
            // One patch would be the whole hill, so cutting starts at two.
            if (patches > 1) {
                const std::string other = Colour(h, "color2", colour);
                const double slant = Num(h, "slant", 120), w = 1040.0 / patches;
                // The list index makes the clip id unique among the hills; two equal ids would
                // make patches take the wrong outline.
                const std::string clip = "hill" + std::to_string(i);
                s += "<clipPath id=\"" + clip + "\"><path d=\"" + path + "\"/></clipPath><g clip-path=\"url(#" + clip + ")\">";
                // Just the even patches are drawn; the hill's own colour shows through as the odd
                // ones. With 4 patches each is 260 wide and the drawn ones start at x = -20 and x
                // = 500.
                for (int k = 0; k < patches; k += 2) {
                    const double x0 = -20 + k * w, x1 = x0 + w;
                    s += Polygon({{x0, top - 200}, {x1, top - 200}, {x1 + slant, 1010}, {x0 + slant, 1010}}, other);
                }
                s += "</g>";
            }
            ++i;
        }
    }
    return s;
}

// Places stars by trial: a candidate that falls too near an earlier star is dropped and a new one
// is drawn.
std::string Stars(Rng& rng, int count, const std::string& colour, double yMax, double rMin, double rMax) {
    std::string s;
    std::vector<Pt> placed;
    // The limit of 40 tries per star ends the loop when the area is full, so fewer than `count`
    // stars may come out. Dropped candidates use up draws too.
    for (int k = 0, tries = 0; k < count && tries < count * 40; ++tries) {
        double x = rng.Range(30, 970), y = rng.Range(30, yMax), r = rng.Range(rMin, rMax);
        bool clash = false;
        // The distance is measured against the new star's radius: with r = 20 no earlier centre
        // may be nearer than 64.
        for (const auto& p : placed)
            if (std::hypot(p.x - x, p.y - y) < r * 3.2) clash = true;
        if (clash) continue;
        placed.push_back({x, y});
        std::vector<Pt> pts;
        // A five-pointed star looks the same after 72 degrees, so a larger range would add
        // nothing.
        double rot = rng.Range(0, 72);
        for (int i = 0; i < 10; ++i) {
            // The ten corners alternate between the tip radius and 0.48 of it, 36 degrees apart;
            // the -90 puts the first tip at the top before the random turn.
            double a = (rot + i * 36 - 90) * kPi / 180, rr = i % 2 ? r * 0.48 : r;
            pts.push_back({x + rr * std::cos(a), y + rr * std::sin(a)});
        }
        s += Polygon(pts, colour);
        ++k;
    }
    return s;
}

// A firework burst: tapered rays in two colours with a spark at each tip, around a bright core.
std::string Burst(const Json& f) {
    const double x = Num(f, "x", 0.5) * kCanvas, y = Num(f, "y", 0.4) * kCanvas, r = Num(f, "r", 180);
    // The limits hold the ray count between 5 and 24, whatever the recipe asks for.
    const int rays = std::clamp(static_cast<int>(Num(f, "rays", 12)), 5, 24);
    const std::string c1 = Colour(f, "color", "#FFD54F"), c2 = Colour(f, "color2", "#FF8A65");
    std::string s;
    for (int i = 0; i < rays; ++i) {
        const double a = 2 * kPi * i / rays + Num(f, "rotate", 0) * kPi / 180;
        // Even rays are longer than odd ones. For r = 180 they run from 39.6 to 165.6 or 140.4,
        // with a half width of 13.5; the floor of 9 keeps the rays of a small burst from thinning
        // to a line.
        const double inner = r * 0.22, outer = r * (i % 2 ? 0.78 : 0.92), half = std::max(9.0, r * 0.075);
        // (ca, sa) points along the ray and (px, py) at right angles to it; the four corners below
        // are the root, one side, the tip and the other side.
        const double ca = std::cos(a), sa = std::sin(a), px = -sa, py = ca;
        const double mid = inner + (outer - inner) * 0.55;
        s += Polygon({{x + ca * inner, y + sa * inner},
                      {x + ca * mid + px * half, y + sa * mid + py * half},
                      {x + ca * outer, y + sa * outer},
                      {x + ca * mid - px * half, y + sa * mid - py * half}},
                     i % 2 ? c2 : c1);
        // The spark takes the other of the two colours, so it stands out from its ray.
        s += Circle(x + ca * (outer + r * 0.09), y + sa * (outer + r * 0.09), std::max(9.0, r * 0.055), i % 2 ? c1 : c2);
    }
    return s + Circle(x, y, std::max(16.0, r * 0.16), Colour(f, "core", "#FFFDE7"));
}

std::string Night(const Json& b, Rng& rng) {
    auto sky = Colours(b, "sky", {"#1A237E", "#283593", "#303F9F"});
    std::string s = SkyBands(sky, Num(b, "horizon", 1.0) * kCanvas);
    // Stars come before the bursts, which therefore cover any star beneath them.
    s += Stars(rng, static_cast<int>(Num(b, "stars", 22)), Colour(b, "starColor", "#FFF59D"), Num(b, "starsBottom", 0.95) * kCanvas,
               Num(b, "starMin", 14), Num(b, "starMax", 26));
    auto it = b.find("bursts");
    if (it != b.end()) {
        if (!it->is_array()) throw BuildError("recipe field \"bursts\" must be a list");
        for (const auto& f : *it) s += Burst(f);
    }
    return s;
}

std::string Sea(const Json& b, Rng& rng) {
    auto water = Colours(b, "water", {"#B3E5FC", "#81D4FA", "#4FC3F7", "#29B6F6"});
    double surface = Num(b, "surface", 0.0) * kCanvas;
    // With the default surface of 0 the first wave still dips up to 10 units below the top edge
    // and the sky shows there. The fallback sky is water[0], so that strip looks like water.
    std::string s = SkyBands(Colours(b, "sky", {water[0]}), std::max(1.0, surface));
    double h = (kCanvas - surface) / water.size();
    for (std::size_t i = 0; i < water.size(); ++i)
        s += WaveBand(surface + i * h, i == 0 ? 10 : 16, 2.2, i * 1.7, water[i]);
    // Sand with seaweed and bubbles.
    std::string sand = Colour(b, "sand", "#FFE0B2");
    auto weedCols = Colours(b, "weed", {"#66BB6A", "#43A047"});
    int weeds = static_cast<int>(Num(b, "weeds", 5));
    for (int i = 0; i < weeds; ++i) {
        double x = rng.Range(40, 960), hgt = rng.Range(160, 330), w = rng.Range(26, 36), ph = rng.Range(0, 6);
        // The outline climbs the left edge in ten steps and returns down the right one. Both use
        // the same sway term, so the blade bends as a whole, and its width shrinks to a sixth at
        // the top.
        std::string d = "M" + F(x - w / 2) + " 1000";
        for (int k = 0; k <= 10; ++k) {
            double y = 1000 - hgt * k / 10.0;
            d += " L" + F(x - w / 2 * (1 - k / 12.0) + 18 * std::sin(ph + k * 0.8)) + " " + F(y);
        }
        for (int k = 10; k >= 0; --k) {
            double y = 1000 - hgt * k / 10.0;
            d += " L" + F(x + w / 2 * (1 - k / 12.0) + 18 * std::sin(ph + k * 0.8)) + " " + F(y);
        }
        s += "<path d=\"" + d + " Z\" fill=\"" + weedCols[i % weedCols.size()] + "\"/>";
    }
    // Painted after the weeds, which start at y = 1000, so the sand covers their feet.
    s += WaveBand(Num(b, "sandTop", 0.88) * kCanvas, 14, 1.6, 0.7, sand, 6, 4.2);
    int bubbles = static_cast<int>(Num(b, "bubbles", 10));
    std::string bc = Colour(b, "bubbleColor", "#E1F5FE");
    for (int i = 0; i < bubbles; ++i) s += Circle(rng.Range(40, 960), rng.Range(surface + 60, 780), rng.Range(12, 24), bc);
    return s;
}

// Voronoi cells of jittered grid points, clipped to the canvas.
std::vector<std::vector<Pt>> VoronoiCells(Rng& rng, int n, std::vector<Pt>& sites) {
    // Fills `sites` for the caller in the same order as the returned cells: cells[i] belongs to
    // sites[i]. Each site takes two draws, x before y, because a braced list is evaluated from
    // left to right.
    sites.clear();
    double step = kCanvas / n;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            sites.push_back({(x + 0.5 + rng.Range(-0.38, 0.38)) * step, (y + 0.5 + rng.Range(-0.38, 0.38)) * step});
    std::vector<std::vector<Pt>> cells;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        // A cell starts as the whole canvas and loses the far side of the bisector to each nearby
        // site. What remains are the points nearer to this site than to the others.
        std::vector<Pt> poly = {{0, 0}, {kCanvas, 0}, {kCanvas, kCanvas}, {0, kCanvas}};
        for (std::size_t j = 0; j < sites.size(); ++j) {
            if (i == j) continue;
            const Pt a = sites[i], b = sites[j];
            // Jitter leaves a site within 0.88 of a step from any point of its grid square along
            // each axis, so a cell reaches at most 0.88·√2 = 1.25 steps. A site more than 2.5
            // steps off cannot cut it, and skipping beyond 3.2 loses nothing.
            if (std::hypot(a.x - b.x, a.y - b.y) > step * 3.2) continue;
            // Keep the half-plane of points closer to a than to b.
            Pt m{(a.x + b.x) / 2, (a.y + b.y) / 2}, nrm{b.x - a.x, b.y - a.y};
            // Negative on the side of a, zero on the bisector, positive on the side of b.
            auto side = [&](const Pt& p) { return (p.x - m.x) * nrm.x + (p.y - m.y) * nrm.y; };
            std::vector<Pt> out;
            for (std::size_t k = 0; k < poly.size(); ++k) {
                Pt p = poly[k], q = poly[(k + 1) % poly.size()];
                double sp = side(p), sq = side(q);
                if (sp <= 0) out.push_back(p);
                // The edge from p to q crosses the bisector, so the crossing becomes a corner.
                // With sp = -1 and sq = 3, t is 0.25, a quarter of the way from p to q.
                if ((sp < 0) != (sq < 0) && sp != sq) {
                    double t = sp / (sp - sq);
                    out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
                }
            }
            poly.swap(out);
            if (poly.empty()) break;
        }
        // Pushed even when nothing is left of the cell, as the indexes must keep matching `sites`.
        // Callers skip shapes with fewer than three corners.
        cells.push_back(poly);
    }
    return cells;
}

// Takes one draw whichever pattern is chosen, so switching patterns leaves later draws alone. Any
// name other than "radial" and "rows" picks a colour at random.
std::string PickPattern(const std::string& pattern, const std::vector<std::string>& cols, Rng& rng, const Pt& c) {
    if (pattern == "radial") {
        // 707 is the distance from the middle to a corner, so d runs from 0 to about 1 on the
        // canvas.
        double d = std::hypot(c.x - 500, c.y - 500) / 707.0;
        // The random shift blurs the border between colours: a value of 3.1 lands between 2.75 and
        // 3.45 and so gives colour 2 or 3. Both ends are limited, as a centre may lie off the
        // canvas.
        int k = std::min<int>(static_cast<int>(cols.size()) - 1, static_cast<int>(d * cols.size() + rng.Range(-0.35, 0.35)));
        return cols[std::max(0, k)];
    }
    if (pattern == "rows") {
        int k = static_cast<int>(c.y / kCanvas * cols.size() + rng.Range(-0.3, 0.3));
        return cols[std::clamp(k, 0, static_cast<int>(cols.size()) - 1)];
    }
    return cols[rng.Int(static_cast<int>(cols.size()))];
}

std::string Glass(const Json& b, Rng& rng) {
    auto cols = Colours(b, "colors", {"#FFCDD2", "#F8BBD0", "#E1BEE7", "#C5CAE9", "#B3E5FC", "#C8E6C9", "#FFF9C4"});
    // The work grows with the fourth power of this number, since each site is compared with all
    // the others: 40 gives 1600 sites and about 2.5 million pairs.
    int n = std::clamp(static_cast<int>(Num(b, "cells", 9)), 2, 40);
    std::string pattern = Str(b, "pattern", "random");
    std::vector<Pt> sites;
    auto cells = VoronoiCells(rng, n, sites);
    // Ink lies under the cells, so a cell that is skipped or a gap between two of them reads as an
    // outline.
    std::string s = Rect(0, 0, kCanvas, kCanvas, kInkHex);
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].size() >= 3) s += Polygon(cells[i], PickPattern(pattern, cols, rng, sites[i]), InkStroke());
    return s;
}

// Corners at -30, 30, 90 degrees and so on put points at the top and bottom, so the hexagon is
// r·√3 wide and 2r high.
std::vector<Pt> Hexagon(double cx, double cy, double r) {
    std::vector<Pt> pts;
    for (int i = 0; i < 6; ++i) {
        double a = (60 * i - 30) * kPi / 180;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

std::string Hexes(const Json& b, Rng& rng) {
    auto cols = Colours(b, "colors", {"#FFF3E0", "#FFE0B2", "#FFCC80"});
    double r = std::max(25.0, Num(b, "size", 70));
    std::string pattern = Str(b, "pattern", "random");
    std::string s = Rect(0, 0, kCanvas, kCanvas, cols[0]);
    // These distances make the hexagons meet without gaps. At size 70 columns are 121.2 apart and
    // rows 105, and every other row shifts by half a column.
    double w = r * std::sqrt(3.0), h = r * 1.5;
    int row = 0;
    // Runs one radius past the bottom, and one column past the right edge, so the border is filled
    // with cut hexagons.
    for (double y = 0; y < kCanvas + r; y += h, ++row)
        for (double x = row % 2 ? w / 2 : 0; x < kCanvas + w; x += w)
            s += Polygon(Hexagon(x, y, r), PickPattern(pattern, cols, rng, {x, y}), InkStroke());
    return s;
}

// A net of ink lines over a backdrop (Voronoi cells, between `top` and `bottom`): the backdrop's
// bands and patterns cut into many small zones, a stained-glass look behind the motifs.
std::string Facets(const Json& f, Rng& rng) {
    // Returns before any draw, so a recipe without facets keeps the random sequence it had.
    if (f.empty()) return "";
    const int n = std::clamp(static_cast<int>(Num(f, "cells", 12)), 2, 48);
    const double top = Num(f, "top", 0) * kCanvas, bottom = Num(f, "bottom", 1) * kCanvas;
    std::vector<Pt> sites;
    auto cells = VoronoiCells(rng, n, sites);
    // The group has no fill, so the cells add lines and leave the backdrop's colours visible. The
    // clip rectangle keeps the net between `top` and `bottom`.
    std::string s = "<clipPath id=\"facets\">" + Rect(0, top, kCanvas, bottom - top, "#000") + "</clipPath><g clip-path=\"url(#facets)\" fill=\"none\"" +
                    InkStroke() + ">";
    for (const auto& c : cells)
        if (c.size() >= 3) s += "<polygon points=\"" + Points(c) + "\"/>";
    return s + "</g>";
}

std::string Frame(const Json& f) {
    if (f.empty()) return "";
    double w = Num(f, "width", 36), r = Num(f, "radius", 60);
    // Two outlines in one path: the full canvas, then a rectangle with rounded corners. At the
    // defaults of 36 and 60 the inner one has its sides at 36 and 964 and starts at x = 96, where
    // the first corner arc ends.
    std::string d = "M0 0 H1000 V1000 H0 Z M" + F(w + r) + " " + F(w) + " H" + F(kCanvas - w - r) + " A" + F(r) + " " + F(r) +
                    " 0 0 1 " + F(kCanvas - w) + " " + F(w + r) + " V" + F(kCanvas - w - r) + " A" + F(r) + " " + F(r) +
                    " 0 0 1 " + F(kCanvas - w - r) + " " + F(kCanvas - w) + " H" + F(w + r) + " A" + F(r) + " " + F(r) +
                    " 0 0 1 " + F(w) + " " + F(kCanvas - w - r) + " V" + F(w + r) + " A" + F(r) + " " + F(r) + " 0 0 1 " +
                    F(w + r) + " " + F(w) + " Z";
    // The even-odd rule turns the inner outline into a hole; without it the frame would cover the
    // whole picture.
    return "<path d=\"" + d + "\" fill-rule=\"evenodd\" fill=\"" + Colour(f, "color", "#90A4AE") + "\"/>";
}

std::string Backdrop(const Json& b, Rng& rng) {
    // A recipe without a backdrop gets plain white, so the canvas is painted in any case.
    if (b.empty()) return Rect(0, 0, kCanvas, kCanvas, "#FFFFFF");
    std::string kind = Str(b, "kind", "plain");
    if (kind == "plain") return Rect(0, 0, kCanvas, kCanvas, Colour(b, "color", "#FFFFFF"));
    if (kind == "rays") return Rays(b);
    if (kind == "rings") return Rings(b);
    if (kind == "stripes") return Stripes(b);
    if (kind == "dots") return Dots(b);
    if (kind == "checker") return Checker(b);
    if (kind == "waves") return Waves(b);
    if (kind == "hills") return Hills(b);
    if (kind == "night") return Night(b, rng);
    if (kind == "sea") return Sea(b, rng);
    if (kind == "glass") return Glass(b, rng);
    // The kinds that take `rng` use up draws and the others do not, so changing the kind can
    // change later random choices.
    if (kind == "hex") return Hexes(b, rng);
    throw BuildError("unknown backdrop kind \"" + kind + "\"");
}

// ---------------------------------------------------------------------------------------------
// Motifs and scenes

std::string Motifs(const Json& list, const ComposeContext& ctx, int& copy) {
    std::string s;
    if (!list.is_array()) throw BuildError("recipe field \"motifs\" must be a list");
    for (const auto& m : list) {
        // `copy` is counted up by reference across several calls for one picture, which keeps the
        // id prefixes of the drawings apart.
        Emoji e = LoadEmoji(ctx, Str(m, "emoji"), copy++);
        s += PlaceEmoji(e, Num(m, "x", 0.5) * kCanvas, Num(m, "y", 0.5) * kCanvas, Num(m, "size", 0.3) * kCanvas,
                        Num(m, "rotate", 0), m.value("flip", false));
    }
    return s;
}

std::string Header() {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 1000\" width=\"1000\" height=\"1000\">";
}

// `subjectOnly`: the motifs alone, on nothing, without the frame.
std::string ComposeMotif(const Json& r, const ComposeContext& ctx, Rng& rng, bool subjectOnly = false) {
    int copy = 0;
    const Json& backdrop = Obj(r, "backdrop");
    std::string s = Header();
    // Skipping the backdrop skips its draws as well. Motifs take none, so their places are the
    // same with and without it.
    if (!subjectOnly) s += Backdrop(backdrop, rng) + Facets(Obj(backdrop, "facets"), rng);
    // The recipe's own "emoji" is wrapped as a list of one, so it goes through Motifs like the
    // others. Its default size here is 0.72, not the 0.3 of a listed motif.
    Json single = Json::array();
    if (r.contains("emoji")) {
        Json m = Json::object();
        m["emoji"] = Str(r, "emoji");
        m["x"] = Num(r, "x", 0.5);
        m["y"] = Num(r, "y", 0.5);
        m["size"] = Num(r, "size", 0.72);
        m["rotate"] = Num(r, "rotate", 0);
        m["flip"] = r.value("flip", false);
        single.push_back(m);
    }
    // The order sets the layers: "motifs" lie behind the main emoji, "front" lies over it, and the
    // frame covers them all.
    if (r.contains("motifs")) s += Motifs(r["motifs"], ctx, copy);
    s += Motifs(single, ctx, copy);
    if (r.contains("front")) s += Motifs(r["front"], ctx, copy);
    if (!subjectOnly) s += Frame(Obj(r, "frame"));
    return s + "</svg>";
}

// Mandala: rings of petals, drops, dots and spikes with N-fold symmetry, outlined in ink.
std::string ComposeMandala(const Json& r, Rng& rng) {
    auto cols = Colours(r, "colors", {"#F48FB1", "#CE93D8", "#9FA8DA", "#81D4FA", "#80CBC4", "#FFF59D", "#FFCC80"});
    int sym = std::clamp(static_cast<int>(Num(r, "symmetry", 12)), 4, 36);
    int rings = std::clamp(static_cast<int>(Num(r, "rings", 7)), 2, 14);
    std::string bg = Colour(r, "background", "#FFFFFF");
    // Obj gives an empty object when there is no backdrop, which paints white; the "background"
    // colour then goes over it.
    std::string s = Header() + Backdrop(Obj(r, "backdrop"), rng);
    if (!r.contains("backdrop")) s += Rect(0, 0, kCanvas, kCanvas, bg);
    const double cx = 500, cy = 500, rMax = Num(r, "radius", 0.47) * kCanvas;
    const std::string ink = InkStroke();
    // Ring radii from the outside in; inner rings are drawn over outer ones.
    std::vector<double> edges;
    // Radii from rMax down to exactly 0. The exponent below 1 widens the bands towards the middle:
    // with 7 rings and rMax 470 the outermost is 57.7 wide and the innermost 89.9.
    for (int i = 0; i <= rings; ++i) edges.push_back(rMax * std::pow(static_cast<double>(rings - i) / rings, 0.85));
    std::size_t colourAt = static_cast<std::size_t>(rng.Int(static_cast<int>(cols.size())));
    // Walks through the colours from a random start and wraps round, so colours taken one after
    // the other differ as long as neighbours in the list do.
    auto next = [&]() { return cols[colourAt++ % cols.size()]; };
    s += Circle(cx, cy, rMax, next(), ink);
    for (int i = 0; i < rings; ++i) {
        double r1 = edges[i], r0 = edges[i + 1];
        double band = r1 - r0;
        // Only rings in the outer half may double their shapes. Inner rings stop at the first
        // condition and take no draw for this.
        int count = sym * (i < rings / 2 && rng.Unit() < 0.5 ? 2 : 1);
        int shape = rng.Int(5);
        std::string c1 = next(), c2 = next();
        // Half the angle between two shapes, so about half of the rings are turned to sit in the
        // gaps.
        double off = rng.Unit() < 0.5 ? 0 : 180.0 / count;
        std::string g;
        for (int k = 0; k < count; ++k) {
            double a = off + 360.0 * k / count;
            // Each shape is drawn pointing right from the centre and then turned into place, so
            // the cases below work along one axis.
            std::string t = " transform=\"rotate(" + F(a) + " " + F(cx) + " " + F(cy) + ")\"";
            // The smaller of 55 percent of the band and 95 percent of half the arc each shape has.
            // On that outermost ring with 12 shapes the band decides: 31.7 against 116.9.
            double halfW = std::min(band * 0.55, kPi * r1 / count * 0.95);
            // Shapes begin a little inside the ring; the disc of radius r0 painted after them
            // hides their roots.
            double inR = r0 - band * 0.15;
            switch (shape) {
                case 0: {  // pointed petal
                    std::string d = "M" + F(cx + inR) + " " + F(cy) + " C" + F(cx + inR + band * 0.35) + " " + F(cy - halfW) + " " +
                                    F(cx + r1 - band * 0.25) + " " + F(cy - halfW * 0.6) + " " + F(cx + r1) + " " + F(cy) + " C" +
                                    F(cx + r1 - band * 0.25) + " " + F(cy + halfW * 0.6) + " " + F(cx + inR + band * 0.35) + " " +
                                    F(cy + halfW) + " " + F(cx + inR) + " " + F(cy) + " Z";
                    g += "<path d=\"" + d + "\" fill=\"" + (k % 2 ? c2 : c1) + "\"" + ink + t + "/>";
                    break;
                }
                case 1: {  // round petal with an inner drop
                    double mid = (inR + r1) / 2;
                    g += "<ellipse cx=\"" + F(cx + mid) + "\" cy=\"" + F(cy) + "\" rx=\"" + F((r1 - inR) / 2) + "\" ry=\"" +
                         F(halfW * 0.85) + "\" fill=\"" + c1 + "\"" + ink + t + "/>";
                    // The drop is added only where it has room: in a narrow petal it would leave a
                    // thin rim between the two outlines.
                    if (halfW > 22 && band > 60)
                        g += "<ellipse cx=\"" + F(cx + mid) + "\" cy=\"" + F(cy) + "\" rx=\"" + F((r1 - inR) / 4) + "\" ry=\"" +
                             F(halfW * 0.4) + "\" fill=\"" + c2 + "\"" + ink + t + "/>";
                    break;
                }
                case 2: {  // spikes
                    // Half the angle of a spike in radians, 95 percent of its share of the circle,
                    // so the feet of neighbouring spikes nearly touch.
                    double aw = 180.0 / count * kPi / 180 * 0.95;
                    std::vector<Pt> pts = {{cx + r0 * std::cos(-aw), cy + r0 * std::sin(-aw)}, {cx + r1, cy},
                                           {cx + r0 * std::cos(aw), cy + r0 * std::sin(aw)}};
                    g += "<polygon points=\"" + Points(pts) + "\" fill=\"" + (k % 2 ? c2 : c1) + "\"" + ink + t + "/>";
                    break;
                }
                case 3: {  // dots on a ring
                    // Limited by the band and by the arc along its middle. A dot under 12 units is
                    // left out and the ring stays plain there.
                    double rr = std::min(band * 0.38, kPi * (r0 + band / 2) / count * 0.8);
                    if (rr >= 12) g += Circle(cx + r0 + band / 2, cy, rr, k % 2 ? c2 : c1, ink + t);
                    break;
                }
                default: {  // scallops
                    // Centred on the inner edge, so the disc drawn next covers the inner half and
                    // round humps remain.
                    double rr = std::min(band * 0.9, kPi * r0 / count * 1.15);
                    g += Circle(cx + r0, cy, rr, k % 2 ? c2 : c1, ink + t);
                    break;
                }
            }
        }
        // A plain disc under the next ring keeps the rings apart.
        s += g + Circle(cx, cy, r0, next(), ink);
    }
    // The floor of 22 keeps a middle disc of usable size in a small mandala.
    s += Circle(cx, cy, std::max(22.0, rMax * 0.07), next(), ink);
    // Corners: quarter fans so the whole canvas is paintable.
    if (r.value("corners", true)) {
        std::string cc = Colour(r, "cornerColor", cols[0]);
        // Bit 0 of q chooses left or right and the rest top or bottom. The circles are centred on
        // the corners, so a quarter of each is visible.
        for (int q = 0; q < 4; ++q) {
            double x = q % 2 ? kCanvas : 0, y = q / 2 ? kCanvas : 0;
            s += Circle(x, y, 150, cc, ink) + Circle(x, y, 80, cols[(q + 2) % cols.size()], ink);
        }
    }
    return s + "</svg>";
}

// ---------------------------------------------------------------------------------------------
// Rosettes: mandalas of true N-fold symmetry. Every ring holds a multiple of N shapes, each the
// same drawing turned by 360/N degrees, so the whole picture is the same after that turn; near the
// middle, where N shapes would be too narrow to paint, only circles. Petals and spikes are cut
// along their middle into a light and a shaded half, so they read as folded.

Rgb HexRgb(const std::string& hex) {
    // Expects a colour that CheckColour passed, with its leading '#'. Short form doubles each
    // digit: "#FA3" becomes FFAA33, which is 255, 170, 51.
    std::string h = hex.substr(1);
    if (h.size() == 3) h = std::string{h[0], h[0], h[1], h[1], h[2], h[2]};
    const unsigned v = static_cast<unsigned>(std::stoul(h, nullptr, 16));
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// The colour `dL` lighter (negative: darker) in Oklab lightness.
std::string Shade(const std::string& hex, double dL) {
    Lab lab = ToOklab(HexRgb(hex));
    // Lightness is held between 0.3 and 0.97, so a pale colour asked to go lighter stops short of
    // white and a shaded one short of black.
    lab.L = static_cast<float>(std::clamp(lab.L + dL, 0.3, 0.97));
    const Rgb c = FromOklab(lab);
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

// Angle 0 points right, and since y grows downwards, larger angles turn clockwise on screen. The
// centre is fixed at (500, 500).
Pt Polar(double r, double degrees) {
    const double a = degrees * kPi / 180;
    return {500 + r * std::cos(a), 500 + r * std::sin(a)};
}

std::string PathAt(const std::string& d, const std::string& fill) {
    return "<path d=\"" + d + "\" fill=\"" + fill + "\"" + InkStroke() + "/>";
}

// The ring between radii r0 and r1 from angle a0 to a1 (degrees, clockwise on screen).
std::string Sector(double r0, double r1, double a0, double a1, const std::string& fill) {
    // Corners in drawing order: inner and outer end of the first side, then outer and inner end of
    // the second.
    const Pt p0 = Polar(r0, a0), p1 = Polar(r1, a0), p2 = Polar(r1, a1), p3 = Polar(r0, a1);
    // SVG needs this flag to choose between the two arcs that join the same points. The sectors
    // drawn below span half a step, 22.5 degrees at most, so for them it is 0. The outer arc
    // sweeps forward and the inner one back.
    const int large = a1 - a0 > 180 ? 1 : 0;
    return PathAt("M" + F(p0.x) + " " + F(p0.y) + " L" + F(p1.x) + " " + F(p1.y) + " A" + F(r1) + " " + F(r1) + " 0 " +
                      std::to_string(large) + " 1 " + F(p2.x) + " " + F(p2.y) + " L" + F(p3.x) + " " + F(p3.y) + " A" + F(r0) +
                      " " + F(r0) + " 0 " + std::to_string(large) + " 0 " + F(p0.x) + " " + F(p0.y) + " Z",
                  fill);
}

// A petal from radius r0 to its tip at r1 around the angle a, `half` degrees wide at its widest:
// its two halves, split along the midrib.
std::string SplitPetal(double r0, double r1, double a, double half, double round, const std::string& light,
                       const std::string& dark) {
    // Both halves run from this base to this tip. Closing each path draws the straight line back,
    // and that shared line is the midrib.
    const Pt base = Polar(r0, a), tip = Polar(r1, a);
    const double rm = r0 + (r1 - r0) * round;
    std::string out;
    for (int side : {-1, 1}) {
        // Curve handles for one side: c1 sets the belly at the fraction `round` of the length, and
        // c2, nearer the axis and close to the end, draws the outline in to the tip.
        const Pt c1 = Polar(rm, a + side * half), c2 = Polar(r1 - (r1 - r0) * 0.12, a + side * half * 0.55);
        out += PathAt("M" + F(base.x) + " " + F(base.y) + " C" + F(c1.x) + " " + F(c1.y) + " " + F(c2.x) + " " + F(c2.y) + " " +
                          F(tip.x) + " " + F(tip.y) + " Z",
                      side < 0 ? light : dark);
    }
    return out;
}

// A spike (a triangle from the ring r0 to its point at r1), halved along its axis.
std::string SplitSpike(double r0, double r1, double a, double half, const std::string& light, const std::string& dark) {
    std::string out;
    for (int side : {-1, 1})
        out += Polygon({Polar(r0, a), Polar(r0, a + side * half), Polar(r1, a)}, side < 0 ? light : dark, InkStroke());
    return out;
}

std::string ComposeRosette(const Json& r, Rng& rng) {
    auto cols = Colours(r, "colors", {"#EF5350", "#FFA726", "#FFEE58", "#66BB6A", "#29B6F6", "#7E57C2", "#EC407A"});
    // Between 8 and 24 shapes, so one step is 45 to 15 degrees.
    const int n = std::clamp(static_cast<int>(Num(r, "symmetry", 12)), 8, 24);
    const std::string style = Str(r, "style", "lotus");
    // One number per ring from the outside in, used as the case in the switch below. With more
    // rings than numbers the plan starts again.
    static const std::map<std::string, std::vector<int>> kStyles = {
        // 0 layered petals, 1 sectors in two rows, 2 lace (scallops and beads), 3 spikes, 4 single petals
        {"lotus", {0, 4, 0, 1, 0, 4}},
        {"lace", {2, 1, 2, 4, 2, 1}},
        {"star", {3, 1, 3, 0, 3, 1}},
        {"window", {1, 2, 1, 3, 1, 2}},
    };
    auto style_it = kStyles.find(style);
    if (style_it == kStyles.end()) throw BuildError("unknown rosette style \"" + style + "\"");
    const std::vector<int>& plan = style_it->second;
    const double rMax = Num(r, "radius", 0.46) * kCanvas;
    // Where N shapes are at least this wide (in canvas units) they can be painted.
    const double minWidth = Num(r, "minWidth", 40);
    // At radius r each of n shapes has 2πr/n of arc, so this is the radius where that equals
    // minWidth. For 12 shapes and width 40 it is 76.4, which beats 0.12·460 = 55.2. With rMax 460
    // that leaves room for (460 - 76.4) / 42, so at most 9 rings.
    const double rCore = std::max(rMax * 0.12, minWidth * n / (2 * kPi));
    // Bands narrower than a finger-sized petal would leave only slivers.
    const int rings = std::clamp(static_cast<int>(Num(r, "rings", 6)), 2, std::max(2, static_cast<int>((rMax - rCore) / 42)));
    std::string s = Header() + Rect(0, 0, kCanvas, kCanvas, Colour(r, "background", "#FFFFFF"));
    std::size_t at = static_cast<std::size_t>(rng.Int(static_cast<int>(cols.size())));
    auto next = [&]() { return cols[at++ % cols.size()]; };
    const double step = 360.0 / n;
    // Bands from the outside in, a little wider outside; each is drawn over the one before.
    std::vector<double> edge;
    // The first edge is exactly rMax and the last exactly rCore, so the circles of the middle join
    // the last band without a gap.
    for (int i = 0; i <= rings; ++i) edge.push_back(rCore + (rMax - rCore) * std::pow(static_cast<double>(rings - i) / rings, 0.9));
    for (int i = 0; i < rings; ++i) {
        const double r1 = edge[i], r0 = edge[i + 1], band = r1 - r0;
        // Three colours are taken per ring even if a case uses fewer, which keeps the colour walk
        // independent of the style.
        const std::string ground = next(), c1 = next(), c2 = next();
        s += Circle(500, 500, r1, ground, InkStroke());
        // Odd rings turn by half a step, so their shapes stand over the gaps of the ring outside.
        // The whole picture still repeats after one step.
        const double off = (i % 2) * step / 2;
        switch (plan[static_cast<std::size_t>(i) % plan.size()]) {
            case 0:  // back petals between the front ones, both halved
                for (int k = 0; k < n; ++k)
                    s += SplitPetal(r0 - band * 0.1, r1 - band * 0.04, off + step * (k + 0.5), step * 0.5, 0.45, Shade(c2, 0.06), Shade(c2, -0.08));
                // Drawn second so they overlap the back petals, and they end lower, at 70 percent
                // of the band against 96, so the back tips stay visible.
                for (int k = 0; k < n; ++k)
                    s += SplitPetal(r0 - band * 0.1, r1 - band * 0.3, off + step * k, step * 0.42, 0.5, Shade(c1, 0.06), Shade(c1, -0.08));
                break;
            case 1:  // two rows of sectors, the outer row turned by half a step
                for (int k = 0; k < 2 * n; ++k) {
                    // A sector is half a step wide and the inner row is shifted by a quarter step,
                    // so its joints meet the middle of the outer sectors. With 12 shapes the outer
                    // joints are at 0, 15 and 30 degrees and the inner ones at 7.5 and 22.5.
                    const double a = off + step / 2 * k;
                    s += Sector(r0 + band * 0.5, r1, a, a + step / 2, k % 2 ? c1 : c2);
                    s += Sector(r0, r0 + band * 0.5, a + step / 4, a + step * 0.75, k % 2 ? c2 : Shade(c1, -0.1));
                }
                break;
            case 2: {  // lace: overlapping scallops along the ring, a bead in each
                // Limited by the height of the band and by the arc each scallop has along its
                // middle.
                const double rr = std::min(band * 0.55, kPi * (r0 + band / 2) / n * 0.9);
                for (int k = 0; k < n; ++k) {
                    const Pt c = Polar(r0 + band * 0.5, off + step * k);
                    s += Circle(c.x, c.y, rr, c1, InkStroke());
                }
                for (int k = 0; k < n; ++k) {
                    const Pt c = Polar(r0 + band * 0.5, off + step * k);
                    const Pt b = Polar(r0 + band * 0.5, off + step * (k + 0.5));
                    s += Circle(c.x, c.y, rr * 0.45, c2, InkStroke());
                    // The bead between two scallops appears only if it is large enough to paint:
                    // at the default minWidth of 40, rr has to exceed 46.7.
                    if (rr * 0.3 > minWidth * 0.35) s += Circle(b.x, b.y, rr * 0.28, Shade(c1, -0.12), InkStroke());
                }
                break;
            }
            case 3:  // spikes, halved, with small spikes between them
                for (int k = 0; k < n; ++k) {
                    // A half width of half a step makes the feet of the large spikes touch. The
                    // small ones stand on those joints and reach halfway up the band.
                    s += SplitSpike(r0, r1 - band * 0.02, off + step * k, step * 0.5, Shade(c1, 0.05), Shade(c1, -0.1));
                    s += SplitSpike(r0, r0 + band * 0.5, off + step * (k + 0.5), step * 0.22, Shade(c2, 0.04), Shade(c2, -0.1));
                }
                break;
            default:  // one ring of petals with a vein petal inside each
                for (int k = 0; k < n; ++k) {
                    s += SplitPetal(r0 - band * 0.05, r1 - band * 0.05, off + step * k, step * 0.48, 0.5, Shade(c1, 0.05), Shade(c1, -0.09));
                    // The vein is one closed leaf inside the petal: out along one curve to 70
                    // percent of the band and back along its mirror image.
                    const double a = off + step * k;
                    const Pt base = Polar(r0 + band * 0.2, a), tip = Polar(r1 - band * 0.3, a);
                    const Pt l = Polar(r0 + band * 0.45, a - step * 0.16), rr = Polar(r0 + band * 0.45, a + step * 0.16);
                    s += PathAt("M" + F(base.x) + " " + F(base.y) + " Q" + F(l.x) + " " + F(l.y) + " " + F(tip.x) + " " + F(tip.y) +
                                    " Q" + F(rr.x) + " " + F(rr.y) + " " + F(base.x) + " " + F(base.y) + " Z",
                                c2);
                }
                break;
        }
    }
    // The middle: rings of plain circles (turned by any angle they stay the same).
    for (double rc = rCore; rc > 14; rc *= 0.7) s += Circle(500, 500, rc, next(), InkStroke());
    return s + "</svg>";
}

// Mosaic: tiles in grout, each tile the colour of the emoji beneath its middle or of the backdrop.
std::string ComposeMosaic(const Json& r, const ComposeContext& ctx, Rng& rng) {
    std::string tile = Str(r, "tile", "square");
    // Also bounds the work: 48 cells a side are 2304 tiles, each with nine samples of the motif
    // when there is one.
    int cells = std::clamp(static_cast<int>(Num(r, "cells", 24)), 4, 48);
    auto bgCols = Colours(r, "background", {"#ECEFF1", "#CFD8DC"});
    std::string pattern = Str(r, "pattern", "random");
    double size = Num(r, "size", 0.8) * kCanvas;
    double mx = Num(r, "x", 0.5) * kCanvas, my = Num(r, "y", 0.5) * kCanvas;

    Image motif;
    const int res = 512;
    double mScale = 0;
    if (r.contains("emoji")) {
        Emoji e = LoadEmoji(ctx, Str(r, "emoji"), 0);
        // The drawing gets a root of its own with its original view box, so the bitmap holds the
        // motif alone, with transparency around it.
        std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"" + e.namespaces + " viewBox=\"" + F(e.vbX) + " " + F(e.vbY) + " " + F(e.vbW) + " " +
                          F(e.vbH) + "\" width=\"" + F(e.vbW) + "\" height=\"" + F(e.vbH) + "\">" + e.inner + "</svg>";
        LoadOptions lo;
        lo.longSide = res;
        motif = RasteriseSvg(svg, lo, "emoji " + Str(r, "emoji"));
        // Bitmap pixels per canvas unit: at the default size of 800 it is 512 / 800 = 0.64.
        mScale = res / size;
    }
    // Returns "" where the motif does not cover the tile, which tells `emit` to take a backdrop
    // colour.
    auto colourAt = [&](double x, double y) -> std::string {
        if (motif.Empty()) return "";
        std::map<std::uint32_t, int> votes;
        int transparent = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // Nine samples around the tile's middle, 0.18 of a tile apart. With 24 cells that
                // is 7.5 units, so they stay well inside the 41.7 of the tile.
                double sx = (x + dx * 0.18 * kCanvas / cells - (mx - size / 2)) * mScale;
                double sy = (y + dy * 0.18 * kCanvas / cells - (my - size / 2)) * mScale;
                int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
                // Samples off the bitmap and those less than about half opaque vote for the
                // backdrop.
                if (ix < 0 || iy < 0 || ix >= motif.width || iy >= motif.height || motif.At(ix, iy)[3] < 128) {
                    ++transparent;
                    continue;
                }
                const std::uint8_t* p = motif.At(ix, iy);
                votes[p[0] | (p[1] << 8) | (p[2] << 16)]++;
            }
        int best = 0;
        std::uint32_t key = 0;
        // A map visits its keys in order and only a larger count replaces the best, so a tie goes
        // to the smaller key and the result does not vary.
        for (auto& [k, v] : votes)
            if (v > best) best = v, key = k;
        // One colour has to beat the transparent votes by itself. Three transparent samples and
        // two colours with three votes each give the backdrop.
        if (best <= transparent) return "";
        char buf[8];
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", key & 255, (key >> 8) & 255, (key >> 16) & 255);
        return buf;
    };
    std::string s = Header() + Rect(0, 0, kCanvas, kCanvas, kInkHex);
    // The grout is the ink stroke around each tile, at least 2 units wide; the ink rectangle
    // beneath shows wherever no tile lies.
    const double gap = std::max(2.0, Num(r, "grout", 3.0));
    auto emit = [&](const std::vector<Pt>& poly, const Pt& c) {
        std::string col = colourAt(c.x, c.y);
        // Only backdrop tiles take a draw, so moving or resizing the motif also changes the random
        // colours of tiles after it.
        if (col.empty()) col = PickPattern(pattern, bgCols, rng, c);
        s += Polygon(poly, col, InkStroke(gap));
    };
    if (tile == "hex") {
        // Chosen so that a hexagon is 1000 / cells wide, the same as a square tile: 41.7 for 24
        // cells.
        double rr = kCanvas / cells / std::sqrt(3.0);
        double w = rr * std::sqrt(3.0), h = rr * 1.5;
        int row = 0;
        for (double y = 0; y < kCanvas + rr; y += h, ++row)
            for (double x = row % 2 ? w / 2 : 0; x < kCanvas + w; x += w) emit(Hexagon(x, y, rr), {x, y});
    } else if (tile == "voronoi") {
        std::vector<Pt> sites;
        auto polys = VoronoiCells(rng, cells, sites);
        // The site stands for the tile's middle, both for sampling the motif and for the colour
        // pattern.
        for (std::size_t i = 0; i < polys.size(); ++i)
            if (polys[i].size() >= 3) emit(polys[i], sites[i]);
    } else if (tile == "square") {
        double c = kCanvas / cells;
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
                emit({{x * c, y * c}, {(x + 1) * c, y * c}, {(x + 1) * c, (y + 1) * c}, {x * c, (y + 1) * c}},
                     {(x + 0.5) * c, (y + 0.5) * c});
    } else {
        throw BuildError("unknown mosaic tile \"" + tile + "\"");
    }
    return s + Frame(Obj(r, "frame")) + "</svg>";
}

}  // namespace

std::string ComposeSvg(const Json& recipe, const ComposeContext& context) {
    if (!recipe.is_object()) throw BuildError("a picture recipe must be a JSON object");
    // One generator per picture, seeded from the recipe alone, so pictures do not influence one
    // another.
    Rng rng(static_cast<std::uint64_t>(Num(recipe, "seed", 1)));
    std::string kind = Str(recipe, "kind", "motif");
    // "motif" and "scene" share one composer; the fields present decide what is drawn.
    if (kind == "motif" || kind == "scene") return ComposeMotif(recipe, context, rng);
    if (kind == "mandala") return ComposeMandala(recipe, rng);
    if (kind == "rosette") return ComposeRosette(recipe, rng);
    if (kind == "mosaic") return ComposeMosaic(recipe, context, rng);
    if (kind == "pattern") return Header() + Backdrop(Obj(recipe, "backdrop"), rng) + Frame(Obj(recipe, "frame")) + "</svg>";
    throw BuildError("unknown picture kind \"" + kind + "\"");
}

// Returns the subject on an empty canvas, in the same coordinates as ComposeSvg, or "" when the
// recipe has none that can be set apart. Positions and default sizes repeat those of the composers
// and have to change with them.
std::string ComposeSubjectSvg(const Json& recipe, const ComposeContext& context) {
    if (!recipe.is_object()) throw BuildError("a picture recipe must be a JSON object");
    Rng rng(static_cast<std::uint64_t>(Num(recipe, "seed", 1)));
    std::string kind = Str(recipe, "kind", "motif");
    if (kind == "motif" || kind == "scene") return ComposeMotif(recipe, context, rng, true);
    // The subject is taken as the full disc. Its default radii, 0.47 and 0.46, are those of
    // ComposeMandala and ComposeRosette.
    if (kind == "mandala" || kind == "rosette")
        return Header() + Circle(500, 500, Num(recipe, "radius", kind == "mandala" ? 0.47 : 0.46) * kCanvas, "#000", "") + "</svg>";
    if (kind == "mosaic") {
        // A mosaic without an emoji is backdrop tiles alone and so has no subject.
        if (!recipe.contains("emoji")) return "";
        Emoji e = LoadEmoji(context, Str(recipe, "emoji"), 0);
        return Header() + PlaceEmoji(e, Num(recipe, "x", 0.5) * kCanvas, Num(recipe, "y", 0.5) * kCanvas,
                                     Num(recipe, "size", 0.8) * kCanvas, 0, false) + "</svg>";
    }
    // Patterns end here, and so does an unknown kind, which ComposeSvg rejects with an error.
    return "";
}

// Reads leniently: a field of the wrong shape is passed over without an error, since the composers
// do the checking. Names come back as written, with a set prefix such as "fluent:fox".
std::vector<std::string> RecipeEmoji(const Json& recipe) {
    std::vector<std::string> out;
    if (!recipe.is_object()) return out;
    if (recipe.contains("emoji") && recipe["emoji"].is_string()) out.push_back(recipe["emoji"].get<std::string>());
    for (const char* key : {"motifs", "front"}) {
        auto it = recipe.find(key);
        if (it == recipe.end() || !it->is_array()) continue;
        for (const auto& m : *it)
            if (m.is_object() && m.contains("emoji") && m["emoji"].is_string()) out.push_back(m["emoji"].get<std::string>());
    }
    // unique() removes only neighbours, so the sort must come first. A main emoji "1f98a" with
    // motifs "fluent:fox" and "1f98a" gives two names.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace Quorvel::LevelBuilder
