#pragma once
// Fonts and text layout over SDL2_ttf with HarfBuzz. Text is cut into runs by script: Latin and
// the like in Noto Sans, Arabic in Noto Naskh Arabic (shaped right to left), and what Noto Sans
// lacks (Japanese, Chinese) in Droid Sans Fallback.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Texture.h"

typedef struct _TTF_Font TTF_Font;

namespace Quorvel::Engine {

enum class FontFace { Sans, SansBold, Arabic, ArabicBold, Cjk };

namespace Fonts {
// Folder with the .ttf files (assets/fonts). Clears the cache.
void SetDirectory(std::string dir);
const std::string& Directory();
// The font of that face at a pixel size (cached), or nullptr when its file is missing (logged once).
TTF_Font* Get(FontFace face, int pixelSize);
// True when every face has a file.
bool AllPresent();
void ClearCache();
}  // namespace Fonts

struct TextStyle {
    int pixelSize = 36;
    bool bold = false;
    float lineSpacing = 1;
    int wrapWidth = 0;        // pixels; 0 = no wrapping
    int align = 1;            // 0 left, 1 centre, 2 right (per line)
    int outline = 0;          // pixels of halo
    // Markup: <link="id">text</link> and <color=#RRGGBB>text</color>. Rich text is drawn in its
    // final colours (baseColor, linkColor, 0xAARRGGBB) instead of white for tinting.
    bool rich = false;
    std::uint32_t baseColor = 0xFFFFFFFF;
    std::uint32_t linkColor = 0xFF6C63FF;
    bool underlineLinks = true;
};

struct TextLinkBox {
    std::string id;
    int x = 0, y = 0, w = 0, h = 0;  // pixels in the laid-out texture, y down
};

struct TextLayoutResult {
    TexturePtr texture;       // white glyphs (tint with the colour), or null for empty text
    TexturePtr outlineTexture;
    int width = 0, height = 0;  // pixels
    int outlineOffset = 0;
    bool rtl = false;
    bool baked = false;              // drawn in its own colours (rich text)
    std::vector<TextLinkBox> links;
};

// Plain text of a markup string (tags removed), e.g. for measuring or logs.
std::string StripMarkup(std::string_view utf8);

// Time spent laying out and rasterising text since the last reset (frame statistics).
double TextLayoutSeconds();
void ResetTextLayoutSeconds();
// Number of layouts made so far in this process.
std::uint64_t TextLayoutCount();

// Lays out and rasterises UTF-8 text.
TextLayoutResult LayoutText(std::string_view utf8, const TextStyle& style);
// The pieces of the first line in display order, left to right (each drawn in one font and
// direction); for tests and diagnostics.
std::vector<std::string> DisplayRuns(std::string_view utf8);
// Lines break where the Unicode line breaking rules (ICU) allow for this locale ("en", "ar",
// "zh_Hans", "ja@lw=phrase" to keep Japanese phrases whole, ...). Default "en".
void SetLineBreakLocale(const std::string& icuLocale);
std::string LineBreakLocale();
// The text cut at every place a line may break (for tests and diagnostics).
std::vector<std::string> LineBreakPieces(std::string_view utf8);
// The lines `style` wraps the text into, each as its pieces in display order (tests, diagnostics).
std::vector<std::string> WrappedLines(std::string_view utf8, const TextStyle& style);
// Width and height in pixels without rasterising.
void MeasureText(std::string_view utf8, const TextStyle& style, int* w, int* h);

}  // namespace Quorvel::Engine
