#pragma once
// Files are replaced, never rewritten in place: the bytes go to a temporary file beside the target,
// which is flushed to disk and then renamed over it. A failed or interrupted write leaves the
// previous file as it was and no temporary file behind.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace Quorvel::Utility {

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter() { Abort(); }

    // Starts a write of `target`; its directory must exist. `durable`: flushed to the disk
    // before the rename (the player's files); without it only the rename is atomic (files that
    // can be made again, such as unpacked entries).
    bool Open(const std::filesystem::path& target, std::string* error = nullptr,
              bool durable = true);
    bool Write(const void* data, std::size_t size);
    // Flushes, closes and renames over the target. False (and the target untouched) on any failure.
    bool Commit(std::string* error = nullptr);
    // Drops the temporary file; the target stays as it was.
    void Abort();

    const std::filesystem::path& TempPath() const { return temp_; }

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path target_;
    std::filesystem::path temp_;
    bool failed_ = false;
    bool durable_ = true;
    std::string error_;
};

// Removes the temporary files that writes cut short by a killed process left in `dir` (not in
// its subdirectories); returns how many. Only for directories one process writes.
int RemoveLeftoverTemporaries(const std::filesystem::path& dir);

// The data directory: no write below it may follow a link out of it (a linked "data/g/<id>",
// "data/p" or "cache/l"); the folder itself may be a link. Empty: no folder is guarded.
void SetGuardedRoot(const std::filesystem::path& root);
// Whether `dir`, lexically below the guarded folder, reaches outside it through a link.
bool LeadsOutOfGuardedRoot(const std::filesystem::path& dir);

// Writes the whole file atomically. The directory must exist.
bool WriteFileAtomic(const std::filesystem::path& target, std::string_view data,
                     std::string* error = nullptr);

}  // namespace Quorvel::Utility
