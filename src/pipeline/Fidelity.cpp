/*
 * Measures a finished level in two separate passes and turns each result into one line of text.
 * ComparePhoto walks the colour picture, the zone image and the rescaled photo with one shared
 * pixel index and gathers a colour distance per painted pixel. MeasureZones decodes the zone image
 * into a table of uids, collects area, edge contact and neighbours per uid, and then joins these
 * with the mark's zone list. Both read the zone image through UidAt, where 0 means no zone.
 */
#include "Fidelity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "Quantize.h"
#include "base/ZoneColorCode.h"

namespace Quorvel::LevelBuilder {
// The zone colour code, by the name the game gives it (PngUtility inherits it).
using PngUtility = Utility::ZoneColorCode;

namespace {

// Red is the low byte and blue the high one, the order in which MakeLevel writes the code. The
// integer division drops the remainder below ZoneCodeStep, so a black pixel gives 0.
int UidAt(const Image& zone, std::size_t i) {
    const std::uint8_t* p = &zone.px[i * 4];
    return static_cast<int>((p[0] | (p[1] << 8) | (p[2] << 16)) / PngUtility::ZoneCodeStep);
}

}  // namespace

PhotoDifference ComparePhoto(const Image& colour, const Image& zone, const Image& photo) {
    if (colour.Empty() || photo.Empty()) throw BuildError("the colour picture or the photo is empty");
    // The loop below indexes both images with the same i, so equal sizes are a precondition for
    // its reads.
    if (zone.width != colour.width || zone.height != colour.height)
        throw BuildError("the zone image and the colour picture differ in size");
    const double shapeP = static_cast<double>(photo.width) / photo.height;
    const double shapeC = static_cast<double>(colour.width) / colour.height;
    // The ratio of the two shapes is tested, so the tolerance is relative: 3000 x 2000 against
    // 2048 x 1365 gives about 0.9998 and passes.
    if (std::abs(shapeP / shapeC - 1.0) > 0.01)
        throw BuildError("the photo is " + std::to_string(photo.width) + " x " + std::to_string(photo.height) +
                         ", the picture " + std::to_string(colour.width) + " x " + std::to_string(colour.height) +
                         ": not the same shape");
    const Image scaled = photo.width == colour.width && photo.height == colour.height ? photo : Resize(photo, colour.width, colour.height);
    const std::size_t n = static_cast<std::size_t>(colour.width) * colour.height;
    // Many pixels share a colour pair in a picture of flat zones: memoise the converted colours.
    std::unordered_map<std::uint32_t, Lab> labOf;
    // Returns by value: the loop needs two results at once, and the second call may insert into
    // the map.
    auto lab = [&](const std::uint8_t* p) {
        const std::uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
        auto it = labOf.find(key);
        if (it != labOf.end()) return it->second;
        Lab l = ToOklab({p[0], p[1], p[2]});
        // The cap bounds memory on photos with very many colours; past it, new colours are
        // converted each time they occur.
        if (labOf.size() < (1u << 20)) labOf.emplace(key, l);
        return l;
    };
    std::vector<float> d;
    d.reserve(n);
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (UidAt(zone, i) == 0 || scaled.px[i * 4 + 3] < kAlphaThreshold) continue;
        const float v = LabDistance(lab(&colour.px[i * 4]), lab(&scaled.px[i * 4]));
        d.push_back(v);
        sum += v;
    }
    if (d.empty()) throw BuildError("no zone pixel to compare with the photo");
    PhotoDifference out;
    out.pixels = d.size();
    out.mean = sum / static_cast<double>(d.size());
    // Nearest rank as an index from 0: 30 values give ceil(28.5) - 1 = 28, the 29th smallest. The
    // list is not empty here, so the subtraction cannot wrap.
    const std::size_t k = std::min(d.size() - 1, static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(d.size()))) - 1);
    // Puts just the k-th value in its sorted place, which is cheaper than a full sort; it reorders
    // d, which no longer matters as the sum is taken.
    std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(k), d.end());
    out.p95 = d[k];
    return out;
}

ZoneFigures MeasureZones(const LevelImages& images, const GamePlay::PaintMarkData& mark, int minArea) {
    ZoneFigures f;
    const Image& zone = images.zone;
    f.zones = mark.ZoneCount();
    f.colours = static_cast<int>(mark.sketches.size());
    // The two counts are already set at this point; the other figures stay 0.
    if (zone.Empty() || mark.zones.empty()) return f;
    const int w = zone.width, h = zone.height;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::vector<int> uid(n);
    int maxUid = 0;
    for (std::size_t i = 0; i < n; ++i) maxUid = std::max(maxUid, uid[i] = UidAt(zone, i));
    std::vector<int> area(maxUid + 1, 0);
    std::vector<std::uint8_t> edge(maxUid + 1, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int u = uid[static_cast<std::size_t>(y) * w + x];
            if (u == 0) continue;
            area[u]++;
            if (x == 0 || y == 0 || x + 1 == w || y + 1 == h) edge[u] = 1;
        }
    // Neighbours across the line art: the next zone pixel right of and below every zone pixel,
    // a few pixels over the line at most. The first other zone seen, or -1 for two or more.
    constexpr int kGap = 8;
    std::vector<int> only(maxUid + 1, 0);
    // Records the contact for both zones, because the scan looks only right and down. Once a zone
    // holds -1 it stays there, since no uid equals -1.
    auto meet = [&](int a, int b) {
        for (auto [p, q] : {std::pair{a, b}, std::pair{b, a}}) {
            if (only[p] == 0) only[p] = q;
            else if (only[p] != q) only[p] = -1;
        }
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const int a = uid[i];
            if (a == 0) continue;
            for (int dir = 0; dir < 2; ++dir) {
                // Up to kGap pixels without a zone may lie between: from x = 10, a line over 11 to
                // 18 still lets the zone at 19 count (s = 9), while a line one pixel wider does
                // not.
                for (int s = 1; s <= kGap + 1; ++s) {
                    const int xx = dir == 0 ? x + s : x, yy = dir == 0 ? y : y + s;
                    if (xx >= w || yy >= h) break;
                    const int b = uid[static_cast<std::size_t>(yy) * w + xx];
                    // Meeting the same zone ends the search, as that pixel looks onward itself;
                    // inside a zone this happens at the first step.
                    if (b == a) break;
                    if (b != 0) {
                        meet(a, b);
                        break;
                    }
                }
            }
        }
    std::vector<int> areas;
    f.smallestDiameter = 1 << 30;
    for (const auto& z : mark.zones) {
        f.smallestDiameter = std::min(f.smallestDiameter, z.diameter);
        // The tables end at the highest uid found in the image, so a listed zone beyond it is left
        // out of the area figures, though its diameter has counted.
        if (z.uid < 1 || z.uid > maxUid) continue;
        const int a = area[z.uid];
        areas.push_back(a);
        if (a < minArea) f.belowMinArea++;
        // A positive entry means exactly one neighbour was met; 0 (none) and -1 (several) both
        // fail.
        if (only[z.uid] > 0 && !edge[z.uid]) {
            f.islands++;
            if (a < 4 * minArea) f.smallIslands++;
        }
    }
    if (!areas.empty()) {
        std::sort(areas.begin(), areas.end());
        f.smallestArea = areas.front();
        // With an even count this is the upper of the two middle values: of 4 areas, the third
        // smallest.
        f.medianArea = areas[areas.size() / 2];
    }
    return f;
}

std::string DescribeDifference(const PhotoDifference& d) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "mean Oklab difference to the photo %.4f, 95th percentile %.4f (%zu pixels)", d.mean, d.p95,
                  d.pixels);
    return buf;
}

std::string DescribeFigures(const ZoneFigures& f) {
    char buf[240];
    std::snprintf(buf, sizeof buf,
                  "%d zones, %d colours, smallest zone %d pixels (label diameter %d), median %d pixels, %d below the "
                  "minimum area, %d islands (%d small)",
                  f.zones, f.colours, f.smallestArea, f.smallestDiameter, f.medianArea, f.belowMinArea, f.islands, f.smallIslands);
    return buf;
}

}  // namespace Quorvel::LevelBuilder
