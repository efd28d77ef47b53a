#pragma once
// The checks a level must pass before it ships: every invariant the paint screen relies on, in the
// mark data and in the zone map, one readable line per problem.
#include <string>
#include <vector>

#include "Raster.h"
#include "paint/model/PaintMarkData.h"

namespace Quorvel::LevelBuilder {

struct LevelImages {
    Image colour, grey, zone;
};

// Unique uids, each in exactly one colour with the matching id, ids and colour indexes in range,
// anchors inside their own zone, every zone one 4-connected region of one colour code, no zone
// pixels that the mark file does not list, the three pictures of one size.
std::vector<std::string> ValidateLevel(const LevelImages& images, const GamePlay::PaintMarkData& mark);

// What a player needs of a catalogue picture, on the paint screen's own scale: at the deepest zoom
// (orthographic size 0.6 x 200, so 8 screen pixels a picture pixel on the 1920-pixel-high design
// screen) every zone is at least a 48 dp finger (126 px at 2.625 px/dp) wide; every number lies
// wholly inside its zone and is at least 4 px high on screen when its layer appears and 24 px at
// the deepest zoom; no two colours of the palette are closer than kMinPaletteDistance in Oklab.
inline constexpr double kDeepestZoomScale = 1920.0 / (2 * 0.6 * 200);
inline constexpr double kMinTapScreenPx = 126;
inline constexpr float kMinPaletteDistance = 0.035f;
std::vector<std::string> CheckPlayable(const LevelImages& images, const GamePlay::PaintMarkData& mark);

// A catalogue thumbnail must look like the finished picture: its lightness follows the colour
// picture's (correlation at least 0.6) and its tints point the same way (chroma-weighted cosine of
// the Oklab a/b vectors at least 0.6), both compared at 48 x 48.
std::vector<std::string> CheckThumbnail(const Image& thumbnail, const Image& colour);


// What makes a picture worth colouring, measured on the finished level: colours shared out over
// the zones rather than two colours painting nearly everything; palette colours a player tells
// apart, also from the unpainted grey (a pale colour that barely differs from it looks unpainted);
// dark line art on light unpainted zones in the grey picture; and the subject away from the
// frame's edges (measured on the source art, see SubjectInset).
struct ArtMeasures {
    int zones = 0;
    double topTwoShare = 0;          // share of the zones held by the two colours with most zones
    double minPaletteDistance = 9;   // Oklab distance of the closest two palette colours
    double minGreyDistance = 9;      // Oklab distance of the palette colour closest to its zones' grey
    double lineLightness = 0;        // Oklab L of the line art in the grey picture (median of its cores)
    double unpaintedLightness = 1;   // Oklab L of the darkest unpainted zone in the grey picture
    double subjectInset = -1;        // smallest margin of the subject's box, share of the side; -1 unknown
};
inline constexpr double kMaxTopTwoShare = 0.50;
inline constexpr double kMinArtPaletteDistance = 0.05;
inline constexpr double kMinGreyDistance = 0.08;
inline constexpr double kMaxLineLightness = 0.45;
inline constexpr double kMinUnpaintedLightness = 0.85;
inline constexpr double kMinSubjectInset = 0.02;

ArtMeasures MeasureArt(const LevelImages& images, const GamePlay::PaintMarkData& mark);
// The smallest distance from the box of the opaque pixels (alpha at least 128) to an edge, as a
// share of the picture's side; -1 when nothing is opaque.
double SubjectInset(const Image& subject);
// One line per measure missed. `colourShare`: the two-colour share applies (Mosaics and Mandalas
// are made of few colours on purpose).
std::vector<std::string> CheckArt(const ArtMeasures& m, bool colourShare);
// The measures on one line, for reports.
std::string DescribeArt(const ArtMeasures& m);

}  // namespace Quorvel::LevelBuilder
