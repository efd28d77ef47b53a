#pragma once
// Pictures for the people who make the catalogue: a level's grey picture with its numbers where
// the game puts them, and the contact sheet of a whole catalogue (grey and colour side by side).
#include <filesystem>
#include <string>
#include <vector>

#include "Raster.h"
#include "paint/model/PaintMarkData.h"

namespace Quorvel::LevelBuilder {

// Text drawn with Noto Sans through SDL_ttf; one instance per thread.
class TextPainter {
public:
    TextPainter();
    // Noto Sans from other files (the game's own copies).
    TextPainter(std::string regularFont, std::string boldFont);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;
    // Draws UTF-8 text centred on (cx, cy) with a light halo, so it reads on any colour.
    void DrawCentered(Image& img, const std::string& text, int pixelHeight, double cx, double cy, Rgb colour,
                      bool halo);
    // Draws text with its top-left corner at (x, y).
    void Draw(Image& img, const std::string& text, int pixelHeight, int x, int y, Rgb colour, bool bold = false);

private:
    struct Impl;
    Impl* impl_;
};

// The grey picture shrunk to `side` on its long side with every zone's number at its anchor,
// scaled with the zone's label diameter the way the paint screen scales it.
Image NumberedPreview(const Image& grey, const GamePlay::PaintMarkData& mark, int side, TextPainter& text);

struct SheetEntry {
    std::string id;
    std::string caption;  // e.g. "animals · 412 zones · 18 colours"
    Image grey, colour;   // any size; shrunk to the cell
};

// A grid of entries, each grey and colour side by side with its caption (the colour picture alone
// when no entry has a grey one).
Image ContactSheet(const std::vector<SheetEntry>& entries, int cell, int columns, const std::string& title,
                   TextPainter& text);

}  // namespace Quorvel::LevelBuilder
