#pragma once
// Image routines on the engine's textures, and (inherited) the zone-image colour code of the paint
// model, so callers outside the model name both through PngUtility.
#include <memory>
#include <vector>

#include "base/ZoneColorCode.h"

namespace Quorvel::Engine {
class Texture;
struct Color;
}  // namespace Quorvel::Engine
namespace Quorvel::GamePlay {
struct Point;
struct IntPoint;
}  // namespace Quorvel::GamePlay

namespace Quorvel::Utility {

struct PngUtility : ZoneColorCode {
    // Every result is a new readable texture owned by the caller, or nullptr when it cannot be made.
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
