#include "content/ArchiveUtility.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "base/ArchiveCrypto.h"
#include "base/AtomicFile.h"
#include "base/IdRule.h"
#include "content/SaveQueue.h"
#include "engine/Log.h"
#include "engine/services/ReadCaps.h"
#include "frame/RuntimeDef.h"

namespace fs = std::filesystem;

namespace Quorvel::Utility {
namespace {

// Guards both DiskWarningHandler() and FailingFiles(). It is not recursive, so a function holding
// it must not call another that takes it.
std::mutex& HandlerMutex() {
    static std::mutex m;
    return m;
}
std::function<void(const std::string&)>& DiskWarningHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

bool EnsureDir(const std::string& dir, std::string& error) {
    // Not even a folder is made through a link out of the data directory.
    if (LeadsOutOfGuardedRoot(dir)) {
        error = "refusing to write into " + dir + ": a link in the data directory leads out of it";
        return false;
    }
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    if (ec && !fs::is_directory(dir)) {
        error = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    return true;
}

// Creates `dir` and writes `data` to dir/name atomically.
bool WriteInto(const std::string& dir, const std::string& name, std::string_view data,
               std::string& error) {
    if (!EnsureDir(dir, error)) return false;
    return WriteFileAtomic(fs::path(dir) / name, data, &error);
}

// The view borrows the vector's memory: `b` must outlive it and must not be resized while it is in
// use.
std::string_view AsText(const ArchiveUtility::Bytes& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Nothing is returned only when encryption fails; the plain form is a straight copy.
std::optional<std::string> StoredForm(std::string_view json, bool encryp) {
    if (!encryp) return std::string(json);
    return ArchiveUtility::DESEncryption(json, RuntimeDef::ArchivePassword());
}

// Files whose last write failed; the disk warning shows when the first one joins.
std::set<std::string>& FailingFiles() {
    // Callers hold HandlerMutex. SaveRecord enters paths as dir + "/" + archive, and an entry is
    // erased only by exactly the same spelling.
    static std::set<std::string> files;
    return files;
}

}  // namespace

// The stored form is made before anything touches the disk, so a cipher failure leaves the
// previous file alone. The outcome is not passed to NoteSave here; SaveRecord does that for
// records.
bool ArchiveUtility::SaveText(std::string_view json, const std::string& dir,
                              const std::string& archive, bool encryp) {
    auto stored = StoredForm(json, encryp);
    if (!stored) return false;
    // A queued write of the same file lands first, never over this newer one.
    SaveQueue::Get().WaitFor(dir + "/" + archive);
    std::string error;
    if (!WriteInto(dir, archive, *stored, error)) {
        Engine::LogWarning("[ArchiveUtility] SaveArchive failed. e = " + error);
        return false;
    }
    return true;
}

std::optional<std::string> ArchiveUtility::LoadText(const std::string& path, bool encryp) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    auto bytes = LoadBytes(path);
    if (!bytes) return std::nullopt;
    std::string_view text = AsText(*bytes);
    // Must come before decryption, because the strict Base64 decoder refuses these three bytes.
    // substr stops at the end, so files shorter than three bytes are fine.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (!encryp) return std::string(text);
    return DESDecryption(text, RuntimeDef::ArchivePassword());
}

bool ArchiveUtility::SaveStringFile(const std::string& dir, const std::string& archive,
                                    std::string_view data) {
    std::string error;
    return WriteInto(dir, archive, data, error);
}

// An existing but empty file gives the same empty string as a missing one; use LoadText to tell
// them apart.
std::string ArchiveUtility::LoadStringFile(const std::string& path) {
    auto text = LoadText(path, false);
    return text ? std::move(*text) : std::string();
}

bool ArchiveUtility::SavePng(const Bytes& itemBGBytes, const std::string& dir,
                             const std::string& file) {
    if (itemBGBytes.empty()) return false;
    std::string error;
    if (!WriteInto(dir, file, AsText(itemBGBytes), error)) {
        Engine::LogWarning("[ArchiveUtility] SavePng, e = " + error);
        return false;
    }
    return true;
}

// Unlike SavePng, empty input is accepted and produces an empty file.
bool ArchiveUtility::SaveZip(const Bytes& bytes, const std::string& dir,
                             const std::string& zipPath) {
    std::string error;
    if (!WriteInto(dir, zipPath, AsText(bytes), error)) {
        Engine::LogError("[ArchiveUtility] SaveZip failed. e = " + error);
        return false;
    }
    return true;
}

std::optional<ArchiveUtility::Bytes> ArchiveUtility::LoadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return out;
}

// A missing path or a directory returns true and is left as it is. symlink_status looks at the
// link itself, so a link is removed even when it dangles, and its target stays.
bool ArchiveUtility::DelArchive(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) && !fs::is_symlink(path, ec))
        return true;
    return fs::remove(path, ec) && !ec;
}

// A symbolic link to a directory is not a directory to symlink_status, so it is left in place and
// the call returns true.
bool ArchiveUtility::DelDir(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(dir, ec))) return true;
    fs::remove_all(dir, ec);
    if (ec) {
        Engine::LogWarning("[ArchiveUtility] DelDir e = " + dir + ": " + ec.message());
        return false;
    }
    return true;
}

bool ArchiveUtility::MoveFile(const std::string& src, const std::string& destDir,
                              const std::string& destFile) {
    std::error_code ec;
    if (!fs::is_regular_file(src, ec)) return false;
    std::string error;
    if (!EnsureDir(destDir, error)) {
        Engine::LogWarning("[ArchiveUtility] TryMoveFile e = " + error);
        return false;
    }
    fs::path target = fs::path(destDir) / destFile;
    // rename replaces the target in one step; across file systems fall back to copy and rename.
    fs::rename(src, target, ec);
    if (!ec) return true;
    // The whole file is held in memory for the copy. The source is removed only after the new file
    // is committed, so a failed copy loses nothing; true means that the target is in place.
    if (ec == std::errc::cross_device_link) {
        auto bytes = LoadBytes(src);
        if (bytes && WriteFileAtomic(target, AsText(*bytes), &error)) {
            fs::remove(src, ec);
            return true;
        }
    } else {
        error = ec.message();
    }
    Engine::LogWarning("[ArchiveUtility] TryMoveFile e = " + src + " -> " + target.string() + ": " +
                       error);
    return false;
}

std::optional<std::string> ArchiveUtility::MD5(std::string_view input) {
    if (input.empty()) return std::nullopt;
    return ArchiveCrypto::Md5Hex(input);
}

// `key` is the password, not the DES key; key and IV are derived from it alone, so loading needs
// nothing stored beside the cipher text. Padding always adds 1 to 8 bytes: 20 bytes of JSON become
// 24 bytes of cipher text and 32 Base64 characters, and 16 bytes also become 24.
std::optional<std::string> ArchiveUtility::DESEncryption(std::string_view input,
                                                         std::string_view key) {
    auto k = ArchiveCrypto::DeriveKeyIv(key);
    auto cipher = ArchiveCrypto::DesCbcEncrypt(input, k);
    if (!cipher) {
        Engine::LogError("[ArchiveUtility] DES encryption is not available");
        return std::nullopt;
    }
    return ArchiveCrypto::Base64Encode(AsText(*cipher));
}

std::optional<std::string> ArchiveUtility::DESDecryption(std::string_view input,
                                                         std::string_view key) {
    // Decoding first rejects malformed text before the costly key derivation. White space is
    // refused too, so even a final line break added to the file makes the load fail.
    auto cipher = ArchiveCrypto::Base64Decode(input);
    if (!cipher) return std::nullopt;
    auto k = ArchiveCrypto::DeriveKeyIv(key);
    auto plain = ArchiveCrypto::DesCbcDecrypt(AsText(*cipher), k);
    if (!plain) return std::nullopt;
    return std::string(AsText(*plain));
}

bool ArchiveUtility::DecompressZip(const std::string& input, const std::string& output,
                                   const std::optional<std::string>& pw,
                                   const UnzipLimits& limits) {
    UnzipResult r = UnzipToDirectory(input, output, pw, limits);
    if (!r) Engine::LogWarning("[ArchiveUtility] DecompressZip e = " + r.error);
    return r.ok;
}

// The id goes into the URL unescaped, hence the check first. For the id "a1" the result is
// LevelUrl() followed by "a1/a1.pdf"; no slash is added before the id, so the base has to bring
// its own.
std::string ArchiveUtility::LevelDataUrl(const std::string& level) {
    if (!IdRule::IsValid(level)) {
        Engine::LogWarning("[ArchiveUtility] LevelDataUrl: refused level id \"" + level + "\"");
        return {};
    }
    return RuntimeDef::LevelUrl() + level + "/" + level + ".pdf";
}

std::string ArchiveUtility::LevelJpgUrl(const std::string& level) {
    if (!IdRule::IsValid(level)) {
        Engine::LogWarning("[ArchiveUtility] LevelJpgUrl: refused level id \"" + level + "\"");
        return {};
    }
    return RuntimeDef::LevelUrl() + level + "/" + level + ".jpg";
}

void ArchiveUtility::SetDiskWarningHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(HandlerMutex());
    DiskWarningHandler() = std::move(handler);
    // Forgetting earlier failures lets the next failure reach the new handler, even for a file
    // that was already failing.
    FailingFiles().clear();
}

bool ArchiveUtility::QueueText(std::string_view json, const std::string& dir, const std::string& archive,
                               bool encryp) {
    auto stored = StoredForm(json, encryp);
    if (!stored) return false;
    const std::string path = dir + "/" + archive;
    SaveQueue::Get().Submit(dir, archive, std::move(*stored), [path, encryp] { KeepGeneration(path, encryp); });
    return true;
}

bool ArchiveUtility::OverPlayerArchiveCap(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size <= Engine::ReadCaps::PlayerArchiveBytes) return false;
    Engine::LogWarning("[ArchiveUtility] " + path + " has " + std::to_string(size) + " bytes, more than " +
                       std::to_string(Engine::ReadCaps::PlayerArchiveBytes) + ": not read");
    return true;
}

bool ArchiveUtility::IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

void ArchiveUtility::KeepGeneration(const std::string& path, bool encryp) {
    if (LeadsOutOfGuardedRoot(fs::path(path).parent_path())) return;  // the write is refused as well
    auto text = LoadText(path, encryp);
    // A damaged file is never the good generation; the one kept before stays.
    if (!text || !Json::Json::accept(*text)) return;
    std::error_code ec;
    const fs::path prev = GenerationOf(path);
    const fs::path tmp = prev.string() + ".new";
    fs::remove(tmp, ec);
    // A second name for the file about to be replaced: the new archive gets a new inode by its
    // rename, so the old one stays as it was.
    fs::create_hard_link(path, tmp, ec);
    if (ec) {  // a file system without hard links: a copy
        auto bytes = LoadBytes(path);
        std::string error;
        if (!bytes || !WriteFileAtomic(tmp, AsText(*bytes), &error)) return;
    }
    fs::rename(tmp, prev, ec);
    if (ec) fs::remove(tmp, ec);
}

void ArchiveUtility::KeepDamaged(const std::string& path) {
    const fs::path p(path);
    const std::string stem = p.filename().string() + DamagedInfix;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // Copies of the same second are numbered after the highest one, so the names keep their order.
    const std::string base = stem + stamp;
    std::error_code ec;
    int highest = 0;
    for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.rfind(base, 0) != 0) continue;
        highest = std::max(highest, n.size() == base.size() ? 1 : std::atoi(n.c_str() + base.size() + 1));
    }
    const int next = highest + 1;
    fs::path target = p.parent_path() / (next == 1 ? base : base + "-" + (next < 10 ? "0" : "") + std::to_string(next));
    fs::rename(p, target, ec);
    if (ec) {
        Engine::LogWarning("[ArchiveUtility] " + path + " does not read and cannot be kept aside: " + ec.message());
        return;
    }
    Engine::LogWarning("[ArchiveUtility] " + path + " does not read: kept as " + target.filename().string());
    // The oldest copies go first; the names sort by their time.
    std::vector<fs::path> copies;
    for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(stem, 0) == 0) copies.push_back(it->path());
    std::sort(copies.begin(), copies.end());
    for (std::size_t i = 0; i + MaxDamagedCopies < copies.size(); ++i) fs::remove(copies[i], ec);
}

void ArchiveUtility::RestoreGeneration(const std::string& path) {
    auto bytes = LoadBytes(GenerationOf(path));
    std::string error;
    if (!bytes || !WriteFileAtomic(path, AsText(*bytes), &error)) {
        Engine::LogWarning("[ArchiveUtility] cannot restore " + path + " from its last good generation: " + error);
        return;
    }
    Engine::LogWarning("[ArchiveUtility] " + path + " restored from its last good generation");
}

void ArchiveUtility::DeliverSaveResults() {
    for (auto& r : SaveQueue::Get().TakeResults()) {
        if (!r.ok) Engine::LogWarning("[ArchiveUtility] SaveArchive failed. e = " + r.error);
        // Successes have to be passed on as well: they take paths out of the failing set, and
        // without them the warning would never be armed again.
        NoteSave(r.path, r.ok);
    }
}

void ArchiveUtility::FinishBackgroundSaves() {
    // Flush comes first; the other way round, results of the writes it waits for would stay
    // undelivered until the next call.
    SaveQueue::Get().Flush();
    DeliverSaveResults();
}

void ArchiveUtility::NoteSave(const std::string& path, bool ok) {
    {
        std::lock_guard lock(HandlerMutex());
        auto& failing = FailingFiles();
        if (ok) {
            failing.erase(path);
            return;
        }
        // Example: A fails and warns; B fails and is only logged; A is saved, leaving {B}; C
        // fails, still only logged. Once B and C are saved the set is empty, and the next failure
        // warns again.
        const bool first = failing.empty();
        failing.insert(path);
        if (!first) {
            Engine::LogWarning("[ArchiveUtility] cannot save " + path + " (disk warning already shown)");
            return;
        }
    }
    // Called after the lock's scope has ended, because Warn takes the same mutex and would
    // deadlock.
    Warn(path);
}

bool ArchiveUtility::SaveRecord(const std::optional<std::string>& json, const std::string& dir,
                                const std::string& archive, bool encryp, bool background) {
    const std::string path = dir + "/" + archive;
    if (!json) {
        Warn(path);  // not a disk condition: every time
        return false;
    }
    if (background) {
        if (QueueText(*json, dir, archive, encryp)) return true;
        NoteSave(path, false);
        return false;
    }
    SaveQueue::Get().WaitFor(path);
    KeepGeneration(path, encryp);
    const bool ok = SaveText(*json, dir, archive, encryp);
    NoteSave(path, ok);
    return ok;
}

void ArchiveUtility::Warn(const std::string& path) {
    Engine::LogWarning("[ArchiveUtility] cannot save " + path);
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(HandlerMutex());
        // The handler is copied under the lock and called outside it, so it may itself save a
        // record or install another handler.
        handler = DiskWarningHandler();
    }
    if (handler) handler(path);
}

void ArchiveUtility::LogJsonFailure(const char* what) {
    Engine::LogWarning(std::string("[ArchiveUtility] cannot make JSON: ") + what);
}

}  // namespace Quorvel::Utility
