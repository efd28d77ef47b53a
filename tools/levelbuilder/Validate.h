#pragma once
// The checks a level must pass before it ships: every invariant the paint screen relies on, in the
// mark data and in the zone map, one readable line per problem.
#include <string>
#include <vector>

#include "Raster.h"
#include "paint/model/PaintMarkData.h"

namespace Quorvel::LevelBuilder {

struct LevelImages {
    Image colour, grey, zone;
};

// Unique uids, each in exactly one colour with the matching id, ids and colour indexes in range,
// anchors inside their own zone, every zone one 4-connected region of one colour code, no zone
// pixels that the mark file does not list, the three pictures of one size.
std::vector<std::string> ValidateLevel(const LevelImages& images, const GamePlay::PaintMarkData& mark);

}  // namespace Quorvel::LevelBuilder
