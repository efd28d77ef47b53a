/*
 * Turns PNG, JPEG and WebP bytes into an Image, and an Image back into PNG or JPEG bytes.
 * DecodeImage picks a decoder by the first bytes; the decoder reads the header, has Sized check it
 * against the caps and allocate the pixels, then decodes into that buffer in the asked layout and
 * row order. Encoding runs through Encode, which puts the top row first, wraps the pixels in an
 * SDL surface and has SDL_image write into a MemoryTarget. A failure returns no value and leaves
 * its reason in the caller's error string, if one was given.
 */
#include "base/Image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spng.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "base/FileSystem.h"

namespace Quorvel::Engine {
namespace {

// The error pointer may be null when the caller does not want the reason, so the test sits here
// and not at each call.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// SDL's formats with the suffix 32 name the byte order in memory, as PixelLayout does, so this
// mapping holds on little-endian and big-endian machines alike.
Uint32 SdlFormat(PixelLayout layout) {
    return layout == PixelLayout::RGBA ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_ARGB32;
}

// The Image a decode fills, once its header has passed the caps: no pixel memory is taken before.
std::optional<Image> Sized(std::uint32_t width, std::uint32_t height, const DecodeOptions& options,
                           std::string* error) {
    // One side is widened before the multiplication: in 32 bits, 65536 x 65536 would wrap to 0 and
    // look like a tiny picture.
    const std::uint64_t pixels = std::uint64_t(width) * height;
    const std::string size = "picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels refused: ";
    if (width == 0 || height == 0) {
        SetError(error, size + "no pixels");
        return std::nullopt;
    }
    // Which cap it is over, so that the player can be told the true reason.
    if (width > kMaxImageSide || height > kMaxImageSide) {
        SetError(error, size + kSideRefused + " " + std::to_string(kMaxImageSide) + " pixels");
        return std::nullopt;
    }
    // A picture exactly at the cap passes. With the default of 16777216 pixels, 4096 x 4096 is
    // accepted and 4097 x 4096 (16781312) is refused.
    if (pixels > options.maxPixels) {
        SetError(error, size + kPixelsRefused + " " + std::to_string(options.maxPixels) + " pixels");
        return std::nullopt;
    }
    Image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.layout = options.layout;
    image.bottomRowFirst = options.bottomRowFirst;
    // Stride() is a size_t, so the whole product is computed in that type; 4096 x 4096 pixels take
    // 67108864 bytes. A failed allocation throws std::bad_alloc, which DecodeImage catches.
    image.pixels.resize(image.Stride() * image.height);
    return image;
}

// R, G, B, A bytes to A, R, G, B, in place.
void RgbaRowToArgb(std::uint8_t* row, size_t width) {
    // Rotating the pixel as one 32-bit word moves the last byte to the front. The bytes 11 22 33
    // 44 load as 0x44332211 on a little-endian machine, become 0x33221144 after the rotation by 8
    // and are stored as 44 11 22 33. memcpy is used because the row need not be aligned for a
    // 32-bit access.
    for (size_t x = 0; x < width; ++x, row += 4) {
        std::uint32_t v;
        std::memcpy(&v, row, 4);
        if constexpr (std::endian::native == std::endian::little)
            v = std::rotl(v, 8);
        else
            v = std::rotr(v, 8);
        std::memcpy(row, &v, 4);
    }
}

// The length is tested first in this and the next two checks, so a short input is never read past
// its end.
bool IsPng(const std::uint8_t* d, size_t n) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return n >= 8 && std::memcmp(d, kSignature, 8) == 0;
}
bool IsJpeg(const std::uint8_t* d, size_t n) {
    return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}
// Bytes 4 to 7 hold the length of the RIFF container, which differs from file to file, so they are
// left out of the comparison.
bool IsWebp(const std::uint8_t* d, size_t n) {
    return n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0;
}

// Ancillary chunks (text, colour profiles, unknown ones) may hold this much, each and all together:
// enough for any real profile, too little for a decompression bomb.
constexpr size_t kPngChunkLimit = 4u << 20;
// 8388608 bytes, so two chunks at the single limit of 4194304 bytes fill it.
constexpr size_t kPngChunkCacheLimit = 8u << 20;

// Lets unique_ptr free the context on each of the many early returns of DecodePng.
struct SpngFree {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// Non-interlaced pictures decode row by row straight into their place in the asked layout and
// order; interlaced ones (rows visited in seven passes) are converted once all passes are in.
std::optional<Image> DecodePng(const std::uint8_t* data, size_t size, const DecodeOptions& options,
                               std::string* error) {
    std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(0));
    if (!ctx) {
        SetError(error, "out of memory");
        return std::nullopt;
    }
    // A side longer than maxPixels breaks the pixel cap even with a single row, so the smaller of
    // the two caps can serve as libspng's limit for both sides. With maxPixels at 1000, a width of
    // 1001 already stops at the header.
    const auto side = static_cast<std::uint32_t>(std::min<std::uint64_t>(kMaxImageSide, options.maxPixels));
    spng_set_image_limits(ctx.get(), side, side);
    spng_set_chunk_limits(ctx.get(), kPngChunkLimit, kPngChunkCacheLimit);
    // libspng keeps a pointer to these bytes and does not copy them, so data must stay valid until
    // decoding ends.
    spng_set_png_buffer(ctx.get(), data, size);
    // Returns nullopt itself, so an error path can record its reason and leave DecodePng in one
    // statement.
    auto fail = [&](const char* what, int rc) {
        SetError(error, std::string("PNG ") + what + ": " + spng_strerror(rc));
        return std::nullopt;
    };
    spng_ihdr ihdr{};
    if (int rc = spng_get_ihdr(ctx.get(), &ihdr)) {
        // Over the limits: the size from the header itself says which one.
        if ((rc == SPNG_EUSER_WIDTH || rc == SPNG_EUSER_HEIGHT) && size >= 24) {
            // PNG stores its numbers with the highest byte first: 00 01 00 00 is 65536. The
            // signature takes 8 bytes, the chunk length 4 and the chunk type 4, which puts the
            // width at offset 16 and the height at 20; hence the test for at least 24 bytes.
            auto be32 = [&](std::size_t at) {
                return std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 | std::uint32_t(data[at + 2]) << 8 |
                       std::uint32_t(data[at + 3]);
            };
            // Sized is called here for its message. When it refuses, the error is already set, and
            // returning at once keeps the general message below from replacing it.
            if (!Sized(be32(16), be32(20), options, error)) return std::nullopt;
        }
        return fail(rc == SPNG_EUSER_WIDTH || rc == SPNG_EUSER_HEIGHT ? "header refused" : "header", rc);
    }
    // libspng checked each side alone; the product of the two is checked here, before the pixels
    // are allocated.
    std::optional<Image> image = Sized(ihdr.width, ihdr.height, options, error);
    if (!image) return std::nullopt;
    // 8-bit RGBA is already the bytes asked for: libspng's own format skips its conversion (a fifth
    // of the decode time of a zone map).
    const bool rgba8 = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA && ihdr.bit_depth == 8;
    const int format = rgba8 ? SPNG_FMT_PNG : SPNG_FMT_RGBA8;
    // In progressive mode with no output buffer this call only prepares the decoder; the rows are
    // fetched one at a time in the loop below. SPNG_DECODE_TRNS turns a transparency chunk into
    // alpha, which a picture with its own alpha channel does not need.
    if (int rc = spng_decode_image(ctx.get(), nullptr, 0, format, (rgba8 ? 0 : SPNG_DECODE_TRNS) | SPNG_DECODE_PROGRESSIVE))
        return fail("decode", rc);
    const bool toArgb = options.layout == PixelLayout::ARGB;
    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    const size_t w = static_cast<size_t>(image->width);
    for (;;) {
        // Asked before each row, because the rows of an interlaced picture do not arrive in plain
        // order and the same row number comes up in several passes.
        spng_row_info row{};
        if (int rc = spng_get_row_info(ctx.get(), &row)) return fail("rows", rc);
        // The row number becomes an address in the next step, so it must lie inside the buffer
        // first.
        if (row.row_num >= ihdr.height) return fail("rows", SPNG_EOVERFLOW);
        // For bottom row first, the picture's row 0 goes to the last storage row: with a height of
        // 100, row 0 lands in row 99 and row 99 in row 0.
        std::uint8_t* out = image->At(0, options.bottomRowFirst ? image->height - 1 - static_cast<int>(row.row_num)
                                                                 : static_cast<int>(row.row_num));
        const int rc = spng_decode_row(ctx.get(), out, image->Stride());
        // SPNG_EOI comes with the last row and means success, so that row still has to be
        // converted before the loop ends.
        if (rc != 0 && rc != SPNG_EOI) return fail("data", rc);
        // An interlaced row is still incomplete here. Rotating it after each pass would turn the
        // pixels of earlier passes again, so its conversion waits until the loop is done.
        if (toArgb && !interlaced) RgbaRowToArgb(out, w);
        if (rc == SPNG_EOI) break;
    }
    if (toArgb && interlaced)
        for (int y = 0; y < image->height; ++y) RgbaRowToArgb(image->At(0, y), w);
    return image;
}

// TurboJPEG hands out its decompressor as a plain void pointer, so the deleter is what ties it to
// tjDestroy.
struct TurboJpegFree {
    void operator()(void* h) const { tjDestroy(h); }
};

// Straight into the asked layout and row order by libjpeg-turbo. Any warning (a file cut short,
// damaged data) fails the decode, and so does a progressive picture with an absurd number of scans.
std::optional<Image> DecodeJpeg(const std::uint8_t* data, size_t size, const DecodeOptions& options,
                                std::string* error) {
    std::unique_ptr<void, TurboJpegFree> tj(tjInitDecompress());
    if (!tj) {
        SetError(error, "out of memory");
        return std::nullopt;
    }
    // The cast loses nothing, because DecodeImage has refused sizes above half the range of
    // unsigned long, a type that has only 32 bits on some platforms.
    const auto length = static_cast<unsigned long>(size);
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj.get(), data, length, &width, &height, &subsampling, &colourspace) != 0) {
        SetError(error, std::string("JPEG header: ") + tjGetErrorStr2(tj.get()));
        return std::nullopt;
    }
    // Tested while the values are still signed: a width of -1 cast to 32 bits would become
    // 4294967295 and be reported as a side over the cap.
    if (width <= 0 || height <= 0) {
        SetError(error, "JPEG header: no size");
        return std::nullopt;
    }
    std::optional<Image> image = Sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), options, error);
    if (!image) return std::nullopt;
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS | (options.bottomRowFirst ? TJFLAG_BOTTOMUP : 0);
    // TurboJPEG turns CMYK and YCCK pictures into CMYK pixels only, not into RGB. They also take
    // four bytes a pixel, so they fit the same buffer and are converted in place below.
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    const int format = cmyk ? TJPF_CMYK : options.layout == PixelLayout::ARGB ? TJPF_ARGB : TJPF_RGBA;
    // A pitch of 0 means packed rows, width * 4 bytes each for these formats, which is the same as
    // Stride().
    if (tjDecompress2(tj.get(), data, length, image->pixels.data(), width, 0, height, format, flags) != 0) {
        SetError(error, std::string("JPEG data: ") + tjGetErrorStr2(tj.get()));
        return std::nullopt;
    }
    if (cmyk) {
        // Adobe's inverted CMYK, as print and camera software write it: the ink left out is the light.
        const bool argb = options.layout == PixelLayout::ARGB;
        // The buffer holds a whole number of 4-byte pixels, so p meets end exactly.
        for (std::uint8_t* p = image->pixels.data(), *end = p + image->pixels.size(); p != end; p += 4) {
            const int k = p[3];
            // Each colour is scaled by the black channel: 255 with k = 255 stays 255, and 128 with
            // k = 128 gives 16384 / 255 = 64. All three are computed before anything is stored,
            // because the output overwrites the bytes they come from. CMYK has no alpha, so the
            // pixel becomes opaque.
            const auto r = static_cast<std::uint8_t>(p[0] * k / 255), g = static_cast<std::uint8_t>(p[1] * k / 255),
                       b = static_cast<std::uint8_t>(p[2] * k / 255);
            if (argb)
                p[0] = 255, p[1] = r, p[2] = g, p[3] = b;
            else
                p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    }
    return image;
}

// Still WebP pictures (lossy or lossless, with alpha) by libwebp, the size from the header checked
// first; animations are refused.
std::optional<Image> DecodeWebp(const std::uint8_t* data, size_t size, const DecodeOptions& options,
                                std::string* error) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
        SetError(error, "WebP header: damaged or cut short");
        return std::nullopt;
    }
    if (features.has_animation) {
        SetError(error, "WebP: animations are not pictures");
        return std::nullopt;
    }
    // Signed sizes again, so zero and negative values are refused before the casts to unsigned.
    if (features.width <= 0 || features.height <= 0) {
        SetError(error, "WebP header: no size");
        return std::nullopt;
    }
    std::optional<Image> image =
        Sized(static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height), options, error);
    if (!image) return std::nullopt;
    // Sized has capped the width at 65535, so the stride is at most 262140 and fits an int.
    const int stride = static_cast<int>(image->Stride());
    if (options.bottomRowFirst) {
        // libwebp writes top row first: a negative stride from the last row turns it.
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config)) {
            SetError(error, "WebP: library version mismatch");
            return std::nullopt;
        }
        config.output.colorspace = options.layout == PixelLayout::ARGB ? MODE_ARGB : MODE_RGBA;
        config.output.is_external_memory = 1;
        // The output starts at the last storage row and moves back by one stride a row. For 2 x 3
        // pixels the stride is 8, so the rows go to the offsets 16, 8 and 0. Sized guarantees at
        // least one row, so height - 1 is not negative.
        config.output.u.RGBA.rgba = image->pixels.data() + static_cast<size_t>(stride) * (image->height - 1);
        config.output.u.RGBA.stride = -stride;
        config.output.u.RGBA.size = image->pixels.size();
        const VP8StatusCode rc = WebPDecode(data, size, &config);
        // With is_external_memory set, this leaves the pixels alone, as they belong to the Image.
        WebPFreeDecBuffer(&config.output);
        if (rc != VP8_STATUS_OK) {
            SetError(error, "WebP data: damaged or cut short");
            return std::nullopt;
        }
        return image;
    }
    // Both functions write into the given buffer and return null on failure, so the returned
    // pointer serves only as the success flag.
    const std::uint8_t* out = options.layout == PixelLayout::ARGB
                                  ? WebPDecodeARGBInto(data, size, image->pixels.data(), image->pixels.size(), stride)
                                  : WebPDecodeRGBAInto(data, size, image->pixels.data(), image->pixels.size(), stride);
    if (!out) {
        SetError(error, "WebP data: damaged or cut short");
        return std::nullopt;
    }
    return image;
}

// A growable in-memory SDL_RWops, for encoding to bytes.
struct MemoryTarget {
    std::vector<std::uint8_t> bytes;
    // Where the next read or write starts. It may lie past the end of bytes after a seek; MemRead
    // then returns 0 and MemWrite grows the buffer.
    size_t pos = 0;
};

Sint64 MemSize(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<MemoryTarget*>(rw->hidden.unknown.data1)->bytes.size());
}
// Any whence other than set or current counts from the end: with 100 bytes and an offset of -20,
// the position becomes 80. A target before the start leaves the position as it was and returns
// SDL's error value.
Sint64 MemSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* t = static_cast<MemoryTarget*>(rw->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET   ? 0
                  : whence == RW_SEEK_CUR ? static_cast<Sint64>(t->pos)
                                          : static_cast<Sint64>(t->bytes.size());
    Sint64 next = base + offset;
    if (next < 0) return SDL_SetError("seek before start");
    t->pos = static_cast<size_t>(next);
    return next;
}
size_t MemRead(SDL_RWops* rw, void* ptr, size_t size, size_t count) {
    auto* t = static_cast<MemoryTarget*>(rw->hidden.unknown.data1);
    if (size == 0 || t->pos >= t->bytes.size()) return 0;
    // Only whole items are read, as the SDL interface counts items and not bytes: with 10 bytes
    // left and a size of 4, n is 2 and 2 bytes stay unread.
    size_t n = std::min(count, (t->bytes.size() - t->pos) / size);
    std::memcpy(ptr, t->bytes.data() + t->pos, n * size);
    t->pos += n * size;
    return n;
}
size_t MemWrite(SDL_RWops* rw, const void* ptr, size_t size, size_t count) {
    auto* t = static_cast<MemoryTarget*>(rw->hidden.unknown.data1);
    const size_t n = size * count;
    // Grows only when the write passes the end, so an encoder can seek back and overwrite a header
    // without cutting off what follows. resize fills any gap left by a seek with zeros.
    if (t->pos + n > t->bytes.size()) t->bytes.resize(t->pos + n);
    std::memcpy(t->bytes.data() + t->pos, ptr, n);
    t->pos += n;
    return count;
}
// Frees the SDL_RWops alone. The MemoryTarget belongs to the caller, who reads its bytes after the
// close.
int MemClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

// The target must outlive the returned SDL_RWops, which keeps a bare pointer to it. A null result
// means that SDL could not allocate.
SDL_RWops* OpenMemoryTarget(MemoryTarget* target) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->size = MemSize;
    rw->seek = MemSeek;
    rw->read = MemRead;
    rw->write = MemWrite;
    rw->close = MemClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = target;
    return rw;
}

enum class Codec { Png, Jpeg };

// Common path of EncodePng and EncodeJpeg. The quality is used for JPEG alone.
std::optional<std::vector<std::uint8_t>> Encode(const Image& image, Codec codec, int quality,
                                                std::string* error) {
    // The size test keeps the codecs from reading past the pixels when the fields of an Image do
    // not match its buffer: 10 x 10 needs at least 400 bytes.
    if (image.Empty() || image.pixels.size() < image.Stride() * static_cast<size_t>(image.height)) {
        SetError(error, "empty or short image");
        return std::nullopt;
    }
    InitImageCodecs();
    // The codecs write the top row first.
    const Image top = image.bottomRowFirst ? ConvertImage(image, image.layout, false) : Image();
    const Image& src = image.bottomRowFirst ? top : image;
    // The surface borrows the pixels without copying them, so src must live until SDL_FreeSurface,
    // which leaves them alone. The const_cast is there because SDL takes a non-const pointer;
    // saving only reads.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(src.pixels.data()), src.width, src.height, 32,
        static_cast<int>(src.Stride()), SdlFormat(src.layout));
    if (!surface) {
        SetError(error, std::string("cannot wrap pixels: ") + SDL_GetError());
        return std::nullopt;
    }
    MemoryTarget target;
    SDL_RWops* rw = OpenMemoryTarget(&target);
    int rc = -1;
    // The 1 tells SDL_image to close rw, which ends in MemClose, so it is not freed here. Without
    // an rw, rc stays -1 and the test below reports the failure.
    if (rw) {
        rc = codec == Codec::Png ? IMG_SavePNG_RW(surface, rw, 1)
                                 : IMG_SaveJPG_RW(surface, rw, 1, std::clamp(quality, 1, 100));
    }
    SDL_FreeSurface(surface);
    if (rc != 0 || target.bytes.empty()) {
        SetError(error, std::string("encoding failed: ") + SDL_GetError());
        return std::nullopt;
    }
    // bytes is a member of a local object and would be copied without the explicit move.
    return std::move(target.bytes);
}

}  // namespace

void InitImageCodecs() {
    static std::once_flag once;
    // Threads that arrive during the first call wait until IMG_Init has returned, so no encoder
    // starts with the codecs half loaded.
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

std::optional<Image> DecodeImage(const std::uint8_t* data, size_t size,
                                 const DecodeOptions& options, std::string* error) {
    if (!data || size == 0) {
        SetError(error, "no image bytes");
        return std::nullopt;
    }
    // Half the range of unsigned long, the type in which TurboJPEG takes the length. Where that
    // type has 32 bits the limit is 2147483647 bytes.
    if (size > std::numeric_limits<unsigned long>::max() / 2) {
        SetError(error, "image bytes too large");
        return std::nullopt;
    }
    // A picture within the caps can still be too big for the memory at hand. The exception from
    // the pixel buffer becomes an ordinary error here, and the decoders' smart pointers free the
    // library handles on the way.
    try {
        if (IsPng(data, size)) return DecodePng(data, size, options, error);
        if (IsJpeg(data, size)) return DecodeJpeg(data, size, options, error);
        // Without allowWebp a WebP file is not tried at all and ends in the refusal below, like
        // any unknown format.
        if (options.allowWebp && IsWebp(data, size)) return DecodeWebp(data, size, options, error);
    } catch (const std::bad_alloc&) {
        SetError(error, "out of memory for the pixels");
        return std::nullopt;
    }
    SetError(error, "neither PNG nor JPEG");
    return std::nullopt;
}

std::optional<Image> DecodeImage(const std::vector<std::uint8_t>& data,
                                 const DecodeOptions& options, std::string* error) {
    return DecodeImage(data.data(), data.size(), options, error);
}

std::optional<Image> LoadImageFile(const std::string& path, const DecodeOptions& options,
                                   std::string* error) {
    auto bytes = FileSystem::ReadFile(FileSystem::StripFileScheme(path), error);
    if (!bytes) return std::nullopt;
    return DecodeImage(*bytes, options, error);
}

// Copies row by row, so it also serves as a plain copy when neither the layout nor the order
// changes. The source must hold Stride() * height bytes.
Image ConvertImage(const Image& image, PixelLayout layout, bool bottomRowFirst) {
    Image out;
    out.width = image.width;
    out.height = image.height;
    out.layout = layout;
    out.bottomRowFirst = bottomRowFirst;
    out.pixels.resize(image.pixels.size());
    const bool flip = image.bottomRowFirst != bottomRowFirst;
    const bool swap = image.layout != layout;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.At(0, y);
        // Both row numbers count in storage order. A flip of three rows sends 0 to 2, 1 to 1 and 2
        // to 0.
        std::uint8_t* dst = out.At(0, flip ? image.height - 1 - y : y);
        if (!swap) {
            std::memcpy(dst, src, image.Stride());
            continue;
        }
        for (int x = 0; x < image.width; ++x, src += 4, dst += 4) {
            if (image.layout == PixelLayout::RGBA) {  // RGBA -> ARGB
                dst[0] = src[3], dst[1] = src[0], dst[2] = src[1], dst[3] = src[2];
            } else {  // ARGB -> RGBA
                dst[0] = src[1], dst[1] = src[2], dst[2] = src[3], dst[3] = src[0];
            }
        }
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image, std::string* error) {
    return Encode(image, Codec::Png, 0, error);
}

std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Image& image, int quality,
                                                    std::string* error) {
    return Encode(image, Codec::Jpeg, quality, error);
}

bool SavePng(const Image& image, const std::string& path, std::string* error) {
    auto bytes = EncodePng(image, error);
    // The && stops after a failed encoding, so the file at path is not touched unless there are
    // complete bytes to write.
    return bytes && FileSystem::WriteFileAtomic(path, *bytes, error);
}

bool SaveJpeg(const Image& image, const std::string& path, int quality, std::string* error) {
    auto bytes = EncodeJpeg(image, quality, error);
    return bytes && FileSystem::WriteFileAtomic(path, *bytes, error);
}

}  // namespace Quorvel::Engine
