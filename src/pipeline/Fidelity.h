#pragma once
// How well a level made from a photo keeps the photo: the colour difference of the finished colour
// picture against the photo, and figures about its zones that show speckle (tiny zones, zones
// that sit alone inside one other zone).
#include <cstddef>
#include <string>

#include "Raster.h"
#include "Validate.h"
#include "paint/model/PaintMarkData.h"

namespace Quorvel::LevelBuilder {

struct PhotoDifference {
    double mean = 0;   // mean Oklab distance over the pixels a player paints
    double p95 = 0;    // its 95th percentile
    std::size_t pixels = 0;
};

// The photo is scaled to the colour picture's size (the shape must match within 1 %, as `make`
// keeps it); line art and the pixels of no zone are left out, and so are the photo's transparent
// pixels. Throws BuildError when the shapes differ or no pixel is left to compare.
PhotoDifference ComparePhoto(const Image& colour, const Image& zone, const Image& photo);

struct ZoneFigures {
    int zones = 0;
    int colours = 0;
    int smallestDiameter = 0;  // label diameter, picture pixels
    int smallestArea = 0;      // pixels of the zone image
    int medianArea = 0;
    // Zones smaller than `minArea` pixels, and zones whose only neighbour across the line art is
    // one other zone and that do not touch the picture's edge: a photo cut into speckle has many.
    int belowMinArea = 0;
    int islands = 0;
    int smallIslands = 0;  // islands below 4 x minArea
};

// `minArea` is the pipeline's smallest zone for the picture's size (DefaultMinArea).
ZoneFigures MeasureZones(const LevelImages& images, const GamePlay::PaintMarkData& mark, int minArea);

std::string DescribeDifference(const PhotoDifference& d);
std::string DescribeFigures(const ZoneFigures& f);

}  // namespace Quorvel::LevelBuilder
