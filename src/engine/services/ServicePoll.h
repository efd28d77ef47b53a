#pragma once
// Every service that delivers results on the main thread has a Poll(). The frame loop calls
// PollServices() once per frame, which polls every live service; a program without an App (a test,
// a tool) calls it itself, or uses PumpUntilDone.
#include <chrono>
#include <functional>

namespace Quorvel::Engine {

class Pollable {
public:
    Pollable();
    Pollable(const Pollable&) = delete;
    Pollable& operator=(const Pollable&) = delete;
    virtual ~Pollable();
    // Delivers finished work on the calling (main) thread.
    virtual void Poll() = 0;
};

// Polls every live Pollable, in creation order. Services created or destroyed by a callback during
// the pass are handled safely (new ones are polled from the next pass on).
void PollServices();

// Polls the services until `done()` is true or `timeout` has passed; sleeps a little between passes.
// Returns done(). For tests and tools; the game waits through its frame loop instead.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

template <typename Operation>
bool PumpUntilDone(const Operation& op, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return PumpUntil([&op] { return op.IsDone(); }, timeout);
}

}  // namespace Quorvel::Engine
