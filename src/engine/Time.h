#pragma once
// The one clock of the program. The App advances it once a frame (measured in a window, stepped by
// the caller in headless runs); coroutines, tweens and gestures read it.
#include <cstdint>

namespace Quorvel::Engine::Time {

float deltaTime();           // scaled seconds of the current frame
float unscaledDeltaTime();   // seconds of the current frame
double time();               // scaled seconds since start
double unscaledTime();       // seconds since start
float timeScale();
void SetTimeScale(float s);  // 0 freezes scaled time (tweens and WaitSeconds); unscaled keeps going
std::uint64_t frameCount();
// Largest step a single frame may take (a stall or a debugger pause does not jump animations).
constexpr float kMaxDeltaTime = 1.f / 3.f;

// Frame loop side: starts a new frame that lasts dt seconds (clamped to maxDelta). The frame after
// the loop slept on purpose passes the whole time slept: nothing was moving, and timers that
// accumulate the frame time keep their times.
void Advance(float dt, float maxDelta = kMaxDeltaTime);
// Back to zero (tests, a new App).
void Reset();

}  // namespace Quorvel::Engine::Time
