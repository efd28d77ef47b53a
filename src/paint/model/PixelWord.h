#pragma once
// A pixel of the engine's A, R, G, B buffers read as one 32-bit word.
#include <bit>
#include <cstdint>
#include <cstring>

namespace Quorvel::GamePlay::PixelWord {

// The R, G, B bytes of a word read from memory, with A masked out.
inline constexpr std::uint32_t kRgbMask = std::endian::native == std::endian::little ? 0xFFFFFF00u : 0x00FFFFFFu;

inline std::uint32_t Load(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The R, G, B of the pixel at p, comparable as one number.
inline std::uint32_t Rgb(const std::uint8_t* p) { return Load(p) & kRgbMask; }

}  // namespace Quorvel::GamePlay::PixelWord
