#pragma once
// Base of every asynchronous operation of the engine services (HTTP request, file read, image
// decode). Main thread only: workers never touch it; the owning service finishes it from its Poll.
// The coroutine layer awaits any object with IsDone() and OnDone().
#include <functional>
#include <vector>

namespace Quorvel::Engine {

class AsyncOperation {
public:
    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;
    virtual ~AsyncOperation() = default;

    bool IsDone() const { return done_; }
    // Runs `callback` on the main thread when the operation ends: from the service's Poll, or at
    // once when it has already ended. Callbacks run in the order they were added.
    void OnDone(std::function<void()> callback);

protected:
    // Marks the operation done and runs the waiting callbacks. A callback that throws is logged and
    // does not stop the others.
    void Finish();

private:
    bool done_ = false;
    std::vector<std::function<void()>> callbacks_;
};

}  // namespace Quorvel::Engine
