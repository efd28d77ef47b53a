/*
 * Reads the sound archive on the calling thread, then opens the audio device and decodes the clips
 * on a loader thread. The loader leaves its results in loaded_; FinishInit joins it and moves them
 * into sfxDict, so the two threads share state without a lock. Playing, stopping and muting
 * therefore call FinishInit first and may block until decoding ends. Shutdown follows the same
 * order: join, halt the channels, free the clips, close the device.
 */
#include "services/AudioModule.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/Log.h"
#include "engine/services/AssetArchive.h"
#include "engine/services/Services.h"
#include "frame/GameModule.h"
#include "frame/RuntimeDef.h"

namespace Quorvel::Module {

using Engine::LogError;
using Engine::LogInfo;
using Engine::LogWarning;

// Mix_FreeChunk halts any channel still playing the chunk.
SoundClip::~SoundClip() {
    if (chunk_) Mix_FreeChunk(chunk_);
}

float SoundClip::length() const {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!chunk_ || !Mix_QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) return 0;
    const int bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    // Loading converts a clip to the device's format, so its byte count divides by the device's
    // byte rate: 88,200 bytes at 44,100 Hz, stereo, 16 bit is 88,200 / (44,100 * 2 * 2) = 0.5
    // seconds.
    return static_cast<float>(chunk_->alen) / static_cast<float>(freq * channels * bytesPerSample);
}

bool AudioPlayer::isPlaying() const { return Mix_Playing(channel_) != 0; }

void AudioPlayer::SetMute(bool mute) {
    mute_ = mute;
    Mix_Volume(channel_, mute ? 0 : MIX_MAX_VOLUME);
}

void AudioPlayer::Play(std::shared_ptr<SoundClip> clip, bool loop) {
    // Sharing the clip keeps its chunk alive while the channel plays it, even if sfxDict drops it.
    // The clip must not be null, as it is dereferenced below.
    clip_ = std::move(clip);
    loop_ = loop;
    Mix_Volume(channel_, mute_ ? 0 : MIX_MAX_VOLUME);
    if (Mix_PlayChannel(channel_, clip_->chunk(), loop ? -1 : 0) < 0) {
        LogWarning(std::string("[AudioModule] play failed: ") + Mix_GetError());
    }
}

void AudioPlayer::Stop() { Mix_HaltChannel(channel_); }

AudioModule::~AudioModule() {
    // Both calls do nothing after an earlier OnDestroy: no loader is left to join and the device
    // is already closed.
    FinishInit();
    CloseDevice();
}

void AudioModule::OnDestroy() {
    FinishInit();
    CloseDevice();
    Singleton<AudioModule>::OnDestroy();
}

bool AudioModule::SoundEnabled() {
    if (auto* game = GameModule::Instance()) return game->enableSound;
    // Shutting down: the stored setting still answers.
    return Engine::Services::Get().Prefs().GetInt(Utility::RuntimeDef::SoundKey,
                                                   Utility::RuntimeDef::SoundDefault) > 0;
}

bool AudioModule::OpenDevice() {
    if (deviceOpen_) return true;
    // Only a subsystem started here is shut down again by this module; one that was already
    // running is left to its owner.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            LogWarning(std::string("[AudioModule] no audio device: ") + SDL_GetError());
            noDevice_ = true;
            return false;
        }
        startedAudioSubsystem_ = true;
    }
    // Small buffer: effects follow the tap that caused them closely.
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LogWarning(std::string("[AudioModule] no audio device: ") + Mix_GetError());
        noDevice_ = true;
        if (startedAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        startedAudioSubsystem_ = false;
        return false;
    }
    // A player's channel number is its place in the pool, 0 to 9, so that many channels must
    // exist.
    Mix_AllocateChannels(MaxSourceCount);
    deviceOpen_ = true;
    return true;
}

void AudioModule::CloseDevice() {
    if (!deviceOpen_) return;
    Mix_HaltChannel(-1);
    // Players hold shares in the clips, so both they and sfxDict must let go before the chunks are
    // freed.
    sfxAudioSourceList.clear();
    sfxDict.clear();  // frees the chunks while the device is still open
    Mix_CloseAudio();
    if (startedAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    startedAudioSubsystem_ = false;
    deviceOpen_ = false;
}

void AudioModule::Init() {
    BeginInit();
    FinishInit();
}

void AudioModule::BeginInit() {
    if (isInited) return;
    for (auto& p : sfxAudioSourceList) p->Stop();
    sfxAudioSourceList.clear();
    sfxDict.clear();
    // Set before the work that can fail, so a missing archive is reported once and not tried again
    // by later calls.
    isInited = true;

    auto* library = dynamic_cast<Engine::AssetLibrary*>(&Engine::Services::Get().Assets());
    if (!library) {
        LogError("[AudioModule] Init : no shipped assets directory");
        return;
    }
    std::string why;
    auto archive = Engine::AssetArchive::Open(library->Directory() + SfxBundlePath, &why);
    if (!archive) {
        LogError("[AudioModule] Init : cannot open " + library->Directory() + SfxBundlePath + ": " + why);
        return;
    }
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const std::string& name : archive->Names()) {
        auto bytes = archive->ReadBytes(name, &why);
        if (!bytes) {
            LogError("[AudioModule] Init : cannot read " + name + ": " + why);
            continue;
        }
        files.emplace_back(name, std::move(*bytes));
    }
    // Opening the device can take a tenth of a second (more when the sound server is missing and
    // every backend is tried): it and the decoding run beside the launch screen. An SDL thread, so
    // that SDL frees what it keeps for the thread (its error text) when the thread ends.
    pendingFiles_ = std::move(files);
    loader_ = SDL_CreateThread(
        [](void* self) {
            static_cast<AudioModule*>(self)->LoadClips();
            return 0;
        },
        "quorvel-audio", this);
    // Without a thread the clips are decoded here; loader_ stays null and FinishInit recognises
    // this case by loaded_ not being empty.
    if (!loader_) LoadClips();
}

void AudioModule::LoadClips() {
    // The local copy owns the encoded bytes, which the stream below reads in place; they are freed
    // on return, also when there is no device.
    auto files = std::move(pendingFiles_);
    if (!OpenDevice()) return;
    for (const auto& [name, bytes] : files) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        // Closed here: SDL_mixer does not close the stream when it does not recognise the format.
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!chunk) {
            LogWarning("[AudioModule] Init : " + name + " is not a sound: " + Mix_GetError());
            continue;
        }
        loaded_.emplace_back(name, chunk);
    }
}

// Cheap once the clips are in place: loader_ is null and loaded_ is empty, so it returns at once.
// If two entries share a name, the later clip replaces the earlier one, which is then freed.
void AudioModule::FinishInit() {
    if (loader_) {
        SDL_WaitThread(loader_, nullptr);
        loader_ = nullptr;
    } else if (loaded_.empty()) {
        return;
    }
    for (auto& [name, chunk] : loaded_) sfxDict[name] = std::make_shared<SoundClip>(chunk);
    loaded_.clear();
    LogInfo("[AudioModule] Init : " + std::to_string(sfxDict.size()) + " sounds");
}

void AudioModule::PlaySfx(const std::string& name, bool isloop) {
    FinishInit();
    lastSfx = name;
    // Said once when the device failed to open; every effect is silent, none is missing.
    if (noDevice_) return;
    const auto clip = sfxDict.find(name);
    if (clip == sfxDict.end()) {
        LogWarning("[AudioModule] PlaySfx: " + name + " not found !");
        return;
    }
    AudioPlayer* player = nullptr;
    // Takes the first idle player. With players 0 and 1 busy and 2 idle, 2 is used; with all three
    // busy, a fourth is created on channel 3. When all ten are busy the new sound is dropped and
    // the running ones go on.
    for (auto& p : sfxAudioSourceList) {
        if (!p->isPlaying()) {
            player = p.get();
            break;
        }
    }
    if (!player) {
        if (static_cast<int>(sfxAudioSourceList.size()) >= MaxSourceCount) {
            LogError("[AudioModule] Audio Source is full !");
            return;
        }
        auto created = std::make_unique<AudioPlayer>(static_cast<int>(sfxAudioSourceList.size()));
        // Set before Play, which applies the player's own mute state to the channel.
        created->SetMute(!SoundEnabled());
        player = created.get();
        sfxAudioSourceList.push_back(std::move(created));
    }
    player->Play(clip->second, isloop);
}

void AudioModule::StopSfx() {
    FinishInit();
    for (auto& p : sfxAudioSourceList) {
        // The loop mark outlasts a stop, so this may halt a channel that is already idle, which
        // does no harm; the next Play sets the mark anew.
        if (p->loop()) p->Stop();
    }
}

void AudioModule::SetMute() {
    FinishInit();
    const bool mute = !SoundEnabled();
    // Reaches existing players only; those created later read the setting in PlaySfx.
    for (auto& p : sfxAudioSourceList) p->SetMute(mute);
}

}  // namespace Quorvel::Module
