#pragma once
// Every file the game keeps of its own goes through here: the encrypted player archives (".sv"), the
// cached configuration documents (".dat") and their check files (".ck"), plain texts, downloaded
// pictures and packages, and deleting or moving them. Writes are atomic (see AtomicFile.h): a
// failed save never destroys the previous file.
//
// Stored forms: a plain archive is the record's compact JSON text (UTF-8, no byte-order mark); an
// encrypted archive is the Base64 text (no line breaks) of that JSON encrypted with DES-CBC/PKCS#7
// under the archive password (ArchiveCrypto.h); a check file is the lower-case hex MD5 of a
// document's text. No final line break anywhere.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Zip.h"
#include "base/JsonRead.h"

namespace Quorvel::Utility {

class ArchiveUtility {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Records: any type with to_json/from_json (Json::Json), or a list or OrderedDict of them. `dir`
    // is created when missing.
    // SaveArchive reports a failed write through the disk warning (SetDiskWarningHandler) and
    // returns false; the previous file is kept.
    // While writes keep failing (a full disk) the warning comes once: again only after every file
    // that failed was written since, or a new handler was installed. A record that cannot be made
    // at all warns each time.
    template <class T>
    static bool SaveArchive(const T& data, const std::string& dir, const std::string& archive,
                            bool encryp = false) {
        return SaveRecord(ToJsonText(data), dir, archive, encryp, false);
    }
    // The same write handed to the save queue (SaveQueue.h): the record is made now, the file is
    // written off the main thread. A failure is reported by DeliverSaveResults, the next time it
    // runs. False when the record cannot be made at all.
    template <class T>
    static bool SaveArchiveInBackground(const T& data, const std::string& dir, const std::string& archive,
                                        bool encryp = false) {
        return SaveRecord(ToJsonText(data), dir, archive, encryp, true);
    }
    // Main thread: the disk warning for background writes that failed since the last call.
    static void DeliverSaveResults();
    // Waits for every background write, then delivers the results.
    static void FinishBackgroundSaves();
    // Nothing when the file is missing, unreadable, not decryptable or not the record.
    template <class T>
    static std::optional<T> LoadArchive(const std::string& archiveFilePath, bool encryp = false) {
        auto text = LoadText(archiveFilePath, encryp);
        if (!text) return std::nullopt;
        return FromJsonText<T>(*text);
    }
    // A player file: LoadArchive, and when the file is there but does not read, it is kept beside
    // as "<name>.damaged-<UTC time>" (at most three, the oldest deleted first), logged once, and
    // replaced by its last good generation ("<name>.prev", kept by every SaveArchive) where that
    // reads. Nothing when neither reads: the caller starts a fresh record.
    template <class T>
    static std::optional<T> LoadPlayerArchive(const std::string& archiveFilePath, bool encryp = false) {
        // A file over the cap is not read at all: it counts as a damaged one.
        if (!OverPlayerArchiveCap(archiveFilePath))
            if (auto r = LoadArchive<T>(archiveFilePath, encryp)) return r;
        const std::string prev = GenerationOf(archiveFilePath);
        const bool present = IsFile(archiveFilePath);
        if (!present && !IsFile(prev)) return std::nullopt;  // a first start
        auto older = OverPlayerArchiveCap(prev) ? std::nullopt : LoadArchive<T>(prev, encryp);
        if (present) KeepDamaged(archiveFilePath);
        if (older) RestoreGeneration(archiveFilePath);
        return older;
    }
    // "<path>.prev"; "<path>.damaged-" followed by the UTC time.
    static std::string GenerationOf(const std::string& path) { return path + ".prev"; }
    static constexpr const char* DamagedInfix = ".damaged-";
    static constexpr int MaxDamagedCopies = 3;
    // Renames the file to its damaged name (logged), deleting the oldest copies beyond the cap.
    static void KeepDamaged(const std::string& path);

    // Always encrypted; failures only return false (no warning).
    template <class T>
    static bool SaveJsonFile(const T& data, const std::string& dir, const std::string& archive) {
        auto text = ToJsonText(data);
        return text && SaveText(*text, dir, archive, true);
    }
    template <class T>
    static std::optional<T> LoadJsonFile(const std::string& path) {
        return LoadArchive<T>(path, true);
    }

    // The text of an archive as stored (encrypted or not) after the record became JSON.
    static bool SaveText(std::string_view json, const std::string& dir, const std::string& archive,
                         bool encryp);
    static std::optional<std::string> LoadText(const std::string& path, bool encryp);

    static bool SaveStringFile(const std::string& dir, const std::string& archive,
                               std::string_view data);
    // The whole text (a UTF-8 byte-order mark is dropped); empty when missing or unreadable.
    static std::string LoadStringFile(const std::string& path);
    // Nothing at all when `itemBGBytes` is empty; an I/O failure is logged.
    static bool SavePng(const Bytes& itemBGBytes, const std::string& dir, const std::string& file);
    static bool SaveZip(const Bytes& bytes, const std::string& dir, const std::string& zipPath);
    // The whole file; nothing when it is missing or unreadable.
    static std::optional<Bytes> LoadBytes(const std::string& path);

    static bool DelArchive(const std::string& path);
    static bool DelDir(const std::string& dir);
    // Nothing when `src` is missing; else replaces destDir/destFile with it. A failure is logged.
    static bool MoveFile(const std::string& src, const std::string& destDir,
                         const std::string& destFile);

    // Lower-case hex MD5 of the bytes; nothing for an empty input.
    static std::optional<std::string> MD5(std::string_view input);
    // Base64 cipher text; nothing only if the cipher cannot run at all.
    static std::optional<std::string> DESEncryption(std::string_view input, std::string_view key);
    // Nothing on text that is not Base64, a wrong key or bad padding.
    static std::optional<std::string> DESDecryption(std::string_view input, std::string_view key);

    // Unpacks a whole archive into `output` with the checks of Zip.h; false (logged) on any failure.
    static bool DecompressZip(const std::string& input, const std::string& output,
                              const std::optional<std::string>& pw,
                              const UnzipLimits& limits = {});

    // The level package and catalogue thumbnail of a level on the level-package endpoint; the
    // empty string (logged) for a level id that breaks the id rule.
    static std::string LevelDataUrl(const std::string& level);
    static std::string LevelJpgUrl(const std::string& level);

    // What a failed SaveArchive calls (with the path that could not be written); the game installs
    // one that posts the localised disk warning. Without one the failure is only logged.
    static void SetDiskWarningHandler(std::function<void(const std::string&)> handler);

    // Compact JSON text of a record; nothing when it cannot be made (e.g. invalid UTF-8).
    template <class T>
    static std::optional<std::string> ToJsonText(const T& data) {
        try {
            Json::Json j = data;
            return j.dump();
        } catch (const std::exception& e) {
            LogJsonFailure(e.what());
            return std::nullopt;
        }
    }
    template <class T>
    static std::optional<T> FromJsonText(std::string_view text) {
        try {
            auto j = Json::Json::parse(text.begin(), text.end());
            return Json::ReadValue<T>(j, "archive");
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

private:
    static bool IsFile(const std::string& path);
    // Larger than ReadCaps::PlayerArchiveBytes (logged).
    static bool OverPlayerArchiveCap(const std::string& path);
    // The last good generation written back in place of a damaged or missing file (logged).
    static void RestoreGeneration(const std::string& path);
    // Before `path` is replaced: it becomes "<path>.prev" when it reads as an archive.
    static void KeepGeneration(const std::string& path, bool encryp);
    static bool QueueText(std::string_view json, const std::string& dir, const std::string& archive,
                          bool encryp);
    // `json`: the record's text, nothing when it could not be made.
    static bool SaveRecord(const std::optional<std::string>& json, const std::string& dir,
                           const std::string& archive, bool encryp, bool background);
    static void NoteSave(const std::string& path, bool ok);
    static void Warn(const std::string& path);
    static void LogJsonFailure(const char* what);
};

}  // namespace Quorvel::Utility
