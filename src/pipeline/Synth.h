#pragma once
// Sound effects made from a recipe (assets/sounds/*.json): bells, tones, pitch sweeps, noise bursts
// and crackle, mixed and written as 16-bit PCM WAV. The same recipe always gives the same bytes.
#include <cstdint>
#include <vector>

#include "base/JsonRead.h"

namespace Quorvel::LevelBuilder {

// Mono samples in -1..1.
std::vector<float> SynthesizeSound(const Json::Json& recipe, int& sampleRate);
std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int sampleRate);

}  // namespace Quorvel::LevelBuilder
