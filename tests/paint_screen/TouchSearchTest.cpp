// The search around a touch: rounding of the converted point and the ring order.
#include <gtest/gtest.h>

#include <set>

#include "paint/screen/TouchSearch.h"

using namespace Quorvel::GamePlay;

namespace {

// A tie goes to the even neighbour, so 0.5 gives 0 while 1.5 and 2.5 both give 2, and negative
// values mirror this. Rounding halves upwards would fail on 0.5 and 2.5. Values off the tie go to
// the nearest integer.
TEST(TouchSearch, RoundsHalfToEven) {
    struct Case {
        float v;
        int expected;
    };
    for (Case c : {Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{-0.5f, 0}, Case{-1.5f, -2}, Case{2.49f, 2},
                   Case{2.51f, 3}, Case{7.f, 7}})
        EXPECT_EQ(TouchSearch::RoundHalfEven(c.v), c.expected) << c.v;
}

TEST(TouchSearch, RingOrderFollowsAxesThenRowsThenColumns) {
    std::vector<IntPoint> ring;
    TouchSearch::Ring(10, 20, 1, ring);
    const std::vector<IntPoint> r1 = {{10, 19}, {10, 21}, {9, 20}, {11, 20},  // axes
                                      {9, 19},  {9, 21},  {11, 19}, {11, 21}};
    EXPECT_EQ(ring, r1);
    // The vector still holds the 8 points of the first call, and the comparison expects just the
    // new 16, so Ring must replace its contents, not append.
    TouchSearch::Ring(0, 0, 2, ring);
    const std::vector<IntPoint> r2 = {{0, -2}, {0, 2},  {-2, 0}, {2, 0},                     // axes
                                      {-1, -2}, {-1, 2}, {1, -2}, {1, 2},                    // rows, i = 1
                                      {-2, -1}, {-2, 1}, {2, -1}, {2, 1},                    // columns, j = 0
                                      {-2, -2}, {-2, 2}, {2, -2}, {2, 2}};                   // columns, j = 1
    EXPECT_EQ(ring, r2);
}

TEST(TouchSearch, VisitsEveryPointOfTheSquareOnceAtMost289) {
    std::vector<IntPoint> order;
    // Rejecting each point forces the search through its whole range: a square of 17 x 17 = 289
    // points, or the centre plus rings of 8r points for r = 1 to 8.
    auto found = TouchSearch::Search(100, 100, [&](int x, int y) {
        order.push_back({x, y});
        return false;
    });
    EXPECT_FALSE(found);
    ASSERT_EQ(order.size(), 289u);
    std::set<std::pair<int, int>> seen;
    for (auto p : order) {
        EXPECT_LE(std::abs(p.x - 100), 8);
        EXPECT_LE(std::abs(p.y - 100), 8);
        seen.insert({p.x, p.y});
    }
    // The set drops duplicates, so 289 entries here prove that no point was tried twice.
    EXPECT_EQ(seen.size(), 289u);
    // Ring by ring: the Chebyshev distance never decreases.
    int last = 0;
    for (auto p : order) {
        int d = std::max(std::abs(p.x - 100), std::abs(p.y - 100));
        EXPECT_GE(d, last);
        last = d;
    }
}

TEST(TouchSearch, FirstAcceptablePointWins) {
    struct Case {
        const char* what;
        std::set<std::pair<int, int>> accept;
        std::optional<IntPoint> expected;
    };
    // The order decides when several points qualify: (7, 7) is on ring 2 around (5, 5) and beats
    // (5, 1) on ring 4, though (5, 1) is an axis point. The last two cases mark the limit, 13 - 5
    // = 8 inside and 14 - 5 = 9 outside.
    const Case cases[] = {
        {"the touched pixel itself", {{5, 5}, {5, 4}}, IntPoint{5, 5}},
        {"one pixel off, found on ring 1", {{6, 5}}, IntPoint{6, 5}},
        {"(x, y-r) before (x, y+r) on the same ring", {{5, 8}, {5, 2}}, IntPoint{5, 2}},
        {"a nearer ring beats an earlier position", {{5, 1}, {7, 7}}, IntPoint{7, 7}},
        {"8 pixels away is still found", {{13, 5}}, IntPoint{13, 5}},
        {"9 pixels away is not", {{14, 5}, {5, 14}}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = TouchSearch::Search(5, 5, [&](int x, int y) { return c.accept.count({x, y}) != 0; });
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (got && c.expected) {
            EXPECT_EQ(*got, *c.expected) << c.what;
        }
    }
}

}  // namespace
