#pragma once
// Pointer input: mouse and touch become pointer events routed to the top-most graphic under the
// pointer (what was drawn last wins; an open popup's backdrop, drawn over the screen, blocks what
// lies below). Handlers are interfaces that components implement; an event goes to the first node,
// from the hit node up through its parents, that has a component implementing it.
//
// Touches that hit no UI graphic go to raw listeners (the gesture recognisers).
//
// Positions are screen pixels, y-up, (0,0) = bottom-left of the output.
#include <SDL.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

namespace Quorvel::Engine {

struct PointerEventData {
    int pointerId = -1;       // -1 the mouse, 0.. fingers
    Vec2 position;
    Vec2 delta;               // since the previous event of this pointer
    Vec2 pressPosition;
    Vec2 scrollDelta;
    int button = 0;
    Node* rawPointerPress = nullptr;  // graphic hit at press
    Node* pointerPress = nullptr;     // node that took the press
    Node* pointerDrag = nullptr;      // node that takes the drag
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    double pressTime = 0;
    // Expire with the nodes above (a node destroyed while pressed or dragged is forgotten).
    std::weak_ptr<void> pressAlive, dragAlive, rawAlive;
    void Forget();  // clears the pointers whose node is gone
};

struct IPointerDownHandler { virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
struct IPointerUpHandler { virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
struct IPointerClickHandler { virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
struct IInitializePotentialDragHandler { virtual ~IInitializePotentialDragHandler() = default; virtual void OnInitializePotentialDrag(PointerEventData& e) = 0; };
struct IBeginDragHandler { virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData& e) = 0; };
struct IDragHandler { virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };
struct IEndDragHandler { virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData& e) = 0; };
struct IScrollHandler { virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData& e) = 0; };

struct RawPointerEvent {
    enum class Phase { Down, Move, Up, Cancel } phase;
    int pointerId;
    Vec2 position;
    bool overUI;  // the press hit a UI graphic
    // 0: a finger or the primary mouse button; 2 middle, 3 right (those only pan: they never tap,
    // press a button or take a long press).
    int button = 0;
};

// The mouse cursor the pointer asks for: the hand over what can be clicked, the grab while the
// view is being panned.
enum class CursorShape { Arrow, Hand, Grab };
struct IRawPointerListener {
    virtual ~IRawPointerListener() = default;
    virtual void OnRawPointer(const RawPointerEvent& e) = 0;
    virtual void OnRawWheel(Vec2 /*position*/, float /*delta*/) {}
};

// The node (from n up) with an active, enabled component implementing H; nullptr if none.
template <class H>
Node* FindHandlerNode(Node* n) {
    for (; n; n = n->parent()) {
        if (!n->activeInHierarchy()) continue;
        for (auto& c : n->components())
            if (c->enabled() && !c->IsDestroyed() && dynamic_cast<H*>(c.get())) return n;
    }
    return nullptr;
}
// Calls fn on every enabled component of n implementing H.
template <class H, class F>
bool Execute(Node* n, F&& fn) {
    if (!n) return false;
    bool any = false;
    std::vector<H*> hs;
    for (auto& c : n->components())
        if (c->enabled() && !c->IsDestroyed())
            if (auto* h = dynamic_cast<H*>(c.get())) hs.push_back(h);
    for (H* h : hs) {
        fn(*h);
        any = true;
    }
    return any;
}

class EventSystem {
public:
    static EventSystem& Get();
    float dragThreshold = 12;  // pixels (set from the screen size by the App)

    void PointerDown(int id, Vec2 pos, int button = 0);
    void PointerMove(int id, Vec2 pos);
    void PointerUp(int id, Vec2 pos);
    void PointerCancel(int id);
    void Wheel(Vec2 pos, float delta);
    void Key(const std::string& name);

    // Window events (App side). pixelScale maps window coordinates to output pixels.
    void HandleSDLEvent(const SDL_Event& e, Vec2 pixelScale, float outputHeight);
    void BeginFrame();  // clears per-frame key state

    // Top-most UI node under the point (nullptr when none).
    Node* Raycast(Vec2 pos) const;
    bool IsPointerOverUI(Vec2 pos) const { return Raycast(pos) != nullptr; }
    bool IsPointerDown(int id) const { return pointers_.count(id) != 0; }
    int PointerCount() const { return static_cast<int>(pointers_.size()); }
    const PointerEventData* Pointer(int id) const;

    // Keys pressed this frame ("Escape", "Return", "A", ... SDL key names; the Android back key is
    // "Escape" too; Tab with Shift held is "Shift+Tab"). Arrows, "+", "-" and "=" repeat while held.
    bool GetKeyDown(const std::string& name) const { return keysDown_.count(name) != 0; }
    int AddKeyListener(std::function<void(const std::string&)> fn);
    void RemoveKeyListener(int id);
    // A filter sees a key before the listeners; the newest filter first (the window on top). One
    // that answers true takes the key: nobody else sees it.
    int AddKeyFilter(std::function<bool(const std::string&)> fn);
    void RemoveKeyFilter(int id);

    // Mouse buttons other than the primary one (2 middle, 3 right): raw pointer events with that
    // button, for panning, nothing else.
    void SecondaryDown(int button, Vec2 pos);
    void SecondaryMove(Vec2 pos);
    void SecondaryUp(int button, Vec2 pos);
    static int SecondaryPointerId(int button) { return -1 - button; }

    // Cursor: what the mouse is over (updated as it moves), unless someone is panning.
    void SetGrabbing(bool on) { grabbing_ = on; }
    CursorShape WantedCursor() const { return grabbing_ ? CursorShape::Grab : hoverCursor_; }
    void UpdateHover(Vec2 pos);

    // The mouse over the window: its last position (screen pixels, y up) while it is inside; which
    // kind of pointer pressed last (the mouse, or a finger) and when (the game's unscaled clock).
    bool MouseInWindow() const { return mouseIn_; }
    Vec2 MousePosition() const { return mousePos_; }
    void MouseLeftWindow() { mouseIn_ = false; }
    bool LastPressWasMouse() const { return lastPressPointer_ == -1; }
    double LastPressTime() const { return lastPressTime_; }

    void AddRawListener(IRawPointerListener* l);
    void RemoveRawListener(IRawPointerListener* l);

    // Forgets every pressed pointer (scene change, tests).
    void Reset();

private:
    std::map<int, PointerEventData> pointers_;
    std::map<int, bool> pressOverUI_;
    std::vector<IRawPointerListener*> raw_;
    std::set<std::string> keysDown_;
    std::map<int, std::function<void(const std::string&)>> keyListeners_;
    std::map<int, std::function<bool(const std::string&)>> keyFilters_;
    int nextKeyListener_ = 1;
    std::set<int> secondary_;  // secondary mouse buttons held
    bool grabbing_ = false;
    CursorShape hoverCursor_ = CursorShape::Arrow;
    bool mouseIn_ = false;
    Vec2 mousePos_;
    int lastPressPointer_ = 0;
    double lastPressTime_ = -1e9;
    void NoteMouse(int id, Vec2 pos) {
        if (id != -1) return;
        mouseIn_ = true;
        mousePos_ = pos;
    }
    std::map<SDL_FingerID, int> fingerIds_;
    void Raw(RawPointerEvent::Phase ph, int id, Vec2 pos, bool overUI, int button = 0);
};

}  // namespace Quorvel::Engine
