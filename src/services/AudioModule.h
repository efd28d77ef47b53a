#pragma once
// Short sound effects on a small pool of players that only grows, to at most MaxSourceCount. The
// clips are every sound of the sound archive, decoded once at start. A player is one channel of
// SDL_mixer; muting sets its volume to zero, so a muted effect keeps playing silently and becomes
// audible when unmuted.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/Singleton.h"

struct Mix_Chunk;
struct SDL_Thread;

namespace Quorvel::Module {

// A decoded effect.
class SoundClip {
public:
    explicit SoundClip(Mix_Chunk* chunk) : chunk_(chunk) {}
    ~SoundClip();
    SoundClip(const SoundClip&) = delete;
    SoundClip& operator=(const SoundClip&) = delete;
    Mix_Chunk* chunk() const { return chunk_; }
    // Length in seconds at the device's rate.
    float length() const;

private:
    Mix_Chunk* chunk_;
};

// One player of the pool.
class AudioPlayer {
public:
    explicit AudioPlayer(int channel) : channel_(channel) {}
    int channel() const { return channel_; }
    bool isPlaying() const;
    bool loop() const { return loop_; }
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    const std::shared_ptr<SoundClip>& clip() const { return clip_; }
    void Play(std::shared_ptr<SoundClip> clip, bool loop);
    void Stop();

private:
    int channel_;
    bool loop_ = false;
    bool mute_ = false;
    std::shared_ptr<SoundClip> clip_;
};

class AudioModule : public Singleton<AudioModule> {
public:
    // The sound archive below the shipped-files directory.
    static constexpr const char* SfxBundlePath = "/d.bundle";
    static constexpr int MaxSourceCount = 10;

    AudioModule() = default;
    ~AudioModule() override;

    // Once per process: opens the audio device, decodes every clip of the sound archive into
    // sfxDict and sets isInited. Without an archive (or a device) sfxDict stays empty.
    void Init();
    // The same with the device opened and the clips decoded on a thread of their own; the first
    // use of the module (a sound, a stop, the mute) waits for it. The launch starts the game so.
    void BeginInit();
    // Plays `name` once, or repeating when `isloop`, on the first player that is free.
    void PlaySfx(const std::string& name, bool isloop = false);
    // The last sound asked for, played or not (diagnostics and tests).
    std::string lastSfx;
    // Stops the players set to loop; other effects play to their end.
    void StopSfx();
    void StopAll() { StopSfx(); }
    // Mutes every player when sound is off, unmutes them when it is on.
    void SetMute();

    void OnDestroy() override;

    // Whether sound is switched on (GameModule.enableSound, the "sound" setting).
    static bool SoundEnabled();

    std::vector<std::unique_ptr<AudioPlayer>> sfxAudioSourceList;
    std::map<std::string, std::shared_ptr<SoundClip>> sfxDict;
    bool isInited = false;

private:
    void FinishInit();
    void LoadClips();
    SDL_Thread* loader_ = nullptr;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> pendingFiles_;
    std::vector<std::pair<std::string, Mix_Chunk*>> loaded_;
    bool OpenDevice();
    void CloseDevice();
    bool deviceOpen_ = false;
    bool noDevice_ = false;  // opening failed (written by the loader, read after it is joined)
    bool startedAudioSubsystem_ = false;
};

}  // namespace Quorvel::Module
