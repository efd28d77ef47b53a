#pragma once
// Exact squared Euclidean distance transform (Felzenszwalb and Huttenlocher): for every pixel the
// squared distance to the nearest feature pixel, in linear time.
#include <cstdint>
#include <vector>

namespace Quorvel::LevelBuilder {

// `feature[i]` non-zero marks a feature pixel. With `outsideIsFeature` the pixels just outside the
// image count as features too, so distances never reach past the picture's edge.
std::vector<float> SquaredDistance(const std::vector<std::uint8_t>& feature, int width, int height,
                                   bool outsideIsFeature);

// The same where it is below `limit`; elsewhere some value of at least `limit`. Looks only as far
// as sqrt(limit), so it is much cheaper for small limits.
std::vector<float> SquaredDistanceBelow(const std::vector<std::uint8_t>& feature, int width, int height,
                                        bool outsideIsFeature, float limit);

}  // namespace Quorvel::LevelBuilder
