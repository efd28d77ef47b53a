#pragma once
// Pixels in and out of the level builder: an RGBA image in memory, loading PNG, JPEG (by content)
// and SVG (rasterised with librsvg), resizing, and PNG/JPEG encoding to memory.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quorvel::LevelBuilder {

// Every failure the tool reports to its user: the message says what went wrong with which input.
class BuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Top row first, 4 bytes a pixel in the order R, G, B, A.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> px;

    Image() = default;
    Image(int w, int h, Rgb fill = {255, 255, 255}, std::uint8_t alpha = 255);
    bool Empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* At(int x, int y) { return px.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    const std::uint8_t* At(int x, int y) const {
        return px.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

struct LoadOptions {
    // Long side of the result in pixels; 0 keeps the input's own size (SVGs then use their
    // intrinsic size).
    int longSide = 2048;
    // SVGs are drawn without anti-aliasing so every pixel carries one of the drawing's own colours.
    bool crispSvg = true;
};

// Smaller raster inputs hold too little to enlarge into a picture with zones.
inline constexpr int kMinRasterSide = 64;

bool IsSvgPath(const std::filesystem::path& path);
// Throws BuildError naming the file when it cannot be read or decoded.
Image LoadImageFile(const std::filesystem::path& path, const LoadOptions& options);
Image RasteriseSvg(const std::string& svgText, const LoadOptions& options,
                   const std::string& what = "SVG");
// A source picture may be a full-size camera photo (108 megapixels and more): this many pixels at
// most, so a header claiming more is refused before any pixel memory is taken.
inline constexpr std::uint64_t kSourceMaxPixels = 1ull << 27;
// PNG or JPEG by content.
Image DecodeImageBytes(const std::vector<std::uint8_t>& bytes, const std::string& what,
                       std::uint64_t maxPixels = kSourceMaxPixels);

// Area-averaging when shrinking, bilinear when growing.
Image Resize(const Image& src, int width, int height);
// Scales so that the long side is `longSide`, keeping the aspect ratio.
Image ResizeLongSide(const Image& src, int longSide);
// Separable Gaussian blur of the colour channels (alpha kept).
Image GaussianBlur(const Image& src, double sigma);
// Scales to cover a w x h box and crops the middle.
Image ResizeCover(const Image& src, int width, int height);

// Alpha is written only when `withAlpha`; without it the pixels are taken as opaque.
std::vector<std::uint8_t> EncodePng(const Image& image, bool withAlpha = false);
std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality = 90);
// Opaque RGB with every row filtered against the one above: for maps of flat colour (zone images)
// about twice as fast as EncodePng and smaller.
std::vector<std::uint8_t> EncodeFlatPng(const Image& image);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);
// Temporary file beside the target, flushed, then renamed over it.
void WriteFileAtomic(const std::filesystem::path& path, const void* data, std::size_t size);
inline void WriteFileAtomic(const std::filesystem::path& path, const std::vector<std::uint8_t>& b) {
    WriteFileAtomic(path, b.data(), b.size());
}
inline void WriteFileAtomic(const std::filesystem::path& path, const std::string& s) {
    WriteFileAtomic(path, s.data(), s.size());
}

}  // namespace Quorvel::LevelBuilder
