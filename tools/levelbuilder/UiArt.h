#pragma once
// Pictures of the template archive made at build time: the favourite hearts, the five rating faces,
// the home banners and the promotion thumbnails.
#include <filesystem>
#include <functional>
#include <string>

#include "Catalogue.h"
#include "Raster.h"

namespace Quorvel::LevelBuilder {

inline constexpr int kBannerWidth = 1080;
inline constexpr int kBannerHeight = 400;
inline constexpr int kPromotionSide = 400;

// A banner: the picture half painted, the grey side on the left and the colour side on the right.
Image MakeBanner(const Image& grey, const Image& colour);

struct LevelArt {
    Image grey, colour;  // square pictures of the level, any size
};

// Writes heart_fill.png, heart_nofill.png, star_1.png .. star_5.png, one <n>.png per banner and
// one <n>.png per promotion into `dir`. `artOf(level)` gives the pictures of a level.
void MakeUiPictures(const Manifest& manifest, const std::filesystem::path& emojiDir,
                    const std::function<LevelArt(const std::string&)>& artOf, const std::filesystem::path& dir);

}  // namespace Quorvel::LevelBuilder
