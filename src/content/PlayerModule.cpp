/*
 * Loads and saves the player's records, keeps cached copies of the game configuration and the
 * picture lists in step with the server, and manages the cache of level packages. Init comes
 * first: it reads the archives, prunes the package cache, puts shipped lists where none is cached
 * and starts the configuration refresh. A list is answered at once from memory or disk while a
 * coroutine compares check texts, downloads what changed, rebuilds the list and posts
 * "ReloadLevel" so that receivers ask again. The progress dictionary is the source of the
 * in-progress and finished lists, and the archived update dates keep a refreshed list from being
 * checked twice in one day.
 */
#include "content/PlayerModule.h"

#include <algorithm>
#include <filesystem>

#include "content/ArchiveUtility.h"
#include "content/Gzip.h"
#include "content/LevelPackage.h"
#include "base/AtomicFile.h"
#include "base/IdRule.h"
#include "content/PhotoImport.h"
#include "engine/Log.h"
#include "engine/services/Services.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"

namespace fs = std::filesystem;

namespace Quorvel::Module {

using Utility::ArchiveUtility;
using Utility::DateTime;
using Utility::IdRule;
using Utility::MyPictureUtility;
using Utility::RuntimeDef;

namespace {

// A function-local static is built at the first call, so hooks can be set or read whatever order
// the program's other static objects are built in.
PlayerModule::Hooks& HookStore() {
    static PlayerModule::Hooks hooks;
    return hooks;
}

// The values are copied into a request's options when these are built, so a change reaches the
// next request and not one already under way.
PlayerModule::RequestLimits& LimitStore() {
    static PlayerModule::RequestLimits limits;
    return limits;
}

// The game's language comes from whoever sets the hooks (the launch); without them, the key itself.
std::string Localize(const std::string& key) {
    const auto& h = HookStore();
    return h.localize ? h.localize(key) : key;
}

// The hook takes precedence over the game module; with neither present the error passes without a
// dialog.
void PopConfigError() {
    if (HookStore().popConfigError) {
        HookStore().popConfigError();
    } else if (GameModule* game = GameModule::Instance()) {
        game->PopConfigError();
    }
}

// With the error_code overload a path that is missing or cannot be examined answers false instead
// of throwing; a directory answers false too.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Drops every occurrence of the id, and leaves the list as it was when the id is not in it.
void Remove(std::vector<std::string>& list, const std::string& id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

bool Contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The stall timeout is the one limit shared by checks, documents and packages; the others come
// from the caller.
Engine::HttpOptions Options(std::chrono::milliseconds connect, std::chrono::milliseconds total,
                            std::uint64_t maxBytes, std::string fileRoot) {
    Engine::HttpOptions o;
    o.connectTimeout = connect;
    o.totalTimeout = total;
    o.stallTimeout = LimitStore().stallTimeout;
    o.maxBytes = maxBytes;
    o.fileRoot = std::move(fileRoot);
    return o;
}

Engine::HttpOptions CheckOptions() {
    const auto& l = LimitStore();
    return Options(l.connectTimeout, l.checkTimeout, l.maxCheckBytes, RuntimeDef::ConfigFileRoot());
}

// Only documents announce gzip, and DocumentText unpacks them. A check text is compared just as it
// arrives, so CheckOptions leaves these headers out.
Engine::HttpOptions DocumentOptions() {
    const auto& l = LimitStore();
    Engine::HttpOptions o = Options(l.connectTimeout, l.documentTimeout, l.maxDocumentBytes,
                                    RuntimeDef::ConfigFileRoot());
    o.headers = {{"accept-encoding", "gzip"}, {"user-agent", "gzip"}};
    return o;
}

}  // namespace

Engine::HttpOptions PlayerModule::PackageOptions() {
    const auto& l = LimitStore();
    return Options(l.packageConnectTimeout, l.packageTimeout, l.maxPackageBytes, RuntimeDef::LevelFileRoot());
}

namespace {

// A request, or one that has already failed when there are no services to ask.
std::shared_ptr<Engine::HttpRequest> Request(const std::string& url, Engine::HttpOptions options) {
    // The null returned here must not be awaited, so callers test the pointer before co_await;
    // Succeeded then counts null as a failed request.
    if (!Engine::Services::Installed()) {
        Engine::LogError("[PlayerModule] no services to request " + url);
        return nullptr;
    }
    return Engine::Services::Get().Http().Get(url, std::move(options));
}

bool Succeeded(const std::shared_ptr<Engine::HttpRequest>& r) { return r && r->Succeeded(); }

// The text of a downloaded document: gzip unpacked, capped.
std::optional<std::string> DocumentText(const std::shared_ptr<Engine::HttpRequest>& r) {
    return Utility::BodyText(r->Bytes(), LimitStore().maxDocumentText);
}

// The check text a document must match: the body of a check request that succeeded and holds a
// digest; empty when there is none to hold it to (the check failed, or served something else).
std::string ServedCheck(const std::shared_ptr<Engine::HttpRequest>& check) {
    if (!check || !check->Succeeded()) return {};
    std::string text = check->Text();
    // An MD5 digest written in hex has 32 characters. A text with a line break at its end has 33
    // and counts as holding no digest, as does one with capital letters.
    if (text.size() != 32) return {};
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
    return text;
}

// A document whose digest is not the check text served with it is a half-published or damaged
// pair: it is not taken.
bool MatchesCheck(const std::string& md5, const std::string& served, const std::string& what) {
    // An empty served text means there is nothing to compare with, and the document is then judged
    // by its content alone.
    if (served.empty() || md5 == served) return true;
    Engine::LogWarning("[PlayerModule] " + what + " does not match its check text (" + md5 +
                       " served as " + served + "): not taken");
    return false;
}

}  // namespace

// Clears a list's loading mark when its refresh routine is stopped before it ends (a relaunch
// stops every routine); a routine that ends by itself dismisses it and leaves the mark as it set.
struct PlayerModule::LoadingMark {
    PlayerModule* module;
    // Expires once OnDestroy has reset the module's token, so a routine torn down later does not
    // reach through the raw pointer to a module that is gone.
    std::weak_ptr<char> alive;
    std::string cate;
    bool armed = true;
    LoadingMark(PlayerModule* m, std::string c) : module(m), alive(m->alive_), cate(std::move(c)) {}
    // Not copyable: the end of a copy would clear the mark while the routine that owns it is still
    // loading.
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;
    // Runs when the coroutine's frame is destroyed, whether the routine was stopped at a co_await
    // or left by an exception.
    ~LoadingMark() {
        if (armed && !alive.expired()) module->MarkLevelLoading(cate, false);
    }
    void Dismiss() { armed = false; }
};

// The fallback is worked out once and kept, while the services are asked anew on each call, so the
// answer can change when they are installed after the first use.
std::string PlayerModule::DataPath() {
    if (Engine::Services::Installed()) return Engine::Services::Get().System().DataDirectory();
    static const std::string fallback = Engine::DefaultDataDirectory();
    return fallback;
}

void PlayerModule::SetHooks(Hooks hooks) { HookStore() = std::move(hooks); }
void PlayerModule::SetRequestLimits(const RequestLimits& limits) { LimitStore() = limits; }
const PlayerModule::RequestLimits& PlayerModule::GetRequestLimits() { return LimitStore(); }

void PlayerModule::OnDestroy() {
    // Released before the base class does its part, so that a loading mark destroyed from here on
    // finds the token expired.
    alive_.reset();
    Singleton<PlayerModule>::OnDestroy();
}

// ---------------------------------------------------------------------------------- start

void PlayerModule::Init() {
    // No write below the data directory follows a link out of it.
    Utility::SetGuardedRoot(DataPath());
    // Routines stopped here release the loading marks of the lists they were refreshing.
    StopAllCoroutines();
    // Stays false until LoadAssetCoroutine has finished waiting; a relaunch comes through here
    // again and closes the gallery until then.
    isInited = false;
    initStart_ = std::chrono::steady_clock::now();
    inProgressList.clear();
    finishedList.clear();
    triggerPause = true;
    InstallDiskWarning();
    // Has to come before the pruning: PruneLevelCache spares the packages of levels in progress
    // and learns which these are from the lists filled here.
    LoadArchive();
    PruneLevelCache();
    LoadLocalAsset();
    if (HookStore().initGalleryData) {
        HookStore().initGalleryData();
    } else if (GameModule* game = GameModule::Instance()) {
        game->InitGalleryData(CategoryCount());
    }
    StartCoroutine(LoadAssetCoroutine());
}

void PlayerModule::InstallDiskWarning() {
    // The handler captures nothing and looks the message bus up each time, so it does not depend
    // on this module's lifetime. An exception from a receiver is logged here and does not travel
    // back into the archive code that reported the disk trouble.
    ArchiveUtility::SetDiskWarningHandler([](const std::string&) {
        MessageModule* bus = MessageModule::Instance();
        if (bus == nullptr) return;
        try {
            bus->PostMessage("WarningDialog", nullptr, OneEventArgs(Localize("DISK_WARNING")));
        } catch (const std::exception& e) {
            Engine::LogError(std::string("[PlayerModule] WarningDialog failed: ") + e.what());
        }
    });
}

void PlayerModule::LoadArchive() {
    // Writes cut short by a killed process leave their temporary files; the archives themselves
    // are whole (each is replaced in one rename).
    Utility::RemoveLeftoverTemporaries(PlayerArchiveDir());
    Utility::RemoveLeftoverTemporaries(ConfigDir());
    // Loads all four archives (statistics, progress, favourites and update dates), not the
    // statistics alone; the loop below needs the progress.
    LoadStatArchive();
    inProgressList.clear();
    finishedList.clear();
    // Exactly 100 counts as finished and any other stored value as in progress: 42 goes to
    // inProgressList, 100 to finishedList.
    for (const auto& [level, progress] : progressDictArchive)
        (progress == 100 ? finishedList : inProgressList).push_back(level);
}

// An archive that yields nothing is replaced by an empty one and written at once. The flag passed
// with each file is the one its save method passes too (false for the update dates, true for the
// others), and the two have to be changed together.
void PlayerModule::LoadStatArchive() {
    const std::string dir = PlayerArchiveDir() + "/";
    statArchive = ArchiveUtility::LoadPlayerArchive<PlayerStatArchive>(dir + StatArchiveFile, true);
    if (!statArchive) {
        statArchive = PlayerStatArchive{};
        // This moment is day zero for the catalogue: BuildUnlockLevels counts the days from here
        // to decide which pictures are open.
        statArchive->firstLoginTime = DateTime::Now();
        SaveStatArchive();
    }
    auto progress =
        ArchiveUtility::LoadPlayerArchive<Utility::OrderedDict<std::int32_t>>(dir + ProgressArchiveFile, true);
    if (progress) {
        progressDictArchive = std::move(*progress);
    } else {
        progressDictArchive.clear();
        SaveProgressArchive();
    }
    favLevelArchive = ArchiveUtility::LoadPlayerArchive<std::vector<std::string>>(dir + FavArchiveFile, true);
    if (!favLevelArchive) {
        favLevelArchive.emplace();
        SaveFavArchive();
    }
    // The set answers whether a level is a favourite, the vector keeps the order. Both hold the
    // same ids and have to be changed together.
    favLevelHash = std::unordered_set<std::string>(favLevelArchive->begin(), favLevelArchive->end());
    auto updates =
        ArchiveUtility::LoadPlayerArchive<Utility::OrderedDict<DateTime>>(dir + UpdateArchiveFile, false);
    if (updates) {
        updateArchive = std::move(*updates);
    } else {
        updateArchive.clear();
        SaveUpdateArchive();
    }
}

void PlayerModule::LoadLocalAsset() {
    if (!Engine::Services::Installed()) {
        Engine::LogError("[PlayerModule] LoadLocalAsset: no asset archives");
        PopConfigError();
        return;
    }
    auto& assets = Engine::Services::Get().Assets();
    const std::string bundle = std::string(RuntimeDef::ConfigBundlePath).substr(1);
    // Fills one of the optional configuration members; the record type is taken from the member
    // itself, so one lambda serves all three. A text that is missing or cannot be parsed leaves
    // the member empty.
    auto readShipped = [&](const char* name, auto& out) {
        auto text = assets.ReadText(bundle, name);
        using Record = typename std::remove_reference_t<decltype(out)>::value_type;
        out = text ? ArchiveUtility::FromJsonText<Record>(*text) : std::nullopt;
        if (!out) Engine::LogError(std::string("[PlayerModule] LoadLocalAsset: shipped \"") + name +
                                   (text ? "\" is not readable" : "\" is missing"));
        return out.has_value();
    };
    // Evaluation stops at the first document that fails. The loops further down dereference all
    // three members, so they may be reached only when each one holds a value.
    if (!readShipped(RuntimeDef::TopAssetName, topConfig) ||
        !readShipped(RuntimeDef::PromoteAssetName, promoteConfig) ||
        !readShipped(RuntimeDef::CategoryAssetName, categoryConfig)) {
        PopConfigError();
        return;
    }

    const std::string dir = ConfigDir();
    if (!FileExists(dir + "/gc.dat")) {
        if (auto text = assets.ReadText(bundle, RuntimeDef::GameConfigAssetName)) {
            auto record = ArchiveUtility::FromJsonText<GameConfig>(*text);
            // The digest is taken from the shipped text and not from the record as saved, because
            // it is later compared with the check text the server gives for its own document.
            auto md5 = ArchiveUtility::MD5(*text);
            if (record && md5 && ArchiveUtility::SaveJsonFile(*record, dir, "gc.dat"))
                ArchiveUtility::SaveStringFile(dir, "gc.ck", *md5);
        }
    }

    // An id may be named by several of these documents; once its first copy is stored, a later
    // call finds the file and returns.
    for (const auto& c : categoryConfig->data) ExtractShippedList(c.n);
    for (const auto& p : promoteConfig->data) ExtractShippedList(p.n);
    for (const auto& t : topConfig->data)
        if (t.t == TopConfigEntity::OpenList) ExtractShippedList(t.p);
    ExtractShippedList(RuntimeDef::Latest);
}

// Goes from cheap to costly: the progress dictionary, then files by name, then the lists read from
// disk. A level found in a list counts as known even when its unlock day has not come, as the
// unlock day is not looked at.
bool PlayerModule::IsLevelKnown(const std::string& level, const std::string& assetsDir) const {
    if (!IdRule::IsValid(level)) return false;
    if (progressDictArchive.contains(level)) return true;
    if (FileExists(assetsDir + "/Levels/" + level + ".pdf") || FileExists(ZipCacheDir() + level + ".pdf"))
        return true;
    if (Utility::MyPictureUtility::IsMine(level)) return true;
    std::vector<std::string> lists{RuntimeDef::Latest};
    if (categoryConfig)
        for (const auto& c : categoryConfig->data) lists.push_back(c.n);
    if (promoteConfig)
        for (const auto& p : promoteConfig->data) lists.push_back(p.n);
    if (topConfig)
        for (const auto& t : topConfig->data) {
            if (t.t == TopConfigEntity::OpenList) lists.push_back(t.p);
            if (t.t == TopConfigEntity::OpenLevel && t.p == level) return true;
        }
    // Each cached list is read and parsed again here, so an unknown level costs the reading of
    // them all; this is no call to make once a frame.
    for (const auto& list : lists) {
        if (!IdRule::IsValid(list)) continue;
        if (auto lc = LoadCachedList(list))
            for (const auto& d : lc->data)
                if (d.n == level) return true;
    }
    return false;
}

void PlayerModule::ExtractShippedList(const std::string& list) {
    if (!IdRule::IsValid(list)) {
        Engine::LogWarning("[PlayerModule] LoadLocalAsset: skipped list id \"" + list + "\"");
        return;
    }
    const std::string dir = ConfigDir();
    if (FileExists(dir + "/" + list + ".dat")) return;  // a downloaded list is never replaced
    const std::string bundle = std::string(RuntimeDef::ConfigBundlePath).substr(1);
    auto& assets = Engine::Services::Get().Assets();
    if (!assets.Has(bundle, list)) return;  // a list that ships no copy
    auto text = assets.ReadText(bundle, list);
    if (!text) return;
    auto lc = ArchiveUtility::FromJsonText<LevelConfig>(*text);
    auto md5 = ArchiveUtility::MD5(*text);
    // The list must name itself by the id it is stored under, since LoadCachedList refuses a file
    // whose cid differs and the copy would never be used.
    if (!lc || !md5 || lc->cid != list) {
        Engine::LogWarning("[PlayerModule] LoadLocalAsset: shipped list \"" + list +
                           "\" is not a list of that id");
        return;
    }
    if (ArchiveUtility::SaveJsonFile(*lc, dir, list + ".dat"))
        ArchiveUtility::SaveStringFile(dir, list + ".ck", *md5);
}

Engine::Coroutine PlayerModule::LoadAssetCoroutine() {
    // The gallery opens once the refresh ends or the launch has waited long enough for it,
    // whichever comes first; a slow server then finishes the refresh in the background.
    auto done = std::make_shared<bool>(false);
    // The flag is shared and not a local, because the refresh can outlive this coroutine and still
    // has to write to it at its end.
    StartCoroutine(RefreshGameConfig(done));
    // Looks once a frame. The time is counted from the start of Init, so what the archives took to
    // load is part of it: with a limit of 5 seconds and 2 already spent, about 3 are left for the
    // server.
    while (!*done && std::chrono::steady_clock::now() - initStart_ < LimitStore().launchWait)
        co_await Engine::NextFrame{};
    if (!*done)
        Engine::LogInfo("[PlayerModule] the configuration refresh goes on in the background");
    isInited = true;
}

Engine::Coroutine PlayerModule::RefreshGameConfig(std::shared_ptr<bool> done) {
    // An exception is caught here so that the flag is set on failure too; otherwise the launch
    // would sit out its whole waiting time.
    try {
        co_await LoadGameConfigCoroutine();
    } catch (const std::exception& e) {
        Engine::LogError(std::string("[PlayerModule] LoadGameConfigCoroutine: ") + e.what());
    }
    *done = true;
}

Engine::Coroutine PlayerModule::LoadGameConfigCoroutine() {
    const std::string dir = ConfigDir();
    // The cached record is in use from here on, so a request that fails further down still leaves
    // the game with a configuration.
    if (FileExists(dir + "/gc.dat")) gameConfig = ArchiveUtility::LoadJsonFile<GameConfig>(dir + "/gc.dat");
    const DateTime* checked = updateArchive.find(RuntimeDef::GameConfigAssetName);
    // A date of today is not enough by itself: when no record could be loaded, the server is asked
    // all the same.
    if (gameConfig && checked && checked->SameDay(DateTime::Now())) co_return;

    const std::string base = RuntimeDef::ConfigUrl() + "/gc/";
    auto check = Request(base + "gc.ck", CheckOptions());
    if (check) co_await check;
    const std::string cached = ArchiveUtility::LoadStringFile(dir + "/gc.ck");
    // An empty text matches nothing, not even a missing check file.
    if (Succeeded(check) && !cached.empty() && check->Text() == cached) {
        MarkUpdateDate(RuntimeDef::GameConfigAssetName);
        co_return;
    }

    auto doc = Request(base + "gc.dat", DocumentOptions());
    if (doc) co_await doc;
    if (!Succeeded(doc)) co_return;
    auto text = DocumentText(doc);
    auto record = text ? ArchiveUtility::FromJsonText<GameConfig>(*text) : std::nullopt;
    if (!record) {
        Engine::LogWarning("[PlayerModule] the served game configuration is not readable");
        co_return;
    }
    auto md5 = ArchiveUtility::MD5(*text);
    // Neither the files nor the date are touched on a mismatch, so the next launch asks again and
    // the cached configuration stays in use.
    if (md5 && !MatchesCheck(*md5, ServedCheck(check), "the game configuration")) co_return;
    // Taken into use before it is saved: if writing fails, this run still has the new
    // configuration, and the unmarked date makes the next launch ask again.
    gameConfig = *record;
    // The record first, its check text after: a check file never vouches for a record that is
    // not there.
    if (!md5 || !ArchiveUtility::SaveJsonFile(*record, dir, "gc.dat") ||
        !ArchiveUtility::SaveStringFile(dir, "gc.ck", *md5))
        co_return;
    MarkUpdateDate(RuntimeDef::GameConfigAssetName);
}

// Null as long as no configuration is loaded. The pointer leads into gameConfig, whose content a
// refresh in the background can replace, so it is not to be kept across frames.
const std::vector<NotifyContent>* PlayerModule::GetNotifyContents() const {
    return gameConfig ? &gameConfig->nc : nullptr;
}

// ------------------------------------------------------------------------- player records

void PlayerModule::SaveStatArchive() {
    if (statArchive)
        ArchiveUtility::SaveArchive(*statArchive, PlayerArchiveDir(), StatArchiveFile, true);
}

void PlayerModule::SaveProgressArchive() {
    ArchiveUtility::SaveArchive(progressDictArchive, PlayerArchiveDir(), ProgressArchiveFile, true);
}

void PlayerModule::SaveProgressArchiveInBackground() {
    ArchiveUtility::SaveArchiveInBackground(progressDictArchive, PlayerArchiveDir(), ProgressArchiveFile, true);
}

void PlayerModule::SaveFavArchive() {
    // Without a loaded list an empty one is written, so the file exists after the first start.
    ArchiveUtility::SaveArchive(favLevelArchive.value_or(std::vector<std::string>{}),
                                PlayerArchiveDir(), FavArchiveFile, true);
}

void PlayerModule::SaveUpdateArchive() {
    ArchiveUtility::SaveArchive(updateArchive, PlayerArchiveDir(), UpdateArchiveFile, false);
}

// A level without a record and one recorded at 0 give the same answer.
int PlayerModule::GetLevelProgress(const std::string& level) const {
    const std::int32_t* p = progressDictArchive.find(level);
    return p ? *p : 0;
}

void PlayerModule::UpdateLevelProgress(const std::string& level, int progress) {
    // Only 1 to 99 are taken. Completion goes through FinishLevel, which also moves the level
    // between the lists and counts it. The change is made in memory alone; the caller saves the
    // progress archive when it sees fit.
    if (progress <= 0 || progress >= 100) return;
    progressDictArchive.set(level, progress);
    if (!Contains(inProgressList, level)) inProgressList.push_back(level);
}

// Saves the statistics but not the progress, so a caller that wants the 100 on disk saves the
// progress archive afterwards, as RepairLevelProgress does.
void PlayerModule::FinishLevel(const std::string& level) {
    progressDictArchive.set(level, 100);
    Remove(inProgressList, level);
    if (!Contains(finishedList, level)) finishedList.push_back(level);
    if (statArchive) {
        // Goes up with each call, also for a level that was finished before; CanShowRateDialog
        // measures its intervals by the finish count.
        ++statArchive->finishCount;
        SaveStatArchive();
    }
}

void PlayerModule::RepairLevelProgress(const std::string& level) {
    FinishLevel(level);
    SaveProgressArchive();
}

LevelState PlayerModule::GetLevelState(const std::string& level) const {
    if (level.empty()) return LevelState::Normal;
    // Tested before the in-progress list, so a level standing in both counts as finished.
    if (Contains(finishedList, level)) return LevelState::Finished;
    if (Contains(inProgressList, level)) return LevelState::InProgress;
    return LevelState::Normal;
}

// Forgets the player's work on a level. With delCache false the downloaded package stays and the
// level can be started afresh without a request; with true it goes as well.
void PlayerModule::RemoveRecord(const std::string& level, bool delCache) {
    if (progressDictArchive.erase(level)) SaveProgressArchive();
    Remove(inProgressList, level);
    Remove(finishedList, level);
    // The id becomes part of the paths below, so files are touched only when it passes the rule; a
    // refused id still loses its records above.
    if (IdRule::IsValid(level)) {
        if (delCache) ArchiveUtility::DelArchive(ZipCacheDir() + level + ".pdf");
        ArchiveUtility::DelDir(WorkDir(level));
        // Deleting one of the player's own pictures deletes the picture itself, with what was
        // unpacked of it.
        if (delCache && MyPictureUtility::IsMine(level)) {
            MyPictureUtility::Delete(level);
            std::error_code ec;
            // The inner archive and the unpacked folder in the cache go too. Either may be absent,
            // and the error code keeps that from throwing.
            std::filesystem::remove(ZipCacheDir() + level + ".dat", ec);
            std::filesystem::remove_all(ZipCacheDir() + level, ec);
            if (favLevelArchive) Remove(*favLevelArchive, level);
            // The set decides whether to save, so nothing is written when the picture was no
            // favourite.
            if (favLevelHash.erase(level)) SaveFavArchive();
        }
    } else {
        Engine::LogWarning("[PlayerModule] RemoveRecord: no files for level id \"" + level + "\"");
    }
    if (HookStore().removeTexture) HookStore().removeTexture(level);
}

void PlayerModule::AddOrRemoveFavList(const std::string& level) {
    if (!favLevelArchive) favLevelArchive.emplace();
    if (favLevelHash.count(level) != 0) {
        Remove(*favLevelArchive, level);
        favLevelHash.erase(level);
    } else {
        // New favourites go to the front: adding c to [b, a] gives [c, b, a].
        favLevelArchive->insert(favLevelArchive->begin(), level);
        favLevelHash.insert(level);
    }
    SaveFavArchive();
}

void PlayerModule::SetOpenCount(int value) {
    if (!statArchive) return;
    statArchive->openCount = value;
    SaveStatArchive();
}

void PlayerModule::AddQuitLevelCount() {
    ++quitLevelCount;
    if (!statArchive) return;
    ++statArchive->quitCount;
    SaveStatArchive();
}

// Asking has an effect of its own: a yes given by the interval rule is recorded at once, so a
// second call right after it answers no. Call it only when the dialog will really be shown.
bool PlayerModule::CanShowRateDialog() {
    if (!Engine::Services::Installed()) return false;
    auto& prefs = Engine::Services::Get().Prefs();
    int rate = prefs.FindInt(RuntimeDef::RateKey).value_or(-1);
    if (rate > 0) return false;
    // Nothing stored reads as -1: the first question comes once more than one level is finished,
    // and no interval applies yet.
    if (rate == -1) return FinishCount() > 1;
    int last = prefs.GetInt(RuntimeDef::LastRateKey, RuntimeDef::LastRateDefault);
    // With the last question at 3 finished levels, 8 gives 8 - 3 = 5 and asks again; 8 is then
    // stored and the next question comes at 13.
    if (FinishCount() - last >= 5) {
        prefs.SetInt(RuntimeDef::LastRateKey, FinishCount());
        return true;
    }
    return false;
}

// Written to disk at once, so that another launch on the same day already finds the date and skips
// the check.
void PlayerModule::MarkUpdateDate(const std::string& uk) {
    updateArchive.set(uk, DateTime::Now());
    SaveUpdateArchive();
}

// ------------------------------------------------------------------------ catalogue lists

std::vector<LevelData> PlayerModule::GetLevelList(const std::string& cate) {
    if (cate == MyPictureUtility::CategoryId) {
        // Made on this device: nothing to refresh from the endpoint.
        std::vector<LevelData> mine;
        for (const std::string& id : MyPictureUtility::List()) {
            LevelData d;
            d.n = id;
            mine.push_back(std::move(d));
        }
        return mine;
    }
    // The id goes into both a file path and a URL further down, so it is checked before either is
    // built.
    if (!IdRule::IsValid(cate)) {
        Engine::LogWarning("[PlayerModule] GetLevelList: refused list id \"" + cate + "\"");
        return {};
    }
    // Memory first, then the cached file. With neither, the caller gets an empty list now and
    // hears of the download through "ReloadLevel", on which it asks again.
    if (unlockLevelDict.count(cate) == 0) {
        auto lc = LoadCachedList(cate);
        if (!lc) {
            StartCoroutine(LevelRemoteLoad(cate));
            return {};
        }
        BuildUnlockLevels(*lc);
    }
    StartCoroutine(LevelRemoteUpdate(cate));
    // Looked up only after the coroutine was started, since that routine may rebuild this very
    // entry. The caller gets a copy, which a later rebuild does not change.
    auto it = unlockLevelDict.find(cate);
    if (it != unlockLevelDict.end() && !it->second.empty()) return it->second;
    return {};
}

// The name goes into the path as given, so callers validate it first. A file that holds another
// list's id counts as not cached.
std::optional<LevelConfig> PlayerModule::LoadCachedList(const std::string& cate) const {
    auto lc = ArchiveUtility::LoadJsonFile<LevelConfig>(ConfigDir() + "/" + cate + ".dat");
    if (lc && lc->cid != cate) {
        Engine::LogWarning("[PlayerModule] cached list \"" + cate + "\" names itself \"" + lc->cid + "\"");
        return std::nullopt;
    }
    return lc;
}

void PlayerModule::BuildUnlockLevels(const LevelConfig& lc) {
    const std::string& id = lc.cid;
    if (!IdRule::IsValid(id)) {
        Engine::LogWarning("[PlayerModule] BuildUnlockLevels: refused list id \"" + id + "\"");
        return;
    }
    // The entry is created before the early returns, so a list without open pictures still counts
    // as present in GetLevelList. Its build date is not set in that case, and IsLevelNeedBuild
    // does not take the attempt for a build.
    auto& list = unlockLevelDict[id];
    list.clear();
    if (lc.data.empty()) return;
    const DateTime now = DateTime::Now();
    // Days since the first login, or 0 without statistics. IsLevelNew reads the same member, so
    // its answers are as fresh as the last build of a list.
    pastDays = statArchive ? static_cast<int>(DateTime::DaysBetween(statArchive->firstLoginTime, now)) : 0;
    std::vector<LevelData> open;
    std::vector<LevelData> finished;
    for (const LevelData& e : lc.data) {
        if (!IdRule::IsValid(e.n)) {
            Engine::LogWarning("[PlayerModule] list \"" + id + "\": skipped level id \"" + e.n + "\"");
            continue;
        }
        // The player's own pictures have ids of their own that no catalogue entry may take.
        if (e.n.rfind(MyPictureUtility::IdPrefix, 0) == 0) {
            Engine::LogWarning("[PlayerModule] list \"" + id + "\": skipped level id \"" + e.n + "\" (player's own)");
            continue;
        }
        // An unlock day of 0 is open from the start. With pastDays at 10, a picture of day 10 is
        // shown and one of day 11 is left out until a rebuild on the next day.
        if (e.u > 0 && e.u > pastDays) continue;
        (GetLevelProgress(e.n) >= 100 ? finished : open).push_back(e);
    }
    if (open.empty() && finished.empty()) return;
    // Finished pictures move behind the open ones, and each group keeps the order of the
    // catalogue: a (finished), b, c (finished), d becomes b, d, a, c.
    open.insert(open.end(), finished.begin(), finished.end());
    list = std::move(open);
    levelBuildDict[id] = now;
}

bool PlayerModule::IsLevelNew(int unlockday, const std::string& levelName) const {
    if (unlockday == 0 || levelName.empty()) return false;
    LevelState state = GetLevelState(levelName);
    if (state == LevelState::InProgress || state == LevelState::Finished) return false;
    // A picture of day 10 is new while pastDays is 10 to 17, which gives ages 0 to 7; at 18 it no
    // longer is. Pictures that were there from the start, with day 0, were turned away above.
    int age = pastDays - unlockday;
    return age >= 0 && age <= 7;
}

std::string PlayerModule::LevelListUrl(const std::string& cate, bool ver) {
    return RuntimeDef::ConfigUrl() + "/lc/" + cate + (ver ? ".ck" : ".dat");
}

// Asks about the last refresh from the server, whose date is archived and so outlasts the run.
bool PlayerModule::IsLevelNeedUpdate(const std::string& cate) const {
    const DateTime* d = updateArchive.find(cate);
    return d == nullptr || !d->SameDay(DateTime::Now());
}

// Asks about the list in memory. Even an unchanged list is built again on a new day, because more
// unlock days may have been reached.
bool PlayerModule::IsLevelNeedBuild(const std::string& cate) const {
    auto it = levelBuildDict.find(cate);
    return it == levelBuildDict.end() || !it->second.SameDay(DateTime::Now());
}

// The mark also stays true after a download that failed, which is what keeps the list from being
// requested again in this run.
bool PlayerModule::IsLevelLoading(const std::string& cate) const {
    auto it = levelLoadDict.find(cate);
    return it != levelLoadDict.end() && it->second;
}

void PlayerModule::MarkLevelLoading(const std::string& cate, bool loading) {
    levelLoadDict[cate] = loading;
}

void PlayerModule::PostReload(const std::string& cate) {
    MessageModule* bus = MessageModule::Instance();
    if (bus == nullptr) return;
    // A receiver that throws is logged here; otherwise its exception would end the refresh
    // coroutine that made the announcement.
    try {
        bus->PostMessage("ReloadLevel", nullptr, OneEventArgs(cate));
    } catch (const std::exception& e) {
        Engine::LogError("[PlayerModule] ReloadLevel " + cate + " failed: " + e.what());
    }
}

// The id is taken by value because the coroutine's frame outlives the call, and the caller's
// string may be gone by the first resume.
Engine::Coroutine PlayerModule::LevelRemoteUpdate(std::string cate) {
    if (IsLevelNeedUpdate(cate)) {
        if (IsLevelLoading(cate)) co_return;
        MarkLevelLoading(cate, true);
        // Created only after the check for a load under way, so that a second routine for the same
        // list cannot clear the mark of the first when it leaves.
        LoadingMark mark(this, cate);
        auto check = Request(LevelListUrl(cate, true), CheckOptions());
        if (check) co_await check;
        const std::string cached = ArchiveUtility::LoadStringFile(ConfigDir() + "/" + cate + ".ck");
        if (Succeeded(check) && !cached.empty() && check->Text() == cached) {
            mark.Dismiss();
            MarkLevelLoading(cate, false);
            MarkUpdateDate(cate);
            // Equal check texts mean the cached file is current, so a rebuild is due only when the
            // list has no build of today.
            if (IsLevelNeedBuild(cate)) {
                if (auto lc = LoadCachedList(cate)) {
                    BuildUnlockLevels(*lc);
                    PostReload(cate);
                }
            }
            co_return;
        }
        // Reached when the texts differ and also when the check request failed; in the second case
        // there is no digest to hold the document to.
        co_await DownloadLevelList(cate, ServedCheck(check));
        // DownloadLevelList has already decided about the mark, and after a failed request it must
        // stay set; the guard would clear it.
        mark.Dismiss();
        co_return;
    }
    if (IsLevelNeedBuild(cate)) {
        // Refreshed today, built on an earlier day (or not with a result yet). Announced only when
        // the rebuild has pictures: a receiver asks again at once, and an empty list would be
        // rebuilt and announced again without end.
        if (auto lc = LoadCachedList(cate)) {
            BuildUnlockLevels(*lc);
            if (!IsLevelNeedBuild(cate)) PostReload(cate);
        }
    }
}

// For a list without a usable cached file. The update date is not asked, since a date of today is
// no help when there is nothing to show.
Engine::Coroutine PlayerModule::LevelRemoteLoad(std::string cate) {
    if (IsLevelLoading(cate)) co_return;
    MarkLevelLoading(cate, true);
    LoadingMark mark(this, cate);
    // No check text was requested, so the list is taken without a comparison.
    co_await DownloadLevelList(cate, {});
    mark.Dismiss();
}

Engine::Coroutine PlayerModule::DownloadLevelList(std::string cate, std::string servedCheck) {
    auto doc = Request(LevelListUrl(cate, false), DocumentOptions());
    if (doc) co_await doc;
    if (!Succeeded(doc)) co_return;  // the loading mark stays: no retry in this run
    auto text = DocumentText(doc);
    auto lc = text ? ArchiveUtility::FromJsonText<LevelConfig>(*text) : std::nullopt;
    // Taken from the unpacked text as served. Stored as the .ck file, it lets the next check see
    // an unchanged list without downloading it again.
    auto md5 = text ? ArchiveUtility::MD5(*text) : std::nullopt;
    // Like a failed request: the list stays, the next launch tries again.
    if (md5 && !MatchesCheck(*md5, servedCheck, "list \"" + cate + "\"")) co_return;
    bool ok = lc && md5;
    if (ok && lc->cid != cate) {
        // Stored under another id it would never answer this list and be fetched again and again.
        Engine::LogWarning("[PlayerModule] list \"" + cate + "\" was served as \"" + lc->cid + "\"");
        ok = false;
    }
    // The chain stops at the first failure, so the check text is written only once the list itself
    // is stored.
    ok = ok && ArchiveUtility::SaveJsonFile(*lc, ConfigDir(), cate + ".dat") &&
         ArchiveUtility::SaveStringFile(ConfigDir(), cate + ".ck", *md5);
    if (!ok) {
        // An unusable document counts as today's refresh: LevelRemoteUpdate does not ask for it
        // again before another day, and a list built earlier stays in use.
        MarkUpdateDate(cate);
        MarkLevelLoading(cate, false);
        co_return;
    }
    BuildUnlockLevels(*lc);
    // Date and mark are settled before the announcement, because a receiver may call GetLevelList
    // at once and must not set off another request.
    MarkUpdateDate(cate);
    MarkLevelLoading(cate, false);
    PostReload(cate);
}

// ------------------------------------------------------------------------- level packages

void PlayerModule::ClearCache() { ArchiveUtility::DelDir(CacheDir()); }

// Removes the files longest unused until the limit is met and returns how many went. Packages in
// progress and the one being opened are spared but still counted, so the cache can stay above the
// limit: with a limit of 10 and 12 files, 11 of them spared, one goes and 11 remain.
int PlayerModule::PruneLevelCache(const std::string& opening) {
    const std::string dir = ZipCacheDir();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return 0;
    struct Entry {
        fs::path path;
        fs::file_time_type time;
    };
    std::vector<Entry> candidates;
    int files = 0;
    // Looks at the top level only and does not throw; an error while reading the folder ends the
    // loop, and what was found so far is used.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        const fs::path& p = it->path();
        const std::string level = p.stem().string();
        // The inner archive of the opening under way is gone once it has opened.
        if (!opening.empty() && level == opening && p.extension() != ".pdf") continue;
        ++files;
        // Only the .pdf package earns protection. Other files of a level in progress remain
        // candidates.
        const bool kept = p.extension() == ".pdf" &&
                          (level == opening || GetLevelState(level) == LevelState::InProgress);
        if (!kept) candidates.push_back({p, it->last_write_time(fe)});
    }
    if (files <= RuntimeDef::ZipCacheLimit) return 0;
    // Oldest write time first; TouchPackage renews that time, which turns it into a date of last
    // use.
    std::sort(candidates.begin(), candidates.end(),
              [](const Entry& a, const Entry& b) { return a.time < b.time; });
    int removed = 0;
    for (const Entry& e : candidates) {
        if (files <= RuntimeDef::ZipCacheLimit) break;
        std::error_code re;
        // Only a real removal lowers the count, so a file that cannot be deleted is passed over
        // and the next older one left goes in its place.
        if (fs::remove(e.path, re)) {
            --files;
            ++removed;
        }
    }
    Engine::LogInfo("[PlayerModule] level cache over " + std::to_string(RuntimeDef::ZipCacheLimit) +
                    " files: " + std::to_string(removed) + " least recently used removed");
    return removed;
}

// Gives a package the present time so that PruneLevelCache ranks it among the last to go. A
// missing file is no error and none is created.
void PlayerModule::TouchPackage(const std::string& level) {
    if (!IdRule::IsValid(level)) return;
    std::error_code ec;
    fs::last_write_time(ZipCacheDir() + level + ".pdf", fs::file_time_type::clock::now(), ec);
}

// Hands the callback the path of the level's colour picture, or an empty string when there is
// none. The picture has the same name for each level, so the receiver has to take it over before
// another level is loaded.
Engine::Coroutine PlayerModule::LoadLogoPngAssetAsync(
    std::string level, std::function<void(const std::string&)> callback) {
    // The reference leads to the coroutine's own parameter, which lives in its frame and so stays
    // valid across the co_await below.
    auto report = [&callback](const std::string& path) {
        if (callback) callback(path);
    };
    if (!IdRule::IsValid(level)) {
        Engine::LogWarning("[PlayerModule] LoadLogoPngAssetAsync: refused level id \"" + level + "\"");
        report({});
        co_return;
    }
    const std::string zipDir = ZipCacheDir();
    const std::string outer = zipDir + level + ".pdf";
    // The package is opened in a folder of its own ("." is no id character, so no level's files
    // can be named so): whatever the archives hold lands there and nowhere else in the cache.
    const std::string work = zipDir + level + ".open";
    ArchiveUtility::DelDir(work);  // leftovers of an opening that was cut short

    // Holds a value only after a successful unpacking; what follows depends on that and not on
    // where the package came from.
    std::optional<std::string> folder;
    auto unpack = [&] {
        std::string why;
        folder = Utility::LevelPackage::Unpack(outer, work, level, RuntimeDef::UnzipOutterPw(), RuntimeDef::UnzipInnerPw(), &why);
        if (!folder) Engine::LogWarning("[PlayerModule] package of " + level + ": " + why);
        return folder.has_value();
    };
    // A package already in the cache is opened without a request.
    if (FileExists(outer)) {
        unpack();
    } else {
        auto request = Request(ArchiveUtility::LevelDataUrl(level), PackageOptions());
        if (request) co_await request;
        if (!Succeeded(request)) {
            report({});
            co_return;
        }
        // Unpacking is tried only when the download was stored. If storing fails, folder stays
        // empty and the callback gets an empty path.
        if (ArchiveUtility::SaveZip(request->Bytes(), zipDir, level + ".pdf") && !unpack()) {
            // Not a package, or a foreign one: keep no copy that would fail the same way next time.
            ArchiveUtility::DelArchive(outer);
        }
    }
    bool moved = false;
    if (folder) {
        // Without a colour picture there is nothing to hand on: never an earlier "tmp.jpg".
        const std::string colour = *folder + "/" + level + "_color.jpg";
        moved = FileExists(colour) && ArchiveUtility::MoveFile(colour, ThumbDir(), "tmp.jpg");
    }
    // Comes after the move, because the colour picture was unpacked into this folder, and before
    // the report, so the callback finds the working folder already cleared.
    ArchiveUtility::DelDir(work);
    report(moved ? ThumbDir() + "tmp.jpg" : std::string());
}

}  // namespace Quorvel::Module
