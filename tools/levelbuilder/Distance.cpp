/*
 * Gives each pixel the squared Euclidean distance to its nearest feature pixel, in time linear in
 * the pixel count. SquaredDistance finds distances within the columns by a downward and an upward
 * scan, squares them and passes each row to Transform1D, which adds the horizontal part. The
 * columns must be finished first, because their squares are the parabola heights of the row pass.
 */
#include "Distance.h"

#include <algorithm>
#include <limits>

namespace Quorvel::LevelBuilder {
namespace {

// Large but finite, so that two cells without a feature subtract to 0 in cross, where real
// infinities would give NaN.
constexpr float kInf = 1e20f;

// One-dimensional lower envelope of parabolas over f[0..n-1]; writes d[0..n-1].
void Transform1D(const float* f, int n, float* d, int* v, float* z) {
    int k = 0;
    v[0] = 0;
    z[0] = -kInf;
    z[1] = kInf;
    auto cross = [&](int q, int p) {
        // Zeros at 0 and 3 cross at (9 - 0) / 6 = 1.5, so cells 0 and 1 take the first parabola
        // and cell 2 the second.
        return ((f[q] + static_cast<float>(q) * q) - (f[p] + static_cast<float>(p) * p)) / (2.0f * (q - p));
    };
    for (int q = 1; q < n; ++q) {
        float s = cross(q, v[k]);
        // A parabola overtaken at or before its own start z[k] is hidden and dropped. For f in
        // 0..kInf a crossing lies no lower than about -kInf / 2, so z[0] ends the loop before k
        // falls below 0.
        while (s <= z[k]) {
            --k;
            s = cross(q, v[k]);
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = kInf;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        float dq = static_cast<float>(q - v[k]);
        d[q] = dq * dq + f[v[k]];
    }
}

}  // namespace

std::vector<float> SquaredDistance(const std::vector<std::uint8_t>& feature, int width, int height,
                                   bool outsideIsFeature) {
    const int pad = outsideIsFeature ? 1 : 0;
    const int maxN = std::max(width, height) + 2 * pad;
    std::vector<float> f(maxN), d(maxN), z(maxN + 1);
    std::vector<int> v(maxN);
    std::vector<float> out(static_cast<std::size_t>(width) * height);

    // Columns: distance to the nearest feature in the same column, by two linear scans over whole
    // rows at a time (cache-friendly), then squared for the row pass.
    const float far = static_cast<float>(height + width + 2);
    std::vector<float> g(static_cast<std::size_t>(width) * height);
    for (int x = 0; x < width; ++x) g[x] = feature[x] ? 0.0f : (pad ? 1.0f : far);
    for (int y = 1; y < height; ++y) {
        const std::uint8_t* fr = &feature[static_cast<std::size_t>(y) * width];
        const float* up = &g[static_cast<std::size_t>(y - 1) * width];
        float* cur = &g[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width; ++x) cur[x] = fr[x] ? 0.0f : up[x] + 1.0f;
    }
    // The row below the image counts as feature here, and the cap has to precede the upward scan
    // that carries it to the rows above.
    if (pad)
        for (int x = 0; x < width; ++x) {
            float& last = g[static_cast<std::size_t>(height - 1) * width + x];
            last = std::min(last, 1.0f);
        }
    for (int y = height - 2; y >= 0; --y) {
        const float* down = &g[static_cast<std::size_t>(y + 1) * width];
        float* cur = &g[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width; ++x) cur[x] = std::min(cur[x], down[x] + 1.0f);
    }
    // A distance within a column is below far, so reaching far means that the column has no
    // feature.
    for (std::size_t i = 0; i < g.size(); ++i) out[i] = g[i] >= far ? kInf : g[i] * g[i];
    // Rows.
    const int nw = width + 2 * pad;
    for (int y = 0; y < height; ++y) {
        float* row = &out[static_cast<std::size_t>(y) * width];
        if (pad) f[0] = f[nw - 1] = 0;
        for (int x = 0; x < width; ++x) f[x + pad] = row[x];
        Transform1D(f.data(), nw, d.data(), v.data(), z.data());
        for (int x = 0; x < width; ++x) row[x] = std::min(d[x + pad], kInf);
    }
    return out;
}

}  // namespace Quorvel::LevelBuilder
