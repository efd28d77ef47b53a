#pragma once
// The zone map cut into runs (a row's stretch of pixels with the same R, G, B) and the runs joined
// into 4-connected regions. A fill from a zone's anchor then walks a short list of runs that is known
// before it starts, instead of finding each row's ends in the picture buffers one after another.
#include <cstdint>
#include <vector>

namespace Quorvel::GamePlay {

class ZoneRuns {
public:
    struct Span {
        std::uint16_t x, y, length, unused;
    };
    struct Region {
        std::uint32_t firstSpan, spanCount;  // its spans, in row order
    };

    // Indexes a map of A, R, G, B pixels. Gives up (Empty afterwards) when the runs are so short
    // that the index would outweigh the plain fill: more than one run in `minRunLength` pixels.
    void Build(const std::uint8_t* zone, int width, int height, int minRunLength = 8);
    void Clear();
    bool Empty() const { return regions_.empty(); }
    // Whether Build last ran on a map of this size (an index it declined counts too).
    bool BuiltFor(int width, int height) const { return width_ == width && height_ == height; }

    // The region holding pixel (x, y); the caller keeps x, y inside the picture.
    const Region& RegionAt(int x, int y) const;
    const Span* Spans(const Region& r) const { return spans_.data() + r.firstSpan; }
    std::size_t RegionCount() const { return regions_.size(); }
    std::size_t RunCount() const { return runX0_.size(); }

private:
    void BuildRuns(const std::uint8_t* zone, int width, int height, int minRunLength);
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> rowStart_;  // runs of row y: [rowStart_[y], rowStart_[y + 1])
    std::vector<std::uint16_t> runX0_;     // first column of each run, rising within a row
    std::vector<std::uint32_t> runRegion_;
    std::vector<Span> spans_;  // the runs again, grouped by region
    std::vector<Region> regions_;
};

}  // namespace Quorvel::GamePlay
