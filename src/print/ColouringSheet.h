#pragma once
// A picture as a printable colouring sheet: the line art as vector outlines, each zone's number as
// text, a key of the palette and the art's credit, on one A4 or Letter page, written by cairo as
// PDF or SVG. Knows no package or screen: the caller hands over the decoded zone map.
#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::Print {

enum class Paper { A4, Letter };

struct SheetColour {
    int id = 0;  // the number on the zones of this colour
    std::uint8_t r = 0, g = 0, b = 0;
    std::string name;  // empty: the key shows the number and swatch alone
};

struct SheetZone {
    int uid = 0;
    int colourId = 0;  // SheetColour::id
};

struct SheetPicture {
    int width = 0, height = 0;
    // Zone uid of every pixel, top row first; 0 off the zones (the line art, the background).
    std::vector<std::int32_t> zoneMap;
    // Darkness of the line art per pixel (0 white .. 255 black), top row first; empty: the lines
    // are the borders between zones alone.
    std::vector<std::uint8_t> ink;
    std::vector<SheetZone> zones;
    std::vector<SheetColour> palette;  // in key order
    std::string credit;                // the art's credit line
    std::string title;                 // printed above the picture when set
};

struct SheetOptions {
    Paper paper = Paper::A4;
    bool outline = false;  // zones left white to colour in; otherwise painted in their colours
    std::string fontDir;   // NotoSans-Regular.ttf and NotoSans-Bold.ttf (the game's shipped fonts)
};

enum class SheetFormat { None, Pdf, Svg };
// By the file's extension (".pdf", ".svg", any case); None for anything else.
SheetFormat SheetFormatOf(const std::string& file);

// Where a number went, in points from the page's top-left corner.
struct PlacedNumber {
    int uid = 0;
    int colourId = 0;
    double x = 0, y = 0;  // the centre of the digits
    double size = 0;      // font size in points
    bool leader = false;  // in the margin, with a line to the zone
    double anchorX = 0, anchorY = 0;  // the zone's most inward point on the page
};

struct SheetReport {
    bool landscape = false;
    double pageWidth = 0, pageHeight = 0;  // points
    // The picture's place on the page: pixel (px, py) lies at (left + px * scale, top + py * scale).
    double left = 0, top = 0, scale = 0;
    std::vector<PlacedNumber> numbers;
    int outlinePaths = 0;  // closed curves of the traced line art
};

enum class SheetError { None, BadInput, Folder, Write };

struct SheetResult {
    SheetError error = SheetError::None;
    std::string message;  // for the player: what went wrong, naming the file or folder
    SheetReport report;
    bool ok() const { return error == SheetError::None; }
};

// Writes the sheet to `file` (its extension picks PDF or SVG) through a temporary file in the same
// folder, renamed into place once whole: a failed export leaves no file behind and an earlier
// sheet of the same name untouched.
SheetResult WriteColouringSheet(const SheetPicture& picture, const SheetOptions& options, const std::string& file);

// The smallest text size of a number inside its zone; smaller ones go to the margin.
inline constexpr double kMinNumberPoints = 6.0;

}  // namespace Quorvel::Print
