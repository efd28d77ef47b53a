/*
 * Turns drags into flings, page requests and hand-overs between nested views. Down the class
 * chain, one level scales the release speed, the next records the swipe's screen x, and the pager
 * turns that distance into a target page for its listeners. A nested view chooses at the start of
 * a drag between scrolling itself and forwarding to its ancestors, and shares the choice through
 * the flag on srre.
 */
#include "ui/layout/ScrollRects.h"

#include <cmath>

#include "engine/Template.h"
#include "ui/layout/WideLayout.h"

namespace Quorvel::UI {

using Engine::FindHandlerNode;
using Engine::Node;

void ScrollRectCustom::OnEndDrag(PointerEventData& e) {
    // Scaled before the base class ends the drag: with the default 1.2, a release at 1000 carries
    // on from 1200.
    SetVelocity(velocity() * velocityRatio_Ver);
    ScrollRect::OnEndDrag(e);
}

void ScrollRectCustom::Fields(Engine::FieldMap& f) {
    ScrollRect::Fields(f);
    f.Float("velocityRatio_Ver", velocityRatio_Ver);
}

void ScrollRectReEx::OnBeginDrag(PointerEventData& e) {
    ScrollRectCustom::OnBeginDrag(e);
    firstX = e.position.x;
    secondX = e.position.x;
}

void ScrollRectReEx::OnDrag(PointerEventData& e) {
    ScrollRectCustom::OnDrag(e);
    secondX = e.position.x;
}

int ScrollRectPage::AddEndDragListener(EndDragListener l) {
    int id = nextListener_++;
    endDragEvent.push_back({id, std::move(l)});
    return id;
}

void ScrollRectPage::RemoveEndDragListener(int id) {
    std::erase_if(endDragEvent, [id](auto& p) { return p.first == id; });
}

// Unmirrored, with Threshold 200 and three pages: from page 1, a swipe from x 700 to 400 gives d =
// 300 and page 2, while a d of exactly 200 stays. At the ends a short outward move is enough: on
// page 0 a d of -50 gives -1, on page 2 a d of 50 gives 3.
int ScrollRectPage::TargetPage() const {
    float d = firstX - secondX;  // positive when the finger moved to the left
    // Mirrored, the next page lies to the left: a swipe to the right reaches it.
    if (node() && node()->IsMirrored()) d = -d;
    int c = curCategoryIndex, n = categoryCount;
    if (d < -Threshold) return c - 1;
    if (d > Threshold) return c + 1;
    if (c == 0 && d < 0) return -1;
    if (c + 1 == n && d > 0) return n;
    return c;
}

void ScrollRectPage::OnEndDrag(PointerEventData& e) {
    if (e.button != 0) return;
    int target = TargetPage();
    if (endDragEvent.empty()) {
        // Nothing turns the page: the view stays where the finger left it, out of drag mode.
        dragging_ = false;
        StopMovement();
        return;
    }
    // The listener that does not turn the page answers false and the view follows through; true
    // (or no answer) leaves the motion to the listener.
    dragging_ = false;
    Engine::Vec2 v = velocity();
    StopMovement();
    // The loop runs over a copy, so a listener may add or remove listeners; one removed during
    // this round is still called.
    auto listeners = endDragEvent;
    PointerEventData copy = e;
    // The answer may come after this method has returned, so the callback holds a Ref and its own
    // copy of the event.
    Engine::Ref<Engine::Component> self(this);
    for (auto& [id, fn] : listeners) {
        fn(target, [self, this, copy, v](bool handled) mutable {
            if (handled || !self) return;
            // The release speed and drag mode are put back first, so the ordinary end of drag
            // scales that speed and not a stopped one.
            SetVelocity(v);
            dragging_ = true;
            FollowThroughEndDrag(copy);
        });
    }
}

void ScrollRectPage::Fields(Engine::FieldMap& f) {
    ScrollRectReEx::Fields(f);
    f.Float("Threshold", Threshold);
}

// ---------------------------------------------------------------- nested

namespace {
// Every enabled component of every ancestor (parent up to the root) implementing H, in order.
template <class H, class F>
void Ancestors(Node* self, F&& fn) {
    for (Node* n = self ? self->parent() : nullptr; n; n = n->parent()) {
        if (!n->activeInHierarchy()) continue;
        // One node's handlers are gathered before the first is called, so a call that changes the
        // component list does not disturb the walk over it. Inactive nodes are skipped, but the
        // climb goes on above them.
        std::vector<H*> hs;
        for (auto& c : n->components())
            if (c->enabled() && !c->IsDestroyed())
                if (auto* h = dynamic_cast<H*>(c.get())) hs.push_back(h);
        for (H* h : hs) fn(*h);
    }
}
}  // namespace

void ScrollRectNestedBase::Start() {
    Node* p = node()->parent();
    Node* pp = p ? p->parent() : nullptr;
    srre = pp ? pp->GetComponent<ScrollRectReEx>() : nullptr;
}

void ScrollRectNestedBase::OnInitializePotentialDrag(PointerEventData& e) {
    Ancestors<Engine::IInitializePotentialDragHandler>(node(), [&](auto& h) { h.OnInitializePotentialDrag(e); });
    ScrollRectCustom::OnInitializePotentialDrag(e);
}

void ScrollRectNestedBase::OnBeginDrag(PointerEventData& e) {
    // -9 means that no finger is tracked. A second finger is ignored, as is a drag begun while
    // srre is flagged as taking one.
    if (fingerID != -9 || (srre && srre->IsParentEvent())) return;
    float dx = e.delta.x, dy = e.delta.y;
    // Both comparisons are strict, so an exact diagonal stays here. In a vertical-only view a
    // delta of (12, 5) goes to the ancestors and (5, 12) scrolls the view.
    if ((!horizontal && std::fabs(dx) > std::fabs(dy)) || (!vertical && std::fabs(dx) < std::fabs(dy))) {
        routeToParent = true;
        Ancestors<Engine::IBeginDragHandler>(node(), [&](auto& h) { h.OnBeginDrag(e); });
    } else {
        routeToParent = false;
        ScrollRectCustom::OnBeginDrag(e);
    }
    if (srre) srre->SetIsParentEvent(routeToParent);
    fingerID = e.pointerId;
}

void ScrollRectNestedBase::OnDrag(PointerEventData& e) {
    if (e.pointerId != fingerID) return;
    if (routeToParent) Ancestors<Engine::IDragHandler>(node(), [&](auto& h) { h.OnDrag(e); });
    else if (!(srre && srre->IsParentEvent())) ScrollRectCustom::OnDrag(e);
}

void ScrollRectNestedBase::OnEndDrag(PointerEventData& e) {
    if (e.pointerId != fingerID) return;
    if (routeToParent) {
        Ancestors<Engine::IEndDragHandler>(node(), [&](auto& h) { h.OnEndDrag(e); });
    } else if (srre && srre->IsParentEvent()) {
        return;  // another view handed this drag up: keep tracking
    } else {
        ScrollRectCustom::OnEndDrag(e);
    }
    routeToParent = false;
    if (srre) srre->SetIsParentEvent(false);
    fingerID = -9;
}

void RegisterLayoutComponents() {
    using Engine::ComponentRegistry;
    ComponentRegistry::Register("ScrollRectCustom", [] { return std::make_unique<ScrollRectCustom>(); }, typeid(ScrollRectCustom));
    ComponentRegistry::Register("ScrollRectReEx", [] { return std::make_unique<ScrollRectReEx>(); }, typeid(ScrollRectReEx));
    ComponentRegistry::Register("ScrollRectPage", [] { return std::make_unique<ScrollRectPage>(); }, typeid(ScrollRectPage));
    ComponentRegistry::Register("ScrollRectNested", [] { return std::make_unique<ScrollRectNested>(); }, typeid(ScrollRectNested));
    ComponentRegistry::Register("ScrollRectNested2", [] { return std::make_unique<ScrollRectNested2>(); }, typeid(ScrollRectNested2));
    ComponentRegistry::Register("ScrollRectNestedCommon", [] { return std::make_unique<ScrollRectNestedCommon>(); },
                                typeid(ScrollRectNestedCommon));
    RegisterWideLayoutComponents();
}

namespace {
const bool kRegistered = (RegisterLayoutComponents(), true);
}

}  // namespace Quorvel::UI
