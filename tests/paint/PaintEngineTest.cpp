// The pixel engine: zone code, fills, their order and their guards, checked against an independent
// set-based region walk on random zone maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <queue>
#include <random>
#include <set>
#include <string>

#include "paint/model/PaintEngine.h"
#include "content/PngUtility.h"

using namespace Quorvel::GamePlay;
using Quorvel::Utility::PngUtility;

namespace {

// Tests the paint engine's zone lookup, fills and dirty rectangle, on small maps drawn as text and
// on random ones. Pixels have four bytes: byte 0 of the draw buffer is the mask, and bytes 1 to 3
// of the zone map hold the zone code, low byte first. The mask is 0 where paint is finished, 100
// where highlighted and 255 where untouched. An engine gets Init, then the zone map, then the draw
// buffer, whose loading already clears the finished zones. On random maps, plain walks over a copy
// of the data predict each result.
void PutCode(std::vector<std::uint8_t>& buf, std::size_t i, std::uint32_t v, std::uint8_t a = 255) {
    buf[i * 4 + 0] = a;
    buf[i * 4 + 1] = v & 0xFF;
    buf[i * 4 + 2] = (v >> 8) & 0xFF;
    buf[i * 4 + 3] = (v >> 16) & 0xFF;
}

// A picture drawn as text, top row first: a digit or letter is a zone (uid = its value + 1, colour
// index 0), '.' is line art.
struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> zone, draw;
    // Shared with the engine at Load, so zones are added before that if the saved progress refers
    // to them.
    std::shared_ptr<PaintMarkData> mark = std::make_shared<PaintMarkData>();
    PaintEngine engine;

    // Takes the width from the first row, so all rows must have the same length and there must be
    // at least one.
    explicit Picture(const std::vector<std::string>& rows) {
        h = static_cast<int>(rows.size());
        w = static_cast<int>(rows[0].size());
        // Zeroed first, so a '.' needs no write of its own and keeps code 0, the line art.
        zone.assign(static_cast<std::size_t>(w) * h * 4, 0);
        draw.assign(zone.size(), 0);
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                // Text rows run from the top, buffer rows from the bottom. In a picture of five
                // rows, the first row of text lands at y = 4.
                const std::size_t i = static_cast<std::size_t>(h - 1 - row) * w + x;
                const char c = rows[row][x];
                PutCode(draw, i, 0x808080);  // grey picture, mask 255
                if (c != '.') PutCode(zone, i, PngUtility::ZoneCode(Uid(c), 0));
            }
    }
    // Digits give 1 to 10 and 'a' continues with 11, which leaves uid 0 to the line art. Letters
    // have to be lower case.
    static int Uid(char c) { return std::isdigit(c) ? c - '0' + 1 : c - 'a' + 11; }
    // The anchor counts y from the top row, unlike FloodFill, PaintZoneFloodFill and
    // PointToZoneId, which count from the bottom. In a picture of five rows, anchor y 4 and fill y
    // 0 mean the same row.
    void AddZone(char c, int cx, int cy) {
        PaintZone z;
        z.uid = Uid(c), z.centerX = cx, z.centerY = cy, z.sketchId = 1;
        mark->zones.push_back(z);
    }
    // The zone map comes before the draw buffer because loading the latter repaints the zones in
    // prog, which needs the map. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    void Load(const PaintProgress& prog = {}) {
        ASSERT_TRUE(engine.Init(mark, "t", w, h));
        ASSERT_TRUE(engine.DecodeZoneMap(zone));
        ASSERT_TRUE(engine.DecodeDrawBuffer(prog, draw));
    }
    // The mask as text, top row first: '#' 255, 'h' 100, ' ' 0.
    std::vector<std::string> Mask() const {
        std::vector<std::string> out(h, std::string(w, '?'));
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                // Reads byte 0 of the pixel with the same flip as the constructor. A mask value
                // other than the three known ones shows as '?', so a stray value cannot pass for a
                // valid one.
                std::uint8_t a = engine.rawDrawBuffer[(static_cast<std::size_t>(h - 1 - row) * w + x) * 4];
                out[row][x] = a == 255 ? '#' : a == 100 ? 'h' : a == 0 ? ' ' : '?';
            }
        return out;
    }
};

}  // namespace

TEST(ZoneCode, DecodesIdsAndColourIndexes) {
    struct Case {
        std::uint32_t v;
        int uid;
        int sketch;
    };
    // A code is uid * 3000 + index * 10. So 5999 gives uid 1 and index 599 % 300 = 299, while 2999
    // still has uid 0. The largest 24-bit value, 16777215, gives uid 5592 and index 121.
    const Case cases[] = {{0, 0, 0},           {2999, 0, 299},      {3000, 1, 0},
                          {5999, 1, 299},      {3000 * 42 + 10 * 7, 42, 7},
                          {0xFFFFFF, 5592, (0xFFFFFF / 10) % 300}};
    for (const auto& c : cases) {
        const int r = c.v & 0xFF, g = (c.v >> 8) & 0xFF, b = (c.v >> 16) & 0xFF;
        EXPECT_EQ(PngUtility::RGB2ZoneUid(r, g, b), c.uid) << c.v;
        EXPECT_EQ(PngUtility::RGB2SketchIndex(r, g, b), c.sketch) << c.v;
    }
    EXPECT_EQ(PngUtility::RGB2ZoneUid(255, 255, 255), 5592);
    EXPECT_EQ(PngUtility::MaxZoneUid, 5592);
    // The pipeline's code decodes back to its uid and colour for every valid pair.
    for (int uid : {1, 2, 777, 5591})
        for (int idx : {0, 1, 150, 299}) {
            // Uid 5591 is the last one that fits with every index: 5592 * 3000 + 299 * 10 =
            // 16778990 is already more than 24 bits can hold.
            std::uint32_t v = PngUtility::ZoneCode(uid, idx);
            EXPECT_EQ(PngUtility::RGB2ZoneUid(v & 0xFF, (v >> 8) & 0xFF, v >> 16), uid);
            EXPECT_EQ(PngUtility::RGB2SketchIndex(v & 0xFF, (v >> 8) & 0xFF, v >> 16), idx);
        }
}

TEST(PaintEngine, ZoneUnderAPixel) {
    Picture p({"11.2",
               "11.2"});
    p.Load();
    // The digit 1 has uid 2 and the digit 2 has uid 3, because '0' takes uid 1.
    EXPECT_EQ(p.engine.PointToZoneId(0, 0), 2);
    EXPECT_EQ(p.engine.PointToZoneId(3, 1), 3);
    EXPECT_EQ(p.engine.PointToZoneId(2, 1), 0);  // line art
    // Outside the picture the answer is 0, the same as for line art, so callers need no bounds
    // check of their own.
    for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, 2}, {0, -1}, {100000, 100000}})
        EXPECT_EQ(p.engine.PointToZoneId(x, y), 0) << x << "," << y;
}

TEST(PaintEngine, FillsAndTheirGuards) {
    Picture p({"111.22",
               "1.1.22",
               "111..3",
               "......",
               "44..44"});  // the two 4s share their bytes but do not touch
    p.AddZone('1', 0, 0);
    p.AddZone('2', 5, 0);
    p.AddZone('4', 0, 4);
    p.Load();
    const auto before = p.Mask();

    p.engine.DrawZone(99, 0);  // no such zone
    EXPECT_EQ(p.Mask(), before);

    // The fill starts at the zone's anchor and spreads over touching pixels of the same code. The
    // line art pixel enclosed by zone 1 keeps its 255.
    p.engine.DrawZone(Picture::Uid('1'), 100);
    EXPECT_EQ(p.Mask(), (std::vector<std::string>{"hhh###", "h#h###", "hhh###", "######", "######"}));
    p.engine.ResetDirty();
    // Fill coordinates count from the bottom, so y = 4 is the top row here and the start lies in
    // zone 1.
    p.engine.FloodFill(0, 4, 100);  // the value it already has: nothing changes
    EXPECT_EQ(p.Mask()[0], "hhh###");

    // Only the left 4 has an anchor under it. The right one has the same code but is cut off by
    // line art, so the fill cannot reach it.
    p.engine.DrawZone(Picture::Uid('4'), 0);
    EXPECT_EQ(p.Mask()[4], "  ####");  // the other 4 stays

    // A single-pixel zone with the paint fill: one point, a box of that pixel.
    IntPoint mn{p.w, p.h}, mx{0, 0};
    // The box goes in inverted, with the minimum at (w, h) and the maximum at (0, 0), so the first
    // painted pixel sets both corners. In five rows, y = 2 is the middle one from either end.
    auto pts = p.engine.PaintZoneFloodFill(5, 2, mn, mx);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0], Point(5, 2));
    EXPECT_EQ(mn, (IntPoint{5, 2}));
    EXPECT_EQ(mx, (IntPoint{5, 2}));
    // Again on the filled zone: empty, box untouched.
    auto again = p.engine.PaintZoneFloodFill(5, 2, mn, mx);
    EXPECT_TRUE(again.empty());
    // The pixel (0, 0) belongs to the left 4, whose mask is already 0. With nothing painted, the
    // box must keep its inverted start values, by which a caller can tell that it is empty.
    IntPoint seedMin{p.w, p.h}, seedMax{0, 0};
    EXPECT_TRUE(p.engine.PaintZoneFloodFill(0, 0, seedMin, seedMax).empty());
    EXPECT_EQ(seedMin, (IntPoint{p.w, p.h}));
    EXPECT_EQ(seedMax, (IntPoint{0, 0}));

    // Coordinates outside the picture change nothing.
    const auto now = p.Mask();
    // The picture is 6 x 5, so 6 and 5 are the first coordinates past its edges.
    for (auto [x, y] : {std::pair{-1, 0}, {6, 0}, {0, 5}, {0, -3}}) {
        p.engine.FloodFill(x, y, 0);
        IntPoint a{p.w, p.h}, b{0, 0};
        EXPECT_TRUE(p.engine.PaintZoneFloodFill(x, y, a, b).empty());
    }
    EXPECT_EQ(p.Mask(), now);
}

TEST(PaintEngine, AnchorOutsideThePictureIsIgnored) {
    Picture p({"11", "11"});
    // Outside on both axes. The copy below gets (0, 2), just one row past a picture of two rows.
    p.AddZone('1', 5, -3);
    p.mark->zones.push_back(p.mark->zones[0]);
    p.mark->zones[1].uid = 7, p.mark->zones[1].centerX = 0, p.mark->zones[1].centerY = 2;
    PaintProgress prog;
    // Both zones are marked as finished, so loading the draw buffer tries to paint them from these
    // anchors. The mask must stay as it was.
    prog.AddFilled(Picture::Uid('1'));
    prog.AddFilled(7);
    p.Load(prog);
    EXPECT_EQ(p.Mask(), (std::vector<std::string>{"##", "##"}));
}

TEST(PaintEngine, BuffersOfTheWrongSizeAreRefused) {
    auto mark = std::make_shared<PaintMarkData>();
    PaintEngine e;
    EXPECT_FALSE(e.Init(mark, "t", 0, 4));
    // Zero and too large a side are both refused, before any buffer is involved.
    EXPECT_FALSE(e.Init(mark, "t", 40000, 4));
    ASSERT_TRUE(e.Init(mark, "t", 4, 4));
    EXPECT_EQ(e.IndexLength(), 16);
    // A 4 x 4 picture needs 4 * 4 * 4 = 64 bytes. One byte less is refused here, one more at the
    // end, and a refused zone map leaves no partial data behind.
    EXPECT_FALSE(e.DecodeZoneMap(std::vector<std::uint8_t>(63, 0)));
    EXPECT_TRUE(e.zoneRawData.empty());
    // A draw buffer of the right size is accepted even though no zone map is loaded.
    EXPECT_TRUE(e.DecodeDrawBuffer(PaintProgress{}, std::vector<std::uint8_t>(64, 255)));
    // Without a zone map every pixel is zone 0 and fills do nothing.
    EXPECT_EQ(e.PointToZoneId(1, 1), 0);
    e.FloodFill(1, 1, 0);
    IntPoint a{4, 4}, b{0, 0};
    EXPECT_TRUE(e.PaintZoneFloodFill(1, 1, a, b).empty());
    EXPECT_TRUE(std::all_of(e.rawDrawBuffer.begin(), e.rawDrawBuffer.end(), [](auto v) { return v == 255; }));
    EXPECT_FALSE(e.DecodeDrawBuffer(PaintProgress{}, std::vector<std::uint8_t>(65, 0)));
}

// The paint fill reports its points breadth first, each pixel's neighbours in the order y - 1, x +
// 1, x - 1, y + 1. Another order would still cover the same 121 pixels, so the first six places
// are compared one by one.
TEST(PaintEngine, NeighbourOrderOfThePaintFill) {
    std::vector<std::string> rows(11, std::string(11, '1'));
    Picture p(rows);
    p.Load();
    IntPoint mn{11, 11}, mx{0, 0};
    auto pts = p.engine.PaintZoneFloodFill(5, 5, mn, mx);
    ASSERT_EQ(pts.size(), 121u);
    EXPECT_EQ(pts[0], Point(5, 5));
    EXPECT_EQ(pts[1], Point(5, 4));
    EXPECT_EQ(pts[2], Point(6, 5));
    EXPECT_EQ(pts[3], Point(4, 5));
    EXPECT_EQ(pts[4], Point(5, 6));
    EXPECT_EQ(pts[5], Point(5, 3));  // the neighbours of (5, 4) come next
    EXPECT_EQ(mn, (IntPoint{0, 0}));
    EXPECT_EQ(mx, (IntPoint{10, 10}));
}

TEST(PaintEngine, RedrawingFinishedZonesInAnyOrderGivesTheSavedMask) {
    Picture p({"1122.",
               "1.2.3",
               "44.33",
               "4.555"});
    const char ids[] = {'1', '2', '3', '4', '5'};
    const std::pair<int, int> anchors[] = {{0, 0}, {2, 0}, {4, 1}, {0, 2}, {4, 3}};
    for (int i = 0; i < 5; ++i) p.AddZone(ids[i], anchors[i].first, anchors[i].second);
    PaintProgress prog;
    // Finished in the order 5, 1, 3, while the zones are redrawn below as 3, 5, 1. The masks can
    // only agree if the order of the fills does not matter.
    for (char c : {'5', '1', '3'}) prog.AddFilled(Picture::Uid(c));
    p.Load(prog);
    const auto saved = p.engine.rawDrawBuffer;
    // Sets every zone back to untouched, so the fills after it rebuild the whole state from
    // nothing.
    p.engine.DrawAllZoneList(255);
    for (char c : {'3', '5', '1'}) p.engine.DrawZone(Picture::Uid(c), 0);
    EXPECT_EQ(p.engine.rawDrawBuffer, saved);

    // Highlighting a colour skips its filled zones.
    p.engine.DrawZoneList({Picture::Uid('1'), Picture::Uid('2')}, 100, prog);
    EXPECT_EQ(p.Mask()[0], "  hh#");
}

// --- Differential test against an independent reference -------------------------------------

namespace {

// Uses the engine's own layout, pixel y * w + x with four bytes each, so its coordinates go to the
// fills without a flip.
struct RandomMap {
    int w, h;
    std::vector<std::uint8_t> zone, draw;
};

enum class Masks { PerPixel, PerCode, One };

// Blocky random zone maps with few distinct codes (so equal bytes meet and part), and masks drawn
// per pixel, per code (as play leaves them: whole zones at one value) or one for the picture.
RandomMap MakeRandomMap(std::mt19937& rng, Masks masks = Masks::PerPixel) {
    // An alpha draw of 0 becomes mask 0, 1 becomes 100 and 2 to 5 become 255, so about two thirds
    // of the draws are untouched.
    std::uniform_int_distribution<int> side(1, 40), codes(1, 4), cell(1, 4), alpha(0, 5);
    RandomMap m{side(rng), side(rng), {}, {}};
    const int n = m.w * m.h;
    m.zone.assign(n * 4, 0);
    m.draw.assign(n * 4, 0);
    const int bs = cell(rng), nc = codes(rng);
    // Zero is among the picks and stands for line art.
    std::uniform_int_distribution<int> pick(0, nc);
    // One extra block per direction covers the remainder: a width of 10 with blocks of 4 needs
    // three, since x = 9 falls into block 2. When the width divides evenly, the extra one goes
    // unused.
    std::vector<int> block((m.w / bs + 1) * (m.h / bs + 1));
    for (auto& b : block) b = pick(rng);
    std::vector<int> codeMask(nc + 1);
    for (int& a : codeMask) a = alpha(rng);
    const int oneMask = alpha(rng);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            int c = block[(y / bs) * (m.w / bs + 1) + x / bs];
            if (rng() % 9 == 0) c = pick(rng);  // ragged borders
            std::size_t i = static_cast<std::size_t>(y) * m.w + x;
            // Drawn even when another mask mode replaces it, so the modes use up the same random
            // numbers and the zones do not depend on the mode.
            int a = alpha(rng);
            if (masks == Masks::PerCode) a = codeMask[c];
            if (masks == Masks::One) a = oneMask;
            // Byte 0 of the zone map is filled with noise. The engine must compare only the three
            // code bytes, or equal zones would fall apart.
            PutCode(m.zone, i, c == 0 ? 0 : PngUtility::ZoneCode(c, c % 3), static_cast<std::uint8_t>(rng()));
            PutCode(m.draw, i, 0x404040, a == 0 ? 0 : a == 1 ? 100 : 255);
        }
    return m;
}

// The plain definition: every pixel reachable from the start through 4-neighbours with equal
// R, G, B bytes whose mask differs from the value, plus the start itself.
std::set<std::pair<int, int>> ReferenceRegion(const RandomMap& m, int sx, int sy, std::uint8_t value) {
    auto rgb = [&](int x, int y) {
        const std::uint8_t* p = &m.zone[(static_cast<std::size_t>(y) * m.w + x) * 4];
        return std::tuple(p[1], p[2], p[3]);
    };
    auto mask = [&](int x, int y) { return m.draw[(static_cast<std::size_t>(y) * m.w + x) * 4]; };
    // The start is in the region whatever its mask. If it already has the value, the walk still
    // goes on to neighbours that differ.
    std::set<std::pair<int, int>> seen{{sx, sy}};
    std::vector<std::pair<int, int>> todo{{sx, sy}};
    while (!todo.empty()) {
        // Takes the newest entry first. The order is of no importance here, because the result is
        // a set.
        auto [x, y] = todo.back();
        todo.pop_back();
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= m.w || ny >= m.h || seen.count({nx, ny})) continue;
            if (rgb(nx, ny) == rgb(sx, sy) && mask(nx, ny) != value) {
                seen.insert({nx, ny});
                todo.push_back({nx, ny});
            }
        }
    }
    return seen;
}

// The breadth-first walk with two queues, written out plainly, for the order of the paint fill.
std::vector<Point> ReferencePaintOrder(RandomMap m, int sx, int sy) {
    auto same = [&](int x, int y) {
        const std::uint8_t* p = &m.zone[(static_cast<std::size_t>(y) * m.w + x) * 4];
        const std::uint8_t* s = &m.zone[(static_cast<std::size_t>(sy) * m.w + sx) * 4];
        return p[1] == s[1] && p[2] == s[2] && p[3] == s[3];
    };
    // Returns a reference into m, which was taken by value. The walk marks visited pixels by
    // clearing their mask without touching the caller's map.
    auto a = [&](int x, int y) -> std::uint8_t& { return m.draw[(static_cast<std::size_t>(y) * m.w + x) * 4]; };
    std::vector<Point> out;
    std::queue<int> qx, qy;
    // A start that is already 0 is not reported, but it is queued all the same, so its unpainted
    // neighbours are still found.
    if (a(sx, sy) != 0) {
        a(sx, sy) = 0;
        out.emplace_back(sx, sy);
    }
    qx.push(sx), qy.push(sy);
    while (!qx.empty()) {
        int x = qx.front(), y = qy.front();
        qx.pop(), qy.pop();
        const std::pair<int, int> next[] = {{x, y - 1}, {x + 1, y}, {x - 1, y}, {x, y + 1}};
        for (auto [nx, ny] : next) {
            if (nx < 0 || ny < 0 || nx >= m.w || ny >= m.h) continue;
            if (same(nx, ny) && a(nx, ny) != 0) {
                // Cleared when queued and not when taken out, so a pixel reached from two sides is
                // entered once.
                a(nx, ny) = 0;
                out.emplace_back(nx, ny);
                qx.push(nx), qy.push(ny);
            }
        }
    }
    return out;
}

}  // namespace

TEST(PaintEngine, BothFillsMatchTheReferenceOnRandomMaps) {
    std::mt19937 rng(20261222);
    auto mark = std::make_shared<PaintMarkData>();
    for (int round = 0; round < 400; ++round) {
        RandomMap m = MakeRandomMap(rng);
        const int sx = static_cast<int>(rng() % m.w), sy = static_cast<int>(rng() % m.h);
        const std::uint8_t value = std::array<std::uint8_t, 3>{0, 100, 255}[rng() % 3];
        SCOPED_TRACE("round " + std::to_string(round));

        // Each fill gets an engine of its own with the same data, since the first one changes the
        // mask.
        PaintEngine e;
        ASSERT_TRUE(e.Init(mark, "r", m.w, m.h));
        ASSERT_TRUE(e.DecodeZoneMap(m.zone));
        ASSERT_TRUE(e.DecodeDrawBuffer(PaintProgress{}, m.draw));
        e.FloodFill(sx, sy, value);
        const auto region = ReferenceRegion(m, sx, sy, value);
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * m.w + x) * 4;
                const std::uint8_t want = region.count({x, y}) ? value : m.draw[i];
                ASSERT_EQ(e.rawDrawBuffer[i], want) << "FloodFill at " << x << "," << y;
                // The other three bytes of a pixel hold the grey picture, and a fill must leave
                // them alone.
                ASSERT_EQ(std::vector<std::uint8_t>(&e.rawDrawBuffer[i + 1], &e.rawDrawBuffer[i + 4]),
                          std::vector<std::uint8_t>(&m.draw[i + 1], &m.draw[i + 4]));
            }
        // The dirty rectangle covers every changed pixel.
        for (auto [x, y] : region) {
            // Only the start can be in the region with the value already set. It did not change,
            // so the rectangle need not include it.
            if (m.draw[(static_cast<std::size_t>(y) * m.w + x) * 4] == value) continue;
            const auto& d = e.DirtyRect();
            ASSERT_TRUE(x >= d.minX && x <= d.maxX && y >= d.minY && y <= d.maxY);
        }

        PaintEngine p;
        ASSERT_TRUE(p.Init(mark, "r", m.w, m.h));
        ASSERT_TRUE(p.DecodeZoneMap(m.zone));
        ASSERT_TRUE(p.DecodeDrawBuffer(PaintProgress{}, m.draw));
        IntPoint mn{m.w, m.h}, mx{0, 0};
        const auto pts = p.PaintZoneFloodFill(sx, sy, mn, mx);
        const auto want = ReferencePaintOrder(m, sx, sy);
        ASSERT_EQ(pts, want);
        std::set<std::pair<int, int>> got;
        for (const auto& pt : pts) got.insert({pt.x, pt.y});
        const auto zeroRegion = ReferenceRegion(m, sx, sy, 0);
        // Checks the points against the set-based walk as well, so the result does not rest on one
        // reference. Every pixel of the region must be reported, except a start that was already
        // 0.
        for (auto xy : zeroRegion) {
            const bool wasZero = m.draw[(static_cast<std::size_t>(xy.second) * m.w + xy.first) * 4] == 0;
            ASSERT_EQ(got.count(xy) == 1, !wasZero);
        }
        if (!pts.empty()) {
            int x0 = m.w, y0 = m.h, x1 = 0, y1 = 0;
            for (const auto& pt : pts)
                x0 = std::min<int>(x0, pt.x), y0 = std::min<int>(y0, pt.y), x1 = std::max<int>(x1, pt.x),
                y1 = std::max<int>(y1, pt.y);
            ASSERT_EQ(mn, (IntPoint{x0, y0}));
            ASSERT_EQ(mx, (IntPoint{x1, y1}));
        } else {
            // With no point painted, the minimum must come back as it was passed in.
            ASSERT_EQ(mn, (IntPoint{m.w, m.h}));
        }
    }
}

// Fills one after another on the same engine, mostly on whole zones of one mask value, each
// checked against the reference applied to the previous state.
TEST(PaintEngine, FillSequencesMatchTheReference) {
    std::mt19937 rng(20261223);
    auto mark = std::make_shared<PaintMarkData>();
    for (int round = 0; round < 300; ++round) {
        // The mask modes repeat every three rounds and the index variants below every four, so
        // twelve rounds go through all the combinations.
        const Masks masks = std::array{Masks::PerPixel, Masks::PerCode, Masks::One}[round % 3];
        RandomMap m = MakeRandomMap(rng, masks);
        SCOPED_TRACE("round " + std::to_string(round));
        PaintEngine e;
        ASSERT_TRUE(e.Init(mark, "r", m.w, m.h));
        // The index built ahead (as on the decoding thread), or one built for another size, which
        // the engine must not take.
        ZoneRuns ahead;
        // Remainder 1 passes a matching index and 2 one built for width 1, which is wrong unless
        // the map is that narrow. The other rounds pass an empty one. The fills must come out the
        // same each time.
        if (round % 4 == 1) ahead.Build(m.zone.data(), m.w, m.h);
        if (round % 4 == 2) ahead.Build(m.zone.data(), 1, m.h);
        ASSERT_TRUE(e.DecodeZoneMap(m.zone, std::move(ahead)));
        ASSERT_TRUE(e.DecodeDrawBuffer(PaintProgress{}, m.draw));
        for (int step = 0; step < 8; ++step) {
            const int sx = static_cast<int>(rng() % m.w), sy = static_cast<int>(rng() % m.h);
            const std::uint8_t value = std::array<std::uint8_t, 3>{0, 100, 255}[rng() % 3];
            SCOPED_TRACE("step " + std::to_string(step) + " at " + std::to_string(sx) + "," + std::to_string(sy));
            // Without this the rectangle would still cover earlier fills, and a pixel missed by
            // the current one could go unnoticed.
            e.ResetDirty();
            if (step % 4 == 3) {  // a tap now and then, which leaves its zone at 0
                IntPoint mn{m.w, m.h}, mx{0, 0};
                ASSERT_EQ(e.PaintZoneFloodFill(sx, sy, mn, mx), ReferencePaintOrder(m, sx, sy));
                // Brings the expected state up to date after the engine's points were compared,
                // since the reference has to start from the state before the tap. The mask itself
                // is compared at the next FloodFill step.
                for (auto [x, y] : ReferenceRegion(m, sx, sy, 0)) m.draw[(static_cast<std::size_t>(y) * m.w + x) * 4] = 0;
                continue;
            }
            e.FloodFill(sx, sy, value);
            const auto region = ReferenceRegion(m, sx, sy, value);
            const auto& d = e.DirtyRect();
            // Checks each changed pixel against the rectangle and applies the fill to m, which
            // becomes the starting state of the next step.
            for (auto [x, y] : region) {
                std::uint8_t& a = m.draw[(static_cast<std::size_t>(y) * m.w + x) * 4];
                if (a != value) {
                    ASSERT_TRUE(x >= d.minX && x <= d.maxX && y >= d.minY && y <= d.maxY);
                }
                a = value;
            }
            // Compares the whole buffer, so a pixel changed outside the region fails too, as does
            // any error left by an earlier tap.
            ASSERT_EQ(e.rawDrawBuffer, m.draw);
        }
    }
}
