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
#include "content/IdRule.h"
#include "engine/App.h"
#include "engine/Font.h"
#include "engine/services/Services.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "engine/services/FileSystem.h"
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

std::size_t ReplayPlan::DueAt(double elapsed) const {
    if (count == 0) return 0;
    if (interval <= 0) return count;
    return std::min(count, std::size_t(std::max(0.0, elapsed) / interval) + 1);
}

// ---------------------------------------------------------------- loading

namespace {
bool Exists(const std::string& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    Engine::LogWarning("[ReplayVideo] " + why);
    return false;
}

constexpr Engine::DecodeOptions kBufferLayout{PixelLayout::ARGB, true};

// A folder of its own for one opening of a package ("." is no id character, so no level's
// files are named so); removed on every way out.
struct WorkDir {
    std::string path;
    explicit WorkDir(std::string p) : path(std::move(p)) { ArchiveUtility::DelDir(path); }
    ~WorkDir() { ArchiveUtility::DelDir(path); }
};
}  // namespace

std::optional<ReplaySource> LoadReplaySource(const std::string& dataDir, const std::string& assetsDir,
                                             const std::string& level, std::string* error) {
    if (!Utility::IdRule::IsValid(level)) {
        Fail(error, "\"" + level + "\" is not a picture id");
        return std::nullopt;
    }
    auto progress = ArchiveUtility::LoadArchive<PaintProgress>(dataDir + "/data/g/" + level + "/pp.sv", true);
    if (!progress || progress->finishedZones.empty()) {
        Fail(error, "nothing of " + level + " has been painted: there is no replay to record");
        return std::nullopt;
    }

    std::string package = dataDir + "/cache/l/" + level + ".pdf";
    if (!Exists(package)) package = assetsDir + "/Levels/" + level + ".pdf";
    if (!Exists(package)) {
        Fail(error, "the picture " + level + " is neither downloaded nor shipped with the game");
        return std::nullopt;
    }
    static std::atomic<int> serial{0};
    WorkDir work(dataDir + "/cache/l/" + level + ".video" + std::to_string(::getpid()) + "-" +
                 std::to_string(serial++));
    const std::string inner = work.path + "/" + level + ".dat";
    const std::string files = work.path + "/" + level + "/" + level;
    if (!ArchiveUtility::DecompressZip(package, work.path, RuntimeDef::UnzipOutterPw()) ||
        (Exists(inner) && !ArchiveUtility::DecompressZip(inner, work.path, RuntimeDef::UnzipInnerPw()))) {
        Fail(error, "the package of " + level + " does not open");
        return std::nullopt;
    }

    ReplaySource src;
    src.level = level;
    src.order = std::move(progress->finishedZones);
    std::string why;
    auto markText = Engine::FileSystem::ReadText(files + "_mark.json");
    std::optional<PaintMarkData> mark = markText ? PaintMarkData::FromJson(*markText, &why) : std::nullopt;
    if (!mark) {
        Fail(error, "the zones of " + level + " cannot be read" + (why.empty() ? "" : ": " + why));
        return std::nullopt;
    }
    src.mark = std::make_shared<const PaintMarkData>(std::move(*mark));
    struct Pic {
        const char* suffix;
        Image* out;
    } pics[] = {{"_color.jpg", &src.colour}, {"_zone.jpg", &src.zone}, {"_grey.jpg", &src.grey}};
    for (const Pic& p : pics) {
        auto img = Engine::LoadImageFile(files + p.suffix, kBufferLayout, &why);
        if (!img) {
            Fail(error, std::string("a picture of ") + level + " cannot be decoded (" + p.suffix + "): " + why);
            return std::nullopt;
        }
        *p.out = std::move(*img);
    }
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
    if (!font || text.empty()) return out;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    SDL_Surface* argb = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB32, 0) : nullptr;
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
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + std::size_t(out.height - 1 - y) * out.Stride(),
                    static_cast<const std::uint8_t*>(argb->pixels) + std::size_t(y) * argb->pitch, out.Stride());
    SDL_FreeSurface(argb);
    return out;
}

// ---------------------------------------------------------------- frames

int ReplayVideoOptions::TotalFrames() const {
    auto frames = [this](float s) { return std::max(0, int(std::lround(s * video.fps))); };
    return std::max(1, frames(replaySeconds)) + frames(holdSeconds) + frames(fadeSeconds) + frames(titleSeconds);
}

namespace {
// A square canvas of A, R, G, B pixels, bottom row first, with the picture centred on it.
struct Canvas {
    int side = 0;
    std::vector<std::uint8_t> px;
    std::size_t Stride() const { return std::size_t(side) * 4; }
    std::uint8_t* At(int x, int y) { return px.data() + std::size_t(y) * Stride() + std::size_t(x) * 4; }
    void Fill(Engine::Color c) {
        const std::uint8_t p[4] = {255, Engine::Color::To8(c.r), Engine::Color::To8(c.g), Engine::Color::To8(c.b)};
        for (std::size_t i = 0; i < px.size(); i += 4) std::memcpy(px.data() + i, p, 4);
    }
    Engine::VideoFrameView View() const {
        return {px.data(), side, side, int(Stride()), PixelLayout::ARGB, true};
    }
};

// `src` (A, R, G, B) over the canvas at (x0, y0), bottom-first rows both, by its alpha.
void Blit(Canvas& dst, const std::uint8_t* src, int w, int h, int x0, int y0, const std::uint8_t* tint) {
    for (int y = 0; y < h; ++y) {
        int cy = y0 + y;
        if (cy < 0 || cy >= dst.side) continue;
        for (int x = 0; x < w; ++x) {
            int cx = x0 + x;
            if (cx < 0 || cx >= dst.side) continue;
            const std::uint8_t* s = src + (std::size_t(y) * w + x) * 4;
            std::uint8_t* d = dst.At(cx, cy);
            const unsigned a = s[0];
            for (int k = 1; k < 4; ++k) {
                const unsigned c = tint ? tint[k] : s[k];
                d[k] = std::uint8_t((c * a + d[k] * (255 - a) + 127) / 255);
            }
        }
    }
}

// The closing card: the finished picture smaller, the game's name below it.
void DrawTitleCard(Canvas& card, const ReplaySource& src, const ReplayVideoOptions& o) {
    card.Fill(o.background);
    const int w = src.colour.width, h = src.colour.height;
    const float scale = 0.62f * float(card.side) / float(std::max(w, h));
    const int pw = std::max(1, int(std::lround(w * scale))), ph = std::max(1, int(std::lround(h * scale)));
    auto colour = Engine::Texture::FromImage(src.colour);
    auto small = colour ? colour->Resized(pw, ph) : nullptr;
    const float unit = float(card.side) / float(o.video.height);  // canvas pixels per video pixel
    // Rows count from the bottom: the picture sits above the centre, the name under it.
    const int picY = int(card.side * 0.56f - ph / 2.f);
    if (small) Blit(card, small->rawData().data(), pw, ph, (card.side - pw) / 2, picY, nullptr);
    if (o.title.Empty()) return;
    const Image* title = &o.title;
    Image scaled;
    if (std::abs(unit - 1.f) > 0.01f) {
        auto t = Engine::Texture::FromImage(o.title);
        auto r = t ? t->Resized(std::max(1, int(o.title.width * unit)), std::max(1, int(o.title.height * unit))) : nullptr;
        if (r) {
            scaled.width = r->width(), scaled.height = r->height();
            scaled.layout = PixelLayout::ARGB, scaled.bottomRowFirst = true;
            scaled.pixels = r->rawData();
            title = &scaled;
        }
    }
    const std::uint8_t tint[4] = {255, Engine::Color::To8(o.titleColor.r), Engine::Color::To8(o.titleColor.g),
                                  Engine::Color::To8(o.titleColor.b)};
    const int gap = int(48 * unit);
    Blit(card, title->pixels.data(), title->width, title->height, (card.side - title->width) / 2,
         picY - gap - title->height, tint);
}
}  // namespace

bool RenderReplayVideo(const ReplaySource& src, const ReplayVideoOptions& o, const std::string& path,
                       const VideoProgress& progress, std::string* error) {
    const int w = src.zone.width, h = src.zone.height;
    if (w <= 0 || h <= 0 || !src.mark) return Fail(error, "nothing to render");

    // The paint engine and the draw layer of the screen, fed the same bytes.
    PaintEngine engine;
    if (!engine.Init(src.mark, src.level, w, h) || !engine.DecodeZoneMap(src.zone.pixels) ||
        !engine.DecodeDrawBuffer(PaintProgress{}, src.grey.pixels))
        return Fail(error, "the pictures of " + src.level + " do not fit its zones");
    // No zone is highlighted during a replay, so the theme's colours never show.
    PaintDrawLayer layer;

    Canvas canvas;
    canvas.side = std::max(w, h) + (std::max(w, h) & 1);
    canvas.px.resize(std::size_t(canvas.side) * canvas.side * 4);
    canvas.Fill(o.background);
    const int ox = (canvas.side - w) / 2, oy = (canvas.side - h) / 2;
    std::uint8_t* origin = canvas.At(ox, oy);
    auto compose = [&](const PixelRect& r) {
        if (r.Empty()) return;
        int x0 = std::max(0, r.minX), y0 = std::max(0, r.minY);
        int x1 = std::min(w - 1, r.maxX), y1 = std::min(h - 1, r.maxY);
        if (x0 > x1 || y0 > y1) return;
        layer.ComposeRows(engine.rawDrawBuffer.data(), src.colour.pixels.data(), w, origin, canvas.Stride(), x0, x1,
                          y0, y1);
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
    auto step = [&](bool ok) {
        if (!ok) return Fail(error, "the video could not be written: " + encoder->Error());
        ++done;
        if (progress && !progress(float(done) / float(total))) return Fail(error, "cancelled");
        return true;
    };

    // The replay: all grey, then the zones in their order; the last replay frame has them all.
    engine.DrawAllZoneList(kMaskUnfilled);
    engine.ResetDirty();
    compose(whole);
    const double lastTime = double(replayFrames - 1) / fps;
    ReplayPlan plan{src.order.size(),
                    src.order.size() > 1 ? float(lastTime / double(src.order.size() - 1)) : 0.f};
    std::size_t drawn = 0;
    for (int f = 0; f < replayFrames; ++f) {
        const std::size_t due = f == replayFrames - 1 ? plan.count : plan.DueAt(double(f) / fps);
        const bool changed = due > drawn;
        while (drawn < due) {
            // Zone by zone, so each recomposes only its own rectangle.
            engine.DrawZone(src.order[drawn++], kMaskFilled);
            compose(engine.DirtyRect());
            engine.ResetDirty();
        }
        if (!step(changed || f == 0 ? encoder->AddFrame(canvas.View()) : encoder->RepeatFrame())) return false;
    }

    // The colour picture (a picture not finished yet shows its colours here too).
    engine.DrawAllZoneList(kMaskFilled);
    compose(engine.DirtyRect());
    engine.ResetDirty();
    for (int f = 0; f < holdFrames; ++f)
        if (!step(f == 0 ? encoder->AddFrame(canvas.View()) : encoder->RepeatFrame())) return false;

    Canvas card;
    card.side = canvas.side;
    card.px.resize(canvas.px.size());
    DrawTitleCard(card, src, o);
    if (fadeFrames > 0) {
        Canvas mix = card;
        for (int f = 0; f < fadeFrames; ++f) {
            const unsigned k = unsigned(std::lround(255.0 * (f + 1) / (fadeFrames + 1)));
            for (std::size_t i = 0; i < mix.px.size(); ++i)
                mix.px[i] = std::uint8_t((card.px[i] * k + canvas.px[i] * (255 - k) + 127) / 255);
            if (!step(encoder->AddFrame(mix.View()))) return false;
        }
    }
    for (int f = 0; f < titleFrames; ++f)
        if (!step(f == 0 ? encoder->AddFrame(card.View()) : encoder->RepeatFrame())) return false;

    if (!encoder->Finish()) return Fail(error, "the video could not be finished: " + encoder->Error());
    return true;
}

bool ExportReplayVideo(const ReplaySource& src, const ReplayVideoOptions& o, const std::string& file,
                       const VideoProgress& progress, std::string* error) {
    static std::atomic<int> serial{0};
    const fs::path target(file);
    std::error_code ec;
    if (target.has_parent_path() && !fs::is_directory(target.parent_path(), ec))
        return Fail(error, "the folder of " + file + " does not exist");
    const std::string tmp = file + ".part" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    bool ok = RenderReplayVideo(src, o, tmp, progress, error);
    if (ok) {
        fs::rename(tmp, target, ec);
        if (ec) ok = Fail(error, "cannot write " + file + ": " + ec.message());
    }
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
    const auto start = std::chrono::steady_clock::now();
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
    thread_ = std::thread([this, dataDir = std::move(dataDir), assetsDir = std::move(assetsDir),
                           level = std::move(level), options = std::move(options)] {
        std::string why;
        auto src = LoadReplaySource(dataDir, assetsDir, level, &why);
        // Loading counts as the first tenth.
        progress_ = 0.1f;
        bool ok = false;
        if (src && !cancel_) {
            ok = ExportReplayVideo(*src, options, file_, [this](float p) {
                progress_ = 0.1f + 0.9f * p;
                return !cancel_.load();
            }, &why);
        } else if (src) {
            why = "cancelled";
        }
        ok_ = ok;
        error_ = ok ? std::string() : why;
        done_ = true;
    });
}

void InstallVideoMaker() {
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
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

}  // namespace Quorvel::GamePlay
