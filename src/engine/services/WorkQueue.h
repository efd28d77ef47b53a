#pragma once
// A small pool of worker threads whose results come back to the main thread. Work runs on a worker
// and returns a delivery; Poll() runs the finished deliveries on the calling (main) thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Quorvel::Engine {

class WorkQueue {
public:
    using Delivery = std::function<void()>;
    using Work = std::function<Delivery()>;

    WorkQueue(std::string name, int threads);
    // Waits for the work that is running; work not started and deliveries not yet polled are
    // dropped.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void Submit(Work work);
    // Runs every delivery that is ready; returns how many ran.
    size_t Poll();
    // Work submitted whose delivery has not run yet.
    size_t Outstanding() const;

private:
    void Run();

    std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Work> work_;
    std::deque<Delivery> ready_;
    size_t outstanding_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace Quorvel::Engine
