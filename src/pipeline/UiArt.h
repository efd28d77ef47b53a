#pragma once
// Pictures of the template archive made at build time: the favourite hearts, the five rating faces,
// the home banners and the promotion thumbnails.
#include <filesystem>
#include <functional>
#include <string>

#include "Catalogue.h"
#include "Raster.h"
#include "Sheet.h"
#include "paint/model/PaintMarkData.h"

namespace Quorvel::LevelBuilder {

inline constexpr int kBannerWidth = 1080;
inline constexpr int kBannerHeight = 400;
inline constexpr int kPromotionSide = 400;

struct LevelArt {
    Image grey, colour;  // square pictures of the level, any size
    GamePlay::PaintMarkData mark;
};

// A banner: the whole picture half painted (grey on the left of a brush-stroke edge, colour on the
// right) on a card, beside a row of its numbered palette colours, over a tint of the picture.
Image MakeBanner(const LevelArt& art, TextPainter& text);

// Writes heart_fill.png, heart_nofill.png, star_1.png .. star_5.png, one <n>.png per banner and
// one <n>.png per promotion into `dir`. `artOf(level)` gives the pictures of a level.
void MakeUiPictures(const Manifest& manifest, const std::filesystem::path& emojiDir,
                    const std::function<LevelArt(const std::string&)>& artOf, const std::filesystem::path& dir);

}  // namespace Quorvel::LevelBuilder
