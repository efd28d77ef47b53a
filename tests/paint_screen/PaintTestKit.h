#pragma once
// Helpers of the paint screen tests: a temporary directory, a system whose screen, memory and
// network the test chooses, real zip archives, and small real level packages made from a plan of
// zones (colour, grey and zone pictures, mark file, inner and outer password-protected zips).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "content/Zip.h"
#include "engine/Log.h"
#include "engine/services/Image.h"
#include "engine/services/Services.h"
#include "frame/RuntimeDef.h"
#include "paint/model/PaintMarkData.h"
#include "paint/model/PngUtility.h"

namespace PaintTest {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("quorvel-paint-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Files directly in a directory (not in its sub-directories).
inline int CountFiles(const fs::path& dir) {
    std::error_code ec;
    int n = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) ++n;
    return n;
}

// A device the test describes: screen, memory, network; data directory in the temp dir.
class FakeSystem : public Quorvel::Engine::DesktopSystemInfo {
public:
    explicit FakeSystem(std::string dataDir) : DesktopSystemInfo(std::move(dataDir)) {}
    Quorvel::Engine::ScreenInfo Screen() const override { return screen; }
    int SystemRamMB() const override { return ramMB; }
    bool IsNetworkReachable() const override { return online; }
    Quorvel::Engine::ScreenInfo screen{1080, 1920, 420, true};
    int ramMB = 8192;
    bool online = true;
};

// The desktop services over dir/data and dir/assets, with the fake system; uninstalled at the end.
class InstalledServices {
public:
    explicit InstalledServices(const TempDir& dir) {
        fs::create_directories(dir.Path() / "assets");
        fs::create_directories(dir.Path() / "data");
        Quorvel::Engine::ServicesConfig cfg;
        cfg.dataDirectory = (dir.Path() / "data").string();
        cfg.assetsDirectory = (dir.Path() / "assets").string();
        auto s = Quorvel::Engine::Services::CreateDesktop(cfg);
        system = std::make_shared<FakeSystem>(cfg.dataDirectory);
        s->system = system;
        Quorvel::Engine::Services::Install(std::move(s));
    }
    ~InstalledServices() { Quorvel::Engine::Services::Uninstall(); }
    std::shared_ptr<FakeSystem> system;
};

// ---------------------------------------------------------------- level packages

struct PlannedZone {
    int x0, y0, x1, y1;  // inclusive pixel rectangle, rows from the TOP (mark-file order)
    int sketchId;
    int diameter = -1;   // -1: the smaller side
};

struct LevelPlan {
    int width = 64, height = 64;
    struct Colour {
        int id, r, g, b;
    };
    std::vector<Colour> colours;
    std::vector<PlannedZone> zones;  // uid = index + 1; pixels outside every zone are line art
};

struct BuiltLevel {
    std::string id;
    int width = 0, height = 0;
    Quorvel::GamePlay::PaintMarkData mark;
    std::string colourPng, greyPng, zonePng, markJson;
};

inline Quorvel::Engine::Image BlankImage(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Quorvel::Engine::Image img;
    img.width = w;
    img.height = h;
    img.layout = Quorvel::Engine::PixelLayout::RGBA;
    img.pixels.resize(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = r;
        img.pixels[i + 1] = g;
        img.pixels[i + 2] = b;
        img.pixels[i + 3] = 255;
    }
    return img;
}

// The zone image's colour code as 0xRRGGBB: v = R + 256 G + 65536 B.
inline std::uint32_t CodeToRgb(std::uint32_t v) { return ((v & 255) << 16) | (v & 0xFF00) | ((v >> 16) & 255); }

inline void Put(Quorvel::Engine::Image& img, int x, int y, std::uint32_t rgb) {
    std::uint8_t* p = img.At(x, y);
    p[0] = (rgb >> 16) & 255;
    p[1] = (rgb >> 8) & 255;
    p[2] = rgb & 255;
    p[3] = 255;
}

// Pictures and mark file of a plan. Zone pixels carry ZoneCode(uid, colour index) in the zone
// image, a light grey in the grey picture and the colour in the colour picture; the rest is ink.
inline BuiltLevel BuildLevel(const std::string& id, const LevelPlan& plan) {
    using Quorvel::Utility::PngUtility;
    BuiltLevel out;
    out.id = id;
    out.width = plan.width;
    out.height = plan.height;
    auto colour = BlankImage(plan.width, plan.height, 58, 60, 70);
    auto grey = BlankImage(plan.width, plan.height, 58, 60, 70);
    auto zone = BlankImage(plan.width, plan.height, 0, 0, 0);
    std::map<int, const LevelPlan::Colour*> byId;
    for (const auto& c : plan.colours) byId[c.id] = &c;
    for (const auto& c : plan.colours) {
        Quorvel::GamePlay::PaintSketch s;
        s.id = c.id;
        s.r = c.r;
        s.g = c.g;
        s.b = c.b;
        out.mark.sketches.push_back(s);
    }
    for (std::size_t i = 0; i < plan.zones.size(); ++i) {
        const PlannedZone& z = plan.zones[i];
        const int uid = int(i) + 1;
        const auto* c = byId.at(z.sketchId);
        int colourIndex = int(std::distance(plan.colours.data(), c));
        std::uint32_t code = PngUtility::ZoneCode(uid, colourIndex);
        std::uint8_t g = std::uint8_t(232 + (uid * 7) % 20);
        for (int y = z.y0; y <= z.y1; ++y)
            for (int x = z.x0; x <= z.x1; ++x) {
                Put(zone, x, y, CodeToRgb(code));
                Put(grey, x, y, (std::uint32_t(g) << 16) | (std::uint32_t(g) << 8) | g);
                Put(colour, x, y, (std::uint32_t(c->r) << 16) | (std::uint32_t(c->g) << 8) | std::uint32_t(c->b));
            }
        Quorvel::GamePlay::PaintZone pz;
        pz.centerX = (z.x0 + z.x1) / 2;
        pz.centerY = (z.y0 + z.y1) / 2;
        pz.diameter = z.diameter >= 0 ? z.diameter : std::min(z.x1 - z.x0, z.y1 - z.y0) + 1;
        pz.sketchId = z.sketchId;
        pz.uid = uid;
        out.mark.zones.push_back(pz);
        for (auto& s : out.mark.sketches)
            if (s.id == z.sketchId) s.zones.push_back(uid);
    }
    out.markJson = out.mark.ToJson();
    auto enc = [](const Quorvel::Engine::Image& img) {
        auto bytes = Quorvel::Engine::EncodePng(img);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    };
    out.colourPng = enc(colour);
    out.greyPng = enc(grey);
    out.zonePng = enc(zone);
    return out;
}

// The level package: an outer zip (outer password) holding <id>.dat, an inner zip (inner password)
// holding <id>/<id>_color.jpg, _zone.jpg, _grey.jpg and _mark.json.
inline std::string PackageBytes(const BuiltLevel& level) {
    using namespace Quorvel::Utility;
    std::string err;
    auto inner = ZipWriter::CreateInMemory(&err);
    inner->SetEncryption(ZipEncryption::Aes256, RuntimeDef::UnzipInnerPw());
    const std::string& id = level.id;
    inner->AddBytes(id + "/" + id + "_color.jpg", level.colourPng, ZipCompression::Store);
    inner->AddBytes(id + "/" + id + "_zone.jpg", level.zonePng, ZipCompression::Store);
    inner->AddBytes(id + "/" + id + "_grey.jpg", level.greyPng, ZipCompression::Store);
    inner->AddBytes(id + "/" + id + "_mark.json", level.markJson);
    EXPECT_TRUE(inner->Close()) << inner->Error();
    ZipBytes innerBytes = inner->TakeBytes();
    auto outer = ZipWriter::CreateInMemory(&err);
    outer->SetEncryption(ZipEncryption::Aes256, RuntimeDef::UnzipOutterPw());
    outer->AddBytes(id + ".dat", std::string_view(reinterpret_cast<const char*>(innerBytes.data()), innerBytes.size()),
                    ZipCompression::Store);
    EXPECT_TRUE(outer->Close()) << outer->Error();
    ZipBytes outerBytes = outer->TakeBytes();
    return std::string(outerBytes.begin(), outerBytes.end());
}

// A w x h grid of cells separated by one-pixel lines, cell k of colour (k mod colours) + 1.
inline LevelPlan GridPlan(int w, int h, int cols, int rows, int colours) {
    LevelPlan plan;
    plan.width = w;
    plan.height = h;
    static const int palette[][3] = {{231, 76, 60},  {52, 152, 219}, {46, 204, 113}, {241, 196, 15},
                                     {155, 89, 182}, {230, 126, 34}, {26, 188, 156}, {236, 240, 241},
                                     {52, 73, 94},   {255, 159, 243}};
    for (int c = 0; c < colours; ++c)
        plan.colours.push_back({c + 1, palette[c % 10][0], palette[c % 10][1], palette[c % 10][2]});
    int cw = (w - 1) / cols, ch = (h - 1) / rows;
    int k = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c, ++k)
            plan.zones.push_back({1 + c * cw, 1 + r * ch, (c + 1) * cw - 1, (r + 1) * ch - 1, (k % colours) + 1});
    return plan;
}

// Captures log lines while alive.
class LogCapture {
public:
    LogCapture() {
        Quorvel::Engine::SetLogSink([this](Quorvel::Engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { Quorvel::Engine::SetLogSink({}); }
    bool Contains(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

}  // namespace PaintTest
