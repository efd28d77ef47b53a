#include "Level.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "Compose.h"
#include "PhotoFilter.h"
#include "base/IdRule.h"
#include "base/ZoneColorCode.h"

namespace Quorvel::LevelBuilder {
namespace fs = std::filesystem;
// The zone colour code, by the name the game gives it (PngUtility inherits it).
using PngUtility = Utility::ZoneColorCode;

bool IsValidId(const std::string& id) { return Utility::IdRule::IsValid(id); }

void RequireValidId(const std::string& id, const std::string& what) {
    if (!IsValidId(id))
        throw BuildError(what + " \"" + id + "\" is not valid: use 1 to 64 letters, digits, '_' or '-'");
}

std::string ColourFileName(const std::string& id) { return id + "_color.jpg"; }
std::string GreyFileName(const std::string& id) { return id + "_grey.jpg"; }
std::string ZoneFileName(const std::string& id) { return id + "_zone.jpg"; }
std::string MarkFileName(const std::string& id) { return id + "_mark.json"; }

namespace {

// The clean photo path, for a 2048-pixel picture (scaled with the size).
constexpr double kCleanSigmaSpace = 20;
constexpr double kCleanSigmaRange = 0.10;
constexpr int kCleanAlikeAreaFactor = 8;
constexpr float kCleanAlikeDistance = 0.09f;

// Palette strip order: colours by hue, light to dark within a hue, the greys last.
std::vector<int> PaletteOrder(const std::vector<Rgb>& palette, const std::vector<int>& used) {
    struct Key {
        int colour;
        bool neutral;
        int hue;
        float L;
    };
    std::vector<Key> keys;
    for (int c : used) {
        Lab l = ToOklab(palette[c]);
        float chroma = std::hypot(l.a, l.b);
        float hue = std::atan2(l.b, l.a) * 180.0f / 3.14159265f;  // -180..180, red near 30
        hue = std::fmod(hue - 10.0f + 720.0f, 360.0f);
        keys.push_back({c, chroma < 0.035f, static_cast<int>(hue / 30.0f), l.L});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.neutral != b.neutral) return !a.neutral;
        if (!a.neutral && a.hue != b.hue) return a.hue < b.hue;
        return a.L > b.L;
    });
    std::vector<int> order;
    for (auto& k : keys) order.push_back(k.colour);
    return order;
}

std::uint8_t GreyOf(Rgb c) {
    // Light greys that follow the colour's lightness, so shapes read before anything is painted.
    float L = ToOklab(c).L;
    return static_cast<std::uint8_t>(std::lround(196.0f + 54.0f * std::clamp(L, 0.0f, 1.0f)));
}

// The dark look's greys and lines. A hair beyond the distance asked of them, for the JPEG.
constexpr int kDarkGreyMin = 212, kDarkGreyMax = 252;
constexpr std::uint8_t kDarkGreyLine = 64;
constexpr std::uint8_t kSoftGreyLine = 120;
constexpr float kGreyApart = 0.09f;

float GreyDistance(const Lab& c, int g) {
    const auto v = static_cast<std::uint8_t>(g);
    return LabDistance(c, ToOklab({v, v, v}));
}

// The grey that follows the colour's lightness, or the nearest one to it that stands apart from
// the colour (a pale colour would otherwise look unpainted once painted).
std::uint8_t DarkGreyOf(Rgb c) {
    const Lab lab = ToOklab(c);
    const int want = static_cast<int>(std::lround(kDarkGreyMin + (kDarkGreyMax - kDarkGreyMin) * std::clamp(lab.L, 0.0f, 1.0f)));
    int best = want;
    float bestDistance = GreyDistance(lab, want);
    for (int step = 0; step <= kDarkGreyMax - kDarkGreyMin && bestDistance < kGreyApart; ++step)
        for (int g : {want - step, want + step}) {
            if (g < kDarkGreyMin || g > kDarkGreyMax) continue;
            const float d = GreyDistance(lab, g);
            if (d >= kGreyApart) return static_cast<std::uint8_t>(g);
            if (d > bestDistance) best = g, bestDistance = d;
        }
    return static_cast<std::uint8_t>(best);
}

// A pale, nearly neutral colour may lie within reach of every light grey; it moves to the nearest
// lightness at which one grey stands apart from it (whiter or a little darker, as is nearer), as
// long as it stays `apart` from the palette's other colours; otherwise it stays.
void ApartFromGreys(std::vector<Rgb>& palette, std::size_t index, float apart) {
    const Lab lab = ToOklab(palette[index]);
    float farthest = 0;
    for (int g : {kDarkGreyMin, kDarkGreyMax}) farthest = std::max(farthest, GreyDistance(lab, g));
    if (farthest >= kGreyApart) return;
    const float chroma = std::hypot(lab.a, lab.b);
    const float reach = std::sqrt(std::max(0.0f, (kGreyApart + 0.005f) * (kGreyApart + 0.005f) - chroma * chroma));
    const float lo = ToOklab({kDarkGreyMax, kDarkGreyMax, kDarkGreyMax}).L - reach;
    const float hi = ToOklab({kDarkGreyMin, kDarkGreyMin, kDarkGreyMin}).L + reach;
    std::vector<float> tries = {lo};
    if (hi <= 1.0f) tries.insert(hi - lab.L < lab.L - lo ? tries.begin() : tries.end(), hi);
    for (float L : tries) {
        const Rgb moved = FromOklab({L, lab.a, lab.b});
        bool clear = true;
        for (std::size_t j = 0; j < palette.size() && clear; ++j)
            clear = j == index || LabDistance(ToOklab(moved), ToOklab(palette[j])) >= apart;
        if (clear) {
            palette[index] = moved;
            return;
        }
    }
}

// Soft line mask: the binary line art blurred a little so the drawn lines look smooth.
std::vector<float> LineCoverage(const Segmentation& s) {
    const int w = s.width, h = s.height;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::vector<float> a(n), b(n);
    for (std::size_t i = 0; i < n; ++i) a[i] = s.kind[i] == PixelKind::Line ? 1.0f : 0.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * w + x;
            float l = a[x > 0 ? i - 1 : i], r = a[x + 1 < w ? i + 1 : i];
            b[i] = 0.25f * l + 0.5f * a[i] + 0.25f * r;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * w + x;
            float u = b[y > 0 ? i - w : i], d = b[y + 1 < h ? i + w : i];
            float v = 0.25f * u + 0.5f * b[i] + 0.25f * d;
            // Line pixels stay solid; their neighbours take the blurred edge.
            a[i] = s.kind[i] == PixelKind::Line ? std::max(0.82f, std::min(1.0f, v * 1.35f)) : std::min(1.0f, v * 1.1f);
        }
    return a;
}

}  // namespace

LevelPictures MakeLevel(const Image& image, const std::string& id, const MakeOptions& options, bool isDrawing) {
    RequireValidId(id, "level id");
    if (image.width < 16 || image.height < 16)
        throw BuildError("the image is too small (" + std::to_string(image.width) + " x " +
                         std::to_string(image.height) + "): at least 16 x 16 pixels are needed for one zone");
    if (image.width > 32767 || image.height > 32767) throw BuildError("the image is too large: at most 32767 pixels a side");

    const bool photo = options.photo >= 0 ? options.photo == 1 : !isDrawing;
    auto step = [&](float done) {
        if (options.progress) options.progress(done);
    };
    step(0);
    // A drawing keeps its own colours too, except those a player could not tell apart on the
    // palette strip (closer than mergeDistance, the distance validate asks of every palette).
    QuantizeOptions qo = options.quantize;
    // Sensor noise along a soft gradient gives ragged borders: photos are blurred a little first
    // (about 2 pixels at 2048), which keeps real edges and calms the colour boundaries.
    const bool blurFirst = photo && !isDrawing;
    const bool clean = blurFirst && options.photoStyle == PhotoStyle::Clean;
    const double longSide = std::max(image.width, image.height);
    Quantized q;
    if (!blurFirst) {
        q = QuantizeImage(image, qo);
    } else if (!clean) {
        q = QuantizeImage(GaussianBlur(image, longSide / 1024.0), qo);
    } else {
        // The blur only calms the noise that would read as edges; the smoothing then flattens
        // texture and shading steps within each shape, so colour boundaries follow the shapes.
        EdgeSmoothOptions eo;
        eo.sigmaSpace = longSide / 2048.0 * kCleanSigmaSpace;
        eo.sigmaRange = kCleanSigmaRange;
        q = QuantizeImage(EdgePreservingSmooth(GaussianBlur(image, longSide / 2048.0), eo), qo);
    }
    if (q.palette.empty()) throw BuildError("the image has no opaque pixel: nothing to colour");
    step(0.4f);
    SegmentOptions so = options.segment;
    if (!photo) so.inkColour = kLineColour;
    if (photo && !q.exact) {
        // The clean path's smoothing has removed most speckle already: one pass, so thin
        // features (a mouth, an eyelid) survive.
        if (so.denoisePasses == 0) so.denoisePasses = clean ? 1 : 3;
        so.smoothPasses = std::max(so.smoothPasses, 3);
        so.inkDetails = false;
        if (clean) {
            // Small regions that look almost like a neighbour are speckle of a gradient or a
            // texture; small ones that stand out (an eye, a highlight) stay.
            const int minArea = so.minArea > 0 ? so.minArea : DefaultMinArea(image.width, image.height);
            if (so.alikeArea == 0) so.alikeArea = minArea * kCleanAlikeAreaFactor;
            if (so.alikeDistance == 0) so.alikeDistance = kCleanAlikeDistance;
        }
    }
    SegmentStats stats;
    Segmentation s = Segment(q, image.width, image.height, so, &stats);
    // A hair above the palette's own distance, so rounding to 8 bits cannot bring two closer.
    const bool ownPalette = !qo.fixedPalette.empty();
    if (clean && !q.exact && !ownPalette) RefitPalette(s, image, qo.chromaBoost, qo.mergeDistance + 0.002f);
    step(0.85f);
    if (static_cast<int>(s.zones.size()) > PngUtility::MaxZoneUid)
        throw BuildError("the picture has " + std::to_string(s.zones.size()) + " zones, more than the " +
                         std::to_string(PngUtility::MaxZoneUid) + " a zone image can carry");

    if (options.greyLook == GreyLook::Dark)
        for (std::size_t c = 0; c < s.palette.size(); ++c) ApartFromGreys(s.palette, c, qo.mergeDistance);

    // Number the colours in palette-strip order, then the zones colour by colour, top to bottom.
    std::vector<int> used;
    for (const auto& z : s.zones) used.push_back(z.colour);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    // An own palette keeps its numbers: a colour's number is its place in the palette file, from 1,
    // whichever colours this picture uses.
    std::vector<int> order = ownPalette ? used : PaletteOrder(s.palette, used);
    if (order.size() >= static_cast<std::size_t>(PngUtility::SketchCodeCount))
        throw BuildError("the picture has " + std::to_string(order.size()) + " colours, more than " +
                         std::to_string(PngUtility::SketchCodeCount - 1));
    std::vector<int> sketchOf(s.palette.size(), 0);
    for (std::size_t i = 0; i < order.size(); ++i) sketchOf[order[i]] = ownPalette ? order[i] + 1 : static_cast<int>(i) + 1;
    std::vector<int> sketchSlot(s.palette.size(), 0);  // the sketch's place in the mark's list
    for (std::size_t i = 0; i < order.size(); ++i) sketchSlot[order[i]] = static_cast<int>(i);

    std::vector<int> zorder(s.zones.size());
    std::iota(zorder.begin(), zorder.end(), 0);
    std::sort(zorder.begin(), zorder.end(), [&](int a, int b) {
        const auto& za = s.zones[a];
        const auto& zb = s.zones[b];
        int sa = sketchOf[za.colour], sb = sketchOf[zb.colour];
        if (sa != sb) return sa < sb;
        if (za.y != zb.y) return za.y < zb.y;
        return za.x < zb.x;
    });
    std::vector<int> uidOf(s.zones.size());
    for (std::size_t i = 0; i < zorder.size(); ++i) uidOf[zorder[i]] = static_cast<int>(i) + 1;

    LevelPictures out;
    out.id = id;
    out.width = s.width;
    out.height = s.height;
    out.stats = stats;
    for (std::size_t i = 0; i < order.size(); ++i) {
        GamePlay::PaintSketch sk;
        Rgb c = s.palette[order[i]];
        sk.r = c.r, sk.g = c.g, sk.b = c.b;
        sk.id = sketchOf[order[i]];
        out.mark.sketches.push_back(std::move(sk));
    }
    for (int zi : zorder) {
        const auto& z = s.zones[zi];
        GamePlay::PaintZone pz;
        pz.centerX = z.x;
        pz.centerY = z.y;
        pz.diameter = z.diameter;
        pz.sketchId = sketchOf[z.colour];
        pz.uid = uidOf[zi];
        out.mark.zones.push_back(pz);
        out.mark.sketches[sketchSlot[z.colour]].zones.push_back(pz.uid);
    }

    // The three pictures.
    const int w = s.width, h = s.height;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::vector<float> cover = LineCoverage(s);
    const bool dark = options.greyLook == GreyLook::Dark;
    std::vector<std::uint8_t> greyOf(s.palette.size());
    for (std::size_t c = 0; c < s.palette.size(); ++c) greyOf[c] = dark ? DarkGreyOf(s.palette[c]) : GreyOf(s.palette[c]);
    const std::uint8_t greyLine = dark ? kDarkGreyLine : kSoftGreyLine;
    out.colour = Image(w, h);
    out.grey = Image(w, h);
    out.zone = Image(w, h, {0, 0, 0});
    for (std::size_t i = 0; i < n; ++i) {
        Rgb base = kBackgroundColour;
        std::uint8_t gbase = 255;
        int colour = -1;
        if (s.kind[i] == PixelKind::Zone) {
            colour = s.zones[s.zoneOf[i]].colour;
        } else if (s.under[i] >= 0 && !s.ink[i]) {
            colour = s.under[i];
        }
        if (colour >= 0) base = s.palette[colour], gbase = greyOf[colour];
        if (s.ink[i]) base = kLineColour, gbase = greyLine;
        const float a = cover[i];
        // std::lround for these values (never negative) without the library call.
        auto round = [](float v) { return static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(v) + 0.5)); };
        std::uint8_t* pc = &out.colour.px[i * 4];
        pc[0] = round(base.r + (kLineColour.r - base.r) * a);
        pc[1] = round(base.g + (kLineColour.g - base.g) * a);
        pc[2] = round(base.b + (kLineColour.b - base.b) * a);
        std::uint8_t* pg = &out.grey.px[i * 4];
        auto gv = round(gbase + (greyLine - gbase) * a);
        pg[0] = pg[1] = pg[2] = gv;
        if (s.kind[i] == PixelKind::Zone) {
            const int zi = s.zoneOf[i];
            std::uint32_t v = PngUtility::ZoneCode(uidOf[zi], sketchOf[s.zones[zi].colour]);
            std::uint8_t* pz = &out.zone.px[i * 4];
            pz[0] = v & 255;
            pz[1] = (v >> 8) & 255;
            pz[2] = (v >> 16) & 255;
        }
    }
    step(1);
    return out;
}

LevelPictures MakeLevelFromFile(const fs::path& input, const std::string& id, const MakeOptions& options) {
    RequireValidId(id, "level id");
    LoadOptions lo;
    lo.longSide = options.size;
    if (input.extension() == ".json") {
        std::string text = ReadFileText(input);
        Json::Json recipe;
        try {
            recipe = Json::Json::parse(text);
        } catch (const std::exception& e) {
            throw BuildError(input.string() + " is not a JSON recipe: " + e.what());
        }
        ComposeContext ctx{options.emojiDir, options.artDir};
        Image img = RasteriseSvg(ComposeSvg(recipe, ctx), lo, input.string());
        return MakeLevel(img, id, options, true);
    }
    Image img = LoadImageFile(input, lo);
    return MakeLevel(img, id, options, IsSvgPath(input));
}

LevelFiles EncodeLevel(const LevelPictures& level, int jpegQuality) {
    LevelFiles f;
    f.colourJpg = EncodeJpeg(level.colour, jpegQuality);
    f.greyJpg = EncodeJpeg(level.grey, jpegQuality);
    f.zonePng = EncodeFlatPng(level.zone);
    f.markJson = level.mark.ToJson();
    return f;
}

void WriteLevelFolder(const LevelFiles& files, const std::string& id, const fs::path& dir) {
    RequireValidId(id, "level id");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw BuildError("cannot create " + dir.string() + ": " + ec.message());
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    fs::path tmp = dir / ("." + id + ".tmp" + std::to_string(rng() % 1000000000));
    fs::path target = dir / id;
    try {
        fs::create_directories(tmp);
        WriteFileAtomic(tmp / ColourFileName(id), files.colourJpg);
        WriteFileAtomic(tmp / GreyFileName(id), files.greyJpg);
        WriteFileAtomic(tmp / ZoneFileName(id), files.zonePng);
        WriteFileAtomic(tmp / MarkFileName(id), files.markJson);
        fs::path old = dir / ("." + id + ".old" + std::to_string(rng() % 1000000000));
        if (fs::exists(target)) fs::rename(target, old);
        fs::rename(tmp, target);
        fs::remove_all(old, ec);
    } catch (const fs::filesystem_error& e) {
        fs::remove_all(tmp, ec);
        throw BuildError("cannot write " + target.string() + ": " + e.code().message());
    } catch (...) {
        fs::remove_all(tmp, ec);
        throw;
    }
}

Image MakeThumbnail(const Image& grey, const Image& colour, int side, ThumbStyle style) {
    double s = static_cast<double>(side) / std::max(grey.width, grey.height);
    int w = std::max(1, static_cast<int>(std::lround(grey.width * s)));
    int h = std::max(1, static_cast<int>(std::lround(grey.height * s)));
    Image small;
    if (style == ThumbStyle::Shaded && grey.width == colour.width && grey.height == colour.height) {
        // The first look's grey picture made again: the grey that follows each colour's lightness
        // where the grey picture has a zone, its grey line where it has a line (darker than any
        // zone grey of the dark look), blended over the lines' soft edges.
        Image soft = grey;
        for (std::size_t i = 0; i < soft.px.size(); i += 4) {
            const float line = std::clamp((kDarkGreyMin - soft.px[i]) / static_cast<float>(kDarkGreyMin - kDarkGreyLine), 0.0f, 1.0f);
            const float zone = GreyOf({colour.px[i], colour.px[i + 1], colour.px[i + 2]});
            soft.px[i] = soft.px[i + 1] = soft.px[i + 2] = static_cast<std::uint8_t>(std::lround(zone + (kSoftGreyLine - zone) * line));
        }
        small = Resize(soft, w, h);
        style = ThumbStyle::Washed;
    } else {
        small = Resize(style == ThumbStyle::Colour ? colour : grey, w, h);
    }
    if (style != ThumbStyle::Colour) {
        for (std::size_t i = 0; i < small.px.size(); i += 4) {
            auto g = static_cast<std::uint8_t>(std::lround(std::pow(small.px[i] / 255.0, 1.6) * 255));
            small.px[i] = small.px[i + 1] = small.px[i + 2] = g;
        }
    }
    if (style == ThumbStyle::Washed) {
        const Image tint = Resize(colour, w, h);
        constexpr float kWash = 0.42f;
        for (std::size_t i = 0; i < small.px.size(); i += 4)
            for (int c = 0; c < 3; ++c) {
                // A pale version of the colour, darkened where the grey picture has its lines.
                float g = small.px[i + c];
                float pale = 255.0f - (255.0f - tint.px[i + c]) * 0.8f;
                small.px[i + c] = static_cast<std::uint8_t>(std::lround(g * (1 - kWash) + pale * g / 255.0f * kWash));
            }
    }
    Image out(side, side, kBackgroundColour);
    int ox = (side - w) / 2, oy = (side - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = small.At(x, y);
            std::uint8_t* o = out.At(ox + x, oy + y);
            o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = 255;
        }
    return out;
}

}  // namespace Quorvel::LevelBuilder
