#pragma once
// Whole-file helpers. Writes are atomic: a temporary file beside the target, flushed to disk, then
// renamed over it, so a failed or interrupted write never destroys the previous file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::Engine::FileSystem {

using Bytes = std::vector<std::uint8_t>;

// The temporary file a write of `path` goes through (removed again when the write fails).
std::string TempPathFor(const std::string& path);

// Writes `data` to `path` atomically, creating missing parent directories. On failure the previous
// file (if any) is unchanged, the temporary file is removed, `error` (when given) says why and the
// result is false.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::string& path, const Bytes& data, std::string* error = nullptr);
bool WriteTextAtomic(const std::string& path, std::string_view text, std::string* error = nullptr);

// The whole file, or nothing when it is missing, not a regular file, or cannot be read.
std::optional<Bytes> ReadFile(const std::string& path, std::string* error = nullptr);
std::optional<std::string> ReadText(const std::string& path, std::string* error = nullptr);

// Creates `path` and its parents as needed; true when it exists as a directory afterwards.
bool EnsureDirectory(const std::string& path, std::string* error = nullptr);

bool FileExists(const std::string& path);       // a regular file
bool DirectoryExists(const std::string& path);  // a directory
// Removes a file or an empty directory; true when nothing is left at `path`.
bool RemoveFile(const std::string& path);

// "file:///a/b" -> "/a/b"; any other text is returned unchanged.
std::string StripFileScheme(std::string_view pathOrUrl);

}  // namespace Quorvel::Engine::FileSystem
