/*
 * Switches a node between two rectangles as the output changes shape. The frame update repeats the
 * check, but the node is written only when the shape differs from the one last applied, so other
 * code's changes last until the next switch.
 */
#include "ui/layout/WideLayout.h"

#include "engine/ScreenShape.h"
#include "engine/Template.h"

namespace Quorvel::UI {

using Engine::Node;

bool WideRect::WideNow() { return Engine::ScreenShape::Current().Wide(); }

WideRect::Rect WideRect::Read(const Node& n) {
    return {n.anchorMin, n.anchorMax, n.pivot, n.anchoredPosition, n.sizeDelta};
}

void WideRect::Write(Node& n, const Rect& r) {
    n.anchorMin = r.anchorMin;
    n.anchorMax = r.anchorMax;
    n.pivot = r.pivot;
    n.anchoredPosition = r.pos;
    n.sizeDelta = r.size;
}

void WideRect::Apply() {
    Node* n = node();
    if (!n) return;
    // Must come before the first wide write, or the wide values would be kept as the narrow ones.
    if (!captured_) {
        narrow_ = Read(*n);
        captured_ = true;
    }
    const int wide = WideNow() ? 1 : 0;
    if (wide == applied_) return;
    // Back from wide: the narrow rectangle as the template had it.
    if (wide) Write(*n, {anchorMin, anchorMax, pivot, pos, size});
    else Write(*n, narrow_);
    applied_ = wide;
}

void WideRect::Refit() {
    if (!node()) return;
    narrow_ = Read(*node());
    captured_ = true;
    // Matches neither shape, so Apply writes even when the shape is unchanged.
    applied_ = -1;
    Apply();
}

void WideRect::Awake() { Apply(); }
void WideRect::OnEnable() { Apply(); }
void WideRect::LateUpdate(float) { Apply(); }

void WideRect::Fields(Engine::FieldMap& f) {
    f.Vec2Field("anchorMin", anchorMin);
    f.Vec2Field("anchorMax", anchorMax);
    f.Vec2Field("pivot", pivot);
    f.Vec2Field("pos", pos);
    f.Vec2Field("size", size);
}

void RegisterWideLayoutComponents() {
    // Registration may be asked for from several places; the check keeps it to one.
    if (!Engine::ComponentRegistry::Has("WideRect"))
        Engine::ComponentRegistry::Register("WideRect", [] { return std::make_unique<WideRect>(); }, typeid(WideRect));
}

namespace {
const bool kRegistered = (RegisterWideLayoutComponents(), true);
}

}  // namespace Quorvel::UI
