#pragma once
// From an index map (one palette entry a pixel) to the zones of a paint-by-number picture:
// 4-connected regions, small and thin regions merged into their best neighbour (or turned into
// ink when they are dark details of a drawing), smoothed borders, line art between zones, and for
// every zone its label anchor at the pole of inaccessibility.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Quantize.h"

namespace Quorvel::LevelBuilder {

struct SegmentOptions {
    // Width of the line art between zones, in pixels.
    double lineWidth = 4;
    // Smallest zone area and smallest label diameter (twice the anchor's distance to the border)
    // a zone may have once the line art is drawn; 0 derives them from the picture size.
    int minArea = 0;
    int minDiameter = 0;
    int maxZones = 1500;
    // Thin or tiny dark parts of a drawing (eyes, mouths, strokes) become line art instead of
    // vanishing into their neighbour.
    bool inkDetails = true;
    float inkLightness = 0.42f;
    // Pixels of this colour are line art as drawn (outlines and grout of composed pictures).
    std::optional<Rgb> inkColour;
    // Mode-filter passes: on the index map (speckle of photos), and on the region borders.
    int denoisePasses = 0;
    int smoothPasses = 1;
    // Regions below alikeArea whose closest colour among their neighbours lies nearer than
    // alikeDistance (Oklab) melt into that neighbour too; 0 leaves them.
    int alikeArea = 0;
    float alikeDistance = 0;
};

enum class PixelKind : std::uint8_t { Zone, Line, Background };

struct SegZone {
    int colour = 0;     // palette index
    int x = 0, y = 0;   // anchor, rows from the top
    int diameter = 0;   // twice the anchor's distance to the nearest pixel outside the zone
    int area = 0;
};

struct Segmentation {
    int width = 0, height = 0;
    std::vector<Rgb> palette;
    std::vector<SegZone> zones;
    // Per pixel: the zone index (into zones) or -1, and what the pixel is.
    std::vector<std::int32_t> zoneOf;
    std::vector<PixelKind> kind;
    // Per pixel: the palette index the pixel had before the line art was drawn (-1 background),
    // so line edges can be blended into the colour beneath them; ink pixels are marked.
    std::vector<std::int32_t> under;
    std::vector<std::uint8_t> ink;
};

struct SegmentStats {
    int initialRegions = 0;
    int mergedAway = 0;
    int inked = 0;
    int fragmentsDropped = 0;
};

// Throws BuildError when no zone of the minimum size fits.
Segmentation Segment(const Quantized& q, int width, int height, const SegmentOptions& options,
                     SegmentStats* stats = nullptr);

// Derived defaults for a picture of this size.
int DefaultMinArea(int width, int height);
int DefaultMinDiameter(int width, int height);

// Mode filter on an index map (used for photos before regions are built).
void ModeFilter(std::vector<std::uint16_t>& index, int width, int height, int passes);

}  // namespace Quorvel::LevelBuilder
