#pragma once
// Zip archives with password-protected entries (traditional PKWARE and AES-256), on libzip.
// Reading is for archives from outside: every entry name is checked before it becomes a path, links
// and special files are refused, and the entry count and the unpacked size are capped. Every entry
// is read to its end, because a wrong password can pass the one-byte check of the traditional
// method and only fail later.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quorvel::Utility {

using ZipBytes = std::vector<std::uint8_t>;

struct UnzipLimits {
    std::uint64_t maxTotalBytes = 256ull << 20;  // unpacked bytes of all entries together
    std::uint64_t maxEntryCount = 4096;
};

struct UnzipResult {
    bool ok = false;
    std::string error;  // what went wrong, for the log
    std::size_t fileCount = 0;
    std::uint64_t byteCount = 0;
    explicit operator bool() const { return ok; }
};

// A name that stays inside the output directory: not empty, relative ("/" separated, no leading
// "/" or "\\", no drive letter), no "\\" anywhere, no "." or ".." component, no empty component
// (a single final "/" marks a directory), no control characters.
bool IsSafeEntryName(std::string_view name);

// Unpacks every entry into `outputDir` (created when missing), keeping relative paths and replacing
// existing files. Nothing is written unless every entry name, the count and the declared sizes pass
// the checks; when an entry then fails (wrong password, damaged data, over the cap), the files this
// call created are removed again and the result says why.
UnzipResult UnzipToDirectory(const std::string& archivePath, const std::string& outputDir,
                             const std::optional<std::string>& password,
                             const UnzipLimits& limits = {});

// The file entries of an archive, in archive order, read into memory under the same checks.
std::optional<std::vector<std::pair<std::string, ZipBytes>>> UnzipToMemory(
    const std::string& archivePath, const std::optional<std::string>& password,
    const UnzipLimits& limits = {}, std::string* error = nullptr);

enum class ZipEncryption { None, Aes256, TraditionalPkware };
enum class ZipCompression { Deflate, Store };

// Writes a zip archive to a file (libzip writes a temporary file and renames it on Close, so a
// failed write leaves an earlier archive in place) or into memory.
class ZipWriter {
public:
    static std::unique_ptr<ZipWriter> Create(const std::string& path, std::string* error = nullptr);
    static std::unique_ptr<ZipWriter> CreateInMemory(std::string* error = nullptr);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Applies to the entries added after the call.
    void SetEncryption(ZipEncryption method, std::string password);

    bool AddFile(const std::string& entryName, const std::string& sourcePath,
                 ZipCompression compression = ZipCompression::Deflate);
    bool AddBytes(const std::string& entryName, std::string_view data,
                  ZipCompression compression = ZipCompression::Deflate);
    bool AddDirectory(const std::string& entryName);

    // Writes the archive. An archive without entries is refused.
    bool Close();
    // The archive made in memory, after Close.
    ZipBytes TakeBytes() { return std::move(bytes_); }
    const std::string& Error() const { return error_; }

private:
    ZipWriter() = default;
    bool CheckName(const std::string& entryName);
    bool AddSource(const std::string& entryName, void* source, ZipCompression compression);
    bool Finish(std::int64_t index, ZipCompression compression, const std::string& entryName);

    void* zip_ = nullptr;     // zip_t
    void* memory_ = nullptr;  // zip_source_t kept for an in-memory archive
    ZipEncryption encryption_ = ZipEncryption::None;
    std::string password_;
    std::size_t entries_ = 0;
    ZipBytes bytes_;
    std::string error_;
};

}  // namespace Quorvel::Utility
