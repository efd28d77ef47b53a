#pragma once
// The pixel core of the paint screen: the zone map (which zone each pixel belongs to) and the draw
// buffer (whose alpha masks the grey picture over the colour picture). Both are A, R, G, B bytes,
// bottom row first. No textures here: the screen hands in decoded bytes and uploads the result.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "paint/model/PaintMarkData.h"
#include "paint/model/PaintProgress.h"
#include "paint/model/ZoneRuns.h"

namespace Quorvel::GamePlay {

// Draw-buffer mask values.
inline constexpr std::uint8_t kMaskUnfilled = 255;
inline constexpr std::uint8_t kMaskHighlighted = 100;
inline constexpr std::uint8_t kMaskFilled = 0;

// A rectangle of buffer pixels, inclusive bounds; empty when minX > maxX.
struct PixelRect {
    int minX = 0, minY = 0, maxX = -1, maxY = -1;
    bool Empty() const { return minX > maxX || minY > maxY; }
    void Add(int x0, int x1, int y) {
        if (Empty()) {
            minX = x0, maxX = x1, minY = maxY = y;
            return;
        }
        if (x0 < minX) minX = x0;
        if (x1 > maxX) maxX = x1;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
    }
};

class PaintEngine {
public:
    std::vector<std::uint8_t> rawDrawBuffer;
    std::vector<std::uint8_t> zoneRawData;  // set through DecodeZoneMap, which indexes it
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::int32_t IndexLength() const { return indexLength_; }
    const std::string& Level() const { return level_; }

    // False (and nothing set) when a side is not 1..32767: points keep 16-bit coordinates.
    bool Init(std::shared_ptr<const PaintMarkData> data, std::string lvl, int w, int h);
    // Take the decoded bytes; false, and the buffer left empty, when their size is not
    // 4 x width x height. With either buffer empty every fill does nothing and every pixel is zone 0.
    bool DecodeZoneMap(std::vector<std::uint8_t> tex);
    // The same with the map's index built ahead (ZoneRuns::Build on these bytes, on any thread);
    // one built for another size is built again.
    bool DecodeZoneMap(std::vector<std::uint8_t> tex, ZoneRuns index);
    bool DecodeDrawBuffer(const PaintProgress& prog, std::vector<std::uint8_t> drawTex);

    void DrawZone(std::int32_t zoneId, std::uint8_t alpha);
    void DrawZoneList(const std::vector<std::int32_t>& zoneIdList, std::uint8_t alpha,
                      const PaintProgress& paintProgress);
    void DrawAllZoneList(std::uint8_t alpha);
    // Coordinates outside the picture change nothing.
    void FloodFill(int x, int y, std::uint8_t alpha);
    // Fills with 0 and returns the pixels set, in the order of a breadth-first walk whose
    // neighbours are taken below, right, left, above; widens minPt/maxPt to cover them.
    std::vector<Point> PaintZoneFloodFill(int x, int y, IntPoint& minPt, IntPoint& maxPt);
    // 0 for line art, background, coordinates outside the picture and a missing zone map.
    std::int16_t PointToZoneId(int x, int y) const;
    void Clear();

    // The pixels whose mask changed since the last ResetDirty, so the screen can upload only them.
    const PixelRect& DirtyRect() const { return dirty_; }
    void ResetDirty() { dirty_ = PixelRect{}; }

private:
    bool Ready() const;
    std::uint32_t Key(std::size_t index) const;

    std::int32_t indexLength_ = 0;
    std::string level_;
    std::shared_ptr<const PaintMarkData> paintMarkData_;
    // The fill from the zone index, when the region's masks allow it; false when the span fill must
    // walk the picture.
    template <class OnSpan>
    bool IndexedFill(int x, int y, std::uint8_t alpha, OnSpan&& onSpan);
    template <class OnSpan>
    void SpanFill(int x, int y, std::uint8_t alpha, OnSpan&& onSpan);

    struct Seed {
        std::uint32_t row, left, right, parentLeft, parentRight;
        std::int32_t dir;  // the row it came from is row - dir
    };
    std::vector<Seed> seeds_;                // reused by every fill
    std::vector<std::uint8_t> regionMarks_;  // one byte a pixel, all clear between fills
    ZoneRuns zoneRuns_;
    PixelRect dirty_;
};

}  // namespace Quorvel::GamePlay
