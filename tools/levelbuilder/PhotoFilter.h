#pragma once
// Smoothing of photos before their colours are reduced: sensor noise, skin pores, fur and the
// fine steps of a sky's gradient become flat, while the edges between things stay sharp, so the
// colour boundaries follow the shapes of the photo instead of its texture.
#include "Raster.h"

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

}  // namespace Quorvel::LevelBuilder
