/*
 * Renders text with SDL_ttf into coverage arrays and blends it onto pictures, on which the
 * numbered preview and the contact sheet are built. A painter opens each font size on first use,
 * keeps it for its own lifetime and turns a string into one alpha value per pixel. The drawing
 * methods feed those values to a clipped blend, so text may overlap the picture's edge. Both
 * picture builders scale their inputs first and draw text at the final resolution, which keeps
 * digits and captions sharp. Font and rendering failures surface as BuildError.
 */
#include "Sheet.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace Quorvel::LevelBuilder {
namespace {

const char* kFontRegular = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const char* kFontBold = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf";

// The check for a started library and the start itself must be one step when several threads
// create painters, hence one lock for the whole process.
std::mutex& TtfMutex() {
    static std::mutex m;
    return m;
}

// Moves each channel from the old value towards c by the share a: 200 towards 40 at 0.5 gives 120.
// Pixels outside the picture are ignored, so callers need not clip; a must not exceed 1, or the
// result would overshoot the target colour.
void Blend(Image& img, int x, int y, Rgb c, float a) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height || a <= 0) return;
    std::uint8_t* p = img.At(x, y);
    p[0] = static_cast<std::uint8_t>(std::lround(p[0] + (c.r - p[0]) * a));
    p[1] = static_cast<std::uint8_t>(std::lround(p[1] + (c.g - p[1]) * a));
    p[2] = static_cast<std::uint8_t>(std::lround(p[2] + (c.b - p[2]) * a));
    p[3] = 255;
}

}  // namespace

// Owns the open fonts, keyed by size and weight. The pointers handed out by Font stay valid until
// the painter is destroyed, so callers must not close them.
struct TextPainter::Impl {
    std::string regularPath = kFontRegular, boldPath = kFontBold;
    std::map<std::pair<int, bool>, TTF_Font*> fonts;
    TTF_Font* Font(int px, bool bold) {
        // Clamped before the key is made, so requests for 2 and 4 share one font; text asked for
        // above 400 comes out smaller than requested.
        px = std::clamp(px, 4, 400);
        auto key = std::make_pair(px, bold);
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second;
        TTF_Font* f = TTF_OpenFont(bold ? boldPath.c_str() : regularPath.c_str(), px);
        if (f == nullptr) throw BuildError(std::string("cannot open the font: ") + TTF_GetError());
        fonts[key] = f;
        return f;
    }
    // Rendered coverage of a text: width, height and alpha per pixel.
    std::vector<float> Render(const std::string& text, int px, bool bold, int& w, int& h) {
        TTF_Font* f = Font(px, bold);
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), white);
        if (s == nullptr) throw BuildError(std::string("cannot draw text: ") + TTF_GetError());
        // RGBA32 fixes the byte order in memory on every platform, so alpha is byte 3 of each
        // pixel below.
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (c == nullptr) throw BuildError(std::string("cannot draw text: ") + SDL_GetError());
        w = c->w, h = c->h;
        std::vector<float> a(static_cast<std::size_t>(w) * h);
        SDL_LockSurface(c);
        // Rows are stepped by pitch, not by w * 4, because SDL may pad the end of a row.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                a[static_cast<std::size_t>(y) * w + x] =
                    static_cast<const std::uint8_t*>(c->pixels)[static_cast<std::size_t>(y) * c->pitch + x * 4 + 3] / 255.0f;
        SDL_UnlockSurface(c);
        SDL_FreeSurface(c);
        return a;
    }
};

TextPainter::TextPainter() : impl_(new Impl) {
    std::lock_guard<std::mutex> lock(TtfMutex());
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        // The destructor does not run for an object whose constructor throws, so impl_ is freed
        // here.
        delete impl_;
        throw BuildError(std::string("cannot start SDL_ttf: ") + TTF_GetError());
    }
}

// Replacing the paths after the default constructor works because no font is opened before the
// first Render.
TextPainter::TextPainter(std::string regularFont, std::string boldFont) : TextPainter() {
    impl_->regularPath = std::move(regularFont);
    impl_->boldPath = std::move(boldFont);
}

TextPainter::~TextPainter() {
    for (auto& [k, f] : impl_->fonts) TTF_CloseFont(f);
    delete impl_;
}

// pixelHeight is the size given to SDL_ttf; the drawn box takes its height from the font's line
// and can differ from it.
void TextPainter::Draw(Image& img, const std::string& text, int pixelHeight, int x0, int y0, Rgb colour, bool bold) {
    int w, h;
    auto a = impl_->Render(text, pixelHeight, bold, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Blend(img, x0 + x, y0 + y, colour, a[static_cast<std::size_t>(y) * w + x]);
}

void TextPainter::DrawCentered(Image& img, const std::string& text, int pixelHeight, double cx, double cy, Rgb colour,
                               bool halo) {
    int w, h;
    auto a = impl_->Render(text, pixelHeight, true, w, h);
    // Centred on the rendered line box.
    int x0 = static_cast<int>(std::lround(cx - w / 2.0)), y0 = static_cast<int>(std::lround(cy - h / 2.0));
    if (halo) {
        int r = std::max(1, pixelHeight / 10);
        // Each pixel takes the strongest coverage within r of it, which thickens the glyphs by r
        // on every side. The loop therefore starts r outside the text box. The cost grows with the
        // square of r: size 40 gives r = 4 and 81 samples a pixel.
        for (int y = -r; y < h + r; ++y)
            for (int x = -r; x < w + r; ++x) {
                float m = 0;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        int xx = x + dx, yy = y + dy;
                        if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                        m = std::max(m, a[static_cast<std::size_t>(yy) * w + xx]);
                    }
                Blend(img, x0 + x, y0 + y, {255, 255, 255}, m * 0.85f);
            }
    }
    // Drawn after the whole halo, otherwise the halo of one glyph would pale its neighbour.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Blend(img, x0 + x, y0 + y, colour, a[static_cast<std::size_t>(y) * w + x]);
}

Image NumberedPreview(const Image& grey, const GamePlay::PaintMarkData& mark, int side, TextPainter& text) {
    double s = static_cast<double>(side) / std::max(grey.width, grey.height);
    Image out = ResizeLongSide(grey, side);
    for (const auto& z : mark.zones) {
        // The paint screen scales its number template by diameter / 250; a template of about 150
        // units makes digits fill some 60 % of the label circle.
        int h = static_cast<int>(std::lround(z.diameter * 0.6 * s));
        // With a picture halved in size (s = 0.5), a diameter of 50 gives digits of 15, while 14
        // gives 4.2, rounds to 4 and becomes a dot.
        if (h < 5) {
            // Too small to read at this scale: a dot marks the anchor.
            Blend(out, static_cast<int>((z.centerX + 0.5) * s), static_cast<int>((z.centerY + 0.5) * s), {200, 40, 40}, 1);
            continue;
        }
        text.DrawCentered(out, std::to_string(z.sketchId), h, (z.centerX + 0.5) * s, (z.centerY + 0.5) * s, {60, 60, 70},
                          false);
    }
    return out;
}

Image ContactSheet(const std::vector<SheetEntry>& entries, int cell, int columns, const std::string& title,
                   TextPainter& text) {
    const int pad = std::max(8, cell / 16), captionH = std::max(14, cell / 10), titleH = std::max(24, cell / 5);
    // Without any grey picture the sheet shows the colour pictures alone.
    const bool pairs = std::any_of(entries.begin(), entries.end(), [](const SheetEntry& e) { return !e.grey.Empty(); });
    const int itemW = cell * (pairs ? 2 : 1) + pad, itemH = cell + captionH + pad / 2;
    // Must come before the divisions and the modulo below, which a zero would break. Rows round
    // up: 9 entries in 4 columns need 3.
    columns = std::max(1, columns);
    const int rows = static_cast<int>((entries.size() + columns - 1) / columns);
    const int W = pad + columns * (itemW + pad), H = titleH + pad * 2 + rows * (itemH + pad);
    Image sheet(W, H, {244, 244, 246});
    text.Draw(sheet, title, titleH * 2 / 3, pad, pad, {40, 40, 50}, true);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        int col = static_cast<int>(i % columns), row = static_cast<int>(i / columns);
        int x0 = pad + col * (itemW + pad), y0 = titleH + pad * 2 + row * (itemH + pad);
        for (int k = 0; k < 2; ++k) {
            const Image& src = k == 0 ? e.grey : e.colour;
            // When other entries have a grey picture, one without leaves its left half blank, so
            // the colour pictures stay aligned.
            if (src.Empty()) continue;
            double s = static_cast<double>(cell) / std::max(src.width, src.height);
            // Truncation keeps the result within the cell, which the unclipped copy below relies
            // on. The minimum of 1 saves very flat pictures: 2000 x 3 in a cell of 320 would
            // otherwise get height 0.
            Image small = Resize(src, std::max(1, static_cast<int>(src.width * s)), std::max(1, static_cast<int>(src.height * s)));
            int ox = x0 + (pairs ? k : 0) * (cell + pad) + (cell - small.width) / 2, oy = y0 + (cell - small.height) / 2;
            for (int y = 0; y < small.height; ++y)
                for (int x = 0; x < small.width; ++x) {
                    const std::uint8_t* p = small.At(x, y);
                    std::uint8_t* o = sheet.At(ox + x, oy + y);
                    o[0] = p[0], o[1] = p[1], o[2] = p[2];
                }
        }
        text.Draw(sheet, e.id + "  " + e.caption, captionH * 3 / 4, x0, y0 + cell + 2, {50, 50, 60});
    }
    return sheet;
}

}  // namespace Quorvel::LevelBuilder
