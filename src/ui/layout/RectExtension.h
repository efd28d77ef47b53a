#pragma once
// One-call anchor presets for UI rectangles, full-parent stretching, and on-screen tests.
#include "engine/Graphics.h"
#include "engine/Node.h"
#include "engine/Widgets.h"

namespace Quorvel::UI {

using Engine::Camera;
using Engine::Node;
using Engine::Vec2;

class RectExtension {
public:
#define QUORVEL_ALIGN_PRESET(Name)                                                        \
    static void Align##Name(Node* rect, bool adjustPivot = true);                         \
    static void Align##Name(Node* rect, Vec2 offset, Vec2 size, bool adjustPivot = true);
    QUORVEL_ALIGN_PRESET(TopLeft)
    QUORVEL_ALIGN_PRESET(Top)
    QUORVEL_ALIGN_PRESET(TopRight)
    QUORVEL_ALIGN_PRESET(Left)
    QUORVEL_ALIGN_PRESET(Center)
    QUORVEL_ALIGN_PRESET(Right)
    QUORVEL_ALIGN_PRESET(BottomLeft)
    QUORVEL_ALIGN_PRESET(Bottom)
    QUORVEL_ALIGN_PRESET(BottomRight)
#undef QUORVEL_ALIGN_PRESET

    static void StretchHorizontalTop(Node* rect, float paddingLeft, float offsetY, float paddingRight, float height,
                                     bool adjustPivot = true);
    static void StretchHorizontalBottom(Node* rect, float paddingLeft, float offsetY, float paddingRight, float height,
                                        bool adjustPivot = true);
    static void StretchHorizontalCenter(Node* rect, float paddingLeft, float offsetY, float paddingRight, float height,
                                        bool adjustPivot = true);
    static void StretchVerticalLeft(Node* rect, float offsetX, float paddingTop, float width, float paddingBottom,
                                    bool adjustPivot = true);
    static void StretchVerticalCenter(Node* rect, float offsetX, float paddingTop, float width, float paddingBottom,
                                      bool adjustPivot = true);
    static void StretchVerticalRight(Node* rect, float offsetX, float paddingTop, float width, float paddingBottom,
                                     bool adjustPivot = true);
    static void StretchFull(Node* rect, float paddingLeft, float paddingTop, float paddingRight, float paddingBottom);

    // Corners projected to the screen with `camera` (null: world space is already screen pixels, as
    // on an overlay canvas); inside means 0 <= x < width and 0 <= y < height.
    static bool IsFullyVisibleFrom(const Node* rect, const Camera* camera);
    static bool IsVisibleFrom(const Node* rect, const Camera* camera);
    // Number of corners on screen (the two tests above).
    static int CountCornersOnScreen(const Node* rect, const Camera* camera, Vec2 screenSize);

private:
    static void Align(Node* rect, Vec2 point, bool adjustPivot);
    static void StretchHorizontal(Node* rect, float y0, float paddingLeft, float offsetY, float paddingRight, float height,
                                  bool adjustPivot);
    static void StretchVertical(Node* rect, float x0, float offsetX, float paddingTop, float width, float paddingBottom,
                                bool adjustPivot);
};

// Scrolls a scroll view so that a child is centred along one axis.
class UIScrollToCenter {
public:
    enum class Axis { Horizontal, Vertical };
    static void ScrollToCenter(Engine::ScrollRect* scrollRect, const Node* target, Axis axis = Axis::Vertical);
};

}  // namespace Quorvel::UI
