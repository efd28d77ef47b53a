#pragma once
// One game per data directory. The first start holds an flock(2) on "quorvel.lock" in it for as
// long as it runs and listens on the Unix socket "quorvel.sock" beside it; a second start on the
// same directory finds the lock taken, asks the first to raise its window over the socket and ends.
// Only a peer of the same user is answered.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/services/DataLayout.h"
#include "engine/services/ServicePoll.h"

namespace Quorvel::Engine {

class InstanceLock : public Pollable {
public:
    enum class State { Held, Busy, Failed };
    static constexpr const char* RaiseMessage = "raise\n";
    static constexpr const char* RaiseAnswer = "ok\n";

    // Takes the lock (the directory and the lock file are created when missing). Nothing when the
    // lock is held by another process (`state` Busy) or cannot be taken at all (Failed, `error`
    // says why).
    static std::unique_ptr<InstanceLock> Acquire(const DataLayout& layout, State* state, std::string* error = nullptr);
    // Stops listening, removes the socket and releases the lock.
    ~InstanceLock() override;

    // Listens for second starts; `onRaise` runs on the main thread, in the poll list. A message
    // also wakes the frame loop (an SDL user event), which may be waiting for input.
    bool Listen(std::function<void()> onRaise, std::string* error = nullptr);
    // Ends the listener (the socket goes); the lock stays until destruction.
    void StopListening();
    void Poll() override;

    // A second start: asks the game holding the lock to raise its window. True once it answered.
    static bool AskToRaise(const DataLayout& layout, std::chrono::milliseconds timeout = std::chrono::seconds(3),
                           std::string* error = nullptr);

private:
    InstanceLock(const DataLayout& layout, int fd) : layout_(layout), lockFd_(fd) {}
    void Serve();

    DataLayout layout_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int wakeFd_[2] = {-1, -1};
    std::function<void()> onRaise_;
    std::atomic<int> raises_{0};
    std::thread listener_;
};

}  // namespace Quorvel::Engine
