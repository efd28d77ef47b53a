// The run index of a zone map: its regions against a plain pixel labelling on random maps, and the
// maps it declines to index.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "paint/model/ZoneRuns.h"

using Quorvel::GamePlay::ZoneRuns;

namespace {

struct Map {
    int w, h;
    std::vector<std::uint8_t> px;  // A, R, G, B
    std::uint32_t Rgb(int x, int y) const {
        const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
        return p[1] | p[2] << 8 | p[3] << 16;
    }
};

// Blocks of a few codes with ragged edges, random A bytes (which must not matter), sometimes wider
// than a 64-pixel block so the vector scan and its tail both run.
Map RandomMap(std::mt19937& rng) {
    std::uniform_int_distribution<int> side(1, 150), codes(1, 5), cell(1, 30);
    Map m{side(rng), side(rng), {}};
    m.px.resize(static_cast<std::size_t>(m.w) * m.h * 4);
    const int bs = cell(rng), nc = codes(rng);
    std::vector<int> block((m.w / bs + 1) * (m.h / bs + 1));
    for (int& b : block) b = static_cast<int>(rng() % (nc + 1));
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            int c = block[(y / bs) * (m.w / bs + 1) + x / bs];
            if (rng() % 23 == 0) c = static_cast<int>(rng() % (nc + 1));
            std::uint8_t* p = &m.px[(static_cast<std::size_t>(y) * m.w + x) * 4];
            p[0] = static_cast<std::uint8_t>(rng());
            p[1] = static_cast<std::uint8_t>(c * 37), p[2] = static_cast<std::uint8_t>(c), p[3] = c == 3 ? 1 : 0;
        }
    return m;
}

// Region number of every pixel by a plain 4-neighbour walk.
std::vector<int> Label(const Map& m) {
    std::vector<int> label(static_cast<std::size_t>(m.w) * m.h, -1);
    int next = 0;
    for (int sy = 0; sy < m.h; ++sy)
        for (int sx = 0; sx < m.w; ++sx) {
            if (label[static_cast<std::size_t>(sy) * m.w + sx] >= 0) continue;
            std::vector<std::pair<int, int>> todo{{sx, sy}};
            label[static_cast<std::size_t>(sy) * m.w + sx] = next;
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= m.w || ny >= m.h) continue;
                    int& l = label[static_cast<std::size_t>(ny) * m.w + nx];
                    if (l < 0 && m.Rgb(nx, ny) == m.Rgb(sx, sy)) l = next, todo.push_back({nx, ny});
                }
            }
            ++next;
        }
    return label;
}

}  // namespace

TEST(ZoneRuns, RegionsAreTheConnectedStretchesOfOneCode) {
    std::mt19937 rng(20261223);
    for (int round = 0; round < 300; ++round) {
        const Map m = RandomMap(rng);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(m.w) + "x" + std::to_string(m.h));
        ZoneRuns runs;
        runs.Build(m.px.data(), m.w, m.h, 1);
        ASSERT_FALSE(runs.Empty());
        const std::vector<int> label = Label(m);
        ASSERT_EQ(runs.RegionCount(), static_cast<std::size_t>(*std::max_element(label.begin(), label.end()) + 1));

        // Each pixel's region lists exactly the pixels of its label, row by row, each once.
        std::map<const ZoneRuns::Region*, int> labelOf;
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) {
                const ZoneRuns::Region& r = runs.RegionAt(x, y);
                const int want = label[static_cast<std::size_t>(y) * m.w + x];
                auto [it, fresh] = labelOf.emplace(&r, want);
                ASSERT_EQ(it->second, want) << "pixel " << x << "," << y;
                if (!fresh) continue;
                std::size_t covered = 0;
                int lastRow = -1;
                const ZoneRuns::Span* s = runs.Spans(r);
                for (std::uint32_t k = 0; k < r.spanCount; ++k) {
                    ASSERT_GE(static_cast<int>(s[k].y), lastRow);
                    lastRow = s[k].y;
                    ASSERT_GT(s[k].length, 0);
                    for (int px = s[k].x; px < s[k].x + s[k].length; ++px)
                        ASSERT_EQ(label[static_cast<std::size_t>(s[k].y) * m.w + px], want);
                    covered += s[k].length;
                }
                ASSERT_EQ(covered, static_cast<std::size_t>(std::count(label.begin(), label.end(), want)));
            }
    }
}

TEST(ZoneRuns, DeclinesMapsOfShortRuns) {
    // A checkerboard is one-pixel runs: an index would cost more than the pixels.
    const int w = 64, h = 32;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[(static_cast<std::size_t>(y) * w + x) * 4 + 1] = (x + y) % 2 ? 200 : 10;
    ZoneRuns runs;
    runs.Build(px.data(), w, h);
    EXPECT_TRUE(runs.Empty());
    runs.Build(px.data(), w, h, 1);
    EXPECT_EQ(runs.RunCount(), static_cast<std::size_t>(w) * h);
    EXPECT_EQ(runs.RegionCount(), static_cast<std::size_t>(w) * h);

    // Long rows of one code are indexed, and a new build replaces the old one.
    std::fill(px.begin(), px.end(), 0);
    runs.Build(px.data(), w, h);
    ASSERT_FALSE(runs.Empty());
    EXPECT_EQ(runs.RunCount(), static_cast<std::size_t>(h));
    EXPECT_EQ(runs.RegionCount(), 1u);
    EXPECT_EQ(runs.RegionAt(w - 1, h - 1).spanCount, static_cast<std::uint32_t>(h));
}
