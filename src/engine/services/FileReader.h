#pragma once
// Asynchronous reads of local files: a worker thread reads, the result is delivered on the main
// thread at Poll.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/AsyncOperation.h"
#include "engine/services/ServicePoll.h"
#include "engine/services/WorkQueue.h"

namespace Quorvel::Engine {

class FileRead : public AsyncOperation {
public:
    const std::string& Path() const { return path_; }
    // Valid once done.
    bool Succeeded() const { return IsDone() && ok_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }
    std::string Text() const { return std::string(bytes_.begin(), bytes_.end()); }
    const std::string& Error() const { return error_; }

    explicit FileRead(std::string path) : path_(std::move(path)) {}
    void Complete(bool ok, std::vector<std::uint8_t> bytes, std::string error) {
        ok_ = ok;
        bytes_ = std::move(bytes);
        error_ = std::move(error);
        Finish();
    }

private:
    std::string path_;
    bool ok_ = false;
    std::vector<std::uint8_t> bytes_;
    std::string error_;
};

class IFileReader {
public:
    virtual ~IFileReader() = default;
    // A path or a "file://" URL. A missing or unreadable file ends with Succeeded() false.
    virtual std::shared_ptr<FileRead> Read(const std::string& path) = 0;
};

class DesktopFileReader : public IFileReader, public Pollable {
public:
    explicit DesktopFileReader(int threads = 2);
    std::shared_ptr<FileRead> Read(const std::string& path) override;
    void Poll() override;
    size_t Outstanding() const { return queue_.Outstanding(); }

private:
    WorkQueue queue_;
};

}  // namespace Quorvel::Engine
