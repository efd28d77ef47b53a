/*
 * Replaces files as a whole: Open creates a uniquely named temporary beside the target, Write
 * appends to it, and Commit flushes, closes and renames it over the target, while Abort drops it.
 * A failed write is remembered, so that Commit refuses the rename, reports the reason and cleans
 * up. Before creating anything, Open checks the target's directory against a process-wide guarded
 * root, which sits in a static behind a mutex. The temporary names have a fixed shape, by which
 * RemoveLeftoverTemporaries finds those of a killed process.
 */
#include "base/AtomicFile.h"

#include <mutex>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#define QUORVEL_HAVE_FSYNC 1
#endif

namespace Quorvel::Utility {
namespace {

// The seed is drawn once per process and the counter steps on each call: ".tmp123-0", then
// ".tmp123-1". Two writers in one process thus get different names, and two processes rarely meet.
std::string Suffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    return ".tmp" + std::to_string(seed) + "-" + std::to_string(counter.fetch_add(1));
}

void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

// "." + name + ".tmp" + digits + "-" + digits, as Suffix makes them.
bool IsTemporaryName(const std::string& n) {
    if (n.size() < 8 || n[0] != '.') return false;
    // Searched from the end, because the target's own name may contain ".tmp": ".a.tmp.tmp12-3"
    // must give the tail "12-3". A position below 2 would leave no target name after the dot.
    const std::size_t at = n.rfind(".tmp");
    if (at == std::string::npos || at < 2) return false;
    const std::string tail = n.substr(at + 4);
    const std::size_t dash = tail.find('-');
    // Both digit runs must be non-empty. The loop skips just this first dash, so "1-2-3" is
    // refused at its second one.
    if (dash == std::string::npos || dash == 0 || dash + 1 == tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (i != dash && (tail[i] < '0' || tail[i] > '9')) return false;
    return true;
}

#ifdef QUORVEL_HAVE_FSYNC
// The rename itself reaches the disk only with its directory.
void SyncDirectory(const std::filesystem::path& dir) {
    // An empty directory means the target was given as a bare name, hence ".". Failures are
    // ignored, since the rename has already taken effect.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#endif

}  // namespace

namespace {
std::mutex& GuardMutex() {
    static std::mutex m;
    return m;
}
std::filesystem::path& GuardedRoot() {
    static std::filesystem::path root;
    return root;
}
}  // namespace

void SetGuardedRoot(const std::filesystem::path& root) {
    std::lock_guard lock(GuardMutex());
    // Stored absolute, normal and without a final "/", because LeadsOutOfGuardedRoot compares
    // paths as text. "/d/data/" becomes "/d/data"; "/" itself stays.
    auto r = root.empty() ? root : std::filesystem::absolute(root).lexically_normal();
    while (!r.empty() && !r.has_filename() && r != r.root_path()) r = r.parent_path();
    GuardedRoot() = r;
}

bool LeadsOutOfGuardedRoot(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    fs::path root;
    {
        // Copied under the lock, so that the slow file system calls below run without it.
        std::lock_guard lock(GuardMutex());
        root = GuardedRoot();
    }
    if (root.empty()) return false;
    // Normal, and without a final "/", so that "a/b/" and "a/b" compare equal.
    auto trim = [](fs::path p) {
        p = p.lexically_normal();
        while (!p.empty() && !p.has_filename() && p != p.root_path()) p = p.parent_path();
        return p;
    };
    std::error_code ec;
    const fs::path full = trim(fs::absolute(dir, ec));
    // With root "/d/data", "/d/data/g/7" gives "g/7" and "/d/other" gives "../other", which is not
    // guarded. The root itself gives ".", which trim folds away further down.
    const fs::path rel = full.lexically_relative(root);
    if (ec || rel.empty() || *rel.begin() == "..") return false;  // not below the data directory
    // The root is resolved as well, so a data directory that is itself a link still matches. The
    // weak form accepts trailing parts that do not exist yet.
    const fs::path realRoot = fs::weakly_canonical(root, ec);
    if (ec) return false;
    const fs::path real = trim(fs::weakly_canonical(full, ec));
    // Below the root, a path that cannot be resolved counts as leading out, so Open refuses it.
    if (ec) return true;
    // If "/d/data/g" links to "/x", "/d/data/g/7" resolves to "/x/7" instead of the expected
    // "/d/data/g/7".
    return real != trim(realRoot / rel);
}

bool AtomicFileWriter::Open(const std::filesystem::path& target, std::string* error,
                            bool durable) {
    // Drops an unfinished earlier write, so one writer can serve several files in turn.
    Abort();
    target_ = target;
    durable_ = durable;
    failed_ = false;
    error_.clear();
    if (LeadsOutOfGuardedRoot(target.parent_path())) {
        SetError(error, "refusing to write " + target.string() + ": a link in the data directory leads out of it");
        return false;
    }
    // Only a name already taken is worth another try, since each round draws a new suffix; other
    // errors end the loop at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp_ = target.parent_path() / ("." + target.filename().string() + Suffix());
        // "x": never reuse a file that happens to exist under that name.
        file_ = std::fopen(temp_.c_str(), "wbx");
        if (file_ != nullptr) return true;
        if (errno != EEXIST) break;
    }
    SetError(error, "cannot create " + temp_.string() + ": " + std::strerror(errno));
    // Cleared so that a later Abort cannot delete a file this writer did not create.
    temp_.clear();
    return false;
}

bool AtomicFileWriter::Write(const void* data, std::size_t size) {
    // After one failure nothing more is accepted, so bytes cannot be appended behind a gap.
    if (file_ == nullptr || failed_) return false;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) {
        failed_ = true;
        error_ = "write to " + temp_.string() + " failed: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool AtomicFileWriter::Commit(std::string* error) {
    if (file_ == nullptr) {
        SetError(error, "no file open");
        return false;
    }
    // Each later step runs only while ok holds, so error_ keeps the first failure.
    bool ok = !failed_;
    if (ok && std::fflush(file_) != 0) {
        ok = false;
        error_ = "flush of " + temp_.string() + " failed: " + std::strerror(errno);
    }
#ifdef QUORVEL_HAVE_FSYNC
    // fflush handed the bytes to the system; this puts them on the disk. It must precede the
    // rename, or a crash could leave the target's name on incomplete contents.
    if (ok && durable_ && ::fsync(fileno(file_)) != 0) {
        ok = false;
        error_ = "sync of " + temp_.string() + " failed: " + std::strerror(errno);
    }
#endif
    // Closed even after a failure, to release the handle; its own error counts only if nothing
    // failed before.
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        error_ = "close of " + temp_.string() + " failed: " + std::strerror(errno);
    }
    file_ = nullptr;
    if (ok) {
        std::error_code ec;
        std::filesystem::rename(temp_, target_, ec);
        if (ec) {
            ok = false;
            error_ = "rename to " + target_.string() + " failed: " + ec.message();
        }
#ifdef QUORVEL_HAVE_FSYNC
        if (ok && durable_) SyncDirectory(target_.parent_path());
#endif
    }
    // The target is untouched here, as the rename is the last step that can fail.
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
        SetError(error, error_);
    }
    temp_.clear();
    return ok;
}

// Can be called repeatedly, and does nothing after Commit, which clears both file_ and temp_. The
// file is closed before removal because Windows does not delete a file opened this way.
void AtomicFileWriter::Abort() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
        temp_.clear();
    }
}

int RemoveLeftoverTemporaries(const std::filesystem::path& dir) {
    int removed = 0;
    std::error_code ec;
    // A directory that cannot be opened sets ec at once, giving 0; an error while advancing ends
    // the sweep with the count so far.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryName(name) || !it->is_regular_file(ec)) continue;
        std::error_code rm;
        if (std::filesystem::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

bool WriteFileAtomic(const std::filesystem::path& target, std::string_view data,
                     std::string* error) {
    // On an early return the writer's destructor cleans up. Open's default applies, so the data is
    // synced to disk.
    AtomicFileWriter w;
    if (!w.Open(target, error)) return false;
    if (!w.Write(data.data(), data.size())) {
        w.Commit(error);  // reports the write error and removes the temporary file
        return false;
    }
    return w.Commit(error);
}

}  // namespace Quorvel::Utility
