/*
 * Checks a level's pictures and mark data against each other and returns one line of text per
 * problem, so an empty result means that none was found. ValidateLevel first compares sizes and
 * checks the colour list, then counts the pixels of each zone id in the zone image. With these
 * counts it tests each listed zone by a flood fill from its anchor, and finally looks for ids that
 * the mark file leaves out. Apart from an empty zone image, a problem does not end the run, so one
 * call reports as much as it can.
 */
#include "Validate.h"

#include <map>
#include <set>

#include "content/PngUtility.h"

namespace Quorvel::LevelBuilder {
using Utility::PngUtility;

namespace {

// Packs red into the low byte, then green, then blue: bytes 1, 2, 0 give 1 + 2 * 256 = 513. Alpha
// is not part of the code.
std::uint32_t Code(const Image& img, std::size_t i) {
    const std::uint8_t* p = &img.px[i * 4];
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

std::string Size(const Image& img) { return std::to_string(img.width) + " x " + std::to_string(img.height); }

}  // namespace

std::vector<std::string> ValidateLevel(const LevelImages& images, const GamePlay::PaintMarkData& mark) {
    std::vector<std::string> problems;
    const Image& zone = images.zone;
    // Everything below depends on the size of this image. The grey and colour pictures are
    // compared by size only, so a mismatch there need not stop the checks.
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
    const std::size_t n = static_cast<std::size_t>(w) * h;
    // Indexed by zone id: 24 bits carry at most MaxZoneUid.
    std::vector<std::size_t> pixels(PngUtility::MaxZoneUid + 1, 0);
    std::vector<std::uint32_t> codeOf(PngUtility::MaxZoneUid + 1, 0);
    std::set<int> mixed;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t v = Code(zone, i);
        int uid = static_cast<int>(v / PngUtility::ZoneCodeStep);
        // Codes below ZoneCodeStep are line art, which belongs to no zone and needs no entry in
        // the mark file.
        if (uid == 0) continue;
        // The first pixel met sets the zone's code and later ones are compared with it. The set
        // keeps one entry per zone, however many pixels differ.
        if (pixels[uid]++ == 0) codeOf[uid] = v;
        else if (codeOf[uid] != v) mixed.insert(uid);
    }
    for (int uid : mixed)
        problems.push_back("zone " + std::to_string(uid) + " has pixels of more than one colour code");

    std::set<int> listed;
    // Shared by all the fills without a reset: a fill marks only pixels of its own code, and each
    // uid is filled at most once, so no zone finds its pixels already taken. All fills together
    // visit a pixel at most once.
    std::vector<std::uint8_t> seen(n, 0);
    std::vector<std::size_t> queue;
    for (const auto& z : mark.zones) {
        const std::string name = "zone " + std::to_string(z.uid);
        // Must come before the uid is used as an index into pixels.
        if (z.uid < 1 || z.uid > PngUtility::MaxZoneUid) {
            problems.push_back(name + " has an id outside 1.." + std::to_string(PngUtility::MaxZoneUid));
            continue;
        }
        if (!listed.insert(z.uid).second) continue;  // duplicates are reported by the mark checks
        if (z.diameter <= 0) problems.push_back(name + " has no label diameter");
        // Such an anchor has no pixel to start from. The uid is already in listed, so the zone
        // does not turn up among the unlisted ones below.
        if (z.centerX < 0 || z.centerY < 0 || z.centerX >= w || z.centerY >= h) continue;
        if (pixels[z.uid] == 0) {
            problems.push_back(name + " has no pixel in the zone image");
            continue;
        }
        const std::size_t start = static_cast<std::size_t>(z.centerY) * w + z.centerX;
        const std::uint32_t code = Code(zone, start);
        // Starting in line art or in another zone would measure the wrong region, so the fill is
        // left out.
        if (static_cast<int>(code / PngUtility::ZoneCodeStep) != z.uid) {
            problems.push_back(name + ": its anchor (" + std::to_string(z.centerX) + ", " + std::to_string(z.centerY) +
                               ") lies in " +
                               (code < static_cast<std::uint32_t>(PngUtility::ZoneCodeStep) ? std::string("the line art")
                                                                                             : "zone " + std::to_string(code / PngUtility::ZoneCodeStep)));
            continue;
        }
        // The code is split in the byte order of Code: red, green, blue.
        int index = PngUtility::RGB2SketchIndex(code & 255, (code >> 8) & 255, code >> 16);
        if (index != z.sketchId)
            problems.push_back(name + " carries colour index " + std::to_string(index) + " in the zone image but colour " +
                               std::to_string(z.sketchId) + " in the mark file");
        // The paint screen re-fills a zone by a 4-neighbour flood fill over equal bytes from its anchor.
        std::size_t reached = 0;
        queue.clear();
        queue.push_back(start);
        // Pixels are marked when queued, not when taken out, so none is queued twice and reached
        // counts each once.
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
            // The border tests keep the fill from wrapping: at x = 0, p - 1 is the last pixel of
            // the row above.
            if (x > 0) visit(p - 1);
            if (x + 1 < w) visit(p + 1);
            if (y > 0) visit(p - w);
            if (y + 1 < h) visit(p + w);
        }
        // The count covers all pixels with this uid, whatever their code. A zone of 500 pixels in
        // islands of 480 and 20, with its anchor in the larger, reaches 480 and is reported; a
        // zone of mixed codes falls short as well.
        if (reached != pixels[z.uid])
            problems.push_back(name + " is not one 4-connected region: a fill from its anchor reaches " +
                               std::to_string(reached) + " of its " + std::to_string(pixels[z.uid]) + " pixels");
    }
    std::size_t unlisted = 0;
    int firstUnlisted = 0;
    // Listed uids count even if their zone failed a check above, so only ids the mark file does
    // not name are added up. They share one line that gives the smallest.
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

}  // namespace Quorvel::LevelBuilder
