/*
 * Turns raw pointer events into taps, long presses and drags, and into panning and zooming of a
 * camera. Components listen to the EventSystem while enabled. The tap, long-press and drag
 * recognisers each follow one pointer id from press to release and report through onGesture, while
 * PanZoomCamera keeps a table of pressed pointers and moves the camera directly. Long presses and
 * the glide after a pan also need the per-frame Update, since no pointer event arrives while a
 * finger rests or has lifted. Timing uses unscaled time, so it doesn't follow the game's time
 * scale.
 */
#include "engine/Gesture.h"

#include <algorithm>
#include <cmath>

#include "engine/Idle.h"
#include "engine/Time.h"

namespace Quorvel::Engine {

void GestureRecognizer::OnEnable() { EventSystem::Get().AddRawListener(this); }
// Cancel is needed after unregistering: a release that happens while disabled is never seen, and
// the pointer would otherwise still count as pressed on return.
void GestureRecognizer::OnDisable() {
    EventSystem::Get().RemoveRawListener(this);
    Cancel();
}

// ---- tap

void TapRecognizer::OnRawPointer(const RawPointerEvent& e) {
    using P = RawPointerEvent::Phase;
    if (e.button != 0) return;  // secondary mouse buttons only pan
    if (e.phase == P::Down) {
        if (tracking_ || (ignoreUI && e.overUI)) {
            tracking_ = false;  // a second finger is no tap
            return;
        }
        tracking_ = true;
        id_ = e.pointerId;
        start_ = e.position;
        t0_ = Time::unscaledTime();
        return;
    }
    if (!tracking_ || e.pointerId != id_) return;
    // Measures the distance from the press point, not the path travelled. Once outside the
    // tolerance the tap is lost, even if the finger returns.
    if ((e.position - start_).Length() > moveTolerance || e.phase == P::Cancel) {
        tracking_ = false;
        return;
    }
    if (e.phase == P::Up) {
        tracking_ = false;
        float held = static_cast<float>(Time::unscaledTime() - t0_);
        if (held > maxDuration) return;
        Gesture g;
        g.state = GestureState::Ended;
        g.position = e.position;
        g.startPosition = start_;
        g.elapsed = held;
        g.pointerId = id_;
        // A second tap soon after the first, at the same place, is a double tap (once: a third
        // tap starts over).
        const double now = Time::unscaledTime();
        // A negative lastTapTime_ means no tap to pair with. With a doubleTapTime of 0.3, taps at
        // 1.0, 1.2 and 1.4 seconds make the second a double tap, while the third counts as a new
        // first one.
        if (lastTapTime_ >= 0 && now - lastTapTime_ <= doubleTapTime && (e.position - lastTapPos_).Length() <= moveTolerance) {
            g.tapCount = 2;
            lastTapTime_ = -1;
        } else {
            lastTapTime_ = now;
            lastTapPos_ = e.position;
        }
        // A single tap is reported at once, not held back to see whether another follows, so
        // listeners receive it before the double tap.
        onGesture.Invoke(g);
    }
}

// ---- long press

void LongPressRecognizer::OnRawPointer(const RawPointerEvent& e) {
    using P = RawPointerEvent::Phase;
    if (e.button != 0) return;
    if (e.phase == P::Down) {
        if (tracking_ || (ignoreUI && e.overUI)) {
            tracking_ = recognised_ = false;
            return;
        }
        tracking_ = true;
        recognised_ = false;
        id_ = e.pointerId;
        start_ = last_ = e.position;
        t0_ = Time::unscaledTime();
        return;
    }
    if (!tracking_ || e.pointerId != id_) return;
    last_ = e.position;
    // Movement ends the press even after recognition; the listener then receives Failed, unless
    // this event is the release itself.
    bool moved = (e.position - start_).Length() > moveTolerance;
    if (e.phase == P::Up || e.phase == P::Cancel || moved) {
        // An end is sent only when Started was sent before it; a press released too early passes
        // silently.
        if (recognised_) {
            Gesture g;
            g.state = e.phase == P::Up ? GestureState::Ended : GestureState::Failed;
            g.position = e.position;
            g.startPosition = start_;
            g.elapsed = static_cast<float>(Time::unscaledTime() - t0_);
            g.pointerId = id_;
            onGesture.Invoke(g);
        }
        tracking_ = recognised_ = false;
    }
}

// A finger held still sends no events, so the elapsed time has to be checked each frame.
void LongPressRecognizer::Update(float) {
    if (!tracking_ || recognised_) return;
    float held = static_cast<float>(Time::unscaledTime() - t0_);
    // The small margin absorbs rounding: with a duration of 0.5, a hold of 0.49995 already counts.
    if (held + 1e-4f < duration) return;
    recognised_ = true;
    Gesture g;
    g.state = GestureState::Started;
    g.position = start_;  // the press position
    g.startPosition = start_;
    g.elapsed = held;
    g.pointerId = id_;
    onGesture.Invoke(g);
}

// ---- drag

void DragRecognizer::OnRawPointer(const RawPointerEvent& e) {
    using P = RawPointerEvent::Phase;
    if (e.button != 0) return;
    if (e.phase == P::Down) {
        // Unlike a tap, a drag survives a second finger: the new press is ignored and the first
        // pointer stays in charge.
        if (tracking_ || (ignoreUI && e.overUI)) return;
        tracking_ = true;
        dragging_ = false;
        id_ = e.pointerId;
        start_ = last_ = e.position;
        return;
    }
    if (!tracking_ || e.pointerId != id_) return;
    Gesture g;
    g.position = e.position;
    g.startPosition = start_;
    g.delta = e.position - last_;
    g.pointerId = id_;
    if (e.phase == P::Move) {
        if (!dragging_ && (e.position - start_).Length() >= threshold) {
            dragging_ = true;
            g.state = GestureState::Started;
            // The first delta covers the whole way from the press, so the deltas add up to the
            // full movement. With a threshold of 10 and moves to 6 and then 12, the second sends
            // Started with a delta of 12.
            g.delta = e.position - start_;
            onGesture.Invoke(g);
        } else if (dragging_) {
            g.state = GestureState::InProgress;
            onGesture.Invoke(g);
        }
    } else {
        if (dragging_) {
            g.state = e.phase == P::Up ? GestureState::Ended : GestureState::Failed;
            onGesture.Invoke(g);
        }
        tracking_ = dragging_ = false;
    }
    last_ = e.position;
}

// ---- pan and zoom

Camera* PanZoomCamera::Cam() {
    // Looked up on each call: the assigned camera first, then one on the same object, then the
    // main one. It may be null, so callers check.
    if (camera) return camera;
    if (auto* c = GetComponent<Camera>()) return c;
    return Camera::main();
}

void PanZoomCamera::Cancel() {
    touches_.clear();
    dragging_ = pinching_ = false;
    velocity_ = {0, 0};
    EventSystem::Get().SetGrabbing(false);
}

// A factor below 1 zooms in, because a smaller orthographic size shows less of the world. The
// centre of the view stays fixed, and any glide stops.
void PanZoomCamera::ZoomBy(float factor) {
    Camera* cam = Cam();
    if (!cam || factor <= 0) return;
    velocity_ = {0, 0};
    ZoomAt(cam->pixelSize() * 0.5f, cam->orthographicSize * factor);
}

void PanZoomCamera::PanBy(Vec2 fractionOfView) {
    Camera* cam = Cam();
    if (!cam) return;
    velocity_ = {0, 0};
    const Vec2 px = cam->pixelSize();
    const float halfH = cam->orthographicSize;
    // Half the width follows from the pixel aspect: a half height of 90 at 1600 by 900 gives 160,
    // so a fraction of 0.5 pans 160 units. A view without height is treated as square.
    const float halfW = px.y > 0 ? halfH * px.x / px.y : halfH;
    Vec3 p = cam->node()->position();
    cam->node()->SetPosition({p.x + fractionOfView.x * 2 * halfW, p.y + fractionOfView.y * 2 * halfH, p.z});
    Clamp();
}

void PanZoomCamera::Clamp() {
    Camera* cam = Cam();
    if (!cam) return;
    // Needs minSize no greater than maxSize, as std::clamp is undefined otherwise.
    cam->orthographicSize = std::clamp(cam->orthographicSize, minSize, maxSize);
    if (keepContentInView && content.width > 0 && content.height > 0) {
        const Vec2 px = cam->pixelSize();
        const float halfH = cam->orthographicSize;
        const float halfW = px.y > 0 ? halfH * px.x / px.y : halfH;
        const float room = edgeRoom * halfH;
        // Smaller than the view, the content stays whole in view. Larger, it may leave empty
        // space at an edge, as much as it is larger and at most `room`, so the limits move
        // smoothly as the zoom passes the content's size.
        auto range = [room](float a, float b, float half, float c) {
            // For content from 0 to 100 with room 10: a half view of 30 leaves an excess of 40 and
            // allows 20 to 80; a half view of 48 has an excess of 4 and allows 44 to 56. At a half
            // view of 60 the content is smaller, and the limits swap to 40 and 60.
            const float excess = (b - a) - 2 * half;
            if (excess < 0) return std::clamp(c, b - half, a + half);
            const float m = std::min(room, excess);
            return std::clamp(c, a + half - m, b - half + m);
        };
        // The band between the insets: its half height and the offset of its centre.
        const float perPixel = px.y > 0 ? 2 * halfH / px.y : 0;
        const float bandHalf = std::max(1.f, halfH - (insetTop + insetBottom) * perPixel * 0.5f);
        // A top inset moves the band's centre down: 100 pixels at 0.2 units each give -10. The
        // shift is added before clamping and taken off afterwards, so the band's centre is limited
        // and not the camera's.
        const float bandShift = (insetBottom - insetTop) * perPixel * 0.5f;
        Vec3 p = cam->node()->position();
        p.x = range(content.xMin(), content.xMax(), halfW, p.x);
        p.y = range(content.yMin(), content.yMax(), bandHalf, p.y + bandShift) - bandShift;
        cam->node()->SetPosition(p);
    } else if (clampToBounds && bounds.width > 0 && bounds.height > 0) {
        Vec3 p = cam->node()->position();
        // These bounds limit the camera's centre, so the view itself can reach beyond them.
        p.x = std::clamp(p.x, bounds.xMin(), bounds.xMax());
        p.y = std::clamp(p.y, bounds.yMin(), bounds.yMax());
        cam->node()->SetPosition(p);
    }
}

void PanZoomCamera::ZoomAt(Vec2 screen, float newSize) {
    Camera* cam = Cam();
    if (!cam) return;
    // Keeps the world point under the given screen position in place: if it reads x = 10 before
    // the size change and 14 after, the camera moves by -4. Clamp may shift it again at the edges.
    Vec2 before = cam->ScreenToWorldPoint(screen);
    cam->orthographicSize = std::clamp(newSize, minSize, maxSize);
    Vec2 after = cam->ScreenToWorldPoint(screen);
    Vec3 p = cam->node()->position();
    cam->node()->SetPosition({p.x + before.x - after.x, p.y + before.y - after.y, p.z});
    Clamp();
}

void PanZoomCamera::OnRawPointer(const RawPointerEvent& e) {
    using P = RawPointerEvent::Phase;
    Camera* cam = Cam();
    if (!cam) return;
    if (e.phase == P::Down) {
        // A press on the UI is never stored, so its later moves and release find no entry and are
        // ignored.
        if (ignoreUI && e.overUI) return;
        // Two mouse buttons at once are still one pointer, not a pinch.
        if (e.pointerId < 0 && !touches_.empty() && touches_.begin()->first < 0) return;
        touches_[e.pointerId] = e.position;
        velocity_ = {0, 0};
        if (touches_.size() == 1) {
            start_ = last_ = e.position;
            dragging_ = false;
            pendingMove_ = {0, 0};
            lastMoveTime_ = Time::unscaledTime();
        } else if (touches_.size() == 2) {
            auto it = touches_.begin();
            Vec2 a = it->second, b = std::next(it)->second;
            // At least 1, so fingers that start almost together can't give a zero distance.
            pinchStartDist_ = std::max(1.f, (a - b).Length());
            pinchStartSize_ = cam->orthographicSize;
            // During a pinch last_ holds the midpoint of two pointers, not the position of one.
            last_ = (a + b) * 0.5f;
            pinching_ = true;
            dragging_ = false;
        }
        return;
    }
    auto it = touches_.find(e.pointerId);
    if (it == touches_.end()) return;
    if (e.phase == P::Move) {
        it->second = e.position;
        if (touches_.size() >= 2) {
            auto i0 = touches_.begin();
            Vec2 a = i0->second, b = std::next(i0)->second;
            Vec2 mid = (a + b) * 0.5f;
            float d = std::max(1.f, (a - b).Length());
            // Pan with the midpoint, then zoom about it.
            Vec2 w0 = cam->ScreenToWorldPoint(last_), w1 = cam->ScreenToWorldPoint(mid);
            Vec3 p = cam->node()->position();
            cam->node()->SetPosition({p.x + w0.x - w1.x, p.y + w0.y - w1.y, p.z});
            // Computed from the size at the start of the pinch, so errors don't build up:
            // spreading the fingers from 100 to 200 pixels halves the size.
            ZoomAt(mid, pinchStartSize_ * pinchStartDist_ / d);
            last_ = mid;
            return;
        }
        if (!dragging_ && (e.position - start_).Length() >= panThreshold) {
            dragging_ = true;
            if (e.pointerId < 0) EventSystem::Get().SetGrabbing(true);
        }
        if (dragging_) {
            // last_ also follows moves below the threshold, so the camera starts from the latest
            // position and doesn't jump by the threshold distance.
            Vec2 w0 = cam->ScreenToWorldPoint(last_), w1 = cam->ScreenToWorldPoint(e.position);
            Vec3 p = cam->node()->position();
            Vec2 move{w0.x - w1.x, w0.y - w1.y};
            cam->node()->SetPosition({p.x + move.x, p.y + move.y, p.z});
            // Several moves can arrive with the same time stamp. They are summed until the clock
            // advances, which avoids dividing by zero.
            pendingMove_ += move;
            const double now = Time::unscaledTime();
            if (now > lastMoveTime_) {
                const Vec2 v = pendingMove_ / static_cast<float>(now - lastMoveTime_);
                // The first sample is taken as it is and later ones are averaged in by half: 100
                // followed by 200 gives 150.
                velocity_ = (velocity_.x == 0 && velocity_.y == 0) ? v : Vec2::Lerp(velocity_, v, 0.5f);
                pendingMove_ = {0, 0};
                lastMoveTime_ = now;
            }
            Clamp();
        }
        last_ = e.position;
        return;
    }
    // Up or cancel.
    touches_.erase(it);
    if (touches_.empty()) {
        // A fling only when the finger was still moving as it lifted.
        constexpr double kFlingWindow = 0.1;
        if (!dragging_ || !inertia || Time::unscaledTime() - lastMoveTime_ > kFlingWindow)
            velocity_ = {0, 0};
        dragging_ = pinching_ = false;
        EventSystem::Get().SetGrabbing(false);
    } else if (touches_.size() == 1) {
        // Back to one finger: continue as a pan from where it is.
        pinching_ = false;
        // The remaining finger pans at once, without a new threshold, and resetting last_ to its
        // position prevents a jump from the old midpoint.
        dragging_ = true;
        last_ = start_ = touches_.begin()->second;
        velocity_ = {0, 0};
    }
}

void PanZoomCamera::OnRawWheel(Vec2 pos, float delta) {
    Camera* cam = Cam();
    if (!cam || delta == 0) return;
    // Each wheel unit multiplies the size, so equal steps feel alike at any zoom and undo each
    // other. With a step of 0.1, a delta of 2 gives 0.81 and -1 gives about 1.11. The step must
    // stay below 1.
    ZoomAt(pos, cam->orthographicSize * std::pow(1.f - wheelZoomStep, delta));
}

void PanZoomCamera::Update(float) {
    if (dragging_ || pinching_ || (velocity_.x == 0 && velocity_.y == 0)) return;
    Camera* cam = Cam();
    if (!cam) return;
    Idle::KeepAwake();  // the fling glides on
    float dt = Time::unscaledDeltaTime();
    Vec3 p = cam->node()->position();
    cam->node()->SetPosition({p.x + velocity_.x * dt, p.y + velocity_.y * dt, p.z});
    // The exponent makes the slowdown independent of frame rate: after one second 2% of the speed
    // is left, whether in two frames or sixty.
    velocity_ *= std::pow(0.02f, dt);
    // Exponential decay never reaches zero by itself, so a slow glide is cut off here; otherwise
    // Update would go on keeping the program awake.
    if (velocity_.Length() < 5) velocity_ = {0, 0};
    Clamp();
}

}  // namespace Quorvel::Engine
