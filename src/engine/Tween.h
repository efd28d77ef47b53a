#pragma once
// Tweens on the one clock: position, scale, alpha, fill amount, camera size, or any float.
//
//   Tweens::Scale(container, 1.f, 0.2f).SetEase(Ease::InOutCubic).SetId("Show" + id)
//       .OnComplete([] { ... });
//   Tweens::Cancel("Show" + id);           // stops without completing
//   co_await Tweens::LocalMoveX(n, 0, 0.3f);  // inside a Coroutine
//
// A tween bound to a node stops quietly when that node is destroyed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

namespace Quorvel::Engine {

class Graphic;
class ImageView;
class Shape;
class Camera;
class CanvasGroup;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack, Default = OutQuad };
float Evaluate(Ease e, float t);

class TweenCore;

// Handle to a running tween (copyable; empty after the tween ended and was released).
class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<TweenCore> c) : core_(std::move(c)) {}
    Tween& SetEase(Ease e);
    Tween& SetId(std::string id);
    Tween& SetDelay(float seconds);
    Tween& SetUnscaled(bool unscaled = true);
    Tween& SetLoops(int loops);  // -1 forever; each loop restarts from the start value
    Tween& OnComplete(std::function<void()> fn);
    Tween& OnUpdate(std::function<void(float)> fn);
    // Ends the tween without its completion callback.
    void Kill();
    // Jumps to the end and runs the completion callback.
    void Complete();
    bool IsPlaying() const;
    // Awaitable: done once it completed or was killed.
    bool IsDone() const;
    void OnDone(std::function<void()> fn);
    const std::string& id() const;
    explicit operator bool() const { return static_cast<bool>(core_); }

private:
    std::shared_ptr<TweenCore> core_;
};

namespace Tweens {
// A float from `from` to `to`; `apply` receives the value each frame.
Tween Value(float from, float to, float duration, std::function<void(float)> apply, Object* target = nullptr);
Tween Scale(Node* n, float to, float duration);
Tween Scale(Node* n, Vec3 to, float duration);
Tween LocalMove(Node* n, Vec3 to, float duration);
Tween LocalMoveX(Node* n, float x, float duration);
Tween LocalMoveY(Node* n, float y, float duration);
Tween AnchorPos(Node* n, Vec2 to, float duration);
Tween Rotate(Node* n, float degrees, float duration);
Tween Alpha(Graphic* g, float to, float duration);
Tween Alpha(CanvasGroup* g, float to, float duration);
Tween Color(Graphic* g, Quorvel::Engine::Color to, float duration);
Tween Fill(ImageView* img, float to, float duration);
Tween Fill(Shape* s, float to, float duration);
Tween OrthoSize(Camera* cam, float to, float duration);
// Runs steps one after another; the returned handle spans the whole sequence.
Tween Sequence(std::vector<std::function<Tween()>> steps);
Tween Delay(float seconds, std::function<void()> fn, Object* target = nullptr);

// Stops every tween with that id without completing it. Returns how many.
int Cancel(const std::string& id);
// Stops every tween bound to that object.
int CancelTarget(const Object* target);
bool IsTweening(const std::string& id);
int Count();
void Tick();   // frame loop: advances every tween by this frame's time
void Clear();  // drops everything (App shutdown, tests)
}  // namespace Tweens

}  // namespace Quorvel::Engine
