// PNG and JPEG decoding by content, in both layouts and row orders, under a thumbnail's cap.
#include "FuzzSupport.h"
#include "base/Image.h"

using namespace Quorvel::Engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The options below read the last byte, so there must be one.
    if (size == 0) return 0;
    DecodeOptions options;
    // Bit 0 of the last byte picks the layout and bit 1 the row order: a final 3 gives ARGB with
    // the bottom row first.
    options.layout = (data[size - 1] & 1) ? PixelLayout::ARGB : PixelLayout::RGBA;
    options.bottomRowFirst = (data[size - 1] & 2) != 0;
    options.maxPixels = 1024 * 1024;
    std::string error;
    auto image = DecodeImage(data, size, options, &error);
    if (image) {
        if (image->Empty() || image->pixels.size() != image->Stride() * static_cast<size_t>(image->height) ||
            static_cast<std::uint64_t>(image->width) * image->height > options.maxPixels)
            __builtin_trap();
    } else if (error.empty()) {
        // A refused image must come with a reason in error.
        __builtin_trap();
    }
    return 0;
}
