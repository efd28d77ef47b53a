#include "paint/model/PaintEngine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "paint/model/PixelWord.h"
#include "base/ZoneColorCode.h"

namespace Quorvel::GamePlay {

using PixelWord::kRgbMask;

bool PaintEngine::Init(std::shared_ptr<const PaintMarkData> data, std::string lvl, int w, int h) {
    if (w < 1 || h < 1 || w > 32767 || h > 32767) return false;
    width = w;
    height = h;
    indexLength_ = w * h;
    level_ = std::move(lvl);
    paintMarkData_ = std::move(data);
    return true;
}

bool PaintEngine::DecodeZoneMap(std::vector<std::uint8_t> tex) {
    return DecodeZoneMap(std::move(tex), ZoneRuns{});
}

bool PaintEngine::DecodeZoneMap(std::vector<std::uint8_t> tex, ZoneRuns index) {
    zoneRuns_.Clear();
    if (indexLength_ == 0 || tex.size() != static_cast<std::size_t>(indexLength_) * 4) {
        zoneRawData.clear();
        return false;
    }
    zoneRawData = std::move(tex);
    zoneRuns_ = std::move(index);
    if (!zoneRuns_.BuiltFor(width, height)) zoneRuns_.Build(zoneRawData.data(), width, height);
    return true;
}

bool PaintEngine::DecodeDrawBuffer(const PaintProgress& prog, std::vector<std::uint8_t> drawTex) {
    if (indexLength_ == 0 || drawTex.size() != static_cast<std::size_t>(indexLength_) * 4) {
        rawDrawBuffer.clear();
        return false;
    }
    rawDrawBuffer = std::move(drawTex);
    for (std::int32_t id : prog.finishedZones) DrawZone(id, kMaskFilled);
    return true;
}

bool PaintEngine::Ready() const {
    const std::size_t bytes = static_cast<std::size_t>(indexLength_) * 4;
    return indexLength_ > 0 && zoneRawData.size() == bytes && rawDrawBuffer.size() == bytes;
}

std::uint32_t PaintEngine::Key(std::size_t index) const {
    return PixelWord::Rgb(zoneRawData.data() + index * 4);
}

void PaintEngine::DrawZone(std::int32_t zoneId, std::uint8_t alpha) {
    if (!paintMarkData_) return;
    IntPoint p = paintMarkData_->GetZoneCenterPoint(zoneId, height);
    if (p.x == -1) return;
    FloodFill(p.x, p.y, alpha);  // an anchor outside the picture is ignored there
}

void PaintEngine::DrawZoneList(const std::vector<std::int32_t>& zoneIdList, std::uint8_t alpha,
                               const PaintProgress& paintProgress) {
    for (std::int32_t id : zoneIdList)
        if (!paintProgress.HasFilled(id)) DrawZone(id, alpha);
}

void PaintEngine::DrawAllZoneList(std::uint8_t alpha) {
    if (rawDrawBuffer.empty()) return;
    std::uint8_t* a = rawDrawBuffer.data();
    const std::size_t n = rawDrawBuffer.size();
    for (std::size_t i = 0; i < n; i += 4) a[i] = alpha;
    dirty_.Add(0, width - 1, 0);
    dirty_.Add(0, width - 1, height - 1);
}

namespace {

// Four pixels at a time where the compiler has vector types (GCC and Clang on every target).
typedef std::uint32_t U32x4 __attribute__((vector_size(16)));

// What one fill compares and writes. Passed by value so that the byte stores into the draw buffer,
// which may alias anything, never force these to be read again from memory.
struct FillRule {
    const std::uint8_t* zone;
    std::uint8_t* draw;
    std::uint32_t key;        // R, G, B of the region, A masked out
    std::uint32_t alphaWord;  // the new mask in the A position of a word
    std::uint8_t alpha;

    bool Joins(std::size_t i) const {
        return draw[i * 4] != alpha && PixelWord::Rgb(zone + i * 4) == key;
    }
    // Whether the four pixels from i on all join; if so they are filled.
    bool FillFour(std::size_t i) const {
        U32x4 z, d;
        std::memcpy(&z, zone + i * 4, 16);
        std::memcpy(&d, draw + i * 4, 16);
        const auto ok = ((z & kRgbMask) == key) & ((d & ~kRgbMask) != alphaWord);
        std::uint64_t lanes[2];
        std::memcpy(lanes, &ok, 16);
        if ((lanes[0] & lanes[1]) != ~std::uint64_t{0}) return false;
        d = (d & kRgbMask) | alphaWord;
        std::memcpy(draw + i * 4, &d, 16);
        return true;
    }
    // Fills the span of row `base` through column `at`; returns its ends in l, r.
    void FillSpan(std::size_t base, std::size_t at, std::size_t w, std::size_t& l, std::size_t& r) const {
        std::size_t lo = at, hi = at;
        draw[(base + at) * 4] = alpha;
        while (hi + 4 < w && FillFour(base + hi + 1)) hi += 4;
        while (hi + 1 < w && Joins(base + hi + 1)) draw[(base + ++hi) * 4] = alpha;
        while (lo >= 4 && FillFour(base + lo - 4)) lo -= 4;
        while (lo > 0 && Joins(base + lo - 1)) draw[(base + --lo) * 4] = alpha;
        l = lo;
        r = hi;
    }
};

void Prefetch(const std::uint8_t* p, std::size_t bytes) {
    bytes = std::min<std::size_t>(bytes, 512);
    for (std::size_t o = 0; o < bytes; o += 64) __builtin_prefetch(p + o);
}

}  // namespace

// A scanline fill: the same region as a breadth-first 4-neighbour walk, visited a row span at a
// time. Each seed remembers the span of the row it came from, which is filled already and is not
// scanned again. Calls onSpan(row, left, right) for every span it fills.
template <class OnSpan>
void PaintEngine::SpanFill(int x, int y, std::uint8_t alpha, OnSpan&& onSpan) {
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    std::uint32_t alphaWord = 0;
    std::memcpy(&alphaWord, &alpha, 1);  // byte 0 of the pixel in memory
    const FillRule rule{zoneRawData.data(), rawDrawBuffer.data(),
                        Key(static_cast<std::size_t>(y) * w + x), alphaWord, alpha};

    seeds_.clear();
    auto scan = [&](std::size_t row, std::size_t from, std::size_t to, std::int32_t dir,
                    std::size_t parentLeft, std::size_t parentRight) {
        const std::size_t base = row * w;
        // The row after this one is likely next: start fetching it.
        const std::int64_t after = static_cast<std::int64_t>(row) + dir;
        if (after >= 0 && after < static_cast<std::int64_t>(h)) {
            const std::size_t at = (static_cast<std::size_t>(after) * w + from) * 4;
            Prefetch(rule.zone + at, (to - from + 1) * 4);
            Prefetch(rule.draw + at, (to - from + 1) * 4);
        }
        for (std::size_t cx = from; cx <= to; ++cx) {
            if (!rule.Joins(base + cx)) continue;
            std::size_t sl, sr;
            rule.FillSpan(base, cx, w, sl, sr);
            onSpan(row, sl, sr);
            seeds_.push_back({static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(sl),
                              static_cast<std::uint32_t>(sr), static_cast<std::uint32_t>(parentLeft),
                              static_cast<std::uint32_t>(parentRight), dir});
            cx = sr + 1;  // sr + 1 did not join
        }
    };

    // The start pixel belongs to the region whatever its mask.
    std::size_t l, r;
    rule.FillSpan(static_cast<std::size_t>(y) * w, static_cast<std::size_t>(x), w, l, r);
    onSpan(static_cast<std::size_t>(y), l, r);
    if (y > 0) scan(y - 1, l, r, -1, l, r);
    if (static_cast<std::size_t>(y) + 1 < h) scan(y + 1, l, r, +1, l, r);

    while (!seeds_.empty()) {
        const Seed s = seeds_.back();
        seeds_.pop_back();
        // Onwards, over the whole span.
        const std::int64_t next = static_cast<std::int64_t>(s.row) + s.dir;
        if (next >= 0 && next < static_cast<std::int64_t>(h))
            scan(static_cast<std::size_t>(next), s.left, s.right, s.dir, s.left, s.right);
        // Backwards, only where the span overhangs the one it came from.
        const std::int64_t back = static_cast<std::int64_t>(s.row) - s.dir;
        if (s.left < s.parentLeft)
            scan(static_cast<std::size_t>(back), s.left, s.parentLeft - 1, -s.dir, s.left, s.right);
        if (s.right > s.parentRight)
            scan(static_cast<std::size_t>(back), s.parentRight + 1, s.right, -s.dir, s.left, s.right);
    }
}

// A region whose pixels other than the start all differ from the new mask is filled whole; one whose
// pixels other than the start all have it already changes at the start only. Any other mix needs the
// walk, since pixels holding the mask part the region. Calls onSpan like SpanFill.
template <class OnSpan>
bool PaintEngine::IndexedFill(int x, int y, std::uint8_t alpha, OnSpan&& onSpan) {
    if (zoneRuns_.Empty()) return false;
    const ZoneRuns::Region& region = zoneRuns_.RegionAt(x, y);
    const ZoneRuns::Span* const spans = zoneRuns_.Spans(region);
    const std::size_t w = static_cast<std::size_t>(width);
    std::uint8_t* const draw = rawDrawBuffer.data();
    std::uint32_t alphaWord = 0;
    std::memcpy(&alphaWord, &alpha, 1);

    // Masks equal to the new one: lanes of a true comparison are all ones, so subtracting counts them.
    U32x4 same4{0, 0, 0, 0};
    std::size_t same = 0, pixels = 0;
    for (std::uint32_t s = 0; s < region.spanCount; ++s) {
        const ZoneRuns::Span span = spans[s];
        const std::uint8_t* d = draw + (span.y * w + span.x) * 4;
        const std::uint32_t n = span.length;
        pixels += n;
        std::uint32_t k = 0;
        for (; k + 4 <= n; k += 4) {
            U32x4 v;
            std::memcpy(&v, d + k * 4, 16);
            same4 -= (U32x4)((v & ~kRgbMask) == alphaWord);
        }
        for (; k < n; ++k) same += d[k * 4] == alpha;
    }
    same += std::size_t{same4[0]} + same4[1] + same4[2] + same4[3];

    std::uint8_t& start = draw[(static_cast<std::size_t>(y) * w + x) * 4];
    const std::size_t others = same - (start == alpha ? 1 : 0);
    if (others + 1 == pixels) {
        start = alpha;
        onSpan(static_cast<std::size_t>(y), static_cast<std::size_t>(x), static_cast<std::size_t>(x));
        return true;
    }
    if (others != 0) return false;
    for (std::uint32_t s = 0; s < region.spanCount; ++s) {
        const ZoneRuns::Span span = spans[s];
        std::uint8_t* d = draw + (span.y * w + span.x) * 4;
        const std::uint32_t n = span.length;
        std::uint32_t k = 0;
        for (; k + 4 <= n; k += 4) {
            U32x4 v;
            std::memcpy(&v, d + k * 4, 16);
            v = (v & kRgbMask) | alphaWord;
            std::memcpy(d + k * 4, &v, 16);
        }
        for (; k < n; ++k) d[k * 4] = alpha;
        onSpan(std::size_t{span.y}, std::size_t{span.x}, std::size_t{span.x} + n - 1);
    }
    return true;
}

void PaintEngine::FloodFill(int x, int y, std::uint8_t alpha) {
    if (!Ready() || x < 0 || y < 0 || x >= width || y >= height) return;
    auto grow = [this](std::size_t row, std::size_t l, std::size_t r) {
        dirty_.Add(static_cast<int>(l), static_cast<int>(r), static_cast<int>(row));
    };
    if (!IndexedFill(x, y, alpha, grow)) SpanFill(x, y, alpha, grow);
}

// The pixels are found with the index or the span fill and marked in a byte map of the picture with
// a frame of clear bytes all round; the marks alone then give the order of the breadth-first walk,
// without reading the picture buffers again or checking the picture's edges.
std::vector<Point> PaintEngine::PaintZoneFloodFill(int x, int y, IntPoint& minPt, IntPoint& maxPt) {
    std::vector<Point> points;
    if (!Ready() || x < 0 || y < 0 || x >= width || y >= height) return points;
    const std::size_t stride = static_cast<std::size_t>(width) + 2;
    const std::size_t framed = stride * (static_cast<std::size_t>(height) + 2);
    if (regionMarks_.size() < framed) regionMarks_.assign(framed, 0);
    std::uint8_t* const marks = regionMarks_.data() + stride + 1;  // marks[row * stride + column]

    const bool startSet = rawDrawBuffer[(static_cast<std::size_t>(y) * width + x) * 4] != 0;
    std::size_t count = 0;
    int minX = width, minY = height, maxX = -1, maxY = -1;
    auto mark = [&](std::size_t row, std::size_t l, std::size_t r) {
        count += r - l + 1;
        minX = std::min(minX, static_cast<int>(l));
        maxX = std::max(maxX, static_cast<int>(r));
        minY = std::min(minY, static_cast<int>(row));
        maxY = std::max(maxY, static_cast<int>(row));
        std::memset(marks + row * stride + l, 1, r - l + 1);
    };
    if (!IndexedFill(x, y, 0, mark)) SpanFill(x, y, 0, mark);
    marks[static_cast<std::size_t>(y) * stride + x] = 0;
    if (!startSet) --count;
    if (count == 0) return points;

    // The result is the queue of the walk: its size is known, so it is written through a pointer.
    points.resize(count);
    Point* const out = points.data();
    std::size_t tail = 0;
    const std::ptrdiff_t up = static_cast<std::ptrdiff_t>(stride);
    auto take = [out, &tail](std::uint8_t* m, int a, int b) {
        if (*m) {
            *m = 0;
            out[tail++] = Point(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b));
        }
    };
    // Neighbours below, right, left, above: the order of the walk.
    auto takeNeighbours = [&take, marks, stride, up](int a, int b) {
        std::uint8_t* const m = marks + static_cast<std::size_t>(b) * stride + static_cast<std::size_t>(a);
        take(m - up, a, b - 1);
        take(m + 1, a + 1, b);
        take(m - 1, a - 1, b);
        take(m + up, a, b + 1);
    };
    if (startSet) {
        out[tail++] = Point(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    } else {
        takeNeighbours(x, y);
    }
    for (std::size_t head = 0; head < tail; ++head) takeNeighbours(out[head].x, out[head].y);
    if (!startSet) {
        // The spans held the start pixel, which is not in the result: the box comes from the points.
        minX = minY = std::numeric_limits<int>::max();
        maxX = maxY = -1;
        for (const Point& p : points) {
            minX = std::min<int>(minX, p.x), maxX = std::max<int>(maxX, p.x);
            minY = std::min<int>(minY, p.y), maxY = std::max<int>(maxY, p.y);
        }
    }

    minPt.x = std::min(minPt.x, minX);
    minPt.y = std::min(minPt.y, minY);
    maxPt.x = std::max(maxPt.x, maxX);
    maxPt.y = std::max(maxPt.y, maxY);
    dirty_.Add(minX, maxX, minY);
    dirty_.Add(minX, maxX, maxY);
    return points;
}

std::int16_t PaintEngine::PointToZoneId(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 4;
    if (offset + 3 >= zoneRawData.size()) return 0;
    const std::uint8_t* p = zoneRawData.data() + offset;
    return static_cast<std::int16_t>(Utility::ZoneColorCode::RGB2ZoneUid(p[1], p[2], p[3]));
}

void PaintEngine::Clear() {
    std::vector<std::uint8_t>().swap(rawDrawBuffer);
    std::vector<std::uint8_t>().swap(zoneRawData);
    decltype(seeds_)().swap(seeds_);
    std::vector<std::uint8_t>().swap(regionMarks_);
    zoneRuns_.Clear();
    dirty_ = PixelRect{};
}

}  // namespace Quorvel::GamePlay
