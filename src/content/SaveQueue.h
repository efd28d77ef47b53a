#pragma once
// Writes of the player's files that the frame must not wait for (a flush to the disk can take tens
// of milliseconds): one worker thread replaces each file atomically, in the order asked. A newer
// write of a file replaces one of the same file that has not begun, so a burst of saves costs one
// write. A synchronous write of a file first waits for the queued one (WaitFor), so an older copy
// can never land over a newer one. Results are taken on the main thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Quorvel::Utility {

class SaveQueue {
public:
    struct Result {
        std::string path;  // dir + "/" + name
        bool ok = false;
        std::string error;
    };

    static SaveQueue& Get();

    SaveQueue() = default;
    SaveQueue(const SaveQueue&) = delete;
    SaveQueue& operator=(const SaveQueue&) = delete;
    // Finishes every queued write, then stops the worker.
    ~SaveQueue();

    // `dir` is created when missing. `beforeWrite` runs on the worker just before the file is
    // replaced (it keeps the archive's last good generation).
    void Submit(std::string dir, std::string name, std::string bytes, std::function<void()> beforeWrite = {});
    // Returns once no write of `path` is queued or running.
    void WaitFor(const std::string& path);
    // Returns once every write asked so far has ended.
    void Flush();
    // The results since the last call, in the order the writes ended.
    std::vector<Result> TakeResults();
    // Writes queued or running now.
    std::size_t Pending();

private:
    struct Job {
        std::string dir, name, path, bytes;
        std::function<void()> beforeWrite;
    };
    void Run();
    bool Busy(const std::string& path) const;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> queue_;
    std::string running_;  // path being written, empty when idle
    std::vector<Result> results_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace Quorvel::Utility
