#include "Segment.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <map>
#include <queue>

#include "Distance.h"

namespace Quorvel::LevelBuilder {
namespace {

constexpr std::int32_t kBg = -1;
constexpr std::int32_t kInk = -2;
constexpr std::int32_t kUnseen = -3;

struct Labels {
    int width = 0, height = 0;
    std::vector<std::int32_t> id;      // region id per pixel, or kBg / kInk
    std::vector<std::int32_t> colour;  // palette index per region id
    int Count() const { return static_cast<int>(colour.size()); }
};

// 4-connected components of equal keys; negative keys are copied through as they are. Region ids
// follow the raster order of each region's first pixel. Works on runs of equal keys joined to the
// touching runs of the row above, which is far cheaper than visiting pixels one by one.
Labels Components(const std::vector<std::int32_t>& key, int w, int h) {
    Labels out;
    out.width = w, out.height = h;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    out.id.resize(n);
    struct Run {
        std::int32_t x0, x1, k;  // pixels [x0, x1) of one row, all with key k
    };
    std::vector<Run> runs;
    std::vector<std::size_t> rowStart(static_cast<std::size_t>(h) + 1);
    for (int y = 0; y < h; ++y) {
        rowStart[y] = runs.size();
        const std::int32_t* row = &key[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w;) {
            const std::int32_t k = row[x];
            int x1 = x + 1;
            while (x1 < w && row[x1] == k) ++x1;
            runs.push_back({x, x1, k});
            x = x1;
        }
    }
    rowStart[h] = runs.size();
    std::vector<std::uint32_t> parent(runs.size());
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](std::uint32_t r) {
        while (parent[r] != r) r = parent[r] = parent[parent[r]];
        return r;
    };
    for (int y = 1; y < h; ++y) {
        std::size_t a = rowStart[y - 1];
        const std::size_t aEnd = rowStart[y];
        for (std::size_t b = rowStart[y]; b < rowStart[y + 1]; ++b) {
            const Run& rb = runs[b];
            while (a < aEnd && runs[a].x1 <= rb.x0) ++a;
            // Runs above that overlap this one; the last may overlap the next run too.
            for (std::size_t t = a; t < aEnd && runs[t].x0 < rb.x1; ++t) {
                if (runs[t].k != rb.k || rb.k < 0) continue;
                std::uint32_t p = find(static_cast<std::uint32_t>(t)), q = find(static_cast<std::uint32_t>(b));
                if (p != q) parent[std::max(p, q)] = std::min(p, q);
            }
        }
    }
    // Roots are the first run of their region, so numbering roots in run order is raster order.
    std::vector<std::int32_t> label(runs.size(), kUnseen);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        std::int32_t v = run.k;
        if (v >= 0) {
            const std::uint32_t root = find(static_cast<std::uint32_t>(r));
            if (label[root] == kUnseen) {
                label[root] = out.Count();
                out.colour.push_back(run.k);
            }
            v = label[root];
        }
        label[r] = v;
    }
    for (int y = 0; y < h; ++y) {
        std::int32_t* row = &out.id[static_cast<std::size_t>(y) * w];
        for (std::size_t r = rowStart[y]; r < rowStart[y + 1]; ++r)
            std::fill(row + runs[r].x0, row + runs[r].x1, label[r]);
    }
    return out;
}

// Keys that keep regions apart even when they share a colour.
std::vector<std::int32_t> RegionKeys(const Labels& l) { return l.id; }

// Region adjacency with shared border lengths, merged by union-find.
class RegionGraph {
public:
    RegionGraph(const Labels& l, const std::vector<Lab>& paletteLab) : palette_(paletteLab) {
        const int n = l.Count();
        parent_.resize(n);
        std::iota(parent_.begin(), parent_.end(), 0);
        area_.assign(n, 0);
        colour_ = l.colour;
        fate_.assign(n, Fate::Alive);
        adj_.resize(n);
        std::vector<std::uint64_t> pairs;
        const int w = l.width, h = l.height;
        for (int y = 0; y < h; ++y) {
            const std::int32_t* row = &l.id[static_cast<std::size_t>(y) * w];
            for (int x = 0; x < w; ++x) {
                const std::int32_t a = row[x];
                if (a < 0) continue;
                area_[a]++;
                if (x + 1 < w && row[x + 1] >= 0 && row[x + 1] != a) pairs.push_back(PairKey(a, row[x + 1]));
                if (y + 1 < h && row[x + w] >= 0 && row[x + w] != a) pairs.push_back(PairKey(a, row[x + w]));
            }
        }
        std::sort(pairs.begin(), pairs.end());
        for (std::size_t i = 0; i < pairs.size();) {
            std::size_t j = i;
            while (j < pairs.size() && pairs[j] == pairs[i]) ++j;
            const auto a = static_cast<std::int32_t>(pairs[i] >> 32), b = static_cast<std::int32_t>(pairs[i] & 0xFFFFFFFFu);
            const auto len = static_cast<std::int32_t>(j - i);
            adj_[a].push_back({b, len});
            adj_[b].push_back({a, len});
            i = j;
        }
        live_ = n;
    }

    enum class Fate : std::uint8_t { Alive, Merged, Ink, Dropped };

    int Live() const { return live_; }
    std::int64_t Area(int r) const { return area_[r]; }
    int Colour(int r) const { return colour_[r]; }
    bool Alive(int r) const { return fate_[r] == Fate::Alive; }

    int Find(int x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }

    // The live neighbours of a live region with their border lengths.
    const std::vector<std::pair<std::int32_t, std::int32_t>>& Neighbours(int r) {
        auto& list = adj_[r];
        for (auto& e : list) e.first = Find(e.first);
        std::sort(list.begin(), list.end());
        std::size_t out = 0;
        for (std::size_t i = 0; i < list.size();) {
            std::size_t j = i;
            std::int32_t sum = 0;
            while (j < list.size() && list[j].first == list[i].first) sum += list[j++].second;
            const std::int32_t nb = list[i].first;
            if (nb != r && fate_[nb] == Fate::Alive) list[out++] = {nb, sum};
            i = j;
        }
        list.resize(out);
        return list;
    }

    // The neighbour a region should melt into: the longest border for specks and strips, the
    // closest colour among the long borders otherwise. -1 when it has no live neighbour.
    int BestNeighbour(int r, bool byBorderOnly, const std::vector<std::uint8_t>* avoid = nullptr) {
        const auto& nb = Neighbours(r);
        if (nb.empty()) return -1;
        auto pick = [&](bool skipAvoided) {
            std::int32_t maxB = 0;
            for (auto& [n, b] : nb)
                if (!(skipAvoided && (*avoid)[n])) maxB = std::max(maxB, b);
            if (maxB == 0) return -1;
            int best = -1;
            float bestD = 1e9f;
            std::int32_t bestB = 0;
            for (auto& [n, b] : nb) {
                if (skipAvoided && (*avoid)[n]) continue;
                if (byBorderOnly) {
                    if (b > bestB) best = n, bestB = b;
                    continue;
                }
                if (b * 10 < maxB * 3) continue;
                float d = LabDistance(palette_[colour_[r]], palette_[colour_[n]]);
                if (d < bestD - 1e-6f || (std::abs(d - bestD) <= 1e-6f && b > bestB)) best = n, bestD = d, bestB = b;
            }
            return best;
        };
        if (avoid != nullptr) {
            int b = pick(true);
            if (b >= 0) return b;
        }
        return pick(false);
    }

    void Merge(int r, int into) {
        parent_[r] = into;
        fate_[r] = Fate::Merged;
        area_[into] += area_[r];
        auto& dst = adj_[into];
        for (auto& e : adj_[r])
            if (e.first != into) dst.push_back(e);
        std::vector<std::pair<std::int32_t, std::int32_t>>().swap(adj_[r]);
        if (dst.size() > 64) Neighbours(into);
        --live_;
    }

    void Retire(int r, Fate fate) {
        fate_[r] = fate;
        std::vector<std::pair<std::int32_t, std::int32_t>>().swap(adj_[r]);
        --live_;
    }

    // Back to a pixel map: merged regions take their root's id, inked ones kInk, dropped kBg.
    Labels Apply(const Labels& l) {
        std::vector<std::int32_t> remap(parent_.size(), kBg);
        Labels out;
        out.width = l.width, out.height = l.height;
        for (std::size_t r = 0; r < parent_.size(); ++r) {
            int root = Find(static_cast<int>(r));
            if (static_cast<std::size_t>(root) != r) continue;
            if (fate_[r] == Fate::Alive) {
                remap[r] = out.Count();
                out.colour.push_back(colour_[r]);
            } else {
                remap[r] = fate_[r] == Fate::Ink ? kInk : kBg;
            }
        }
        out.id.resize(l.id.size());
        for (std::size_t i = 0; i < l.id.size(); ++i) {
            std::int32_t v = l.id[i];
            out.id[i] = v >= 0 ? remap[Find(v)] : v;
        }
        return out;
    }

private:
    static std::uint64_t PairKey(std::int32_t a, std::int32_t b) {
        if (a > b) std::swap(a, b);
        return (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b);
    }

    const std::vector<Lab>& palette_;
    std::vector<std::int32_t> parent_;
    std::vector<std::int64_t> area_;
    std::vector<std::int32_t> colour_;
    std::vector<Fate> fate_;
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> adj_;
    int live_ = 0;
};

struct Context {
    const SegmentOptions& opt;
    const std::vector<Lab>& lab;
    int minArea;
    int minDiameter;
    SegmentStats& stats;

    bool Dark(int colour) const { return opt.inkDetails && lab[colour].L < opt.inkLightness; }
};

// A region that cannot stay: ink when it is a dark detail unlike its neighbour, else merged into
// its best neighbour, else dropped to the background. Large regions are only ever merged (they go
// when there are too many zones), and a large one without neighbours stays.
void Dispose(RegionGraph& g, Context& c, int r, bool strip, const std::vector<std::uint8_t>* avoid = nullptr) {
    const bool small = strip || g.Area(r) < c.minArea;
    const bool speck = g.Area(r) * 4 < c.minArea;
    int best = g.BestNeighbour(r, strip || speck, avoid);
    if (small && c.Dark(g.Colour(r)) &&
        (best < 0 || LabDistance(c.lab[g.Colour(r)], c.lab[g.Colour(best)]) > 0.12f)) {
        g.Retire(r, RegionGraph::Fate::Ink);
        c.stats.inked++;
    } else if (best >= 0) {
        g.Merge(r, best);
        c.stats.mergedAway++;
    } else if (small) {
        g.Retire(r, RegionGraph::Fate::Dropped);
        c.stats.mergedAway++;
    }
}

// Smallest first, until every region reaches the minimum area and there are at most maxZones;
// regions below alikeArea go too when a neighbour looks nearly the same.
Labels MergeSmall(const Labels& l, Context& c, int maxZones) {
    RegionGraph g(l, c.lab);
    using Item = std::pair<std::int64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> heap;
    for (int r = 0; r < l.Count(); ++r) heap.push({g.Area(r), r});
    const bool alike = c.opt.alikeArea > c.minArea && c.opt.alikeDistance > 0;
    while (!heap.empty()) {
        auto [a, r] = heap.top();
        heap.pop();
        if (!g.Alive(r) || g.Find(r) != r || g.Area(r) != a) continue;
        if (a >= c.minArea && g.Live() <= maxZones) {
            if (!alike || a >= c.opt.alikeArea) break;
            const int best = g.BestNeighbour(r, false);
            if (best < 0 || LabDistance(c.lab[g.Colour(r)], c.lab[g.Colour(best)]) >= c.opt.alikeDistance) continue;
            g.Merge(r, best);
            c.stats.mergedAway++;
            if (g.Alive(best)) heap.push({g.Area(best), best});
            continue;
        }
        Dispose(g, c, r, false);
        if (!g.Alive(r)) {
            // The region it went into has grown: queue it again with its new area.
            int root = g.Find(r);
            if (root != r && g.Alive(root)) heap.push({g.Area(root), root});
        }
    }
    return g.Apply(l);
}

// Regions too narrow for a label once the line art is drawn.
Labels RemoveThin(const Labels& l, Context& c, double needRadius) {
    const int w = l.width, h = l.height;
    const std::size_t n = l.id.size();
    std::vector<std::uint8_t> border(n, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * w + x;
            std::int32_t a = l.id[i];
            if (a < 0) continue;
            if ((x > 0 && l.id[i - 1] != a) || (x + 1 < w && l.id[i + 1] != a) || (y > 0 && l.id[i - w] != a) ||
                (y + 1 < h && l.id[i + w] != a))
                border[i] = 1;
        }
    const float need2 = static_cast<float>(needRadius * needRadius);
    // Only whether a region reaches need2 counts, so distances past it need not be exact.
    auto d2 = SquaredDistanceBelow(border, w, h, true, need2);
    std::vector<float> maxD2(l.Count(), 0.0f);
    for (std::size_t i = 0; i < n; ++i)
        if (l.id[i] >= 0) maxD2[l.id[i]] = std::max(maxD2[l.id[i]], d2[i]);
    std::vector<std::uint8_t> thin(l.Count(), 0);
    std::vector<int> order;
    for (int r = 0; r < l.Count(); ++r)
        if (maxD2[r] < need2) thin[r] = 1, order.push_back(r);
    if (order.empty()) return l;
    RegionGraph g(l, c.lab);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return g.Area(a) < g.Area(b); });
    for (int r : order)
        if (g.Alive(r) && g.Find(r) == r) Dispose(g, c, r, true, &thin);
    return g.Apply(l);
}

// Majority vote over a 5 x 5 window on the borders between zones; ink and background stay.
void SmoothBorders(Labels& l, int passes) {
    const int w = l.width, h = l.height;
    std::vector<std::int32_t> next;
    for (int pass = 0; pass < passes; ++pass) {
        next = l.id;
        std::size_t changed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::size_t i = static_cast<std::size_t>(y) * w + x;
                std::int32_t a = l.id[i];
                if (a < 0) continue;
                bool edge = (x > 0 && l.id[i - 1] != a) || (x + 1 < w && l.id[i + 1] != a) ||
                            (y > 0 && l.id[i - w] != a) || (y + 1 < h && l.id[i + w] != a);
                if (!edge) continue;
                std::int32_t cand[25];
                int cnt[25];
                int m = 0, own = 0;
                for (int dy = -2; dy <= 2; ++dy) {
                    int yy = y + dy;
                    if (yy < 0 || yy >= h) continue;
                    for (int dx = -2; dx <= 2; ++dx) {
                        int xx = x + dx;
                        if (xx < 0 || xx >= w) continue;
                        std::int32_t v = l.id[static_cast<std::size_t>(yy) * w + xx];
                        if (v < 0) continue;
                        if (v == a) {
                            ++own;
                            continue;
                        }
                        int k = 0;
                        while (k < m && cand[k] != v) ++k;
                        if (k == m) cand[m] = v, cnt[m++] = 0;
                        cnt[k]++;
                    }
                }
                int best = -1, bestCnt = own;
                for (int k = 0; k < m; ++k)
                    if (cnt[k] > bestCnt) best = k, bestCnt = cnt[k];
                if (best >= 0) {
                    next[i] = cand[best];
                    ++changed;
                }
            }
        l.id.swap(next);
        if (changed == 0) break;
    }
}

Labels Relabel(const Labels& l) {
    // Regions that were cut in two by smoothing become separate regions.
    Labels c = Components(RegionKeys(l), l.width, l.height);
    for (auto& col : c.colour) col = l.colour[col];
    return c;
}


// The line art of a region map and the zones it leaves.
struct LineArt {
    std::vector<PixelKind> kind;
    Labels z;                  // zones: what is left of the regions, 4-connected
    std::vector<float> d2;     // squared distance of every pixel to the nearest non-zone pixel
    std::vector<float> best;   // per zone: the largest d2
    std::vector<int> area;
    std::vector<double> sx, sy;
    int Diameter(int v) const { return static_cast<int>(std::lround(2.0 * std::sqrt(best[v]))); }
};

// Line art on every border between two regions and between a region and the background; ink is
// line art already.
LineArt DrawLineArt(const Labels& l, double lineR) {
    const int w = l.width, h = l.height;
    const std::size_t n = l.id.size();
    LineArt art;
    art.kind.assign(n, PixelKind::Zone);
    std::vector<std::uint8_t> border(n, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * w + x;
            std::int32_t a = l.id[i];
            if (a == kInk) {
                art.kind[i] = PixelKind::Line;
                continue;
            }
            if (a == kBg) art.kind[i] = PixelKind::Background;
            auto differs = [&](std::size_t j) {
                std::int32_t b = l.id[j];
                return b != kInk && b != a;
            };
            if ((x > 0 && differs(i - 1)) || (x + 1 < w && differs(i + 1)) || (y > 0 && differs(i - w)) ||
                (y + 1 < h && differs(i + w)))
                border[i] = 1;
        }
    if (lineR < 1.4) {
        // Lines up to 4 pixels wide: the border pixels and, from radius 1, their 4-neighbours;
        // the same as the distance test below for these radii, without the transform.
        const bool grow = lineR >= 1.0 - 1e-6;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::size_t i = static_cast<std::size_t>(y) * w + x;
                bool line = border[i] != 0;
                if (!line && grow)
                    line = (x > 0 && border[i - 1]) || (x + 1 < w && border[i + 1]) || (y > 0 && border[i - w]) ||
                           (y + 1 < h && border[i + w]);
                if (line) art.kind[i] = PixelKind::Line;
            }
    } else {
        auto d2 = SquaredDistance(border, w, h, false);
        const float r2 = static_cast<float>(lineR * lineR) + 1e-3f;
        for (std::size_t i = 0; i < n; ++i)
            if (d2[i] <= r2) art.kind[i] = PixelKind::Line;
    }
    std::vector<std::int32_t> zkey(n);
    for (std::size_t i = 0; i < n; ++i) zkey[i] = art.kind[i] == PixelKind::Zone ? l.id[i] : kBg;
    art.z = Components(zkey, w, h);
    for (auto& col : art.z.colour) col = l.colour[col];
    std::vector<std::uint8_t> outside(n);
    for (std::size_t i = 0; i < n; ++i) outside[i] = art.z.id[i] < 0;
    art.d2 = SquaredDistance(outside, w, h, true);
    const int count = art.z.Count();
    art.sx.assign(count, 0), art.sy.assign(count, 0), art.area.assign(count, 0), art.best.assign(count, -1.0f);
    // A run of one zone at a time (the sums are of integers, so exact in any order).
    for (int y = 0; y < h; ++y) {
        const std::int32_t* id = &art.z.id[static_cast<std::size_t>(y) * w];
        const float* d2 = &art.d2[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w;) {
            const std::int32_t v = id[x];
            if (v < 0) {
                ++x;
                continue;
            }
            float m = d2[x];
            int x1 = x + 1;
            for (; x1 < w && id[x1] == v; ++x1) m = std::max(m, d2[x1]);
            const int len = x1 - x;
            art.sx[v] += (static_cast<double>(x) + (x1 - 1)) * len / 2;
            art.sy[v] += static_cast<double>(y) * len;
            art.area[v] += len;
            art.best[v] = std::max(art.best[v], m);
            x = x1;
        }
    }
    return art;
}

// Gives the pixels of each crumb to the region its pixels touch most in the region map. False
// when no crumb had such a neighbour.
bool AbsorbCrumbs(Labels& l, const Labels& z, const std::vector<int>& crumbs) {
    const int w = l.width, h = l.height;
    std::vector<int> crumbOf(z.Count(), -1);
    for (std::size_t k = 0; k < crumbs.size(); ++k) crumbOf[crumbs[k]] = static_cast<int>(k);
    std::vector<std::map<std::int32_t, int>> touch(crumbs.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * w + x;
            std::int32_t v = z.id[i];
            if (v < 0 || crumbOf[v] < 0) continue;
            auto look = [&](std::size_t j) {
                std::int32_t b = l.id[j];
                if (b >= 0 && b != l.id[i]) touch[crumbOf[v]][b]++;
            };
            // Across the line art: the neighbouring region lies a few pixels away.
            for (int d = 1; d <= 4; ++d) {
                if (x >= d) look(i - d);
                if (x + d < w) look(i + d);
                if (y >= d) look(i - static_cast<std::size_t>(d) * w);
                if (y + d < h) look(i + static_cast<std::size_t>(d) * w);
            }
        }
    std::vector<std::int32_t> target(crumbs.size(), -1);
    bool any = false;
    for (std::size_t k = 0; k < crumbs.size(); ++k) {
        int bestCount = 0;
        for (auto& [label, cnt] : touch[k])
            if (cnt > bestCount) bestCount = cnt, target[k] = label;
        any = any || target[k] >= 0;
    }
    if (!any) return false;
    // The lines are drawn anew, so the crumb melts into its new region.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * w + x;
            std::int32_t v = z.id[i];
            if (v >= 0 && crumbOf[v] >= 0 && target[crumbOf[v]] >= 0) l.id[i] = target[crumbOf[v]];
        }
    return true;
}

}  // namespace

int DefaultMinArea(int width, int height) {
    return std::max(24, static_cast<int>(std::lround(static_cast<double>(width) * height * 1.1e-4)));
}

int DefaultMinDiameter(int width, int height) {
    return std::max(6, static_cast<int>(std::lround(std::max(width, height) * 0.0085)));
}

void ModeFilter(std::vector<std::uint16_t>& index, int w, int h, int passes) {
    std::vector<std::uint16_t> next;
    for (int pass = 0; pass < passes; ++pass) {
        next = index;
        std::size_t changed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::size_t i = static_cast<std::size_t>(y) * w + x;
                std::uint16_t a = index[i];
                bool edge = (x > 0 && index[i - 1] != a) || (x + 1 < w && index[i + 1] != a) ||
                            (y > 0 && index[i - w] != a) || (y + 1 < h && index[i + w] != a);
                if (!edge) continue;
                std::uint16_t cand[25];
                int cnt[25];
                int m = 0;
                for (int dy = -2; dy <= 2; ++dy) {
                    int yy = y + dy;
                    if (yy < 0 || yy >= h) continue;
                    for (int dx = -2; dx <= 2; ++dx) {
                        int xx = x + dx;
                        if (xx < 0 || xx >= w) continue;
                        std::uint16_t v = index[static_cast<std::size_t>(yy) * w + xx];
                        int k = 0;
                        while (k < m && cand[k] != v) ++k;
                        if (k == m) cand[m] = v, cnt[m++] = 0;
                        cnt[k]++;
                    }
                }
                int best = 0;
                for (int k = 1; k < m; ++k)
                    if (cnt[k] > cnt[best]) best = k;
                int own = 0;
                for (int k = 0; k < m; ++k)
                    if (cand[k] == a) own = cnt[k];
                if (cand[best] != a && cnt[best] > own) {
                    next[i] = cand[best];
                    ++changed;
                }
            }
        index.swap(next);
        if (changed == 0) break;
    }
}

Segmentation Segment(const Quantized& q, int w, int h, const SegmentOptions& options, SegmentStats* statsOut) {
    if (w <= 0 || h <= 0 || q.index.size() != static_cast<std::size_t>(w) * h)
        throw BuildError("internal: index map does not match the picture size");
    SegmentStats stats;
    std::vector<Lab> lab;
    for (const Rgb& c : q.palette) lab.push_back(ToOklab(c));
    Context c{options, lab, options.minArea > 0 ? options.minArea : DefaultMinArea(w, h),
              options.minDiameter > 0 ? options.minDiameter : DefaultMinDiameter(w, h), stats};
    const std::size_t n = static_cast<std::size_t>(w) * h;
    const double lineR = std::max(0.0, (options.lineWidth - 2.0) / 2.0);

    std::vector<std::uint16_t> index = q.index;
    if (options.denoisePasses > 0) ModeFilter(index, w, h, options.denoisePasses);
    std::vector<std::int32_t> key(n);
    std::vector<std::uint8_t> inkEntry(q.palette.size(), 0);
    if (options.inkColour) {
        Lab inkLab = ToOklab(*options.inkColour);
        for (std::size_t k = 0; k < lab.size(); ++k) inkEntry[k] = LabDistance(lab[k], inkLab) < 0.02f;
    }
    for (std::size_t i = 0; i < n; ++i)
        key[i] = index[i] == kBackgroundIndex ? kBg : inkEntry[index[i]] ? kInk : index[i];
    std::vector<std::uint16_t>().swap(index);

    Labels l = Components(key, w, h);
    stats.initialRegions = l.Count();
    // Leave room for the zones that the line art will cut in two.
    const int mergeTarget = std::max(1, static_cast<int>(options.maxZones * 0.96));
    const double needRadius = c.minDiameter / 2.0 + lineR;
    l = MergeSmall(l, c, mergeTarget);
    // Thin dark strokes become ink before smoothing, which would otherwise wear them through.
    l = RemoveThin(l, c, needRadius);
    if (options.smoothPasses > 0) {
        SmoothBorders(l, options.smoothPasses);
        l = Relabel(l);
        l = MergeSmall(l, c, mergeTarget);
        l = RemoveThin(l, c, needRadius);
    }

    // Line art, then zones. Crumbs that the line art pinched off a region join the neighbouring
    // region they touch most and the lines are drawn again; what is still too small after that
    // becomes line art.
    LineArt art;
    for (int round = 0;; ++round) {
        art = DrawLineArt(l, lineR);
        std::vector<int> crumbs;
        for (int v = 0; v < art.z.Count(); ++v)
            if (art.area[v] < c.minArea || art.Diameter(v) < c.minDiameter) crumbs.push_back(v);
        if (crumbs.empty() || round == 2 || !AbsorbCrumbs(l, art.z, crumbs)) break;
        stats.mergedAway += static_cast<int>(crumbs.size());
    }

    Segmentation s;
    s.width = w, s.height = h;
    s.palette = q.palette;
    s.kind = std::move(art.kind);
    s.under.assign(n, -1);
    s.ink.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t v = l.id[i];
        if (v >= 0) {
            s.under[i] = l.colour[v];
        } else if (v == kInk) {
            s.ink[i] = 1;
            s.under[i] = key[i];
        }
    }
    const Labels& z = art.z;
    const int count = z.Count();
    // Anchor: the farthest pixel from the border; among equals the one nearest the zone's middle.
    std::vector<double> tie(count, 1e300);
    std::vector<int> ax(count, 0), ay(count, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * w + x;
            std::int32_t v = z.id[i];
            if (v < 0 || art.d2[i] < art.best[v]) continue;
            double cx = art.sx[v] / art.area[v], cy = art.sy[v] / art.area[v];
            double t = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (t < tie[v]) tie[v] = t, ax[v] = x, ay[v] = y;
        }

    std::vector<std::int32_t> zoneIndex(count, -1);
    for (int v = 0; v < count; ++v) {
        const int diameter = art.Diameter(v);
        // Left over when no region could take a crumb (e.g. inside an ink outline); a zone must
        // stay wide enough for a finger at the deepest zoom.
        if (art.area[v] * 3 < c.minArea || diameter + 1 < c.minDiameter) {
            stats.fragmentsDropped++;
            continue;
        }
        zoneIndex[v] = static_cast<std::int32_t>(s.zones.size());
        s.zones.push_back({z.colour[v], ax[v], ay[v], diameter, art.area[v]});
    }
    s.zoneOf.assign(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t v = z.id[i];
        if (v < 0) continue;
        if (zoneIndex[v] < 0) {
            s.kind[i] = PixelKind::Line;
        } else {
            s.zoneOf[i] = zoneIndex[v];
        }
    }
    if (s.zones.empty())
        throw BuildError("the picture is too small or too plain: no zone of at least " + std::to_string(c.minArea) +
                         " pixels and a label diameter of " + std::to_string(c.minDiameter) + " fits");
    if (statsOut != nullptr) *statsOut = stats;
    return s;
}

}  // namespace Quorvel::LevelBuilder
