#include "paint/model/PaintEngine.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "paint/model/PngUtility.h"

namespace Quorvel::GamePlay {
namespace {

// The R, G, B bytes of a pixel word read from memory, with A masked out.
constexpr std::uint32_t kRgbMask = std::endian::native == std::endian::little ? 0xFFFFFF00u : 0x00FFFFFFu;

inline std::uint32_t LoadWord(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

}  // namespace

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
    if (indexLength_ == 0 || tex.size() != static_cast<std::size_t>(indexLength_) * 4) {
        zoneRawData.clear();
        return false;
    }
    zoneRawData = std::move(tex);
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
    return LoadWord(zoneRawData.data() + index * 4) & kRgbMask;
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

// A scanline fill: same region as a breadth-first 4-neighbour walk, visited a row span at a time.
void PaintEngine::FloodFill(int x, int y, std::uint8_t alpha) {
    if (!Ready() || x < 0 || y < 0 || x >= width || y >= height) return;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::uint8_t* zone = zoneRawData.data();
    std::uint8_t* draw = rawDrawBuffer.data();
    const std::uint32_t key = Key(static_cast<std::size_t>(y) * w + x);
    auto joins = [&](std::size_t i) {
        return draw[i * 4] != alpha && (LoadWord(zone + i * 4) & kRgbMask) == key;
    };

    // The start pixel belongs to the region whatever its mask.
    const std::size_t start = static_cast<std::size_t>(y) * w + x;
    std::size_t l = start, r = start;
    const std::size_t rowStart = static_cast<std::size_t>(y) * w;
    draw[start * 4] = alpha;
    while (l > rowStart && joins(l - 1)) draw[--l * 4] = alpha;
    while (r + 1 < rowStart + w && joins(r + 1)) draw[++r * 4] = alpha;

    seeds_.clear();
    // A seed is a finished span: (row, left, right) packed as three words.
    auto pushSpan = [&](std::size_t row, std::size_t left, std::size_t right) {
        seeds_.push_back(static_cast<std::uint32_t>(row));
        seeds_.push_back(static_cast<std::uint32_t>(left));
        seeds_.push_back(static_cast<std::uint32_t>(right));
    };
    pushSpan(static_cast<std::size_t>(y), l - rowStart, r - rowStart);

    while (!seeds_.empty()) {
        const std::size_t right = seeds_.back();
        seeds_.pop_back();
        const std::size_t left = seeds_.back();
        seeds_.pop_back();
        const std::size_t row = seeds_.back();
        seeds_.pop_back();
        dirty_.Add(static_cast<int>(left), static_cast<int>(right), static_cast<int>(row));

        // Look at the rows below and above the span for pixels that join, and fill their spans.
        for (int dir = -1; dir <= 1; dir += 2) {
            if (dir < 0 && row == 0) continue;
            const std::size_t nrow = dir < 0 ? row - 1 : row + 1;
            if (nrow >= static_cast<std::size_t>(height)) continue;
            const std::size_t base = nrow * w;
            std::size_t cx = left;
            while (cx <= right) {
                if (!joins(base + cx)) {
                    ++cx;
                    continue;
                }
                std::size_t sl = cx, sr = cx;
                draw[(base + cx) * 4] = alpha;
                while (sl > 0 && joins(base + sl - 1)) draw[(base + --sl) * 4] = alpha;
                while (sr + 1 < w && joins(base + sr + 1)) draw[(base + ++sr) * 4] = alpha;
                pushSpan(nrow, sl, sr);
                cx = sr + 2;  // sr + 1 failed to join
            }
        }
    }
}

std::vector<Point> PaintEngine::PaintZoneFloodFill(int x, int y, IntPoint& minPt, IntPoint& maxPt) {
    std::vector<Point> points;
    if (!Ready() || x < 0 || y < 0 || x >= width || y >= height) return points;
    const int w = width;
    const int h = height;
    const std::uint8_t* zone = zoneRawData.data();
    std::uint8_t* draw = rawDrawBuffer.data();
    const std::size_t start = static_cast<std::size_t>(y) * w + x;
    const std::uint32_t key = Key(start);

    // The result doubles as the queue: pixels are appended in the order they are set.
    points.reserve(256);
    int minX = w, minY = h, maxX = -1, maxY = -1;

    auto visit = [&](std::size_t i, int a, int b) {
        std::uint8_t* m = draw + i * 4;
        if (*m != 0 && (LoadWord(zone + i * 4) & kRgbMask) == key) {
            *m = 0;
            points.emplace_back(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b));
        }
    };
    auto visitNeighbours = [&](std::size_t i, int a, int b) {
        if (b > 0) visit(i - w, a, b - 1);
        if (a + 1 < w) visit(i + 1, a + 1, b);
        if (a > 0) visit(i - 1, a - 1, b);
        if (b + 1 < h) visit(i + w, a, b + 1);
    };

    if (draw[start * 4] != 0) {
        draw[start * 4] = 0;
        points.emplace_back(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    } else {
        // An already filled start pixel is not reported, but the walk still goes on from it.
        visitNeighbours(start, x, y);
    }

    for (std::size_t head = 0; head < points.size(); ++head) {
        const int a = points[head].x;
        const int b = points[head].y;
        const std::size_t i = static_cast<std::size_t>(b) * w + a;
        if (a < minX) minX = a;
        if (a > maxX) maxX = a;
        if (b < minY) minY = b;
        if (b > maxY) maxY = b;
        visitNeighbours(i, a, b);
    }
    if (points.empty()) return points;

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
    return static_cast<std::int16_t>(Utility::PngUtility::RGB2ZoneUid(p[1], p[2], p[3]));
}

void PaintEngine::Clear() {
    std::vector<std::uint8_t>().swap(rawDrawBuffer);
    std::vector<std::uint8_t>().swap(zoneRawData);
    std::vector<std::uint32_t>().swap(seeds_);
    dirty_ = PixelRect{};
}

}  // namespace Quorvel::GamePlay
