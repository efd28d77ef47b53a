#pragma once
// A decoded picture in main memory: 4 bytes a pixel, rows packed (width * 4 bytes each). The
// texture upload happens on the main thread in the engine core; this is what the decoder hands it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::Engine {

// Order of the four bytes of a pixel in memory.
enum class PixelLayout {
    RGBA,  // R, G, B, A
    ARGB,  // A, R, G, B (the draw buffer of the paint engine)
};

struct Image {
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::RGBA;
    bool bottomRowFirst = false;  // row 0 of `pixels` is the bottom row of the picture
    std::vector<std::uint8_t> pixels;

    bool Empty() const { return width <= 0 || height <= 0; }
    size_t Stride() const { return static_cast<size_t>(width) * 4; }
    // Bytes of pixel (x, y), y counted in storage order.
    std::uint8_t* At(int x, int y) {
        return pixels.data() + static_cast<size_t>(y) * Stride() + static_cast<size_t>(x) * 4;
    }
    const std::uint8_t* At(int x, int y) const {
        return pixels.data() + static_cast<size_t>(y) * Stride() + static_cast<size_t>(x) * 4;
    }
};

// Caps checked against a picture's header before any pixel memory is taken. Each caller names its
// own cap after the largest picture it expects; this default is for callers that name none.
inline constexpr std::uint64_t kDefaultMaxPixels = 4096ull * 4096;
inline constexpr std::uint32_t kMaxImageSide = 65535;
// What a refused size's error says, by the cap it is over.
inline constexpr const char* kSideRefused = "a side over";
inline constexpr const char* kPixelsRefused = "more than";

struct DecodeOptions {
    PixelLayout layout = PixelLayout::RGBA;
    bool bottomRowFirst = false;
    std::uint64_t maxPixels = kDefaultMaxPixels;
    // WebP too (libwebp), for photos the player brings; everything else the game reads is PNG or JPEG.
    bool allowWebp = false;
};

// Decodes PNG (libspng) or JPEG (libjpeg-turbo) by content (the file name plays no part); any other
// format is refused. Nothing on failure, `error` says why: a header over the caps, damaged or
// truncated data (never a partial picture), any other format. Thread-safe.
std::optional<Image> DecodeImage(const std::uint8_t* data, size_t size,
                                 const DecodeOptions& options = {}, std::string* error = nullptr);
std::optional<Image> DecodeImage(const std::vector<std::uint8_t>& data,
                                 const DecodeOptions& options = {}, std::string* error = nullptr);
std::optional<Image> LoadImageFile(const std::string& path, const DecodeOptions& options = {},
                                   std::string* error = nullptr);

// The same pixels in another layout or row order.
Image ConvertImage(const Image& image, PixelLayout layout, bool bottomRowFirst);

// PNG keeps alpha; JPEG drops it (quality 1..100).
std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image,
                                                   std::string* error = nullptr);
std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Image& image, int quality = 90,
                                                    std::string* error = nullptr);
// Encoded and written atomically; false on failure, the previous file kept.
bool SavePng(const Image& image, const std::string& path, std::string* error = nullptr);
bool SaveJpeg(const Image& image, const std::string& path, int quality = 90,
              std::string* error = nullptr);

// Loads SDL_image's PNG and JPEG encoders once; safe to call repeatedly. Call on the main thread
// before encoding from workers.
void InitImageCodecs();

}  // namespace Quorvel::Engine
