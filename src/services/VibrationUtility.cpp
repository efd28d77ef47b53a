/*
 * Plays single vibrations and timed on/off patterns on the Android vibrator or on an SDL haptic
 * device or controller. A single request goes straight to the current vibrator. Android's own
 * vibrator takes a whole pattern at once; elsewhere StepPattern runs from the poll list, asks
 * VibrationPattern which step the elapsed time falls in and sends a command when that step
 * changes. The vibrator, the clock and the running pattern live in one shared State. Each new
 * request, and a cancel, first stops the pattern in progress.
 */
#include "services/VibrationUtility.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/Idle.h"
#include "engine/Log.h"
#include "engine/Poller.h"

#if QUORVEL_ANDROID_VIBRATOR
#include <jni.h>
#endif

namespace Quorvel::Utility {

// Sums up the timings that At needs: firstPass_ is the length of the whole pattern, loop_ the
// length from the repeat index to the end. For {100, 200, 50, 300} with repeat 2 they are 650 and
// 350.
VibrationPattern::VibrationPattern(std::vector<std::int64_t> pattern, int repeat)
    : pattern_(std::move(pattern)), repeat_(repeat) {
    // At walks the steps by subtracting their lengths, so a negative one counts as zero, and At
    // passes over steps of zero length.
    for (auto& v : pattern_) v = std::max<std::int64_t>(v, 0);
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
        firstPass_ += pattern_[i];
        if (repeat_ >= 0 && i >= static_cast<std::size_t>(repeat_)) loop_ += pattern_[i];
    }
    // A repeat index outside the pattern, or a loop of no length, plays once.
    if (repeat_ < 0 || static_cast<std::size_t>(repeat_) >= pattern_.size() || loop_ <= 0) {
        // At divides by loop_ whenever repeat_ is not negative, so a loop of zero length must not
        // get past this point.
        repeat_ = -1;
        loop_ = 0;
    }
}

// Finds the step for a time since the start without keeping any state, so late or skipped frames
// do no harm. With {100, 200, 50, 300} and repeat 2, 700 ms lies 50 ms into pass 1; step 2 uses up
// those 50, so the result is step 3, on, with 300 ms remaining.
VibrationPattern::State VibrationPattern::At(std::int64_t elapsedMs) const {
    State s;
    if (elapsedMs < 0) elapsedMs = 0;
    std::size_t start = 0;
    std::int64_t t = elapsedMs;
    if (t >= firstPass_) {
        if (repeat_ < 0) {
            s.done = true;
            return s;
        }
        t -= firstPass_;
        s.pass = 1 + t / loop_;
        t %= loop_;
        start = static_cast<std::size_t>(repeat_);
    }
    for (std::size_t i = start; i < pattern_.size(); ++i) {
        if (t < pattern_[i]) {
            s.index = i;
            // Steps alternate starting with a pause, so odd indexes vibrate. A repeat index keeps
            // this meaning because the index counts from the start of the pattern, not of the
            // loop.
            s.on = (i % 2) == 1;
            s.remaining = pattern_[i] - t;
            return s;
        }
        t -= pattern_[i];
    }
    s.done = true;  // only reached for an empty pattern
    return s;
}

namespace {

#if QUORVEL_ANDROID_VIBRATOR

// The system vibrator through JNI. The handles are taken once, on first use: SDL's activity
// class, the current activity, its vibrator service and the application context.
class AndroidVibrator : public IVibrator {
public:
    AndroidVibrator() {
        JNIEnv* env = Env();
        if (!env) return;
        jclass local = env->FindClass("org/libsdl/app/SDLActivity");
        if (Failed(env, "SDLActivity class") || !local) return;
        // Local references end with the native call or thread that made them; the handles are kept
        // for later calls and so must be global. If any lookup fails its handle stays null, and
        // the methods that need it do nothing.
        playerClass_ = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        jobject activity = static_cast<jobject>(SDL_AndroidGetActivity());
        if (!activity) return;
        activity_ = env->NewGlobalRef(activity);
        env->DeleteLocalRef(activity);
        jclass actClass = env->GetObjectClass(activity_);
        jmethodID getService = env->GetMethodID(actClass, "getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;");
        jmethodID getContext = env->GetMethodID(actClass, "getApplicationContext", "()Landroid/content/Context;");
        if (!Failed(env, "activity methods") && getService && getContext) {
            jstring name = env->NewStringUTF("vibrator");
            jobject vib = env->CallObjectMethod(activity_, getService, name);
            env->DeleteLocalRef(name);
            if (!Failed(env, "getSystemService") && vib) {
                vibrator_ = env->NewGlobalRef(vib);
                env->DeleteLocalRef(vib);
            }
            jobject ctx = env->CallObjectMethod(activity_, getContext);
            if (!Failed(env, "getApplicationContext") && ctx) {
                context_ = env->NewGlobalRef(ctx);
                env->DeleteLocalRef(ctx);
            }
        }
        env->DeleteLocalRef(actClass);
    }
    ~AndroidVibrator() override {
        JNIEnv* env = Env();
        if (!env) return;
        for (jobject o : {static_cast<jobject>(playerClass_), activity_, vibrator_, context_})
            if (o) env->DeleteGlobalRef(o);
    }

    // Asks the service anew through the application context instead of using vibrator_, so it can
    // answer even if the constructor got no vibrator.
    bool HasVibrator() override {
        JNIEnv* env = Env();
        if (!env || !context_) return false;
        jclass ctxClass = env->FindClass("android/content/Context");
        if (Failed(env, "Context class") || !ctxClass) return false;
        bool has = false;
        jfieldID field = env->GetStaticFieldID(ctxClass, "VIBRATOR_SERVICE", "Ljava/lang/String;");
        if (!Failed(env, "VIBRATOR_SERVICE") && field) {
            jobject name = env->GetStaticObjectField(ctxClass, field);
            jmethodID getService =
                env->GetMethodID(env->GetObjectClass(context_), "getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;");
            jobject service = getService ? env->CallObjectMethod(context_, getService, name) : nullptr;
            if (!Failed(env, "getSystemService") && service) {
                jmethodID hasVib = env->GetMethodID(env->GetObjectClass(service), "hasVibrator", "()Z");
                has = hasVib && env->CallBooleanMethod(service, hasVib);
                Failed(env, "hasVibrator");
                env->DeleteLocalRef(service);
            }
            if (name) env->DeleteLocalRef(name);
        }
        env->DeleteLocalRef(ctxClass);
        return has;
    }

    void Vibrate(std::int64_t ms) override {
        JNIEnv* env = Env();
        if (!env || !vibrator_) return;
        jmethodID m = env->GetMethodID(env->GetObjectClass(vibrator_), "vibrate", "(J)V");
        if (m) env->CallVoidMethod(vibrator_, m, static_cast<jlong>(ms));
        Failed(env, "vibrate");
    }

    // Not part of IVibrator; VibrationUtility reaches it by casting to this class. The repeat
    // index goes to the system unchanged, where -1 means no repeat.
    void VibratePattern(const std::vector<std::int64_t>& pattern, int repeat) {
        JNIEnv* env = Env();
        if (!env || !vibrator_) return;
        jlongArray arr = env->NewLongArray(static_cast<jsize>(pattern.size()));
        if (!arr) return;
        std::vector<jlong> values(pattern.begin(), pattern.end());
        env->SetLongArrayRegion(arr, 0, static_cast<jsize>(values.size()), values.data());
        jmethodID m = env->GetMethodID(env->GetObjectClass(vibrator_), "vibrate", "([JI)V");
        if (m) env->CallVoidMethod(vibrator_, m, arr, static_cast<jint>(repeat));
        Failed(env, "vibrate pattern");
        env->DeleteLocalRef(arr);
    }

    void Cancel() override {
        JNIEnv* env = Env();
        if (!env || !vibrator_) return;
        jmethodID m = env->GetMethodID(env->GetObjectClass(vibrator_), "cancel", "()V");
        if (m) env->CallVoidMethod(vibrator_, m);
        Failed(env, "cancel");
    }

private:
    static JNIEnv* Env() { return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv()); }
    // A pending Java exception (a missing VIBRATE permission, say) is cleared and logged.
    static bool Failed(JNIEnv* env, const char* what) {
        if (!env->ExceptionCheck()) return false;
        // Most JNI calls are not allowed while an exception is pending, so it is cleared before
        // anything else is called.
        env->ExceptionClear();
        Engine::LogWarning(std::string("[VibrationUtility] ") + what + " failed");
        return true;
    }
    jclass playerClass_ = nullptr;
    jobject activity_ = nullptr;
    jobject vibrator_ = nullptr;
    jobject context_ = nullptr;
};

#endif  // QUORVEL_ANDROID_VIBRATOR

// The first rumble-capable SDL haptic device, else the first game controller or joystick that
// can rumble. Looked for again while none is found, so a pad plugged in later is used.
class SdlVibrator : public IVibrator {
public:
    ~SdlVibrator() override {
        // Devices are closed before the subsystems they belong to are shut down.
        if (haptic_) SDL_HapticClose(haptic_);
        if (joystick_) SDL_JoystickClose(joystick_);
        if (started_) SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_JOYSTICK);
    }
    bool HasVibrator() override { return Find(); }
    void Vibrate(std::int64_t ms) override {
        if (!Find() || ms <= 0) return;
        // Capped before narrowing to 32 bits: 90000 ms becomes 60000, and a huge value cannot wrap
        // round to a short one.
        const Uint32 len = static_cast<Uint32>(std::min<std::int64_t>(ms, 60000));
        if (haptic_) {
            // A failed rumble gives up the device and this request with it; the next call searches
            // again.
            if (SDL_HapticRumblePlay(haptic_, 0.6f, len) != 0) Drop();
        } else if (joystick_) {
            if (SDL_JoystickRumble(joystick_, 0x9000, 0x9000, len) != 0) Drop();
        }
    }
    void Cancel() override {
        if (haptic_) SDL_HapticRumbleStop(haptic_);
        if (joystick_) SDL_JoystickRumble(joystick_, 0, 0, 0);
    }

private:
    // Returns at once while a device is held, otherwise searches and opens one. HasVibrator
    // therefore leaves the device open for the vibration that follows.
    bool Find() {
        if (haptic_ || joystick_) return true;
        if (!started_) {
            if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_JOYSTICK) != 0) return false;
            started_ = true;
        }
        for (int i = 0; i < SDL_NumHaptics(); ++i) {
            SDL_Haptic* h = SDL_HapticOpen(i);
            // The rumble effect has to be initialised before SDL_HapticRumblePlay can use it, so a
            // device that fails this is turned down like one without rumble.
            if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
                haptic_ = h;
                Engine::LogInfo(std::string("[VibrationUtility] rumble on ") + (SDL_HapticName(i) ? SDL_HapticName(i) : "haptic device"));
                return true;
            }
            // A device that was turned down is closed again, or each further search would leave
            // another one open.
            if (h) SDL_HapticClose(h);
        }
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            SDL_Joystick* j = SDL_JoystickOpen(i);
            if (j && SDL_JoystickHasRumble(j)) {
                joystick_ = j;
                Engine::LogInfo(std::string("[VibrationUtility] rumble on ") + (SDL_JoystickName(j) ? SDL_JoystickName(j) : "controller"));
                return true;
            }
            if (j) SDL_JoystickClose(j);
        }
        return false;
    }
    // A device that stopped answering (unplugged) is let go.
    void Drop() {
        if (haptic_) SDL_HapticClose(haptic_);
        if (joystick_) SDL_JoystickClose(joystick_);
        haptic_ = nullptr;
        joystick_ = nullptr;
    }
    bool started_ = false;
    SDL_Haptic* haptic_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
};

struct State {
    std::shared_ptr<IVibrator> vibrator;
    std::function<std::int64_t()> clock;
    // The pattern in progress, stepped once a frame from the poll list.
    std::unique_ptr<VibrationPattern> pattern;
    // In the time of Now(), so it is only comparable while the clock stays the same.
    std::int64_t patternStart = 0;
    // This and lastPass name the step last acted on; the starting values match no real step, so
    // the first one is always carried out.
    std::size_t lastIndex = SIZE_MAX;
    std::int64_t lastPass = -1;
    Engine::ScopedPoller poller;
};

// Never destroyed: the poll list it may still be registered in can go first at exit.
State& S() {
    static State* s = new State;
    return *s;
}

IVibrator& Vibrator() {
    auto& s = S();
    // Made on first use, unless SetVibratorForTesting has put one in place before.
    if (!s.vibrator) {
#if QUORVEL_ANDROID_VIBRATOR
        s.vibrator = std::make_shared<AndroidVibrator>();
#else
        s.vibrator = std::make_shared<SdlVibrator>();
#endif
    }
    return *s.vibrator;
}

std::int64_t Now() {
    auto& s = S();
    return s.clock ? s.clock() : static_cast<std::int64_t>(SDL_GetTicks64());
}

// Ends the stepping but sends nothing to the vibrator, so a pulse already started runs out its
// time unless the caller cancels or replaces it.
void StopPattern() {
    auto& s = S();
    s.poller.Reset();
    s.pattern.reset();
}

void StepPattern() {
    auto& s = S();
    if (!s.pattern) return;
    Engine::Idle::KeepAwake();  // stepped every frame until it ends
    const auto st = s.pattern->At(Now() - s.patternStart);
    if (st.done) {
        StopPattern();
        return;
    }
    // Commands go out only when the step changes, not every frame. The pass is compared too,
    // because a loop can consist of a single step: {0, 100} with repeat 1 stays at index 1, and
    // only the new pass starts the next pulse.
    if (st.index == s.lastIndex && st.pass == s.lastPass) return;
    s.lastIndex = st.index;
    s.lastPass = st.pass;
    if (st.on) {
        // The time left rather than the full length, so a late frame does not push the end back:
        // 16 ms into a step of 200, the pulse lasts 184.
        Vibrator().Vibrate(st.remaining);
    } else {
        Vibrator().Cancel();
    }
}

}  // namespace

void VibrationUtility::Vibrate(std::int64_t milliseconds) {
    // Without this the next step of a running pattern would override or cut off the new vibration.
    StopPattern();
    Vibrator().Vibrate(milliseconds);
}

void VibrationUtility::Vibrate(const std::vector<std::int64_t>& pattern, int repeat) {
    StopPattern();
#if QUORVEL_ANDROID_VIBRATOR
    // The system vibrator plays patterns itself.
    if (auto* android = dynamic_cast<AndroidVibrator*>(&Vibrator())) {
        // A vibrator set for testing fails the cast and is stepped below, on Android too.
        android->VibratePattern(pattern, repeat);
        return;
    }
#endif
    auto& s = S();
    s.pattern = std::make_unique<VibrationPattern>(pattern, repeat);
    s.patternStart = Now();
    s.lastIndex = SIZE_MAX;
    s.lastPass = -1;
    // Starts the first step now instead of a frame later. A pattern that is empty or all zeros
    // without a valid loop ends inside this call, which clears s.pattern, and then no poller is
    // registered.
    StepPattern();
    if (s.pattern) s.poller = Engine::ScopedPoller(StepPattern);
}

void VibrationUtility::Cancel() {
    // The stepping stops first, so that no later step can start the vibrator again.
    StopPattern();
    Vibrator().Cancel();
}

bool VibrationUtility::HasVibrator() { return Vibrator().HasVibrator(); }

void VibrationUtility::Vibrate() { Vibrate(DefaultMilliseconds); }

void VibrationUtility::SetVibratorForTesting(std::shared_ptr<IVibrator> vibrator) {
    // A running pattern must not carry on with the new vibrator. Passing null brings the
    // platform's own back on the next use.
    StopPattern();
    S().vibrator = std::move(vibrator);
}

// An empty function returns to SDL's ticks. Set the clock before starting a pattern, since the
// start time of a running one was taken from the old clock.
void VibrationUtility::SetClockForTesting(std::function<std::int64_t()> clock) { S().clock = std::move(clock); }

}  // namespace Quorvel::Utility
