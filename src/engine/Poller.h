#pragma once
// Per-frame poll list. Anything that must make progress on the main thread once a frame (the HTTP
// multi handle, finished decode jobs, file reads) registers a function here; the frame loop calls
// every registered function once per frame, before the components' Update. Tests without an App
// call RunPollers() themselves.
#include <cstdint>
#include <functional>

namespace Quorvel::Engine {

using PollerId = std::uint64_t;

// Registers fn; returns an id for RemovePoller. Safe to call from inside a poller (the new one
// runs from the next round on).
PollerId AddPoller(std::function<void()> fn);
// Removes a poller; safe from inside any poller, including itself. Unknown ids are ignored.
void RemovePoller(PollerId id);
// Runs every poller once, in registration order. Main thread only.
void RunPollers();
// Number of registered pollers (for tests and diagnostics).
std::size_t PollerCount();

// RAII registration for members: the poller is removed when the object goes away.
class ScopedPoller {
public:
    ScopedPoller() = default;
    explicit ScopedPoller(std::function<void()> fn) : id_(AddPoller(std::move(fn))) {}
    ScopedPoller(const ScopedPoller&) = delete;
    ScopedPoller& operator=(const ScopedPoller&) = delete;
    ScopedPoller(ScopedPoller&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    ScopedPoller& operator=(ScopedPoller&& o) noexcept {
        if (this != &o) {
            Reset();
            id_ = o.id_;
            o.id_ = 0;
        }
        return *this;
    }
    ~ScopedPoller() { Reset(); }
    void Reset() {
        if (id_) RemovePoller(id_);
        id_ = 0;
    }
    PollerId id() const { return id_; }

private:
    PollerId id_ = 0;
};

}  // namespace Quorvel::Engine
