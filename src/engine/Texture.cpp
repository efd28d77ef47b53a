/*
 * Keeps pictures as CPU bytes, as a converted surface waiting for upload, or as a GPU texture, and
 * moves them between these forms. Factories and decoders fill the CPU or surface form, and GetSDL
 * creates the GPU texture on the first draw. CPU edits mark the texture dirty for the next GetSDL,
 * or upload one rectangle at once through Apply. A shared generation number, raised by
 * SetCurrentSDLRenderer, tells whether a GPU handle still belongs to the current renderer. Reading
 * back and encoding turn the rows over, because pixels_ is bottom row first while SDL surfaces are
 * top row first.
 */
#include "engine/Texture.h"

#include <mutex>
#include <unordered_set>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "engine/Log.h"
#include "base/FileSystem.h"
#include "base/Image.h"

namespace Quorvel::Engine {
namespace {
SDL_Renderer* g_renderer = nullptr;
// Compared with gpuGeneration_, which is -1 while a texture has no GPU copy, so the two cannot
// match by accident at the start.
int g_generation = 0;

// Growable memory RWops for encoders.
struct MemOut {
    std::vector<std::uint8_t> bytes;
    // May lie past the end of bytes after a seek; the next write then fills the gap with zeros.
    std::size_t pos = 0;
};
// Writes at pos, not at the end, so an encoder can seek back and patch an earlier field. With 10
// bytes held and pos 8, writing 4 grows the buffer to 12 and overwrites the last two.
size_t MemWrite(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
    auto* m = static_cast<MemOut*>(ctx->hidden.unknown.data1);
    size_t n = size * num;
    if (m->pos + n > m->bytes.size()) m->bytes.resize(m->pos + n);
    std::memcpy(m->bytes.data() + m->pos, ptr, n);
    m->pos += n;
    // SDL expects the number of objects written, not the number of bytes.
    return num;
}
Sint64 MemSeek(SDL_RWops* ctx, Sint64 off, int whence) {
    auto* m = static_cast<MemOut*>(ctx->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Sint64(m->pos) : Sint64(m->bytes.size());
    Sint64 p = base + off;
    // A position before the start is refused and pos stays as it was; one past the end is
    // accepted.
    if (p < 0) return -1;
    m->pos = static_cast<std::size_t>(p);
    return p;
}
Sint64 MemSize(SDL_RWops* ctx) { return Sint64(static_cast<MemOut*>(ctx->hidden.unknown.data1)->bytes.size()); }
size_t MemRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
// Frees the RWops alone. The MemOut belongs to the caller, who still needs its bytes after the
// encoder has closed the stream.
int MemClose(SDL_RWops* ctx) {
    SDL_FreeRW(ctx);
    return 0;
}
// The stream keeps a bare pointer to m, so m must outlive it.
SDL_RWops* MakeMemOut(MemOut* m) {
    SDL_RWops* rw = SDL_AllocRW();
    rw->size = MemSize;
    rw->seek = MemSeek;
    rw->read = MemRead;
    rw->write = MemWrite;
    rw->close = MemClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = m;
    return rw;
}
}  // namespace

int RendererGeneration() { return g_generation; }
SDL_Renderer* CurrentSDLRenderer() { return g_renderer; }
// The number rises on every call, even with the same or a null renderer, so GPU handles made
// before the call count as stale.
void SetCurrentSDLRenderer(SDL_Renderer* r) {
    g_renderer = r;
    ++g_generation;
}

std::shared_ptr<Texture> Texture::Create(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = w;
    t->height_ = h;
    // Widening w first makes the whole product std::size_t, so it does not overflow int.
    t->pixels_.assign(std::size_t(w) * h * 4, 0);
    return t;
}

std::shared_ptr<Texture> Texture::FromImage(const Image& image) {
    // A buffer shorter than its stated size is refused here, because the copies below read a fixed
    // number of bytes from it.
    if (image.Empty() || image.pixels.size() < image.Stride() * static_cast<std::size_t>(image.height)) return nullptr;
    auto t = Create(image.width, image.height);
    if (image.layout == PixelLayout::ARGB && image.bottomRowFirst) {
        t->pixels_.assign(image.pixels.begin(), image.pixels.begin() + t->pixels_.size());
    } else {
        Image argb = ConvertImage(image, PixelLayout::ARGB, true);
        t->pixels_.assign(argb.pixels.begin(), argb.pixels.begin() + t->pixels_.size());
    }
    return t;
}

// Takes the buffer over when layout, row order and exact byte count already match pixels_;
// otherwise the copying overload does the conversion.
std::shared_ptr<Texture> Texture::FromImage(Image&& image) {
    // Negative sizes become 0 before the cast, which would otherwise turn them into huge counts.
    const std::size_t bytes = std::size_t(std::max(image.width, 0)) * std::max(image.height, 0) * 4;
    if (image.Empty() || image.layout != PixelLayout::ARGB || !image.bottomRowFirst || image.pixels.size() != bytes)
        return FromImage(static_cast<const Image&>(image));
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = image.width;
    t->height_ = image.height;
    t->pixels_ = std::move(image.pixels);
    // Resets the caller's picture, so its width and height do not go on describing a buffer that
    // has been moved away.
    image = Image{};
    return t;
}

// The pixels stay on the CPU until GetSDL has uploaded them, so the texture is readable up to its
// first draw.
std::shared_ptr<Texture> Texture::FromImageGpuOnly(Image&& image) {
    auto t = FromImage(std::move(image));
    if (t) t->dropAfterUpload_ = true;
    return t;
}

std::shared_ptr<Texture> Texture::CreateRenderTarget(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = w;
    t->height_ = h;
    t->target_ = true;
    // SDL renders into a target top row first, unlike the uploaded CPU copy.
    t->gpuBottomUp_ = false;
    return t;
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* src, bool readable) {
    if (!src) return nullptr;
    // The conversion makes a new surface, which is why src stays with the caller and s must be
    // freed or handed on here.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB32, 0);
    if (!s) {
        LogError(std::string("[Texture] convert failed: ") + SDL_GetError());
        return nullptr;
    }
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = s->w;
    t->height_ = s->h;
    if (readable) {
        t->pixels_.resize(std::size_t(s->w) * s->h * 4);
        // Rows are copied singly because the surface pitch may exceed w * 4, and they are turned
        // over on the way: of 3 rows, row 0 lands in row 2.
        for (int y = 0; y < s->h; ++y)
            std::memcpy(t->pixels_.data() + std::size_t(s->h - 1 - y) * s->w * 4,
                        static_cast<std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch, std::size_t(s->w) * 4);
        SDL_FreeSurface(s);
    } else {
        // Ownership passes to the texture. GetSDL frees the surface after the upload, or the
        // destructor does if it was never drawn.
        t->pendingSurface_ = s;
        t->gpuBottomUp_ = false;
    }
    return t;
}

std::optional<Image> Texture::DecodePixels(std::span<const std::uint8_t> bytes, bool readable, std::string* error) {
    if (bytes.empty()) {
        if (error) *error = "no bytes";
        return std::nullopt;
    }
    DecodeOptions options;
    options.maxPixels = kTextureMaxPixels;
    options.layout = PixelLayout::ARGB;
    // Readable pixels come out in the order of pixels_, so FromImage can take them without a copy;
    // the others come top row first, as a surface needs them.
    options.bottomRowFirst = readable;
    return DecodeImage(bytes.data(), bytes.size(), options, error);
}

// Pass the same readable value as to DecodePixels, because the row order was chosen from it.
std::shared_ptr<Texture> Texture::FromDecoded(Image&& image, bool readable) {
    if (readable) return FromImage(std::move(image));
    // Not readable: the pixels wait in a surface until the first draw uploads them.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                        static_cast<int>(image.Stride()), SDL_PIXELFORMAT_ARGB32);
    if (!s) {
        LogWarning(std::string("[Texture] decode failed: ") + SDL_GetError());
        return nullptr;
    }
    // s borrows the memory of image.pixels. FromSurface converts it into a surface with its own
    // memory, so the texture may outlive image.
    auto t = FromSurface(s, false);
    SDL_FreeSurface(s);
    return t;
}

std::shared_ptr<Texture> Texture::Decode(std::span<const std::uint8_t> bytes, bool readable) {
    if (bytes.empty()) return nullptr;
    std::string error;
    std::optional<Image> image = DecodePixels(bytes, readable, &error);
    if (!image) {
        LogWarning("[Texture] decode failed: " + error);
        return nullptr;
    }
    return FromDecoded(std::move(*image), readable);
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& path, bool readable) {
    std::string error;
    auto bytes = FileSystem::ReadFile(path, &error);
    if (!bytes) {
        LogWarning("[Texture] cannot load " + path + ": " + error);
        return nullptr;
    }
    auto t = Decode(*bytes, readable);
    if (t) t->name = path;
    return t;
}

namespace {
// Created on first use, so textures built during static initialisation find the mutex and the set
// ready.
std::mutex& LiveMutex() {
    static std::mutex m;
    return m;
}
std::unordered_set<const Texture*>& Live() {
    static std::unordered_set<const Texture*> live;
    return live;
}
}  // namespace

Texture::Texture() {
    std::lock_guard lock(LiveMutex());
    Live().insert(this);
}

Texture::~Texture() {
    {
        // Leaves the set before anything is freed, so the byte counts below do not visit a
        // half-destroyed texture. The inner scope releases the lock before the SDL calls.
        std::lock_guard lock(LiveMutex());
        Live().erase(this);
    }
    if (pendingSurface_) SDL_FreeSurface(pendingSurface_);
    DropGPU();
}

std::size_t Texture::LiveCpuBytes() {
    std::lock_guard lock(LiveMutex());
    std::size_t n = 0;
    for (const Texture* t : Live()) {
        // Capacity rather than size, since that is the memory the vector really holds.
        n += t->pixels_.capacity();
        if (t->pendingSurface_) n += std::size_t(t->pendingSurface_->pitch) * t->pendingSurface_->h;
    }
    return n;
}

std::size_t Texture::LiveGpuBytes() {
    std::lock_guard lock(LiveMutex());
    std::size_t n = 0;
    for (const Texture* t : Live()) n += t->gpuBytes_;
    return n;
}

void Texture::DropGPU() {
    // SDL destroys a renderer's textures together with the renderer, so a handle of an older
    // generation is forgotten and not destroyed a second time.
    if (gpu_ && gpuGeneration_ == g_generation && g_renderer) SDL_DestroyTexture(gpu_);
    gpuBytes_ = 0;
    gpu_ = nullptr;
    gpuGeneration_ = -1;
    dirty_ = true;
}

void Texture::SetFilterMode(FilterMode f) {
    filter_ = f;
    // Without a current GPU copy the mode is just stored; GetSDL sets it when it creates the
    // texture.
    if (gpu_ && gpuGeneration_ == g_generation)
        SDL_SetTextureScaleMode(gpu_, f == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

void Texture::LoadRawData(std::span<const std::uint8_t> data) {
    if (data.size() != std::size_t(width_) * height_ * 4) {
        LogError("[Texture] LoadRawData: wrong size");
        return;
    }
    pixels_.assign(data.begin(), data.end());
    dirty_ = true;
}

std::uint32_t Texture::GetPixel(int x, int y) const {
    if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* p = pixels_.data() + (std::size_t(y) * width_ + x) * 4;
    // Built by shifts, so the result does not depend on the machine's byte order: bytes FF 80 40
    // 00 give 0xFF804000.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Changes the CPU copy alone and does not set dirty_; nothing reaches the screen until Apply.
// Coordinates outside the picture are ignored.
void Texture::SetPixel(int x, int y, std::uint32_t argb) {
    if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = pixels_.data() + (std::size_t(y) * width_ + x) * 4;
    p[0] = argb >> 24;
    p[1] = (argb >> 16) & 255;
    p[2] = (argb >> 8) & 255;
    p[3] = argb & 255;
}

void Texture::Apply() { dirty_ = true; }

void Texture::Apply(int x, int y, int w, int h) {
    // A partial upload needs a current GPU copy that matches the CPU copy elsewhere. Otherwise the
    // whole picture is left to the next GetSDL.
    if (!gpu_ || gpuGeneration_ != g_generation || dirty_ || pixels_.empty()) {
        dirty_ = true;
        return;
    }
    x = std::max(0, x);
    y = std::max(0, y);
    // Uses the x clamped above, so the order matters. With width 100, x 90 and w 20, 10 columns
    // remain.
    w = std::min(w, width_ - x);
    h = std::min(h, height_ - y);
    if (w <= 0 || h <= 0) return;
    // The GPU copy keeps the CPU row order (bottom first), so rows map one to one.
    SDL_Rect r{x, y, w, h};
    // The source starts at the rectangle's first pixel, but the pitch is that of a whole row, so
    // SDL steps over the pixels beside the rectangle.
    SDL_UpdateTexture(gpu_, &r, pixels_.data() + (std::size_t(y) * width_ + x) * 4, width_ * 4);
}

SDL_Texture* Texture::GetSDL(SDL_Renderer* r) {
    if (!r) return nullptr;
    if (gpu_ && gpuGeneration_ != g_generation) {
        gpu_ = nullptr;  // belonged to a renderer that is gone
        gpuBytes_ = 0;
        dirty_ = true;
    }
    if (!gpu_) {
        if (target_) {
            gpu_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
            gpuBottomUp_ = false;
        } else if (pendingSurface_) {
            gpu_ = SDL_CreateTextureFromSurface(r, pendingSurface_);
            gpuBottomUp_ = false;
            SDL_FreeSurface(pendingSurface_);
            pendingSurface_ = nullptr;
            // The surface already carried the whole picture, so no second upload follows.
            dirty_ = false;
        } else {
            gpu_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB32, SDL_TEXTUREACCESS_STREAMING, width_, height_);
            gpuBottomUp_ = true;
        }
        if (!gpu_) {
            LogError(std::string("[Texture] cannot create GPU texture: ") + SDL_GetError());
            return nullptr;
        }
        gpuGeneration_ = g_generation;
        gpuBytes_ = std::size_t(width_) * height_ * 4;
        SDL_SetTextureBlendMode(gpu_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(gpu_, filter_ == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    // A target's CPU copy comes from ReadPixels and is not sent back, as that would overwrite what
    // was drawn.
    if (dirty_ && !pixels_.empty() && !target_) {
        SDL_UpdateTexture(gpu_, nullptr, pixels_.data(), width_ * 4);
        // A texture made from a surface was top row first until now; uploading pixels_ changes the
        // order, and the flag must follow.
        gpuBottomUp_ = true;
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        if (dropAfterUpload_) std::vector<std::uint8_t>().swap(pixels_);
    }
    dirty_ = false;
    return gpu_;
}

bool Texture::ReadPixels() {
    if (!target_ || !g_renderer) return false;
    SDL_Texture* t = GetSDL(g_renderer);
    if (!t) return false;
    SDL_Texture* prev = SDL_GetRenderTarget(g_renderer);
    SDL_SetRenderTarget(g_renderer, t);
    std::vector<std::uint8_t> top(std::size_t(width_) * height_ * 4);
    int rc = SDL_RenderReadPixels(g_renderer, nullptr, SDL_PIXELFORMAT_ARGB32, top.data(), width_ * 4);
    // Restored before the result is checked, so a failed read also leaves the renderer drawing
    // where it did.
    SDL_SetRenderTarget(g_renderer, prev);
    if (rc != 0) {
        LogError(std::string("[Texture] ReadPixels: ") + SDL_GetError());
        return false;
    }
    pixels_.resize(top.size());
    for (int y = 0; y < height_; ++y)
        std::memcpy(pixels_.data() + std::size_t(height_ - 1 - y) * width_ * 4, top.data() + std::size_t(y) * width_ * 4,
                    std::size_t(width_) * 4);
    return true;
}

// Returns null without a CPU copy; the caller frees the surface.
SDL_Surface* Texture::MakeTopDownSurface() const {
    if (pixels_.empty()) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB32);
    if (!s) return nullptr;
    for (int y = 0; y < height_; ++y)
        std::memcpy(static_cast<std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch,
                    pixels_.data() + std::size_t(height_ - 1 - y) * width_ * 4, std::size_t(width_) * 4);
    return s;
}

std::shared_ptr<Texture> Texture::Resized(int w, int h) const {
    if (pixels_.empty() || w <= 0 || h <= 0) return nullptr;
    auto out = Create(w, h);
    for (int y = 0; y < h; ++y) {
        // Matches pixel centres, not corners. Going from 2 rows to 4, the rows sample -0.25, 0.25,
        // 0.75 and 1.25, and the clamp turns the ends into 0 and 1.
        float sy = std::clamp((y + 0.5f) * height_ / h - 0.5f, 0.f, float(height_ - 1));
        int y0 = int(sy), y1 = std::min(y0 + 1, height_ - 1);
        float fy = sy - y0;
        for (int x = 0; x < w; ++x) {
            float sx = std::clamp((x + 0.5f) * width_ / w - 0.5f, 0.f, float(width_ - 1));
            int x0 = int(sx), x1 = std::min(x0 + 1, width_ - 1);
            float fx = sx - x0;
            const std::uint8_t* p00 = pixels_.data() + (std::size_t(y0) * width_ + x0) * 4;
            const std::uint8_t* p10 = pixels_.data() + (std::size_t(y0) * width_ + x1) * 4;
            const std::uint8_t* p01 = pixels_.data() + (std::size_t(y1) * width_ + x0) * 4;
            const std::uint8_t* p11 = pixels_.data() + (std::size_t(y1) * width_ + x1) * 4;
            std::uint8_t* o = out->pixels_.data() + (std::size_t(y) * w + x) * 4;
            for (int k = 0; k < 4; ++k) {
                // Blends along x on both rows, then between the rows. Values 100 and 200 with fx
                // 0.25 give 125; the 0.5 added below rounds instead of cutting off.
                float top = p00[k] + (p10[k] - p00[k]) * fx;
                float bot = p01[k] + (p11[k] - p01[k]) * fx;
                o[k] = static_cast<std::uint8_t>(top + (bot - top) * fy + 0.5f);
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> Texture::EncodeToPNG() const {
    SDL_Surface* s = MakeTopDownSurface();
    if (!s) return {};
    MemOut m;
    // The 1 makes SDL_image close the stream, which frees the RWops through MemClose while m keeps
    // the bytes.
    int rc = IMG_SavePNG_RW(s, MakeMemOut(&m), 1);
    SDL_FreeSurface(s);
    if (rc != 0) return {};
    // A member of a local is not moved on return by itself; without std::move the whole file would
    // be copied.
    return std::move(m.bytes);
}

std::vector<std::uint8_t> Texture::EncodeToJPG(int quality) const {
    SDL_Surface* s = MakeTopDownSurface();
    if (!s) return {};
    MemOut m;
    int rc = IMG_SaveJPG_RW(s, MakeMemOut(&m), 1, quality);
    SDL_FreeSurface(s);
    if (rc != 0) return {};
    return std::move(m.bytes);
}

}  // namespace Quorvel::Engine
