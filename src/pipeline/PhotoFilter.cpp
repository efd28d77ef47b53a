#include "PhotoFilter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <vector>


namespace Quorvel::LevelBuilder {
namespace {

// The horizontal pass over rows y0 .. y0 + R - 1: each row filtered left to right and back, the
// R rows interleaved so their independent recursions overlap in the processor.
template <int R>
void RowPass(float* v, const std::uint16_t* steps, const float* table, int w, int y0) {
    float* r[R];
    const std::uint16_t* s[R];
    for (int j = 0; j < R; ++j) r[j] = v + static_cast<std::size_t>(y0 + j) * w * 3, s[j] = steps + static_cast<std::size_t>(y0 + j) * w;
    for (int k = 1; k < w; ++k)
        for (int j = 0; j < R; ++j) {
            const float a = table[s[j][k]];
            for (int c = 0; c < 3; ++c) r[j][k * 3 + c] += a * (r[j][(k - 1) * 3 + c] - r[j][k * 3 + c]);
        }
    for (int k = w - 2; k >= 0; --k)
        for (int j = 0; j < R; ++j) {
            const float a = table[s[j][k + 1]];
            for (int c = 0; c < 3; ++c) r[j][k * 3 + c] += a * (r[j][(k + 1) * 3 + c] - r[j][k * 3 + c]);
        }
}

// One row of a vertical pass: every pixel pulled towards the row before it in the pass.
void ColumnStep(float* __restrict cur, const float* __restrict prev, const float* __restrict a, int w) {
    for (int x = 0; x < w; ++x) {
        const float k = a[x];
        cur[x * 3] += k * (prev[x * 3] - cur[x * 3]);
        cur[x * 3 + 1] += k * (prev[x * 3 + 1] - cur[x * 3 + 1]);
        cur[x * 3 + 2] += k * (prev[x * 3 + 2] - cur[x * 3 + 2]);
    }
}

// Cube root by two Halley steps from a bit-level guess: exact to float precision for 0..1, and
// several times faster than std::cbrt over millions of pixels.
inline float FastCbrt(float x) {
    if (x <= 0.0f) return 0.0f;
    std::uint32_t i;
    std::memcpy(&i, &x, 4);
    i = i / 3 + 709921077u;
    float y;
    std::memcpy(&y, &i, 4);
    for (int k = 0; k < 2; ++k) {
        const float y3 = y * y * y;
        y = y * (y3 + 2.0f * x) / (2.0f * y3 + x);
    }
    return y;
}

struct Tables {
    std::array<float, 256> linear{};
    // Linear light to an sRGB byte, in 1/65535 steps (a twentieth of a level at the dark end).
    std::vector<std::uint8_t> srgb = std::vector<std::uint8_t>(65536);
    Tables() {
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            linear[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        for (int i = 0; i < 65536; ++i) {
            const double l = i / 65535.0;
            const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
            srgb[i] = static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
        }
    }
};

const Tables& GetTables() {
    static const Tables t;
    return t;
}

// The same transforms as ToOklab and FromOklab, through the tables above.
inline void PixelToLab(const Tables& t, const std::uint8_t* p, float* out) {
    const float r = t.linear[p[0]], g = t.linear[p[1]], b = t.linear[p[2]];
    const float l = FastCbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    const float m = FastCbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    const float s = FastCbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    out[0] = 0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s;
    out[1] = 1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s;
    out[2] = 0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s;
}

inline std::uint8_t ToByte(const Tables& t, float lin) {
    return t.srgb[static_cast<std::size_t>(std::clamp(lin, 0.0f, 1.0f) * 65535.0f + 0.5f)];
}

inline void LabToPixel(const Tables& t, const float* v, std::uint8_t* p) {
    float l = v[0] + 0.3963377774f * v[1] + 0.2158037573f * v[2];
    float m = v[0] - 0.1055613458f * v[1] - 0.0638541728f * v[2];
    float s = v[0] - 0.0894841775f * v[1] - 1.2914855480f * v[2];
    l = l * l * l, m = m * m * m, s = s * s * s;
    p[0] = ToByte(t, 4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s);
    p[1] = ToByte(t, -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s);
    p[2] = ToByte(t, -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s);
}

}  // namespace

Image EdgePreservingSmooth(const Image& src, const EdgeSmoothOptions& options) {
    if (src.Empty() || options.iterations <= 0 || options.sigmaSpace <= 0) return src;
    const Tables& t = GetTables();
    const int w = src.width, h = src.height;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::vector<float> v(n * 3);
    for (std::size_t i = 0; i < n; ++i) PixelToLab(t, &src.px[i * 4], &v[i * 3]);
    // Colour steps to the left and upper neighbour (L1 in Oklab), in 1/1024 steps up to 2: the
    // feedback weights of an iteration then come from a table instead of an exp per pixel.
    constexpr int kSteps = 2048;
    constexpr float kStepScale = 1024.0f;
    std::vector<std::uint16_t> sx(n, 0), sy(n, 0);
    auto step = [&](std::size_t i, std::size_t j) {
        const float d = std::abs(v[i * 3] - v[j * 3]) + std::abs(v[i * 3 + 1] - v[j * 3 + 1]) + std::abs(v[i * 3 + 2] - v[j * 3 + 2]);
        return static_cast<std::uint16_t>(std::min<float>(kSteps - 1, d * kStepScale + 0.5f));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (x > 0) sx[i] = step(i, i - 1);
            if (y > 0) sy[i] = step(i, i - static_cast<std::size_t>(w));
        }
    // Distance in the transformed domain: 1 + sigmaSpace / sigmaRange x the colour step.
    const double ratio = options.sigmaSpace / std::max(1e-4, options.sigmaRange);
    std::vector<float> table(kSteps), wy(n);
    const int iters = options.iterations;
    for (int it = 0; it < iters; ++it) {
        // Each iteration reaches less far, so the result has the variance of the asked sigma.
        const double sigma = options.sigmaSpace * std::sqrt(3.0) * std::pow(2.0, iters - (it + 1)) / std::sqrt(std::pow(4.0, iters) - 1);
        const double la = -std::sqrt(2.0) / sigma;
        for (int k = 0; k < kSteps; ++k) table[k] = static_cast<float>(std::exp(la * (1.0 + ratio * k / kStepScale)));
        int y = 0;
        for (; y + 4 <= h; y += 4) RowPass<4>(v.data(), sx.data(), table.data(), w, y);
        for (; y < h; ++y) RowPass<1>(v.data(), sx.data(), table.data(), w, y);
        for (std::size_t i = 0; i < n; ++i) wy[i] = table[sy[i]];
        // Columns row by row: the same recursion, walking memory in order.
        const std::size_t row = static_cast<std::size_t>(w) * 3;
        for (int y = 1; y < h; ++y) ColumnStep(&v[y * row], &v[(y - 1) * row], &wy[static_cast<std::size_t>(y) * w], w);
        for (int y = h - 2; y >= 0; --y) ColumnStep(&v[y * row], &v[(y + 1) * row], &wy[static_cast<std::size_t>(y + 1) * w], w);
    }
    Image out = src;
    for (std::size_t i = 0; i < n; ++i) LabToPixel(t, &v[i * 3], &out.px[i * 4]);
    return out;
}

void RefitPalette(Segmentation& s, const Image& photo, float chromaBoost, float minDistance) {
    if (photo.width != s.width || photo.height != s.height) throw BuildError("internal: the photo does not match the zones");
    const Tables& t = GetTables();
    const std::size_t colours = s.palette.size();
    std::vector<double> sum(colours * 3, 0.0);
    std::vector<std::size_t> count(colours, 0);
    const std::size_t n = static_cast<std::size_t>(s.width) * s.height;
    float lab[3];
    for (std::size_t i = 0; i < n; ++i) {
        if (s.kind[i] != PixelKind::Zone) continue;
        const int c = s.zones[s.zoneOf[i]].colour;
        PixelToLab(t, &photo.px[i * 4], lab);
        sum[c * 3] += lab[0], sum[c * 3 + 1] += lab[1], sum[c * 3 + 2] += lab[2];
        count[c]++;
    }
    // Compared as the 8-bit colours that will be stored, as validate compares them.
    std::vector<Lab> shown(colours);
    for (std::size_t c = 0; c < colours; ++c) shown[c] = ToOklab(s.palette[c]);
    std::vector<std::size_t> order;
    for (std::size_t c = 0; c < colours; ++c)
        if (count[c] > 0) order.push_back(c);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return count[a] != count[b] ? count[a] > count[b] : a < b; });
    for (std::size_t c : order) {
        const double k = 1.0 / static_cast<double>(count[c]);
        const Lab mean{static_cast<float>(sum[c * 3] * k), static_cast<float>(sum[c * 3 + 1] * k * chromaBoost),
                       static_cast<float>(sum[c * 3 + 2] * k * chromaBoost)};
        const Rgb rgb = FromOklab(mean);
        const Lab candidate = ToOklab(rgb);
        bool apart = true;
        for (std::size_t d : order)
            if (d != c && LabDistance(candidate, shown[d]) < minDistance) apart = false;
        if (!apart) continue;
        s.palette[c] = rgb;
        shown[c] = candidate;
    }
}

}  // namespace Quorvel::LevelBuilder
