/*
 * Judges a finished level and its art, giving problems back as text lines, so an empty list means
 * nothing was found. ValidateLevel checks the structure of the mark data against the zone image,
 * CheckPlayable the sizes and colours a player has to deal with, and CheckThumbnail the small
 * picture against the finished one. For the art, MeasureArt and SubjectInset produce numbers that
 * meet in an ArtMeasures, which CheckArt compares with the limits and DescribeArt prints. The zone
 * image is a map, not a picture: a pixel's packed colour divided by ZoneCodeStep is its zone id,
 * and id 0 belongs to no zone. The functions share no state and leave their inputs unchanged.
 */
#include "Validate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "Level.h"
#include "Quantize.h"

#include "base/ZoneColorCode.h"

namespace Quorvel::LevelBuilder {
// The zone colour code, by the name the game gives it (PngUtility inherits it).
using PngUtility = Utility::ZoneColorCode;

namespace {

// Packs the red, green and blue of pixel i into one number with red in the low byte, leaving alpha
// out: bytes 5, 1, 0 give 5 + 256 = 261. The index counts pixels, not bytes, and the callers keep
// it inside the picture.
std::uint32_t Code(const Image& img, std::size_t i) {
    const std::uint8_t* p = &img.px[i * 4];
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

std::string Size(const Image& img) { return std::to_string(img.width) + " x " + std::to_string(img.height); }

// The paint screen's number labels: the template's 100-pixel font, scaled with the zone's label
// diameter up to 250, in layers shown below orthographic sizes 2000, 1400 and 900.
constexpr double kLabelFont = 100, kLabelFullDiameter = 250;
constexpr double kDigitHeight = 0.72, kDigitWidth = 0.56;  // of the font size, Noto Sans Bold digits

// Screen pixels per picture pixel at the zoom where a label of this diameter first shows: the
// 1920-pixel screen height over the visible height, which is twice the orthographic size. Diameter
// 100 gives 1920 / 4000 = 0.48, 50 gives about 0.69, and 20, being not above the last limit, about
// 1.07.
double LayerShowScale(int diameter) {
    const double ortho = diameter > 70 ? 2000 : diameter > 20 ? 1400 : 900;
    return 1920.0 / (2 * ortho);
}

}  // namespace

// Zone problems are counted and one example of each kind is named, so a level with hundreds of
// poor zones still gives a short list. Colour pairs get a line each. One zone can count as small,
// faint and outside at once.
std::vector<std::string> CheckPlayable(const LevelImages& images, const GamePlay::PaintMarkData& mark) {
    std::vector<std::string> problems;
    const Image& zone = images.zone;
    const int w = zone.width, h = zone.height;
    if (zone.Empty()) return problems;
    // 126 / 8 = 15.75 is rounded up to 16, so diameter 16 passes and 15, only 120 pixels on
    // screen, does not.
    const int minDiameter = static_cast<int>(std::ceil(kMinTapScreenPx / kDeepestZoomScale));
    int small = 0, smallest = 1 << 30, smallUid = 0, outside = 0, outsideUid = 0, faint = 0, faintUid = 0;
    for (const auto& z : mark.zones) {
        if (z.diameter < minDiameter) {
            ++small;
            // The comma puts both assignments under the one if, so the zone named in the message
            // is the one with the smallest diameter. On a tie the zone listed first stays.
            if (z.diameter < smallest) smallest = z.diameter, smallUid = z.uid;
        }
        const double font = kLabelFont * std::min(1.0, z.diameter / kLabelFullDiameter);
        const double height = font * kDigitHeight;
        // Diameter 13 gives font size 5.2 and digits 3.74 high, or 3.99 pixels when the layer
        // appears, which is too faint. Diameter 14 gives 4.30 there and about 32 at the deepest
        // zoom, and passes.
        if (height * LayerShowScale(z.diameter) < 4 || height * kDeepestZoomScale < 24) {
            // The old count is tested before this zone is added, so the id kept is that of the
            // first faint zone; outsideUid is kept in the same way.
            if (faint++ == 0) faintUid = z.uid;
        }
        // The label's box, sampled on a 5 x 5 grid, must be the zone's own pixels.
        const double halfW = font * kDigitWidth * std::to_string(z.sketchId).size() / 2, halfH = height / 2;
        bool inside = true;
        for (int gy = 0; gy < 5 && inside; ++gy)
            for (int gx = 0; gx < 5 && inside; ++gx) {
                // gx runs from 0 to 4 in steps of half a half-width, so the samples reach from
                // centerX - halfW to centerX + halfW with the anchor's own column at gx = 2. The
                // rows work alike.
                const int x = static_cast<int>(std::lround(z.centerX - halfW + gx * halfW / 2));
                const int y = static_cast<int>(std::lround(z.centerY - halfH + gy * halfH / 2));
                // The bounds come first because || stops there, before Code would read beyond the
                // picture. A label reaching over the picture's edge therefore counts as outside
                // its zone.
                if (x < 0 || y < 0 || x >= w || y >= h ||
                    static_cast<int>(Code(zone, static_cast<std::size_t>(y) * w + x) / PngUtility::ZoneCodeStep) != z.uid)
                    inside = false;
            }
        if (!inside && outside++ == 0) outsideUid = z.uid;
    }
    if (small > 0)
        problems.push_back(std::to_string(small) + " zone(s) narrower than a finger at the deepest zoom (label diameter below " +
                           std::to_string(minDiameter) + "; zone " + std::to_string(smallUid) + " has " + std::to_string(smallest) + ")");
    if (outside > 0)
        problems.push_back(std::to_string(outside) + " number(s) reach out of their zone (first: zone " + std::to_string(outsideUid) + ")");
    if (faint > 0)
        problems.push_back(std::to_string(faint) + " number(s) too small to read (first: zone " + std::to_string(faintUid) + ")");
    for (std::size_t i = 0; i < mark.sketches.size(); ++i)
        for (std::size_t j = i + 1; j < mark.sketches.size(); ++j) {
            const auto& a = mark.sketches[i];
            const auto& b = mark.sketches[j];
            // Channels are clamped before they are narrowed to a byte, where 256 would turn into 0
            // and give a false distance. ValidateLevel is what reports such a channel.
            auto rgb = [](const GamePlay::PaintSketch& s) {
                return Rgb{static_cast<std::uint8_t>(std::clamp(s.r, 0, 255)), static_cast<std::uint8_t>(std::clamp(s.g, 0, 255)),
                           static_cast<std::uint8_t>(std::clamp(s.b, 0, 255))};
            };
            const float d = LabDistance(ToOklab(rgb(a)), ToOklab(rgb(b)));
            if (d < kMinPaletteDistance) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "colours %d and %d are too alike (Oklab distance %.3f, at least %.3f needed)", a.id,
                              b.id, d, kMinPaletteDistance);
                problems.push_back(buf);
            }
        }
    return problems;
}

std::vector<std::string> CheckThumbnail(const Image& thumbnail, const Image& colour) {
    constexpr int kSide = 48;
    if (thumbnail.Empty() || colour.Empty()) return {"the thumbnail or the colour picture is empty"};
    const Image t = Resize(thumbnail, kSide, kSide);
    const Image c = MakeThumbnail(colour, colour, kSide, ThumbStyle::Colour);
    // Running sums for the correlation of lightness and the cosine of the tints, so one pass over
    // the 2304 pixels is enough.
    double sl = 0, sc = 0, sll = 0, scc = 0, slc = 0, dot = 0, tt = 0, cc = 0;
    const int n = kSide * kSide;
    for (int i = 0; i < n; ++i) {
        const Lab a = ToOklab({t.px[i * 4], t.px[i * 4 + 1], t.px[i * 4 + 2]});
        const Lab b = ToOklab({c.px[i * 4], c.px[i * 4 + 1], c.px[i * 4 + 2]});
        sl += a.L, sc += b.L, sll += a.L * a.L, scc += b.L * b.L, slc += a.L * b.L;
        const double chroma = std::hypot(b.a, b.b);
        // Weighted by the chroma of the finished picture, so its vivid pixels decide the tint and
        // its greys, whose a/b direction is mostly noise, hardly count.
        dot += chroma * (a.a * b.a + a.b * b.b), tt += chroma * (a.a * a.a + a.b * a.b), cc += chroma * (b.a * b.a + b.b * b.b);
    }
    std::vector<std::string> problems;
    // Sums of squared deviations, that is n times the variance; the factor n cancels in the
    // correlation. Lightness 0.2 and 0.6 give 0.40 - 0.64 / 2 = 0.08.
    const double varT = sll - sl * sl / n, varC = scc - sc * sc / n;
    // A picture of one even lightness has no variance to divide by, so the correlation is taken as
    // 1 and raises no problem; the cosine below treats a picture without tint likewise.
    const double corr = varT > 1e-9 && varC > 1e-9 ? (slc - sl * sc / n) / std::sqrt(varT * varC) : 1.0;
    const double cosine = tt > 1e-12 && cc > 1e-12 ? dot / std::sqrt(tt * cc) : 1.0;
    char buf[160];
    if (corr < 0.6) {
        std::snprintf(buf, sizeof buf, "the thumbnail's light and dark do not follow the picture (correlation %.2f, at least 0.60)", corr);
        problems.push_back(buf);
    }
    if (cosine < 0.6) {
        std::snprintf(buf, sizeof buf, "the thumbnail's colours are not the picture's (tint cosine %.2f, at least 0.60)", cosine);
        problems.push_back(buf);
    }
    return problems;
}

// Gathers problems instead of stopping at the first; only an empty zone image ends it early. The
// pixel count over the whole map must come before the loop over the zones, which compares each
// zone with its count.
std::vector<std::string> ValidateLevel(const LevelImages& images, const GamePlay::PaintMarkData& mark) {
    std::vector<std::string> problems;
    const Image& zone = images.zone;
    if (zone.Empty()) return {"the zone image is empty"};
    if (zone.width > 32767 || zone.height > 32767) problems.push_back("the zone image is larger than 32767 pixels a side");
    if (images.grey.width != zone.width || images.grey.height != zone.height)
        problems.push_back("the grey picture is " + Size(images.grey) + ", the zone image " + Size(zone));
    if (images.colour.width != zone.width || images.colour.height != zone.height)
        problems.push_back("the colour picture is " + Size(images.colour) + ", the zone image " + Size(zone));

    for (auto& p : mark.Validate(zone.width, zone.height)) problems.push_back(p);
    if (mark.zones.empty()) problems.push_back("the mark file lists no zone");
    if (mark.sketches.empty()) problems.push_back("the mark file lists no colour");

    std::set<int> sketchIds;
    for (const auto& s : mark.sketches) {
        if (s.id < 1 || s.id >= PngUtility::SketchCodeCount)
            problems.push_back("colour " + std::to_string(s.id) + " has an id outside 1.." +
                               std::to_string(PngUtility::SketchCodeCount - 1));
        if (!sketchIds.insert(s.id).second) problems.push_back("colour id " + std::to_string(s.id) + " is used twice");
        if (s.r < 0 || s.r > 255 || s.g < 0 || s.g > 255 || s.b < 0 || s.b > 255)
            problems.push_back("colour " + std::to_string(s.id) + " has a channel outside 0..255");
        if (s.zones.empty()) problems.push_back("colour " + std::to_string(s.id) + " has no zone");
    }

    // Pixels per zone id in the map, and the colour code each id carries.
    const int w = zone.width, h = zone.height;
    // The cast comes before the multiplication so that the product is formed in size_t. An
    // oversized image is reported above but still examined, and 50000 x 50000 would not fit a
    // 32-bit int.
    const std::size_t n = static_cast<std::size_t>(w) * h;
    // Indexed by zone id: 24 bits carry at most MaxZoneUid.
    std::vector<std::size_t> pixels(PngUtility::MaxZoneUid + 1, 0);
    std::vector<std::uint32_t> codeOf(PngUtility::MaxZoneUid + 1, 0);
    std::set<int> mixed;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t v = Code(zone, i);
        int uid = static_cast<int>(v / PngUtility::ZoneCodeStep);
        if (uid == 0) continue;
        // The first pixel of a zone sets the code the others must match. A pixel with the same id
        // but another code carries a different colour part, and the set keeps that to one line per
        // zone.
        if (pixels[uid]++ == 0) codeOf[uid] = v;
        else if (codeOf[uid] != v) mixed.insert(uid);
    }
    for (int uid : mixed)
        problems.push_back("zone " + std::to_string(uid) + " has pixels of more than one colour code");

    std::set<int> listed;
    // Shared by the fills of all zones without being cleared. That works because a fill marks
    // pixels of one code, a code belongs to one id, and a repeated id is skipped below.
    std::vector<std::uint8_t> seen(n, 0);
    std::vector<std::size_t> queue;
    for (const auto& z : mark.zones) {
        const std::string name = "zone " + std::to_string(z.uid);
        // Must precede the lookups in pixels, which has MaxZoneUid + 1 entries and is indexed by
        // this id.
        if (z.uid < 1 || z.uid > PngUtility::MaxZoneUid) {
            problems.push_back(name + " has an id outside 1.." + std::to_string(PngUtility::MaxZoneUid));
            continue;
        }
        if (!listed.insert(z.uid).second) continue;  // duplicates are reported by the mark checks
        if (z.diameter <= 0) problems.push_back(name + " has no label diameter");
        // Keeps the read of the anchor pixel inside the image. The id is already in listed, so its
        // pixels do not count as unlisted further down.
        if (z.centerX < 0 || z.centerY < 0 || z.centerX >= w || z.centerY >= h) continue;
        if (pixels[z.uid] == 0) {
            problems.push_back(name + " has no pixel in the zone image");
            continue;
        }
        const std::size_t start = static_cast<std::size_t>(z.centerY) * w + z.centerX;
        const std::uint32_t code = Code(zone, start);
        if (static_cast<int>(code / PngUtility::ZoneCodeStep) != z.uid) {
            problems.push_back(name + ": its anchor (" + std::to_string(z.centerX) + ", " + std::to_string(z.centerY) +
                               ") lies in " +
                               (code < static_cast<std::uint32_t>(PngUtility::ZoneCodeStep) ? std::string("the line art")
                                                                                             : "zone " + std::to_string(code / PngUtility::ZoneCodeStep)));
            continue;
        }
        // Takes the bytes apart in the order Code packed them. The code has 24 bits, so the top
        // byte needs no mask.
        int index = PngUtility::RGB2SketchIndex(code & 255, (code >> 8) & 255, code >> 16);
        if (index != z.sketchId)
            problems.push_back(name + " carries colour index " + std::to_string(index) + " in the zone image but colour " +
                               std::to_string(z.sketchId) + " in the mark file");
        // The paint screen re-fills a zone by a 4-neighbour flood fill over equal bytes from its anchor.
        std::size_t reached = 0;
        queue.clear();
        queue.push_back(start);
        // A pixel is marked when it is pushed, not when it is popped, so it enters the stack once
        // and reached counts it once.
        seen[start] = 1;
        while (!queue.empty()) {
            std::size_t p = queue.back();
            queue.pop_back();
            ++reached;
            int x = static_cast<int>(p % w), y = static_cast<int>(p / w);
            auto visit = [&](std::size_t q) {
                if (!seen[q] && Code(zone, q) == code) {
                    seen[q] = 1;
                    queue.push_back(q);
                }
            };
            // The tests on x stop the fill from running over the end of a row: with w = 100, pixel
            // 99 ends row 0 and pixel 100 starts row 1, though their indexes are neighbours.
            if (x > 0) visit(p - 1);
            if (x + 1 < w) visit(p + 1);
            if (y > 0) visit(p - w);
            if (y + 1 < h) visit(p + w);
        }
        // A zone of 500 pixels with a separate island of 20 is reached in 480 places and reported.
        // A zone of mixed codes fails here too, since the fill follows one code while the count
        // goes by id.
        if (reached != pixels[z.uid])
            problems.push_back(name + " is not one 4-connected region: a fill from its anchor reaches " +
                               std::to_string(reached) + " of its " + std::to_string(pixels[z.uid]) + " pixels");
    }
    std::size_t unlisted = 0;
    int firstUnlisted = 0;
    for (int uid = 1; uid <= PngUtility::MaxZoneUid; ++uid)
        if (pixels[uid] > 0 && !listed.count(uid)) {
            if (unlisted == 0 || uid < firstUnlisted) firstUnlisted = uid;
            ++unlisted;
        }
    if (unlisted > 0)
        problems.push_back(std::to_string(unlisted) + " zone id(s) of the zone image are not in the mark file (first: " +
                           std::to_string(firstUnlisted) + ")");
    return problems;
}

namespace {

Rgb SketchRgb(const GamePlay::PaintSketch& s) {
    return Rgb{static_cast<std::uint8_t>(std::clamp(s.r, 0, 255)), static_cast<std::uint8_t>(std::clamp(s.g, 0, 255)),
               static_cast<std::uint8_t>(std::clamp(s.b, 0, 255))};
}

// A neutral grey has no tint, so its Oklab L describes it fully and MeasureArt can set a and b to
// 0.
float GreyLightness(int v) {
    const auto g = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    return ToOklab({g, g, g}).L;
}

}  // namespace

ArtMeasures MeasureArt(const LevelImages& images, const GamePlay::PaintMarkData& mark) {
    ArtMeasures m;
    m.zones = mark.ZoneCount();
    const Image& zone = images.zone;
    const Image& grey = images.grey;
    const int w = zone.width, h = zone.height;
    // Without matching pictures or zones the defaults stay. They lie on the passing side of the
    // limits in CheckArt, so an unmeasured level gives no complaint there.
    if (zone.Empty() || grey.width != w || grey.height != h || mark.zones.empty()) return m;

    std::vector<std::size_t> perColour;
    for (const auto& s : mark.sketches) perColour.push_back(s.zones.size());
    // Sorting through reverse iterators puts the largest counts first. Colours with 5, 3 and 2
    // zones give (5 + 3) / 10 = 0.8.
    std::sort(perColour.rbegin(), perColour.rend());
    std::size_t top = 0;
    for (std::size_t i = 0; i < perColour.size() && i < 2; ++i) top += perColour[i];
    m.topTwoShare = static_cast<double>(top) / mark.zones.size();

    for (std::size_t i = 0; i < mark.sketches.size(); ++i)
        for (std::size_t j = i + 1; j < mark.sketches.size(); ++j)
            m.minPaletteDistance = std::min<double>(
                m.minPaletteDistance, LabDistance(ToOklab(SketchRgb(mark.sketches[i])), ToOklab(SketchRgb(mark.sketches[j]))));

    // The unpainted grey of a zone: the grey picture around its anchor (the point farthest from
    // its border, so clear of the line art), over the zone's own pixels.
    std::map<int, Lab> colourOf;
    for (const auto& s : mark.sketches) colourOf[s.id] = ToOklab(SketchRgb(s));
    for (const auto& z : mark.zones) {
        if (z.centerX < 0 || z.centerY < 0 || z.centerX >= w || z.centerY >= h) continue;
        const std::uint32_t code = Code(zone, static_cast<std::size_t>(z.centerY) * w + z.centerX);
        int sum = 0, count = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = z.centerX + dx, y = z.centerY + dy;
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                // Neighbours with another code are left out, so in a narrow zone the line art does
                // not darken the average.
                if (Code(zone, i) != code) continue;
                sum += grey.px[i * 4], ++count;
            }
        // Adding half the count rounds to the nearest: 2003 over 9 pixels is 222.6 and gives 223.
        // The anchor itself matches its own code, so count is at least 1.
        const int v = (sum + count / 2) / std::max(1, count);
        const float L = GreyLightness(v);
        m.unpaintedLightness = std::min<double>(m.unpaintedLightness, L);
        auto c = colourOf.find(z.sketchId);
        if (c != colourOf.end()) m.minGreyDistance = std::min<double>(m.minGreyDistance, LabDistance(c->second, Lab{L, 0, 0}));
    }

    // Line art: pixels of no zone whose four neighbours are of no zone either (the lines' cores, not
    // their blended edges); white is the paper around a drawing, not a line.
    std::array<std::size_t, 256> histogram{};
    std::size_t lines = 0;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            // The loops leave out the outermost rows and columns, so the four neighbours read here
            // exist.
            if (Code(zone, i) != 0 || Code(zone, i - 1) != 0 || Code(zone, i + 1) != 0 || Code(zone, i - w) != 0 ||
                Code(zone, i + w) != 0)
                continue;
            const std::uint8_t g = grey.px[i * 4];
            if (g >= 248) continue;
            ++histogram[g], ++lines;
        }
    if (lines > 0) {
        std::size_t seen = 0;
        // Finds the median by adding up the histogram until half the pixels are covered; with 5
        // line pixels it stops at the third darkest. Without line pixels lineLightness stays 0,
        // which passes.
        for (int g = 0; g < 256; ++g)
            if ((seen += histogram[g]) * 2 >= lines) {
                m.lineLightness = GreyLightness(g);
                break;
            }
    }
    return m;
}

// Grows a box around the opaque pixels and takes its narrowest margin. In a picture 100 wide, a
// box from column 5 to 89 leaves 5 and 10 columns, so 0.05 across. An empty picture leaves x1 at
// -1 and returns before the division.
double SubjectInset(const Image& subject) {
    int x0 = subject.width, y0 = subject.height, x1 = -1, y1 = -1;
    for (int y = 0; y < subject.height; ++y)
        for (int x = 0; x < subject.width; ++x)
            if (subject.At(x, y)[3] >= kAlphaThreshold) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return -1;
    const double dx = std::min(x0, subject.width - 1 - x1) / static_cast<double>(subject.width);
    const double dy = std::min(y0, subject.height - 1 - y1) / static_cast<double>(subject.height);
    return std::min(dx, dy);
}

std::vector<std::string> CheckArt(const ArtMeasures& m, bool colourShare) {
    std::vector<std::string> out;
    char buf[200];
    // The small allowance lets a share of exactly one half, such as 5 zones of 10, pass in spite
    // of rounding.
    if (colourShare && m.topTwoShare > kMaxTopTwoShare + 1e-9) {
        std::snprintf(buf, sizeof buf, "the two most used colours hold %.0f %% of the zones (at most %.0f %%)", m.topTwoShare * 100,
                      kMaxTopTwoShare * 100);
        out.push_back(buf);
    }
    if (m.minPaletteDistance < kMinArtPaletteDistance) {
        std::snprintf(buf, sizeof buf, "two palette colours are %.3f apart in Oklab (at least %.2f)", m.minPaletteDistance,
                      kMinArtPaletteDistance);
        out.push_back(buf);
    }
    if (m.minGreyDistance < kMinGreyDistance) {
        std::snprintf(buf, sizeof buf, "a palette colour is %.3f from the unpainted grey of its zones (at least %.2f)",
                      m.minGreyDistance, kMinGreyDistance);
        out.push_back(buf);
    }
    if (m.lineLightness > kMaxLineLightness) {
        std::snprintf(buf, sizeof buf, "the line art is too light in the grey picture (Oklab L %.2f, at most %.2f)", m.lineLightness,
                      kMaxLineLightness);
        out.push_back(buf);
    }
    if (m.unpaintedLightness < kMinUnpaintedLightness) {
        std::snprintf(buf, sizeof buf, "an unpainted zone is too dark in the grey picture (Oklab L %.2f, at least %.2f)",
                      m.unpaintedLightness, kMinUnpaintedLightness);
        out.push_back(buf);
    }
    // A negative inset means unknown and is not judged. MeasureArt does not set it, so the caller
    // fills it in from SubjectInset on the source art.
    if (m.subjectInset >= 0 && m.subjectInset < kMinSubjectInset) {
        std::snprintf(buf, sizeof buf, "the subject comes within %.1f %% of the frame's edge (at least %.0f %%)", m.subjectInset * 100,
                      kMinSubjectInset * 100);
        out.push_back(buf);
    }
    return out;
}

std::string DescribeArt(const ArtMeasures& m) {
    char buf[240];
    std::snprintf(buf, sizeof buf,
                  "%d zones, two most used colours %.0f %%, closest colours %.3f, closest to the unpainted grey %.3f, "
                  "lines L %.2f, darkest unpainted L %.2f",
                  m.zones, m.topTwoShare * 100, m.minPaletteDistance, m.minGreyDistance, m.lineLightness, m.unpaintedLightness);
    std::string s = buf;
    if (m.subjectInset >= 0) {
        // The buffer can be used again because s already holds a copy of the first part.
        std::snprintf(buf, sizeof buf, ", subject %.1f %% inside the edges", m.subjectInset * 100);
        s += buf;
    }
    return s;
}

}  // namespace Quorvel::LevelBuilder
