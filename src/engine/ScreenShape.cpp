/*
 * Pairs the current renderer's output size, or 1080 by 1920 without one, with a stored density
 * that is always finite and positive.
 */
#include "engine/ScreenShape.h"

#include <cmath>

#include "engine/Render.h"

namespace Quorvel::Engine {

namespace {
float gPixelsPerDp = 1;
}

void ScreenShape::SetPixelsPerDp(float v) { gPixelsPerDp = std::isfinite(v) && v > 0 ? v : 1; }
float ScreenShape::PixelsPerDp() { return gPixelsPerDp; }

ScreenShape ScreenShape::Current() {
    Vec2 px{1080, 1920};
    if (auto* r = Renderer::Current()) px = r->outputSize();
    return {px, gPixelsPerDp};
}

}  // namespace Quorvel::Engine
