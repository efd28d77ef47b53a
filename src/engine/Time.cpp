/*
 * Holds the clock in plain globals that Advance rewrites together, so readers between two calls
 * see the same step and totals.
 */
#include "engine/Time.h"

#include <algorithm>

namespace Quorvel::Engine::Time {
namespace {
float g_dt = 0, g_udt = 0, g_scale = 1;
double g_time = 0, g_utime = 0;
std::uint64_t g_frames = 0;
}  // namespace

float deltaTime() { return g_dt; }
float unscaledDeltaTime() { return g_udt; }
double time() { return g_time; }
double unscaledTime() { return g_utime; }
float timeScale() { return g_scale; }
void SetTimeScale(float s) { g_scale = std::max(0.f, s); }
std::uint64_t frameCount() { return g_frames; }

void Advance(float dt, float maxDelta) {
    dt = std::clamp(dt, 0.f, std::max(0.f, maxDelta));
    g_udt = dt;
    // Scaling comes after the clamp: a stall of 1 s under the default cap at scale 2 gives 1/3 s
    // unscaled and 2/3 s scaled.
    g_dt = dt * g_scale;
    g_utime += g_udt;
    g_time += g_dt;
    ++g_frames;
}

void Reset() {
    g_dt = g_udt = 0;
    g_scale = 1;
    g_time = g_utime = 0;
    g_frames = 0;
}

}  // namespace Quorvel::Engine::Time
