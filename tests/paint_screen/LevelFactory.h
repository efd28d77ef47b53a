#pragma once
// Real level packages made in memory for the paint screen's tests and benchmarks: a picture given
// as a map of zones (rectangles, or any per-pixel labelling such as a Voronoi mosaic) becomes the
// colour, grey and zone pictures, the mark file, and the two password-protected zip layers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/Zip.h"
#include "base/Image.h"
#include "frame/RuntimeDef.h"
#include "paint/model/PaintMarkData.h"
#include "content/PngUtility.h"

namespace PaintTest {

struct Colour {
    int id, r, g, b;
};

struct PlannedZone {
    int x0, y0, x1, y1;  // inclusive pixel rectangle, rows from the TOP (mark-file order)
    int sketchId;
    int diameter = -1;   // -1: the smaller side
};

// Zones as rectangles; uid = index + 1; pixels outside every zone are line art.
struct LevelPlan {
    int width = 64, height = 64;
    using Colour = PaintTest::Colour;
    std::vector<Colour> colours;
    std::vector<PlannedZone> zones;
};

// Zones as a label per pixel: 0 is line art, k is zone k (uid k). Anchors in mark-file rows.
struct LabelledPicture {
    int width = 0, height = 0;
    std::vector<std::int32_t> label;
    struct Zone {
        int sketchId = 1, anchorX = 0, anchorY = 0, diameter = 0;
    };
    std::vector<Zone> zones;  // zones[k - 1] describes label k
    std::vector<Colour> colours;
};

struct BuiltLevel {
    std::string id;
    int width = 0, height = 0;
    Quorvel::GamePlay::PaintMarkData mark;
    std::string colourPng, greyPng, zonePng, markJson;
};

// The zone image's colour code as 0xRRGGBB: v = R + 256 G + 65536 B.
inline std::uint32_t CodeToRgb(std::uint32_t v) { return ((v & 255) << 16) | (v & 0xFF00) | ((v >> 16) & 255); }

inline Quorvel::Engine::Image BlankImage(int w, int h, std::uint32_t rgb) {
    Quorvel::Engine::Image img;
    img.width = w;
    img.height = h;
    img.layout = Quorvel::Engine::PixelLayout::RGBA;
    img.pixels.resize(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = (rgb >> 16) & 255;
        img.pixels[i + 1] = (rgb >> 8) & 255;
        img.pixels[i + 2] = rgb & 255;
        img.pixels[i + 3] = 255;
    }
    return img;
}

inline void Put(Quorvel::Engine::Image& img, int x, int y, std::uint32_t rgb) {
    std::uint8_t* p = img.At(x, y);
    p[0] = (rgb >> 16) & 255;
    p[1] = (rgb >> 8) & 255;
    p[2] = rgb & 255;
    p[3] = 255;
}

// The pictures and the mark file. Zone pixels carry ZoneCode(uid, colour index) in the zone image,
// a light grey in the grey picture and their colour in the colour picture; line art is ink in
// both. `jpeg`: the colour and grey pictures as JPEG (as shipped), else PNG.
inline BuiltLevel BuildLevel(const std::string& id, const LabelledPicture& pic, bool jpeg = false) {
    using Quorvel::Utility::PngUtility;
    BuiltLevel out;
    out.id = id;
    out.width = pic.width;
    out.height = pic.height;
    constexpr std::uint32_t kInk = 0x3A3C46;
    auto colour = BlankImage(pic.width, pic.height, kInk);
    auto grey = BlankImage(pic.width, pic.height, kInk);
    auto zone = BlankImage(pic.width, pic.height, 0);
    std::map<int, std::size_t> colourIndex;
    for (std::size_t i = 0; i < pic.colours.size(); ++i) {
        const Colour& c = pic.colours[i];
        colourIndex[c.id] = i;
        Quorvel::GamePlay::PaintSketch s;
        s.id = c.id;
        s.r = c.r;
        s.g = c.g;
        s.b = c.b;
        out.mark.sketches.push_back(s);
    }
    std::vector<std::uint32_t> zoneRgb(pic.zones.size() + 1), colourRgb(pic.zones.size() + 1), greyRgb(pic.zones.size() + 1);
    for (std::size_t k = 0; k < pic.zones.size(); ++k) {
        const auto& z = pic.zones[k];
        const int uid = int(k) + 1;
        const std::size_t ci = colourIndex.at(z.sketchId);
        const Colour& c = pic.colours[ci];
        zoneRgb[std::size_t(uid)] = CodeToRgb(PngUtility::ZoneCode(uid, int(ci)));
        colourRgb[std::size_t(uid)] = (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | std::uint32_t(c.b);
        std::uint32_t g = 232 + (uid * 7) % 20;
        greyRgb[std::size_t(uid)] = (g << 16) | (g << 8) | g;
        Quorvel::GamePlay::PaintZone pz;
        pz.centerX = z.anchorX;
        pz.centerY = z.anchorY;
        pz.diameter = z.diameter;
        pz.sketchId = z.sketchId;
        pz.uid = uid;
        out.mark.zones.push_back(pz);
        out.mark.sketches[ci].zones.push_back(uid);
    }
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            std::int32_t l = pic.label[std::size_t(y) * pic.width + x];
            if (l <= 0) continue;
            Put(zone, x, y, zoneRgb[std::size_t(l)]);
            Put(grey, x, y, greyRgb[std::size_t(l)]);
            Put(colour, x, y, colourRgb[std::size_t(l)]);
        }
    out.markJson = out.mark.ToJson();
    auto enc = [jpeg](const Quorvel::Engine::Image& img, bool lossless) {
        auto bytes = (jpeg && !lossless) ? Quorvel::Engine::EncodeJpeg(img, 90) : Quorvel::Engine::EncodePng(img);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    };
    out.colourPng = enc(colour, false);
    out.greyPng = enc(grey, false);
    out.zonePng = enc(zone, true);
    return out;
}

inline LabelledPicture ToLabels(const LevelPlan& plan) {
    LabelledPicture pic;
    pic.width = plan.width;
    pic.height = plan.height;
    pic.colours = plan.colours;
    pic.label.assign(std::size_t(plan.width) * plan.height, 0);
    for (std::size_t i = 0; i < plan.zones.size(); ++i) {
        const PlannedZone& z = plan.zones[i];
        for (int y = z.y0; y <= z.y1; ++y)
            for (int x = z.x0; x <= z.x1; ++x) pic.label[std::size_t(y) * plan.width + x] = std::int32_t(i) + 1;
        int d = z.diameter >= 0 ? z.diameter : std::min(z.x1 - z.x0, z.y1 - z.y0) + 1;
        pic.zones.push_back({z.sketchId, (z.x0 + z.x1) / 2, (z.y0 + z.y1) / 2, d});
    }
    return pic;
}

inline BuiltLevel BuildLevel(const std::string& id, const LevelPlan& plan) { return BuildLevel(id, ToLabels(plan)); }

// The level package: an outer zip (outer password) holding <id>.dat, an inner zip (inner password)
// holding <id>/<id>_color.jpg, _zone.jpg, _grey.jpg and _mark.json. Empty when it cannot be made.
inline std::string PackageBytes(const BuiltLevel& level) {
    using namespace Quorvel::Utility;
    std::string err;
    auto inner = ZipWriter::CreateInMemory(&err);
    if (!inner) return {};
    inner->SetEncryption(ZipEncryption::Aes256, RuntimeDef::UnzipInnerPw());
    const std::string& id = level.id;
    inner->AddBytes(id + "/" + id + "_color.jpg", level.colourPng, ZipCompression::Store);
    inner->AddBytes(id + "/" + id + "_zone.jpg", level.zonePng, ZipCompression::Store);
    inner->AddBytes(id + "/" + id + "_grey.jpg", level.greyPng, ZipCompression::Store);
    inner->AddBytes(id + "/" + id + "_mark.json", level.markJson);
    if (!inner->Close()) return {};
    ZipBytes innerBytes = inner->TakeBytes();
    auto outer = ZipWriter::CreateInMemory(&err);
    if (!outer) return {};
    outer->SetEncryption(ZipEncryption::Aes256, RuntimeDef::UnzipOutterPw());
    outer->AddBytes(id + ".dat", std::string_view(reinterpret_cast<const char*>(innerBytes.data()), innerBytes.size()),
                    ZipCompression::Store);
    if (!outer->Close()) return {};
    ZipBytes outerBytes = outer->TakeBytes();
    return std::string(outerBytes.begin(), outerBytes.end());
}

inline std::vector<Colour> Palette(int n) {
    static const int base[][3] = {{231, 76, 60},  {52, 152, 219}, {46, 204, 113}, {241, 196, 15},
                                  {155, 89, 182}, {230, 126, 34}, {26, 188, 156}, {236, 240, 241},
                                  {52, 73, 94},   {255, 159, 243}};
    std::vector<Colour> out;
    for (int c = 0; c < n; ++c) {
        const int* b = base[c % 10];
        int shade = (c / 10) * 30;  // later rounds darker
        out.push_back({c + 1, std::max(0, b[0] - shade), std::max(0, b[1] - shade), std::max(0, b[2] - shade)});
    }
    return out;
}

// A w x h grid of cells separated by one-pixel lines, cell k of colour (k mod colours) + 1.
inline LevelPlan GridPlan(int w, int h, int cols, int rows, int colours) {
    LevelPlan plan;
    plan.width = w;
    plan.height = h;
    plan.colours = Palette(colours);
    int cw = (w - 1) / cols, ch = (h - 1) / rows;
    int k = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c, ++k)
            plan.zones.push_back({1 + c * cw, 1 + r * ch, (c + 1) * cw - 1, (r + 1) * ch - 1, (k % colours) + 1});
    return plan;
}

// A mosaic like the pictures of the catalogue: Voronoi cells around jittered seeds with two-pixel
// lines between them, and optional square zones cut in whole (no lines inside), e.g. a 1000 x 1000
// zone for a large fill. Every zone is 4-connected and holds its anchor.
struct Square {
    int x0, y0, side;  // mark-file rows
};
inline LabelledPicture MosaicPicture(int w, int h, int seedsPerRow, int colours, const std::vector<Square>& squares,
                                     unsigned seed = 7) {
    LabelledPicture pic;
    pic.width = w;
    pic.height = h;
    pic.colours = Palette(colours);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(0.15f, 0.85f);
    const float cell = float(w) / seedsPerRow;
    const int rows = int(std::ceil(h / cell));
    std::vector<std::pair<float, float>> seeds;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < seedsPerRow; ++c) seeds.push_back({(c + jitter(rng)) * cell, (r + jitter(rng)) * cell});
    // Nearest seed of every pixel, among the 3 x 3 grid cells around it.
    std::vector<std::int32_t> nearest(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int gc = std::min(seedsPerRow - 1, int(x / cell)), gr = std::min(rows - 1, int(y / cell));
            float best = 1e30f;
            int bi = 0;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    int rr = gr + dr, cc = gc + dc;
                    if (rr < 0 || cc < 0 || rr >= rows || cc >= seedsPerRow) continue;
                    int i = rr * seedsPerRow + cc;
                    float dx = seeds[std::size_t(i)].first - x, dy = seeds[std::size_t(i)].second - y;
                    float d = dx * dx + dy * dy;
                    if (d < best) best = d, bi = i;
                }
            nearest[std::size_t(y) * w + x] = bi;
        }
    auto inSquare = [&](int x, int y) {
        for (std::size_t s = 0; s < squares.size(); ++s)
            if (x >= squares[s].x0 && y >= squares[s].y0 && x < squares[s].x0 + squares[s].side &&
                y < squares[s].y0 + squares[s].side)
                return int(s);
        return -1;
    };
    auto onSquareEdge = [&](int x, int y) {
        for (const Square& s : squares) {
            bool in = x >= s.x0 - 2 && y >= s.y0 - 2 && x < s.x0 + s.side + 2 && y < s.y0 + s.side + 2;
            bool inner = x >= s.x0 && y >= s.y0 && x < s.x0 + s.side && y < s.y0 + s.side;
            if (in && !inner) return true;
        }
        return false;
    };
    // Labels: squares first, then the cells; a pixel whose right or lower neighbour belongs to
    // another cell is line art, two pixels wide.
    pic.label.assign(std::size_t(w) * h, 0);
    std::vector<std::int32_t> uidOfSeed(seeds.size(), 0);
    std::vector<std::int32_t> uidOfSquare(squares.size(), 0);
    for (std::size_t s = 0; s < squares.size(); ++s) {
        pic.zones.push_back({int(s % colours) + 1, squares[s].x0 + squares[s].side / 2, squares[s].y0 + squares[s].side / 2,
                             squares[s].side});
        uidOfSquare[s] = std::int32_t(pic.zones.size());
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = std::size_t(y) * w + x;
            if (int s = inSquare(x, y); s >= 0) {
                pic.label[i] = uidOfSquare[std::size_t(s)];
                continue;
            }
            if (onSquareEdge(x, y) || x == 0 || y == 0 || x == w - 1 || y == h - 1) continue;
            std::int32_t n = nearest[i];
            bool edge = false;
            for (auto [dx, dy] : {std::pair{1, 0}, {0, 1}, {-1, 0}, {0, -1}}) {
                int xx = x + dx, yy = y + dy;
                if (nearest[std::size_t(yy) * w + xx] != n && (dx > 0 || dy > 0 || (x + y) % 2 == 0)) edge = true;
            }
            if (edge) continue;
            std::int32_t& u = uidOfSeed[std::size_t(n)];
            if (u == 0) {
                pic.zones.push_back({int(n % colours) + 1, x, y, 0});
                u = std::int32_t(pic.zones.size());
            }
            pic.label[i] = u;
        }
    // Anchors: the labelled pixel nearest the seed; diameters from the area. A cell cut into
    // pieces keeps its largest piece (the others become line art).
    std::vector<long> area(pic.zones.size() + 1, 0);
    for (std::int32_t l : pic.label)
        if (l > 0) ++area[std::size_t(l)];
    for (std::size_t n = 0; n < seeds.size(); ++n) {
        std::int32_t u = uidOfSeed[n];
        if (u == 0) continue;
        int sx = std::clamp(int(seeds[n].first), 0, w - 1), sy = std::clamp(int(seeds[n].second), 0, h - 1);
        auto& z = pic.zones[std::size_t(u) - 1];
        if (pic.label[std::size_t(sy) * w + sx] == u) z.anchorX = sx, z.anchorY = sy;
        z.diameter = int(std::sqrt(double(area[std::size_t(u)])));
    }
    // Keep only the 4-connected piece of each cell that holds its anchor.
    std::vector<char> keep(pic.label.size(), 0);
    for (std::size_t k = 0; k < pic.zones.size(); ++k) {
        const auto& z = pic.zones[k];
        std::int32_t u = std::int32_t(k) + 1;
        std::vector<std::size_t> stack{std::size_t(z.anchorY) * w + z.anchorX};
        if (pic.label[stack[0]] != u) continue;
        keep[stack[0]] = 1;
        while (!stack.empty()) {
            std::size_t i = stack.back();
            stack.pop_back();
            int x = int(i % w), y = int(i / w);
            for (auto [dx, dy] : {std::pair{1, 0}, {0, 1}, {-1, 0}, {0, -1}}) {
                int xx = x + dx, yy = y + dy;
                if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                std::size_t j = std::size_t(yy) * w + xx;
                if (!keep[j] && pic.label[j] == u) {
                    keep[j] = 1;
                    stack.push_back(j);
                }
            }
        }
    }
    for (std::size_t i = 0; i < pic.label.size(); ++i)
        if (!keep[i]) pic.label[i] = 0;
    return pic;
}

}  // namespace PaintTest
