#pragma once
// Where a touch lands on the picture: rounding of the converted point, and the order in which the
// pixels around it are tried when the touched pixel itself does not fill (a line, another colour).
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "paint/model/PaintMarkData.h"

namespace Quorvel::GamePlay::TouchSearch {

// Rings 1..MaxRadius around the touched pixel: at most 17 x 17 = 289 points in all.
inline constexpr int MaxRadius = 8;

// To the nearest integer, a half going to the even neighbour.
inline int RoundHalfEven(float v) {
    double r = std::nearbyint(static_cast<double>(v));  // the default mode rounds half to even
    return static_cast<int>(r);
}

// The points of ring r (r >= 1) around (x, y), in test order: the four axis points, then the rows
// above and below from the middle outwards, then the columns left and right.
inline void Ring(int x, int y, int r, std::vector<IntPoint>& out) {
    out.clear();
    out.push_back({x, y - r});
    out.push_back({x, y + r});
    out.push_back({x - r, y});
    out.push_back({x + r, y});
    for (int i = 1; i <= r - 1; ++i) {
        out.push_back({x - i, y - r});
        out.push_back({x - i, y + r});
        out.push_back({x + i, y - r});
        out.push_back({x + i, y + r});
    }
    for (int j = 0; j <= r - 1; ++j) {
        out.push_back({x - r, y - 1 - j});
        out.push_back({x - r, y + 1 + j});
        out.push_back({x + r, y - 1 - j});
        out.push_back({x + r, y + 1 + j});
    }
}

// Tests (x, y), then the rings outwards; the first point whose test passes, or nothing.
inline std::optional<IntPoint> Search(int x, int y, const std::function<bool(int, int)>& test,
                                      int maxRadius = MaxRadius) {
    if (test(x, y)) return IntPoint{x, y};
    std::vector<IntPoint> ring;
    ring.reserve(8 * static_cast<std::size_t>(maxRadius));
    for (int r = 1; r <= maxRadius; ++r) {
        Ring(x, y, r, ring);
        for (const IntPoint& p : ring)
            if (test(p.x, p.y)) return p;
    }
    return std::nullopt;
}

}  // namespace Quorvel::GamePlay::TouchSearch
