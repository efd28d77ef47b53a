#include "Cli.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "Compose.h"
#include "Level.h"
#include "Raster.h"
#include "Sheet.h"

namespace Quorvel::LevelBuilder {
namespace fs = std::filesystem;

Args::Args(const std::vector<std::string>& args, const std::vector<std::string>& flags) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 2 && a.rfind("--", 0) == 0) {
            std::string name = a.substr(2), value;
            auto eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            } else if (std::find(flags.begin(), flags.end(), name) == flags.end()) {
                if (i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
                value = args[++i];
            } else {
                value = "1";
            }
            values_[name] = value;
        } else if (a == "-o") {
            if (i + 1 >= args.size()) throw UsageError("option -o needs a value");
            values_["o"] = args[++i];
        } else {
            positional_.push_back(a);
        }
    }
}

std::string Args::Get(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

int Args::GetInt(const std::string& name, int fallback) const {
    auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    try {
        std::size_t used = 0;
        int v = std::stoi(it->second, &used);
        if (used == it->second.size()) return v;
    } catch (const std::exception&) {
    }
    throw UsageError("option --" + name + " needs a whole number, not \"" + it->second + "\"");
}

double Args::GetDouble(const std::string& name, double fallback) const {
    auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    try {
        std::size_t used = 0;
        double v = std::stod(it->second, &used);
        if (used == it->second.size()) return v;
    } catch (const std::exception&) {
    }
    throw UsageError("option --" + name + " needs a number, not \"" + it->second + "\"");
}

std::vector<std::string> Args::Unknown(const std::vector<std::string>& known) const {
    std::vector<std::string> out;
    for (auto& [k, v] : values_)
        if (std::find(known.begin(), known.end(), k) == known.end()) out.push_back(k == "o" ? "-o" : "--" + k);
    return out;
}

namespace {

const char* kUsage =
    "usage: quorvel-levelbuilder COMMAND ...\n"
    "\n"
    "  make IMAGE --id ID -o DIR [options]   PNG, JPEG or SVG to a level folder DIR/ID/\n"
    "      --size N          long side in pixels (2048)\n"
    "      --colors N        most palette colours (24)\n"
    "      --line W          width of the line art in pixels (size / 512)\n"
    "      --min-area N      smallest zone in pixels (derived from the size)\n"
    "      --min-diameter N  smallest label diameter in pixels (derived from the size)\n"
    "      --max-zones N     most zones (1500)\n"
    "      --photo / --drawing  treat the input as a photo (speckle filter) or a drawing\n"
    "      --quality Q       JPEG quality of the colour and grey pictures (90)\n"
    "\n"
    "Run a command with --help for its own options.\n";

void CheckOptions(const Args& a, const std::vector<std::string>& known) {
    auto unknown = a.Unknown(known);
    if (!unknown.empty()) throw UsageError("unknown option " + unknown.front());
}

MakeOptions ReadMakeOptions(const Args& a) {
    MakeOptions o;
    o.size = a.GetInt("size", 2048);
    if (o.size < 16 || o.size > 8192) throw UsageError("--size must be between 16 and 8192");
    o.quantize.maxColors = a.GetInt("colors", 24);
    if (o.quantize.maxColors < 1 || o.quantize.maxColors > 200) throw UsageError("--colors must be between 1 and 200");
    o.segment.lineWidth = a.GetDouble("line", std::max(2.0, o.size / 512.0));
    if (o.segment.lineWidth < 2 || o.segment.lineWidth > 64) throw UsageError("--line must be between 2 and 64");
    o.segment.minArea = a.GetInt("min-area", 0);
    o.segment.minDiameter = a.GetInt("min-diameter", 0);
    o.segment.maxZones = a.GetInt("max-zones", 1500);
    if (o.segment.maxZones < 1 || o.segment.maxZones > 5592) throw UsageError("--max-zones must be between 1 and 5592");
    if (a.Has("photo")) o.photo = 1;
    if (a.Has("drawing")) o.photo = 0;
    o.emojiDir = a.Get("emoji-dir", "");
    o.jpegQuality = a.GetInt("quality", 90);
    if (o.jpegQuality < 10 || o.jpegQuality > 100) throw UsageError("--quality must be between 10 and 100");
    return o;
}

const std::vector<std::string> kMakeOptions = {"id", "o", "size", "colors", "line", "min-area", "min-diameter",
                                               "max-zones", "photo", "drawing", "quality", "emoji-dir"};

int CmdMake(const Args& a) {
    CheckOptions(a, kMakeOptions);
    if (a.Positional().size() != 1) throw UsageError("make needs exactly one IMAGE");
    if (!a.Has("id")) throw UsageError("make needs --id ID");
    if (!a.Has("o")) throw UsageError("make needs -o DIR");
    const std::string id = a.Get("id");
    RequireValidId(id, "level id");
    MakeOptions o = ReadMakeOptions(a);
    auto t0 = std::chrono::steady_clock::now();
    LevelPictures level = MakeLevelFromFile(a.Positional()[0], id, o);
    LevelFiles files = EncodeLevel(level, o.jpegQuality);
    WriteLevelFolder(files, id, a.Get("o"));
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %d x %d, %d zones, %zu colours (%.0f ms)\n", id.c_str(), level.width, level.height,
                level.mark.ZoneCount(), level.mark.sketches.size(), ms);
    return 0;
}

// A level folder read back: the pictures and the mark data.
struct LevelFolder {
    std::string id;
    Image colour, grey, zone;
    GamePlay::PaintMarkData mark;
};

LevelFolder ReadLevelFolder(const fs::path& dir) {
    LevelFolder f;
    f.id = dir.filename().string();
    if (f.id.empty()) f.id = dir.parent_path().filename().string();
    RequireValidId(f.id, "level folder name");
    f.colour = DecodeImageBytes(ReadFileBytes(dir / ColourFileName(f.id)), ColourFileName(f.id));
    f.grey = DecodeImageBytes(ReadFileBytes(dir / GreyFileName(f.id)), GreyFileName(f.id));
    f.zone = DecodeImageBytes(ReadFileBytes(dir / ZoneFileName(f.id)), ZoneFileName(f.id));
    std::string err;
    auto mark = GamePlay::PaintMarkData::FromJson(ReadFileText(dir / MarkFileName(f.id)), &err);
    if (!mark) throw BuildError(MarkFileName(f.id) + " is not a mark file: " + err);
    f.mark = std::move(*mark);
    return f;
}

int CmdCompose(const Args& a) {
    CheckOptions(a, {"o", "emoji-dir"});
    if (a.Positional().size() != 1 || !a.Has("o")) throw UsageError("compose needs RECIPE.json and -o OUT.svg");
    Json::Json recipe;
    try {
        recipe = Json::Json::parse(ReadFileText(a.Positional()[0]));
    } catch (const Json::Json::exception& e) {
        throw BuildError(a.Positional()[0] + " is not a JSON recipe: " + e.what());
    }
    WriteFileAtomic(a.Get("o"), ComposeSvg(recipe, {a.Get("emoji-dir", "")}));
    return 0;
}

int CmdPreview(const Args& a) {
    CheckOptions(a, {"o", "side"});
    if (a.Positional().size() != 1 || !a.Has("o")) throw UsageError("preview needs LEVEL_DIR and -o OUT.png");
    LevelFolder f = ReadLevelFolder(a.Positional()[0]);
    int side = a.GetInt("side", 1024);
    TextPainter text;
    Image numbered = NumberedPreview(f.grey, f.mark, side, text);
    Image colour = ResizeLongSide(f.colour, side);
    Image out(numbered.width + colour.width, std::max(numbered.height, colour.height));
    for (int y = 0; y < numbered.height; ++y)
        std::copy(numbered.At(0, y), numbered.At(0, y) + numbered.width * 4, out.At(0, y));
    for (int y = 0; y < colour.height; ++y)
        std::copy(colour.At(0, y), colour.At(0, y) + colour.width * 4, out.At(numbered.width, y));
    WriteFileAtomic(a.Get("o"), EncodePng(out));
    return 0;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string cmd = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        if (cmd == "make") return CmdMake(Args(rest, {"photo", "drawing"}));
        if (cmd == "compose") return CmdCompose(Args(rest, {}));
        if (cmd == "preview") return CmdPreview(Args(rest, {}));
        throw UsageError("unknown command \"" + cmd + "\"");
    } catch (const UsageError& e) {
        std::fprintf(stderr, "quorvel-levelbuilder %s: %s\n\n%s", cmd.c_str(), e.what(), kUsage);
        return 2;
    } catch (const BuildError& e) {
        std::fprintf(stderr, "quorvel-levelbuilder %s: %s\n", cmd.c_str(), e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvel-levelbuilder %s: %s\n", cmd.c_str(), e.what());
        return 1;
    }
}

}  // namespace Quorvel::LevelBuilder
