#pragma once
// Every service that delivers results on the main thread has a Poll(), registered in the engine's
// per-frame poll list (engine/Poller.h) for as long as the service lives. The App's frame loop runs
// that list once a frame; a program without an App (a test, a tool) calls PollServices() itself, or
// waits with PumpUntil / PumpUntilDone.
#include <chrono>
#include <functional>

#include "engine/Poller.h"

namespace Quorvel::Engine {

class Pollable {
public:
    Pollable() : poller_([this] { Poll(); }) {}
    Pollable(const Pollable&) = delete;
    Pollable& operator=(const Pollable&) = delete;
    virtual ~Pollable() = default;
    // Delivers finished work on the calling (main) thread.
    virtual void Poll() = 0;

private:
    ScopedPoller poller_;
};

// One round of the poll list (every live service, in creation order).
inline void PollServices() {
    RunPollers();
}

// Polls until `done()` is true or `timeout` has passed, sleeping a little between rounds. Returns
// done(). For tests and tools; the game waits through its frame loop instead.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

template <typename Operation>
bool PumpUntilDone(const Operation& op,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return PumpUntil([&op] { return op.IsDone(); }, timeout);
}

}  // namespace Quorvel::Engine
