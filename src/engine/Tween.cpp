/*
 * Animates values by stepping shared TweenCore records kept in one list, while Tween handles point
 * at the same records. A factory fills a record and adds it; the chained setters then change it in
 * place, before Tick first steps it. For a plain tween, Step waits out the delay, reads the start
 * value, applies eased progress and ends through Finish, which Kill, Complete and the cancel
 * functions also use. A finished record stays in the list until Tick removes it, so lookups skip
 * finished ones.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace Quorvel::Engine {

// Progress is clamped to 0..1 but the result may leave that range: OutBack at t = 0.5 gives 1 -
// 0.338 + 0.425 = 1.088 before it settles at 1. Ease::Default has the value of OutQuad, so it
// needs no case of its own.
float Evaluate(Ease e, float t) {
    t = Clamp01(t);
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
        }
    }
    return t;
}

class TweenCore {
public:
    std::string id;
    float duration = 0, delay = 0, elapsed = 0;
    Ease ease = Ease::Default;
    bool unscaled = false;
    int loops = 1;
    // Tells a tween without a target from one whose target died; an unset weak_ptr reads as
    // expired in both cases.
    bool bound = false;
    // Compared by address in CancelTarget and never dereferenced, so it may outlive the object.
    const Object* targetPtr = nullptr;
    std::weak_ptr<void> target;
    std::function<void()> begin;           // captures start values on the first step
    std::function<void(float)> apply;      // eased 0..1
    std::function<void()> onComplete;
    std::function<void(float)> onUpdate;
    // Waiters that run however Finish is reached, after onComplete on completion and alone on a
    // kill.
    std::vector<std::function<void()>> onDone;
    bool started = false, finished = false, killed = false;
    // Sequences drive children instead of an apply function.
    std::vector<std::function<Tween()>> steps;
    std::size_t stepIndex = 0;
    Tween current;

    bool TargetGone() const { return bound && target.expired(); }
    // The flag is set before any callback runs, so a callback that kills or completes this same
    // tween returns at the guard instead of ending it twice.
    void Finish(bool complete) {
        if (finished) return;
        finished = true;
        killed = !complete;
        if (current) current.Kill();
        // Moving the callbacks out frees their captures once they have run, even if a callback
        // holds a handle to this very tween.
        auto cb = std::move(onComplete);
        auto done = std::move(onDone);
        if (complete && cb) cb();
        for (auto& d : done) d();
    }
};

namespace {
std::vector<std::shared_ptr<TweenCore>>& List() {
    static std::vector<std::shared_ptr<TweenCore>> v;
    return v;
}
Tween Add(std::shared_ptr<TweenCore> c) {
    List().push_back(c);
    return Tween(c);
}
std::shared_ptr<TweenCore> Make(float duration, Object* target) {
    auto c = std::make_shared<TweenCore>();
    c->duration = std::max(0.f, duration);
    if (target) {
        c->bound = true;
        c->target = target->AliveToken();
        c->targetPtr = target;
    }
    return c;
}
// Steps one tween; returns false when it is over.
bool Step(TweenCore& c, float dt) {
    if (c.finished) return false;
    if (c.TargetGone()) {
        c.Finish(false);
        return false;
    }
    if (!c.steps.empty()) {
        if (!c.started) {
            c.started = true;
            c.stepIndex = 0;
            c.current = c.steps[0]();
        }
        // The children sit in the list themselves and are stepped there; the sequence just watches
        // the current one. A killed child counts as over too, so the next step follows.
        while (c.current && !c.current.IsPlaying()) {
            if (++c.stepIndex >= c.steps.size()) {
                c.Finish(true);
                return false;
            }
            c.current = c.steps[c.stepIndex]();
        }
        return true;
    }
    if (c.delay > 0) {
        c.delay -= dt;
        if (c.delay > 0) return true;
        // Time left over after the delay goes into the animation: a delay of 0.1 with a step of
        // 0.25 starts the tween 0.15 s in.
        dt = -c.delay;
        c.delay = 0;
    }
    if (!c.started) {
        c.started = true;
        if (c.begin) c.begin();
    }
    c.elapsed += dt;
    // A zero duration is complete on its first step, which also avoids dividing by zero.
    float t = c.duration <= 0 ? 1.f : Clamp01(c.elapsed / c.duration);
    if (c.apply) c.apply(Evaluate(c.ease, t));
    if (c.finished) return false;  // the apply callback may have killed it
    // Receives linear progress, not the eased value given to apply.
    if (c.onUpdate) c.onUpdate(t);
    if (t >= 1.f) {
        // A negative count repeats forever. With loops = 3 the counter goes to 2, 1, then 0, which
        // makes three plays; begin is not run again, so each starts from the same value.
        if (c.loops < 0 || --c.loops > 0) {
            c.elapsed = 0;
            return true;
        }
        c.Finish(true);
        return false;
    }
    return true;
}
}  // namespace

// ---- handle

Tween& Tween::SetEase(Ease e) {
    if (core_) core_->ease = e;
    return *this;
}
Tween& Tween::SetId(std::string id) {
    if (core_) core_->id = std::move(id);
    return *this;
}
Tween& Tween::SetDelay(float s) {
    if (core_) core_->delay = s;
    return *this;
}
Tween& Tween::SetUnscaled(bool u) {
    if (core_) core_->unscaled = u;
    return *this;
}
Tween& Tween::SetLoops(int l) {
    if (core_) core_->loops = l == 0 ? 1 : l;
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    if (core_) core_->onComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void(float)> fn) {
    if (core_) core_->onUpdate = std::move(fn);
    return *this;
}
void Tween::Kill() {
    if (core_) core_->Finish(false);
}
void Tween::Complete() {
    if (!core_ || core_->finished) return;
    if (core_->steps.empty()) {
        // A tween completed before its first step has no start value yet, so it is read here
        // before the end value is applied.
        if (!core_->started && core_->begin) core_->begin();
        core_->started = true;
        if (core_->apply && !core_->TargetGone()) core_->apply(1.f);
    } else {
        while (core_->current || core_->stepIndex < core_->steps.size()) {
            if (core_->current) core_->current.Complete();
            if (++core_->stepIndex >= core_->steps.size()) break;
            core_->current = core_->steps[core_->stepIndex]();
        }
    }
    core_->Finish(true);
}
bool Tween::IsPlaying() const { return core_ && !core_->finished; }
bool Tween::IsDone() const { return !core_ || core_->finished; }
// Runs fn at once when the tween is already over or the handle is empty, as no later Finish would
// call it.
void Tween::OnDone(std::function<void()> fn) {
    if (IsDone()) fn();
    else core_->onDone.push_back(std::move(fn));
}
const std::string& Tween::id() const {
    static const std::string empty;
    return core_ ? core_->id : empty;
}

// ---- factories

namespace Tweens {

// The start value is fixed by the caller here, unlike in FromCurrent, so no begin function is
// needed.
Tween Value(float from, float to, float duration, std::function<void(float)> apply, Object* target) {
    auto c = Make(duration, target);
    c->apply = [from, to, apply](float e) { apply(from + (to - from) * e); };
    return Add(c);
}

namespace {
// A tween whose start value is read when it starts (after any delay), like the animation systems
// players know.
template <class V, class Get, class Set>
Tween FromCurrent(Node* target, Object* bind, V to, float duration, Get get, Set set) {
    auto c = Make(duration, bind ? bind : target);
    auto from = std::make_shared<V>();
    // The closures are stored inside the core, so they hold it by raw pointer; a shared_ptr would
    // keep the core alive through itself. The start value is shared because begin writes it and
    // apply reads it.
    TweenCore* raw = c.get();
    c->begin = [raw, from, get] {
        if (!raw->TargetGone()) *from = get();
    };
    c->apply = [raw, from, to, set](float e) {
        if (raw->TargetGone()) return;
        set(*from + (to - *from) * e);
    };
    return Add(c);
}
}  // namespace

Tween Scale(Node* n, float to, float duration) { return Scale(n, Vec3{to, to, to}, duration); }
// A null node gives an empty handle: setters do nothing, OnComplete is never run, and waiting on
// it is done at once.
Tween Scale(Node* n, Vec3 to, float duration) {
    if (!n) return {};
    return FromCurrent<Vec3>(n, nullptr, to, duration, [n] { return n->localScale; }, [n](Vec3 v) { n->localScale = v; });
}
Tween LocalMove(Node* n, Vec3 to, float duration) {
    if (!n) return {};
    return FromCurrent<Vec3>(n, nullptr, to, duration, [n] { return n->localPosition(); }, [n](Vec3 v) { n->SetLocalPosition(v); });
}
// Reads the position again on every step and replaces x alone, so a LocalMoveY on the same node
// can run alongside.
Tween LocalMoveX(Node* n, float x, float duration) {
    if (!n) return {};
    return FromCurrent<float>(n, nullptr, x, duration, [n] { return n->localPosition().x; }, [n](float v) {
        Vec3 p = n->localPosition();
        p.x = v;
        n->SetLocalPosition(p);
    });
}
Tween LocalMoveY(Node* n, float y, float duration) {
    if (!n) return {};
    return FromCurrent<float>(n, nullptr, y, duration, [n] { return n->localPosition().y; }, [n](float v) {
        Vec3 p = n->localPosition();
        p.y = v;
        n->SetLocalPosition(p);
    });
}
Tween AnchorPos(Node* n, Vec2 to, float duration) {
    if (!n) return {};
    return FromCurrent<Vec2>(n, nullptr, to, duration, [n] { return n->anchoredPosition; }, [n](Vec2 v) { n->anchoredPosition = v; });
}
Tween Rotate(Node* n, float deg, float duration) {
    if (!n) return {};
    return FromCurrent<float>(n, nullptr, deg, duration, [n] { return n->localRotation; }, [n](float v) { n->localRotation = v; });
}
Tween Alpha(Graphic* g, float to, float duration) {
    if (!g) return {};
    return FromCurrent<float>(nullptr, g, to, duration, [g] { return g->color.a; }, [g](float v) { g->color.a = v; });
}
Tween Alpha(CanvasGroup* g, float to, float duration) {
    if (!g) return {};
    return FromCurrent<float>(nullptr, g, to, duration, [g] { return g->alpha; }, [g](float v) { g->alpha = v; });
}
// The type needs its full name because this function hides it inside Tweens. Blending goes through
// Color::Lerp rather than the arithmetic in FromCurrent.
Tween Color(Graphic* g, Quorvel::Engine::Color to, float duration) {
    if (!g) return {};
    auto c = Make(duration, g);
    auto from = std::make_shared<Quorvel::Engine::Color>();
    TweenCore* raw = c.get();
    c->begin = [raw, from, g] {
        if (!raw->TargetGone()) *from = g->color;
    };
    c->apply = [raw, from, to, g](float e) {
        if (!raw->TargetGone()) g->color = Quorvel::Engine::Color::Lerp(*from, to, e);
    };
    return Add(c);
}
Tween Fill(ImageView* img, float to, float duration) {
    if (!img) return {};
    return FromCurrent<float>(nullptr, img, to, duration, [img] { return img->fillAmount; }, [img](float v) { img->fillAmount = v; });
}
Tween Fill(Shape* s, float to, float duration) {
    if (!s) return {};
    return FromCurrent<float>(nullptr, s, to, duration, [s] { return s->fillAmount; }, [s](float v) { s->fillAmount = v; });
}
Tween OrthoSize(Camera* cam, float to, float duration) {
    if (!cam) return {};
    return FromCurrent<float>(nullptr, cam, to, duration, [cam] { return cam->orthographicSize; },
                              [cam](float v) { cam->orthographicSize = v; });
}
// Steps are functions, not ready tweens, so a later tween is made when its turn comes and starts
// from the state the earlier ones left.
Tween Sequence(std::vector<std::function<Tween()>> steps) {
    auto c = Make(0, nullptr);
    if (steps.empty()) steps.push_back([] { return Tween(); });
    c->steps = std::move(steps);
    return Add(c);
}
// Uses the tween's own completion slot for fn, so calling OnComplete on the returned handle
// replaces fn.
Tween Delay(float seconds, std::function<void()> fn, Object* target) {
    auto c = Make(seconds, target);
    c->onComplete = std::move(fn);
    return Add(c);
}

int Cancel(const std::string& id) {
    int n = 0;
    // Works on a copy because Finish runs callbacks that may add tweens, and growing the live list
    // would invalidate the loop's iterators.
    auto list = List();
    for (auto& c : list)
        if (!c->finished && c->id == id) {
            c->Finish(false);
            ++n;
        }
    return n;
}
int CancelTarget(const Object* target) {
    int n = 0;
    auto list = List();
    for (auto& c : list)
        if (!c->finished && c->bound && c->targetPtr == target) {
            c->Finish(false);
            ++n;
        }
    return n;
}
bool IsTweening(const std::string& id) {
    for (auto& c : List())
        if (!c->finished && c->id == id) return true;
    return false;
}
int Count() {
    int n = 0;
    for (auto& c : List()) n += !c->finished;
    return n;
}
void Tick() {
    // Tweens added while ticking start on the next frame.
    auto list = List();
    for (auto& c : list) {
        // A callback earlier in this pass may have ended a tween that is still in the copy.
        if (c->finished) continue;
        Step(*c, c->unscaled ? Time::unscaledDeltaTime() : Time::deltaTime());
    }
    // Erases from the live list, not the copy, so tweens added during the pass are kept.
    std::erase_if(List(), [](const std::shared_ptr<TweenCore>& c) { return c->finished; });
}
// Marks the records finished without going through Finish: handles then report done, but neither
// completion callbacks nor waiters run.
void Clear() {
    auto list = std::move(List());
    List().clear();
    for (auto& c : list) c->finished = true;
}
}  // namespace Tweens
}  // namespace Quorvel::Engine
