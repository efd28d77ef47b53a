/*
 * Reads, draws, scales, blurs and encodes the builder's pictures, held as 8-bit RGBA with straight
 * alpha in rows without padding. LoadImageFile is the way in: an SVG goes to RasteriseSvg, which
 * draws it with librsvg and cairo, and other files go to DecodeImageBytes and the engine's
 * decoder. ResizeLongSide and ResizeCover work out a size and leave the resampling to Resize. The
 * functions return new images and leave their source as it was. Failures of files, codecs and
 * libraries are turned into BuildError, with a text that names the file or the step.
 */
#include "Raster.h"

#include "base/Image.h"

#include <librsvg/rsvg.h>
#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>

namespace Quorvel::LevelBuilder {
namespace fs = std::filesystem;

Image::Image(int w, int h, Rgb fill, std::uint8_t alpha) : width(w), height(h) {
    // The width is widened before the multiplication: 30000 x 30000 x 4 is 3,600,000,000, more
    // than a 32-bit int holds.
    px.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = fill.r;
        px[i + 1] = fill.g;
        px[i + 2] = fill.b;
        px[i + 3] = alpha;
    }
}

bool IsSvgPath(const fs::path& path) {
    std::string ext = path.extension().string();
    // Lower-casing makes ".SVG" match too. The lambda takes an unsigned char because tolower is
    // undefined for negative values, which a plain char can have.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BuildError("cannot read " + path.string());
    std::vector<std::uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw BuildError("cannot read " + path.string());
    return out;
}

std::string ReadFileText(const fs::path& path) {
    auto b = ReadFileBytes(path);
    return std::string(b.begin(), b.end());
}

// Writes to a temporary file beside the target and renames it, so a reader finds either the old
// file or the complete new one. Being in the same folder keeps both on one file system, which a
// rename needs.
void WriteFileAtomic(const fs::path& path, const void* data, std::size_t size) {
    std::error_code ec;
    // The error code is not looked at here: if the folder is missing, opening the temporary file
    // fails and reports it.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // Each thread has its own separately seeded generator, so threads can draw names without a
    // lock and are very unlikely to pick the same one.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    fs::path tmp = path;
    tmp += ".tmp" + std::to_string(rng() % 1000000000);
    {
        std::FILE* f = std::fopen(tmp.c_str(), "wb");
        if (f == nullptr) throw BuildError("cannot write " + path.string() + ": " + std::strerror(errno));
        // Nothing to write is a valid case and leaves an empty file; fwrite is then skipped, as
        // `data` may be null.
        bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        // Output is buffered, so a full disk may show up only in the flush or the close. The calls
        // stand before `&& ok` so that they run after an earlier failure as well and the handle is
        // released.
        ok = std::fflush(f) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
        if (!ok) {
            fs::remove(tmp, ec);
            throw BuildError("cannot write " + path.string());
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw BuildError("cannot write " + path.string() + ": " + ec.message());
    }
}

// ---------------------------------------------------------------------------------------------
// SVG

namespace {

// librsvg handles are reference-counted GObjects; this lets a unique_ptr give the reference back
// on each way out, exceptions included.
struct GObjectDeleter {
    void operator()(void* p) const { g_object_unref(p); }
};

// Adds shape-rendering="crispEdges" to the root element so that librsvg switches anti-aliasing off.
std::string WithCrispEdges(const std::string& svg) {
    std::size_t pos = 0;
    while ((pos = svg.find("<svg", pos)) != std::string::npos) {
        // The character after the match tells the svg element from a longer name that merely
        // begins the same way; such a match is skipped and the search goes on.
        char next = pos + 4 < svg.size() ? svg[pos + 4] : '\0';
        if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>' || next == '/') break;
        pos += 4;
    }
    if (pos == std::string::npos) return svg;
    std::size_t end = svg.find('>', pos);
    // A drawing that sets shape-rendering itself, as an attribute or in a style of the same tag,
    // keeps its own choice.
    if (end != std::string::npos && svg.substr(pos, end - pos).find("shape-rendering") != std::string::npos)
        return svg;
    std::string out = svg;
    // Goes in right after the tag name, ahead of the other attributes, so it also works for a tag
    // that has none.
    out.insert(pos + 4, " shape-rendering=\"crispEdges\"");
    return out;
}

}  // namespace

Image RasteriseSvg(const std::string& svgText, const LoadOptions& options, const std::string& what) {
    std::string text = options.crispSvg ? WithCrispEdges(svgText) : svgText;
    GError* err = nullptr;
    RsvgHandle* raw = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &err);
    if (raw == nullptr) {
        std::string msg = err != nullptr ? err->message : "unknown error";
        if (err != nullptr) g_error_free(err);
        throw BuildError(what + " is not a readable SVG: " + msg);
    }
    // From here on the unique_ptr owns the handle; `raw` is only borrowed for the calls below.
    std::unique_ptr<RsvgHandle, GObjectDeleter> handle(raw);

    double iw = 0, ih = 0;
    // No pixel size can be had when, for example, width and height are missing. The viewBox then
    // supplies the proportions, its units counted as pixels.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(raw, &iw, &ih) || iw <= 0 || ih <= 0) {
        gboolean hasW = FALSE, hasH = FALSE, hasVb = FALSE;
        RsvgLength lw{}, lh{};
        RsvgRectangle vb{};
        rsvg_handle_get_intrinsic_dimensions(raw, &hasW, &lw, &hasH, &lh, &hasVb, &vb);
        if (hasVb && vb.width > 0 && vb.height > 0) {
            iw = vb.width;
            ih = vb.height;
        } else {
            throw BuildError(what + " has neither a size nor a viewBox");
        }
    }
    int w, h;
    if (options.longSide > 0) {
        // A 300 x 200 drawing with a long side of 1024 becomes 1024 x 683. Vector art is drawn at
        // its final size, so no resampling is needed afterwards.
        double s = options.longSide / std::max(iw, ih);
        w = std::max(1, static_cast<int>(std::lround(iw * s)));
        h = std::max(1, static_cast<int>(std::lround(ih * s)));
    } else {
        w = std::max(1, static_cast<int>(std::lround(iw)));
        h = std::max(1, static_cast<int>(std::lround(ih)));
    }
    // Bounds the memory: at 16384 x 16384 a single four-byte buffer already takes 1 GiB.
    if (w > 16384 || h > 16384) throw BuildError(what + " is too large to rasterise");

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(w), static_cast<double>(h)};
    gboolean ok = rsvg_handle_render_document(raw, cr, &viewport, &err);
    // Released before the result is checked, so both outcomes free the context. The surface has no
    // owner object and is destroyed by hand on each path.
    cairo_destroy(cr);
    if (!ok) {
        std::string msg = err != nullptr ? err->message : "unknown error";
        if (err != nullptr) g_error_free(err);
        cairo_surface_destroy(surface);
        throw BuildError(what + " cannot be drawn: " + msg);
    }
    // cairo requires a flush before the pixels are read directly, as drawing may still be pending.
    cairo_surface_flush(surface);
    Image out(w, h, {0, 0, 0}, 0);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows are addressed by cairo's own stride, which need not be the width times four.
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = row[x];  // premultiplied, native-endian ARGB
            std::uint8_t a = p >> 24;
            std::uint8_t* o = out.At(x, y);
            // `out` starts as transparent black, so nothing has to be written here, and the
            // division by alpha below is avoided.
            if (a == 0) continue;
            // Undoes the premultiplication with rounding: a stored 64 at alpha 128 gives (64 * 255
            // + 64) / 128 = 128. The minimum keeps a result above 255 from wrapping around.
            auto un = [a](std::uint32_t c) {
                return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
            };
            o[0] = un((p >> 16) & 255);
            o[1] = un((p >> 8) & 255);
            o[2] = un(p & 255);
            o[3] = a;
        }
    }
    cairo_surface_destroy(surface);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Raster files through the engine's codecs

namespace {
// The codecs are loaded once, before threads share them.
void InitCodecs() {
    // Encoders may be called from several threads at once; callers that arrive during the first
    // load wait until it is done.
    static std::once_flag once;
    std::call_once(once, [] { Engine::InitImageCodecs(); });
}

// Works on a copy, so forcing the alpha to 255 does not touch the caller's image. The colours are
// not blended with anything: hidden ones become visible.
Engine::Image ToEngine(const Image& image, bool opaque) {
    Engine::Image e;
    e.width = image.width;
    e.height = image.height;
    e.pixels = image.px;
    if (opaque)
        for (std::size_t i = 3; i < e.pixels.size(); i += 4) e.pixels[i] = 255;
    return e;
}
}  // namespace

Image DecodeImageBytes(const std::vector<std::uint8_t>& bytes, const std::string& what, std::uint64_t maxPixels) {
    if (bytes.empty()) throw BuildError(what + " is empty");
    std::string error;
    Engine::DecodeOptions options;
    // The limit is handed to the decoder, which gets it together with the bytes; `what` only
    // serves to name the source in messages.
    options.maxPixels = maxPixels;
    auto decoded = Engine::DecodeImage(bytes, options, &error);
    if (!decoded) throw BuildError(what + " is not a readable PNG or JPEG image: " + error);
    Image out;
    out.width = decoded->width;
    out.height = decoded->height;
    out.px = std::move(decoded->pixels);
    return out;
}

Image LoadImageFile(const fs::path& path, const LoadOptions& options) {
    std::error_code ec;
    // The overload with an error code does not throw: a path whose state cannot be read counts as
    // missing.
    if (!fs::is_regular_file(path, ec)) throw BuildError("cannot read " + path.string() + ": no such file");
    if (IsSvgPath(path)) return RasteriseSvg(ReadFileText(path), options, path.string());
    Image img = DecodeImageBytes(ReadFileBytes(path), path.string());
    // Judged on the stored size, before any scaling, so enlarging cannot make a tiny picture pass.
    // SVGs have returned by now and are not held to it.
    if (std::max(img.width, img.height) < kMinRasterSide || std::min(img.width, img.height) < 16)
        throw BuildError(path.string() + " is too small (" + std::to_string(img.width) + " x " +
                         std::to_string(img.height) + "): a picture needs at least " + std::to_string(kMinRasterSide) +
                         " pixels on its long side and 16 on its short side");
    // Scales up as well as down; a long side of 0 keeps the stored size.
    if (options.longSide > 0 && std::max(img.width, img.height) != options.longSide)
        img = ResizeLongSide(img, options.longSide);
    return img;
}

// ---------------------------------------------------------------------------------------------
// Resizing

namespace {

// One axis of an area-average (shrink) or linear (grow) resampling: for each output index the
// source taps and weights.
struct Taps {
    // First source index for each output index; its taps are consecutive, so a count is enough for
    // the rest.
    std::vector<int> start;
    std::vector<int> count;
    std::vector<float> weights;  // count[i] weights from offset[i]
    // The weights of all outputs lie one after another in a single vector, and this is where each
    // output's share begins.
    std::vector<int> offset;
};

// Shrinking 5 to 2 has scale 2.5: output 0 covers 0 to 2.5 with weights 0.4, 0.4, 0.2, and output
// 1 covers 2.5 to 5 with 0.2, 0.4, 0.4. Pixel 2 is shared, and each set adds up to 1.
Taps MakeTaps(int src, int dst) {
    Taps t;
    t.start.resize(dst);
    t.count.resize(dst);
    t.offset.resize(dst);
    double scale = static_cast<double>(src) / dst;
    for (int i = 0; i < dst; ++i) {
        t.offset[i] = static_cast<int>(t.weights.size());
        if (scale >= 1.0) {
            double a = i * scale, b = (i + 1) * scale;
            // The upper end is held to `src`, since rounding in the product could push it one
            // pixel too far.
            int s0 = static_cast<int>(std::floor(a)), s1 = std::min(src, static_cast<int>(std::ceil(b)));
            t.start[i] = s0;
            t.count[i] = s1 - s0;
            for (int s = s0; s < s1; ++s) {
                double w = std::min<double>(b, s + 1) - std::max<double>(a, s);
                t.weights.push_back(static_cast<float>(w / scale));
            }
        } else {
            // Lines up pixel centres, not corners. Growing 2 to 4, output 1 lies at 0.25 and mixes
            // pixels 0 and 1 by 0.75 and 0.25; output 0 lies at -0.25, beyond the first centre.
            double c = (i + 0.5) * scale - 0.5;
            int s0 = static_cast<int>(std::floor(c));
            double f = c - s0;
            int a = std::clamp(s0, 0, src - 1), b = std::clamp(s0 + 1, 0, src - 1);
            t.start[i] = a;
            t.count[i] = 2;
            // Stored as relative taps: a, a + (b - a).
            t.weights.push_back(static_cast<float>(1.0 - f));
            t.weights.push_back(static_cast<float>(f));
            // At the borders both taps fall on the same pixel, so one tap with the full weight is
            // used. The spare zero weight stays in the vector and does no harm, because offsets
            // are taken from its real size.
            if (b == a) t.count[i] = 1, t.weights.back() = 0, t.weights[t.weights.size() - 2] = 1;
        }
    }
    return t;
}

}  // namespace

Image Resize(const Image& src, int width, int height) {
    if (width == src.width && height == src.height) return src;
    if (src.Empty() || width <= 0 || height <= 0) throw BuildError("cannot resize an empty image");
    // The axes are resampled one after the other, rows first into `mid`, which has the new width
    // and still the old height.
    Taps tx = MakeTaps(src.width, width), ty = MakeTaps(src.height, height);
    // Premultiplied floats so that transparent pixels do not bleed their colour.
    std::vector<float> mid(static_cast<std::size_t>(width) * src.height * 4);
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < tx.count[x]; ++k) {
                const std::uint8_t* p = src.At(tx.start[x] + k, y);
                // Colour is weighted by alpha as well, while the alpha sum takes the plain weight;
                // both stay on a 0..255 scale.
                float w = tx.weights[tx.offset[x] + k] * p[3] / 255.0f;
                acc[0] += p[0] * w, acc[1] += p[1] * w, acc[2] += p[2] * w;
                acc[3] += tx.weights[tx.offset[x] + k] * p[3];
            }
            float* o = &mid[(static_cast<std::size_t>(y) * width + x) * 4];
            std::copy(acc, acc + 4, o);
        }
    }
    Image out(width, height, {0, 0, 0}, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < ty.count[y]; ++k) {
                const float* p = &mid[(static_cast<std::size_t>(ty.start[y] + k) * width + x) * 4];
                float w = ty.weights[ty.offset[y] + k];
                for (int c = 0; c < 4; ++c) acc[c] += p[c] * w;
            }
            std::uint8_t* o = out.At(x, y);
            float a = acc[3];
            // Almost no alpha is left: the pixel stays transparent black, and the division below
            // never meets zero.
            if (a <= 0.5f) continue;
            // Divides the alpha out again. An opaque white pixel averaged evenly with a
            // transparent one has 127.5 in both sums, giving colour 255 at alpha 128, not a grey
            // fringe.
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<std::uint8_t>(std::clamp(acc[c] * 255.0f / a + 0.5f, 0.0f, 255.0f));
            o[3] = static_cast<std::uint8_t>(std::clamp(a + 0.5f, 0.0f, 255.0f));
        }
    }
    return out;
}

Image ResizeLongSide(const Image& src, int longSide) {
    // The source must not be empty, since its long side is the divisor. 4000 x 3000 with a long
    // side of 880 becomes 880 x 660.
    double s = static_cast<double>(longSide) / std::max(src.width, src.height);
    int w = std::max(1, static_cast<int>(std::lround(src.width * s)));
    int h = std::max(1, static_cast<int>(std::lround(src.height * s)));
    return Resize(src, w, h);
}

namespace {

// One box pass of radius r along the rows, with a running sum; edges repeat the outermost pixel.
void BoxRows(std::vector<float>& v, int w, int h, int r) {
    // A copy of the row, because the results overwrite it while the running sum still needs the
    // old values.
    std::vector<float> line(static_cast<std::size_t>(w) * 3);
    const float inv = 1.0f / (2 * r + 1);
    for (int y = 0; y < h; ++y) {
        float* row = &v[static_cast<std::size_t>(y) * w * 3];
        std::copy(row, row + line.size(), line.begin());
        for (int c = 0; c < 3; ++c) {
            // The window of pixel 0 reaches r pixels past the left edge; these repeat the first
            // pixel, which therefore counts r + 1 times.
            float acc = line[c] * (r + 1);
            for (int i = 1; i <= r; ++i) acc += line[std::min(i, w - 1) * 3 + c];
            for (int i = 0; i < w; ++i) {
                row[i * 3 + c] = acc * inv;
                // Moves the window one pixel on. For 10, 20, 30 and r = 1 the sums are 40, 60 and
                // 80, so the cost does not depend on the radius.
                acc += line[std::min(i + r + 1, w - 1) * 3 + c] - line[std::max(i - r, 0) * 3 + c];
            }
        }
    }
}

// The same down the columns, a whole row at a time so memory is read in order.
void BoxColumns(std::vector<float>& v, int w, int h, int r) {
    const std::size_t rw = static_cast<std::size_t>(w) * 3;
    // The whole input is copied, since rows above the current one are already overwritten when
    // they have to leave the sum.
    const std::vector<float> in = v;
    std::vector<float> acc(rw, 0.0f);
    // Clamping the row number repeats the first and last rows beyond the edges.
    auto row = [&](int y) { return &in[static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * rw]; };
    // Fills the sums with the window around row 0; afterwards each step adds one row and takes one
    // away.
    for (int y = -r; y <= r; ++y) {
        const float* p = row(y);
        for (std::size_t i = 0; i < rw; ++i) acc[i] += p[i];
    }
    const float inv = 1.0f / (2 * r + 1);
    for (int y = 0; y < h; ++y) {
        float* out = &v[static_cast<std::size_t>(y) * rw];
        const float* add = row(y + r + 1);
        const float* sub = row(y - r);
        for (std::size_t i = 0; i < rw; ++i) {
            out[i] = acc[i] * inv;
            acc[i] += add[i] - sub[i];
        }
    }
}

}  // namespace

Image GaussianBlur(const Image& src, double sigma) {
    // So small a sigma would still get a radius of 1 below, far too strong, so the image is
    // returned as it is.
    if (sigma <= 0.1 || src.Empty()) return src;
    // Three box passes of this radius have about the variance of the Gaussian.
    const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    // The radius comes from setting the variance of three boxes, ((2r + 1)^2 - 1) / 4, equal to
    // sigma squared; sigma 3 gives 2.54, rounded to 3.
    const int w = src.width, h = src.height;
    // Three channels a pixel: alpha is left out of the blur and comes back unchanged through the
    // copy of `src` below. Colours are not weighted by alpha, so those of transparent pixels
    // spread too.
    std::vector<float> v(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0, j = 0; i < src.px.size(); i += 4, j += 3)
        for (int c = 0; c < 3; ++c) v[j + c] = src.px[i + c];
    for (int pass = 0; pass < 3; ++pass) {
        BoxRows(v, w, h, r);
        BoxColumns(v, w, h, r);
    }
    Image out = src;
    for (std::size_t i = 0, j = 0; i < out.px.size(); i += 4, j += 3)
        for (int c = 0; c < 3; ++c) out.px[i + c] = static_cast<std::uint8_t>(std::clamp(v[j + c] + 0.5f, 0.0f, 255.0f));
    return out;
}

Image ResizeCover(const Image& src, int width, int height) {
    // The larger ratio fills the target on both axes and the surplus is cut off evenly: 1000 x 500
    // into 400 x 400 is scaled by 0.8 to 800 x 400 and loses 200 pixels on each side.
    double s = std::max(static_cast<double>(width) / src.width, static_cast<double>(height) / src.height);
    // Never smaller than the target, so the copy below stays inside the enlarged picture even if
    // the product is rounded down.
    int w = std::max(width, static_cast<int>(std::ceil(src.width * s)));
    int h = std::max(height, static_cast<int>(std::ceil(src.height * s)));
    Image big = Resize(src, w, h);
    Image out(width, height);
    int ox = (w - width) / 2, oy = (h - height) / 2;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.At(0, y), big.At(ox, oy + y), static_cast<std::size_t>(width) * 4);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Encoding

std::vector<std::uint8_t> EncodePng(const Image& image, bool withAlpha) {
    InitCodecs();
    std::string error;
    auto bytes = Engine::EncodePng(ToEngine(image, !withAlpha), &error);
    if (!bytes) throw BuildError("cannot encode PNG: " + error);
    return std::move(*bytes);
}

// Writes a three-channel PNG with libspng, one row at a time, so only a single row is converted at
// once. Alpha is dropped without blending.
std::vector<std::uint8_t> EncodeFlatPng(const Image& image) {
    if (image.Empty()) throw BuildError("cannot encode an empty PNG");
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx) throw BuildError("cannot encode PNG: out of memory");
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    // Each step runs only while rc is 0, so the first error ends the chain and is the one
    // reported.
    int rc = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    if (!rc) rc = spng_set_ihdr(ctx.get(), &ihdr);
    // The Up filter stores each row as its difference from the row above; where flat areas repeat
    // from row to row this gives runs of zeros, which compress well.
    if (!rc) rc = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    if (!rc) rc = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 6);
    // Progressive mode takes no pixels here, they follow row by row; the finalise flag closes the
    // file after the last one.
    if (!rc) rc = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 3);
    for (int y = 0; y < image.height && !rc; ++y) {
        const std::uint8_t* p = image.At(0, y);
        for (int x = 0; x < image.width; ++x, p += 4) std::memcpy(&row[static_cast<std::size_t>(x) * 3], p, 3);
        rc = spng_encode_row(ctx.get(), row.data(), row.size());
        // The last row finishes the image.
        if (rc == SPNG_EOI && y + 1 == image.height) rc = 0;
    }
    std::size_t size = 0;
    // The buffer now belongs to this function and was allocated with malloc, hence the copy into a
    // vector and the call to free.
    void* bytes = rc ? nullptr : spng_get_png_buffer(ctx.get(), &size, &rc);
    if (bytes == nullptr) throw BuildError(std::string("cannot encode PNG: ") + spng_strerror(rc));
    std::vector<std::uint8_t> out(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size);
    std::free(bytes);
    return out;
}

std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality) {
    InitCodecs();
    std::string error;
    // JPEG has no alpha channel, so the picture is passed on as fully opaque.
    auto bytes = Engine::EncodeJpeg(ToEngine(image, true), quality, &error);
    if (!bytes) throw BuildError("cannot encode JPEG: " + error);
    return std::move(*bytes);
}

}  // namespace Quorvel::LevelBuilder
