/*
 * Hands file writes from the calling threads to one worker thread. Submit puts a job in queue_;
 * Run takes it out, names it in running_, writes the file with the mutex released and leaves the
 * outcome in results_ until TakeResults fetches it. The queue, running_, results_ and stop_ are
 * shared under mutex_; wake_ tells the worker of work, done_ tells waiters that a write has ended.
 */
#include "content/SaveQueue.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "base/AtomicFile.h"

namespace fs = std::filesystem;

namespace Quorvel::Utility {

SaveQueue& SaveQueue::Get() {
    static SaveQueue queue;
    return queue;
}

SaveQueue::~SaveQueue() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void SaveQueue::Submit(std::string dir, std::string name, std::string bytes, std::function<void()> beforeWrite) {
    std::string path = dir + "/" + name;
    {
        std::lock_guard lock(mutex_);
        auto same = std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.path == path; });
        if (same != queue_.end()) {
            // The job keeps its place in the queue and only its content changes. A write already
            // running is no longer in queue_, so a newer one for that path is queued behind it.
            same->bytes = std::move(bytes);
            same->beforeWrite = std::move(beforeWrite);
        } else {
            queue_.push_back({std::move(dir), std::move(name), std::move(path), std::move(bytes), std::move(beforeWrite)});
        }
        if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

// Takes no lock itself: the caller must hold mutex_.
bool SaveQueue::Busy(const std::string& path) const {
    if (running_ == path) return true;
    return std::any_of(queue_.begin(), queue_.end(), [&](const Job& j) { return j.path == path; });
}

void SaveQueue::WaitFor(const std::string& path) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !Busy(path); });
}

void SaveQueue::Flush() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return queue_.empty() && running_.empty(); });
}

std::vector<SaveQueue::Result> SaveQueue::TakeResults() {
    std::lock_guard lock(mutex_);
    return std::exchange(results_, {});
}

std::size_t SaveQueue::Pending() {
    std::lock_guard lock(mutex_);
    return queue_.size() + (running_.empty() ? 0 : 1);
}

void SaveQueue::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Set before the unlock, so a waiter never sees the path neither queued nor running.
        running_ = job.path;
        lock.unlock();
        Result r{job.path, false, {}};
        std::error_code ec;
        if (LeadsOutOfGuardedRoot(job.dir)) {
            r.error = "refusing to write into " + job.dir + ": a link in the data directory leads out of it";
        } else if (!fs::is_directory(job.dir, ec) && !fs::create_directories(job.dir, ec) && !fs::is_directory(job.dir)) {
            r.error = "cannot create " + job.dir + ": " + ec.message();
        } else {
            // Runs without the mutex, but must not wait for this same path, which stays busy until
            // the write ends.
            if (job.beforeWrite) job.beforeWrite();
            r.ok = WriteFileAtomic(fs::path(job.dir) / job.name, job.bytes, &r.error);
        }
        lock.lock();
        running_.clear();
        results_.push_back(std::move(r));
        done_.notify_all();
    }
}

}  // namespace Quorvel::Utility
