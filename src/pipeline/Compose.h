#pragma once
// Pictures the pipeline draws itself, as SVG on a 1000 x 1000 canvas: emoji motifs on patterned
// backdrops, scenes of several motifs, mandalas, mosaics and stained glass. A recipe is a JSON
// object (see assets/art/README.md); the same recipe always gives the same drawing.
#include <filesystem>
#include <string>

#include "base/JsonRead.h"

namespace Quorvel::LevelBuilder {

// Line art that a drawing wants kept as line art is painted in this colour (the line colour).
inline constexpr const char* kInkHex = "#3A3C46";

struct ComposeContext {
    // Folder with the emoji SVGs, named by code point ("1f98b.svg").
    std::filesystem::path emojiDir;
    // Folder with the other art sets, one subfolder each: fluent/ and noto/ (Iconify icon sets),
    // openmoji/ (the npm package), openclipart/ (the collection's svg/ folder).
    std::filesystem::path artDir;
};

// Throws BuildError naming the recipe's problem (unknown kind, missing emoji, bad colour).
std::string ComposeSvg(const Json::Json& recipe, const ComposeContext& context);

// The subject of a recipe alone, on a transparent canvas of the same frame: its motifs (a scene's
// too), a mandala's disc, a mosaic's emoji; "" for a picture that has none (a pattern).
std::string ComposeSubjectSvg(const Json::Json& recipe, const ComposeContext& context);

// The emoji files a recipe uses (for dependency lists and credits).
std::vector<std::string> RecipeEmoji(const Json::Json& recipe);

}  // namespace Quorvel::LevelBuilder
