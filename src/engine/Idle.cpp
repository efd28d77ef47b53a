#include "engine/Idle.h"

#include "engine/Time.h"

namespace Quorvel::Engine::Idle {
namespace {
Request g_request;
}

void KeepAwake() { g_request.awake = true; }

void WakeIn(double seconds) {
    double at = Time::unscaledTime() + (seconds > 0 ? seconds : 0);
    if (g_request.wakeAt < 0 || at < g_request.wakeAt) g_request.wakeAt = at;
}

Request Take() {
    Request r = g_request;
    g_request = {};
    return r;
}

}  // namespace Quorvel::Engine::Idle
