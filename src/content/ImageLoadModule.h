#pragma once
// Catalogue thumbnails for the gallery's cells: at most ten loads at a time, from the player's own
// preview of a work, the thumbnail cache or the level-package endpoint, kept in one pool of
// textures shared by every cell. Use counts keep the textures that some cell shows from eviction.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "content/OrderedDict.h"
#include "engine/Coroutine.h"
#include "engine/Texture.h"
#include "frame/Singleton.h"

namespace Quorvel::Module {

class ImageLoadModule;

// One requester's request, reused for every picture it shows: set `level`, then
// ImageLoadModule::LoadPreviewImage. Made with std::make_shared (the loader keeps it while it waits
// or runs).
class ImageLoadTask : public std::enable_shared_from_this<ImageLoadTask> {
public:
    using Handler = std::function<void(const Engine::TexturePtr&)>;

    ImageLoadTask(std::string id, int type, Handler handler);

    std::string id;
    std::string level;
    int type = 1;
    Handler handler;
    bool isRunning = false;
    bool isCanceled = false;
    ImageLoadModule* module = nullptr;

    void Run();
    void Cancel();
    // The loader is still there (a holder destroyed at teardown may outlive it).
    bool HasModule() const;

private:
    std::weak_ptr<void> moduleAlive_;
};

using ImageLoadTaskPtr = std::shared_ptr<ImageLoadTask>;

class ImageLoadModule : public Singleton<ImageLoadModule> {
public:
    int maxLoadTask = 10;
    int poolSize = 10;
    bool isInited = false;

    void LoadPreviewImage(const ImageLoadTaskPtr& task);
    void ScheduleTask(ImageLoadTaskPtr task);
    void StartLoadImage(const ImageLoadTaskPtr& task);
    void FinishTask(const std::string& key);
    void RemoveWaitTask(const ImageLoadTask& task);

    Engine::TexturePtr AddTexture(const std::string& key, Engine::TexturePtr tex);
    Engine::TexturePtr GetTexture(const std::string& key) const;
    void RemoveTexture(const std::string& key);
    void RemoveFromEnd();
    void MarkUse(const std::string& key);
    void UnMarkUse(const std::string& key);
    bool IsInPool(const std::string& key) const { return texturePool.contains(key); }
    bool IsInHash(const std::string& key) const;
    void ClearAll();
    void Init();

    void DumpPooSize() const;
    void DumpAll() const;
    void DumpTaskInfo() const;

    // Read-only views for tests and diagnostics.
    std::size_t WaitingCount() const { return waitingTaskList.size(); }
    std::size_t RunningCount() const { return runningTaskList.size(); }
    std::size_t PoolCount() const { return texturePool.size(); }
    int UseCount(const std::string& key) const;

    // Thumbnails are 400 x 400; a header claiming more than this is refused before decoding.
    static constexpr std::uint64_t kThumbnailMaxPixels = 1024ull * 1024;

    // Where the thumbnails come from.
    static std::string GamePath();   // <data>/data/g/
    static std::string CachePath();  // <data>/cache/t/

private:
    Engine::Coroutine LoadThumbnailImageCoroutine(ImageLoadTaskPtr task);

    Utility::OrderedDict<ImageLoadTaskPtr> waitingTaskList;  // by task id, first in first out
    std::unordered_map<std::string, ImageLoadTaskPtr> runningTaskList;  // by task id + level
    std::unordered_map<std::string, int> curUseHash;
    Utility::OrderedDict<Engine::TexturePtr> texturePool;  // oldest first
};

}  // namespace Quorvel::Module
