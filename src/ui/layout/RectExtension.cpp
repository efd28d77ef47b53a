/*
 * Places UI rectangles by writing their anchors, pivot, offsets and size, counts how many of their
 * corners fall on screen, and scrolls a view to centre a child. The alignment and edge-stretch
 * presets only choose an anchor point or line and pass it to a shared private helper. Anchors and
 * pivot are written before offsets and positions, which are measured from them. A null rectangle
 * is left alone, or counts as having no corner on screen.
 */
#include "ui/layout/RectExtension.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/Render.h"
#include "engine/Widgets.h"

namespace Quorvel::UI {

void RectExtension::Align(Node* rect, Vec2 point, bool adjustPivot) {
    if (!rect) return;
    rect->anchorMin = rect->anchorMax = point;
    if (adjustPivot) rect->pivot = point;
}

// The overload with offset and size tests for null itself, because it writes to the rectangle
// again after Align has returned.
#define QUORVEL_ALIGN_PRESET(Name, X, Y)                                                   \
    void RectExtension::Align##Name(Node* rect, bool adjustPivot) { Align(rect, {X, Y}, adjustPivot); } \
    void RectExtension::Align##Name(Node* rect, Vec2 offset, Vec2 size, bool adjustPivot) { \
        if (!rect) return;                                                                 \
        Align(rect, {X, Y}, adjustPivot);                                                  \
        rect->anchoredPosition = offset;                                                   \
        rect->sizeDelta = size;                                                            \
    }
// Points are fractions of the parent with y growing upwards, so TopLeft is (0, 1) and BottomRight
// is (1, 0).
QUORVEL_ALIGN_PRESET(TopLeft, 0.f, 1.f)
QUORVEL_ALIGN_PRESET(Top, 0.5f, 1.f)
QUORVEL_ALIGN_PRESET(TopRight, 1.f, 1.f)
QUORVEL_ALIGN_PRESET(Left, 0.f, 0.5f)
QUORVEL_ALIGN_PRESET(Center, 0.5f, 0.5f)
QUORVEL_ALIGN_PRESET(Right, 1.f, 0.5f)
QUORVEL_ALIGN_PRESET(BottomLeft, 0.f, 0.f)
QUORVEL_ALIGN_PRESET(Bottom, 0.5f, 0.f)
QUORVEL_ALIGN_PRESET(BottomRight, 1.f, 0.f)
#undef QUORVEL_ALIGN_PRESET

void RectExtension::StretchHorizontal(Node* rect, float y0, float paddingLeft, float offsetY, float paddingRight,
                                      float height, bool adjustPivot) {
    if (!rect) return;
    rect->anchorMin = {0, y0};
    rect->anchorMax = {1, y0};
    if (adjustPivot) rect->pivot.y = y0;
    // The current y offsets are handed back so that these two calls change only x. The right
    // padding is negated because offsetMax counts from the right anchor: a padding of 20 becomes
    // -20.
    rect->SetOffsetMin({paddingLeft, rect->offsetMin().y});
    rect->SetOffsetMax({-paddingRight, rect->offsetMax().y});
    // Position and height come last so that they override whatever the offset setters left in y.
    rect->anchoredPosition.y = offsetY;
    rect->sizeDelta.y = height;
}

void RectExtension::StretchVertical(Node* rect, float x0, float offsetX, float paddingTop, float width,
                                    float paddingBottom, bool adjustPivot) {
    if (!rect) return;
    rect->anchorMin = {x0, 0};
    rect->anchorMax = {x0, 1};
    if (adjustPivot) rect->pivot.x = x0;
    // Same scheme with the axes swapped: x is passed through here and settled by the last two
    // assignments.
    rect->SetOffsetMin({rect->offsetMin().x, paddingBottom});
    rect->SetOffsetMax({rect->offsetMax().x, -paddingTop});
    rect->anchoredPosition.x = offsetX;
    rect->sizeDelta.x = width;
}

// The second argument is the anchor line: 1 for the top, 0 for the bottom, 0.5 for the middle. The
// vertical variants below count from left to right instead.
void RectExtension::StretchHorizontalTop(Node* r, float l, float y, float rp, float h, bool p) { StretchHorizontal(r, 1, l, y, rp, h, p); }
void RectExtension::StretchHorizontalBottom(Node* r, float l, float y, float rp, float h, bool p) { StretchHorizontal(r, 0, l, y, rp, h, p); }
void RectExtension::StretchHorizontalCenter(Node* r, float l, float y, float rp, float h, bool p) { StretchHorizontal(r, 0.5f, l, y, rp, h, p); }
void RectExtension::StretchVerticalLeft(Node* r, float x, float t, float w, float b, bool p) { StretchVertical(r, 0, x, t, w, b, p); }
void RectExtension::StretchVerticalCenter(Node* r, float x, float t, float w, float b, bool p) { StretchVertical(r, 0.5f, x, t, w, b, p); }
void RectExtension::StretchVerticalRight(Node* r, float x, float t, float w, float b, bool p) { StretchVertical(r, 1, x, t, w, b, p); }

void RectExtension::StretchFull(Node* rect, float paddingLeft, float paddingTop, float paddingRight, float paddingBottom) {
    if (!rect) return;
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    // The minimum offset belongs to the lower left corner and the maximum to the upper right, so a
    // padding of 10 all round gives (10, 10) and (-10, -10). The pivot is not touched.
    rect->SetOffsetMin({paddingLeft, paddingBottom});
    rect->SetOffsetMax({-paddingRight, -paddingTop});
}

int RectExtension::CountCornersOnScreen(const Node* rect, const Camera* camera, Vec2 screen) {
    if (!rect) return 0;
    Vec2 c[4];
    rect->GetWorldCorners(c);
    int n = 0;
    for (auto& w : c) {
        Vec2 s = camera ? camera->WorldToScreenPoint(w) : w;
        if (s.x >= 0 && s.y >= 0 && s.x < screen.x && s.y < screen.y) ++n;
    }
    return n;
}

namespace {
Vec2 ScreenSize() {
    // The renderer's output size takes precedence over the app's. With neither, the size is (0,
    // 0), no corner can pass the test, and both visibility checks answer false.
    if (auto* r = Engine::Renderer::Current()) return r->outputSize();
    if (auto* a = Engine::App::Instance()) return a->screenSize();
    return {0, 0};
}
}  // namespace

bool RectExtension::IsFullyVisibleFrom(const Node* rect, const Camera* camera) {
    return CountCornersOnScreen(rect, camera, ScreenSize()) == 4;
}
bool RectExtension::IsVisibleFrom(const Node* rect, const Camera* camera) {
    return CountCornersOnScreen(rect, camera, ScreenSize()) > 0;
}

// ---------------------------------------------------------------- scroll to centre

namespace {
Engine::Rect BoundsIn(const Node* space, const Node* n) {
    if (!n) return {};
    // Goes from n's local space to world space and then into that of `space`, which must not be
    // null; only n is checked.
    return Engine::TransformBounds(space->WorldToLocal() * n->LocalToWorld(), n->rect());
}
}  // namespace

void UIScrollToCenter::ScrollToCenter(Engine::ScrollRect* sr, const Node* target, Axis axis) {
    if (!sr || !target) return;
    Node* view = sr->viewRect();
    Engine::Rect viewRect = view->rect();
    Engine::Rect t = BoundsIn(view, target);
    Engine::Rect content = sr->content ? BoundsIn(view, sr->content) : Engine::Rect{};
    int a = axis == Axis::Horizontal ? 0 : 1;
    float distance = viewRect.center()[a] - t.center()[a];
    // Length of content that does not fit in the view. It is the divisor below, hence the test for
    // zero.
    float hidden = content.size()[a] - viewRect.size()[a];
    if (hidden == 0) return;  // nothing to scroll
    float scale = distance / hidden;
    Vec2 np = sr->normalizedPosition();
    // With a 400 high view, 1000 high content and a target 150 below the centre, distance is 150,
    // hidden 600 and scale 0.25, so a position of 1 becomes 0.75. Clamping means a target near
    // either end may stop short of the centre.
    float next = std::clamp(np[a] - scale, 0.f, 1.f);
    if (axis == Axis::Horizontal) sr->SetHorizontalNormalizedPosition(next);
    else sr->SetVerticalNormalizedPosition(next);
}

}  // namespace Quorvel::UI
