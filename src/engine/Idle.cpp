#include "engine/Idle.h"

#include <atomic>

#include "engine/Time.h"

namespace Quorvel::Engine::Idle {
namespace {
Request g_request;
// Work handed to a thread may ask from there.
std::atomic<bool> g_awake{false};
}  // namespace

void KeepAwake() { g_awake.store(true, std::memory_order_relaxed); }

void WakeIn(double seconds) {
    double at = Time::unscaledTime() + (seconds > 0 ? seconds : 0);
    if (g_request.wakeAt < 0 || at < g_request.wakeAt) g_request.wakeAt = at;
}

Request Take() {
    Request r = g_request;
    r.awake = g_awake.exchange(false, std::memory_order_relaxed);
    g_request = {};
    return r;
}

}  // namespace Quorvel::Engine::Idle
