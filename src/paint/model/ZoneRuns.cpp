#include "paint/model/ZoneRuns.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "paint/model/PixelWord.h"

namespace Quorvel::GamePlay {
namespace {

using PixelWord::kRgbMask;
using PixelWord::Rgb;

// Sixteen bits, one for each of the sixteen pixels at p: set where the R, G, B differ from the
// pixel on the left. Most stretches of a zone map have none, which is checked first.
inline std::uint32_t DiffersFromLeft16(const std::uint8_t* p) {
#if defined(__SSE2__)
    auto load = [p](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
    const __m128i mask = _mm_set1_epi32(static_cast<int>(kRgbMask));
    const __m128i zero = _mm_setzero_si128();
    const __m128i d0 = _mm_xor_si128(load(0), load(-4)), d1 = _mm_xor_si128(load(16), load(12));
    const __m128i d2 = _mm_xor_si128(load(32), load(28)), d3 = _mm_xor_si128(load(48), load(44));
    const __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(d0, d1), _mm_or_si128(d2, d3)), mask);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) return 0;
    // Lanes of a comparison are 0 or -1, so packing keeps them 0 or -1 down to one byte a pixel.
    auto same = [&](__m128i d) { return _mm_cmpeq_epi32(_mm_and_si128(d, mask), zero); };
    const __m128i lo = _mm_packs_epi32(same(d0), same(d1)), hi = _mm_packs_epi32(same(d2), same(d3));
    return ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi))) & 0xFFFFu;
#else
    std::uint32_t bits = 0;
    for (unsigned k = 0; k < 16; ++k) bits |= std::uint32_t{Rgb(p + 4 * k) != Rgb(p + 4 * k - 4)} << k;
    return bits;
#endif
}

}  // namespace

void ZoneRuns::Clear() {
    width_ = height_ = 0;
    decltype(rowStart_)().swap(rowStart_);
    decltype(runX0_)().swap(runX0_);
    decltype(runRegion_)().swap(runRegion_);
    decltype(spans_)().swap(spans_);
    decltype(regions_)().swap(regions_);
}

void ZoneRuns::Build(const std::uint8_t* zone, int width, int height, int minRunLength) {
    try {
        BuildRuns(zone, width, height, minRunLength);
    } catch (...) {
        Clear();  // never half an index
        throw;
    }
}

void ZoneRuns::BuildRuns(const std::uint8_t* zone, int width, int height, int minRunLength) {
    Clear();
    if (!zone || width < 1 || height < 1 || width > 32767 || height > 32767) return;
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const std::size_t cap = w * h / static_cast<std::size_t>(std::max(1, minRunLength)) + h;

    // Written by index: room for one more whole row is made before each row.
    std::vector<std::uint16_t> runX1;
    std::vector<std::uint32_t> runKey, parent;
    std::size_t runs = 0;
    auto makeRoom = [&](std::size_t more) {
        if (runs + more <= runX0_.size()) return;
        const std::size_t size = std::max(runs + more, std::max<std::size_t>(runX0_.size() * 2, h * 32));
        runX0_.resize(size), runX1.resize(size), runKey.resize(size), parent.resize(size);
    };
    rowStart_.resize(h + 1);

    // Runs of the same key that touch across neighbouring rows are one region. The root of a set is
    // its earliest run, so labels can be handed out later in one pass in run order.
    auto find = [&parent](std::uint32_t i) {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    };
    for (std::size_t y = 0; y < h; ++y) {
        makeRoom(w);
        rowStart_[y] = static_cast<std::uint32_t>(runs);
        const std::uint8_t* row = zone + y * w * 4;
        std::uint16_t* const x0s = runX0_.data();
        std::uint16_t* const x1s = runX1.data();
        std::uint32_t* const keys = runKey.data();
        std::uint32_t* const parents = parent.data();
        std::size_t runStart = 0;
        auto emit = [&](std::size_t last) {
            parents[runs] = static_cast<std::uint32_t>(runs);
            x0s[runs] = static_cast<std::uint16_t>(runStart);
            x1s[runs] = static_cast<std::uint16_t>(last);
            keys[runs] = Rgb(row + runStart * 4);
            ++runs;
        };
        // Bit i of a block: pixel x + i differs from the one on its left.
        std::size_t x = 1;
        for (; x + 64 <= w; x += 64) {
            std::uint64_t bits = 0;
            for (unsigned k = 0; k < 4; ++k) bits |= std::uint64_t{DiffersFromLeft16(row + (x + 16 * k) * 4)} << (16 * k);
            while (bits) {
                const std::size_t at = x + static_cast<std::size_t>(std::countr_zero(bits));
                bits &= bits - 1;
                emit(at - 1);
                runStart = at;
            }
        }
        for (; x < w; ++x)
            if (Rgb(row + x * 4) != Rgb(row + (x - 1) * 4)) {
                emit(x - 1);
                runStart = x;
            }
        emit(w - 1);
        if (runs > cap) {
            Clear();
            width_ = width, height_ = height;
            return;
        }
        if (y == 0) continue;
        // Both rows are covered end to end by their runs, so the pair under the sweep always
        // overlaps: only the keys decide.
        std::uint32_t i = rowStart_[y - 1], j = rowStart_[y];
        const std::uint32_t iEnd = rowStart_[y], jEnd = static_cast<std::uint32_t>(runs);
        while (i < iEnd && j < jEnd) {
            if (keys[i] == keys[j]) {
                // A run not joined yet comes after every run above, so it hangs under their root.
                const std::uint32_t a = find(i), b = parents[j] == j ? j : find(j);
                if (a != b) parents[std::max(a, b)] = std::min(a, b);
            }
            const std::uint16_t ei = x1s[i], ej = x1s[j];
            i += ei <= ej;
            j += ej <= ei;
        }
    }
    rowStart_[h] = static_cast<std::uint32_t>(runs);
    runX0_.resize(runs);
    runX0_.shrink_to_fit();

    // Labels, and the number of runs of each region.
    runRegion_.resize(runs);
    for (std::uint32_t r = 0; r < runs; ++r) {
        const std::uint32_t root = find(r);
        if (root == r) {
            runRegion_[r] = static_cast<std::uint32_t>(regions_.size());
            regions_.push_back({0, 0});
        } else {
            runRegion_[r] = runRegion_[root];
        }
        ++regions_[runRegion_[r]].spanCount;
    }

    // The spans of each region together, in row order. firstSpan counts up while scattering and
    // is set back afterwards.
    std::uint32_t next = 0;
    for (Region& g : regions_) {
        g.firstSpan = next;
        next += g.spanCount;
    }
    spans_.resize(runs);
    for (std::size_t y = 0; y < h; ++y)
        for (std::uint32_t r = rowStart_[y]; r < rowStart_[y + 1]; ++r)
            spans_[regions_[runRegion_[r]].firstSpan++] = {runX0_[r], static_cast<std::uint16_t>(y),
                                                          static_cast<std::uint16_t>(runX1[r] - runX0_[r] + 1), 0};
    for (Region& g : regions_) g.firstSpan -= g.spanCount;
    width_ = width, height_ = height;
}

const ZoneRuns::Region& ZoneRuns::RegionAt(int x, int y) const {
    const auto* first = runX0_.data() + rowStart_[static_cast<std::size_t>(y)];
    const auto* last = runX0_.data() + rowStart_[static_cast<std::size_t>(y) + 1];
    const auto* at = std::upper_bound(first, last, static_cast<std::uint16_t>(x)) - 1;
    return regions_[runRegion_[static_cast<std::size_t>(at - runX0_.data())]];
}

}  // namespace Quorvel::GamePlay
