#pragma once
// C++20 coroutines on the frame loop.
//
//   Coroutine Blink(Image* img) {            // a member of a component, started with
//       for (;;) {                           //   StartCoroutine(Blink(img));
//           img->SetAlpha(0);
//           co_await WaitSeconds{0.3f};
//           img->SetAlpha(1);
//           co_await NextFrame{};
//           co_await request;                // any object with IsDone() and OnDone(cb)
//           co_await tween;                  // a Tween (ends when it completes or is killed)
//           co_await OtherRoutine();         // a nested Coroutine
//       }
//   }
//
// A routine runs synchronously up to its first suspension when started. Routines started through a
// component stop (their frames are destroyed) when the component is destroyed or calls
// StopAllCoroutines. Everything resumes on the main thread, in the coroutine phase of the frame
// (after Update, before tweens and LateUpdate). Do not pass references to temporaries into a
// routine, and do not write coroutine lambdas with captures.
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace Quorvel::Engine {

class Component;
class Coroutine;

using CoroutineId = std::uint64_t;

namespace detail {
// Shared by the frames of one started routine (outer and nested ones).
struct RootState {
    bool stopped = false;
};

// Queues a handle for resumption in the coroutine phase (now, if the phase is running).
void QueueReady(std::coroutine_handle<> h, std::weak_ptr<void> frameAlive, std::shared_ptr<RootState> root);
void QueueNextFrame(std::coroutine_handle<> h, std::weak_ptr<void> frameAlive, std::shared_ptr<RootState> root);
void QueueAt(double time, bool realtime, std::coroutine_handle<> h, std::weak_ptr<void> frameAlive,
             std::shared_ptr<RootState> root);
void QueueUntil(std::function<bool()> pred, std::coroutine_handle<> h, std::weak_ptr<void> frameAlive,
                std::shared_ptr<RootState> root);

struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;
    std::shared_ptr<char> alive = std::make_shared<char>(0);
    std::shared_ptr<RootState> root = std::make_shared<RootState>();
};

template <class T>
concept DoneObject = requires(T& t) {
    { t.IsDone() } -> std::convertible_to<bool>;
    t.OnDone(std::function<void()>{});
};

template <class T>
concept AwaiterLike = requires(T& t) {
    { t.await_ready() } -> std::convertible_to<bool>;
    t.await_resume();
};

template <class P>
struct EngineAwaiter {
    // Gives built-in awaiters access to the frame's tokens.
    static PromiseBase& Of(std::coroutine_handle<P> h) { return h.promise(); }
};

// Awaiting an IsDone/OnDone object held by reference or shared pointer.
template <class Holder>
struct DoneAwaiter {
    Holder obj;  // T& or std::shared_ptr<T>
    auto& Get() {
        if constexpr (requires { *obj; obj.get(); }) return *obj;
        else return obj;
    }
    bool await_ready() { return Get().IsDone(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        PromiseBase& p = h.promise();
        std::weak_ptr<void> alive = p.alive;
        auto root = p.root;
        Get().OnDone([h, alive, root] { QueueReady(h, alive, root); });
    }
    void await_resume() {}
};
}  // namespace detail

class Coroutine {
public:
    struct promise_type : detail::PromiseBase {
        Coroutine get_return_object() {
            return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (auto c = h.promise().continuation) return c;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }

        template <class T>
        decltype(auto) await_transform(T&& t) {
            using U = std::remove_cvref_t<T>;
            if constexpr (std::is_same_v<U, Coroutine>) {
                return std::forward<T>(t).AsChild();
            } else if constexpr (detail::AwaiterLike<U>) {
                return std::forward<T>(t);
            } else if constexpr (requires { t.get(); requires detail::DoneObject<std::remove_cvref_t<decltype(*t)>>; }) {
                return detail::DoneAwaiter<U>{std::forward<T>(t)};  // shared_ptr<DoneObject>
            } else {
                static_assert(detail::DoneObject<U>, "co_await needs an awaiter, a Coroutine or an object with IsDone()/OnDone()");
                if constexpr (std::is_lvalue_reference_v<T>) return detail::DoneAwaiter<U&>{t};
                else return detail::DoneAwaiter<U>{std::move(t)};
            }
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Coroutine() = default;
    Coroutine(Coroutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Coroutine& operator=(Coroutine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;
    ~Coroutine() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    Handle handle() const { return h_; }
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }

    struct ChildAwaiter;
    ChildAwaiter AsChild() &&;

private:
    explicit Coroutine(Handle h) : h_(h) {}
    Handle h_;
};

struct Coroutine::ChildAwaiter {
    Coroutine child;
    bool await_ready() { return child.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) {
        auto& cp = child.handle().promise();
        cp.continuation = parent;
        cp.root = parent.promise().root;
        return child.handle();
    }
    void await_resume() {
        if (child.handle() && child.handle().promise().exception) std::rethrow_exception(child.handle().promise().exception);
    }
};
inline Coroutine::ChildAwaiter Coroutine::AsChild() && { return ChildAwaiter{std::move(*this)}; }

// Built-in waits.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::QueueNextFrame(h, h.promise().alive, h.promise().root);
    }
    void await_resume() const noexcept {}
};

// Scaled game time; resumes on the first frame at or after now + seconds.
struct WaitSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h);
    void await_resume() const noexcept {}
};

// Unscaled time (keeps running while the game's time scale is 0).
struct WaitSecondsRealtime {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h);
    void await_resume() const noexcept {}
};

// Checked once a frame.
struct WaitUntil {
    std::function<bool()> pred;
    bool await_ready() const { return pred(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::QueueUntil(pred, h, h.promise().alive, h.promise().root);
    }
    void await_resume() const noexcept {}
};

// Frame loop side.
namespace Coroutines {
// Starts a routine owned by `owner` (nullptr: owned by nobody, runs until it ends). Runs it up to its
// first suspension before returning. Returns 0 when the routine already finished.
CoroutineId Start(Component* owner, Coroutine co);
void Stop(CoroutineId id);
void StopAll(Component* owner);
bool IsRunning(CoroutineId id);
// The coroutine phase of a frame: resumes what is due. Called by the App.
void Tick();
// Number of routines alive (started and not finished).
std::size_t Count();
// For a loop that sleeps when idle: whether some routine waits for the next frame, a condition or a
// completion to resume, and when the earliest timed wait falls due in unscaled time (-1: none;
// scaled waits are converted at the current time scale, and never fall due while it is 0).
bool NeedsNextFrame();
double NextTimedWake();
// Stops every routine (App shutdown, tests).
void Clear();
}  // namespace Coroutines

double NowForWaits(bool realtime);

template <class P>
void WaitSeconds::await_suspend(std::coroutine_handle<P> h) {
    detail::QueueAt(NowForWaits(false) + seconds, false, h, h.promise().alive, h.promise().root);
}
template <class P>
void WaitSecondsRealtime::await_suspend(std::coroutine_handle<P> h) {
    detail::QueueAt(NowForWaits(true) + seconds, true, h, h.promise().alive, h.promise().root);
}

}  // namespace Quorvel::Engine
