#pragma once
// Where everything lives below the data directory. Every path into it is built here, so a folder
// is renamed, checked or locked in one place.
#include <string>

namespace Quorvel::Engine {

class DataLayout {
public:
    // Folders below the root, each with a leading "/" and no final one.
    static constexpr const char* PlayerArchiveSubDir = "/data/p";
    static constexpr const char* ConfigSubDir = "/data/c";
    static constexpr const char* WorkSubDir = "/data/g";
    static constexpr const char* MyPictureSubDir = "/data/u";
    static constexpr const char* NotifySubDir = "/data/n";
    static constexpr const char* CacheSubDir = "/cache";
    static constexpr const char* ZipCacheSubDir = "/cache/l";
    static constexpr const char* ThumbSubDir = "/cache/t";
    // Files at the root.
    static constexpr const char* PrefsFileName = "prefs.json";
    static constexpr const char* AnalyticsFileName = "analytics.jsonl";
    static constexpr const char* LockFileName = "quorvel.lock";
    static constexpr const char* SocketFileName = "quorvel.sock";

    // `root`: the data directory; a final "/" is dropped.
    explicit DataLayout(std::string root);
    // The layout of the installed services' data directory.
    static DataLayout Current();

    const std::string& Root() const { return root_; }
    // Folders end in "/" where a file name is appended to them, as their callers always did.
    std::string PlayerArchiveDir() const { return root_ + PlayerArchiveSubDir; }     // <root>/data/p
    std::string ConfigDir() const { return root_ + ConfigSubDir; }                   // <root>/data/c
    std::string WorkRoot() const { return root_ + WorkSubDir + "/"; }                // <root>/data/g/
    std::string WorkDir(const std::string& level) const { return WorkRoot() + level; }
    std::string MyPictureDir() const { return root_ + MyPictureSubDir + "/"; }       // <root>/data/u/
    std::string ReminderSchedule() const { return root_ + NotifySubDir + "/reminders.json"; }
    std::string CacheDir() const { return root_ + CacheSubDir + "/"; }               // <root>/cache/
    std::string ZipCacheDir() const { return root_ + ZipCacheSubDir + "/"; }         // <root>/cache/l/
    std::string ThumbDir() const { return root_ + ThumbSubDir + "/"; }               // <root>/cache/t/
    std::string PrefsFile() const { return root_ + "/" + PrefsFileName; }
    std::string AnalyticsFile() const { return root_ + "/" + AnalyticsFileName; }
    std::string LockFile() const { return root_ + "/" + LockFileName; }
    std::string SocketFile() const { return root_ + "/" + SocketFileName; }

private:
    std::string root_;
};

}  // namespace Quorvel::Engine
