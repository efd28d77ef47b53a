// Fill speed of the paint engine on 2048 x 2048 pictures, each beside its floor: one linear pass
// over a precomputed list of the region's pixels that writes their alpha byte and nothing else.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <cmath>
#include <memory>
#include <queue>
#include <random>
#include <vector>

#include "base/Image.h"
#include "paint/model/PaintEngine.h"
#include "paint/model/ZoneRuns.h"
#include "content/PngUtility.h"

using namespace Quorvel::GamePlay;
using Quorvel::Utility::PngUtility;

namespace {

// Every picture built here is kSide x kSide with four bytes per pixel, alpha first, so the alpha
// of (x, y) is at (y * kSide + x) * 4, and row 0 is the bottom row. A Fixture makes one picture,
// indexes its pixels by zone and loads it into a PaintEngine, and the benchmarks then time the
// engine, a two-queue walk or a plain pass over the indexed pixels. Fixtures are shared between
// benchmarks, so the engine and two-queue fills end by setting the zone's alpha back to 255.
constexpr int kSide = 2048;

struct Map {
    std::vector<std::uint8_t> zone, draw;
    std::vector<int> uidOf;  // per pixel, 0 on lines
    int zones = 0;
};

// Writes pixel i as alpha, then v from its low byte up: v = 0x123456 with a = 255 gives the bytes
// FF 56 34 12. The index counts pixels, not bytes.
void Put(std::vector<std::uint8_t>& b, std::size_t i, std::uint32_t v, std::uint8_t a) {
    b[i * 4] = a, b[i * 4 + 1] = v & 0xFF, b[i * 4 + 2] = (v >> 8) & 0xFF, b[i * 4 + 3] = v >> 16;
}

// cell == 0: the whole picture is one zone. Otherwise a jittered-grid Voronoi picture with cells of
// about cell x cell pixels and one-pixel lines between them.
Map MakeMap(int cell) {
    Map m;
    const std::size_t n = static_cast<std::size_t>(kSide) * kSide;
    m.zone.assign(n * 4, 0);
    m.draw.assign(n * 4, 0);
    // Uid 1 everywhere is already the finished answer for cell == 0; the Voronoi branch overwrites
    // every entry.
    m.uidOf.assign(n, 1);
    if (cell > 0) {
        // Rounds up so that the grid covers the last column and row: cell 72 gives 2119 / 72 = 29,
        // and 29 * 72 = 2088 reaches past 2048.
        const int g = (kSide + cell - 1) / cell;
        // The fixed seed makes each run of the program measure the same picture.
        std::mt19937 rng(7);
        // Staying between 0.15 and 0.85 of a cell keeps each seed inside its own grid cell, which
        // is what lets the search below look only at neighbouring cells.
        std::uniform_real_distribution<float> jitter(0.15f, 0.85f);
        std::vector<std::pair<float, float>> seed(static_cast<std::size_t>(g) * g);
        for (int j = 0; j < g; ++j)
            for (int i = 0; i < g; ++i) seed[j * g + i] = {(i + jitter(rng)) * cell, (j + jitter(rng)) * cell};
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Only the pixel's own grid cell and the eight around it are searched, 9 seeds at
                // most instead of all 841 for cell 72. The pixel's own cell is always within the
                // grid, so bestId never stays 0.
                const int ci = x / cell, cj = y / cell;
                float best = 1e30f;
                int bestId = 0;
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di) {
                        const int i = ci + di, j = cj + dj;
                        if (i < 0 || j < 0 || i >= g || j >= g) continue;
                        const auto [sx, sy] = seed[j * g + i];
                        const float d = (sx - x) * (sx - x) + (sy - y) * (sy - y);
                        // The + 1 keeps 0 free for line pixels. On equal distances the strict
                        // comparison keeps the seed met first.
                        if (d < best) best = d, bestId = j * g + i + 1;
                    }
                m.uidOf[static_cast<std::size_t>(y) * kSide + x] = bestId;
            }
        // Lines where the right or upper neighbour belongs to another zone.
        std::vector<int> lined = m.uidOf;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kSide + x;
                // Only one side of a border is cut. Where zone 5 has zone 6 on its right, the zone
                // 5 pixel becomes 0 and the zone 6 pixel stays unless its own right or upper
                // neighbour differs. No two pixels of different zones are then left side by side
                // or one above the other, so a four-way fill cannot leak across.
                if ((x + 1 < kSide && m.uidOf[i + 1] != m.uidOf[i]) ||
                    (y + 1 < kSide && m.uidOf[i + kSide] != m.uidOf[i]))
                    lined[i] = 0;
            }
        m.uidOf = std::move(lined);
        // This is the highest uid, not a count of zones that still have pixels; the code that
        // walks the uids checks for empty ones.
        m.zones = g * g;
    } else {
        m.zones = 1;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const int uid = m.uidOf[i];
        // uid % 300 must stay the same expression as the sketchId in MarkFor, so that the zone
        // picture and the mark data agree. Line pixels get code 0.
        Put(m.zone, i, uid ? PngUtility::ZoneCode(uid, uid % 300) : 0, 255);
        Put(m.draw, i, 0x909090, 255);
    }
    return m;
}

// The pixels of each zone (buffer offsets, in memory order) and an anchor that lies inside it.
struct ZoneIndex {
    // Indexed by uid, with entry 0 left empty. The values are pixel numbers, y * kSide + x, so
    // they are multiplied by 4 to reach a byte in a picture buffer.
    std::vector<std::vector<std::uint32_t>> pixels;
    // Stays {-1, -1} for a zone without pixels, so a zone must be known to be non-empty before its
    // anchor is used as a fill start.
    std::vector<std::pair<int, int>> anchor;
};

ZoneIndex IndexZones(const Map& m) {
    ZoneIndex z;
    z.pixels.resize(m.zones + 1);
    z.anchor.assign(m.zones + 1, {-1, -1});
    for (std::size_t i = 0; i < m.uidOf.size(); ++i) {
        const int uid = m.uidOf[i];
        if (uid == 0) continue;
        z.pixels[uid].push_back(static_cast<std::uint32_t>(i));
    }
    for (int uid = 1; uid <= m.zones; ++uid) {
        if (z.pixels[uid].empty()) continue;
        // Taking the middle entry of the zone's own list guarantees a pixel inside the zone,
        // whatever its shape, which an average of coordinates would not. For the single zone of
        // 4,194,304 pixels it is pixel 2,097,152, that is x = 0, y = 1024.
        const std::uint32_t mid = z.pixels[uid][z.pixels[uid].size() / 2];
        z.anchor[uid] = {static_cast<int>(mid % kSide), static_cast<int>(mid / kSide)};
    }
    return z;
}

// Builds the mark data that goes with the picture, one PaintZone for each uid that has pixels, and
// uses the zone's anchor as its centre.
std::shared_ptr<PaintMarkData> MarkFor(const Map& m, const ZoneIndex& z) {
    auto mark = std::make_shared<PaintMarkData>();
    for (int uid = 1; uid <= m.zones; ++uid) {
        if (z.pixels[uid].empty()) continue;
        PaintZone pz;
        pz.uid = uid;
        pz.sketchId = uid % 300;
        pz.centerX = z.anchor[uid].first;
        // Mark rows count from the top and buffer rows from the bottom, hence the flip: buffer row
        // 1024 becomes mark row 1023.
        pz.centerY = kSide - 1 - z.anchor[uid].second;
        mark->zones.push_back(pz);
    }
    return mark;
}

// Holds a picture with everything derived from it. The member order matters: index is built from
// map, and mark from both, in the constructor's initialiser list. The map stays here after the
// engine has been loaded, because the decode benchmarks take fresh copies from it.
struct Fixture {
    Map map;
    ZoneIndex index;
    std::shared_ptr<PaintMarkData> mark;
    PaintEngine engine;
    explicit Fixture(int cell) : map(MakeMap(cell)), index(IndexZones(map)), mark(MarkFor(map, index)) {
        // The engine gets its marks and size first, then the zone map, then the draw buffer with
        // an empty progress, so no zone starts as finished.
        engine.Init(mark, "bench", kSide, kSide);
        engine.DecodeZoneMap(map.zone);
        engine.DecodeDrawBuffer(PaintProgress{}, map.draw);
    }
    // The zone whose size is nearest to `want` pixels.
    int ZoneNear(std::size_t want) const {
        // Ties keep the lowest uid. The sizes are cast to signed before subtracting because an
        // unsigned 4,000 - 5,000 would wrap to a huge distance.
        int best = 1;
        for (int uid = 1; uid <= map.zones; ++uid)
            if (std::llabs(static_cast<long long>(index.pixels[uid].size()) - static_cast<long long>(want)) <
                std::llabs(static_cast<long long>(index.pixels[best].size()) - static_cast<long long>(want)))
                best = uid;
        return best;
    }
};

// The static is built on first use, so a filtered run pays only for the fixtures it needs, and
// later calls return the same picture and engine.
Fixture& OneZone() {
    static Fixture f(0);
    return f;
}
Fixture& ManyZones() {  // cells of about 5,000 pixels
    static Fixture f(72);
    return f;
}
// Cell 37 gives a grid of 56 x 56 = 3,136 uids, enough for the 3,000 finished zones and for 300
// zones taken at every tenth uid.
Fixture& SmallZones() {  // about 3,000 zones of about 1,400 pixels
    static Fixture f(37);
    return f;
}

// Sets the lower bound that the fills are compared with: the pixel list is ready before timing, so
// there is no search and no zone test. The value alternates between 255 and 0 so that each pass
// changes what the previous one wrote, and ClobberMemory keeps the compiler from dropping the
// stores.
void Floor(benchmark::State& state, std::uint8_t* draw, const std::vector<std::uint32_t>& pixels) {
    std::uint8_t value = 0;
    for (auto _ : state) {
        value = value == 0 ? 255 : 0;
        for (std::uint32_t i : pixels) draw[i * 4] = value;
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = static_cast<double>(pixels.size());
}

void FloodFillOf(benchmark::State& state, Fixture& f, int uid) {
    const auto [x, y] = f.index.anchor[uid];
    std::uint8_t value = 0;
    for (auto _ : state) {
        value = value == 0 ? 255 : 0;
        f.engine.FloodFill(x, y, value);
        benchmark::ClobberMemory();
    }
    // Ends on 255 whatever the number of passes was, since the next benchmark uses the same
    // engine.
    f.engine.FloodFill(x, y, 255);
    state.counters["pixels"] = static_cast<double>(f.index.pixels[uid].size());
}

// Times the fill by hand, because each pass has to be undone before the next and the undoing must
// not count. It therefore has to be registered with UseManualTime.
void PaintFillOf(benchmark::State& state, Fixture& f, int uid) {
    const auto [x, y] = f.index.anchor[uid];
    std::size_t n = 0;
    for (auto _ : state) {
        // A fresh box with its minimum above its maximum, so that no pass inherits the bounds of
        // the one before.
        IntPoint mn{kSide, kSide}, mx{0, 0};
        const auto t0 = std::chrono::steady_clock::now();
        auto pts = f.engine.PaintZoneFloodFill(x, y, mn, mx);
        benchmark::DoNotOptimize(pts.data());
        pts = {};  // the caller drops the points: part of the cost
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        n = f.index.pixels[uid].size();
        // Runs after the iteration time has been set, so the refill to 255 is not measured.
        f.engine.FloodFill(x, y, 255);
    }
    state.counters["pixels"] = static_cast<double>(n);
}

// The same walk as PaintZoneFloodFill, written with two std::queue of coordinates.
std::vector<Point> TwoQueueFill(std::vector<std::uint8_t>& draw, const std::vector<std::uint8_t>& zone, int sx, int sy) {
    // Compares the three code bytes with those of the start pixel and leaves out alpha.
    auto same = [&](int x, int y) {
        const std::size_t p = (static_cast<std::size_t>(y) * kSide + x) * 4;
        const std::size_t s = (static_cast<std::size_t>(sy) * kSide + sx) * 4;
        return zone[p + 1] == zone[s + 1] && zone[p + 2] == zone[s + 2] && zone[p + 3] == zone[s + 3];
    };
    auto a = [&](int x, int y) -> std::uint8_t& { return draw[(static_cast<std::size_t>(y) * kSide + x) * 4]; };
    std::vector<Point> out;
    std::queue<int> qx, qy;
    // A start pixel that is already filled is not reported, but it is queued all the same, so its
    // neighbours are still looked at.
    if (a(sx, sy) != 0) {
        a(sx, sy) = 0;
        out.emplace_back(sx, sy);
    }
    qx.push(sx), qy.push(sy);
    while (!qx.empty()) {
        const int x = qx.front(), y = qy.front();
        qx.pop(), qy.pop();
        const int nx[4] = {x, x + 1, x - 1, x}, ny[4] = {y - 1, y, y, y + 1};
        for (int k = 0; k < 4; ++k) {
            // Has to come before the buffers are read: x = -1 would otherwise land on the last
            // pixel of the row below.
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= kSide || ny[k] >= kSide) continue;
            if (same(nx[k], ny[k]) && a(nx[k], ny[k]) != 0) {
                // Alpha is cleared when a pixel is queued, not when it is taken out. It doubles as
                // the visited mark, so a pixel reachable from several neighbours enters the queue
                // and the result only once.
                a(nx[k], ny[k]) = 0;
                out.emplace_back(nx[k], ny[k]);
                qx.push(nx[k]), qy.push(ny[k]);
            }
        }
    }
    return out;
}

void TwoQueueOf(benchmark::State& state, Fixture& f, int uid) {
    const auto [x, y] = f.index.anchor[uid];
    std::size_t n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Works directly on the engine's own buffers, so both walks touch the same memory.
        auto pts = TwoQueueFill(f.engine.rawDrawBuffer, f.engine.zoneRawData, x, y);
        benchmark::DoNotOptimize(pts.data());
        n = pts.size();
        pts = {};
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // Without this the next pass would find alpha 0 at the start and around it, and return at
        // once with no points.
        f.engine.FloodFill(x, y, 255);
    }
    state.counters["pixels"] = static_cast<double>(n);
}

// --- one zone of 4,000,000 pixels ---
void BM_OneZone_Floor(benchmark::State& s) { Floor(s, OneZone().engine.rawDrawBuffer.data(), OneZone().index.pixels[1]); }
void BM_OneZone_FloodFill(benchmark::State& s) { FloodFillOf(s, OneZone(), 1); }
void BM_OneZone_PaintZoneFloodFill(benchmark::State& s) { PaintFillOf(s, OneZone(), 1); }
void BM_OneZone_TwoQueuePaintFill(benchmark::State& s) { TwoQueueOf(s, OneZone(), 1); }

// --- a 5,000-pixel zone among many ---
int Zone5000() {
    // The search over all 841 uids runs once; the benchmarks of this group then share the same
    // zone.
    static int uid = ManyZones().ZoneNear(5000);
    return uid;
}
void BM_Zone5000_Floor(benchmark::State& s) { Floor(s, ManyZones().engine.rawDrawBuffer.data(), ManyZones().index.pixels[Zone5000()]); }
void BM_Zone5000_FloodFill(benchmark::State& s) { FloodFillOf(s, ManyZones(), Zone5000()); }
void BM_Zone5000_PaintZoneFloodFill(benchmark::State& s) { PaintFillOf(s, ManyZones(), Zone5000()); }
void BM_Zone5000_TwoQueuePaintFill(benchmark::State& s) { TwoQueueOf(s, ManyZones(), Zone5000()); }

// --- DrawZoneList of one colour with 300 zones (highlight on and off) ---
const std::vector<std::int32_t>& Colour300() {
    static std::vector<std::int32_t> ids = [] {
        std::vector<std::int32_t> v;
        // Every tenth uid spreads the zones over the picture: 1, 11, 21 and so on, up to 2991 if
        // none of them is empty.
        for (int uid = 1; uid <= SmallZones().map.zones && v.size() < 300; uid += 10)
            if (!SmallZones().index.pixels[uid].empty()) v.push_back(uid);
        return v;
    }();
    return ids;
}
void BM_Colour300_Floor(benchmark::State& s) {
    // Gathered before timing starts. The offsets ascend within each zone, but the list jumps back
    // in memory from one zone to the next.
    std::vector<std::uint32_t> all;
    for (int uid : Colour300()) all.insert(all.end(), SmallZones().index.pixels[uid].begin(), SmallZones().index.pixels[uid].end());
    Floor(s, SmallZones().engine.rawDrawBuffer.data(), all);
}
void BM_Colour300_DrawZoneList(benchmark::State& s) {
    PaintProgress none;
    std::uint8_t value = 100;
    std::size_t px = 0;
    for (int uid : Colour300()) px += SmallZones().index.pixels[uid].size();
    for (auto _ : s) {
        value = value == 100 ? 255 : 100;
        SmallZones().engine.DrawZoneList(Colour300(), value, none);
        benchmark::ClobberMemory();
    }
    SmallZones().engine.DrawZoneList(Colour300(), 255, none);
    s.counters["pixels"] = static_cast<double>(px);
    s.counters["zones"] = static_cast<double>(Colour300().size());
}

// --- DecodeDrawBuffer with 3,000 finished zones ---
const PaintProgress& Finished3000() {
    static PaintProgress p = [] {
        PaintProgress pr;
        // Takes the lowest uids that have pixels and stops at 3,000, or at the last uid if there
        // are fewer.
        for (int uid = 1; uid <= SmallZones().map.zones && pr.finishedZones.size() < 3000; ++uid)
            if (!SmallZones().index.pixels[uid].empty()) pr.AddFilled(uid);
        return pr;
    }();
    return p;
}
void BM_Finished3000_Floor(benchmark::State& s) {
    std::vector<std::uint32_t> all;
    for (int uid : Finished3000().finishedZones)
        all.insert(all.end(), SmallZones().index.pixels[uid].begin(), SmallZones().index.pixels[uid].end());
    Floor(s, SmallZones().engine.rawDrawBuffer.data(), all);
}
void BM_Finished3000_DecodeDrawBuffer(benchmark::State& s) {
    Fixture& f = SmallZones();
    // A separate engine, so that the draw buffer of the shared fixture is not replaced by one with
    // finished zones. The zone map is decoded once, outside the loop, and is not part of the time.
    PaintEngine e;
    e.Init(f.mark, "bench", kSide, kSide);
    e.DecodeZoneMap(f.map.zone);
    std::size_t px = 0;
    for (int uid : Finished3000().finishedZones) px += f.index.pixels[uid].size();
    for (auto _ : s) {
        s.PauseTiming();
        // Each pass gives its buffer away, so a new one is needed every time; copying its 16 MiB
        // happens while the clock is paused.
        std::vector<std::uint8_t> grey = f.map.draw;  // the decoded grey picture, handed over
        s.ResumeTiming();
        e.DecodeDrawBuffer(Finished3000(), std::move(grey));
        benchmark::ClobberMemory();
    }
    s.counters["pixels"] = static_cast<double>(px);
    s.counters["zones"] = static_cast<double>(Finished3000().finishedZones.size());
}

// What DecodeDrawBuffer leans on: DecodeZoneMap takes the zone map and cuts it into runs and regions.
void DecodeZoneMapOf(benchmark::State& s, Fixture& f) {
    PaintEngine e;
    e.Init(f.mark, "bench", kSide, kSide);
    for (auto _ : s) {
        s.PauseTiming();
        std::vector<std::uint8_t> zone = f.map.zone;
        s.ResumeTiming();
        e.DecodeZoneMap(std::move(zone));
        benchmark::ClobberMemory();
    }
    s.counters["zones"] = static_cast<double>(f.map.zones);
}
void BM_OneZone_DecodeZoneMap(benchmark::State& s) { DecodeZoneMapOf(s, OneZone()); }

// The index of our own pictures: every zone map the catalogue build left in content-work/, each
// indexed in turn (time per picture).
void BM_ShippedPictures_ZoneIndex(benchmark::State& s) {
    // Static, so the files are read and decoded once even when the framework calls this function
    // again to settle the number of iterations.
    static const std::vector<Quorvel::Engine::Image> maps = [] {
        std::vector<Quorvel::Engine::Image> out;
        std::error_code ec;
        const std::filesystem::path levels = std::filesystem::path(QUORVEL_BUILD_DIR) / "content-work/levels";
        // With the error code, a missing directory gives an empty loop instead of an exception,
        // and the empty list is reported below. Entries whose zone picture does not load are left
        // out.
        for (const auto& dir : std::filesystem::directory_iterator(levels, ec)) {
            const auto file = dir.path() / (dir.path().filename().string() + "_zone.jpg");
            if (auto img = Quorvel::Engine::LoadImageFile(file.string(), {Quorvel::Engine::PixelLayout::ARGB, true}))
                out.push_back(std::move(*img));
        }
        return out;
    }();
    if (maps.empty()) {
        s.SkipWithError("no zone maps in content-work/levels: build the catalogue first (cmake --build build)");
        return;
    }
    std::size_t next = 0, runs = 0;
    ZoneRuns index;
    for (auto _ : s) {
        // Goes round the pictures in turn, one per iteration: with three maps the order is 0, 1,
        // 2, 0.
        const auto& m = maps[next++ % maps.size()];
        index.Build(m.pixels.data(), m.width, m.height);
        runs += index.RunCount();
        benchmark::ClobberMemory();
    }
    s.counters["pictures"] = static_cast<double>(maps.size());
    // kAvgIterations divides the sum by the number of iterations, which gives the mean runs per
    // picture indexed.
    s.counters["runs"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kAvgIterations);
}
void BM_Finished3000_DecodeZoneMap(benchmark::State& s) { DecodeZoneMapOf(s, SmallZones()); }

}  // namespace

BENCHMARK(BM_OneZone_DecodeZoneMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShippedPictures_ZoneIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneZone_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneZone_FloodFill)->Unit(benchmark::kMillisecond);
// UseManualTime belongs with the benchmarks that call SetIterationTime, here the
// PaintZoneFloodFill and TwoQueuePaintFill ones; without it their untimed refill would count.
BENCHMARK(BM_OneZone_PaintZoneFloodFill)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneZone_TwoQueuePaintFill)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zone5000_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Zone5000_FloodFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Zone5000_PaintZoneFloodFill)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Zone5000_TwoQueuePaintFill)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Colour300_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Colour300_DrawZoneList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Finished3000_DecodeZoneMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Finished3000_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Finished3000_DecodeDrawBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
