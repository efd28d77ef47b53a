#pragma once
// How big the output is for the player, and which of the gallery's layouts it gets.
//
//   ScreenShape s = ScreenShape::Current();
//   if (s.Wide()) scale = s.WideScale();   // design units keep their physical size
//
// A dp is a phone's 1/160 inch, and on a desktop one pixel at 96 dpi times the desktop's scale (what
// desktop toolkits call a logical pixel). Phone and tablet shapes (held upright) keep the design
// canvas 1080 units across; a shape wider than a tablet held upright (landscape, maximised, full
// screen) is "wide": its canvases keep 2 design units per dp, as the phone-shaped first window
// (540 pixels for 1080 units at scale 1), so the chrome keeps its physical size and content takes
// the rest.
#include "engine/Math.h"

namespace Quorvel::Engine {

struct ScreenShape {
    Vec2 pixels{1080, 1920};
    float pixelsPerDp = 1;

    // Width over height above which a shape is no longer a tablet held upright (3:4 is 0.75).
    static constexpr float WideAspect = 0.8f;
    static constexpr float DesignUnitsPerDp = 2;
    static constexpr float DpPerInch = 160;

    Vec2 dp() const { return pixelsPerDp > 0 ? pixels / pixelsPerDp : pixels; }
    float DiagonalInches() const { return dp().Length() / DpPerInch; }
    bool Wide() const { return pixels.x > 0 && pixels.y > 0 && pixels.x > WideAspect * pixels.y; }
    // Screen pixels per design unit of a canvas on a wide shape.
    float WideScale() const { return pixelsPerDp / DesignUnitsPerDp; }
    // The design canvas of a wide shape (units).
    Vec2 WideCanvas() const { return pixels / WideScale(); }

    static ScreenShape Of(Vec2 pixels, float pixelsPerDp) { return {pixels, pixelsPerDp}; }
    // The output being drawn now, at the density the App was given.
    static ScreenShape Current();
    // Pixels per dp of the output: the desktop's scale for a window, the pretended screen's DPI / 160
    // headless. Set by the App.
    static void SetPixelsPerDp(float v);
    static float PixelsPerDp();
};

}  // namespace Quorvel::Engine
