#pragma once
// One picture's numbered zones and palette, as read from its mark file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/JsonRead.h"

namespace Quorvel::GamePlay {

// A pixel in buffer coordinates (rows from the bottom).
struct Point {
    std::int16_t x = 0;
    std::int16_t y = 0;
    Point() = default;
    Point(std::int16_t px, std::int16_t py) : x(px), y(py) {}
    // Truncates to the low 16 bits.
    Point(std::int32_t px, std::int32_t py)
        : x(static_cast<std::int16_t>(px)), y(static_cast<std::int16_t>(py)) {}
    bool operator==(const Point&) const = default;
};

struct IntPoint {
    int x = 0;
    int y = 0;
    bool operator==(const IntPoint&) const = default;
};

struct PaintZone {
    std::int32_t centerX = 0;
    std::int32_t centerY = 0;
    std::int32_t diameter = 0;
    std::int32_t sketchId = 0;
    std::int32_t uid = 0;
};

struct PaintSketch {
    std::int32_t r = 0;
    std::int32_t g = 0;
    std::int32_t b = 0;
    std::int32_t id = 0;
    std::vector<std::int32_t> zones;
};

class PaintMarkData {
public:
    std::vector<PaintZone> zones;
    std::vector<PaintSketch> sketches;

    int ZoneCount() const { return static_cast<int>(zones.size()); }
    // Anchor of the first zone with this uid in buffer coordinates; (-1, -1) when there is none.
    IntPoint GetZoneCenterPoint(std::int32_t uid, int texHeight) const;
    const PaintZone* GetZoneInfo(std::int32_t uid) const;
    const PaintSketch* GetSketchOfIndex(std::int32_t id) const;
    // The colour must exist; for an unknown id this answers an empty list.
    const std::vector<std::int32_t>& GetZonesOfSketch(std::int32_t pId) const;
    std::unordered_set<std::int32_t> GetUids() const;
    std::vector<std::int32_t> GetUidList() const;
    void Clear();

    // Parses a mark file. None (with a reason in *error) when the text is not JSON, is not an
    // object, or a known key holds the wrong JSON type; see JsonRead.h for the rules.
    static std::optional<PaintMarkData> FromJson(std::string_view text, std::string* error = nullptr);
    std::string ToJson() const;

    // Content problems that the lookups tolerate but a picture should not have: duplicate uids,
    // uid 0, zones listed in no colour or in a colour whose id differs from their sketchId, anchors
    // outside a width x height picture (pass 0 to skip that check). One line per problem.
    std::vector<std::string> Validate(int width = 0, int height = 0) const;

private:
    // Lookups by uid and colour id, first match in file order. Rebuilt when the lists change size;
    // the lists are read-only once a picture is loaded.
    void EnsureIndex() const;
    mutable std::unordered_map<std::int32_t, std::size_t> zoneIndex_;
    mutable std::unordered_map<std::int32_t, std::size_t> sketchIndex_;
    mutable std::size_t indexedZones_ = static_cast<std::size_t>(-1);
    mutable std::size_t indexedSketches_ = static_cast<std::size_t>(-1);
};

void to_json(Json::Json& j, const PaintZone& z);
void from_json(const Json::Json& j, PaintZone& z);
void to_json(Json::Json& j, const PaintSketch& s);
void from_json(const Json::Json& j, PaintSketch& s);

}  // namespace Quorvel::GamePlay
