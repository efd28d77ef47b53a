#pragma once
// Icons drawn as vector shapes (strokes with round ends, arcs, circles, convex fills) inside the
// node's rectangle, so they stay crisp at every screen size. Templates name the icon:
//   {"type": "VectorIcon", "icon": "back", "color": "#1E2233FF"}
// Icons are designed on a 24 x 24 grid (y down) and fitted into the rectangle, centred.
#include <string>
#include <vector>

#include "engine/Graphics.h"

namespace Quorvel::UI {

struct IconPrim {
    enum class Kind { Stroke, Arc, Circle, Fill } kind = Kind::Stroke;
    std::vector<Engine::Vec2> pts;  // Stroke: polyline; Fill: convex polygon (icon grid, y down)
    Engine::Vec2 centre;            // Arc, Circle
    float radius = 0;               // Arc: centre line; Circle: radius
    float width = 2;                // Stroke, Arc
    float startDeg = 0;             // Arc: degrees, counter-clockwise from +x with y up
    float sweepDeg = 360;           // Arc: drawn clockwise from startDeg
    bool closed = false;            // Stroke
    bool secondary = false;         // drawn in the icon's secondary colour
};

class VectorIcon : public Engine::Graphic {
public:
    std::string icon;
    Engine::Color secondaryColor = Engine::Color::White();
    float strokeScale = 1;  // multiplies stroke widths

    VectorIcon() {
        raycastTarget = false;
        mirrorWithLayout = false;
    }
    // Icons that point somewhere (back, chevrons) turn round in a right-to-left layout; the others
    // keep their drawing, unless a template asks for mirrorWithLayout.
    bool MirrorsWithLayout() const override { return mirrorWithLayout || IsDirectional(icon); }
    static bool IsDirectional(const std::string& name);
    void Draw(Engine::DrawContext& ctx) override;
    void Fields(Engine::FieldMap& f) override;

    // The shapes of a named icon; empty for an unknown name.
    static const std::vector<IconPrim>& Shapes(const std::string& name);
    static std::vector<std::string> Names();
};

// The border of a rounded rectangle (fully round ends with a negative radius), drawn in `color`.
class UIOutline : public Engine::Graphic {
public:
    float cornerRadius = -1;
    float width = 3;
    void Draw(Engine::DrawContext& ctx) override;
    void Fields(Engine::FieldMap& f) override;
};

}  // namespace Quorvel::UI
