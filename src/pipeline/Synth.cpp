/*
 * Turns a JSON recipe into mono float samples and packs samples as a WAV file. SynthesizeSound()
 * checks the recipe, has AddVoice() add each voice to one shared buffer, then scales the mix to
 * the wanted peak and fades its end. EncodeWav() is a separate last step and needs the rate that
 * SynthesizeSound() reported. Randomness comes only from seeded Noise generators, so the order of
 * the voices, and of the draws within a voice, is part of the sound.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Raster.h"

namespace Quorvel::LevelBuilder {
using Json::Json;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A missing key gives the fallback, but a key holding another type, null included, throws instead
// of being silently replaced.
double Num(const Json& j, const char* key, double fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) throw BuildError(std::string("sound recipe: \"") + key + "\" must be a number");
    return it->get<double>();
}

// A 32-bit xorshift generator. Shifts and XORs would keep a zero state at zero for good, so seed 0
// becomes 1. Next() returns values above -1 and up to 1.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : s_(seed ? seed : 1) {}
    double Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return (s_ / 4294967295.0) * 2.0 - 1.0;
    }

private:
    std::uint32_t s_;
};

// Short fade in so no voice starts with a click.
double Attack(double t, double a) { return a <= 0 ? 1.0 : std::min(1.0, t / a); }

// Adds to what the buffer already holds, so overlapping voices mix. Times are in seconds, and
// whatever reaches past the end of the sound is cut off. The default length is six decays, where
// exp(-6) leaves about 0.25 % of the level: a decay of 0.4 lasts 2.4 s. The floor of 0.005 keeps
// the divisions by decay finite.
void AddVoice(std::vector<float>& out, int rate, const Json& v, std::uint32_t seed) {
    const std::string type = v.value("type", "tone");
    const double start = Num(v, "start", 0), amp = Num(v, "amp", 0.5), decay = std::max(0.005, Num(v, "decay", 0.4));
    const double attack = Num(v, "attack", 0.004), length = Num(v, "length", decay * 6);
    const std::size_t s0 = static_cast<std::size_t>(start * rate);
    const std::size_t n = static_cast<std::size_t>(length * rate);
    if (s0 >= out.size()) return;
    const std::size_t end = std::min(out.size(), s0 + n);
    Noise noise(seed);
    if (type == "bell" || type == "tone") {
        const double f = Num(v, "freq", 880);
        // A bell's partials (inharmonic, shorter-lived above) or a plain tone with one overtone.
        const double ratios[] = {1.0, 2.0, 2.76, 5.4};
        const double gains[] = {1.0, 0.25, 0.35, 0.12};
        // Factors on the voice's decay: with 0.4 the fundamental fades over 0.4 s and the top
        // partial over 0.1 s. At 880 Hz that partial lies at 5.4 * 880 = 4752 Hz.
        const double decays[] = {1.0, 0.7, 0.45, 0.25};
        const int parts = type == "bell" ? 4 : 2;
        for (std::size_t i = s0; i < end; ++i) {
            double t = static_cast<double>(i - s0) / rate;
            double s = 0;
            for (int k = 0; k < parts; ++k) {
                double r = type == "bell" ? ratios[k] : (k == 0 ? 1.0 : 2.0);
                double g = type == "bell" ? gains[k] : (k == 0 ? 1.0 : 0.15);
                double d = type == "bell" ? decays[k] : 1.0;
                s += g * std::sin(2 * kPi * f * r * t) * std::exp(-t / (decay * d));
            }
            out[i] += static_cast<float>(amp * Attack(t, attack) * s);
        }
    } else if (type == "sweep") {
        // A rising whistle with a little vibrato, like a rocket before it bursts.
        const double f0 = Num(v, "from", 600), f1 = Num(v, "to", 1800), vib = Num(v, "vibrato", 12);
        // The phase is summed sample by sample because the frequency keeps changing; multiplying
        // the current frequency by t would bend the pitch away from the intended curve.
        double phase = 0;
        for (std::size_t i = s0; i < end; ++i) {
            double t = static_cast<double>(i - s0) / rate, x = t / std::max(1e-6, length);
            double f = f0 + (f1 - f0) * x + 20 * std::sin(2 * kPi * vib * t);
            phase += 2 * kPi * f / rate;
            // Beyond the attack the level falls from 0.6 through 0.4 at half time to 0 at the end.
            // A sweep uses this fixed 30 ms attack, not the recipe's.
            double env = Attack(t, 0.03) * (1.0 - x) * (0.6 + 0.4 * x);
            out[i] += static_cast<float>(amp * env * std::sin(phase) + amp * 0.15 * env * noise.Next());
        }
    } else if (type == "noise") {
        // A burst of low-passed noise: the boom of a firework.
        const double cutoff = Num(v, "cutoff", 900);
        // Smoothing factor of a one-pole low-pass: 900 Hz at a rate of 44100 gives about 0.12. The
        // loop runs two such filters in series, which cuts the highs more steeply than one.
        const double alpha = 1.0 - std::exp(-2 * kPi * cutoff / rate);
        double y = 0, y2 = 0;
        for (std::size_t i = s0; i < end; ++i) {
            double t = static_cast<double>(i - s0) / rate;
            y += alpha * (noise.Next() - y);
            y2 += alpha * (y - y2);
            out[i] += static_cast<float>(amp * 2.5 * Attack(t, attack) * std::exp(-t / decay) * y2);
        }
    } else if (type == "crackle") {
        // Sparse sharp clicks that thin out: sparks falling.
        const double density = Num(v, "density", 400);
        for (std::size_t i = s0; i < end; ++i) {
            double t = static_cast<double>(i - s0) / rate;
            // The chance that a click starts at this sample. A density of 400 at a rate of 44100
            // gives about 0.009 at first, or 400 clicks a second, and falls by a factor of e every
            // decay seconds.
            double p = density / rate * std::exp(-t / decay);
            if ((noise.Next() + 1) / 2 < p) {
                double a = amp * (0.4 + 0.6 * (noise.Next() + 1) / 2);
                // A click is 90 samples of fading noise, about 2 ms at 44100. It draws from the
                // same generator as the test above, so changing its length also moves the clicks
                // after it.
                for (std::size_t k = 0; k < 90 && i + k < end; ++k)
                    out[i + k] += static_cast<float>(a * std::exp(-static_cast<double>(k) / 14.0) * noise.Next());
            }
        }
    } else {
        throw BuildError("sound recipe: unknown voice type \"" + type + "\"");
    }
}

}  // namespace

std::vector<float> SynthesizeSound(const Json& recipe, int& sampleRate) {
    if (!recipe.is_object()) throw BuildError("a sound recipe must be a JSON object");
    sampleRate = static_cast<int>(Num(recipe, "rate", 44100));
    if (sampleRate < 8000 || sampleRate > 96000) throw BuildError("sound recipe: \"rate\" must be 8000..96000");
    const double duration = Num(recipe, "duration", 1.0);
    if (duration <= 0 || duration > 20) throw BuildError("sound recipe: \"duration\" must be 0..20 seconds");
    std::vector<float> out(static_cast<std::size_t>(duration * sampleRate), 0.0f);
    auto it = recipe.find("voices");
    if (it == recipe.end() || !it->is_array() || it->empty()) throw BuildError("sound recipe: \"voices\" must list voices");
    std::uint32_t seed = static_cast<std::uint32_t>(Num(recipe, "seed", 1));
    // Each voice gets its own noise. The multiplier is odd and the product wraps at 2^32, so
    // different seeds stay different but land far apart: seed 2 becomes 1013904226.
    for (const auto& v : *it) AddVoice(out, sampleRate, v, seed++ * 2654435761u);
    // Normalise to the recipe's peak and fade the last 20 ms so the end never clicks.
    float peak = 0;
    for (float s : out) peak = std::max(peak, std::abs(s));
    // A mix peaking at 1.6 with a wanted peak of 0.8 is halved, and a quiet one is raised. Pure
    // silence gets a gain of 0 instead of a division by zero.
    const float gain = peak > 0 ? static_cast<float>(Num(recipe, "peak", 0.8)) / peak : 0.0f;
    const std::size_t fade = std::min(out.size(), static_cast<std::size_t>(0.02 * sampleRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] *= gain;
        std::size_t left = out.size() - i;
        // left is 1 at the last sample, so at a rate of 44100 the factor falls from 1 to 1/882.
        if (left <= fade) out[i] *= static_cast<float>(left) / fade;
    }
    return out;
}

std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int rate) {
    std::vector<std::uint8_t> w;
    w.reserve(44 + samples.size() * 2);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back((v >> (8 * i)) & 255);
    };
    auto u16 = [&](std::uint16_t v) {
        w.push_back(v & 255);
        w.push_back(v >> 8);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<std::uint8_t>(t[i]));
    };
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    tag("RIFF");
    // The RIFF size leaves out its own tag and length, 8 of the 44 header bytes. For 44100 samples
    // data is 88200 and this is 88236.
    u32(36 + data);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per sample and bits per sample; the three must change together
    // with the sample format.
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(data);
    for (float s : samples) {
        // The clamp comes first because a value beyond 1 would not fit 16 bits. 1 becomes 32767,
        // -1 becomes -32767 and 0.5 becomes 16384.
        auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767));
        u16(static_cast<std::uint16_t>(v));
    }
    return w;
}

}  // namespace Quorvel::LevelBuilder
