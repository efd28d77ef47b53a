/*
 * Paints a picture from one seeded generator: it draws 40 random blobs, then goes pixel by pixel,
 * laying the blobs in list order over a vertical gradient and adding noise.
 */
#include "Synthetic.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Quorvel::LevelBuilder {

Image MakePhotoLike(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // A few dozen overlapping soft blobs of colour over a sky-to-ground gradient.
    struct Blob {
        double x, y, r, cr, cg, cb, hard;
    };
    std::vector<Blob> blobs;
    // Values in braces are evaluated left to right, so the draws reach the same fields on every
    // run; adding or moving one changes the whole picture.
    for (int i = 0; i < 40; ++i)
        blobs.push_back({u(rng) * width, u(rng) * height, (0.04 + u(rng) * 0.22) * std::max(width, height), u(rng) * 255,
                         u(rng) * 255, u(rng) * 255, 0.2 + u(rng) * 0.8});
    std::normal_distribution<double> noise(0.0, 6.0);
    Image img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double t = static_cast<double>(y) / height;
            double r = 120 + 90 * (1 - t), g = 160 + 60 * (1 - t) - 40 * t, b = 220 * (1 - t) + 60 * t;
            for (const auto& bl : blobs) {
                double d = std::hypot(x - bl.x, y - bl.y) / bl.r;
                // Distance 1 is the rim. The opacity below is full up to d = 0.95 for hardness 1,
                // but only up to 0.19 for hardness 0.2.
                if (d >= 1.0) continue;
                // Hard-edged blobs give sharp borders, soft ones gradients.
                double a = std::clamp((1.0 - d) / (1.0 - bl.hard * 0.95), 0.0, 1.0);
                double shade = 0.75 + 0.25 * std::cos(d * 2.2);
                r += (bl.cr * shade - r) * a, g += (bl.cg * shade - g) * a, b += (bl.cb * shade - b) * a;
            }
            std::uint8_t* p = img.At(x, y);
            // Noise can push a channel outside 0..255, so the clamp must come before the cast.
            p[0] = static_cast<std::uint8_t>(std::clamp(r + noise(rng), 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(g + noise(rng), 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(b + noise(rng), 0.0, 255.0));
        }
    return img;
}

}  // namespace Quorvel::LevelBuilder
