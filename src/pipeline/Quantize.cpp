/*
 * Reduces an image to a palette and an index map, measuring colour differences in Oklab.
 * QuantizeImage takes one of three routes: a fixed palette used as given, the image's own colours
 * when at most 256 of them cover 99.5 % of the opaque pixels, or k-means over random samples. The
 * last two routes pass their candidates through MergeClose twice and then map the pixels with
 * NearestCache or NearestTable. Pixels below the alpha threshold keep the background index on each
 * route and have no say in the palette. Random choices start from the seed in the options, so a
 * run can be repeated.
 */
#include "Quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <unordered_map>

namespace Quorvel::LevelBuilder {
namespace {

// Decodes an 8-bit sRGB value to linear light. The table is built on the first call, and the
// language makes that initialisation thread-safe, so level jobs on several threads can share it.
const std::array<float, 256>& LinearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            double c = i / 255.0;
            // The sRGB curve is a straight line near black and a power above it: 10 / 255 = 0.039
            // still takes the line, 11 / 255 = 0.043 the power.
            t[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

// The inverse of LinearTable. Values outside 0..1, which Oklab colours beyond the RGB gamut
// produce, are clamped first; linear 0.5 comes out as 188.
std::uint8_t ToSrgb8(double lin) {
    lin = std::clamp(lin, 0.0, 1.0);
    double c = lin <= 0.0031308 ? lin * 12.92 : 1.055 * std::pow(lin, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
}

}  // namespace

// Goes from linear RGB through three mixed responses and their cube roots to lightness and two
// colour axes. The weights in each of the first three rows add up to 1, so a grey has l = m = s
// and ends with a and b near 0, and white has L near 1.
Lab ToOklab(Rgb c) {
    const auto& t = LinearTable();
    float r = t[c.r], g = t[c.g], b = t[c.b];
    float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// Runs the steps of ToOklab backwards, with cubes in place of the cube roots. Each channel is
// clamped and rounded separately, so a colour outside the gamut does not survive a round trip
// unchanged.
Rgb FromOklab(const Lab& c) {
    double l = c.L + 0.3963377774 * c.a + 0.2158037573 * c.b;
    double m = c.L - 0.1055613458 * c.a - 0.0638541728 * c.b;
    double s = c.L - 0.0894841775 * c.a - 1.2914855480 * c.b;
    l = l * l * l, m = m * m * m, s = s * s * s;
    return {ToSrgb8(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
            ToSrgb8(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            ToSrgb8(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

// Plain Euclidean distance. Black to white is about 1, which gives a scale for thresholds such as
// the merge distance of 0.035.
float LabDistance(const Lab& x, const Lab& y) {
    float dl = x.L - y.L, da = x.a - y.a, db = x.b - y.b;
    return std::sqrt(dl * dl + da * da + db * db);
}

namespace {

// Packs red into the low byte and leaves alpha out, so pixels that differ only in alpha share a
// key; FromKey unpacks in the same order.
std::uint32_t Key(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
Rgb FromKey(std::uint32_t k) { return {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k >> 16)}; }

struct WeightedColor {
    Lab lab;
    double weight;
};

// Greedy merging of the closest pair (weighted mean) until no pair is closer than `minDist` and
// there are at most `maxCount` colours.
std::vector<WeightedColor> MergeClose(std::vector<WeightedColor> colors, float minDist, int maxCount) {
    // Each round compares all pairs and removes one colour, so the cost grows with the cube of the
    // count. That is bearable because callers pass at most 256 colours, or maxColors + 4 from
    // k-means.
    while (colors.size() > 1) {
        float best = std::numeric_limits<float>::max();
        std::size_t bi = 0, bj = 0;
        for (std::size_t i = 0; i < colors.size(); ++i)
            for (std::size_t j = i + 1; j < colors.size(); ++j) {
                float d = LabDistance(colors[i].lab, colors[j].lab);
                if (d < best) best = d, bi = i, bj = j;
            }
        // Both conditions must hold to stop: with 30 colours and a limit of 24, the closest pair
        // is still merged when it is farther apart than minDist.
        if (best >= minDist && static_cast<int>(colors.size()) <= maxCount) break;
        // The heavier colour keeps its exact value: flat art should keep its real colours.
        if (colors[bj].weight > colors[bi].weight) std::swap(bi, bj);
        // Weights 900 and 40 leave one colour of weight 940 with the position of the heavier one.
        // The addition comes before the erase, which may shift the indices.
        colors[bi].weight += colors[bj].weight;
        colors.erase(colors.begin() + static_cast<std::ptrdiff_t>(bj));
    }
    return colors;
}

// Nearest palette entry for every distinct colour, memoised on the full 24-bit value.
class NearestCache {
public:
    explicit NearestCache(const std::vector<Lab>& palette) : palette_(palette) {}
    std::uint16_t Find(std::uint32_t key) {
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        Lab c = ToOklab(FromKey(key));
        // The strict comparison below gives a tie to the lower palette index, here and in the
        // other nearest-colour searches.
        std::uint16_t best = 0;
        float bd = std::numeric_limits<float>::max();
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            float d = LabDistance(c, palette_[i]);
            if (d < bd) bd = d, best = static_cast<std::uint16_t>(i);
        }
        cache_.emplace(key, best);
        return best;
    }

private:
    // A reference, not a copy: the palette has to outlive the cache and stay unchanged, or
    // remembered answers would no longer fit it.
    const std::vector<Lab>& palette_;
    std::unordered_map<std::uint32_t, std::uint16_t> cache_;
};

// Photos: a 5-bit-per-channel lookup table is plenty once the palette has a few dozen colours.
class NearestTable {
public:
    // Finds the nearest entry for the centre of each of the 32768 cells in advance, so that Find
    // is a single lookup. A channel value of 200 falls into step 25, whose centre is 204.
    explicit NearestTable(const std::vector<Lab>& palette) : table_(32 * 32 * 32) {
        for (int r = 0; r < 32; ++r)
            for (int g = 0; g < 32; ++g)
                for (int b = 0; b < 32; ++b) {
                    Rgb c{static_cast<std::uint8_t>(r * 8 + 4), static_cast<std::uint8_t>(g * 8 + 4),
                          static_cast<std::uint8_t>(b * 8 + 4)};
                    Lab l = ToOklab(c);
                    std::uint16_t best = 0;
                    float bd = std::numeric_limits<float>::max();
                    for (std::size_t i = 0; i < palette.size(); ++i) {
                        float d = LabDistance(l, palette[i]);
                        if (d < bd) bd = d, best = static_cast<std::uint16_t>(i);
                    }
                    // Find must build its index with the same bit layout: five bits each for red,
                    // green and blue, red highest.
                    table_[(r << 10) | (g << 5) | b] = best;
                }
    }
    std::uint16_t Find(const std::uint8_t* p) const { return table_[((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3)]; }

private:
    std::vector<std::uint16_t> table_;
};

std::vector<Lab> KMeans(const std::vector<Lab>& samples, int k, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Lab> centers;
    if (samples.empty()) return centers;
    // There can be no more centres than samples; the result may be smaller still when samples
    // repeat.
    k = std::min<int>(k, static_cast<int>(samples.size()));
    // k-means++ seeding.
    std::uniform_int_distribution<std::size_t> pick(0, samples.size() - 1);
    centers.push_back(samples[pick(rng)]);
    // Squared distance from each sample to its nearest centre so far. Only the newest centre is
    // compared in each round, because the earlier ones are already in the minimum.
    std::vector<float> d2(samples.size(), std::numeric_limits<float>::max());
    while (static_cast<int>(centers.size()) < k) {
        double total = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            float d = LabDistance(samples[i], centers.back());
            d2[i] = std::min(d2[i], d * d);
            total += d2[i];
        }
        // Each sample already coincides with a centre, so another one could only be a duplicate.
        if (total <= 0) break;
        std::uniform_real_distribution<double> u(0, total);
        double r = u(rng), acc = 0;
        std::size_t chosen = samples.size() - 1;
        // Picks a sample with a chance proportional to its squared distance: for 1, 0, 3 and r = 2
        // the running sum goes 1, 1, 4 and the third is chosen.
        for (std::size_t i = 0; i < samples.size(); ++i) {
            acc += d2[i];
            if (acc >= r) {
                chosen = i;
                break;
            }
        }
        centers.push_back(samples[chosen]);
    }
    std::vector<int> assign(samples.size(), 0);
    for (int iter = 0; iter < 20; ++iter) {
        bool changed = false;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            int best = 0;
            float bd = std::numeric_limits<float>::max();
            for (std::size_t c = 0; c < centers.size(); ++c) {
                float d = LabDistance(samples[i], centers[c]);
                if (d < bd) bd = d, best = static_cast<int>(c);
            }
            if (assign[i] != best) assign[i] = best, changed = true;
        }
        std::vector<double> sum(centers.size() * 3, 0.0);
        std::vector<int> count(centers.size(), 0);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            sum[assign[i] * 3] += samples[i].L;
            sum[assign[i] * 3 + 1] += samples[i].a;
            sum[assign[i] * 3 + 2] += samples[i].b;
            count[assign[i]]++;
        }
        // A centre that has lost its samples keeps its old place, which also avoids a division by
        // zero.
        for (std::size_t c = 0; c < centers.size(); ++c)
            if (count[c] > 0)
                centers[c] = {static_cast<float>(sum[c * 3] / count[c]), static_cast<float>(sum[c * 3 + 1] / count[c]),
                              static_cast<float>(sum[c * 3 + 2] / count[c])};
        // The assignments start at 0, so an unchanged first pass may only mean that all samples
        // belong to centre 0, whose position has just moved; a second pass is needed to know.
        if (!changed && iter > 0) break;
    }
    return centers;
}

}  // namespace

Quantized QuantizeImage(const Image& image, const QuantizeOptions& options) {
    if (image.Empty()) throw BuildError("the image is empty");
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    Quantized out;
    // Starting with background lets the loops below simply pass over transparent pixels.
    out.index.assign(n, kBackgroundIndex);

    if (!options.fixedPalette.empty()) {
        out.palette = options.fixedPalette;
        std::vector<Lab> lab;
        for (const Rgb& c : out.palette) lab.push_back(ToOklab(c));
        // A photo has far fewer distinct colours than pixels: each is matched once.
        std::unordered_map<std::uint32_t, std::uint16_t> nearest;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = &image.px[i * 4];
            if (p[3] < kAlphaThreshold) continue;
            const std::uint32_t key = Key(p);
            auto it = nearest.find(key);
            if (it == nearest.end()) {
                const Lab x = ToOklab(Rgb{p[0], p[1], p[2]});
                std::uint16_t best = 0;
                // The palette is not empty on this route, so entry 0 can start the search.
                float bestD = LabDistance(x, lab[0]);
                for (std::size_t k = 1; k < lab.size(); ++k) {
                    const float d = LabDistance(x, lab[k]);
                    if (d < bestD) bestD = d, best = static_cast<std::uint16_t>(k);
                }
                it = nearest.emplace(key, best).first;
            }
            out.index[i] = it->second;
        }
        return out;
    }

    std::unordered_map<std::uint32_t, std::uint32_t> hist;
    std::size_t opaque = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &image.px[i * 4];
        if (p[3] < kAlphaThreshold) continue;
        ++opaque;
        // Counting stops altogether once 100000 distinct colours are in. The counts are then
        // incomplete, but the exact route refuses a histogram of that size, so they are not used.
        if (hist.size() < 100000) hist[Key(p)]++;
    }
    // A wholly transparent image gives an empty palette and nothing but background.
    if (opaque == 0) return out;

    std::vector<WeightedColor> colors;
    bool exact = false;
    if (options.allowExact && hist.size() < 100000) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> byCount(hist.begin(), hist.end());
        std::sort(byCount.begin(), byCount.end(), [](auto& x, auto& y) { return x.second > y.second; });
        // Flat art: a few colours cover nearly everything, the rest are edge blends.
        std::size_t covered = 0, used = 0;
        while (used < byCount.size() && used < 256 && covered < opaque * 0.995) covered += byCount[used++].second;
        if (covered >= opaque * 0.995) {
            exact = true;
            // Every colour with a patch worth a zone, not only those that make up the 99.5 %: a
            // small dark eye is rare by area and matters all the same.
            std::size_t minCount = std::max<std::size_t>(4, opaque / 100000);
            // In an image of 4,000,000 opaque pixels a colour needs 40 of them; below 500,000 the
            // floor of 4 applies. The most frequent colour is taken regardless, so a tiny image
            // still gets a palette.
            for (std::size_t i = 0; i < byCount.size() && i < 256; ++i)
                if (byCount[i].second >= minCount || i == 0)
                    colors.push_back({ToOklab(FromKey(byCount[i].first)), static_cast<double>(byCount[i].second)});
        }
    }
    if (!exact) {
        std::vector<Lab> samples;
        std::mt19937 rng(options.seed);
        std::size_t want = std::min<std::size_t>(opaque, 60000);
        std::uniform_int_distribution<std::size_t> pick(0, n - 1);
        // Draws positions from the whole image and rejects transparent ones. The limit on tries
        // ends the loop when little is opaque: with 1 % of 4,000,000 pixels, 40,000 samples are
        // wanted but 800,000 tries find about 8,000.
        for (std::size_t tries = 0; samples.size() < want && tries < want * 20; ++tries) {
            const std::uint8_t* p = &image.px[pick(rng) * 4];
            if (p[3] >= kAlphaThreshold) samples.push_back(ToOklab({p[0], p[1], p[2]}));
        }
        // Four centres more than allowed, so that MergeClose decides which colours are close
        // enough to give up.
        auto centers = KMeans(samples, options.maxColors + 4, options.seed);
        std::vector<double> weight(centers.size(), 0);
        for (const Lab& s : samples) {
            std::size_t best = 0;
            float bd = std::numeric_limits<float>::max();
            for (std::size_t c = 0; c < centers.size(); ++c) {
                float d = LabDistance(s, centers[c]);
                if (d < bd) bd = d, best = c;
            }
            weight[best] += 1;
        }
        for (std::size_t c = 0; c < centers.size(); ++c) {
            Lab l = centers[c];
            // Scaling a and b by the same factor raises the chroma and leaves lightness and hue as
            // they are.
            l.a *= options.chromaBoost;
            l.b *= options.chromaBoost;
            if (weight[c] > 0) colors.push_back({l, weight[c]});
        }
    }
    colors = MergeClose(std::move(colors), options.mergeDistance, std::max(1, options.maxColors));
    // Boosted colours outside the RGB gamut clip on the way out and can land closer together:
    // merge again on the colours that will show.
    for (auto& c : colors) c.lab = ToOklab(FromOklab(c.lab));
    colors = MergeClose(std::move(colors), options.mergeDistance, std::max(1, options.maxColors));

    // Filled in step with the palette, because a position found in `labs` is stored as the palette
    // index.
    std::vector<Lab> labs;
    for (const auto& c : colors) {
        labs.push_back(c.lab);
        out.palette.push_back(FromOklab(c.lab));
    }
    out.exact = exact;
    if (exact) {
        // Map through the exact colour value so the drawing's own colours come back unchanged.
        for (auto& c : labs) c = ToOklab(FromOklab(c));
        // NearestTable gives one answer for a whole cell, so a flat colour could land on a
        // neighbouring entry; here each distinct value is matched itself.
        NearestCache cache(labs);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = &image.px[i * 4];
            if (p[3] >= kAlphaThreshold) out.index[i] = cache.Find(Key(p));
        }
    } else {
        NearestTable table(labs);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = &image.px[i * 4];
            if (p[3] >= kAlphaThreshold) out.index[i] = table.Find(p);
        }
    }
    return out;
}

}  // namespace Quorvel::LevelBuilder
