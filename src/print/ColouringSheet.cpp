/*
 * Turns a picture's zone map into a one-page sheet to colour in, as PDF or SVG.
 * WriteColouringSheet drives it all: it checks the input, opens a temporary file beside the
 * target, loads the fonts, and has Analyse find the outlines and the roomiest point of each zone.
 * It then plans the page upright and sideways on a scratch surface, keeps the better plan, draws
 * from the background up to the numbers, and renames the finished file into place. Planning comes
 * before drawing because the scale decides which numbers fit, and those that do not need margin
 * columns that change the scale. The FreeType library and its mutex are shared by the whole
 * process.
 */
#include "print/ColouringSheet.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <potracelib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Quorvel::Print {
namespace fs = std::filesystem;

namespace {

constexpr double kMmToPt = 72.0 / 25.4;
// 10 mm is 28.35 pt, which leaves 538.58 pt of an A4 page's 595.276 for content.
constexpr double kMargin = 10.0 * kMmToPt;    // what printers leave blank
constexpr double kMaxNumberPoints = 11.0;
constexpr double kLeaderNumberPoints = 7.0;
constexpr double kDigitHeight = 0.714;         // Noto Sans figures, in em
constexpr double kFit = 0.9;                   // share of the inscribed circle a number may take
constexpr std::uint8_t kInkThreshold = 80;     // darker than the lightest zone grey

// ------------------------------------------------------------------ fonts

struct FtLibrary {
    FT_Library lib = nullptr;
    // Held while faces are opened, released or asked for a glyph, since FreeType wants calls that
    // share one library kept apart between threads. It is not recursive, so LoadFace and FaceFor
    // must not be called with it held.
    std::mutex mutex;
    FtLibrary() { FT_Init_FreeType(&lib); }
};
FtLibrary& Ft() {
    static FtLibrary* ft = new FtLibrary();  // lives as long as cairo's font cache may
    return *ft;
}

// Only the address matters: cairo tells user data entries apart by the key's pointer.
const cairo_user_data_key_t kFaceKey{};

// A cairo font face over a FreeType face; the FreeType face goes with the cairo face.
cairo_font_face_t* LoadFace(const fs::path& file, FT_Face* ftOut) {
    FtLibrary& ft = Ft();
    std::lock_guard<std::mutex> lock(ft.mutex);
    if (!ft.lib) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(ft.lib, file.c_str(), 0, &face) != 0) return nullptr;
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    // Cairo runs this callback when the last reference to its face goes, which can be later than
    // the end of Fonts, so it takes the lock for itself.
    if (cairo_font_face_set_user_data(cf, &kFaceKey, face, [](void* f) {
            std::lock_guard<std::mutex> l(Ft().mutex);
            FT_Done_Face(static_cast<FT_Face>(f));
        }) != CAIRO_STATUS_SUCCESS) {
        // The callback was not attached, so the FreeType face has to be released by hand. The lock
        // is already held here.
        cairo_font_face_destroy(cf);
        FT_Done_Face(face);
        return nullptr;
    }
    if (ftOut) *ftOut = face;
    return cf;
}

// Owns one reference to each cairo face and drops it at the end; a copy would drop it a second
// time, so the struct is passed by reference. regularFt is borrowed from regular and ends with it.
struct Fonts {
    cairo_font_face_t* regular = nullptr;
    cairo_font_face_t* bold = nullptr;
    cairo_font_face_t* fallback = nullptr;  // CJK and other scripts Noto Sans lacks
    FT_Face regularFt = nullptr;
    ~Fonts() {
        for (auto* f : {regular, bold, fallback})
            if (f) cairo_font_face_destroy(f);
    }
};

std::u32string Utf8ToCodepoints(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length. For the bytes C3 A9, C3 >> 5 is 6, so two bytes: 3 << 6
        // | 29 hex = E9 hex. A byte that starts no valid sequence counts as one character of its
        // own value.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // The test against the size stops a sequence that is cut off at the end of the text from
        // being read past it.
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Noto Sans when it has every character of the text, else the fallback font.
cairo_font_face_t* FaceFor(const Fonts& fonts, const std::string& text) {
    if (!fonts.fallback || !fonts.regularFt) return fonts.regular;
    std::lock_guard<std::mutex> lock(Ft().mutex);
    // One missing character moves the whole text to the fallback, so a name is not set in two
    // fonts. Spaces and control characters need no glyph and are passed over.
    for (char32_t cp : Utf8ToCodepoints(text))
        if (cp > 0x20 && FT_Get_Char_Index(fonts.regularFt, cp) == 0) return fonts.fallback;
    return fonts.regular;
}

// ------------------------------------------------------------------ tracing

struct Bitmap {
    // The one-bit picture potrace reads. dy is the length of a row in words, rounded up: with
    // 64-bit words, 65 pixels take 2 words.
    int w = 0, h = 0;
    int dy = 0;
    std::vector<potrace_word> words;
    static constexpr int kBits = 8 * sizeof(potrace_word);
    Bitmap(int width, int height) : w(width), h(height), dy((width + kBits - 1) / kBits) {
        words.assign(static_cast<std::size_t>(dy) * h, 0);
    }
    void Set(int x, int y) {
        // Potrace has the leftmost pixel in the highest bit of a word, so x = 0 shifts by kBits -
        // 1. The coordinates must lie inside the bitmap.
        words[static_cast<std::size_t>(y) * dy + x / kBits] |= potrace_word(1) << (kBits - 1 - x % kBits);
    }
};

// Frees the trace on every way out, including when Trace returns false with a state already
// stored.
struct Traced {
    potrace_state_t* state = nullptr;
    ~Traced() {
        if (state) potrace_state_free(state);
    }
};

bool Trace(Bitmap& bm, Traced* out) {
    potrace_bitmap_t pb{bm.w, bm.h, bm.dy, bm.words.data()};
    std::unique_ptr<potrace_param_t, void (*)(potrace_param_t*)> param(potrace_param_default(), potrace_param_free);
    if (!param) return false;
    param->turdsize = 2;  // single stray pixels are no lines
    out->state = potrace_trace(param.get(), &pb);
    return out->state && out->state->status == POTRACE_STATUS_OK;
}

// The curves in pixel units, offset by (ox, oy); bitmap row y is picture row y (top first).
int AddCurves(cairo_t* cr, const potrace_path_t* p, double ox, double oy) {
    int n = 0;
    for (; p; p = p->next, ++n) {
        const potrace_curve_t& c = p->curve;
        if (c.n <= 0) continue;
        // A potrace curve is closed and stores the end point of each segment, so it starts where
        // its last segment ends.
        const potrace_dpoint_t& start = c.c[c.n - 1][2];
        cairo_move_to(cr, start.x + ox, start.y + oy);
        for (int i = 0; i < c.n; ++i) {
            // A corner is two straight lines, through the vertex in entry 1 to the end in entry 2,
            // and entry 0 is unused. Any other segment is a Bezier curve with entries 0 and 1 as
            // control points.
            if (c.tag[i] == POTRACE_CORNER) {
                cairo_line_to(cr, c.c[i][1].x + ox, c.c[i][1].y + oy);
                cairo_line_to(cr, c.c[i][2].x + ox, c.c[i][2].y + oy);
            } else {
                cairo_curve_to(cr, c.c[i][0].x + ox, c.c[i][0].y + oy, c.c[i][1].x + ox, c.c[i][1].y + oy,
                               c.c[i][2].x + ox, c.c[i][2].y + oy);
            }
        }
        cairo_close_path(cr);
    }
    return n;
}

// ------------------------------------------------------------------ zone geometry

struct Geometry {
    std::vector<std::uint8_t> line;  // 1 where the outline is
    // Per zone uid: the most inward pixel and its distance (pixels) to the zone's edge.
    struct Inward {
        // x = -1 marks an entry that has no pixel yet.
        int x = -1, y = -1;
        float radius = 0;
    };
    std::unordered_map<int, Inward> inward;
    // Line pixels take the uid of the nearest zone, so painted zones reach under the lines.
    std::vector<std::int32_t> paintUid;
};

// Works in three steps: marks the outline, measures how far each zone pixel lies from its zone's
// edge, and, if painting is wanted, hands the line pixels to nearby zones. The later steps read
// the line mask, so it must be complete first.
Geometry Analyse(const SheetPicture& pic, bool wantPaint) {
    const int w = pic.width, h = pic.height;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    const auto& z = pic.zoneMap;
    Geometry g;
    g.line.assign(n, 0);
    const bool haveInk = pic.ink.size() == n;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (haveInk && z[i] == 0 && pic.ink[i] >= kInkThreshold) g.line[i] = 1;
            // Zones that meet without a drawn line between them: a line two pixels wide on the border.
            auto border = [&](std::size_t j) {
                if (z[i] == z[j]) return;
                // With an ink picture, a border against an area of no zone is left to the ink.
                // Without one, this border is the only sign of a line, so it is drawn as well.
                if (haveInk && (z[i] == 0 || z[j] == 0)) return;
                g.line[i] = g.line[j] = 1;
            };
            // Looking right and down meets each pair of neighbours once.
            if (x + 1 < w) border(i + 1);
            if (y + 1 < h) border(i + w);
        }
    }

    // Chamfer distance (3-4, in thirds of a pixel) from every zone pixel to the nearest pixel of
    // another zone, a line or the picture's edge.
    constexpr int kInf = std::numeric_limits<int>::max() / 2;
    std::vector<std::int32_t> key(n);
    std::vector<int> d(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Line pixels lose their zone here, so the distances below measure the white space left
        // inside the outline rather than the full zone.
        key[i] = g.line[i] ? 0 : z[i];
        // kInf is half of the largest int, so adding a step of 3 or 4 to it cannot overflow.
        d[i] = key[i] == 0 ? 0 : kInf;
    }
    auto relax = [&](std::size_t i, int x, int y, int dx, int dy, int cost) {
        const int nx = x + dx, ny = y + dy;
        int v = cost;
        if (nx >= 0 && ny >= 0 && nx < w && ny < h) {
            const std::size_t j = static_cast<std::size_t>(ny) * w + nx;
            // A neighbour with another key, or beyond the picture, counts as distance 0, so a
            // pixel at the zone's edge gets the bare step. A strip three pixels wide gets 3, 6, 3.
            if (key[j] == key[i]) v = d[j] + cost;
        }
        if (v < d[i]) d[i] = v;
    };
    // This sweep uses neighbours to the left and above, which it has already visited; the next one
    // runs backwards and uses those to the right and below. The directions of loop and neighbour
    // have to agree.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (key[i] == 0) continue;
            relax(i, x, y, -1, 0, 3), relax(i, x, y, 0, -1, 3), relax(i, x, y, -1, -1, 4), relax(i, x, y, 1, -1, 4);
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (key[i] == 0) continue;
            relax(i, x, y, 1, 0, 3), relax(i, x, y, 0, 1, 3), relax(i, x, y, 1, 1, 4), relax(i, x, y, -1, 1, 4);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (key[i] == 0) continue;
            auto& best = g.inward[key[i]];
            // The edge lies half a pixel beyond the last pixel inside.
            const float r = d[i] / 3.0f - 0.5f;
            // The middle of a strip three pixels wide has 6 / 3 - 0.5 = 1.5. On a tie the first
            // pixel in reading order stays.
            if (best.x < 0 || r > best.radius) best = {x, y, r};
        }

    if (wantPaint) {
        // Nearest zone for each line pixel, spread in two passes through the line pixels only.
        g.paintUid.assign(n, 0);
        std::vector<int> dist(n, kInf);
        for (std::size_t i = 0; i < n; ++i)
            if (key[i] != 0) g.paintUid[i] = key[i], dist[i] = 0;
        auto spread = [&](std::size_t i, int x, int y, int dx, int dy, int cost) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
            const std::size_t j = static_cast<std::size_t>(ny) * w + nx;
            // A neighbour without a zone has nothing to pass on, and only a shorter way replaces
            // the present one, so the distances can only fall.
            if (g.paintUid[j] == 0 || dist[j] + cost >= dist[i]) return;
            dist[i] = dist[j] + cost;
            g.paintUid[i] = g.paintUid[j];
        };
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * w + x;
                    // Zone pixels keep their own id. Pixels that are neither zone nor line keep 0
                    // and stay white.
                    if (!g.line[i]) continue;
                    spread(i, x, y, -1, 0, 3), spread(i, x, y, 0, -1, 3), spread(i, x, y, -1, -1, 4),
                        spread(i, x, y, 1, -1, 4);
                }
            for (int y = h - 1; y >= 0; --y)
                for (int x = w - 1; x >= 0; --x) {
                    const std::size_t i = static_cast<std::size_t>(y) * w + x;
                    if (!g.line[i]) continue;
                    spread(i, x, y, 1, 0, 3), spread(i, x, y, 0, 1, 3), spread(i, x, y, 1, 1, 4),
                        spread(i, x, y, -1, 1, 4);
                }
        }
    }
    return g;
}

// ------------------------------------------------------------------ layout

struct PageSize {
    double w, h;
};
PageSize PaperSize(Paper p, bool landscape) {
    // In points: Letter is 8.5 x 11 inches, and 210 x 297 mm makes 595.276 x 841.89.
    PageSize s = p == Paper::Letter ? PageSize{612.0, 792.0} : PageSize{595.276, 841.89};
    if (landscape) std::swap(s.w, s.h);
    return s;
}

struct TextBox {
    double xBearing, yBearing, width, height, advance;
};
// Leaves the face and size selected in the context. ShowCentred and the palette key rely on that
// and call cairo_show_text straight afterwards.
TextBox Measure(cairo_t* cr, cairo_font_face_t* face, double size, const std::string& text) {
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    return {e.x_bearing, e.y_bearing, e.width, e.height, e.x_advance};
}

// Text whose ink is centred on (cx, cy).
void ShowCentred(cairo_t* cr, cairo_font_face_t* face, double size, const std::string& text, double cx, double cy) {
    TextBox b = Measure(cr, face, size, text);
    // Sideways the measured ink is centred. The height uses the fixed height of the figures
    // instead, with the baseline half of it below cy, so the numbers sit alike whatever their
    // digits.
    cairo_move_to(cr, cx - (b.xBearing + b.width / 2), cy + size * kDigitHeight / 2);
    cairo_show_text(cr, text.c_str());
}

// Words wrapped to `width`; a word longer than the line stands alone.
std::vector<std::string> Wrap(cairo_t* cr, cairo_font_face_t* face, double size, const std::string& text,
                              double width) {
    std::vector<std::string> lines;
    std::string line, word;
    auto flush = [&] {
        if (word.empty()) return;
        std::string tryLine = line.empty() ? word : line + " " + word;
        if (!line.empty() && Measure(cr, face, size, tryLine).advance > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = tryLine;
        }
        word.clear();
    };
    // Splitting at single bytes is sound in UTF-8, where a space or line break cannot occur inside
    // a longer character. Line breaks act as spaces, and repeated ones add no empty word.
    for (char c : text) {
        if (c == ' ' || c == '\n') flush();
        else word += c;
    }
    flush();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

struct KeyLayout {
    int cols = 1, rows = 0;
    double itemW = 0, height = 0;
};
constexpr double kKeyRow = 16.0, kKeyNumber = 8.0, kKeyName = 7.5, kSwatch = 11.0;

KeyLayout LayoutKey(cairo_t* cr, const Fonts& fonts, const SheetPicture& pic, double contentW) {
    KeyLayout k;
    // An empty palette leaves rows and height at 0, so PlanPage keeps no room for a key.
    if (pic.palette.empty()) return k;
    double nameW = 0;
    for (const auto& c : pic.palette)
        if (!c.name.empty()) nameW = std::max(nameW, Measure(cr, FaceFor(fonts, c.name), kKeyName, c.name).advance);
    nameW = std::min(nameW, contentW / 2);
    // Number, gap, swatch, name and the space to the next entry. With names 40 pt wide that is 16
    // + 4 + 11 + 45 + 10 = 86, so 538.58 pt holds 6 columns, and 14 colours take 3 rows. The
    // leftover width is then shared out, about 89.8 pt each.
    k.itemW = 16 + 4 + kSwatch + (nameW > 0 ? 5 + nameW : 0) + 10;
    k.cols = std::max(1, static_cast<int>(contentW / k.itemW));
    k.cols = std::min<int>(k.cols, static_cast<int>(pic.palette.size()));
    k.rows = static_cast<int>((pic.palette.size() + k.cols - 1) / k.cols);
    k.itemW = contentW / k.cols;
    k.height = k.rows * kKeyRow + 6;
    return k;
}

// Weighted brightness from 0 for black to 1 for white, used to choose between light and dark
// figures on a painted zone.
double Luminance(const SheetColour& c) { return (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0; }

struct Plan {
    bool landscape = false;
    PageSize page{};
    // Positions are in points from the page's top left corner, and scale is points per picture
    // pixel.
    double left = 0, top = 0, scale = 0;
    double gutterL = 0, gutterR = 0;  // margin columns of leader numbers
    double picTop = 0, picBottom = 0;
    KeyLayout key;
    std::vector<std::string> credit;
    double titleH = 0;
};

constexpr double kCreditSize = 6.5, kCreditLine = 8.5, kTitleSize = 14.0, kGutterColumn = 16.0;

// Numbers: inside their zone when they fit at 6 pt, else a leader to a margin column.
struct NumberPlan {
    std::vector<PlacedNumber> numbers;
    int leftLeaders = 0, rightLeaders = 0;
};

NumberPlan PlanNumbers(cairo_t* cr, const Fonts& fonts, const SheetPicture& pic, const Geometry& g, double scale,
                       double left, double top) {
    NumberPlan out;
    // Width of each number's ink at font size 1, kept because many zones share a colour. Measuring
    // at 100 and dividing keeps any rounding in the font metrics small.
    std::unordered_map<int, double> advanceAt1;
    for (const auto& zone : pic.zones) {
        auto it = g.inward.find(zone.uid);
        // A zone whose pixels all became outline has no inward point and gets no number.
        if (it == g.inward.end() || it->second.x < 0) continue;
        const auto& in = it->second;
        const std::string text = std::to_string(zone.colourId);
        auto a = advanceAt1.find(zone.colourId);
        if (a == advanceAt1.end())
            a = advanceAt1.emplace(zone.colourId, Measure(cr, fonts.regular, 100, text).width / 100).first;
        // A box fits into a circle when half its diagonal is no longer than the radius. A number
        // 1.1 em wide has a half diagonal of 0.656 em, so a radius of 5 pt allows 0.9 * 5 / 0.656
        // = 6.9 pt.
        const double halfDiag = std::hypot(a->second / 2, kDigitHeight / 2);
        const double radiusPt = in.radius * scale;
        const double size = std::min(kMaxNumberPoints, kFit * radiusPt / halfDiag);
        PlacedNumber p;
        p.uid = zone.uid;
        p.colourId = zone.colourId;
        // The half moves the anchor from the pixel's corner to its centre.
        p.anchorX = left + (in.x + 0.5) * scale;
        p.anchorY = top + (in.y + 0.5) * scale;
        if (size >= kMinNumberPoints) {
            p.x = p.anchorX, p.y = p.anchorY, p.size = size;
        } else {
            p.leader = true;
            p.size = kLeaderNumberPoints;
            (in.x < pic.width / 2 ? out.leftLeaders : out.rightLeaders)++;
        }
        out.numbers.push_back(p);
    }
    return out;
}

// Leader numbers stacked in their margin columns near the height of their zone, never overlapping.
void PlaceLeaders(NumberPlan& np, const Plan& plan, int picWidth) {
    const double pitch = kLeaderNumberPoints * 1.35;
    const double y0 = plan.picTop + pitch / 2, y1 = plan.picBottom - pitch / 2;
    // Both y0 and y1 are centres of labels, so the whole steps between them plus one gives the
    // capacity. As columns is rounded up from it, a column's share can be spaced out between the
    // two.
    const int perColumn = std::max(1, static_cast<int>((y1 - y0) / pitch) + 1);
    for (int side = 0; side < 2; ++side) {
        std::vector<PlacedNumber*> list;
        for (auto& p : np.numbers)
            if (p.leader && ((p.anchorX < plan.left + picWidth * plan.scale / 2) == (side == 0))) list.push_back(&p);
        std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->anchorY < b->anchorY; });
        const int columns = static_cast<int>((list.size() + perColumn - 1) / perColumn);
        for (int c = 0; c < columns; ++c) {
            // Every column spans the whole height: the k-th number from the top goes to column
            // k mod columns, so each label stays near the height of its zone and leaders fan out
            // as little as they can.
            std::vector<PlacedNumber*> mine;
            for (std::size_t i = c; i < list.size(); i += columns) mine.push_back(list[i]);
            std::vector<double> ys;
            for (auto* p : mine) ys.push_back(std::clamp(p->anchorY, y0, y1));
            // Pushes labels down until they are a pitch apart, starting at the top.
            for (std::size_t i = 1; i < ys.size(); ++i) ys[i] = std::max(ys[i], ys[i - 1] + pitch);
            // If that ran past the bottom, the last label is set there and the others are pushed
            // up. With a pitch of 9.45 and y1 = 100, wanted heights 95 and 98 first become 95 and
            // 104.45, then 90.55 and 100.
            if (!ys.empty() && ys.back() > y1) {
                ys.back() = y1;
                for (std::size_t i = ys.size() - 1; i-- > 0;) ys[i] = std::min(ys[i], ys[i + 1] - pitch);
            }
            // Column 0 is the outermost, next to the page margin, and further columns move in
            // towards the picture.
            const double x = side == 0 ? kMargin + kGutterColumn * (c + 0.5)
                                       : plan.page.w - kMargin - kGutterColumn * (c + 0.5);
            for (std::size_t i = 0; i < mine.size(); ++i) {
                mine[i]->x = x;
                mine[i]->y = ys[i];
            }
        }
    }
}

// Uses the same capacity as PlaceLeaders. A height of 500 pt holds 52 labels of 9.45, so 60
// leaders need 2 columns and none need 0.
int GutterColumns(int leaders, double height) {
    const double pitch = kLeaderNumberPoints * 1.35;
    const int perColumn = std::max(1, static_cast<int>((height - pitch) / pitch) + 1);
    return (leaders + perColumn - 1) / perColumn;
}

Plan PlanPage(cairo_t* cr, const Fonts& fonts, const SheetPicture& pic, const SheetOptions& opt, bool landscape,
              int leftCols, int rightCols) {
    Plan p;
    p.landscape = landscape;
    p.page = PaperSize(opt.paper, landscape);
    const double contentW = p.page.w - 2 * kMargin;
    p.key = LayoutKey(cr, fonts, pic, contentW);
    if (!pic.credit.empty()) p.credit = Wrap(cr, fonts.regular, kCreditSize, pic.credit, contentW);
    p.titleH = pic.title.empty() ? 0 : kTitleSize * 1.6;
    p.gutterL = leftCols * kGutterColumn + (leftCols ? 6 : 0);
    p.gutterR = rightCols * kGutterColumn + (rightCols ? 6 : 0);
    const double boxTop = kMargin + p.titleH;
    // The key gets its rows plus 14 pt in all and is drawn 12 pt below the picture, so it ends
    // clear of the credit lines.
    const double boxBottom = p.page.h - kMargin - p.credit.size() * kCreditLine - (p.key.height > 0 ? p.key.height + 8 : 0);
    const double boxW = contentW - p.gutterL - p.gutterR, boxH = boxBottom - boxTop;
    // The tighter side decides. On bare A4 a square picture of 1000 pixels gets min(538.58,
    // 785.20) / 1000 = 0.539. Where the other parts leave no room, the scale is 0 rather than
    // negative.
    p.scale = std::max(0.0, std::min(boxW / pic.width, boxH / pic.height));
    const double pw = pic.width * p.scale, ph = pic.height * p.scale;
    p.left = kMargin + p.gutterL + (boxW - pw) / 2;
    // Title, picture and key read from the top; the credit stays at the foot of the page.
    p.top = boxTop;
    p.picTop = p.top;
    p.picBottom = p.top + ph;
    return p;
}

// ------------------------------------------------------------------ drawing

void DrawPainted(cairo_t* cr, const SheetPicture& pic, const Geometry& g) {
    std::unordered_map<int, int> colourOf;
    for (const auto& z : pic.zones) colourOf[z.uid] = z.colourId;
    // Bounds of the pixels of one colour, so that the bitmap to be traced is no larger than the
    // colour needs.
    struct Box {
        int x0 = std::numeric_limits<int>::max(), y0 = std::numeric_limits<int>::max(), x1 = -1, y1 = -1;
    };
    std::unordered_map<int, Box> boxes;
    const int w = pic.width, h = pic.height;
    std::vector<int> colourPx(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            auto it = colourOf.find(g.paintUid[i]);
            if (g.paintUid[i] == 0 || it == colourOf.end()) continue;
            colourPx[i] = it->second;
            Box& b = boxes[it->second];
            b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
        }
    // Traces one shape per colour, not per zone, so neighbouring zones of the same colour join
    // without a seam.
    for (const auto& c : pic.palette) {
        auto bi = boxes.find(c.id);
        if (bi == boxes.end()) continue;
        const Box& b = bi->second;
        Bitmap bm(b.x1 - b.x0 + 1, b.y1 - b.y0 + 1);
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                if (colourPx[static_cast<std::size_t>(y) * w + x] == c.id) bm.Set(x - b.x0, y - b.y0);
        Traced t;
        if (!Trace(bm, &t)) continue;
        cairo_new_path(cr);
        // The trace counts from the corner of the box, and the offset puts it back in its place.
        AddCurves(cr, t.state->plist, b.x0, b.y0);
        cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
        // Potrace lists holes as paths beside the outer edges. The even-odd rule leaves them
        // unpainted.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    }
}

// A short write becomes an error status of the surface, which WriteColouringSheet reads once the
// surface is finished.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                     : CAIRO_STATUS_WRITE_ERROR;
}

SheetResult Fail(SheetError e, std::string message) {
    SheetResult r;
    r.error = e;
    r.message = std::move(message);
    return r;
}

}  // namespace

// Ignores case, so Sheet.PDF is accepted. A file named just .pdf has no extension for
// std::filesystem and gives None.
SheetFormat SheetFormatOf(const std::string& file) {
    std::string ext = fs::path(file).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".pdf") return SheetFormat::Pdf;
    if (ext == ".svg") return SheetFormat::Svg;
    return SheetFormat::None;
}

SheetResult WriteColouringSheet(const SheetPicture& pic, const SheetOptions& opt, const std::string& file) {
    const SheetFormat format = SheetFormatOf(file);
    if (format == SheetFormat::None)
        return Fail(SheetError::BadInput, "a sheet is written as PDF or SVG: name the file .pdf or .svg (got " +
                                              fs::path(file).filename().string() + ")");
    const std::size_t n = static_cast<std::size_t>(std::max(pic.width, 0)) * std::max(pic.height, 0);
    if (pic.width <= 0 || pic.height <= 0 || pic.zoneMap.size() != n || (!pic.ink.empty() && pic.ink.size() != n))
        return Fail(SheetError::BadInput, "the picture's zone map does not match its size");

    // The folder must take files before any work is done.
    fs::path target = fs::absolute(fs::path(file));
    // The absolute path gives even a bare file name a parent folder.
    fs::path dir = target.parent_path();
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return Fail(SheetError::Folder, "the folder " + dir.string() + " does not exist");
    if (fs::is_directory(target, ec)) return Fail(SheetError::Folder, target.string() + " is a folder");
    // The temporary file lies in the target's own folder so that the final rename stays within one
    // file system.
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> tmpName(tmpl.begin(), tmpl.end());
    // mkstemp writes the chosen letters into this buffer, so it must be writable and end in a
    // zero.
    tmpName.push_back('\0');
    const int fd = ::mkstemp(tmpName.data());
    if (fd < 0) return Fail(SheetError::Folder, "cannot write into the folder " + dir.string() + ": " + std::strerror(errno));
    // mkstemp makes the file for its owner alone; a sheet is an ordinary document.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* out = ::fdopen(fd, "wb");
    const std::string tmpPath(tmpName.data());
    // Used for failures from here on, so that no half-written temporary file stays behind. out is
    // cleared after closing so that it cannot be closed twice.
    auto discard = [&](SheetError e, std::string why) {
        if (out) std::fclose(out);
        out = nullptr;
        fs::remove(tmpPath, ec);
        return Fail(e, std::move(why));
    };
    if (!out) {
        ::close(fd);
        return discard(SheetError::Write, "cannot write " + target.string() + ": " + std::strerror(errno));
    }

    Fonts fonts;
    fonts.regular = LoadFace(fs::path(opt.fontDir) / "NotoSans-Regular.ttf", &fonts.regularFt);
    fonts.bold = LoadFace(fs::path(opt.fontDir) / "NotoSans-Bold.ttf", nullptr);
    fonts.fallback = LoadFace(fs::path(opt.fontDir) / "DroidSansFallbackFull.ttf", nullptr);
    // The fallback may be missing, since FaceFor then answers with the regular face. These two are
    // needed for the numbers and the title.
    if (!fonts.regular || !fonts.bold)
        return discard(SheetError::BadInput, "the font Noto Sans is missing from " + opt.fontDir);

    // The painted ids are worked out only for a painted sheet, the one case where DrawPainted
    // reads them.
    Geometry geo = Analyse(pic, !opt.outline);

    // A scratch surface to measure text while the page is planned.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* mcr = cairo_create(scratch);
    struct Choice {
        Plan plan;
        NumberPlan numbers;
    };
    auto plan = [&](bool landscape) {
        Choice c;
        c.plan = PlanPage(mcr, fonts, pic, opt, landscape, 0, 0);
        c.numbers = PlanNumbers(mcr, fonts, pic, geo, c.plan.scale, c.plan.left, c.plan.top);
        // Margin columns for the numbers that did not fit; the picture shrinks a little for them, so
        // the numbers are planned again at the new scale.
        for (int round = 0; round < 3 && (c.numbers.leftLeaders || c.numbers.rightLeaders); ++round) {
            const double hgt = c.plan.picBottom - c.plan.picTop;
            Plan p = PlanPage(mcr, fonts, pic, opt, landscape, GutterColumns(c.numbers.leftLeaders, hgt),
                              GutterColumns(c.numbers.rightLeaders, hgt));
            NumberPlan np = PlanNumbers(mcr, fonts, pic, geo, p.scale, p.left, p.top);
            // Once the counts repeat, another round would change little, so the loop ends. Plan
            // and numbers are replaced together, which keeps the anchors in step with the scale.
            const bool same = np.leftLeaders == c.numbers.leftLeaders && np.rightLeaders == c.numbers.rightLeaders;
            c.plan = p;
            c.numbers = std::move(np);
            if (same) break;
        }
        PlaceLeaders(c.numbers, c.plan, pic.width);
        return c;
    };
    Choice portrait = plan(false), landscape = plan(true);
    cairo_destroy(mcr);
    cairo_surface_destroy(scratch);
    // The orientation that prints the picture larger; portrait when it is about the same.
    Choice& best = landscape.plan.scale > portrait.plan.scale * 1.05 ? landscape : portrait;
    const Plan& P = best.plan;

    cairo_surface_t* surface = format == SheetFormat::Pdf
                                   ? cairo_pdf_surface_create_for_stream(WriteToFile, out, P.page.w, P.page.h)
                                   : cairo_svg_surface_create_for_stream(WriteToFile, out, P.page.w, P.page.h);
    if (format == SheetFormat::Pdf) {
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Quorvel");
        if (!pic.title.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, pic.title.c_str());
    } else {
        // Makes the page's measures count as points, so the sheet has its planned size.
        cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
    }
    cairo_t* cr = cairo_create(surface);

    SheetResult result;
    result.report.landscape = P.landscape;
    result.report.pageWidth = P.page.w;
    result.report.pageHeight = P.page.h;
    result.report.left = P.left;
    result.report.top = P.top;
    result.report.scale = P.scale;

    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    if (!pic.title.empty()) {
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
        cairo_set_font_face(cr, FaceFor(fonts, pic.title) == fonts.regular ? fonts.bold : fonts.fallback);
        cairo_set_font_size(cr, kTitleSize);
        cairo_move_to(cr, kMargin, kMargin + kTitleSize);
        cairo_show_text(cr, pic.title.c_str());
    }

    // The picture: painted zones, then the outlines over them.
    cairo_save(cr);
    // From here one unit is one picture pixel, so the traced curves can be added as they are. The
    // order matters: the shift is in points and must come before the scale.
    cairo_translate(cr, P.left, P.top);
    cairo_scale(cr, P.scale, P.scale);
    if (!opt.outline) DrawPainted(cr, pic, geo);
    {
        Bitmap bm(pic.width, pic.height);
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                if (geo.line[static_cast<std::size_t>(y) * pic.width + x]) bm.Set(x, y);
        Traced t;
        if (Trace(bm, &t)) {
            cairo_new_path(cr);
            result.report.outlinePaths = AddCurves(cr, t.state->plist, 0, 0);
            cairo_set_source_rgb(cr, 0.13, 0.13, 0.15);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        }
    }
    // Back to points, so the line widths below do not depend on the picture's scale.
    cairo_restore(cr);
    // The picture's edge closes the zones that reach it.
    cairo_rectangle(cr, P.left, P.top, pic.width * P.scale, pic.height * P.scale);
    cairo_set_source_rgb(cr, 0.13, 0.13, 0.15);
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);

    // Numbers, and the leaders of those that went to the margin.
    std::unordered_map<int, const SheetColour*> colours;
    for (const auto& c : pic.palette) colours[c.id] = &c;
    cairo_set_line_width(cr, 0.35);
    // The leaders are drawn before any number, so no line crosses over a figure.
    for (const auto& p : best.numbers.numbers) {
        if (!p.leader) continue;
        // The leader starts at the side of the label that faces the picture, 7.2 pt from the
        // middle of its 16 pt column.
        const double edge = p.x < P.left ? p.x + kGutterColumn * 0.45 : p.x - kGutterColumn * 0.45;
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
        cairo_move_to(cr, edge, p.y);
        cairo_line_to(cr, p.anchorX, p.anchorY);
        cairo_stroke(cr);
        cairo_arc(cr, p.anchorX, p.anchorY, 0.8, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    for (const auto& p : best.numbers.numbers) {
        auto c = colours.find(p.colourId);
        // White figures are for dark paint behind the number, so leader labels on white paper are
        // excluded. A red of 200, 30, 30 has 0.26 and gets white; a yellow of 250, 220, 60 has
        // 0.84 and does not.
        const bool dark = !opt.outline && !p.leader && c != colours.end() && Luminance(*c->second) < 0.45;
        if (dark) cairo_set_source_rgb(cr, 1, 1, 1);
        else if (p.leader) cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
        else cairo_set_source_rgb(cr, 0.3, 0.3, 0.34);
        if (p.leader) {
            // A margin number hides the leaders of the columns beyond it that pass behind it.
            const std::string text = std::to_string(p.colourId);
            TextBox b = Measure(cr, fonts.regular, p.size, text);
            // Save and restore bring back the figure's colour after the white patch; without them
            // the number would be white on white.
            cairo_save(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_rectangle(cr, p.x - b.width / 2 - 1.5, p.y - p.size * 0.5, b.width + 3, p.size);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        ShowCentred(cr, fonts.regular, p.size, std::to_string(p.colourId), p.x, p.y);
    }
    result.report.numbers = best.numbers.numbers;

    // The key of the palette: number, swatch, name.
    double keyTop = P.picBottom + 12;
    for (std::size_t i = 0; i < pic.palette.size(); ++i) {
        const SheetColour& c = pic.palette[i];
        // Fills row by row: with 6 columns, entry 7 comes to row 1, column 1.
        const int row = static_cast<int>(i) / P.key.cols, col = static_cast<int>(i) % P.key.cols;
        const double x = kMargin + col * P.key.itemW, cy = keyTop + row * kKeyRow + kKeyRow / 2;
        const std::string number = std::to_string(c.id);
        TextBox nb = Measure(cr, fonts.bold, kKeyNumber, number);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
        // Right-aligned, so numbers of one and two digits end at the same place, 4 pt before the
        // swatch.
        cairo_move_to(cr, x + 16 - nb.advance, cy + kKeyNumber * kDigitHeight / 2);
        cairo_show_text(cr, number.c_str());
        cairo_rectangle(cr, x + 20, cy - kSwatch / 2, kSwatch, kSwatch);
        cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
        // Keeps the path so that the same square can be outlined.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.6);
        cairo_set_line_width(cr, 0.4);
        cairo_stroke(cr);
        if (!c.name.empty()) {
            cairo_font_face_t* face = FaceFor(fonts, c.name);
            std::string name = c.name;
            const double room = P.key.itemW - (20 + kSwatch + 5) - 4;
            // Too long for its column: cut at a character boundary with an ellipsis.
            if (Measure(cr, face, kKeyName, name).advance > room) {
                while (name.size() > 1 && Measure(cr, face, kKeyName, name + "\u2026").advance > room) {
                    // Steps back over continuation bytes to the start of the last character. For a
                    // name ending in C3 A9, the cut moves from A9 to C3 and both bytes go.
                    std::size_t cut = name.size() - 1;
                    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
                    name = name.substr(0, cut);
                }
                name += "\u2026";
            }
            cairo_set_font_face(cr, face);
            cairo_set_font_size(cr, kKeyName);
            cairo_set_source_rgb(cr, 0.2, 0.2, 0.24);
            cairo_move_to(cr, x + 20 + kSwatch + 5, cy + kKeyName * kDigitHeight / 2);
            cairo_show_text(cr, name.c_str());
        }
    }

    // The art's credit.
    cairo_set_font_face(cr, fonts.regular);
    cairo_set_font_size(cr, kCreditSize);
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.45);
    for (std::size_t i = 0; i < P.credit.size(); ++i) {
        // Counts up from the foot: the last line's baseline is on the bottom margin and each
        // earlier one is 8.5 pt higher.
        cairo_move_to(cr, kMargin, P.page.h - kMargin - (P.credit.size() - 1 - i) * kCreditLine);
        cairo_show_text(cr, P.credit[i].c_str());
    }

    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing sends the rest of the document through WriteToFile, so out must still be open, and
    // the status is final only after this.
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return discard(SheetError::Write, "cannot write " + target.string() + ": " + cairo_status_to_string(status));
    if (std::fflush(out) != 0 || ::fsync(::fileno(out)) != 0 || std::fclose(out) != 0) {
        out = nullptr;
        return discard(SheetError::Write, "cannot write " + target.string() + ": " + std::strerror(errno));
    }
    out = nullptr;
    // The data is flushed and synced before the rename, so the target's name passes to a complete
    // file. On failure an existing target stays as it was.
    fs::rename(tmpPath, target, ec);
    // The message is built before discard runs, whose own remove writes to ec again.
    if (ec) return discard(SheetError::Write, "cannot write " + target.string() + ": " + ec.message());
    return result;
}

}  // namespace Quorvel::Print
