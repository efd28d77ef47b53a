#include "Distance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvel::LevelBuilder {
namespace {

constexpr float kInf = 1e20f;

// One-dimensional lower envelope of parabolas over f[0..n-1]; writes d[0..n-1]. fq holds f[q] + q^2
// (exact in float for the sizes here).
void Transform1D(const float* f, int n, float* d, int* v, float* z, float* fq) {
    for (int q = 0; q < n; ++q) fq[q] = f[q] + static_cast<float>(q) * q;
    int k = 0;
    v[0] = 0;
    z[0] = -kInf;
    z[1] = kInf;
    auto cross = [&](int q, int p) { return (fq[q] - fq[p]) / (2.0f * (q - p)); };
    for (int q = 1; q < n; ++q) {
        float s = cross(q, v[k]);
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

// Distance to the nearest feature in the same column, squared, for every pixel (kInf for none);
// two linear scans over whole rows at a time (cache-friendly). Distances of `cap` pixels or more
// are written as cap^2.
std::vector<float> ColumnPass(const std::vector<std::uint8_t>& feature, int width, int height, bool pad, float cap) {
    std::vector<float> g(static_cast<std::size_t>(width) * height);
    for (int x = 0; x < width; ++x) g[x] = feature[x] ? 0.0f : (pad ? 1.0f : cap);
    for (int y = 1; y < height; ++y) {
        const std::uint8_t* fr = &feature[static_cast<std::size_t>(y) * width];
        const float* up = &g[static_cast<std::size_t>(y - 1) * width];
        float* cur = &g[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width; ++x) cur[x] = fr[x] ? 0.0f : std::min(up[x] + 1.0f, cap);
    }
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
    return g;
}

}  // namespace

std::vector<float> SquaredDistance(const std::vector<std::uint8_t>& feature, int width, int height,
                                   bool outsideIsFeature) {
    const int pad = outsideIsFeature ? 1 : 0;
    const int maxN = std::max(width, height) + 2 * pad;
    std::vector<float> f(maxN), d(maxN), z(maxN + 1), fq(maxN);
    std::vector<int> v(maxN);
    const float far = static_cast<float>(height + width + 2);
    std::vector<float> out = ColumnPass(feature, width, height, pad != 0, far);
    for (float& g : out) g = g >= far ? kInf : g * g;
    // Rows.
    const int nw = width + 2 * pad;
    for (int y = 0; y < height; ++y) {
        float* row = &out[static_cast<std::size_t>(y) * width];
        if (pad) f[0] = f[nw - 1] = 0;
        for (int x = 0; x < width; ++x) f[x + pad] = row[x];
        Transform1D(f.data(), nw, d.data(), v.data(), z.data(), fq.data());
        for (int x = 0; x < width; ++x) row[x] = std::min(d[x + pad], kInf);
    }
    return out;
}

std::vector<float> SquaredDistanceBelow(const std::vector<std::uint8_t>& feature, int width, int height,
                                        bool outsideIsFeature, float limit) {
    // Nothing at or past sqrt(limit) matters: columns stop counting there and rows look only that far.
    const int reach = std::max(0, static_cast<int>(std::ceil(std::sqrt(std::max(limit, 0.0f)))));
    const float top = static_cast<float>(reach) * reach;  // >= limit
    const int pad = outsideIsFeature ? 1 : 0;
    std::vector<float> out = ColumnPass(feature, width, height, pad != 0, static_cast<float>(reach));
    for (float& g : out) g = g * g;
    // Row r of the window: the row with `reach` cells either side, top beyond the edge (or 0 just
    // past it when the outside counts as feature).
    // Blocks of 8 so that the compiler turns the inner loop into vector code.
    const int blocks = (width + 7) / 8;
    std::vector<float> buf(static_cast<std::size_t>(blocks) * 8 + 2 * reach), best(static_cast<std::size_t>(blocks) * 8);
    for (int y = 0; y < height; ++y) {
        float* row = &out[static_cast<std::size_t>(y) * width];
        std::fill(buf.begin(), buf.end(), top);
        std::copy(row, row + width, buf.begin() + reach);
        if (pad && reach > 0) buf[reach - 1] = buf[reach + width] = 0.0f;
        std::fill(best.begin(), best.end(), top);
        for (int o = -reach; o <= reach; ++o) {
            const float o2 = static_cast<float>(o) * o;
            if (o2 >= top) continue;
            const float* src = &buf[reach + o];
            for (int b = 0; b < blocks; ++b)
                for (int k = 0; k < 8; ++k) {
                    const int x = b * 8 + k;
                    best[x] = std::min(best[x], src[x] + o2);
                }
        }
        std::copy(best.begin(), best.begin() + width, row);
    }
    return out;
}

}  // namespace Quorvel::LevelBuilder
