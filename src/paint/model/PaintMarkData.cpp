/*
 * Holds the lookups, JSON reading and writing, and content checks for one picture's zones and
 * palette. Lookups by uid or colour id go through two hash maps from key to list position, which
 * are built on the first lookup and again when a list's size differs from the indexed one. JSON
 * passes through the converters at the end, whose exceptions FromJson turns into an empty result.
 * Validate only reports: it changes neither list and goes through the same lookups, so it judges a
 * repeated uid as they would resolve it.
 */
#include "paint/model/PaintMarkData.h"

#include <map>

namespace Quorvel::GamePlay {

void PaintMarkData::EnsureIndex() const {
    // The stored size starts as the largest size_t, which no list reaches, so even an empty list
    // is indexed once.
    if (indexedZones_ != zones.size()) {
        zoneIndex_.clear();
        zoneIndex_.reserve(zones.size());
        // emplace leaves an existing key alone, so with a repeated uid the earliest zone wins.
        for (std::size_t i = 0; i < zones.size(); ++i) zoneIndex_.emplace(zones[i].uid, i);
        indexedZones_ = zones.size();
    }
    if (indexedSketches_ != sketches.size()) {
        sketchIndex_.clear();
        sketchIndex_.reserve(sketches.size());
        for (std::size_t i = 0; i < sketches.size(); ++i) sketchIndex_.emplace(sketches[i].id, i);
        indexedSketches_ = sketches.size();
    }
}

IntPoint PaintMarkData::GetZoneCenterPoint(std::int32_t uid, int texHeight) const {
    const PaintZone* z = GetZoneInfo(uid);
    if (z == nullptr) return {-1, -1};
    // Flips the row, as the file counts from the top and buffers from the bottom: with texHeight
    // 100, centerY 0 becomes 99 and centerY 99 becomes 0.
    return {z->centerX, texHeight - 1 - z->centerY};
}

const PaintZone* PaintMarkData::GetZoneInfo(std::int32_t uid) const {
    EnsureIndex();
    auto it = zoneIndex_.find(uid);
    // The pointer aims into the zones vector, so it dies when that vector reallocates or is
    // cleared.
    return it == zoneIndex_.end() ? nullptr : &zones[it->second];
}

const PaintSketch* PaintMarkData::GetSketchOfIndex(std::int32_t id) const {
    EnsureIndex();
    auto it = sketchIndex_.find(id);
    return it == sketchIndex_.end() ? nullptr : &sketches[it->second];
}

const std::vector<std::int32_t>& PaintMarkData::GetZonesOfSketch(std::int32_t pId) const {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<std::int32_t> kNone;
    const PaintSketch* s = GetSketchOfIndex(pId);
    return s == nullptr ? kNone : s->zones;
}

std::unordered_set<std::int32_t> PaintMarkData::GetUids() const {
    std::unordered_set<std::int32_t> out;
    out.reserve(zones.size());
    for (const auto& z : zones)
        if (z.uid != 0) out.insert(z.uid);
    return out;
}

// Unlike GetUids, this keeps file order and repeated uids; both leave out 0, the id of line art
// and background.
std::vector<std::int32_t> PaintMarkData::GetUidList() const {
    std::vector<std::int32_t> out;
    out.reserve(zones.size());
    for (const auto& z : zones)
        if (z.uid != 0) out.push_back(z.uid);
    return out;
}

void PaintMarkData::Clear() {
    // Swapping with a temporary releases the memory, which clear() would keep as capacity.
    std::vector<PaintZone>().swap(zones);
    std::vector<PaintSketch>().swap(sketches);
    zoneIndex_ = {};
    sketchIndex_ = {};
    // Forces a rebuild on the next lookup, even if the lists are refilled to their former sizes.
    indexedZones_ = indexedSketches_ = static_cast<std::size_t>(-1);
}

std::optional<PaintMarkData> PaintMarkData::FromJson(std::string_view text, std::string* error) {
    try {
        auto j = Json::Json::parse(text.begin(), text.end());
        Json::RequireObject(j, "mark file");
        PaintMarkData d;
        Json::ReadField(j, "zones", d.zones);
        Json::ReadField(j, "sketches", d.sketches);
        return d;
    } catch (const std::exception& e) {
        // Written only on failure; a successful parse leaves the caller's string as it was.
        if (error != nullptr) *error = e.what();
        return std::nullopt;
    }
}

std::string PaintMarkData::ToJson() const {
    Json::Json j = Json::Json::object();
    j["zones"] = zones;
    j["sketches"] = sketches;
    return j.dump();
}

std::vector<std::string> PaintMarkData::Validate(int width, int height) const {
    std::vector<std::string> problems;
    std::map<std::int32_t, int> uidCount;
    for (const auto& z : zones) {
        ++uidCount[z.uid];
        if (z.uid == 0) problems.push_back("zone with uid 0");
        if (width > 0 && height > 0 &&
            (z.centerX < 0 || z.centerX >= width || z.centerY < 0 || z.centerY >= height))
            problems.push_back("zone " + std::to_string(z.uid) + ": anchor (" +
                               std::to_string(z.centerX) + ", " + std::to_string(z.centerY) +
                               ") outside the picture");
    }
    for (const auto& [uid, n] : uidCount)
        if (n > 1) problems.push_back("uid " + std::to_string(uid) + " used by " + std::to_string(n) + " zones");

    std::map<std::int32_t, int> listed;  // uid -> how many colours list it
    std::map<std::int32_t, int> sketchIds;
    for (const auto& s : sketches) {
        // Testing for exactly 2 reports an id once, however many more colours share it.
        if (++sketchIds[s.id] == 2) problems.push_back("colour id " + std::to_string(s.id) + " used twice");
        for (std::int32_t uid : s.zones) {
            // Counts listings, not colours, so a uid repeated within one colour counts twice.
            ++listed[uid];
            const PaintZone* z = GetZoneInfo(uid);
            if (z == nullptr)
                problems.push_back("colour " + std::to_string(s.id) + " lists unknown zone " + std::to_string(uid));
            else if (z->sketchId != s.id)
                problems.push_back("zone " + std::to_string(uid) + " has sketchId " +
                                   std::to_string(z->sketchId) + " but is listed in colour " +
                                   std::to_string(s.id));
        }
    }
    for (const auto& z : zones) {
        // The count lookup keeps operator[] from adding unlisted uids to the map. A zone in no
        // colour gives 0, one listed twice gives 2, and both are reported.
        int n = listed.count(z.uid) ? listed[z.uid] : 0;
        if (n != 1)
            problems.push_back("zone " + std::to_string(z.uid) + " is listed in " + std::to_string(n) + " colours");
    }
    return problems;
}

void to_json(Json::Json& j, const PaintZone& z) {
    j = Json::Json{{"centerX", z.centerX}, {"centerY", z.centerY}, {"diameter", z.diameter},
                   {"sketchId", z.sketchId}, {"uid", z.uid}};
}

void from_json(const Json::Json& j, PaintZone& z) {
    Json::RequireObject(j, "zone");
    Json::ReadField(j, "centerX", z.centerX);
    Json::ReadField(j, "centerY", z.centerY);
    Json::ReadField(j, "diameter", z.diameter);
    Json::ReadField(j, "sketchId", z.sketchId);
    Json::ReadField(j, "uid", z.uid);
}

void to_json(Json::Json& j, const PaintSketch& s) {
    j = Json::Json{{"r", s.r}, {"g", s.g}, {"b", s.b}, {"id", s.id}, {"zones", s.zones}};
}

void from_json(const Json::Json& j, PaintSketch& s) {
    Json::RequireObject(j, "colour");
    Json::ReadField(j, "r", s.r);
    Json::ReadField(j, "g", s.g);
    Json::ReadField(j, "b", s.b);
    Json::ReadField(j, "id", s.id);
    Json::ReadField(j, "zones", s.zones);
}

}  // namespace Quorvel::GamePlay
