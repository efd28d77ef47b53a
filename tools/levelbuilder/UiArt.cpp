/*
 * Draws the small pictures of the interface and writes them as PNG files into one directory.
 * MakeUiPictures renders the hearts from an inline SVG path and the faces from emoji files, then
 * asks artOf for the level pictures behind each banner and promotion. MakeBanner blends the grey
 * and the colour picture of a level along a slanted, wavy edge. A missing art name throws
 * BuildError, and the files written before it stay in place.
 */
#include "UiArt.h"

#include <algorithm>
#include <cmath>

#include "Level.h"

namespace Quorvel::LevelBuilder {
namespace fs = std::filesystem;

namespace {

// Drawn in the 100 x 100 view box that Svg sets up. The shape keeps 5 units from the left and
// right sides, so the outer half of the 7 wide stroke (3.5) is not cut off.
const char* kHeart =
    "M50 90 C22 70 5 52 5 32 C5 17 16 7 29 7 C39 7 46 13 50 21 C54 13 61 7 71 7 C84 7 95 17 95 32 C95 52 78 70 50 90 Z";

Image Svg(const std::string& body, int side) {
    LoadOptions lo;
    lo.longSide = side;
    lo.crispSvg = false;  // icons are shown as they are: smooth edges
    return RasteriseSvg("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + body + "</svg>", lo, "icon");
}

Image Emoji(const fs::path& emojiDir, const std::string& code, int side) {
    LoadOptions lo;
    lo.longSide = side;
    lo.crispSvg = false;
    return LoadImageFile(emojiDir / (code + ".svg"), lo);
}

}  // namespace

Image MakeBanner(const Image& grey, const Image& colour) {
    Image g = ResizeCover(grey, kBannerWidth, kBannerWidth), c = ResizeCover(colour, kBannerWidth, kBannerWidth);
    Image out(kBannerWidth, kBannerHeight);
    // Both pictures are scaled to a 1080 square, and the banner shows its middle band: (1080 -
    // 400) / 2 = 340, so rows 340 to 739.
    const int top = (kBannerWidth - kBannerHeight) / 2;
    for (int y = 0; y < kBannerHeight; ++y) {
        // A brush-stroke edge between the unpainted and the painted half.
        double edge = kBannerWidth * 0.46 + 0.18 * (y - kBannerHeight / 2.0) + 14 * std::sin(y / 23.0);
        for (int x = 0; x < kBannerWidth; ++x) {
            // The change from grey to colour takes 3 pixels: t is 0 at edge - 1.5, 0.5 at the edge
            // and 1 at edge + 1.5.
            double t = std::clamp((x - edge) / 3.0 + 0.5, 0.0, 1.0);
            const std::uint8_t* pg = g.At(x, top + y);
            const std::uint8_t* pc = c.At(x, top + y);
            std::uint8_t* o = out.At(x, y);
            // A white line on the colour side, strongest (0.85) at edge + 5 and gone at edge and
            // edge + 10. At its peak a channel of 100 becomes 100 + 155 * 0.85, rounded to 232.
            double white = std::clamp(1.0 - std::abs(x - edge - 5) / 5.0, 0.0, 1.0) * 0.85;
            for (int k = 0; k < 3; ++k) {
                double v = pg[k] + (pc[k] - pg[k]) * t;
                o[k] = static_cast<std::uint8_t>(std::lround(v + (255 - v) * white));
            }
            o[3] = 255;
        }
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
    // Rating faces from sad to delighted.
    const char* faces[] = {"1f61e", "1f641", "1f610", "1f642", "1f60d"};
    // The order of faces sets the file numbers: the saddest becomes star_1.png.
    for (int i = 0; i < 5; ++i)
        WriteFileAtomic(dir / ("star_" + std::to_string(i + 1) + ".png"), EncodePng(Emoji(emojiDir, faces[i], 256), true));
    for (const auto& b : manifest.banners) {
        // An explicit art wins. Only a banner with t equal to 4 can do without it, as its p then
        // names the level.
        std::string art = !b.art.empty() ? b.art : (b.t == 4 ? b.p : "");
        if (art.empty()) throw BuildError("banner " + b.n + " needs \"art\": the level its picture shows");
        LevelArt a = artOf(art);
        WriteFileAtomic(dir / (b.n + ".png"), EncodePng(MakeBanner(a.grey, a.colour)));
    }
    for (const auto& p : manifest.promotions) {
        // Promotions have no such fallback, and only the colour picture is used.
        if (p.art.empty()) throw BuildError("promotion " + p.n + " needs \"art\": the level its picture shows");
        LevelArt a = artOf(p.art);
        WriteFileAtomic(dir / (p.n + ".png"), EncodePng(ResizeCover(a.colour, kPromotionSide, kPromotionSide)));
    }
}

}  // namespace Quorvel::LevelBuilder
