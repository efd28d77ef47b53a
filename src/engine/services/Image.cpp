/*
 * Turns encoded picture bytes into an Image of four-byte pixels and turns an Image back into PNG
 * or JPEG bytes, with SDL_image as the codec. Decoding first tries ConvertInPlace on the decoded
 * surface and falls back on SDL's conversion followed by FromSurface; both write the layout and
 * row order that the options ask for. Encoding goes the other way: Encode puts the top row first,
 * wraps the pixels in a surface without copying them, and collects the output in a MemoryTarget
 * through the SDL_RWops callbacks. A failure comes back as an empty optional or false, with the
 * reason in the error string if the caller passed one.
 */
#include "engine/services/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

#include "engine/services/FileSystem.h"

namespace Quorvel::Engine {
namespace {

// The error pointer is optional throughout: with null the text is dropped and the caller still
// learns of the failure from the return value.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The "32" formats name the byte order in memory on little- and big-endian machines alike, so byte
// 0 is red for RGBA and alpha for ARGB, as the byte-wise loops here expect.
Uint32 SdlFormat(PixelLayout layout) {
    return layout == PixelLayout::RGBA ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_ARGB32;
}

// An Image of the surface's size in the asked layout, its pixels still to be written.
Image SizedLike(const SDL_Surface* s, const DecodeOptions& options) {
    Image image;
    image.width = s->w;
    image.height = s->h;
    image.layout = options.layout;
    image.bottomRowFirst = options.bottomRowFirst;
    // Sized last, since the buffer size follows from the dimensions set above.
    image.pixels.resize(image.Stride() * static_cast<size_t>(image.height));
    return image;
}

// Copies a converted surface into an Image, flipping rows when asked.
Image FromSurface(SDL_Surface* s, const DecodeOptions& options) {
    Image image = SizedLike(s, options);
    const auto* src = static_cast<const std::uint8_t*>(s->pixels);
    for (int y = 0; y < image.height; ++y) {
        const int row = options.bottomRowFirst ? image.height - 1 - y : y;
        // Source rows are stepped by the surface's pitch, which may include padding, while the
        // Image's rows are Stride() apart; one memcpy of the whole block would shear a padded
        // picture. With height 4 and bottomRowFirst, y = 0 lands in row 3 and y = 3 in row 0.
        std::memcpy(image.At(0, row), src + static_cast<size_t>(y) * s->pitch, image.Stride());
    }
    return image;
}

// The decoded surface converted into an Image row by row, straight into place, for the formats
// SDL_image gives JPEG (R, G, B) and PNG (R, G, B, A or A, R, G, B bytes) pictures; nothing for any
// other, which takes SDL's full conversion.
std::optional<Image> ConvertInPlace(SDL_Surface* s, const DecodeOptions& options) {
    // A colour key marks pixels that must become transparent; copying bytes would lose that, so
    // such surfaces are left to SDL's conversion.
    if (!s || !s->format || s->w <= 0 || s->h <= 0 || SDL_HasColorKey(s)) return std::nullopt;
    const Uint32 from = s->format->format;
    if (from != SDL_PIXELFORMAT_RGB24 && from != SDL_PIXELFORMAT_RGBA32 && from != SDL_PIXELFORMAT_ARGB32)
        return std::nullopt;
    // A failed lock is not reported as an error here: the caller then tries the general
    // conversion.
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return std::nullopt;
    Image image = SizedLike(s, options);
    const bool toArgb = options.layout == PixelLayout::ARGB;
    const size_t w = static_cast<size_t>(image.width);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* in = static_cast<const std::uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        std::uint8_t* out = image.At(0, options.bottomRowFirst ? image.height - 1 - y : y);
        if (from == SDL_PIXELFORMAT_RGB24) {
            // Three bytes in, four out, with opaque alpha filled in: 10, 20, 30 becomes 255, 10,
            // 20, 30 in ARGB and 10, 20, 30, 255 in RGBA.
            for (size_t x = 0; x < w; ++x, in += 3, out += 4) {
                if (toArgb)
                    out[0] = 255, out[1] = in[0], out[2] = in[1], out[3] = in[2];
                else
                    out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
            }
        } else if ((from == SDL_PIXELFORMAT_ARGB32) == toArgb) {
            // RGB24 was handled above, so equality here means that both sides are ARGB or both are
            // RGBA and the row can be copied as it is.
            std::memcpy(out, in, w * 4);
        } else {
            // One byte moves from the end of each pixel to its front, or back.
            const bool alphaToFront = toArgb;
            for (size_t x = 0; x < w; ++x, in += 4, out += 4) {
                std::uint32_t v;
                // Going through memcpy keeps the four-byte access valid whatever the row's
                // alignment.
                std::memcpy(&v, in, 4);
                // The direction of the rotation depends on byte order. RGBA bytes 10 20 30 FF
                // (hex) load as 0xFF302010 on a little-endian machine; rotl by 8 gives 0x302010FF,
                // which is stored as FF 10 20 30, the ARGB order. A big-endian load needs the
                // opposite rotation for the same bytes.
                if constexpr (std::endian::native == std::endian::little)
                    v = alphaToFront ? std::rotl(v, 8) : std::rotr(v, 8);
                else
                    v = alphaToFront ? std::rotr(v, 8) : std::rotl(v, 8);
                std::memcpy(out, &v, 4);
            }
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return image;
}

// A growable in-memory SDL_RWops, for encoding to bytes.
struct MemoryTarget {
    std::vector<std::uint8_t> bytes;
    // May lie beyond the end of bytes after a seek; the next write then grows the vector and the
    // gap reads as zeros.
    size_t pos = 0;
};

Sint64 MemSize(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<MemoryTarget*>(rw->hidden.unknown.data1)->bytes.size());
}
// Moves the position relative to the start, the current position or, for any other whence, the
// end: with 100 bytes, offset -10 from the end gives 90. A target before the start returns -1 and
// leaves the position alone.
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
// Hands out whole items only, as SDL expects: with 10 bytes left, size 4 and count 5, it copies 2
// items (8 bytes) and returns 2.
size_t MemRead(SDL_RWops* rw, void* ptr, size_t size, size_t count) {
    auto* t = static_cast<MemoryTarget*>(rw->hidden.unknown.data1);
    if (size == 0 || t->pos >= t->bytes.size()) return 0;
    size_t n = std::min(count, (t->bytes.size() - t->pos) / size);
    std::memcpy(ptr, t->bytes.data() + t->pos, n * size);
    t->pos += n * size;
    return n;
}
size_t MemWrite(SDL_RWops* rw, const void* ptr, size_t size, size_t count) {
    auto* t = static_cast<MemoryTarget*>(rw->hidden.unknown.data1);
    const size_t n = size * count;
    // Grows only by what passes the end, so writing after a seek back overwrites: 8 bytes at
    // position 5 of 10 leave 13 bytes in all.
    if (t->pos + n > t->bytes.size()) t->bytes.resize(t->pos + n);
    std::memcpy(t->bytes.data() + t->pos, ptr, n);
    t->pos += n;
    return count;
}
// Frees the SDL_RWops alone; the bytes stay in the MemoryTarget, where Encode picks them up after
// the codec has closed the stream.
int MemClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

// The stream borrows the target, which must outlive it. Null means that SDL could not allocate the
// stream.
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

std::optional<std::vector<std::uint8_t>> Encode(const Image& image, Codec codec, int quality,
                                                std::string* error) {
    if (image.Empty() || image.pixels.size() < image.Stride() * static_cast<size_t>(image.height)) {
        SetError(error, "empty or short image");
        return std::nullopt;
    }
    InitImageCodecs();
    // The codecs write the top row first.
    const Image top = image.bottomRowFirst ? ConvertImage(image, image.layout, false) : Image();
    // The surface made from src points into its pixels, so both top and image have to stay alive
    // until SDL_FreeSurface; top is declared at function level for that reason.
    const Image& src = image.bottomRowFirst ? top : image;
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
    if (rw) {
        // The argument 1 makes SDL_image close the stream, so rw must not be touched afterwards.
        // Quality matters for JPEG only and is clamped: 0 becomes 1, 250 becomes 100.
        rc = codec == Codec::Png ? IMG_SavePNG_RW(surface, rw, 1)
                                 : IMG_SaveJPG_RW(surface, rw, 1, std::clamp(quality, 1, 100));
    }
    // The surface was created over existing memory, so freeing it leaves the pixels in place.
    SDL_FreeSurface(surface);
    if (rc != 0 || target.bytes.empty()) {
        SetError(error, std::string("encoding failed: ") + SDL_GetError());
        return std::nullopt;
    }
    // A member of a local is not moved implicitly; without std::move the whole encoded picture
    // would be copied.
    return std::move(target.bytes);
}

}  // namespace

// Can be called from several threads at once, such as decoding workers: call_once lets one run the
// setup while the others wait for it.
void InitImageCodecs() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

std::optional<Image> DecodeImage(const std::uint8_t* data, size_t size,
                                 const DecodeOptions& options, std::string* error) {
    if (!data || size == 0) {
        SetError(error, "no image bytes");
        return std::nullopt;
    }
    // SDL_RWFromConstMem takes its length as an int, so a larger size would be cut by the cast
    // below.
    if (size > static_cast<size_t>(SDL_MAX_SINT32)) {
        SetError(error, "image bytes too large");
        return std::nullopt;
    }
    InitImageCodecs();
    // The stream reads straight from data without a copy, so the caller's buffer must stay valid
    // until the load below has finished.
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) {
        SetError(error, SDL_GetError());
        return std::nullopt;
    }
    // No type hint: SDL_image picks the codec from the bytes.
    SDL_Surface* decoded = IMG_Load_RW(rw, 1);
    if (!decoded) {
        SetError(error, std::string("not a decodable image: ") + IMG_GetError());
        return std::nullopt;
    }
    // The usual pictures convert row by row straight into place: one pass instead of SDL's
    // general converted copy and then a flipped copy of it.
    if (std::optional<Image> direct = ConvertInPlace(decoded, options)) {
        SDL_FreeSurface(decoded);
        return direct;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SdlFormat(options.layout), 0);
    // The converted surface has its own pixels, so the decoded one can go before the result is
    // even checked.
    SDL_FreeSurface(decoded);
    if (!converted) {
        SetError(error, std::string("cannot convert pixels: ") + SDL_GetError());
        return std::nullopt;
    }
    bool locked = SDL_MUSTLOCK(converted) ? SDL_LockSurface(converted) == 0 : true;
    std::optional<Image> result;
    if (locked) {
        result = FromSurface(converted, options);
        if (SDL_MUSTLOCK(converted)) SDL_UnlockSurface(converted);
    } else {
        SetError(error, SDL_GetError());
    }
    SDL_FreeSurface(converted);
    return result;
}

// An empty vector may have a null data(); the pointer overload turns that into the "no image
// bytes" error.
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

Image ConvertImage(const Image& image, PixelLayout layout, bool bottomRowFirst) {
    Image out;
    out.width = image.width;
    out.height = image.height;
    out.layout = layout;
    out.bottomRowFirst = bottomRowFirst;
    // Both layouts take four bytes a pixel, so the size carries over. The source buffer must cover
    // all its rows, which Encode checks before it calls this.
    out.pixels.resize(image.pixels.size());
    // Rows are reversed only when the two orders differ; asking for the order the image already
    // has copies them straight.
    const bool flip = image.bottomRowFirst != bottomRowFirst;
    const bool swap = image.layout != layout;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.At(0, y);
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

// When encoding fails, the && stops before the write, so nothing is done to the file at path.
bool SavePng(const Image& image, const std::string& path, std::string* error) {
    auto bytes = EncodePng(image, error);
    return bytes && FileSystem::WriteFileAtomic(path, *bytes, error);
}

bool SaveJpeg(const Image& image, const std::string& path, int quality, std::string* error) {
    auto bytes = EncodeJpeg(image, quality, error);
    return bytes && FileSystem::WriteFileAtomic(path, *bytes, error);
}

}  // namespace Quorvel::Engine
