/*
 * Alternates poll rounds with 1 ms sleeps against a steady-clock deadline, so changes to the wall
 * clock do not alter the wait.
 */
#include "engine/services/ServicePoll.h"

#include <thread>

namespace Quorvel::Engine {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // A zero timeout runs no poll round; done() alone decides.
        if (std::chrono::steady_clock::now() >= end) return done();
        RunPollers();
        if (done()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace Quorvel::Engine
