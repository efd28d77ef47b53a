#pragma once
// Smoothing of photos before their colours are reduced: sensor noise, skin pores, fur and the
// fine steps of a sky's gradient become flat, while the edges between things stay sharp, so the
// colour boundaries follow the shapes of the photo instead of its texture.
#include "Raster.h"
#include "Segment.h"

namespace Quorvel::LevelBuilder {

struct EdgeSmoothOptions {
    // Spatial reach, in pixels, and the Oklab difference that counts as an edge.
    double sigmaSpace = 16;
    double sigmaRange = 0.08;
    int iterations = 3;
};

// Edge-aware recursive filtering along the image's own geodesic distances (the domain transform:
// horizontal and vertical passes, each iteration with a shorter reach), computed in Oklab. Alpha
// is kept; linear in the pixel count.
Image EdgePreservingSmooth(const Image& src, const EdgeSmoothOptions& options);

// Moves every palette colour that paints zones to the mean of the photo's own pixels it paints
// (in Oklab, its chroma raised by `chromaBoost` as the quantiser raises it), as long as it stays at
// least `minDistance` from every other colour; the colours covering most pixels move first.
// Merging gave small regions a neighbour's colour and the smoothing shifted the rest, so the
// means lie closer to what the photo shows.
void RefitPalette(Segmentation& s, const Image& photo, float chromaBoost, float minDistance);

}  // namespace Quorvel::LevelBuilder
