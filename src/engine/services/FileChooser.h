#pragma once
// The desktop's own file chooser, through the freedesktop portal (org.freedesktop.portal.FileChooser
// on the session bus, over GDBus). The dialog belongs to the desktop, so the call runs on a worker
// thread that waits for the portal's answer; the caller polls the result from the main thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Quorvel::Engine {

class FileChoice {
public:
    enum class Result { Waiting, Chosen, Dismissed, Unavailable };
    Result GetResult() const { return result_.load(); }
    bool Done() const { return GetResult() != Result::Waiting; }
    // The chosen local file (valid once Chosen).
    std::string Path() const;
    // Why the portal could not be used (Unavailable), for the log.
    std::string Error() const;
    // Stops waiting; a dialog already open stays with the desktop, its answer is dropped.
    void Cancel() { cancel_ = true; }

    // For the worker.
    bool IsCancelled() const { return cancel_.load(); }
    void Finish(Result r, std::string path, std::string error);

private:
    std::atomic<Result> result_{Result::Waiting};
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_;
    std::string path_, error_;
};

struct FileFilter {
    std::string name;                    // shown by the dialog, e.g. "Pictures"
    std::vector<std::string> mimeTypes;  // e.g. "image/png"
};

// Opens the chooser for one file. Without a session bus or portal the result is Unavailable at
// once (within the bus time-out).
std::shared_ptr<FileChoice> OpenFileChooser(const std::string& title, const std::vector<FileFilter>& filters);

}  // namespace Quorvel::Engine
