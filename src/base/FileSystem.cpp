/*
 * Reads and writes whole files through C stdio, using std::filesystem for directories and checks.
 * The text and byte-vector writers pass their data to one raw-bytes WriteFileAtomic, which fills a
 * temporary neighbour, syncs it, renames it onto the target and then syncs the directory. ReadText
 * likewise builds on ReadFile. Reads and writes report failure by their result and put the reason
 * into the caller's error string if there is one.
 */
#include "base/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Quorvel::Engine::FileSystem {
namespace fs = std::filesystem;
namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Call it right after the failing call, because later library calls may overwrite errno.
std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

#ifndef _WIN32
// A rename is only durable once the directory entry reaches the disk too.
void SyncDirectory(const fs::path& dir) {
    // An empty directory stands for the current one. Failure is ignored, as the new file is
    // already in place.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

}  // namespace

// The name is fixed for each path, so a temporary left by a killed run is truncated and reused by
// the next write. It also means that a path may have only one writer at a time.
std::string TempPathFor(const std::string& path) {
    return path + ".tmp";
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string* error) {
    if (path.empty()) {
        SetError(error, "empty path");
        return false;
    }
    const fs::path target(path);
    // A bare name such as "a.txt" has no parent and needs no directory made.
    if (target.has_parent_path() && !EnsureDirectory(target.parent_path().string(), error))
        return false;
    const std::string temp = TempPathFor(path);

    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        SetError(error, ErrnoText("cannot create", temp));
        return false;
    }
    // With size 0 fwrite is skipped, so data may be null and the result is an empty file.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    std::string why;
    // The text is built now, before the fclose and remove below can change errno.
    if (!ok) why = ErrnoText("cannot write", temp);
    if (ok && std::fflush(f) != 0) {
        ok = false;
        why = ErrnoText("cannot flush", temp);
    }
#ifndef _WIN32
    // Follows fflush, which empties stdio's buffer into the system, and precedes the rename, so
    // the target's name does not reach the disk ahead of the contents.
    if (ok && ::fsync(fileno(f)) != 0) {
        ok = false;
        why = ErrnoText("cannot sync", temp);
    }
#endif
    // Closes the file in every case, but keeps an earlier reason over its own.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        why = ErrnoText("cannot close", temp);
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = ErrnoText("cannot rename onto", path);
    }
    if (!ok) {
        std::remove(temp.c_str());
        SetError(error, why);
        return false;
    }
#ifndef _WIN32
    SyncDirectory(target.parent_path());
#endif
    return true;
}

bool WriteFileAtomic(const std::string& path, const Bytes& data, std::string* error) {
    return WriteFileAtomic(path, data.data(), data.size(), error);
}

bool WriteTextAtomic(const std::string& path, std::string_view text, std::string* error) {
    return WriteFileAtomic(path, text.data(), text.size(), error);
}

std::optional<Bytes> ReadFile(const std::string& path, std::string* error) {
    std::error_code ec;
    // Checked first because on some systems fopen also opens a directory for reading.
    if (!fs::is_regular_file(path, ec)) {
        SetError(error, "not a file: " + path);
        return std::nullopt;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        SetError(error, ErrnoText("cannot open", path));
        return std::nullopt;
    }
    // Grows by chunks until fread gives 0, so no file size has to be known in advance. An empty
    // file yields empty Bytes, not nullopt.
    Bytes out;
    std::uint8_t chunk[64 * 1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
    // before fclose. A partly read file is discarded.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        SetError(error, ErrnoText("cannot read", path));
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> ReadText(const std::string& path, std::string* error) {
    auto bytes = ReadFile(path, error);
    if (!bytes) return std::nullopt;
    // Bytes are copied as they are, with no change of encoding or line ends.
    return std::string(bytes->begin(), bytes->end());
}

bool EnsureDirectory(const std::string& path, std::string* error) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    fs::create_directories(path, ec);
    // Looks again instead of using the result of create_directories, which is false when the
    // directory already exists, for instance because another process has just made it.
    if (fs::is_directory(path)) return true;
    SetError(error, "cannot create directory " + path + (ec ? ": " + ec.message() : std::string()));
    return false;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool DirectoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    // Judged by what is left, so a path that was already missing gives true and a non-empty
    // directory false. symlink_status does not follow links, so a dangling link still counts as
    // present.
    return !fs::exists(fs::symlink_status(path, ec));
}

std::string StripFileScheme(std::string_view pathOrUrl) {
    constexpr std::string_view scheme = "file://";
    if (pathOrUrl.substr(0, scheme.size()) == scheme) pathOrUrl.remove_prefix(scheme.size());
    return std::string(pathOrUrl);
}

}  // namespace Quorvel::Engine::FileSystem
