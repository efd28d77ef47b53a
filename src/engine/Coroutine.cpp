/*
 * Runs coroutines in step with the frame loop. Each started routine's frame is owned by an entry
 * in one list of roots, while the handles it suspends with sit in four waiting lists, paired with
 * tokens that tell whether the frame still exists and whether its root was stopped. Tick walks
 * those lists and resumes what is due. Stopping only sets a flag on the root; Sweep destroys
 * stopped and finished frames once no routine is being resumed. The state is one static Scheduler
 * without a lock, so all calls belong on one thread.
 */
#include "engine/Coroutine.h"

#include <list>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Time.h"

namespace Quorvel::Engine {

double NowForWaits(bool realtime) { return realtime ? Time::unscaledTime() : Time::time(); }

namespace {
// The handle does not own its frame. The promise holds the only strong reference behind alive, so
// the token expires with the frame and a leftover entry is skipped instead of resumed.
struct Waiting {
    std::coroutine_handle<> h;
    std::weak_ptr<void> alive;
    std::shared_ptr<detail::RootState> root;
    double at = 0;
    bool realtime = false;
    std::function<bool()> pred;
};
struct RootEntry {
    CoroutineId id;
    Component* owner;
    Coroutine co;
    std::shared_ptr<detail::RootState> root;
};
struct Scheduler {
    std::vector<Waiting> ready, nextFrame, timed, until;
    std::list<RootEntry> roots;
    CoroutineId nextId = 1;
    int resumeDepth = 0;
    bool sweepPending = false;
};
Scheduler& S() {
    static Scheduler s;
    return s;
}

bool Resumable(const Waiting& w) { return !w.alive.expired() && w.root && !w.root->stopped; }

// A frame on the call stack cannot be destroyed, so with resumeDepth above zero this returns at
// once; the Sweep that ends the outermost Start or Tick collects the entry.
void Sweep() {
    auto& s = S();
    if (s.resumeDepth > 0) {
        s.sweepPending = true;
        return;
    }
    s.sweepPending = false;
    for (auto it = s.roots.begin(); it != s.roots.end();) {
        if (it->root->stopped || it->co.done()) {
            // Only a routine that ended by itself reports its exception. One thrown in a nested
            // routine gets here too if its parent lets it through, because ChildAwaiter rethrows
            // it there.
            if (!it->root->stopped && it->co.done()) {
                if (auto ex = it->co.handle().promise().exception) {
                    try {
                        std::rethrow_exception(ex);
                    } catch (const std::exception& e) {
                        LogError(std::string("[Coroutine] routine ended by an exception: ") + e.what());
                    } catch (...) {
                        LogError("[Coroutine] routine ended by an unknown exception");
                    }
                }
            }
            it->root->stopped = true;
            // Move the entry out first: destroying frames may start or stop other routines.
            RootEntry dead = std::move(*it);
            it = s.roots.erase(it);
            dead.co.Reset();
        } else {
            ++it;
        }
    }
}

void ResumeOne(Waiting& w) {
    if (!Resumable(w)) return;
    auto& s = S();
    ++s.resumeDepth;
    w.h.resume();
    --s.resumeDepth;
}
}  // namespace

namespace detail {
void QueueReady(std::coroutine_handle<> h, std::weak_ptr<void> alive, std::shared_ptr<RootState> root) {
    S().ready.push_back({h, std::move(alive), std::move(root), 0, false, {}});
}
void QueueNextFrame(std::coroutine_handle<> h, std::weak_ptr<void> alive, std::shared_ptr<RootState> root) {
    S().nextFrame.push_back({h, std::move(alive), std::move(root), 0, false, {}});
}
void QueueAt(double at, bool realtime, std::coroutine_handle<> h, std::weak_ptr<void> alive,
             std::shared_ptr<RootState> root) {
    Waiting w{h, std::move(alive), std::move(root), 0, false, {}};
    w.at = at;
    w.realtime = realtime;
    S().timed.push_back(std::move(w));
}
void QueueUntil(std::function<bool()> pred, std::coroutine_handle<> h, std::weak_ptr<void> alive,
                std::shared_ptr<RootState> root) {
    Waiting w{h, std::move(alive), std::move(root), 0, false, {}};
    w.pred = std::move(pred);
    S().until.push_back(std::move(w));
}
}  // namespace detail

namespace Coroutines {

CoroutineId Start(Component* owner, Coroutine co) {
    // Ids start at 1, which leaves 0 free to mean that nothing is running.
    if (!co.valid() || co.done()) return 0;
    auto& s = S();
    auto root = co.handle().promise().root;
    CoroutineId id = s.nextId++;
    s.roots.push_back({id, owner, std::move(co), root});
    auto h = s.roots.back().co.handle();
    ++s.resumeDepth;
    h.resume();
    --s.resumeDepth;
    // Read before Sweep, which may destroy the frame behind h.
    bool finished = h.done();
    Sweep();
    return finished ? 0 : id;
}

void Stop(CoroutineId id) {
    // A routine that stops itself runs on to its next suspension; its frame goes afterwards.
    for (auto& r : S().roots)
        if (r.id == id) r.root->stopped = true;
    Sweep();
}

void StopAll(Component* owner) {
    // Routines without an owner are not a group: a null owner stops none of them.
    if (!owner) return;
    bool any = false;
    for (auto& r : S().roots)
        if (r.owner == owner) {
            r.root->stopped = true;
            any = true;
        }
    if (any) Sweep();
}

bool IsRunning(CoroutineId id) {
    for (auto& r : S().roots)
        if (r.id == id) return !r.root->stopped && !r.co.done();
    return false;
}

void Tick() {
    auto& s = S();
    // Lists are moved out before resuming: resumed routines queue themselves again.
    auto frame = std::move(s.nextFrame);
    s.nextFrame.clear();
    for (auto& w : frame) ResumeOne(w);

    // Taken only after the next-frame waits ran, so a timed wait they have just queued is already
    // checked in this Tick.
    auto timed = std::move(s.timed);
    s.timed.clear();
    for (auto& w : timed) {
        if (!Resumable(w)) continue;
        // The tolerance absorbs rounding: a wait of 0.5 begun at 2.0 has at = 2.5 and still wakes
        // if the clock reads a hair less.
        if (NowForWaits(w.realtime) + 1e-9 >= w.at) ResumeOne(w);
        else s.timed.push_back(std::move(w));
    }

    auto until = std::move(s.until);
    s.until.clear();
    for (auto& w : until) {
        if (!Resumable(w)) continue;
        if (w.pred()) ResumeOne(w);
        else s.until.push_back(std::move(w));
    }

    // Completions that arrived (from pollers, or from routines resumed above). Bounded so that a
    // pathological chain cannot stall the frame.
    for (int round = 0; round < 64 && !s.ready.empty(); ++round) {
        // What is left after the last round stays in s.ready for the next Tick, and NeedsNextFrame
        // reports it.
        auto ready = std::move(s.ready);
        s.ready.clear();
        for (auto& w : ready) ResumeOne(w);
    }
    Sweep();
}

std::size_t Count() {
    std::size_t n = 0;
    for (auto& r : S().roots) n += !r.root->stopped && !r.co.done();
    return n;
}

bool NeedsNextFrame() {
    auto& s = S();
    auto live = [](const std::vector<Waiting>& ws) {
        for (auto& w : ws)
            if (Resumable(w)) return true;
        return false;
    };
    return live(s.nextFrame) || live(s.until) || live(s.ready);
}

double NextTimedWake() {
    double best = -1;
    const double now = Time::unscaledTime();
    for (auto& w : S().timed) {
        if (!Resumable(w)) continue;
        double at;
        if (w.realtime) {
            at = w.at;
        } else {
            const float scale = Time::timeScale();
            if (scale <= 0) continue;
            // With now 100, game time 10, scale 0.5 and w.at 12, the wait falls due at 100 + 2 /
            // 0.5 = 104.
            at = now + (w.at - Time::time()) / scale;
        }
        if (best < 0 || at < best) best = at;
    }
    return best;
}

void Clear() {
    auto& s = S();
    for (auto& r : s.roots) r.root->stopped = true;
    Sweep();
    s.ready.clear();
    s.nextFrame.clear();
    s.timed.clear();
    s.until.clear();
}

}  // namespace Coroutines
}  // namespace Quorvel::Engine
