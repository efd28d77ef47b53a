#pragma once
// Which zones of one picture are filled, in fill order, with the time and hints spent on it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/JsonRead.h"

namespace Quorvel::GamePlay {

class PaintMarkData;

class PaintProgress {
public:
    // Persisted, in this order.
    std::vector<std::int32_t> finishedZones;
    std::int32_t usedTime = 0;
    std::int32_t usedTips = 0;
    // Not persisted: the ids of finishedZones, for constant-time membership.
    std::unordered_set<std::int32_t> hashZones;

    void AddFilled(std::int32_t id);
    bool HasFilled(std::int32_t id) const { return hashZones.count(id) != 0; }
    bool HasCompleted(const PaintMarkData* prd) const;
    std::unordered_set<std::int32_t>& UnFilled(std::unordered_set<std::int32_t>& all) const;
    void Clear();
    void ToHash();

    // Compact JSON: {"finishedZones":[...],"usedTime":n,"usedTips":n}.
    std::string ToJson() const;
    // None when the text is not JSON, not an object, or a known key has the wrong type. Unknown
    // keys are skipped, absent keys keep their defaults. The set is rebuilt (ToHash).
    static std::optional<PaintProgress> FromJson(std::string_view text);
};

void to_json(Json::Json& j, const PaintProgress& p);
void from_json(const Json::Json& j, PaintProgress& p);

}  // namespace Quorvel::GamePlay
