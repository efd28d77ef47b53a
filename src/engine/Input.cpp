/*
 * Routes mouse, finger, wheel and key input to handler components on nodes and to raw listeners.
 * HandleSDLEvent converts window coordinates to y-up output pixels and calls the pointer, wheel or
 * key methods, which pick a target through Raycast and deliver through Execute. A pressed pointer
 * has an entry in pointers_ and pressOverUI_ under its id, from PointerDown until PointerUp,
 * PointerCancel or Reset. Callbacks may change this state while they run, so entries are looked up
 * again after a call and listener containers are copied before a loop.
 */
#include "engine/Input.h"

#include <algorithm>

#include "engine/Render.h"
#include "engine/Widgets.h"
#include "engine/Time.h"

namespace Quorvel::Engine {

// Tests the weak tokens, not the nodes, because a freed node cannot be asked whether it is
// destroyed. Run it before following pointers kept from an earlier event.
void PointerEventData::Forget() {
    if (pointerPress && pressAlive.expired()) pointerPress = nullptr;
    if (pointerDrag && dragAlive.expired()) pointerDrag = nullptr;
    if (rawPointerPress && rawAlive.expired()) rawPointerPress = nullptr;
}

EventSystem& EventSystem::Get() {
    static EventSystem es;
    return es;
}

// Walks the hit list from its end, so the last entry that passes every test wins. Without a
// current renderer nothing is hit.
Node* EventSystem::Raycast(Vec2 pos) const {
    Renderer* r = Renderer::Current();
    if (!r) return nullptr;
    Vec2 out = r->outputSize();
    // Hit entries use y-down pixels: on an output 1920 high, y 1900 becomes 20.
    Vec2 px{pos.x, out.y - pos.y};
    const auto& hits = r->hitList();
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        Graphic* g = it->graphic.get();
        if (!g || g->IsDestroyed() || !g->isActiveAndEnabled() || !g->raycastTarget) continue;
        if (it->clipped) {
            SDL_Point p{static_cast<int>(px.x), static_cast<int>(px.y)};
            if (!SDL_PointInRect(&p, &it->clip)) continue;
        }
        // Back in the graphic's own space, a scaled or rotated graphic can be tested against its
        // plain rectangle.
        Vec2 local = it->fromPixels.Apply(px);
        if (g->HitTest(local, it->rect)) return g->node();
    }
    return nullptr;
}

// The result points into the map, so do not keep it past the release, cancel or reset of that
// pointer.
const PointerEventData* EventSystem::Pointer(int id) const {
    auto it = pointers_.find(id);
    return it == pointers_.end() ? nullptr : &it->second;
}

// Loops over a copy and checks each listener against the live list: one removed by an earlier
// callback is skipped, one added during the loop waits for the next event.
void EventSystem::Raw(RawPointerEvent::Phase ph, int id, Vec2 pos, bool overUI, int button) {
    auto listeners = raw_;
    RawPointerEvent e{ph, id, pos, overUI, button};
    for (auto* l : listeners)
        if (std::find(raw_.begin(), raw_.end(), l) != raw_.end()) l->OnRawPointer(e);
}

void EventSystem::PointerDown(int id, Vec2 pos, int button) {
    // A second press under a held id first ends the old one. Passing the stored position keeps
    // PointerUp from adding a move.
    if (pointers_.count(id)) PointerUp(id, pointers_[id].position);
    NoteMouse(id, pos);
    if (button == 0) {
        lastPressPointer_ = id;
        lastPressTime_ = Time::unscaledTime();
    }
    PointerEventData d;
    d.pointerId = id;
    d.position = d.pressPosition = pos;
    d.button = button;
    d.pressTime = Time::unscaledTime();
    Node* hit = Raycast(pos);
    d.rawPointerPress = hit;
    d.eligibleForClick = true;
    if (hit) {
        // A node with only a click handler must still become pointerPress, since PointerUp
        // compares the click target with it.
        Node* press = FindHandlerNode<IPointerDownHandler>(hit);
        if (!press) press = FindHandlerNode<IPointerClickHandler>(hit);
        d.pointerPress = press;
        d.pointerDrag = FindHandlerNode<IDragHandler>(hit);
        d.rawAlive = hit->AliveToken();
        if (press) d.pressAlive = press->AliveToken();
        if (d.pointerDrag) d.dragAlive = d.pointerDrag->AliveToken();
    }
    // Stored before any handler runs, because handlers receive this entry and their changes, such
    // as clearing useDragThreshold, must last for later moves.
    auto& slot = pointers_[id] = d;
    pressOverUI_[id] = hit != nullptr;
    if (slot.pointerPress) {
        Ref<Node> keep(slot.pointerPress);
        Execute<IPointerDownHandler>(slot.pointerPress, [&](auto& h) { h.OnPointerDown(pointers_[id]); });
    }
    // The down handler may have ended this pointer; the count check keeps operator[] from creating
    // an empty entry.
    if (pointers_.count(id) && pointers_[id].pointerDrag)
        Execute<IInitializePotentialDragHandler>(pointers_[id].pointerDrag,
                                                 [&](auto& h) { h.OnInitializePotentialDrag(pointers_[id]); });
    Raw(RawPointerEvent::Phase::Down, id, pos, hit != nullptr);
}

void EventSystem::PointerMove(int id, Vec2 pos) {
    NoteMouse(id, pos);
    auto it = pointers_.find(id);
    // Moves of an unpressed pointer stop here, so neither drag handlers nor raw listeners hear
    // them.
    if (it == pointers_.end()) return;
    PointerEventData& d = it->second;
    d.Forget();
    d.delta = pos - d.position;
    d.position = pos;
    if (d.pointerDrag && (d.pointerDrag->IsDestroyed() || !d.pointerDrag->activeInHierarchy())) d.pointerDrag = nullptr;
    // Distance is measured from the press, so slow movement adds up. With a threshold of 12, a
    // move of (8, 9) is about 12.04 long and starts the drag; (8, 8) is about 11.3 and does not.
    if (d.pointerDrag && !d.dragging && (!d.useDragThreshold || (pos - d.pressPosition).Length() >= dragThreshold)) {
        d.dragging = true;
        Execute<IBeginDragHandler>(d.pointerDrag, [&](auto& h) { h.OnBeginDrag(pointers_[id]); });
        auto& dd = pointers_[id];
        // When another node takes the drag, the pressed node gets its up event now. Clearing
        // pointerPress first keeps PointerUp from sending a second one.
        if (dd.pointerPress && dd.pointerPress != dd.pointerDrag) {
            Node* press = dd.pointerPress;
            dd.pointerPress = nullptr;
            Execute<IPointerUpHandler>(press, [&](auto& h) { h.OnPointerUp(pointers_[id]); });
        }
        // Also covers a node that takes both press and drag: it still gets its up event on
        // release, but no click.
        pointers_[id].eligibleForClick = false;
    }
    auto& d2 = pointers_[id];
    if (d2.dragging && d2.pointerDrag) Execute<IDragHandler>(d2.pointerDrag, [&](auto& h) { h.OnDrag(pointers_[id]); });
    // The flag tells what the press hit, not what lies under the pointer now.
    Raw(RawPointerEvent::Phase::Move, id, pos, pressOverUI_[id]);
}

void EventSystem::PointerUp(int id, Vec2 pos) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    // A release at a new place counts as a move first, so the drag handler sees the final
    // position.
    if (pos.x != it->second.position.x || pos.y != it->second.position.y) PointerMove(id, pos);
    pointers_[id].Forget();
    // Handlers get this copy, while the map entry stays until they are done; IsPointerDown remains
    // true for them.
    PointerEventData d = pointers_[id];
    d.delta = {0, 0};
    d.position = pos;
    auto alive = [](Node* n) { return n && !n->IsDestroyed(); };
    if (alive(d.pointerPress)) {
        Execute<IPointerUpHandler>(d.pointerPress, [&](auto& h) { h.OnPointerUp(d); });
        if (d.eligibleForClick) {
            Node* hit = Raycast(pos);
            Node* clickNode = hit ? FindHandlerNode<IPointerClickHandler>(hit) : nullptr;
            // Both lookups climb to parents, so pressing a button and releasing over its child
            // label still clicks the button.
            if (clickNode && clickNode == d.pointerPress) {
                d.clickCount = 1;
                Execute<IPointerClickHandler>(clickNode, [&](auto& h) { h.OnPointerClick(d); });
            }
        }
    }
    if (d.dragging && alive(d.pointerDrag)) Execute<IEndDragHandler>(d.pointerDrag, [&](auto& h) { h.OnEndDrag(d); });
    bool over = pressOverUI_[id];
    // Erased before the raw event, so listeners to Up no longer find this pointer counted as down.
    pointers_.erase(id);
    pressOverUI_.erase(id);
    Raw(RawPointerEvent::Phase::Up, id, pos, over);
}

// Ends a press without a click or a final move, at the last known position. Here the drag ends
// before the up event, the reverse of PointerUp.
void EventSystem::PointerCancel(int id) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    it->second.Forget();
    PointerEventData d = it->second;
    if (d.dragging && d.pointerDrag && !d.pointerDrag->IsDestroyed())
        Execute<IEndDragHandler>(d.pointerDrag, [&](auto& h) { h.OnEndDrag(d); });
    if (d.pointerPress && !d.pointerPress->IsDestroyed())
        Execute<IPointerUpHandler>(d.pointerPress, [&](auto& h) { h.OnPointerUp(d); });
    bool over = pressOverUI_[id];
    pointers_.erase(id);
    pressOverUI_.erase(id);
    Raw(RawPointerEvent::Phase::Cancel, id, d.position, over);
}

// A scroll handler at or above the hit node takes the wheel; otherwise raw listeners get it, even
// when a graphic was hit.
void EventSystem::Wheel(Vec2 pos, float delta) {
    Node* hit = Raycast(pos);
    Node* h = hit ? FindHandlerNode<IScrollHandler>(hit) : nullptr;
    if (h) {
        PointerEventData d;
        d.position = pos;
        d.scrollDelta = {0, delta};
        Execute<IScrollHandler>(h, [&](auto& s) { s.OnScroll(d); });
        return;
    }
    auto listeners = raw_;
    for (auto* l : listeners)
        if (std::find(raw_.begin(), raw_.end(), l) != raw_.end()) l->OnRawWheel(pos, delta);
}

void EventSystem::Key(const std::string& name) {
    auto filters = keyFilters_;
    // Ids grow, so walking the map backwards asks the newest filter first. A key taken here never
    // reaches keysDown_, so GetKeyDown does not report it.
    for (auto it = filters.rbegin(); it != filters.rend(); ++it)
        if (keyFilters_.count(it->first) && it->second(name)) return;
    keysDown_.insert(name);
    auto ls = keyListeners_;
    for (auto& [id, fn] : ls)
        if (keyListeners_.count(id)) fn(name);
}

int EventSystem::AddKeyListener(std::function<void(const std::string&)> fn) {
    int id = nextKeyListener_++;
    keyListeners_[id] = std::move(fn);
    return id;
}
void EventSystem::RemoveKeyListener(int id) { keyListeners_.erase(id); }

int EventSystem::AddKeyFilter(std::function<bool(const std::string&)> fn) {
    // Filters and listeners share one counter, so an id is never used for both.
    int id = nextKeyListener_++;
    keyFilters_[id] = std::move(fn);
    return id;
}
void EventSystem::RemoveKeyFilter(int id) { keyFilters_.erase(id); }

void EventSystem::SecondaryDown(int button, Vec2 pos) {
    // A button already held is ignored. Pointer ids become -3 for button 2 and -4 for button 3,
    // clear of the mouse (-1) and fingers (0 and up).
    if (!secondary_.insert(button).second) return;
    Raw(RawPointerEvent::Phase::Down, SecondaryPointerId(button), pos, Raycast(pos) != nullptr, button);
}

void EventSystem::SecondaryMove(Vec2 pos) {
    // Iterates a copy, as a listener may release a button during the loop.
    for (int b : std::set<int>(secondary_)) Raw(RawPointerEvent::Phase::Move, SecondaryPointerId(b), pos, false, b);
}

void EventSystem::SecondaryUp(int button, Vec2 pos) {
    if (!secondary_.erase(button)) return;
    Raw(RawPointerEvent::Phase::Up, SecondaryPointerId(button), pos, false, button);
}

void EventSystem::UpdateHover(Vec2 pos) {
    NoteMouse(-1, pos);
    // Set first, so each early return leaves the arrow.
    hoverCursor_ = CursorShape::Arrow;
    Node* hit = Raycast(pos);
    Node* n = hit ? FindHandlerNode<IPointerClickHandler>(hit) : nullptr;
    if (!n) return;
    // A switched-off button is no link.
    if (auto* b = n->GetComponent<Button>(); b && !b->IsInteractable()) return;
    hoverCursor_ = CursorShape::Hand;
}

void EventSystem::AddRawListener(IRawPointerListener* l) {
    if (std::find(raw_.begin(), raw_.end(), l) == raw_.end()) raw_.push_back(l);
}
void EventSystem::RemoveRawListener(IRawPointerListener* l) { std::erase(raw_, l); }

// Must run before the frame's events are handled, or their keys would be lost to GetKeyDown.
void EventSystem::BeginFrame() { keysDown_.clear(); }

// Drops the state silently: no up, end-drag or cancel event is sent. Registered listeners and
// filters stay.
void EventSystem::Reset() {
    pointers_.clear();
    pressOverUI_.clear();
    fingerIds_.clear();
    keysDown_.clear();
    secondary_.clear();
    grabbing_ = false;
    mouseIn_ = false;
    lastPressPointer_ = 0;
    lastPressTime_ = -1e9;
}

void EventSystem::HandleSDLEvent(const SDL_Event& e, Vec2 scale, float outH) {
    // With scale 2 and an output 1920 high, window point (100, 50) becomes (200, 1820).
    auto mousePos = [&](int x, int y) { return Vec2{x * scale.x, outH - y * scale.y}; };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // fingers come as finger events
            if (e.button.button == SDL_BUTTON_LEFT) PointerDown(-1, mousePos(e.button.x, e.button.y));
            else if (e.button.button == SDL_BUTTON_MIDDLE || e.button.button == SDL_BUTTON_RIGHT)
                SecondaryDown(e.button.button, mousePos(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            PointerMove(-1, mousePos(e.motion.x, e.motion.y));
            SecondaryMove(mousePos(e.motion.x, e.motion.y));
            UpdateHover(mousePos(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            if (e.button.button == SDL_BUTTON_LEFT) PointerUp(-1, mousePos(e.button.x, e.button.y));
            else if (e.button.button == SDL_BUTTON_MIDDLE || e.button.button == SDL_BUTTON_RIGHT)
                SecondaryUp(e.button.button, mousePos(e.button.x, e.button.y));
            UpdateHover(mousePos(e.button.x, e.button.y));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            // Prefers the fractional wheel amount and falls back to whole steps when it is zero.
            float dy = e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
            Wheel(mousePos(mx, my), dy);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // synthesised from the mouse
            Vec2 out{outH / std::max(1e-6f, scale.y) * scale.x, outH};
            (void)out;
            int w = 0, h = 0;
            SDL_Renderer* r = CurrentSDLRenderer();
            if (r) SDL_GetRendererOutputSize(r, &w, &h);
            // SDL gives finger positions as fractions of the window, so they are multiplied by the
            // output size instead of scale.
            Vec2 pos{e.tfinger.x * w, outH - e.tfinger.y * h};
            if (e.type == SDL_FINGERDOWN) {
                int id = 0;
                std::set<int> used;
                for (auto& [f, i] : fingerIds_) used.insert(i);
                while (used.count(id)) ++id;
                fingerIds_[e.tfinger.fingerId] = id;
                PointerDown(id, pos);
            } else {
                auto it = fingerIds_.find(e.tfinger.fingerId);
                // A finger without a known press, such as one held across Reset, is ignored.
                if (it == fingerIds_.end()) break;
                if (e.type == SDL_FINGERMOTION) PointerMove(it->second, pos);
                else {
                    int id = it->second;
                    // The id is copied and the mapping erased before PointerUp, whose handlers may
                    // change fingerIds_ and invalidate the iterator.
                    fingerIds_.erase(it);
                    PointerUp(id, pos);
                }
            }
            break;
        }
        case SDL_KEYDOWN: {
            std::string name = SDL_GetKeyName(e.key.keysym.sym);
            if (e.key.keysym.sym == SDLK_AC_BACK) name = "Escape";
            if (e.key.keysym.sym == SDLK_TAB && (e.key.keysym.mod & KMOD_SHIFT)) name = "Shift+Tab";
            // Moving and zooming keys repeat while held; the others act once a press.
            const bool repeats = name == "Left" || name == "Right" || name == "Up" || name == "Down" ||
                                 name == "+" || name == "-" || name == "=" || name == "Keypad +" ||
                                 name == "Keypad -";
            if (!e.key.repeat || repeats) Key(name);
            break;
        }
        default: break;
    }
}

}  // namespace Quorvel::Engine
