#pragma once
// Everything the game knows about the player and the catalogue: the shipped and refreshed
// configuration, the player's archives and records, the catalogue lists with their daily refresh,
// and the level-package cache. A module singleton; main thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/CatalogueConfig.h"
#include "base/DateTime.h"
#include "content/OrderedDict.h"
#include "content/PlayerRecords.h"
#include "engine/Coroutine.h"
#include "engine/services/DataLayout.h"
#include "engine/services/Http.h"
#include "frame/Singleton.h"

namespace Quorvel::Module {

class PlayerModule : public Singleton<PlayerModule> {
public:
    // Files and directories below the data directory.
    static constexpr const char* StatArchiveFile = "sa.sv";
    static constexpr const char* ProgressArchiveFile = "pa.sv";
    static constexpr const char* FavArchiveFile = "fa.sv";
    static constexpr const char* UpdateArchiveFile = "ua.sv";

    // <data>: the services' private data directory (no final "/").
    static std::string DataPath();
    static Engine::DataLayout Layout() { return Engine::DataLayout(DataPath()); }
    static std::string PlayerArchiveDir() { return Layout().PlayerArchiveDir(); }
    static std::string ConfigDir() { return Layout().ConfigDir(); }
    static std::string WorkDir(const std::string& level) { return Layout().WorkDir(level); }
    static std::string CacheDir() { return Layout().CacheDir(); }
    static std::string ZipCacheDir() { return Layout().ZipCacheDir(); }
    static std::string ThumbDir() { return Layout().ThumbDir(); }

    // What the player data asks of the rest of the game. Unset, the first two go to GameModule
    // (PopConfigError, InitGalleryData) and a text is its key; removeTexture is for the thumbnail
    // pool. The launch sets localize to the string tables (content stands below the ui).
    struct Hooks {
        std::function<void()> popConfigError;                   // shipped configuration unreadable
        std::function<void()> initGalleryData;                  // after the shipped configuration
        std::function<void(const std::string&)> removeTexture;  // a work was removed
        std::function<std::string(const std::string&)> localize;
    };
    static void SetHooks(Hooks hooks);

    // Every request carries these, so a server that never answers holds nothing for ever.
    struct RequestLimits {
        // The launch waits this long from Init (records, shipped lists and refresh together), then
        // opens the gallery with the cached or shipped configuration while the refresh goes on.
        std::chrono::milliseconds launchWait{1500};
        // A transfer that receives nothing for this long has stalled and fails.
        std::chrono::milliseconds stallTimeout{10000};
        std::chrono::milliseconds connectTimeout{5000};
        std::chrono::milliseconds checkTimeout{8000};      // a ".ck" text
        std::chrono::milliseconds documentTimeout{15000};  // a configuration document
        std::chrono::milliseconds packageConnectTimeout{10000};
        std::chrono::milliseconds packageTimeout{120000};  // a level package
        std::uint64_t maxCheckBytes = 4096;
        std::uint64_t maxDocumentBytes = 8ull << 20;   // as sent (gzip or plain)
        std::size_t maxDocumentText = 32ull << 20;     // after gzip
        std::uint64_t maxPackageBytes = 64ull << 20;
    };
    static void SetRequestLimits(const RequestLimits& limits);
    static const RequestLimits& GetRequestLimits();
    // The options of a level-package request (limits, and the folder of a file endpoint).
    static Engine::HttpOptions PackageOptions();

    // ---- start ----
    void Init();
    bool IsInited() const { return isInited; }

    // ---- configuration ----
    std::optional<CategoryConfig> categoryConfig;
    std::optional<TopConfig> topConfig;
    std::optional<PromoteConfig> promoteConfig;
    std::optional<GameConfig> gameConfig;
    // None while there is no game configuration.
    const std::vector<NotifyContent>* GetNotifyContents() const;
    int FirstLoginGuide() const { return gameConfig ? gameConfig->pif : 0; }
    int CategoryCount() const {
        return categoryConfig ? static_cast<int>(categoryConfig->data.size()) : 0;
    }

    // ---- player records ----
    void SaveStatArchive();
    void SaveProgressArchive();
    // The same through the save queue: the frame does not wait for the disk.
    void SaveProgressArchiveInBackground();
    void SaveFavArchive();
    void SaveUpdateArchive();

    int GetLevelProgress(const std::string& level) const;
    // Only 0 < progress < 100; writes nothing.
    void UpdateLevelProgress(const std::string& level, int progress);
    void FinishLevel(const std::string& level);
    void RepairLevelProgress(const std::string& level);
    LevelState GetLevelState(const std::string& level) const;
    // Whether a picture of that id can be opened at all: in the player's records, in any catalogue
    // list or banner read so far, shipped among the assets (`assetsDir`), in the level cache, or one
    // of the player's own pictures.
    bool IsLevelKnown(const std::string& level, const std::string& assetsDir) const;
    // Forgets the player's work on a picture; with delCache also its cached package.
    void RemoveRecord(const std::string& level, bool delCache);

    const std::vector<std::string>& GetInProgressList() const { return inProgressList; }
    const std::vector<std::string>& GetFinishedList() const { return finishedList; }
    int GetInProgressLevelCount() const { return static_cast<int>(inProgressList.size()); }
    int GetFinishedLevelCount() const { return static_cast<int>(finishedList.size()); }

    bool IsLevelFav(const std::string& level) const { return favLevelHash.count(level) != 0; }
    void AddOrRemoveFavList(const std::string& level);
    std::vector<std::string> GetFavList() const {
        return favLevelArchive ? *favLevelArchive : std::vector<std::string>{};
    }
    int FavLevelCount() const {
        return favLevelArchive ? static_cast<int>(favLevelArchive->size()) : 0;
    }

    int OpenCount() const { return statArchive ? statArchive->openCount : 0; }
    void SetOpenCount(int value);
    int FinishCount() const { return statArchive ? statArchive->finishCount : 0; }
    void AddEnterLevelCount() { ++enterLevelCount; }
    void AddFinishLevelCount() { ++finishLevelCount; }
    void AddQuitLevelCount();
    bool CanShowRateDialog();

    void MarkUpdateDate(const std::string& uk);

    // ---- catalogue lists ----
    // The unlocked list of a list id as built now (a copy); starts the refresh in the background.
    std::vector<LevelData> GetLevelList(const std::string& cate);
    void BuildUnlockLevels(const LevelConfig& lc);
    bool IsLevelNew(int unlockday, const std::string& levelName) const;
    int PastDays() const { return pastDays; }

    // ---- level packages ----
    // Makes ThumbDir()/tmp.jpg from the picture's colour image and hands its path to `callback`
    // (the empty string on any failure). Start it as a routine or await it.
    Engine::Coroutine LoadLogoPngAssetAsync(std::string level,
                                            std::function<void(const std::string&)> callback);
    // Deletes CacheDir() with everything in it.
    void ClearCache();
    // Above RuntimeDef::ZipCacheLimit files in the level cache, deletes the least recently used
    // until the limit holds, never the package of a picture in progress or of `opening`.
    // Returns how many files went.
    int PruneLevelCache(const std::string& opening = {});
    // Marks a cached package as just used, so it is the last one pruned.
    static void TouchPackage(const std::string& level);

    // ---- records, read by the gallery and the paint screen ----
    std::optional<PlayerStatArchive> statArchive;
    Utility::OrderedDict<std::int32_t> progressDictArchive;
    std::optional<std::vector<std::string>> favLevelArchive;
    std::unordered_set<std::string> favLevelHash;
    Utility::OrderedDict<Utility::DateTime> updateArchive;
    std::vector<std::string> inProgressList;
    std::vector<std::string> finishedList;
    int finishLevelCount = 0;
    int enterLevelCount = 0;
    int quitLevelCount = 0;
    bool triggerPause = false;
    int triggerCount = 0;

    void OnDestroy() override;

private:
    void LoadArchive();
    void LoadStatArchive();
    void LoadLocalAsset();
    void ExtractShippedList(const std::string& list);
    Engine::Coroutine LoadAssetCoroutine();
    Engine::Coroutine LoadGameConfigCoroutine();
    Engine::Coroutine RefreshGameConfig(std::shared_ptr<bool> done);
    Engine::Coroutine LevelRemoteUpdate(std::string cate);
    Engine::Coroutine LevelRemoteLoad(std::string cate);
    Engine::Coroutine DownloadLevelList(std::string cate, std::string servedCheck);
    static std::string LevelListUrl(const std::string& cate, bool ver);
    bool IsLevelNeedUpdate(const std::string& cate) const;
    bool IsLevelNeedBuild(const std::string& cate) const;
    bool IsLevelLoading(const std::string& cate) const;
    void MarkLevelLoading(const std::string& cate, bool loading);
    std::optional<LevelConfig> LoadCachedList(const std::string& cate) const;
    void PostReload(const std::string& cate);
    struct LoadingMark;
    void InstallDiskWarning();

    bool isInited = false;
    std::chrono::steady_clock::time_point initStart_;  // the launch's wait counts from here
    std::map<std::string, std::vector<LevelData>> unlockLevelDict;
    std::map<std::string, Utility::DateTime> levelBuildDict;
    std::map<std::string, bool> levelLoadDict;
    int pastDays = 0;
    // Lets a stopped routine know whether the module is still there.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace Quorvel::Module
