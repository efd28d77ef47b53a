#pragma once
// Haptic feedback. On Android (build switch QUORVEL_ANDROID_VIBRATOR) it drives the system's
// vibrator service through JNI; elsewhere it rumbles the first SDL haptic device or game
// controller that can, and does nothing when there is none. Callers never depend on a result.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Quorvel::Utility {

// An on/off pattern as the Android vibrator takes it: milliseconds alternately off and on,
// starting with an off time; `repeat` is the index the pattern loops back to, or -1 for once.
class VibrationPattern {
public:
    VibrationPattern(std::vector<std::int64_t> pattern, int repeat);
    struct State {
        bool done = false;        // past the end of a pattern that does not repeat
        bool on = false;          // vibrating in this phase
        std::size_t index = 0;    // entry of the pattern
        std::int64_t remaining = 0;  // milliseconds left in this phase
        std::int64_t pass = 0;    // 0 for the first pass, then one more for each repeat
    };
    State At(std::int64_t elapsedMs) const;

private:
    std::vector<std::int64_t> pattern_;
    int repeat_;
    std::int64_t firstPass_ = 0;
    std::int64_t loop_ = 0;
};

// What actually vibrates (replaceable in tests).
class IVibrator {
public:
    virtual ~IVibrator() = default;
    virtual bool HasVibrator() = 0;
    // Vibrates for `ms` milliseconds, replacing any vibration in progress.
    virtual void Vibrate(std::int64_t ms) = 0;
    virtual void Cancel() = 0;
};

class VibrationUtility {
public:
    static constexpr std::int64_t DefaultMilliseconds = 250;

    static void Vibrate(std::int64_t milliseconds);
    // Plays the pattern (see VibrationPattern) from now; a new call or Cancel() replaces it.
    static void Vibrate(const std::vector<std::int64_t>& pattern, int repeat);
    static void Cancel();
    static bool HasVibrator();
    // The default short vibration of the device.
    static void Vibrate();

    // Tests: the vibrator and the millisecond clock patterns are timed by (empty: the real ones).
    static void SetVibratorForTesting(std::shared_ptr<IVibrator> vibrator);
    static void SetClockForTesting(std::function<std::int64_t()> clock);
};

}  // namespace Quorvel::Utility
