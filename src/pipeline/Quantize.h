#pragma once
// Colour reduction in the Oklab space, where distances follow what the eye sees: a palette from a
// drawing's own flat colours, or k-means for photos and painted art, and the index map that gives
// every pixel its palette entry.
#include <cstdint>
#include <vector>

#include "Raster.h"

namespace Quorvel::LevelBuilder {

struct Lab {
    float L = 0, a = 0, b = 0;
};

Lab ToOklab(Rgb c);
Rgb FromOklab(const Lab& c);
float LabDistance(const Lab& x, const Lab& y);
// Perceived lightness 0..1.
inline float Lightness(Rgb c) { return ToOklab(c).L; }

// Pixels whose alpha is below this are background: they belong to no zone.
inline constexpr std::uint8_t kAlphaThreshold = 128;
inline constexpr std::uint16_t kBackgroundIndex = 0xFFFF;

struct QuantizeOptions {
    int maxColors = 24;
    // Palette colours closer than this (Oklab distance) are one colour to a player.
    float mergeDistance = 0.035f;
    // Chroma boost for k-means palettes: cluster means are duller than the colours one sees.
    float chromaBoost = 1.12f;
    // Use the image's own exact colours when a few of them cover nearly every pixel (flat art),
    // otherwise k-means.
    bool allowExact = true;
    unsigned seed = 1;
    // A painter's own paints: every pixel takes the nearest of these (Oklab) and the palette is
    // exactly this list, in its order; maxColors and the merging play no part.
    std::vector<Rgb> fixedPalette;
};

struct Quantized {
    std::vector<Rgb> palette;
    // One entry a pixel: palette index, or kBackgroundIndex.
    std::vector<std::uint16_t> index;
    bool exact = false;  // palette taken from the image's own colours
};

Quantized QuantizeImage(const Image& image, const QuantizeOptions& options);

}  // namespace Quorvel::LevelBuilder
