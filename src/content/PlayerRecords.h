#pragma once
// The player's statistics record ("sa.sv") and the state of a picture among the player's works.
#include <cstdint>

#include "base/DateTime.h"
#include "base/RecordJson.h"

namespace Quorvel::Module {

enum class LevelState : std::int32_t { Normal = 0, InProgress = 2, Finished = 3 };

struct PlayerStatArchive {
    Utility::DateTime firstLoginTime = Utility::DateTime::Now();  // origin of the unlock days
    std::int32_t finishCount = 0;      // pictures finished, a repainted one counted again
    std::int32_t openCount = 1;        // launches
    std::int32_t quitCount = 0;        // returns from the paint screen
    template <class V>
    void Visit(V&& v) {
        v("firstLoginTime", firstLoginTime);
        v("finishCount", finishCount);
        v("openCount", openCount);
        v("quitCount", quitCount);
    }
};

}  // namespace Quorvel::Module
