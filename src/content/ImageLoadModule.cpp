#include "content/ImageLoadModule.h"

#include <vector>

#include "content/ArchiveUtility.h"
#include "base/IdRule.h"
#include "content/PhotoImport.h"
#include "content/PlayerModule.h"
#include "engine/Log.h"
#include "base/FileSystem.h"
#include "engine/services/Services.h"
#include "frame/RuntimeDef.h"

namespace Quorvel::Module {

using Engine::TexturePtr;

ImageLoadTask::ImageLoadTask(std::string taskId, int taskType, Handler h)
    : id(std::move(taskId)), type(taskType), handler(std::move(h)), module(ImageLoadModule::Instance()) {
    if (module) moduleAlive_ = module->AliveToken();
}

// The weak token is tested before module is dereferenced, because the raw pointer may dangle once
// the loader is gone.
bool ImageLoadTask::HasModule() const { return module != nullptr && !moduleAlive_.expired() && !module->IsDestroyed(); }

void ImageLoadTask::Run() {
    if (!HasModule()) return;
    isCanceled = false;
    isRunning = true;
    module->StartLoadImage(shared_from_this());
}

// Until Run sets isRunning, cancelling takes the task out of the waiting list. After that it only
// sets a flag, which the coroutine reads when it starts, before it pools the texture and before it
// calls the handler.
void ImageLoadTask::Cancel() {
    if (!isRunning) {
        if (HasModule()) module->RemoveWaitTask(*this);
    } else {
        isCanceled = true;
    }
}

std::string ImageLoadModule::GamePath() { return PlayerModule::Layout().WorkRoot(); }
std::string ImageLoadModule::CachePath() { return PlayerModule::Layout().ThumbDir(); }

void ImageLoadModule::LoadPreviewImage(const ImageLoadTaskPtr& task) {
    if (!task || task->level.empty()) return;
    // A pool hit calls the handler before this method returns and counts one use, just as a
    // finished load does.
    if (TexturePtr tex = GetTexture(task->level)) {
        MarkUse(task->level);
        if (task->handler) task->handler(tex);
        return;
    }
    ScheduleTask(task);
}

void ImageLoadModule::ScheduleTask(ImageLoadTaskPtr task) {
    if (!task) {
        // A null task means "take the next one waiting", in the order they were queued.
        if (waitingTaskList.empty()) return;
        task = waitingTaskList.begin()->second;
        waitingTaskList.erase(waitingTaskList.begin()->first);
    }
    if (static_cast<int>(runningTaskList.size()) < maxLoadTask) {
        // The key joins requester and picture, so one requester that has moved on to another
        // picture can have both loads running at once.
        const std::string key = task->id + task->level;
        auto it = runningTaskList.find(key);
        if (it == runningTaskList.end()) {
            runningTaskList.emplace(key, task);
            task->Run();
        } else {
            // The same requester already loads this picture: let that load deliver.
            task->isCanceled = false;
        }
        return;
    }
    // One entry per requester. A task that is queued already keeps its place, and as the object is
    // reused, the level it holds when it runs is the one loaded.
    if (!waitingTaskList.contains(task->id)) waitingTaskList.set(task->id, task);
}

void ImageLoadModule::StartLoadImage(const ImageLoadTaskPtr& task) {
    StartCoroutine(LoadThumbnailImageCoroutine(task));
}

void ImageLoadModule::FinishTask(const std::string& key) {
    // The slot must be freed first, or ScheduleTask would still count it and put the next task
    // back at the end of the queue.
    runningTaskList.erase(key);
    ScheduleTask(nullptr);
}

void ImageLoadModule::RemoveWaitTask(const ImageLoadTask& task) { waitingTaskList.erase(task.id); }

Engine::Coroutine ImageLoadModule::LoadThumbnailImageCoroutine(ImageLoadTaskPtr task) {
    // Copied because the requester may set another level on the same task while the load is
    // suspended. The file paths and the running key must stay those of the picture that was
    // started.
    const std::string L = task->level;
    const std::string I = task->id;
    if (task->isCanceled) {
        FinishTask(I + L);
        co_return;
    }

    // The player's own preview, then the cache, then the endpoint.
    const std::string preview = GamePath() + L + "/thumbnail.jpg";
    const std::string cached = CachePath() + L + ".jpg";
    // The player's own pictures keep their thumbnail beside their package.
    const std::string mine = Utility::IdRule::IsValid(L) ? Utility::MyPictureUtility::ThumbnailOf(L) : std::string();
    std::string localFile;
    if (Engine::FileSystem::FileExists(preview))
        localFile = preview;
    else if (Engine::FileSystem::FileExists(cached))
        localFile = cached;
    else if (!mine.empty() && Engine::FileSystem::FileExists(mine))
        localFile = mine;

    std::optional<Engine::Image> image;
    bool failed = false;
    std::vector<std::uint8_t> downloaded;
    if (!localFile.empty()) {
        Engine::DecodeOptions decode;
        decode.maxPixels = kThumbnailMaxPixels;
        auto load = Engine::Services::Get().Images().DecodeFile(localFile, decode);
        co_await load;
        image = load->TakeImage();
    } else if (Utility::IdRule::IsValid(L)) {
        Engine::HttpOptions options;
        options.decodeImage = true;
        options.imageOptions.maxPixels = kThumbnailMaxPixels;
        options.maxBytes = 8u << 20;  // a thumbnail, never megabytes
        options.totalTimeout = std::chrono::seconds(30);
        options.stallTimeout = std::chrono::seconds(10);
        options.fileRoot = Utility::RuntimeDef::LevelFileRoot();
        auto request = Engine::Services::Get().Http().Get(Utility::ArchiveUtility::LevelJpgUrl(L), options);
        co_await request;
        failed = !request->Succeeded();
        if (!failed) {
            image = request->TakeImage();
            downloaded = request->TakeBytes();
        }
    } else {
        Engine::LogWarning("[ImageLoadModule] refused level id " + L);
        failed = true;
    }

    TexturePtr result;
    // A local file that did not decode leaves failed false and image empty, which is how it
    // reaches the removal below.
    if (!failed) {
        TexturePtr t = image ? Engine::Texture::FromImageGpuOnly(std::move(*image)) : nullptr;
        if (task->isCanceled || task->level != L) {
            t.reset();  // nobody wants it any more
        } else if (!t) {
            // A local file that does not decode is removed so the next request takes the next source.
            if (!localFile.empty()) Engine::FileSystem::RemoveFile(localFile);
        } else {
            t->SetFilterMode(Engine::FilterMode::Bilinear);
            // If another requester loaded the same picture meanwhile, AddTexture returns the
            // pooled texture and this one is dropped, so both share one.
            result = AddTexture(L, std::move(t));
            result->name = L;
            MarkUse(L);
            if (localFile.empty())
                Utility::ArchiveUtility::SavePng(downloaded, CachePath().substr(0, CachePath().size() - 1), L + ".jpg");
        }
    }

    // The slot is released before the handler runs, so a handler that asks for another picture at
    // once finds the lists up to date. The task's state is then tested again before delivery.
    FinishTask(I + L);
    if (result && !task->isCanceled && task->level == L && task->handler) task->handler(result);
}

// Evicts only when the pool is full. If every pooled texture is in use, nothing can go and the new
// one is returned without being pooled.
TexturePtr ImageLoadModule::AddTexture(const std::string& key, TexturePtr tex) {
    if (TexturePtr* pooled = texturePool.find(key)) return *pooled;
    if (static_cast<int>(texturePool.size()) >= poolSize) RemoveFromEnd();
    if (static_cast<int>(texturePool.size()) < poolSize) texturePool.set(key, tex);
    return tex;
}

TexturePtr ImageLoadModule::GetTexture(const std::string& key) const {
    const TexturePtr* t = texturePool.find(key);
    return t ? *t : nullptr;
}

void ImageLoadModule::RemoveTexture(const std::string& key) {
    texturePool.erase(key);
    curUseHash.erase(key);
}

void ImageLoadModule::RemoveFromEnd() {
    // The keys are copied first because RemoveTexture erases from the container being walked. The
    // walk goes from the oldest key, skips those in use and stops once one place is free.
    std::vector<std::string> keys;
    keys.reserve(texturePool.size());
    for (const auto& [k, v] : texturePool) keys.push_back(k);
    for (const std::string& k : keys) {
        if (IsInHash(k)) continue;
        RemoveTexture(k);
        if (static_cast<int>(texturePool.size()) < poolSize) return;
    }
}

void ImageLoadModule::MarkUse(const std::string& key) {
    if (key.empty()) return;
    ++curUseHash[key];
    // The pool grows to hold every picture in use: with a size of 10, an eleventh distinct key
    // raises it to 11. It is not lowered again when uses end.
    if (static_cast<int>(curUseHash.size()) > poolSize) poolSize = static_cast<int>(curUseHash.size());
}

void ImageLoadModule::UnMarkUse(const std::string& key) {
    if (key.empty()) return;
    auto it = curUseHash.find(key);
    if (it == curUseHash.end()) return;
    if (it->second > 1)
        --it->second;
    else
        curUseHash.erase(it);
}

bool ImageLoadModule::IsInHash(const std::string& key) const {
    auto it = curUseHash.find(key);
    return it != curUseHash.end() && it->second > 0;
}

int ImageLoadModule::UseCount(const std::string& key) const {
    auto it = curUseHash.find(key);
    return it == curUseHash.end() ? 0 : it->second;
}

void ImageLoadModule::ClearAll() {
    texturePool.clear();
    curUseHash.clear();
    waitingTaskList.clear();
    runningTaskList.clear();
}

void ImageLoadModule::Init() {
    // A repeated call must not clear the pool and the counts under cells that are showing
    // pictures.
    if (isInited) return;
    ClearAll();
    isInited = true;
}

void ImageLoadModule::DumpPooSize() const {
    Engine::LogInfo("[TexturePoolModule] DumpPoolSize, pool_size = " + std::to_string(poolSize) +
                    ", used_size = " + std::to_string(texturePool.size()) +
                    ", realsize = " + std::to_string(texturePool.size()));
}

void ImageLoadModule::DumpAll() const {
    DumpPooSize();
    std::string pool = "Texture Pool : ";
    for (const auto& [k, v] : texturePool) pool += k + ", ";
    Engine::LogInfo(pool);
    std::string hash = "Hash : ";
    for (const auto& [k, n] : curUseHash) hash += k + "=" + std::to_string(n) + ", ";
    Engine::LogInfo(hash);
}

void ImageLoadModule::DumpTaskInfo() const {
    Engine::LogInfo("[ImageLoadModule] WatiingTaskList = " + std::to_string(waitingTaskList.size()) +
                    ", RunningTaskList = " + std::to_string(runningTaskList.size()));
}

}  // namespace Quorvel::Module
