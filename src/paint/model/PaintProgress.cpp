/*
 * Keeps the filled zones twice, as a list that holds the fill order and a set for membership, and
 * converts progress to and from JSON. AddFilled updates both together; code that writes
 * finishedZones directly must call ToHash before relying on the set.
 */
#include "paint/model/PaintProgress.h"

#include "paint/model/PaintMarkData.h"

namespace Quorvel::GamePlay {

void PaintProgress::AddFilled(std::int32_t id) {
    // insert reports false for an id already present, so the list gets no second entry.
    if (hashZones.insert(id).second) finishedZones.push_back(id);
}

bool PaintProgress::HasCompleted(const PaintMarkData* prd) const {
    // Compares counts, not ids, so a picture with no zones is complete at once.
    return prd != nullptr && finishedZones.size() >= static_cast<std::size_t>(prd->ZoneCount());
}

std::unordered_set<std::int32_t>& PaintProgress::UnFilled(
    std::unordered_set<std::int32_t>& all) const {
    // Edits the caller's set in place and returns that same set.
    for (std::int32_t id : finishedZones) all.erase(id);
    return all;
}

// Leaves usedTime and usedTips alone; from_json relies on this, having read them before it clears.
void PaintProgress::Clear() {
    finishedZones.clear();
    hashZones.clear();
}

void PaintProgress::ToHash() {
    hashZones.clear();
    hashZones.reserve(finishedZones.size());
    hashZones.insert(finishedZones.begin(), finishedZones.end());
}

std::string PaintProgress::ToJson() const {
    Json::Json j;
    to_json(j, *this);
    return j.dump();
}

std::optional<PaintProgress> PaintProgress::FromJson(std::string_view text) {
    try {
        auto j = Json::Json::parse(text.begin(), text.end());
        PaintProgress p;
        from_json(j, p);
        return p;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void to_json(Json::Json& j, const PaintProgress& p) {
    j = Json::Json::object();
    j["finishedZones"] = p.finishedZones;
    j["usedTime"] = p.usedTime;
    j["usedTips"] = p.usedTips;
}

void from_json(const Json::Json& j, PaintProgress& p) {
    Json::RequireObject(j, "progress");
    // Read aside and replayed through AddFilled: a stored 5, 7, 5 becomes 5, 7.
    std::vector<std::int32_t> stored;
    Json::ReadField(j, "finishedZones", stored);
    Json::ReadField(j, "usedTime", p.usedTime);
    Json::ReadField(j, "usedTips", p.usedTips);
    // Each zone once: a repeated id would count twice towards completion.
    p.Clear();
    p.finishedZones.reserve(stored.size());
    for (std::int32_t id : stored) p.AddFilled(id);
}

}  // namespace Quorvel::GamePlay
