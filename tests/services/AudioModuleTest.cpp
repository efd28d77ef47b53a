// The effect pool over SDL_mixer on the dummy audio driver (which plays in real time), with clips
// decoded from a real sound archive.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <thread>

#include "../ui_locale/TestKit.h"
#include "frame/GameModule.h"
#include "services/AudioModule.h"

using Quorvel::Engine::LogLevel;
using Quorvel::Module::AudioModule;
using Quorvel::Module::GameModule;
using QuorvelTest::LogCapture;

namespace {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameModule::ResetForTesting();
        // The dummy driver plays in real time without a sound card.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The archive holds a short and a long effect, and one entry that is no sound.
        QuorvelTest::WriteZip(dir / "assets/d.bundle", {
                                                           {"color_complete", QuorvelTest::MakeWav(0.05)},
                                                           {"fireworks", QuorvelTest::MakeWav(3.0)},
                                                           {"readme", "not a sound"},
                                                       });
    }
    void TearDown() override {
        Quorvel::Engine::Scene::DestroyAll();
        GameModule::ResetForTesting();
    }
    // What the options window's sound switch changes.
    void SetSound(bool on) { GameModule::Instance()->enableSound = on; }
    // Waits (at most a few seconds) until no player is busy.
    static bool WaitUntilQuiet(AudioModule& m) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            bool busy = false;
            for (auto& p : m.sfxAudioSourceList) busy = busy || (p->isPlaying() && !p->loop());
            if (!busy) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    QuorvelTest::TempDir dir;
    QuorvelTest::InstalledServices services{dir};
    LogCapture log;
};

}  // namespace

TEST_F(AudioTest, InitDecodesEverySoundOfTheArchive) {
    AudioModule m;
    m.Init();
    ASSERT_TRUE(m.isInited);
    ASSERT_EQ(m.sfxDict.size(), 2u) << "is the dummy audio driver available?";
    EXPECT_TRUE(m.sfxDict.count("color_complete"));
    EXPECT_TRUE(m.sfxDict.count("fireworks"));
    EXPECT_NEAR(m.sfxDict["fireworks"]->length(), 3.0, 0.05);
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "[AudioModule] Init : readme is not a sound"), 1);
    EXPECT_TRUE(m.sfxAudioSourceList.empty());
    m.Init();  // once only
    EXPECT_EQ(m.sfxDict.size(), 2u);
}

// The launch opens the device and decodes beside its first frames; the first effect waits for that.
TEST_F(AudioTest, StartedInTheBackgroundTheFirstEffectStillPlays) {
    AudioModule m;
    m.BeginInit();
    ASSERT_TRUE(m.isInited);
    m.PlaySfx("color_complete");
    ASSERT_EQ(m.sfxDict.size(), 2u) << "is the dummy audio driver available?";
    ASSERT_EQ(m.sfxAudioSourceList.size(), 1u);
    EXPECT_EQ(m.sfxAudioSourceList[0]->clip(), m.sfxDict["color_complete"]);
    m.BeginInit();  // once only
    EXPECT_EQ(m.sfxDict.size(), 2u);
}

TEST_F(AudioTest, WithoutTheArchiveEveryEffectIsNotFound) {
    std::filesystem::remove(dir / "assets/d.bundle");
    AudioModule m;
    m.Init();
    EXPECT_TRUE(m.isInited);
    EXPECT_TRUE(m.sfxDict.empty());
    m.PlaySfx("color_complete");
    EXPECT_EQ(log.Count(LogLevel::Warning, "[AudioModule] PlaySfx: color_complete not found !"), 1);
    EXPECT_TRUE(m.sfxAudioSourceList.empty());
}

TEST_F(AudioTest, WithoutADeviceItIsSaidOnceAndEffectsAreNotMissing) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioModule m;
    m.Init();
    EXPECT_TRUE(m.isInited);
    for (int i = 0; i < 3; ++i) m.PlaySfx("color_complete");
    m.PlaySfx("trumpet");
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "[AudioModule] no audio device"), 1);
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "not found"), 0);
    EXPECT_TRUE(m.sfxAudioSourceList.empty());
}

TEST_F(AudioTest, UnknownEffectIsReportedAndNothingPlays) {
    AudioModule m;
    m.Init();
    m.PlaySfx("trumpet");
    EXPECT_EQ(log.Count(LogLevel::Warning, "[AudioModule] PlaySfx: trumpet not found !"), 1);
    EXPECT_TRUE(m.sfxAudioSourceList.empty());
}

TEST_F(AudioTest, SoundOffAtStartMutesTheFirstPlayerUntilSoundIsSwitchedOn) {
    SetSound(false);
    AudioModule m;
    m.Init();
    m.PlaySfx("fireworks");
    ASSERT_EQ(m.sfxAudioSourceList.size(), 1u);
    auto& first = *m.sfxAudioSourceList[0];
    EXPECT_TRUE(first.mute());
    EXPECT_TRUE(first.isPlaying());  // muted players still play
    EXPECT_EQ(Mix_Volume(first.channel(), -1), 0);

    SetSound(true);
    m.SetMute();
    EXPECT_FALSE(first.mute());
    EXPECT_EQ(Mix_Volume(first.channel(), -1), MIX_MAX_VOLUME);
    EXPECT_TRUE(first.isPlaying());  // the rest of the effect is heard
    m.PlaySfx("fireworks");
    ASSERT_EQ(m.sfxAudioSourceList.size(), 2u);
    EXPECT_FALSE(m.sfxAudioSourceList[1]->mute());

    SetSound(false);
    m.SetMute();
    for (auto& p : m.sfxAudioSourceList) EXPECT_TRUE(p->mute());
}

TEST_F(AudioTest, QuickSuccessionUsesASecondPlayerOnlyWhileTheFirstStillPlays) {
    AudioModule m;
    m.Init();
    ASSERT_EQ(m.sfxDict.size(), 2u);
    m.PlaySfx("color_complete");
    m.PlaySfx("color_complete");
    ASSERT_EQ(m.sfxAudioSourceList.size(), 2u);
    ASSERT_TRUE(WaitUntilQuiet(m));
    m.PlaySfx("color_complete");
    ASSERT_EQ(m.sfxAudioSourceList.size(), 2u);
    EXPECT_TRUE(m.sfxAudioSourceList[0]->isPlaying());
    // The first free player in creation order is the one reused.
    EXPECT_EQ(m.sfxAudioSourceList[0]->clip(), m.sfxDict["color_complete"]);
}

TEST_F(AudioTest, EleventhEffectAtOnceIsDroppedWithoutInterruptingTheOthers) {
    AudioModule m;
    m.Init();
    for (int i = 0; i < AudioModule::MaxSourceCount; ++i) m.PlaySfx("fireworks");
    ASSERT_EQ(m.sfxAudioSourceList.size(), 10u);
    EXPECT_EQ(log.Count(LogLevel::Error, "[AudioModule] Audio Source is full !"), 0);
    m.PlaySfx("color_complete");
    EXPECT_EQ(log.Count(LogLevel::Error, "[AudioModule] Audio Source is full !"), 1);
    EXPECT_EQ(m.sfxAudioSourceList.size(), 10u);
    for (auto& p : m.sfxAudioSourceList) {
        EXPECT_TRUE(p->isPlaying());
        EXPECT_EQ(p->clip(), m.sfxDict["fireworks"]);
    }
}

TEST_F(AudioTest, StopSfxEndsLoopsButNotOneShotEffects) {
    AudioModule m;
    m.Init();
    m.PlaySfx("fireworks");
    m.PlaySfx("color_complete", true);
    ASSERT_EQ(m.sfxAudioSourceList.size(), 2u);
    auto& once = *m.sfxAudioSourceList[0];
    auto& looped = *m.sfxAudioSourceList[1];
    EXPECT_TRUE(looped.loop());
    // A looping 50 ms clip is still playing long after its length.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(looped.isPlaying());
    m.StopSfx();
    EXPECT_FALSE(looped.isPlaying());
    EXPECT_TRUE(once.isPlaying());
    m.StopAll();
    EXPECT_TRUE(once.isPlaying());
}

// The sound archive the build ships holds the two effects the game plays, and they decode.
TEST(ShippedSounds, TheBuiltSoundArchiveHoldsBothEffects) {
    namespace fs = std::filesystem;
    const fs::path assets = fs::path(QUORVEL_BUILD_DIR) / "assets";
    if (!fs::exists(assets / "d.bundle")) GTEST_SKIP() << "the build has not made d.bundle";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    QuorvelTest::TempDir dir;
    QuorvelTest::InstalledServices services{dir};
    Quorvel::Engine::Services::Get().assets = std::make_shared<Quorvel::Engine::AssetLibrary>(assets.string());
    AudioModule m;
    m.Init();
    ASSERT_TRUE(m.sfxDict.count("color_complete"));
    ASSERT_TRUE(m.sfxDict.count("fireworks"));
    // Short enough to follow a tap, long enough to be heard.
    EXPECT_GT(m.sfxDict["color_complete"]->length(), 0.1f);
    EXPECT_LT(m.sfxDict["color_complete"]->length(), 2.0f);
    EXPECT_GT(m.sfxDict["fireworks"]->length(), 0.5f);
    m.PlaySfx("fireworks");
    ASSERT_EQ(m.sfxAudioSourceList.size(), 1u);
    EXPECT_TRUE(m.sfxAudioSourceList[0]->isPlaying());
    Quorvel::Engine::Scene::DestroyAll();
    GameModule::ResetForTesting();
}
