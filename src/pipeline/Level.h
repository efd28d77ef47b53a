#pragma once
// One picture turned into a level: numbered palette, zone ids, the colour, grey and zone pictures
// and the mark file, all in memory until they are written together.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Quantize.h"
#include "Raster.h"
#include "Segment.h"
#include "paint/model/PaintMarkData.h"

namespace Quorvel::LevelBuilder {

// How a photo is prepared: Basic blurs it a little and mode-filters the colour index map; Clean
// smooths it along its edges first and merges regions by how alike they look.
enum class PhotoStyle { Basic, Clean };

// The grey picture a player paints on. Dark: dark line art on light greys (Oklab L 0.86 to 0.99)
// that follow each colour's lightness, each grey far enough from its colour that a painted zone
// never looks unpainted. Soft: the lighter lines and greys of the first pictures, which other
// programs compare byte for byte.
enum class GreyLook { Dark, Soft };

struct MakeOptions {
    int size = 2048;  // long side in pixels
    QuantizeOptions quantize;
    SegmentOptions segment;
    int jpegQuality = 90;
    // -1: decide from the input (drawings get no speckle filter and keep their dark details as ink).
    int photo = -1;
    PhotoStyle photoStyle = PhotoStyle::Clean;
    GreyLook greyLook = GreyLook::Dark;
    // Where composed pictures (JSON recipes) find their emoji.
    std::filesystem::path emojiDir;
    std::filesystem::path artDir;  // the other art sets (ComposeContext)
    // Told how far MakeLevel is (0..1) between its steps; it may throw to stop the work.
    std::function<void(float)> progress;
};

inline constexpr Rgb kLineColour{58, 60, 70};
inline constexpr Rgb kBackgroundColour{255, 255, 255};

struct LevelPictures {
    std::string id;
    int width = 0, height = 0;
    GamePlay::PaintMarkData mark;
    Image colour;  // flat palette colours with the line art
    Image grey;    // light greys that keep the shapes, with the line art
    Image zone;    // v = 3000 uid + 10 colour index in R + 256 G + 65536 B, 0 off the zones
    SegmentStats stats;
    // Made with an own palette: the name of each of its colours, by number from 1 (empty names
    // allowed); empty otherwise.
    std::vector<std::string> colourNames;
};

struct LevelFiles {
    std::vector<std::uint8_t> colourJpg, greyJpg, zonePng;
    std::string markJson;
};

// The game's id rule (base/IdRule.h) for everything that becomes a file or URL name: letters,
// digits, '_' and '-', 1 to 64 characters.
bool IsValidId(const std::string& id);
void RequireValidId(const std::string& id, const std::string& what = "id");

LevelPictures MakeLevel(const Image& image, const std::string& id, const MakeOptions& options,
                        bool isDrawing);
// Loads (PNG, JPEG or SVG), then MakeLevel.
LevelPictures MakeLevelFromFile(const std::filesystem::path& input, const std::string& id,
                                const MakeOptions& options);
LevelFiles EncodeLevel(const LevelPictures& level, int jpegQuality);

// Names of the four files inside the level folder.
std::string ColourFileName(const std::string& id);
std::string GreyFileName(const std::string& id);
std::string ZoneFileName(const std::string& id);
std::string MarkFileName(const std::string& id);

// Writes <dir>/<id>/ with the four files; a folder left from an earlier run is replaced whole, and
// nothing is left behind when a write fails.
void WriteLevelFolder(const LevelFiles& files, const std::string& id, const std::filesystem::path& dir);

// Catalogue thumbnail, letterboxed on white: the grey picture (lines darkened, as they thin out
// when shrunk), the colour picture, or the grey picture washed with its colours, which shows what
// the picture is while it still looks unpainted.
// Shaded: washed, its light and dark taken from the colour picture where the grey picture is nearly
// even (the dark look's greys), its lines from the grey picture.
enum class ThumbStyle { Grey, Washed, Colour, Shaded };
Image MakeThumbnail(const Image& grey, const Image& colour, int side, ThumbStyle style = ThumbStyle::Washed);

}  // namespace Quorvel::LevelBuilder
