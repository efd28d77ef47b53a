/*
 * Runs the level builder's command line. RunCommandLine picks the command from the first argument,
 * parses the rest into Args with that command's list of valueless flags, and calls its Cmd
 * function. Each of these first rejects unknown options, then checks what it requires, reads its
 * inputs, calls the pipeline and returns an exit code. Errors travel as exceptions: UsageError for
 * a wrong command line, BuildError for a bad input or result, and RunCommandLine turns them into a
 * message on stderr and the code 2 or 1.
 */
#include "Cli.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "pipeline/Build.h"
#include "pipeline/Catalogue.h"
#include "pipeline/Compose.h"
#include "pipeline/Fidelity.h"
#include "pipeline/PhotoSheet.h"
#include "pipeline/Package.h"
#include "pipeline/Site.h"
#include "pipeline/Level.h"
#include "pipeline/Raster.h"
#include "pipeline/Sheet.h"

namespace Quorvel::LevelBuilder {
namespace fs = std::filesystem;

// Splits arguments into named values and positionals. With "pkware" as a flag, "--size 512
// --pkware x.png" gives size = 512, pkware = 1 and the positional x.png. An option given twice
// keeps its last value.
Args::Args(const std::vector<std::string>& args, const std::vector<std::string>& flags) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A bare "--" is too short to be an option and ends up among the positionals.
        if (a.size() > 2 && a.rfind("--", 0) == 0) {
            std::string name = a.substr(2), value;
            auto eq = name.find('=');
            if (eq != std::string::npos) {
                // The value is cut out first, because the next line shortens name. Only the first
                // '=' splits, so "--against=a=b.png" has the value "a=b.png".
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            } else if (std::find(flags.begin(), flags.end(), name) == flags.end()) {
                if (i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
                // Advancing i here keeps the value from being read again as an argument. It is
                // taken as it stands, even if it begins with dashes.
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

// The fallback is only for an option that was not given; a given value must be a whole number or
// the command line is wrong.
int Args::GetInt(const std::string& name, int fallback) const {
    auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    try {
        std::size_t used = 0;
        int v = std::stoi(it->second, &used);
        // stoi stops at the first character it cannot use: "12px" gives 12 with used = 2 of 4
        // characters, so it falls through to the error. Text without digits and numbers out of
        // range throw, are swallowed below and reach the same error.
        if (used == it->second.size()) return v;
    } catch (const std::exception&) {
    }
    throw UsageError("option --" + name + " needs a whole number, not \"" + it->second + "\"");
}

// Works like GetInt, with fractions and exponents allowed: "1e3" passes, "0.5x" does not.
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

// Returns the names as the user typed them, for the error message: the value of -o is stored under
// the plain key "o" and gets its single dash back.
std::vector<std::string> Args::Unknown(const std::vector<std::string>& known) const {
    std::vector<std::string> out;
    for (auto& [k, v] : values_)
        if (std::find(known.begin(), known.end(), k) == known.end()) out.push_back(k == "o" ? "-o" : "--" + k);
    return out;
}

namespace {

// The defaults named in this text are written by hand. A change to those in ReadMakeOptions or
// CmdThumb must be repeated here.
const char* kUsage =
    "usage: quorvel-levelbuilder COMMAND ...\n"
    "\n"
    "  make IMAGE --id ID -o DIR [options]   PNG, JPEG, SVG or a picture recipe (JSON) to the level\n"
    "                                        folder DIR/ID/ and the package DIR/ID.pdf\n"
    "      --size N          long side in pixels (2048)\n"
    "      --colors N        most palette colours (24)\n"
    "      --line W          width of the line art in pixels (size / 512)\n"
    "      --min-area N      smallest zone in pixels (derived from the size)\n"
    "      --min-diameter N  smallest label diameter in pixels (derived from the size)\n"
    "      --max-zones N     most zones (1500)\n"
    "      --photo / --drawing  treat the input as a photo (speckle filter) or a drawing\n"
    "      --photo-style S   clean (edge-preserving smoothing, perceptual merging) or basic (clean)\n"
    "      --quality Q       JPEG quality of the colour and grey pictures (90)\n"
    "      --emoji-dir DIR   where JSON picture recipes find their emoji\n"
    "      --art-dir DIR     where they find the other art sets (fluent/, noto/, openmoji/, openclipart/)\n"
    "      --no-pack         write only the level folder, not DIR/ID.pdf\n"
    "      --pkware          traditional PKWARE encryption instead of AES-256\n"
    "  pack LEVEL_DIR -o PACKAGE.pdf [--pkware]   the two password layers around a level folder\n"
    "  thumb LEVEL_DIR|PACKAGE -o THUMB.jpg [--side 400] [--style washed|shaded|grey|colour]\n"
    "                                        the catalogue thumbnail\n"
    "  validate PACKAGE|DIR ...   opens packages as the game does and checks every invariant\n"
    "      --against PHOTO   (one package) also reports the colour picture's mean Oklab difference\n"
    "                        to the photo it was made from and the figures of its zones\n"
    "      --manifest FILE   measure the art of the pictures its lists name (the colour share not\n"
    "                        for Mosaics and Mandalas); without it, of every package\n"
    "      --art             a missed art measure is a problem (otherwise it is reported)\n"
    "  catalogue MANIFEST -o DIR  the documents cc, tc, pc, gc, one per list, and latest\n"
    "  bundle DIR ... -o OUT.bundle          an asset archive of every file in the folders\n"
    "  bundle --strings UI_DIR CATALOGUE_DIR -o b.bundle   one string table per language\n"
    "  site --documents DIR --levels DIR -o DIR   the endpoint tree (i/gc, i/lc, pdf/)\n"
    "  sound RECIPE.json -o OUT.wav          a synthesised sound effect\n"
    "  compose RECIPE.json -o OUT.svg --emoji-dir DIR   the drawing of a picture recipe\n"
    "  preview LEVEL_DIR -o OUT.png [--side N] [--crop X,Y,SIZE]   grey with its numbers, and colour\n"
    "  photos LIST.json --dir DIR --work DIR -o SHEET.png [--table FILE.md] [--size N] [--jobs N]\n"
    "                                        each photo of the list made by the basic and the clean\n"
    "                                        photo path, checked, and shown side by side; prints a table\n"
    "  build --assets DIR --emoji-dir DIR [--art-dir DIR] --out DIR --work DIR [--jobs N] [--quiet]\n"
    "                                        the whole catalogue: levels, archives, site, contact sheet\n"
    "\n"
    "Exit codes: 0 done, 1 a problem with the input or the result, 2 a wrong command line.\n"
    "Package passwords are the game's settings: QUORVEL_UNZIP_OUTTER_PW and QUORVEL_UNZIP_INNER_PW\n"
    "override the built-in defaults.\n";

// Called first in each command, so a mistyped option stops it before any work is done or any file
// written. Only the first unknown option is named.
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
    // The default grows with the picture: 2048 gives 4 pixels and 8192 gives 16. For 512 the
    // quotient is 1, which max raises to 2, the smallest width the next check accepts.
    o.segment.lineWidth = a.GetDouble("line", std::max(2.0, o.size / 512.0));
    if (o.segment.lineWidth < 2 || o.segment.lineWidth > 64) throw UsageError("--line must be between 2 and 64");
    // 0 stands for "not given" here and for the diameter; such a limit is derived from the picture
    // size.
    o.segment.minArea = a.GetInt("min-area", 0);
    o.segment.minDiameter = a.GetInt("min-diameter", 0);
    o.segment.maxZones = a.GetInt("max-zones", 1500);
    if (o.segment.maxZones < 1 || o.segment.maxZones > 5592) throw UsageError("--max-zones must be between 1 and 5592");
    // Without either option the field keeps its initial value. If both are given, the drawing wins
    // because it is set last.
    if (a.Has("photo")) o.photo = 1;
    if (a.Has("drawing")) o.photo = 0;
    const std::string style = a.Get("photo-style", "clean");
    // "clean" sets nothing and relies on the initial value in MakeOptions; any other word is
    // refused.
    if (style == "basic") o.photoStyle = PhotoStyle::Basic;
    else if (style != "clean") throw UsageError("--photo-style must be clean or basic");
    o.emojiDir = a.Get("emoji-dir", "");
    o.artDir = a.Get("art-dir", "");
    o.jpegQuality = a.GetInt("quality", 90);
    if (o.jpegQuality < 10 || o.jpegQuality > 100) throw UsageError("--quality must be between 10 and 100");
    return o;
}

// Must name every option that CmdMake and ReadMakeOptions read, since CheckOptions refuses the
// rest. An option without a value must also stand in the flag list in RunCommandLine.
const std::vector<std::string> kMakeOptions = {"id", "o", "size", "colors", "line", "min-area", "min-diameter",
                                               "max-zones", "photo", "photo-style", "drawing", "quality", "emoji-dir", "art-dir", "no-pack", "pkware"};

// Makes the level in memory, encodes it, and only then writes. The level folder is written in both
// cases; --no-pack leaves out just the package.
int CmdMake(const Args& a) {
    CheckOptions(a, kMakeOptions);
    if (a.Positional().size() != 1) throw UsageError("make needs exactly one IMAGE");
    if (!a.Has("id")) throw UsageError("make needs --id ID");
    if (!a.Has("o")) throw UsageError("make needs -o DIR");
    const std::string id = a.Get("id");
    // The id becomes a folder and file name below, so it is checked before the slow work starts.
    RequireValidId(id, "level id");
    MakeOptions o = ReadMakeOptions(a);
    auto t0 = std::chrono::steady_clock::now();
    LevelPictures level = MakeLevelFromFile(a.Positional()[0], id, o);
    LevelFiles files = EncodeLevel(level, o.jpegQuality);
    if (!a.Has("no-pack")) {
        PackOptions po;
        po.pkware = a.Has("pkware");
        // Packing comes before the first write, so if it throws, neither the folder nor the
        // package has been touched.
        auto package = PackLevel(files, id, po);
        WriteLevelFolder(files, id, a.Get("o"));
        WriteFileAtomic(fs::path(a.Get("o")) / (id + ".pdf"), package);
    } else {
        WriteLevelFolder(files, id, a.Get("o"));
    }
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

// The folder's name is the level id, and the names of the four files are derived from it. A folder
// that was renamed without its files therefore cannot be read.
LevelFolder ReadLevelFolder(const fs::path& dir) {
    LevelFolder f;
    f.id = dir.filename().string();
    // A path with a trailing slash has an empty last part: for "out/v01920/" the parent path is
    // "out/v01920", whose last part is the id.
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


int CmdPack(const Args& a) {
    CheckOptions(a, {"o", "pkware"});
    if (a.Positional().size() != 1 || !a.Has("o")) throw UsageError("pack needs LEVEL_DIR and -o PACKAGE.pdf");
    std::string id;
    LevelFiles files = ReadLevelFiles(a.Positional()[0], id);
    // Only a sound level is packed.
    OpenedLevel o = OpenLevel(files, id);
    auto problems = ValidateLevel(o.images, o.mark);
    if (!problems.empty()) {
        for (auto& p : problems) std::fprintf(stderr, "%s: %s\n", id.c_str(), p.c_str());
        // Every problem is already on stderr at this point. Throwing here gives exit code 1 and
        // leaves an existing package as it was.
        throw BuildError("the level has " + std::to_string(problems.size()) + " problem(s); nothing was packed");
    }
    PackOptions po;
    po.pkware = a.Has("pkware");
    WriteFileAtomic(a.Get("o"), PackLevel(files, id, po));
    return 0;
}

// A level folder or a package, opened.
OpenedLevel OpenAny(const fs::path& p, std::string& id) {
    std::error_code ec;
    // With an error code, is_directory returns false instead of throwing for a path that does not
    // exist, so such a path is treated as a package below.
    if (fs::is_directory(p, ec)) return OpenLevel(ReadLevelFiles(p, id), id);
    // A package's id is its file name without the extension, so a renamed package is opened under
    // its new name.
    id = p.stem().string();
    RequireValidId(id, "package name");
    return OpenLevel(UnpackLevel(p, id, {}), id);
}

int CmdThumb(const Args& a) {
    CheckOptions(a, {"o", "side", "style"});
    if (a.Positional().size() != 1 || !a.Has("o")) throw UsageError("thumb needs LEVEL_DIR or PACKAGE and -o THUMB.jpg");
    int side = a.GetInt("side", 400);
    if (side < 16 || side > 2048) throw UsageError("--side must be between 16 and 2048");
    std::string id;
    OpenedLevel o = OpenAny(a.Positional()[0], id);
    const std::string style = a.Get("style", "washed");
    // Washed is set in advance, so the chain below only has to tell it apart from an unknown word,
    // which is refused.
    ThumbStyle ts = ThumbStyle::Washed;
    if (style == "grey") ts = ThumbStyle::Grey;
    else if (style == "colour" || style == "color") ts = ThumbStyle::Colour;
    else if (style == "shaded") ts = ThumbStyle::Shaded;
    else if (style != "washed") throw UsageError("--style must be washed, shaded, grey or colour");
    Image t = MakeThumbnail(o.images.grey, o.images.colour, side, ts);
    WriteFileAtomic(a.Get("o"), EncodeJpeg(t, 88));
    return 0;
}

// Collects the packages, checks them on several threads, then prints the report from one thread.
// The exit code is 1 if at least one package has problems; missed art measures count only with
// --art.
int CmdValidate(const Args& a) {
    CheckOptions(a, {"quiet", "against", "manifest", "art"});
    if (a.Positional().empty()) throw UsageError("validate needs at least one PACKAGE or folder of packages");
    if (a.Has("against") && (a.Positional().size() != 1 || fs::is_directory(a.Positional()[0])))
        throw UsageError("validate --against PHOTO takes exactly one PACKAGE");
    std::vector<fs::path> packages;
    for (const auto& p : a.Positional()) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            // Folders are searched to any depth for .pdf files, while a file named directly is
            // taken whatever its extension.
            for (const auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file() && e.path().extension() == ".pdf") packages.push_back(e.path());
        } else {
            packages.push_back(p);
        }
    }
    // Directory order is unspecified, so sorting keeps the report the same from run to run.
    std::sort(packages.begin(), packages.end());
    if (packages.empty()) throw BuildError("no package (*.pdf) found");
    std::optional<Manifest> manifest;
    std::set<std::string> listed;
    if (a.Has("manifest")) {
        manifest = ReadManifest(a.Get("manifest"));
        listed = ListedLevels(*manifest);
    }
    // There is one slot per package, and a thread writes only to the slot whose index it claimed.
    // This needs no lock as long as neither vector is resized while the threads run.
    std::vector<std::vector<std::string>> found(packages.size());
    std::vector<std::vector<std::string>> missed(packages.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    // No more threads than packages, and at least one, since hardware_concurrency may return 0.
    // With 8 cores and 3 packages this gives 3.
    const unsigned jobs = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), static_cast<unsigned>(packages.size())));
    std::atomic<std::size_t> done{0};
    std::mutex progress;
    for (unsigned t = 0; t < jobs; ++t)
        threads.emplace_back([&] {
            // next++ hands each index to exactly one thread. With 3 packages and 2 threads, 0, 1
            // and 2 are claimed once, and the values 3 and 4 end the loops.
            for (std::size_t i = next++; i < packages.size(); i = next++) {
                ArtMeasures measures;
                found[i] = ValidatePackage(packages[i], {}, &measures);
                const std::string id = packages[i].stem().string();
                // A picture the lists dropped stays on the endpoint for the players who started it.
                if (found[i].empty() && (!manifest || listed.count(id)))
                    for (auto& m : CheckArt(measures, !manifest || !FewColoursByDesign(*manifest, id)))
                        missed[i].push_back(packages[i].string() + ": art: " + m);
                std::size_t k = ++done;
                // Progress on stderr for long runs; the report itself goes to stdout.
                if (!a.Has("quiet") && packages.size() >= 20 && (k % 25 == 0 || k == packages.size())) {
                    std::lock_guard<std::mutex> lock(progress);
                    std::fprintf(stderr, "[validate] %zu/%zu\n", k, packages.size());
                }
            }
        });
    // The slots may be read only after all threads have ended.
    for (auto& t : threads) t.join();
    std::size_t bad = 0, problems = 0, artMissed = 0;
    const bool artProblems = a.Has("art");
    for (std::size_t i = 0; i < packages.size(); ++i) {
        for (const auto& line : found[i]) std::printf("%s\n", line.c_str());
        for (const auto& line : missed[i]) std::printf("%s\n", line.c_str());
        artMissed += missed[i].empty() ? 0 : 1;
        // Merged after both loops have printed, so a missed measure appears once in the report yet
        // counts as a problem in the totals and the exit code.
        if (artProblems) found[i].insert(found[i].end(), missed[i].begin(), missed[i].end());
        problems += found[i].size();
        bad += found[i].empty() ? 0 : 1;
    }
    if (a.Has("against")) {
        // The figures are read even from a package with problems: they help to see why.
        std::string id;
        OpenedLevel o = OpenAny(packages.front(), id);
        LoadOptions lo;
        // The photo is loaded with the long side of the level's picture, so the two are compared
        // at the same scale.
        lo.longSide = std::max(o.images.colour.width, o.images.colour.height);
        const Image photo = LoadImageFile(a.Get("against"), lo);
        std::printf("%s: %s\n", packages.front().string().c_str(),
                    DescribeDifference(ComparePhoto(o.images.colour, o.images.zone, photo)).c_str());
        const int minArea = DefaultMinArea(o.images.zone.width, o.images.zone.height);
        std::printf("%s: %s\n", packages.front().string().c_str(), DescribeFigures(MeasureZones(o.images, o.mark, minArea)).c_str());
    }
    std::printf("%zu package(s) checked, %zu with problems, %zu problem(s); %zu miss an art measure%s\n", packages.size(), bad,
                problems, artMissed, artProblems || artMissed == 0 ? "" : " (--art makes them problems)");
    return bad == 0 ? 0 : 1;
}

int CmdCatalogue(const Args& a) {
    CheckOptions(a, {"o"});
    if (a.Positional().size() != 1 || !a.Has("o")) throw UsageError("catalogue needs MANIFEST and -o DIR");
    // A manifest with problems throws here, before the first document is written.
    Manifest m = ReadManifest(a.Positional()[0]);
    Documents d = MakeDocuments(m);
    WriteDocuments(d, a.Get("o"));
    std::printf("%zu documents: %zu categories, %zu banners, %zu promotions, %zu lists\n", d.texts.size(), m.categories.size(),
                m.banners.size(), m.promotions.size(), m.lists.size());
    return 0;
}

int CmdBundle(const Args& a) {
    CheckOptions(a, {"o", "strings"});
    if (!a.Has("o")) throw UsageError("bundle needs -o OUT.bundle");
    std::vector<std::uint8_t> bytes;
    if (a.Has("strings")) {
        // --strings takes the UI folder; the catalogue folder follows as the one positional.
        if (a.Positional().size() != 1) throw UsageError("bundle --strings UI_DIR CATALOGUE_DIR -o OUT.bundle");
        bytes = BundleStringTables(a.Get("strings"), a.Positional()[0]);
    } else {
        if (a.Positional().empty()) throw UsageError("bundle needs at least one folder");
        std::vector<fs::path> dirs(a.Positional().begin(), a.Positional().end());
        bytes = BundleDirectories(dirs);
    }
    WriteFileAtomic(a.Get("o"), bytes);
    return 0;
}

// Gathers documents and packages from two folders and hands them over as one site. Subfolders are
// not searched in either of them.
int CmdSite(const Args& a) {
    CheckOptions(a, {"o", "documents", "levels"});
    if (!a.Has("o") || !a.Has("documents") || !a.Has("levels")) throw UsageError("site needs --documents DIR --levels DIR -o DIR");
    Documents docs;
    SiteInput in;
    for (const auto& e : fs::directory_iterator(a.Get("documents"))) {
        // Hidden files are passed over; any other file must have a valid id as its whole name, so
        // a stray "notes.txt" stops the command.
        if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
        std::string name = e.path().filename().string();
        RequireValidId(name, "document name");
        docs.texts[name] = ReadFileText(e.path());
        // Whatever is not one of the four fixed documents counts as a list.
        if (name != "cc" && name != "tc" && name != "pc" && name != "gc") in.listIds.push_back(name);
    }
    if (!docs.texts.count("gc")) throw BuildError(a.Get("documents") + " holds no game configuration \"gc\"");
    std::sort(in.listIds.begin(), in.listIds.end());
    for (const auto& e : fs::directory_iterator(a.Get("levels"))) {
        if (!e.is_regular_file() || e.path().extension() != ".pdf") continue;
        std::string id = e.path().stem().string();
        RequireValidId(id, "package name");
        // A package needs its thumbnail beside it under the same id: v01920.pdf goes with
        // v01920.jpg.
        fs::path thumb = e.path().parent_path() / (id + ".jpg");
        if (!fs::is_regular_file(thumb)) throw BuildError("package " + id + " has no thumbnail " + thumb.string());
        in.levels.push_back({id, e.path(), thumb});
    }
    std::sort(in.levels.begin(), in.levels.end(), [](auto& x, auto& y) { return x.id < y.id; });
    // This is a pointer to the local docs, which must therefore outlive the call to WriteSite.
    in.documents = &docs;
    WriteSite(in, a.Get("o"));
    std::printf("site: %zu lists, %zu levels\n", in.listIds.size(), in.levels.size());
    return 0;
}

int CmdSound(const Args& a) {
    CheckOptions(a, {"o"});
    if (a.Positional().size() != 1 || !a.Has("o")) throw UsageError("sound needs RECIPE.json and -o OUT.wav");
    MakeSoundFile(a.Positional()[0], a.Get("o"));
    return 0;
}

// Only copies the options over; the exit code is 0 unless BuildCatalogue throws.
int CmdBuild(const Args& a) {
    CheckOptions(a, {"assets", "emoji-dir", "art-dir", "out", "work", "jobs", "quiet"});
    if (!a.Has("assets") || !a.Has("emoji-dir") || !a.Has("out") || !a.Has("work"))
        throw UsageError("build needs --assets DIR --emoji-dir DIR --out DIR --work DIR");
    BuildOptions o;
    o.assets = a.Get("assets");
    o.emojiDir = a.Get("emoji-dir");
    o.artDir = a.Get("art-dir", "");
    o.out = a.Get("out");
    o.work = a.Get("work");
    o.jobs = a.GetInt("jobs", 0);
    o.quiet = a.Has("quiet");
    BuildCatalogue(o);
    return 0;
}

int CmdPhotos(const Args& a) {
    CheckOptions(a, {"o", "dir", "work", "size", "jobs", "table"});
    if (a.Positional().size() != 1 || !a.Has("dir") || !a.Has("work") || !a.Has("o"))
        throw UsageError("photos needs LIST.json, --dir DIR, --work DIR and -o SHEET.png");
    PhotoSheetOptions o;
    o.list = a.Positional()[0];
    o.photoDir = a.Get("dir");
    o.work = a.Get("work");
    o.sheet = a.Get("o");
    o.size = a.GetInt("size", 2048);
    if (o.size < 256 || o.size > 8192) throw UsageError("--size must be between 256 and 8192");
    o.jobs = a.GetInt("jobs", 0);
    auto results = ComparePhotoPaths(o);
    const std::string table = PhotoTable(results);
    // The table is printed, and saved if asked for, before the problems are counted, so it is
    // there even when the command returns 1.
    std::fputs(table.c_str(), stdout);
    if (a.Has("table")) WriteFileAtomic(a.Get("table"), table);
    std::size_t problems = 0;
    for (const auto& r : results)
        for (const auto& run : r.runs)
            if (run.style == "clean") problems += run.problems.size();
    return problems == 0 ? 0 : 1;
}

int CmdCompose(const Args& a) {
    CheckOptions(a, {"o", "emoji-dir", "art-dir"});
    if (a.Positional().size() != 1 || !a.Has("o")) throw UsageError("compose needs RECIPE.json and -o OUT.svg");
    Json::Json recipe;
    try {
        recipe = Json::Json::parse(ReadFileText(a.Positional()[0]));
    } catch (const Json::Json::exception& e) {
        throw BuildError(a.Positional()[0] + " is not a JSON recipe: " + e.what());
    }
    WriteFileAtomic(a.Get("o"), ComposeSvg(recipe, {a.Get("emoji-dir", ""), a.Get("art-dir", "")}));
    return 0;
}

// Draws the numbered grey picture on the left and the colour picture on the right of one PNG. A
// crop is applied to the loaded level first, so the drawing code below is the same with and
// without it.
int CmdPreview(const Args& a) {
    CheckOptions(a, {"o", "side", "crop"});
    if (a.Positional().size() != 1 || !a.Has("o")) throw UsageError("preview needs LEVEL_DIR and -o OUT.png");
    LevelFolder f = ReadLevelFolder(a.Positional()[0]);
    int side = a.GetInt("side", 1024);
    if (a.Has("crop")) {
        // --crop X,Y,SIZE: a square of the picture around a spot, to look at small zones closely.
        int cx = 0, cy = 0, cs = 0;
        // All three numbers must be read, and a square under 8 pixels is refused.
        if (std::sscanf(a.Get("crop").c_str(), "%d,%d,%d", &cx, &cy, &cs) != 3 || cs < 8)
            throw UsageError("--crop needs X,Y,SIZE");
        // The square is moved inside the picture rather than cut off. With a width of 1000 and a
        // size of 200, a centre of 50 starts at 0 instead of -50, and one of 980 starts at 800
        // instead of 880.
        int x0 = std::clamp(cx - cs / 2, 0, std::max(0, f.grey.width - cs)), y0 = std::clamp(cy - cs / 2, 0, std::max(0, f.grey.height - cs));
        // A square larger than the picture shrinks to its shorter side. This only brings its right
        // and lower ends nearer, so the start found above still fits.
        cs = std::min({cs, f.grey.width, f.grey.height});
        auto crop = [&](const Image& src) {
            Image o(cs, cs);
            // Rows are copied at four bytes per pixel. The bounds come from the grey picture, so
            // the colour picture must be at least as large.
            for (int y = 0; y < cs; ++y) std::copy(src.At(x0, y0 + y), src.At(x0, y0 + y) + cs * 4, o.At(0, y));
            return o;
        };
        f.grey = crop(f.grey);
        f.colour = crop(f.colour);
        // Zone centres move to the crop's origin before the filter, which then drops those outside
        // 0 to cs - 1. Without the shift the numbers would be drawn in the wrong places.
        for (auto& z : f.mark.zones) z.centerX -= x0, z.centerY -= y0;
        f.mark.zones.erase(std::remove_if(f.mark.zones.begin(), f.mark.zones.end(),
                                          [&](auto& z) { return z.centerX < 0 || z.centerY < 0 || z.centerX >= cs || z.centerY >= cs; }),
                           f.mark.zones.end());
    }
    TextPainter text;
    Image numbered = NumberedPreview(f.grey, f.mark, side, text);
    Image colour = ResizeLongSide(f.colour, side);
    // The widths add up and the taller picture sets the height; the second copy loop starts at x =
    // numbered.width.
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
    // Asking for help is a success and goes to stdout. Calling with no arguments prints the same
    // text to stderr and returns 2.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string cmd = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        // The list passed to Args names the options that take no value. If "photo" were missing
        // from it, "make --photo cat.png" would take cat.png as the option's value and leave no
        // IMAGE.
        if (cmd == "make") return CmdMake(Args(rest, {"photo", "drawing", "no-pack", "pkware"}));
        if (cmd == "pack") return CmdPack(Args(rest, {"pkware"}));
        if (cmd == "thumb") return CmdThumb(Args(rest, {}));
        if (cmd == "validate") return CmdValidate(Args(rest, {"quiet", "art"}));
        if (cmd == "catalogue") return CmdCatalogue(Args(rest, {}));
        if (cmd == "bundle") return CmdBundle(Args(rest, {}));
        if (cmd == "site") return CmdSite(Args(rest, {}));
        if (cmd == "sound") return CmdSound(Args(rest, {}));
        if (cmd == "build") return CmdBuild(Args(rest, {"quiet"}));
        if (cmd == "photos") return CmdPhotos(Args(rest, {}));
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
