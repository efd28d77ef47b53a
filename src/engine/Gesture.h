#pragma once
// Gesture recognisers for touches that hit no UI graphic (the picture): tap, long press, drag, and
// the camera's pan and pinch zoom (mouse drag and wheel on desktop). Each is a component: disable
// it to switch it off.
#include <functional>
#include <map>

#include "engine/Graphics.h"
#include "engine/Input.h"
#include "engine/Signal.h"

namespace Quorvel::Engine {

enum class GestureState { None, Started, InProgress, Ended, Failed };

struct Gesture {
    GestureState state = GestureState::None;
    Vec2 position;       // focus point, screen pixels (y-up)
    Vec2 startPosition;
    Vec2 delta;          // since the last update (drag)
    float elapsed = 0;   // seconds since the press
    int pointerId = 0;
    int tapCount = 1;    // 2: the second tap of a double tap
};

class GestureRecognizer : public Component, public IRawPointerListener {
public:
    bool ignoreUI = true;  // presses that hit a UI graphic are not ours
    Signal<const Gesture&> onGesture;
    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual void Cancel() {}
};

class TapRecognizer : public GestureRecognizer {
public:
    float maxDuration = 0.5f;
    float moveTolerance = 24;  // pixels
    float doubleTapTime = 0.35f;  // seconds from one tap's release to the next one's
    void OnRawPointer(const RawPointerEvent& e) override;

private:
    void Cancel() override { tracking_ = false; }
    bool tracking_ = false;
    int id_ = 0;
    Vec2 start_;
    double t0_ = 0;
    double lastTapTime_ = -1;
    Vec2 lastTapPos_;
};

class LongPressRecognizer : public GestureRecognizer {
public:
    float duration = 0.5f;
    float moveTolerance = 24;
    void OnRawPointer(const RawPointerEvent& e) override;
    void Update(float dt) override;

private:
    void Cancel() override { tracking_ = recognised_ = false; }
    bool tracking_ = false, recognised_ = false;
    int id_ = 0;
    Vec2 start_, last_;
    double t0_ = 0;
};

class DragRecognizer : public GestureRecognizer {
public:
    float threshold = 12;
    void OnRawPointer(const RawPointerEvent& e) override;
    bool IsDragging() const { return dragging_; }

private:
    void Cancel() override { tracking_ = dragging_ = false; }
    bool tracking_ = false, dragging_ = false;
    int id_ = 0;
    Vec2 start_, last_;
};

// Pans and zooms an orthographic camera: one finger or the mouse drags, two fingers pinch, the
// wheel zooms about the cursor. Sizes are the camera's orthographic size.
class PanZoomCamera : public GestureRecognizer {
public:
    Camera* camera = nullptr;  // defaults to the Camera on this node, then the main camera
    float minSize = 200;
    float maxSize = 2200;
    float wheelZoomStep = 0.12f;  // fraction of the size per wheel notch
    float panThreshold = 12;
    bool inertia = true;
    bool clampToBounds = false;
    Rect bounds;                  // world rectangle the view centre must stay in
    // Instead: `content` is what is being looked at. Zoomed in, the view may show at most
    // edgeRoom x its half height of empty space beyond the content's edges; zoomed out, the
    // content stays whole in view.
    bool keepContentInView = false;
    Rect content;
    float edgeRoom = 0.3f;
    // Screen pixels at the top and bottom that other things cover (bars, a palette): the view
    // that counts is the band between them.
    float insetTop = 0, insetBottom = 0;
    bool IsDragging() const { return dragging_ || pinching_; }
    // Zooms so that the world point under `screen` stays under it.
    void ZoomAt(Vec2 screen, float newSize);
    // Keyboard steps: zoom about the view's centre (factor < 1 zooms in), pan by a fraction of the
    // view (x right, y up). Both stay within the limits.
    void ZoomBy(float factor);
    void PanBy(Vec2 fractionOfView);
    // Puts the camera back within the zoom and pan limits (after a move made from outside).
    void ClampView() { Clamp(); }

    void OnRawPointer(const RawPointerEvent& e) override;
    void OnRawWheel(Vec2 position, float delta) override;
    void Update(float dt) override;

private:
    void Cancel() override;
    Camera* Cam();
    void Clamp();
    std::map<int, Vec2> touches_;
    bool dragging_ = false, pinching_ = false;
    Vec2 start_, last_;
    float pinchStartDist_ = 0, pinchStartSize_ = 0;
    Vec2 velocity_{0, 0};  // world units per second
    // The pan since the last velocity sample, and when that sample was taken: moves that arrive
    // in one frame share its time, and a finger held still leaves no speed for a fling.
    Vec2 pendingMove_{0, 0};
    double lastMoveTime_ = 0;
};

}  // namespace Quorvel::Engine
