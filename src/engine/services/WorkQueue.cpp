#include "engine/services/WorkQueue.h"

#include <SDL_thread.h>

#include <exception>

#include "engine/Idle.h"
#include "engine/Log.h"

namespace Quorvel::Engine {

WorkQueue::WorkQueue(std::string name, int threads) : name_(std::move(name)) {
    if (threads < 1) threads = 1;
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        work_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkQueue::Submit(Work work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        ++outstanding_;
    }
    wake_.notify_one();
    // Work submitted after this frame's poll: the loop must come back for its delivery instead of
    // sleeping until the next input event.
    Idle::KeepAwake();
}

size_t WorkQueue::Poll() {
    std::deque<Delivery> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(ready_);
    }
    for (auto& delivery : ready) {
        {
            std::lock_guard lock(mutex_);
            --outstanding_;
        }
        if (delivery) delivery();
    }
    // Work still running on the threads: the loop keeps polling until it is delivered.
    if (Outstanding() > 0) Idle::KeepAwake();
    return ready.size();
}

size_t WorkQueue::Outstanding() const {
    std::lock_guard lock(mutex_);
    return outstanding_;
}

void WorkQueue::Run() {
    for (;;) {
        Work work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
            if (stopping_) break;
            work = std::move(work_.front());
            work_.pop_front();
        }
        Delivery delivery;
        try {
            delivery = work();
        } catch (const std::exception& e) {
            LogError("[" + name_ + "] worker task threw: " + e.what());
        } catch (...) {
            LogError("[" + name_ + "] worker task threw an unknown exception");
        }
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(delivery));
    }
    // SDL keeps per-thread data (its error text) that it frees only for its own threads.
    SDL_TLSCleanup();
}

}  // namespace Quorvel::Engine
