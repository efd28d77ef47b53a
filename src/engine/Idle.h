#pragma once
// When the window loop may sleep. A window's loop draws a frame, then waits on the event queue
// until the next event or the earliest wake-up asked for, as long as nothing moves: no tween, no
// routine waiting for a frame, no pressed pointer, no pending load and no component asking to stay
// awake. Anything that animates in Update, or polls work that is not done, says so every frame:
//
//   void Spinner::Update(float dt) { Idle::KeepAwake(); ... }      // moves every frame
//   void Carousel::Update(float dt) { acc += dt; ... Idle::WakeIn(5 - acc); }  // a timer
//
// dt after a sleep is the whole time slept, so per-frame accumulation keeps its times. Headless
// runs step their frames themselves and never sleep.
namespace Quorvel::Engine::Idle {

// The next frame follows at once (something moves this frame).
void KeepAwake();
// A frame no later than `seconds` of unscaled time from now.
void WakeIn(double seconds);

// Frame loop side.
struct Request {
    bool awake = false;
    double wakeAt = -1;  // unscaled time; < 0: none
};
// What was asked since the last Take, then forgets it.
Request Take();

}  // namespace Quorvel::Engine::Idle
