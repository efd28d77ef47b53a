#pragma once
// The gallery's layout on shapes wider than a tablet held upright (engine/ScreenShape.h).
//
// A template keeps the phone and tablet rectangle on the node and, beside it, a `WideRect`
// component with the node's rectangle on a wide shape; the node takes the one that fits whenever
// the output changes shape (a resize, full screen), so one template serves every window.
//
//   {"type": "WideRect", "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5],
//    "pos": [0, 0], "size": [208, 0]}
#include "engine/Math.h"
#include "engine/Node.h"

namespace Quorvel::UI {

class WideRect : public Engine::Component {
public:
    Engine::Vec2 anchorMin{0.5f, 0.5f};
    Engine::Vec2 anchorMax{0.5f, 0.5f};
    Engine::Vec2 pivot{0.5f, 0.5f};
    Engine::Vec2 pos{0, 0};
    Engine::Vec2 size{100, 100};

    // Whether the output is wide now.
    static bool WideNow();
    // Puts the node in its rectangle for the current shape (at once; also each frame by itself).
    void Apply();
    // Code placed the node anew (a window filling its parent): that is its rectangle on phones and
    // tablets now, and the wide one goes on top when the shape is wide.
    void Refit();

    void Awake() override;
    void OnEnable() override;
    void LateUpdate(float dt) override;
    void Fields(Engine::FieldMap& f) override;

private:
    struct Rect {
        Engine::Vec2 anchorMin, anchorMax, pivot, pos, size;
    };
    static Rect Read(const Engine::Node& n);
    static void Write(Engine::Node& n, const Rect& r);
    Rect narrow_{};
    bool captured_ = false;
    int applied_ = -1;  // 0 narrow, 1 wide
};

void RegisterWideLayoutComponents();

}  // namespace Quorvel::UI
