/*
 * Draws the interface pictures and writes them as PNG files: hearts, rating faces, banners and
 * promotion squares. MakeUiPictures() runs the job: it rasterises the icons from SVG, asks artOf
 * for the level each banner or promotion names, and passes banner art to MakeBanner(). That
 * function paints from back to front into one image (background, card shadow, card, picture,
 * swatches), because each step blends with the pixels already there.
 */
#include "UiArt.h"

#include <algorithm>
#include <cmath>

#include "Level.h"

namespace Quorvel::LevelBuilder {
namespace fs = std::filesystem;

namespace {

// Drawn for the 100 x 100 viewBox that Svg() adds. The shape keeps to 5..95 across and 7..90 down,
// which leaves room for half of the 7-unit outline.
const char* kHeart =
    "M50 90 C22 70 5 52 5 32 C5 17 16 7 29 7 C39 7 46 13 50 21 C54 13 61 7 71 7 C84 7 95 17 95 32 C95 52 78 70 50 90 Z";

Image Svg(const std::string& body, int side) {
    LoadOptions lo;
    lo.longSide = side;
    lo.crispSvg = false;  // icons are shown as they are: smooth edges
    return RasteriseSvg("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + body + "</svg>", lo, "icon");
}

// code is the name of the SVG file in emojiDir, without its extension.
Image Emoji(const fs::path& emojiDir, const std::string& code, int side) {
    LoadOptions lo;
    lo.longSide = side;
    lo.crispSvg = false;
    return LoadImageFile(emojiDir / (code + ".svg"), lo);
}

}  // namespace

namespace {

// Alpha-blends `src` (opaque RGB) into `dst` at (x0, y0) through a rounded-rectangle mask.
void PasteRounded(Image& dst, const Image& src, int x0, int y0, double radius) {
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            // dx and dy tell how far the pixel's centre lies outside the inner rectangle, inset by
            // the radius; both are above 0 only in the corners. With radius 20, pixel (0, 0) has
            // 19.5 and 19.5, a distance of 27.6, and is left out. The 0.5 added below gives the
            // curve a soft edge one pixel wide.
            double dx = std::max({radius - x - 0.5, 0.0, x + 0.5 - (src.width - radius)});
            double dy = std::max({radius - y - 0.5, 0.0, y + 0.5 - (src.height - radius)});
            double a = std::clamp(radius - std::hypot(dx, dy) + 0.5, 0.0, 1.0);
            // Along the straight sides the mask would otherwise be computed from one distance
            // alone; these pixels are simply opaque.
            if (dx == 0 || dy == 0) a = 1.0;
            int X = x0 + x, Y = y0 + y;
            if (a <= 0 || X < 0 || Y < 0 || X >= dst.width || Y >= dst.height) continue;
            const std::uint8_t* p = src.At(x, y);
            std::uint8_t* o = dst.At(X, Y);
            for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(std::lround(o[k] + (p[k] - o[k]) * a));
        }
}

// A soft shadow: darkens a blurred rounded rectangle.
void Shadow(Image& dst, int x0, int y0, int w, int h, double radius, double blur, double strength) {
    for (int y = y0 - static_cast<int>(blur); y < y0 + h + blur; ++y)
        for (int x = x0 - static_cast<int>(blur); x < x0 + w + blur; ++x) {
            if (x < 0 || y < 0 || x >= dst.width || y >= dst.height) continue;
            double dx = std::max({x0 + radius - x, 0.0, x - (x0 + w - radius)});
            double dy = std::max({y0 + radius - y, 0.0, y - (y0 + h - radius)});
            // Distance beyond the rounded outline, negative inside. The inside gets the full
            // strength, which then falls to 0 over blur pixels: with 0.22 and 18, a pixel 9
            // outside is darkened by 0.11. The middle is darkened too, so whatever casts the
            // shadow is drawn afterwards.
            double d = std::hypot(dx, dy) - radius;
            double a = strength * std::clamp(1.0 - d / blur, 0.0, 1.0);
            std::uint8_t* o = dst.At(x, y);
            for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(std::lround(o[k] * (1.0 - a)));
        }
}

}  // namespace

Image MakeBanner(const LevelArt& art, TextPainter& text) {
    // Background: a light tint of the picture's own colours, a little deeper at the bottom.
    double avg[3] = {0, 0, 0};
    const Image& c0 = art.colour;
    for (std::size_t i = 0; i < c0.px.size(); i += 4)
        for (int k = 0; k < 3; ++k) avg[k] += c0.px[i + k];
    // px holds four bytes per pixel, of which three are summed. The maximum with 1 avoids dividing
    // by zero for an empty picture.
    for (double& v : avg) v /= std::max<std::size_t>(1, c0.px.size() / 4);
    Image out(kBannerWidth, kBannerHeight);
    for (int y = 0; y < kBannerHeight; ++y) {
        // Share of the average colour mixed into white. At the top an average of 100 gives 255 -
        // 155 * 0.16, about 230.
        double t = 0.16 + 0.1 * y / kBannerHeight;
        for (int x = 0; x < kBannerWidth; ++x) {
            std::uint8_t* o = out.At(x, y);
            for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(std::lround(255 + (avg[k] - 255) * t));
        }
    }
    // The card: the whole picture, unpainted on the left of a brush-stroke edge, painted on the right.
    const int card = 336, border = 10, cx = kBannerWidth - card - 2 * border - 56, cy = (kBannerHeight - card) / 2 - border;
    // Both versions are resized alike, so the same x and y show the same spot and can be mixed
    // pixel by pixel.
    Image g = ResizeCover(art.grey, card, card), c = ResizeCover(art.colour, card, card);
    Image pic(card, card);
    for (int y = 0; y < card; ++y) {
        // The border slants from x = 104 in the top row to about 183 in the bottom one, and the
        // sine makes it waver by up to 7 pixels. The mix below crosses it within 2.5 pixels.
        double edge = card * 0.42 + 0.22 * (y - card / 2.0) + 7 * std::sin(y / 17.0);
        for (int x = 0; x < card; ++x) {
            double t = std::clamp((x - edge) / 2.5 + 0.5, 0.0, 1.0);
            const std::uint8_t* pg = g.At(x, y);
            const std::uint8_t* pc = c.At(x, y);
            std::uint8_t* o = pic.At(x, y);
            for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(std::lround(pg[k] + (pc[k] - pg[k]) * t));
        }
    }
    Shadow(out, cx + 4, cy + 8, card + 2 * border, card + 2 * border, 28, 18, 0.22);
    // A fresh Image, 10 pixels larger on each side than the picture, serves as the card's frame.
    PasteRounded(out, Image(card + 2 * border, card + 2 * border), cx, cy, 28);
    PasteRounded(out, pic, cx + border, cy + border, 20);

    // Swatches: the colours that cover most zones, numbered as in the palette strip.
    std::vector<const GamePlay::PaintSketch*> sk;
    // The pointers refer into art.mark.sketches, so sorting and cutting the list leaves the
    // level's own order untouched.
    for (const auto& s : art.mark.sketches) sk.push_back(&s);
    // Stable, so colours with equal zone counts keep their order and the same ones make the cut
    // every time.
    std::stable_sort(sk.begin(), sk.end(), [](auto* a, auto* b) { return a->zones.size() > b->zones.size(); });
    if (sk.size() > 5) sk.resize(5);
    std::sort(sk.begin(), sk.end(), [](auto* a, auto* b) { return a->id < b->id; });
    const int r = 48, gap = 22, n = static_cast<int>(sk.size());
    // Centres the row in the space left of the card; left is the middle of the first disc, hence
    // the added r. Five swatches take 5 * 96 + 4 * 22 = 568 pixels.
    const int rowW = n * 2 * r + (n - 1) * gap, left = (cx - rowW) / 2 + r, midY = kBannerHeight / 2;
    for (int i = 0; i < n; ++i) {
        const auto& s = *sk[i];
        const double x0 = left + i * (2 * r + gap);
        // These loops do not clip as PasteRounded() does, so radius, gap and the limit of five
        // must keep the row and its 12-pixel margin inside the banner.
        for (int y = midY - r - 12; y <= midY + r + 12; ++y)
            for (int x = static_cast<int>(x0) - r - 12; x <= x0 + r + 12; ++x) {
                double d = std::hypot(x - x0, y - midY);
                std::uint8_t* o = out.At(x, y);
                double shadow = std::clamp((r + 10 - std::hypot(x - x0 - 2, y - midY - 5)) / 10.0, 0.0, 1.0) * 0.18;
                for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(std::lround(o[k] * (1 - shadow)));
                // Two discs on one centre: white with radius 48, then the paint colour with radius
                // 41, which leaves a white rim of 7 pixels.
                double ring = std::clamp(r - d + 0.5, 0.0, 1.0), fill = std::clamp(r - 7 - d + 0.5, 0.0, 1.0);
                const int rgb[3] = {s.r, s.g, s.b};
                for (int k = 0; k < 3; ++k) {
                    double v = o[k] + (255 - o[k]) * ring;
                    v += (rgb[k] - v) * fill;
                    o[k] = static_cast<std::uint8_t>(std::lround(v));
                }
            }
        // Weighted brightness picks the colour of the number. Yellow (255, 220, 0) gives 205 and
        // gets dark digits; pure blue gives 29 and gets white ones.
        const bool light = 0.299 * s.r + 0.587 * s.g + 0.114 * s.b > 150;
        text.DrawCentered(out, std::to_string(s.id), 44, x0, midY - 2, light ? Rgb{50, 52, 62} : Rgb{255, 255, 255}, false);
    }
    return out;
}

void MakeUiPictures(const Manifest& manifest, const fs::path& emojiDir, const std::function<LevelArt(const std::string&)>& artOf,
                    const fs::path& dir) {
    fs::create_directories(dir);
    WriteFileAtomic(dir / "heart_fill.png",
                    EncodePng(Svg(std::string("<path d=\"") + kHeart + "\" fill=\"#FF4F6D\"/>", 128), true));
    WriteFileAtomic(dir / "heart_nofill.png",
                    EncodePng(Svg(std::string("<path d=\"") + kHeart +
                                      "\" fill=\"#FFFFFF\" fill-opacity=\"0.85\" stroke=\"#8E949B\" stroke-width=\"7\" stroke-linejoin=\"round\"/>",
                                  128),
                              true));
    // Rating faces: one to four stars read "sorry to hear that", so none of them smiles; five delights.
    const char* faces[] = {"1f61e", "1f641", "1f615", "1f610", "1f60d"};
    // faces[0] becomes star_1.png and faces[4] star_5.png, so the order of the list is the rating.
    for (int i = 0; i < 5; ++i)
        WriteFileAtomic(dir / ("star_" + std::to_string(i + 1) + ".png"), EncodePng(Emoji(emojiDir, faces[i], 256), true));
    // One painter serves all banners. A banner or promotion without a level stops the run with an
    // error, and the files written before it stay in the folder.
    TextPainter text;
    for (const auto& b : manifest.banners) {
        std::string art = BannerArt(b);
        if (art.empty()) throw BuildError("banner " + b.n + " needs \"art\": the level its picture shows");
        LevelArt a = artOf(art);
        WriteFileAtomic(dir / (b.n + ".png"), EncodePng(MakeBanner(a, text)));
    }
    for (const auto& p : manifest.promotions) {
        if (p.art.empty()) throw BuildError("promotion " + p.n + " needs \"art\": the level its picture shows");
        LevelArt a = artOf(p.art);
        // A promotion is just the coloured picture fitted to a square, with no card, swatches or
        // text.
        WriteFileAtomic(dir / (p.n + ".png"), EncodePng(ResizeCover(a.colour, kPromotionSide, kPromotionSide)));
    }
}

}  // namespace Quorvel::LevelBuilder
