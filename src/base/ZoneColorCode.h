#pragma once
// The zone-image colour code: v = R + 256 G + 65536 B; zone id = v / 3000, colour index =
// (v / 10) mod 300. Kept apart from the texture routines of PngUtility (content/), which build on
// it, because the paint model knows no textures.
#include <cstdint>

namespace Quorvel::Utility {

struct ZoneColorCode {
    static constexpr int ZoneCodeStep = 3000;
    static constexpr int MaxZoneUid = 5592;  // 0xFFFFFF / 3000
    static constexpr int SketchCodeStep = 10;
    static constexpr int SketchCodeCount = 300;

    static constexpr int RGB2ZoneUid(int r, int g, int b) {
        return (r + 256 * g + 65536 * b) / ZoneCodeStep;
    }
    static constexpr int RGB2SketchIndex(int r, int g, int b) {
        return ((r + 256 * g + 65536 * b) / SketchCodeStep) % SketchCodeCount;
    }
    // The colour code of a zone pixel for (uid, colour index), as the content pipeline writes it.
    static constexpr std::uint32_t ZoneCode(int uid, int sketchIndex) {
        return static_cast<std::uint32_t>(uid * ZoneCodeStep + sketchIndex * SketchCodeStep);
    }
};

}  // namespace Quorvel::Utility
