#pragma once
// The zone-image colour code: v = R + 256 G + 65536 B; zone id = v / 3000, colour index =
// (v / 10) mod 300. The texture routines are declared here against forward-declared engine types
// and defined with the content code (content/PngUtility.cpp), because the paint model knows no
// textures.
#include <cstdint>
#include <memory>
#include <vector>

namespace Quorvel::Engine {
class Texture;
struct Color;
}  // namespace Quorvel::Engine
namespace Quorvel::GamePlay {
struct Point;
struct IntPoint;
}  // namespace Quorvel::GamePlay

namespace Quorvel::Utility {

struct PngUtility {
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

    // Texture routines (content/PngUtility.cpp). Every result is a new readable texture owned by
    // the caller, or nullptr when it cannot be made.
    //
    // `source` scaled to newWidth x newHeight (aspect not kept), sampled with its own filter mode;
    // the result samples nearest-pixel. An unreadable source is drawn by the renderer.
    static std::shared_ptr<Engine::Texture> ResizeTexture(const std::shared_ptr<Engine::Texture>& source,
                                                          int newWidth, int newHeight);
    // The colour picture where the draw layer is transparent, the draw layer's pixel wherever its
    // alpha is above 0; bilinear. nullptr when either is missing, unreadable or smaller than
    // width x height.
    static std::shared_ptr<Engine::Texture> MergePreview(const std::shared_ptr<Engine::Texture>& colorTex,
                                                         const std::shared_ptr<Engine::Texture>& drawTex,
                                                         int width, int height);
    // A (max - min + 1)-sized mask, transparent black with opaque white at each point (points
    // relative to minPt; index x + y * width, those outside the texture ignored); nearest-pixel.
    static std::shared_ptr<Engine::Texture> GenerateTexutreByPointArray(
        const GamePlay::IntPoint& minPt, const GamePlay::IntPoint& maxPt,
        const std::vector<GamePlay::Point>& pointArray);
    // (r, g, b, 255) as floats.
    static Engine::Color RGB2Color(int r, int g, int b);
};

}  // namespace Quorvel::Utility
