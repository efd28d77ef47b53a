/*
 * Turns a painted picture into a video file. LoadReplaySource reads the progress record, unpacks
 * the picture's package and decodes its images into a ReplaySource; RenderReplayVideo replays the
 * zones through a paint engine, composes what changed into a square canvas, scales it to the
 * video's size and hands frames to the encoder. ExportReplayVideo wraps that in a temporary file
 * and a rename. The command line calls the two steps directly, while ReplayVideoJob runs them on
 * its own thread and shares progress and cancel through atomics. The title image must be made
 * before a job starts, because it uses the fonts.
 */
#include "paint/screen/ReplayVideo.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "content/ArchiveUtility.h"
#include "base/IdRule.h"
#include "content/LevelPackage.h"
#include "engine/services/DataLayout.h"
#include "content/PhotoImport.h"
#include "engine/App.h"
#include "engine/Font.h"
#include "engine/services/Services.h"
#include "engine/Log.h"
#include "base/FileSystem.h"
#include "frame/RuntimeDef.h"
#include "paint/model/PaintEngine.h"
#include "paint/model/PaintProgress.h"
#include "paint/screen/PaintDrawLayer.h"

namespace Quorvel::GamePlay {

using Engine::Image;
using Engine::PixelLayout;
using Utility::ArchiveUtility;
using Utility::RuntimeDef;
namespace fs = std::filesystem;

// The first zone is due at time 0, hence the + 1. With count 10 and interval 0.5, an elapsed time
// of 1.2 gives 2 + 1 = 3 zones. A zero or negative interval makes all zones due at once, and a
// negative time counts as 0.
std::size_t ReplayPlan::DueAt(double elapsed) const {
    if (count == 0) return 0;
    if (interval <= 0) return count;
    return std::min(count, std::size_t(std::max(0.0, elapsed) / interval) + 1);
}

// ---------------------------------------------------------------- loading

namespace {
// The error_code overload does not throw, so a path that cannot be examined counts as missing and
// the search goes on to the next place.
bool Exists(const std::string& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// The result is false on every call, so bool functions can write `return Fail(...)`. The reason is
// logged even when the caller passes no error string.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    Engine::LogWarning("[ReplayVideo] " + why);
    return false;
}

// The same byte order and row order as the canvases and the title image below, so pixels can be
// combined without converting them.
constexpr Engine::DecodeOptions kBufferLayout{PixelLayout::ARGB, true};

// A folder of its own for one opening of a package ("." is no id character, so no level's
// files are named so); removed on every way out.
struct WorkDir {
    // Deleting in the constructor as well clears what an earlier run may have left under the same
    // name. The owner must stay in scope until the last file in the folder has been read.
    std::string path;
    explicit WorkDir(std::string p) : path(std::move(p)) { ArchiveUtility::DelDir(path); }
    ~WorkDir() { ArchiveUtility::DelDir(path); }
};
}  // namespace

std::optional<ReplaySource> LoadReplaySource(const std::string& dataDir, const std::string& assetsDir,
                                             const std::string& level, std::string* error) {
    // The id becomes part of several paths below, one of them a folder that gets deleted, so it
    // has to be checked before any path is built.
    if (!Utility::IdRule::IsValid(level)) {
        Fail(error, "\"" + level + "\" is not a picture id");
        return std::nullopt;
    }
    const Engine::DataLayout layout(dataDir);
    auto progress = ArchiveUtility::LoadArchive<PaintProgress>(layout.WorkDir(level) + "/pp.sv", true);
    if (!progress || progress->finishedZones.empty()) {
        Fail(error, "nothing of " + level + " has been painted: there is no replay to record");
        return std::nullopt;
    }

    std::string package = layout.ZipCacheDir() + level + ".pdf";
    // The player's own pictures keep their package in their own folder.
    if (!Exists(package)) package = layout.MyPictureDir() + level + "/" + level + ".pdf";
    // The places are tried in order: downloaded, the player's own, shipped. The first one that
    // exists wins, and a package there that fails to open does not lead to trying the next.
    if (!Exists(package)) package = assetsDir + "/Levels/" + level + ".pdf";
    if (!Exists(package)) {
        Fail(error, "the picture " + level + " is neither downloaded nor shipped with the game");
        return std::nullopt;
    }
    // The process id keeps two running programs apart, and the counter keeps two loads within one
    // program apart. Without both, one load could delete the folder another is still reading.
    static std::atomic<int> serial{0};
    WorkDir work(layout.ZipCacheDir() + level + ".video" + std::to_string(::getpid()) + "-" +
                 std::to_string(serial++));
    std::string why;
    auto folder = Utility::LevelPackage::Unpack(package, work.path, level, RuntimeDef::UnzipOutterPw(),
                                               RuntimeDef::UnzipInnerPw(), &why);
    if (!folder) {
        Fail(error, "the package of " + level + " does not open: " + why);
        return std::nullopt;
    }
    const std::string files = *folder + "/" + level;

    ReplaySource src;
    src.level = level;
    // The fill order is moved out, so the progress record must not be used for its zones after
    // this.
    src.order = std::move(progress->finishedZones);
    auto markText = Engine::FileSystem::ReadText(files + "_mark.json");
    std::optional<PaintMarkData> mark = markText ? PaintMarkData::FromJson(*markText, &why) : std::nullopt;
    if (!mark) {
        Fail(error, "the zones of " + level + " cannot be read" + (why.empty() ? "" : ": " + why));
        return std::nullopt;
    }
    // Shared and const: the paint engine receives the same mark data without a copy of it being
    // made here.
    src.mark = std::make_shared<const PaintMarkData>(std::move(*mark));
    struct Pic {
        const char* suffix;
        Image* out;
    } pics[] = {{"_color.jpg", &src.colour}, {"_zone.jpg", &src.zone}, {"_grey.jpg", &src.grey}};
    for (const Pic& p : pics) {
        // Files are named after the level inside the unpacked folder. The first picture that does
        // not decode ends the load, and the error names its suffix.
        auto img = Engine::LoadImageFile(files + p.suffix, kBufferLayout, &why);
        if (!img) {
            Fail(error, std::string("a picture of ") + level + " cannot be decoded (" + p.suffix + "): " + why);
            return std::nullopt;
        }
        *p.out = std::move(*img);
    }
    // The renderer takes width and height from the zone picture alone and indexes the other two
    // with them, so a smaller colour or grey picture would be read past its end.
    const Image& z = src.zone;
    if (src.colour.width != z.width || src.colour.height != z.height || src.grey.width != z.width ||
        src.grey.height != z.height) {
        Fail(error, "the pictures of " + level + " differ in size");
        return std::nullopt;
    }
    // The grey picture's own alpha is no mask: every pixel starts unfilled, as on the screen.
    for (std::size_t i = 0; i < src.grey.pixels.size(); i += 4) src.grey.pixels[i] = kMaskUnfilled;
    return src;
}

// ---------------------------------------------------------------- title

Image MakeTitleImage(const std::string& text, int pixelSize) {
    Image out;
    TTF_Font* font = Engine::Fonts::Get(Engine::FontFace::SansBold, pixelSize);
    // An empty image is a valid result: the title card is then drawn without a name, and the video
    // is still made.
    if (!font || text.empty()) return out;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    // SDL's ARGB32 format means the bytes A, R, G, B in memory whatever the machine's byte order,
    // which is the layout the canvas uses.
    SDL_Surface* argb = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB32, 0) : nullptr;
    // The rendered surface is released here whether or not the conversion worked; from now on only
    // the converted one needs freeing.
    if (s) SDL_FreeSurface(s);
    if (!argb) {
        Engine::LogWarning(std::string("[ReplayVideo] title: ") + TTF_GetError());
        return out;
    }
    out.width = argb->w;
    out.height = argb->h;
    out.layout = PixelLayout::ARGB;
    out.bottomRowFirst = true;
    out.pixels.resize(std::size_t(out.width) * out.height * 4);
    // SDL stores the top row first, so row y goes to height - 1 - y. Rows are copied one by one
    // because a surface's pitch may be wider than its pixels.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + std::size_t(out.height - 1 - y) * out.Stride(),
                    static_cast<const std::uint8_t*>(argb->pixels) + std::size_t(y) * argb->pitch, out.Stride());
    SDL_FreeSurface(argb);
    return out;
}

// ---------------------------------------------------------------- frames

int ReplayVideoOptions::TotalFrames() const {
    // Must match the frame counts in RenderReplayVideo, including the minimum of one replay frame.
    // At 30 frames a second the default lengths give 240 + 45 + 15 + 60 = 360.
    auto frames = [this](float s) { return std::max(0, int(std::lround(s * video.fps))); };
    return std::max(1, frames(replaySeconds)) + frames(holdSeconds) + frames(fadeSeconds) + frames(titleSeconds);
}

namespace {
// A square canvas of A, R, G, B pixels, bottom row first.
struct Canvas {
    int side = 0;
    std::vector<std::uint8_t> px;
    Canvas() = default;
    Canvas(int s, Engine::Color c) : side(s), px(std::size_t(s) * s * 4) { Fill(c); }
    std::size_t Stride() const { return std::size_t(side) * 4; }
    // Row 0 is the bottom one. There is no bounds check, so callers clip first.
    std::uint8_t* At(int x, int y) { return px.data() + std::size_t(y) * Stride() + std::size_t(x) * 4; }
    void Fill(Engine::Color c) {
        const std::uint8_t p[4] = {255, Engine::Color::To8(c.r), Engine::Color::To8(c.g), Engine::Color::To8(c.b)};
        for (std::size_t i = 0; i < px.size(); i += 4) std::memcpy(px.data() + i, p, 4);
    }
    // The view points into px and owns nothing, so the canvas must outlive its use.
    Engine::VideoFrameView View() const {
        return {px.data(), side, side, int(Stride()), PixelLayout::ARGB, true};
    }
};

// The taps of a tent filter from `src` samples to `dst` (as wide as a source pixel when
// enlarging, as wide as an output pixel when reducing, so thin lines neither alias nor vanish).
// Weights in 1/16384, summing to 16384 per output sample.
struct Taps {
    std::vector<int> lo, hi;                // source range of output sample o
    std::vector<std::vector<int>> weight;   // weight[o][i - lo[o]]
    Taps(int src, int dst) : lo(std::size_t(dst)), hi(std::size_t(dst)), weight(std::size_t(dst)) {
        // Scale is source pixels per output pixel. Reducing 4 samples to 2 gives scale 2 and
        // support 2; enlarging keeps support at 1. At equal sizes each output sample has one tap
        // of full weight, so pixels pass unchanged.
        const double scale = double(src) / dst, support = std::max(1.0, scale);
        for (int o = 0; o < dst; ++o) {
            // Maps the centre of output sample o to source coordinates. In the 4 to 2 case sample
            // 0 lies at 0.5, between source samples 0 and 1. The small 1e-9 below leaves out
            // samples exactly at the edge of the tent, whose weight would be zero.
            const double c = (o + 0.5) * scale - 0.5;
            int l = std::max(0, int(std::ceil(c - support + 1e-9))), h = std::min(src - 1, int(std::floor(c + support - 1e-9)));
            // Falls back to the nearest source sample when the range is empty, so there is at
            // least one weight to divide by.
            if (h < l) l = h = std::clamp(int(std::lround(c)), 0, src - 1);
            std::vector<double> w;
            double sum = 0;
            for (int i = l; i <= h; ++i) sum += w.emplace_back(std::max(1e-6, 1 - std::abs(i - c) / support));
            auto& out = weight[std::size_t(o)];
            // Rounding can miss 16384 by a little, and the difference goes to the largest weight,
            // where it shows least. For sample 0 of 4 to 2 the weights 0.75, 0.75, 0.25 round to
            // 7022, 7022, 2341, which is 16385, so the first becomes 7021. Without this, flat
            // areas could change brightness.
            int total = 0;
            for (double v : w) total += out.emplace_back(int(std::lround(v / sum * 16384)));
            *std::max_element(out.begin(), out.end()) += 16384 - total;
            lo[std::size_t(o)] = l, hi[std::size_t(o)] = h;
        }
    }
    // The output samples that read source samples s0..s1: [first, last], empty when first > last.
    std::pair<int, int> Touched(int s0, int s1) const {
        // Both searches rely on lo and hi never decreasing with o. In the 4 to 2 case sample 0
        // reads 0..2 and sample 1 reads 1..3, so a change in source sample 3 touches output 1
        // alone, while one in sample 1 or 2 touches both.
        int first = int(std::lower_bound(hi.begin(), hi.end(), s0) - hi.begin());
        int last = int(std::upper_bound(lo.begin(), lo.end(), s1) - lo.begin()) - 1;
        return {first, last};
    }
};

// Output pixels x0..x1, y0..y1 of `dst` from the whole of `src` (A, R, G, B; both in the same row
// order), opaque.
void Resample(const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, std::size_t dstStride,
              const Taps& tx, const Taps& ty, int x0, int x1, int y0, int y1) {
    // Each output pixel is computed from the source afresh and stored at its absolute place, so
    // redoing a part gives the same bytes as redoing the whole frame.
    for (int y = y0; y <= y1; ++y) {
        const auto& wy = ty.weight[std::size_t(y)];
        const int ly = ty.lo[std::size_t(y)];
        std::uint8_t* o = dst + std::size_t(y) * dstStride + std::size_t(x0) * 4;
        for (int x = x0; x <= x1; ++x, o += 4) {
            const auto& wx = tx.weight[std::size_t(x)];
            const int lx = tx.lo[std::size_t(x)];
            // Two weights of up to 16384 multiply to 2^28, and 255 times that no longer fits 32
            // bits.
            std::int64_t acc[3] = {0, 0, 0};
            for (std::size_t j = 0; j < wy.size(); ++j) {
                const std::uint8_t* row = src + std::size_t(ly + int(j)) * srcStride + std::size_t(lx) * 4;
                std::int64_t r = 0, g = 0, b = 0;
                for (std::size_t i = 0; i < wx.size(); ++i, row += 4) {
                    r += row[1] * wx[i], g += row[2] * wx[i], b += row[3] * wx[i];
                }
                acc[0] += r * wy[j], acc[1] += g * wy[j], acc[2] += b * wy[j];
            }
            o[0] = 255;
            // Shifting by 28 removes the two 2^14 weight scales, and adding 2^27, half a unit,
            // first makes the result round to nearest.
            for (int k = 0; k < 3; ++k) o[k + 1] = std::uint8_t(std::clamp<std::int64_t>((acc[k] + (1 << 27)) >> 28, 0, 255));
        }
    }
}

// `src` (A, R, G, B) over the canvas at (x0, y0), bottom-first rows both, by its alpha; with a
// tint, only the alpha of `src` counts.
void Blit(Canvas& dst, const std::uint8_t* src, int w, int h, int x0, int y0, const std::uint8_t* tint) {
    for (int y = 0; y < h; ++y) {
        int cy = y0 + y;
        // Parts outside the canvas are skipped, so a title wider than the card is cut off on both
        // sides rather than written out of bounds.
        if (cy < 0 || cy >= dst.side) continue;
        for (int x = 0; x < w; ++x) {
            int cx = x0 + x;
            if (cx < 0 || cx >= dst.side) continue;
            const std::uint8_t* s = src + (std::size_t(y) * w + x) * 4;
            std::uint8_t* d = dst.At(cx, cy);
            const unsigned a = s[0];
            // Byte 0 of the canvas is left alone and stays opaque. Adding 127 rounds the division:
            // 200 over 100 with alpha 128 is (25600 + 12700 + 127) / 255 = 150.
            for (int k = 1; k < 4; ++k) {
                const unsigned c = tint ? tint[k] : s[k];
                d[k] = std::uint8_t((c * a + d[k] * (255 - a) + 127) / 255);
            }
        }
    }
}

// The closing card, at the video's size: the finished picture smaller, the game's name below it.
Canvas TitleCard(const ReplaySource& src, const ReplayVideoOptions& o) {
    Canvas card(o.video.height, o.background);
    const int w = src.colour.width, h = src.colour.height;
    // The longer side takes 62 percent of the card. A 2048-pixel square on a 1080 card becomes 670
    // pixels wide, starting at x = 205 and y = 269.
    const float scale = 0.62f * float(card.side) / float(std::max(w, h));
    const int pw = std::max(1, int(std::lround(w * scale))), ph = std::max(1, int(std::lround(h * scale)));
    // Rows count from the bottom: the picture sits above the centre, the name under it.
    const int px = (card.side - pw) / 2, py = int(card.side * 0.56f - ph / 2.f);
    std::vector<std::uint8_t> small(std::size_t(pw) * ph * 4);
    Resample(src.colour.pixels.data(), src.colour.Stride(), small.data(), std::size_t(pw) * 4, Taps(w, pw),
             Taps(h, ph), 0, pw - 1, 0, ph - 1);
    // Resample has written alpha 255 everywhere, so this copies the picture without blending.
    Blit(card, small.data(), pw, ph, px, py, nullptr);
    if (!o.title.Empty()) {
        const std::uint8_t tint[4] = {255, Engine::Color::To8(o.titleColor.r), Engine::Color::To8(o.titleColor.g),
                                      Engine::Color::To8(o.titleColor.b)};
        // The name is centred, its top edge 48 pixels under the picture. The white glyphs serve as
        // a mask, and the tint gives the colour.
        Blit(card, o.title.pixels.data(), o.title.width, o.title.height, (card.side - o.title.width) / 2,
             py - 48 - o.title.height, tint);
    }
    return card;
}
}  // namespace

bool RenderReplayVideo(const ReplaySource& src, const ReplayVideoOptions& o, const std::string& path,
                       const VideoProgress& progress, std::string* error) {
    const int w = src.zone.width, h = src.zone.height;
    // These checks and the engine's setup come before the encoder is opened, so unusable input
    // fails before any encoding starts.
    if (w <= 0 || h <= 0 || !src.mark) return Fail(error, "nothing to render");
    if (o.video.width != o.video.height) return Fail(error, "the video is square");

    // The paint engine and the draw layer of the screen, fed the same bytes.
    PaintEngine engine;
    // The empty progress record makes the engine start with nothing painted, whatever the player
    // has finished; the fills come from src.order alone.
    if (!engine.Init(src.mark, src.level, w, h) || !engine.DecodeZoneMap(src.zone.pixels) ||
        !engine.DecodeDrawBuffer(PaintProgress{}, src.grey.pixels))
        return Fail(error, "the pictures of " + src.level + " do not fit its zones");
    // No zone is highlighted during a replay, so the theme's colours never show.
    PaintDrawLayer layer;

    // The picture composed at its own size, centred on a square; the frame is that square at the
    // video's size. Both are kept and only what a zone changed is recomposed and resampled.
    const int side = std::max(w, h);
    Canvas canvas(side, o.background);
    Canvas frame(o.video.height, o.background);
    const Taps taps(side, frame.side);
    // Margins that centre the picture: 2048 x 1536 gives a side of 2048, ox = 0 and oy = 256. They
    // keep the background colour, as compose writes inside the picture alone.
    const int ox = (side - w) / 2, oy = (side - h) / 2;
    // Points into the canvas's pixels, so the canvas must not be resized or replaced while compose
    // is in use.
    std::uint8_t* origin = canvas.At(ox, oy);
    // Brings one changed rectangle, in picture coordinates, from the engine's buffer to the canvas
    // and then to the frame. The rectangle is clipped to the picture first, and an empty one does
    // nothing.
    auto compose = [&](const PixelRect& r) {
        if (r.Empty()) return;
        int x0 = std::max(0, r.minX), y0 = std::max(0, r.minY);
        int x1 = std::min(w - 1, r.maxX), y1 = std::min(h - 1, r.maxY);
        if (x0 > x1 || y0 > y1) return;
        layer.ComposeRows(engine.rawDrawBuffer.data(), src.colour.pixels.data(), w, origin, canvas.Stride(), x0, x1,
                          y0, y1);
        // The filter reads neighbouring pixels, so the frame area to redo is found through the
        // taps, not by scaling the rectangle. A plain scaling would leave stale edges around a
        // filled zone.
        auto [fx0, fx1] = taps.Touched(ox + x0, ox + x1);
        auto [fy0, fy1] = taps.Touched(oy + y0, oy + y1);
        if (fx0 <= fx1 && fy0 <= fy1)
            Resample(canvas.px.data(), canvas.Stride(), frame.px.data(), frame.Stride(), taps, taps, fx0, fx1, fy0, fy1);
    };
    const PixelRect whole{0, 0, w - 1, h - 1};

    std::string why;
    auto encoder = Engine::VideoEncoder::Open(path, o.video, &why);
    if (!encoder) return Fail(error, why);

    const int fps = o.video.fps;
    auto framesOf = [fps](float s) { return std::max(0, int(std::lround(s * fps))); };
    const int replayFrames = std::max(1, framesOf(o.replaySeconds));
    const int holdFrames = framesOf(o.holdSeconds), fadeFrames = framesOf(o.fadeSeconds);
    const int titleFrames = framesOf(o.titleSeconds);
    const int total = replayFrames + holdFrames + fadeFrames + titleFrames;
    int done = 0;
    // Called once per frame with the encoder's result. It has already set the error when it
    // returns false, so callers simply return. The progress function may be empty, in which case
    // nothing can cancel.
    auto step = [&](bool ok) {
        if (!ok) return Fail(error, "the video could not be written: " + encoder->Error());
        ++done;
        if (progress && !progress(float(done) / float(total))) return Fail(error, "cancelled");
        return true;
    };

    // The replay: all grey, then the zones in their order; the last replay frame has them all.
    engine.DrawAllZoneList(kMaskUnfilled);
    // The whole picture is composed next anyway. Clearing the dirty area here lets the first
    // zone's rectangle cover that zone alone.
    engine.ResetDirty();
    compose(whole);
    const double lastTime = double(replayFrames - 1) / fps;
    // Spreads the zones so that the first falls on frame 0 and the last on the final replay frame.
    // With 240 frames at 30 a second and 101 zones, the interval is 7.967 / 100, about 0.08
    // seconds. A single zone gets interval 0 and is drawn at once.
    ReplayPlan plan{src.order.size(),
                    src.order.size() > 1 ? float(lastTime / double(src.order.size() - 1)) : 0.f};
    std::size_t drawn = 0;
    for (int f = 0; f < replayFrames; ++f) {
        // The last frame takes the full count outright, since rounding in the float interval could
        // leave the last zone just short of due.
        const std::size_t due = f == replayFrames - 1 ? plan.count : plan.DueAt(double(f) / fps);
        const bool changed = due > drawn;
        // Several zones can fall due within one frame: 1000 zones over 240 frames is about four a
        // frame.
        while (drawn < due) {
            // Zone by zone, so each recomposes only its own rectangle.
            engine.DrawZone(src.order[drawn++], kMaskFilled);
            compose(engine.DirtyRect());
            engine.ResetDirty();
        }
        // A frame without a new zone repeats the one before, which saves encoding the same pixels
        // again. Frame 0 has nothing to repeat and is added in full.
        if (!step(changed || f == 0 ? encoder->AddFrame(frame.View()) : encoder->RepeatFrame())) return false;
    }

    // The colour picture (a picture not finished yet shows its colours here too).
    engine.DrawAllZoneList(kMaskFilled);
    // Recomposes just what the last fill changed. The dirty area has to be read before ResetDirty
    // clears it.
    compose(engine.DirtyRect());
    engine.ResetDirty();
    for (int f = 0; f < holdFrames; ++f)
        if (!step(f == 0 ? encoder->AddFrame(frame.View()) : encoder->RepeatFrame())) return false;

    // Made at the same size as the frame, which the byte-by-byte fade below depends on.
    const Canvas card = TitleCard(src, o);
    if (fadeFrames > 0) {
        Canvas mix = card;
        for (int f = 0; f < fadeFrames; ++f) {
            // The share of the card stays strictly between the two ends: with 15 fade frames it
            // runs from 16 to 239 of 255. The plain picture and the plain card belong to the parts
            // before and after the fade.
            const unsigned k = unsigned(std::lround(255.0 * (f + 1) / (fadeFrames + 1)));
            for (std::size_t i = 0; i < mix.px.size(); ++i)
                mix.px[i] = std::uint8_t((card.px[i] * k + frame.px[i] * (255 - k) + 127) / 255);
            if (!step(encoder->AddFrame(mix.View()))) return false;
        }
    }
    for (int f = 0; f < titleFrames; ++f)
        if (!step(f == 0 ? encoder->AddFrame(card.View()) : encoder->RepeatFrame())) return false;

    // The result is success only once the encoder has finished; a file with all its frames added
    // is not yet a complete video.
    if (!encoder->Finish()) return Fail(error, "the video could not be finished: " + encoder->Error());
    return true;
}

bool ExportReplayVideo(const ReplaySource& src, const ReplayVideoOptions& o, const std::string& file,
                       const VideoProgress& progress, std::string* error) {
    static std::atomic<int> serial{0};
    const fs::path target(file);
    std::error_code ec;
    // A bare file name has no parent path and means the current folder, so the check is skipped
    // for it.
    if (target.has_parent_path() && !fs::is_directory(target.parent_path(), ec))
        return Fail(error, "the folder of " + file + " does not exist");
    // Kept in the target's own folder so that the rename stays within one file system. Process id
    // and counter keep simultaneous exports of the same file apart.
    const std::string tmp = file + ".part" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    bool ok = RenderReplayVideo(src, o, tmp, progress, error);
    if (ok) {
        fs::rename(tmp, target, ec);
        if (ec) ok = Fail(error, "cannot write " + file + ": " + ec.message());
    }
    // Reached after a failed render, a cancel or a failed rename. The error_code form does not
    // throw when there is no temporary file to remove.
    if (!ok) fs::remove(tmp, ec);
    return ok;
}

int ExportVideoCommand(const std::string& dataDir, const std::string& assetsDir, const std::string& level,
                       const std::string& file) {
    std::string why;
    auto src = LoadReplaySource(dataDir, assetsDir, level, &why);
    if (!src) {
        std::fprintf(stderr, "quorvel: no video of %s: %s\n", level.c_str(), why.c_str());
        return 1;
    }
    ReplayVideoOptions options;
    options.title = MakeTitleImage(kVideoTitle, kVideoTitleSize);
    // Loading is finished by now, so the printed time covers rendering, encoding and the rename.
    const auto start = std::chrono::steady_clock::now();
    // The empty progress function means the export runs to its end without reporting.
    if (!ExportReplayVideo(*src, options, file, {}, &why)) {
        std::fprintf(stderr, "quorvel: no video of %s: %s\n", level.c_str(), why.c_str());
        return 1;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "quorvel: %s written (%zu zones, %d frames, %.1f s)\n", file.c_str(), src->order.size(),
                 options.TotalFrames(), s);
    return 0;
}

// ---------------------------------------------------------------- worker

ReplayVideoJob::ReplayVideoJob(std::string dataDir, std::string assetsDir, std::string level, std::string file,
                               ReplayVideoOptions options)
    : file_(std::move(file)) {
    // The thread owns its copies of the arguments but also writes to this object, so the job must
    // stay alive until the thread ends; the destructor sees to that.
    thread_ = std::thread([this, dataDir = std::move(dataDir), assetsDir = std::move(assetsDir),
                           level = std::move(level), options = std::move(options)] {
        std::string why;
        auto src = LoadReplaySource(dataDir, assetsDir, level, &why);
        // Loading counts as the first tenth.
        progress_ = 0.1f;
        bool ok = false;
        // A cancel during loading is noticed here, since loading itself does not check the flag.
        if (src && !cancel_) {
            // Maps the render's 0..1 to the remaining nine tenths, so half the frames done shows
            // as 0.55. The return value is how Cancel() reaches the render loop, checked after
            // each frame.
            ok = ExportReplayVideo(*src, options, file_, [this](float p) {
                progress_ = 0.1f + 0.9f * p;
                return !cancel_.load();
            }, &why);
        } else if (src) {
            why = "cancelled";
        }
        // These three are plain fields, written before done_ and read by the accessors only after
        // Done() is true. Setting done_ last is what makes them readable from other threads, so
        // the order must stay.
        ok_ = ok;
        unsupported_ = !ok && Engine::VideoEncoder::H264EncoderName().empty();
        error_ = ok ? std::string() : why;
        done_ = true;
    });
}

void InstallVideoMaker() {
    // The title is made inside this function, on the thread that asks for the video, and moved
    // into the job, because the worker must not use the fonts.
    UI::SetVideoTaskMaker([](const std::string& level, const std::string& file) -> std::shared_ptr<UI::IVideoTask> {
        std::string assets;
        if (auto* app = Engine::App::Instance()) assets = app->assetsDir();
        ReplayVideoOptions options;
        options.title = MakeTitleImage(kVideoTitle, kVideoTitleSize);
        return std::make_shared<ReplayVideoJob>(Engine::Services::Get().System().DataDirectory(), assets, level, file,
                                                std::move(options));
    });
}

ReplayVideoJob::~ReplayVideoJob() {
    // The join waits until the worker sees the flag, at its next frame or after loading.
    // Destroying a std::thread that is still joinable would end the program.
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

}  // namespace Quorvel::GamePlay
