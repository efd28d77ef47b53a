#pragma once
// Textures: an optional CPU copy of the pixels (4 bytes a pixel, A, R, G, B in memory, bottom row
// first) and a GPU texture made on first draw. Decoded images keep no CPU copy unless asked for.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Math.h"

struct SDL_Texture;
struct SDL_Renderer;
struct SDL_Surface;

namespace Quorvel::Engine {

struct Image;

enum class FilterMode { Point, Bilinear };

// The largest picture a texture is decoded from: the UI's art and the 2048 x 2048 pictures, with room.
inline constexpr std::uint64_t kTextureMaxPixels = 4096ull * 4096;

class Texture {
public:
    // Blank readable texture, every byte 0 (transparent).
    static std::shared_ptr<Texture> Create(int width, int height);
    // A texture that can be drawn into (render to texture). Not readable until ReadPixels().
    static std::shared_ptr<Texture> CreateRenderTarget(int width, int height);
    // Decodes PNG or JPEG by content (a ".jpg" may hold PNG), at most kTextureMaxPixels. nullptr on
    // failure (logged).
    static std::shared_ptr<Texture> Decode(std::span<const std::uint8_t> bytes, bool readable = false);
    // Decode in two halves: the pixels (thread-safe, for a worker) and the texture made from them
    // (main thread), with the same layout, caps and CPU-copy rule as Decode.
    static std::optional<Image> DecodePixels(std::span<const std::uint8_t> bytes, bool readable = false,
                                             std::string* error = nullptr);
    static std::shared_ptr<Texture> FromDecoded(Image&& image, bool readable = false);
    static std::shared_ptr<Texture> LoadFile(const std::string& path, bool readable = false);
    // From a decoded picture of the image service (any layout and row order); readable.
    static std::shared_ptr<Texture> FromImage(const Image& image);
    // The same, taking the pixels without a copy when they are already A, R, G, B bottom row first
    // (decode with that layout on the worker to keep the main thread free of the conversion).
    static std::shared_ptr<Texture> FromImage(Image&& image);
    // The same, but the CPU copy is dropped once the pixels are on the graphics device (pooled
    // thumbnails: many of them, never read back).
    static std::shared_ptr<Texture> FromImageGpuOnly(Image&& image);
    // Bytes of pixels held on the CPU and on the graphics device by every live texture.
    static std::size_t LiveCpuBytes();
    static std::size_t LiveGpuBytes();
    // Takes a surface (any format; converted). The surface is not freed.
    static std::shared_ptr<Texture> FromSurface(SDL_Surface* s, bool readable = false);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    std::string name;
    FilterMode filterMode() const { return filter_; }
    void SetFilterMode(FilterMode f);

    // CPU pixels (empty when not readable). Change them, then Apply() to upload.
    bool isReadable() const { return !pixels_.empty(); }
    std::vector<std::uint8_t>& rawData() { return pixels_; }
    const std::vector<std::uint8_t>& rawData() const { return pixels_; }
    void LoadRawData(std::span<const std::uint8_t> argbBottomUp);
    // 0xAARRGGBB of pixel (x, y), y counted from the bottom.
    std::uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t argb);
    // Uploads the whole CPU copy, or only rows/columns of the given rectangle (x, y from the
    // bottom-left) when only part changed.
    void Apply();
    void Apply(int x, int y, int w, int h);
    // Reads a render target back into the CPU copy (makes it readable).
    bool ReadPixels();
    // Resized copy (bilinear), readable.
    std::shared_ptr<Texture> Resized(int w, int h) const;

    // PNG / JPEG encoding of the CPU copy (ReadPixels first for render targets). Empty on failure.
    std::vector<std::uint8_t> EncodeToPNG() const;
    std::vector<std::uint8_t> EncodeToJPG(int quality = 90) const;

    // Renderer side.
    SDL_Texture* GetSDL(SDL_Renderer* r);
    bool isRenderTarget() const { return target_; }
    // True when the GPU copy is stored bottom row first (then the renderer flips it).
    bool gpuBottomUp() const { return gpuBottomUp_; }
    // Forgets the GPU copy (renderer gone).
    void DropGPU();

private:
    Texture();
    SDL_Surface* MakeTopDownSurface() const;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    SDL_Surface* pendingSurface_ = nullptr;  // decoded image waiting for its first upload
    SDL_Texture* gpu_ = nullptr;
    int gpuGeneration_ = -1;
    bool gpuBottomUp_ = true;
    bool target_ = false;
    bool dirty_ = true;
    bool dropAfterUpload_ = false;
    std::size_t gpuBytes_ = 0;
    FilterMode filter_ = FilterMode::Bilinear;
};

using TexturePtr = std::shared_ptr<Texture>;

// The renderer's generation; textures made for an earlier renderer are re-made.
int RendererGeneration();
SDL_Renderer* CurrentSDLRenderer();
void SetCurrentSDLRenderer(SDL_Renderer* r);  // App side: bumps the generation

}  // namespace Quorvel::Engine
