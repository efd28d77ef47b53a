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

    // The player's data directory when none is given: $XDG_DATA_HOME/Quorvel, where an empty or
    // relative XDG_DATA_HOME counts as unset (the XDG rules), else ~/.local/share/Quorvel. Empty
    // when there is no home either.
    static std::string DefaultRoot();
    static std::string DefaultRootFor(const char* xdgDataHome, const char* home);
    // Where earlier versions kept it by default: the application's name twice.
    static std::string OldDefaultRoot(const std::string& defaultRoot) { return defaultRoot + "/Quorvel"; }
    // Moves the data of an earlier version's folder (`defaultRoot`/Quorvel) up into `defaultRoot`,
    // each entry by one rename (across file systems: copy, check, then delete), so a move cut short
    // is finished by the next start and nothing is lost; an entry that exists on both sides stays
    // where it is. The caller holds the lock of `defaultRoot`. Returns the entries moved; `error`
    // names the first that could not be.
    static int MoveOldDefault(const std::string& defaultRoot, std::string* error = nullptr);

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
