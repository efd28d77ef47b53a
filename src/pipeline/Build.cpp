/*
 * Turns the art list and the manifest into contact sheets, reports, asset bundles, shipped
 * packages and the site tree. BuildCatalogue first checks that the two inputs agree, then makes
 * the pictures in parallel. Each BuildLevel call writes its files under the work folder and hands
 * back a LevelResult, and the later steps run on one thread and read those files and results. A
 * level's stats file holds a hash of its recipe and of the pipeline, which lets the next run take
 * the level as it is. Failed pictures do not stop the others, but they end the build before any
 * bundle or package is written.
 */
#include "Build.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "Catalogue.h"
#include "PipelineHash.h"
#include "Compose.h"
#include "Level.h"
#include "Package.h"
#include "Sheet.h"
#include "Site.h"
#include "UiArt.h"
#include "Validate.h"

namespace Quorvel::LevelBuilder {
namespace fs = std::filesystem;
using Json::Json;

namespace {

// Levels of the catalogue must be worth opening and fit the game's limits.
constexpr int kMinCatalogueZones = 20;
// Also the default zone limit handed to the segmenter in OptionsFor. A recipe may set its own
// "maxZones", but BuildLevel still turns away a result above this number.
constexpr int kMaxCatalogueZones = 2000;
constexpr int kPreviewSide = 320;

// Each byte is XORed into the hash before the multiplication, which wraps at 64 bits. Passing an
// earlier result as `h` continues that hash, and BuildLevel uses this to put the recipe on top of
// the pipeline key.
std::uint64_t Fnv(const void* data, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

std::string Hex64(std::uint64_t v) {
    // Sixteen hex digits and the closing zero. The width is fixed, so 255 becomes
    // 00000000000000ff.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// The code that makes a level (see HashSources.cmake) and the art's source package key the cache.
std::uint64_t PipelineKey(const Json& source, const Json& sources) {
    // A change in any of the three parts gives every level a new key, so the whole catalogue is
    // made again. A change in one recipe touches that level alone, as its text is hashed later in
    // BuildLevel.
    std::string text = std::string(QUORVEL_PIPELINE_HASH) + source.dump() + sources.dump();
    return Fnv(text.data(), text.size());
}

struct ArtPicture {
    std::string id;
    std::string title;
    Json recipe;
};

struct ArtList {
    Json source;   // the emoji package
    Json sources;  // the other art sets
    std::vector<ArtPicture> pictures;
};

ArtList ReadArtList(const fs::path& path) {
    Json j;
    // Malformed JSON becomes a BuildError that names the file.
    try {
        j = Json::parse(ReadFileText(path));
    } catch (const Json::exception& e) {
        throw BuildError(path.string() + " is not valid JSON: " + e.what());
    }
    if (!j.is_object() || !j.contains("pictures") || !j["pictures"].is_object())
        throw BuildError(path.string() + " needs an object \"pictures\" of level id -> recipe");
    ArtList a;
    a.source = j.value("source", Json::object());
    a.sources = j.value("sources", Json::array());
    for (auto it = j["pictures"].begin(); it != j["pictures"].end(); ++it) {
        // The id becomes part of file names in Paths, so it is checked before anything is built
        // from it.
        RequireValidId(it.key(), path.string() + ": picture id");
        if (!it->is_object()) throw BuildError(path.string() + ": picture " + it.key() + " must be an object");
        // The whole recipe is kept, title included, so a new title also changes the level's key.
        // Without a title the id stands in.
        a.pictures.push_back({it.key(), it->value("title", it.key()), *it});
    }
    return a;
}

// What one worker reports about one picture. `error` is filled when the making failed, and `ms`
// stays 0 for a reused level because BuildLevel returns before the time is taken.
struct LevelResult {
    std::string id;
    bool ok = false;
    bool reused = false;
    std::string error;
    int zones = 0;
    int colours = 0;
    ArtMeasures art;
    double ms = 0;
};

// The zone count is left out because the stats file holds it beside this object; ArtFromJson gets
// it as an argument. The key names here and there must stay the same, or a reused level falls back
// to the defaults.
Json ArtJson(const ArtMeasures& m) {
    Json j = Json::object();
    j["topTwoShare"] = m.topTwoShare;
    j["minPaletteDistance"] = m.minPaletteDistance;
    j["minGreyDistance"] = m.minGreyDistance;
    j["lineLightness"] = m.lineLightness;
    j["unpaintedLightness"] = m.unpaintedLightness;
    j["subjectInset"] = m.subjectInset;
    return j;
}

// The defaults lie at the bad end of each scale, so an absent value does not pass for a good
// measure. The exception is subjectInset, where -1 means not measured, and CatalogueReport counts
// that as met.
ArtMeasures ArtFromJson(const Json& j, int zones) {
    ArtMeasures m;
    m.zones = zones;
    m.topTwoShare = j.value("topTwoShare", 1.0);
    m.minPaletteDistance = j.value("minPaletteDistance", 0.0);
    m.minGreyDistance = j.value("minGreyDistance", 0.0);
    m.lineLightness = j.value("lineLightness", 1.0);
    m.unpaintedLightness = j.value("unpaintedLightness", 0.0);
    m.subjectInset = j.value("subjectInset", -1.0);
    return m;
}

// The one place that knows where a level's files lie in the work folder. The reuse test, the
// writers, the contact sheets and the site all ask here, so a changed name stays consistent
// between them.
struct Paths {
    fs::path work;
    fs::path Levels() const { return work / "levels"; }
    fs::path Package(const std::string& id) const { return work / "packages" / (id + ".pdf"); }
    fs::path Thumb(const std::string& id) const { return work / "thumbs" / (id + ".jpg"); }
    // `kind` is "grey" or "color". For an id "x" the small picture is previews/x_grey.png and the
    // large one previews/x_grey_1080.jpg, so both can share the folder.
    fs::path Preview(const std::string& id, const char* kind) const {
        return work / "previews" / (id + "_" + kind + ".png");
    }
    fs::path Large(const std::string& id, const char* kind) const {
        return work / "previews" / (id + "_" + kind + "_1080.jpg");
    }
    fs::path Stats(const std::string& id) const { return work / "stats" / (id + ".json"); }
};

// A recipe of "look" "dark" gets dark line art on light greys and palette colours that stand well
// apart. The pictures made before keep their first look byte for byte: a player's saved progress
// names their zones, and a picture made again would number them anew.
bool DarkLook(const Json& recipe) { return recipe.value("look", "") == "dark"; }

// Settings fixed here are not part of the recipe text. They reach a level's key only through the
// pipeline hash, while "maxColors", "maxZones" and "look" reach it through the recipe.
MakeOptions OptionsFor(const Json& recipe, const ComposeContext& art) {
    MakeOptions o;
    o.size = 2048;
    o.segment.lineWidth = 4;
    o.greyLook = GreyLook::Soft;
    if (DarkLook(recipe)) {
        o.greyLook = GreyLook::Dark;
        // A hair above the distance the measures ask, so rounding to 8 bits cannot bring two closer.
        o.quantize.mergeDistance = static_cast<float>(kMinArtPaletteDistance) + 0.003f;
    }
    o.quantize.maxColors = recipe.value("maxColors", 24);
    o.segment.maxZones = recipe.value("maxZones", kMaxCatalogueZones);
    o.emojiDir = art.emojiDir;
    o.artDir = art.artDir;
    return o;
}

// `large`: the home screen shows the picture, which needs the large copies.
LevelResult BuildLevel(const ArtPicture& pic, const Paths& paths, const ComposeContext& art, std::uint64_t pipelineKey,
                       bool large) {
    // Starts as not ok, and becomes ok either through a matching stats file or after the last file
    // has been written.
    LevelResult r;
    r.id = pic.id;
    auto t0 = std::chrono::steady_clock::now();
    const std::string text = pic.recipe.dump();
    // The recipe is hashed with the pipeline key as the starting value, so the result depends on
    // both.
    const std::string key = Hex64(Fnv(text.data(), text.size(), pipelineKey));
    // With an error code, a path that cannot be examined counts as absent and the level is made
    // again, instead of an exception leaving the worker thread.
    std::error_code ec;
    // Reuse a level whose recipe and tool are unchanged.
    if (fs::is_regular_file(paths.Stats(pic.id), ec) && fs::is_regular_file(paths.Package(pic.id), ec) &&
        fs::is_regular_file(paths.Thumb(pic.id), ec) && fs::is_regular_file(paths.Preview(pic.id, "grey"), ec) &&
        (!large || (fs::is_regular_file(paths.Large(pic.id, "grey"), ec) &&
                    fs::is_regular_file(paths.Large(pic.id, "color"), ec)))) {
        // All output files are there, but they count only if the stored key matches. A stats file
        // that does not parse is no error: control falls through to a full build, which writes it
        // anew.
        try {
            Json s = Json::parse(ReadFileText(paths.Stats(pic.id)));
            if (s.value("key", "") == key) {
                r.ok = r.reused = true;
                r.zones = s.value("zones", 0);
                r.colours = s.value("colors", 0);
                r.art = ArtFromJson(s.value("art", Json::object()), r.zones);
                return r;
            }
        } catch (const std::exception&) {
        }
    }
    // Exceptions from any step below end up in r.error. One that left this function would leave
    // the thread function in Parallel too, and that ends the whole program.
    try {
        MakeOptions o = OptionsFor(pic.recipe, art);
        LoadOptions lo;
        lo.longSide = o.size;
        Image img = RasteriseSvg(ComposeSvg(pic.recipe, art), lo, "picture " + pic.id);
        LevelPictures level = MakeLevel(img, pic.id, o, true);
        r.zones = level.mark.ZoneCount();
        r.colours = static_cast<int>(level.mark.sketches.size());
        // Both limits are inclusive: 20 and 2000 zones pass, 19 and 2001 do not. The test comes
        // before the first write, so a rejected picture leaves the files on disk as they were.
        if (r.zones < kMinCatalogueZones || r.zones > kMaxCatalogueZones)
            throw BuildError("has " + std::to_string(r.zones) + " zones; a catalogue picture needs " +
                             std::to_string(kMinCatalogueZones) + " to " + std::to_string(kMaxCatalogueZones));
        LevelFiles files = EncodeLevel(level, 90);
        // Measured on the files as the player gets them (the JPEGs decoded again).
        {
            OpenedLevel opened = OpenLevel(files, pic.id);
            r.art = MeasureArt(opened.images, opened.mark);
            const std::string subject = ComposeSubjectSvg(pic.recipe, art);
            // A recipe without a separate subject gives an empty SVG, and the inset then stays as
            // MeasureArt left it.
            if (!subject.empty()) {
                LoadOptions so;
                so.longSide = 400;
                r.art.subjectInset = SubjectInset(RasteriseSvg(subject, so, "the subject of " + pic.id));
            }
        }
        WriteLevelFolder(files, pic.id, paths.Levels());
        WriteFileAtomic(paths.Package(pic.id), PackLevel(files, pic.id, PackOptions{}));
        // The thumbnail follows the grey look: dark line art gets the shaded style, the soft look
        // the washed one.
        WriteFileAtomic(paths.Thumb(pic.id), EncodeJpeg(MakeThumbnail(level.grey, level.colour, 400, o.greyLook == GreyLook::Dark ? ThumbStyle::Shaded : ThumbStyle::Washed), 88));
        WriteFileAtomic(paths.Preview(pic.id, "grey"), EncodePng(ResizeLongSide(level.grey, kPreviewSide)));
        WriteFileAtomic(paths.Preview(pic.id, "color"), EncodePng(ResizeLongSide(level.colour, kPreviewSide)));
        // Large copies for the banners and promotions of the home screen; copies left from an
        // earlier recipe of this id would show another picture once it joins the home screen.
        if (large) {
            WriteFileAtomic(paths.Large(pic.id, "grey"), EncodeJpeg(ResizeLongSide(level.grey, 1080), 92));
            WriteFileAtomic(paths.Large(pic.id, "color"), EncodeJpeg(ResizeLongSide(level.colour, 1080), 92));
        } else {
            // The error code is ignored on purpose: for most runs there is nothing to remove.
            std::error_code gone;
            fs::remove(paths.Large(pic.id, "grey"), gone);
            fs::remove(paths.Large(pic.id, "color"), gone);
        }
        // The stats file is written after all the others because its key vouches for them. A build
        // that stops halfway never stores the new key, so the next run makes the level again.
        Json s = Json::object();
        s["key"] = key;
        s["zones"] = r.zones;
        s["colors"] = r.colours;
        s["art"] = ArtJson(r.art);
        WriteFileAtomic(paths.Stats(pic.id), s.dump());
        r.ok = true;
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

// One thread a core, but no more than the free memory holds: a 2048-pixel picture takes up to about
// 2 GB while it is made, and a build with a thread per core on a many-core machine with less memory
// was killed by the kernel.
int DefaultJobs() {
    // hardware_concurrency may return 0 when the number is unknown; that counts as one core.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kb = 0;
    std::string unit;
    // Reads name, number and unit in turn until the wanted entry. Where the file does not exist
    // the loop never runs and the core count decides alone.
    while (meminfo >> key >> kb >> unit)
        if (key == "MemAvailable:") {
            // 5 * 2^19 kB is 2621440 kB. With 16 GiB available, 16777216 / 2621440 gives 6 jobs,
            // or fewer on a machine with fewer cores. Below 2.5 GiB the division gives 0 and the
            // clamp raises it to 1.
            constexpr std::uint64_t kPerJobKb = 5ull << 19;  // 2.5 GiB
            return std::clamp(static_cast<int>(kb / kPerJobKb), 1, cores);
        }
    return cores;
}

// Runs fn(i) for i in [0, n) on `jobs` threads.
template <class Fn>
void Parallel(std::size_t n, int jobs, Fn fn) {
    // The threads draw their indices from this counter, so a slow picture holds up one thread and
    // not a fixed share of the work. Each index is handed out once. `fn` must not throw, and must
    // guard whatever its calls share.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    // Never more threads than items. With n = 0 one thread still starts, finds no index below n
    // and ends.
    const int count = std::max(1, std::min<int>(jobs, static_cast<int>(n)));
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < n; i = next++) fn(i);
        });
    for (auto& t : threads) t.join();
}

void CopyFileAtomic(const fs::path& from, const fs::path& to) { WriteFileAtomic(to, ReadFileBytes(from)); }

// Files directly in a folder (sorted), or none when it does not exist.
std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    // Names that begin with a dot are skipped. The iterator's order is unspecified, so the sort
    // below is what keeps the order the same from run to run.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}


// Difficulty by the zones of the drawing.
constexpr int kEasyBelow = 150, kHardFrom = 450;

struct Report {
    std::string table;                 // markdown, one row per category and one for all
    std::vector<std::string> misses;   // "id: measure missed", in catalogue order
};

// The catalogue as the player meets it, per category: pictures, zones, difficulty, and how many
// pictures meet each art measure.
Report CatalogueReport(const Manifest& manifest, const std::map<std::string, const LevelResult*>& byId) {
    // `meets` counts pictures per measure in the order of the table's last six columns. The first
    // measure has its own total, shareCounted, because pictures with few colours by design are not
    // held to it.
    struct Row {
        std::vector<int> zones;
        int meets[6] = {0, 0, 0, 0, 0, 0};
        int shareCounted = 0;
    };
    auto measure = [](Row& row, const ArtMeasures& m, bool share) {
        if (share) {
            ++row.shareCounted;
            // The small tolerance lets a share that sits exactly on the limit pass despite
            // floating-point rounding.
            row.meets[0] += m.topTwoShare <= kMaxTopTwoShare + 1e-9;
        }
        row.meets[1] += m.minPaletteDistance >= kMinArtPaletteDistance;
        row.meets[2] += m.minGreyDistance >= kMinGreyDistance;
        row.meets[3] += m.lineLightness <= kMaxLineLightness;
        row.meets[4] += m.unpaintedLightness >= kMinUnpaintedLightness;
        // A negative inset means that no subject was measured, and such a picture counts as
        // meeting the rule.
        row.meets[5] += m.subjectInset < 0 || m.subjectInset >= kMinSubjectInset;
    };
    Report out;
    Row all;
    // A level may stand in several categories. It counts in each of their rows but once in the
    // "all" row and once in the misses: two categories of 10 with 3 in common give 17 in total.
    std::set<std::string> counted;
    std::string& t = out.table;
    t += "| category | pictures | zones min | median | max | easy / medium / hard | two colours at most 50 % of the zones | "
         "colours 0.05 apart | colours 0.08 from the unpainted grey | lines L at most 0.45 | unpainted L at least 0.85 | "
         "subject 2 % inside the edges |\n";
    t += "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    auto line = [&](const std::string& name, Row& row) {
        auto& z = row.zones;
        // The minimum, median and maximum below are read by position, so the sort must come first.
        std::sort(z.begin(), z.end());
        const auto n = static_cast<int>(z.size());
        // 149 zones is easy, 150 and 449 are medium, 450 is hard. Medium is what remains after the
        // other two.
        const int easy = static_cast<int>(std::count_if(z.begin(), z.end(), [](int v) { return v < kEasyBelow; }));
        const int hard = static_cast<int>(std::count_if(z.begin(), z.end(), [](int v) { return v >= kHardFrom; }));
        char median[32] = "-";
        // For 100, 200, 400, 500 the two middle values give 300; for 100, 200, 400 it is 200. The
        // 2.0 makes both branches a double, which %g needs. An empty row keeps the "-".
        if (n > 0) std::snprintf(median, sizeof median, "%g", n % 2 ? z[n / 2] : (z[n / 2 - 1] + z[n / 2]) / 2.0);
        auto of = [&](int met, int total) { return total == 0 ? std::string("-") : std::to_string(met) + " / " + std::to_string(total); };
        t += "| " + name + " | " + std::to_string(n) + " | " + (n ? std::to_string(z.front()) : "-") + " | " + median + " | " +
             (n ? std::to_string(z.back()) : "-") + " | " + std::to_string(easy) + " / " + std::to_string(n - easy - hard) + " / " +
             std::to_string(hard) + " | " + of(row.meets[0], row.shareCounted);
        for (int k = 1; k < 6; ++k) t += " | " + of(row.meets[k], n);
        t += " |\n";
    };
    for (const auto& cat : manifest.categories) {
        Row row;
        for (const auto& e : manifest.lists.at(cat)) {
            auto it = byId.find(e.n);
            // Levels that failed are left out of every number, so a row can show fewer pictures
            // than its category lists.
            if (it == byId.end() || !it->second->ok) continue;
            const auto& r = *it->second;
            const bool share = !FewColoursByDesign(manifest, e.n);
            row.zones.push_back(r.zones);
            measure(row, r.art, share);
            if (counted.insert(e.n).second) {
                all.zones.push_back(r.zones);
                measure(all, r.art, share);
                for (const auto& m : CheckArt(r.art, share)) out.misses.push_back(e.n + ": " + m);
            }
        }
        line(cat, row);
    }
    line("all", all);
    return out;
}

}  // namespace

// Throws BuildError when the inputs disagree, a picture fails or a dark picture misses a measure.
// The steps depend on their order: levels before sheets, documents and UI pictures before the
// bundles that pack them.
void BuildCatalogue(const BuildOptions& opt) {
    auto t0 = std::chrono::steady_clock::now();
    const Paths paths{opt.work};
    for (const char* d : {"levels", "packages", "thumbs", "previews", "stats", "sheets", "catalogue", "ui"})
        fs::create_directories(opt.work / d);
    ArtList art = ReadArtList(opt.assets / "art" / "pictures.json");
    Manifest manifest = ReadManifest(opt.assets / "catalogue" / "manifest.json");

    // Every listed level has a recipe, and every recipe is listed somewhere.
    std::set<std::string> recipes;
    for (const auto& p : art.pictures) recipes.insert(p.id);
    // Problems are gathered and thrown together, so one run shows them all, and before any picture
    // is made.
    std::vector<std::string> problems;
    for (const auto& id : ListedLevels(manifest))
        if (!recipes.count(id)) problems.push_back("the manifest lists " + id + ", which the art list does not make");
    for (const auto& b : manifest.banners)
        if (!b.art.empty() && !recipes.count(b.art)) problems.push_back("banner " + b.n + " shows " + b.art + ", which the art list does not make");
    for (const auto& p : manifest.promotions)
        if (!p.art.empty() && !recipes.count(p.art)) problems.push_back("promotion " + p.n + " shows " + p.art + ", which the art list does not make");
    // Art from the other sets only as the manifest chose it.
    for (const auto& p : art.pictures)
        for (const auto& motif : RecipeEmoji(p.recipe)) {
            // A motif written as "set:name" comes from one of the other art sets and must be in
            // that set's curated list. One without a colon needs no entry.
            const auto colon = motif.find(':');
            if (colon == std::string::npos) continue;
            auto set = manifest.curated.find(motif.substr(0, colon));
            if (set == manifest.curated.end() || !set->second.count(motif.substr(colon + 1)))
                problems.push_back(p.id + " uses " + motif + ", which the manifest's curated list does not name");
        }
    if (!problems.empty()) {
        std::string msg = "the catalogue does not fit the art list:";
        for (auto& p : problems) msg += "\n  - " + p;
        throw BuildError(msg);
    }

    const int jobs = opt.jobs > 0 ? opt.jobs : DefaultJobs();
    const std::uint64_t pipelineKey = PipelineKey(art.source, art.sources);
    const std::set<std::string> homeArt = HomeArtLevels(manifest);
    // Sized in advance so that each worker writes its own element without a lock. It must not grow
    // later either, because byId keeps pointers into it.
    std::vector<LevelResult> results(art.pictures.size());
    std::mutex printMutex;
    std::atomic<int> done{0};
    if (!opt.quiet) std::printf("[build] %zu pictures on %d thread(s)\n", art.pictures.size(), jobs);
    Parallel(art.pictures.size(), jobs, [&](std::size_t i) {
        const auto& pic = art.pictures[i];
        results[i] = BuildLevel(pic, paths, {opt.emojiDir, opt.artDir}, pipelineKey, homeArt.count(pic.id) > 0);
        // Counts finished pictures, not positions in the list. The number is taken before the
        // print lock, so two lines can appear in swapped order.
        int k = ++done;
        if (opt.quiet && results[i].ok) return;
        std::lock_guard<std::mutex> lock(printMutex);
        const auto& r = results[i];
        if (!r.ok)
            std::printf("[build] %3d/%zu %-8s FAILED: %s\n", k, art.pictures.size(), r.id.c_str(), r.error.c_str());
        else if (r.reused)
            std::printf("[build] %3d/%zu %-8s %4d zones %3d colours (unchanged)\n", k, art.pictures.size(), r.id.c_str(), r.zones, r.colours);
        else
            std::printf("[build] %3d/%zu %-8s %4d zones %3d colours %6.0f ms\n", k, art.pictures.size(), r.id.c_str(), r.zones, r.colours, r.ms);
        std::fflush(stdout);
    });
    std::map<std::string, const LevelResult*> byId;
    for (const auto& r : results) byId[r.id] = &r;
    std::size_t failed = 0;
    for (const auto& r : results) failed += r.ok ? 0 : 1;

    // Contact sheets: one per category and one of everything, grey and colour side by side.
    {
        TextPainter text;
        std::vector<SheetEntry> all;
        std::set<std::string> shown;
        auto entry = [&](const std::string& id, const std::string& cat) {
            SheetEntry e;
            e.id = id;
            // operator[] would add a null pointer for an id without a result. The lookups here
            // count on the earlier check that every listed level has a recipe.
            const auto* r = byId[id];
            e.caption = cat + " · " + std::to_string(r->zones) + " zones · " + std::to_string(r->colours) + " colours";
            e.grey = DecodeImageBytes(ReadFileBytes(paths.Preview(id, "grey")), id);
            e.colour = DecodeImageBytes(ReadFileBytes(paths.Preview(id, "color")), id);
            return e;
        };
        for (const auto& cat : manifest.categories) {
            std::vector<SheetEntry> entries;
            for (const auto& le : manifest.lists.at(cat)) {
                if (!byId[le.n]->ok) continue;
                entries.push_back(entry(le.n, cat));
                // The picture goes into the overall list once, with the caption of the first
                // category that shows it.
                if (shown.insert(le.n).second) all.push_back(entries.back());
            }
            WriteFileAtomic(opt.work / "sheets" / (cat + ".png"),
                            EncodePng(ContactSheet(entries, 240, 4, cat + " (" + std::to_string(entries.size()) + ")", text)));
        }
        for (const auto& p : art.pictures)
            if (byId[p.id]->ok && shown.insert(p.id).second) all.push_back(entry(p.id, "unlisted"));
        // The whole catalogue in colour, and every sixth picture grey and colour side by side.
        std::vector<SheetEntry> colours, sample;
        // Thirteen pictures, for example, put numbers 0, 6 and 12 into the sample.
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i % 6 == 0) sample.push_back(all[i]);
            colours.push_back(all[i]);
            colours.back().grey = Image();
            colours.back().caption = std::to_string(byId[all[i].id]->zones) + " zones";
        }
        WriteFileAtomic(opt.out / "contact-sheet.png",
                        EncodePng(ContactSheet(colours, 160, 12, "Quorvel catalogue: " + std::to_string(all.size()) + " pictures", text)));
        WriteFileAtomic(opt.out / "contact-sheet-sample.png",
                        EncodePng(ContactSheet(sample, 200, 6, "Grey and colour: every sixth picture (" + std::to_string(sample.size()) + ")", text)));
    }
    {
        Report report = CatalogueReport(manifest, byId);
        std::string misses;
        for (const auto& m : report.misses) misses += m + "\n";
        WriteFileAtomic(opt.work / "report.md", std::vector<std::uint8_t>(report.table.begin(), report.table.end()));
        WriteFileAtomic(opt.work / "report-misses.txt", std::vector<std::uint8_t>(misses.begin(), misses.end()));
        if (!opt.quiet)
            std::printf("[build] the catalogue by category (%s):\n%s[build] %zu art measure(s) missed (%s)\n",
                        (opt.work / "report.md").string().c_str(), report.table.c_str(), report.misses.size(),
                        (opt.work / "report-misses.txt").string().c_str());
        // A picture of the dark look must meet every measure; the older ones are reported.
        std::string missed;
        // Failed pictures are skipped because they have no measures; they are counted after this
        // block. A miss found here is thrown first, so it hides the message about failures.
        for (const auto& p : art.pictures) {
            const auto* r = byId[p.id];
            if (!DarkLook(p.recipe) || !r->ok) continue;
            for (const auto& m : CheckArt(r->art, !FewColoursByDesign(manifest, p.id))) missed += "\n  - " + p.id + ": " + m;
        }
        if (!missed.empty()) throw BuildError("pictures of the dark look miss art measures:" + missed);
    }
    // The sheets show what did work; the build still fails.
    if (failed > 0) throw BuildError(std::to_string(failed) + " picture(s) failed; see above");

    // Documents, pictures of the home screen, archives, shipped packages and the endpoint tree.
    Documents docs = MakeDocuments(manifest);
    WriteDocuments(docs, opt.work / "catalogue");
    MakeUiPictures(
        manifest, opt.emojiDir,
        [&](const std::string& art) {
            // BuildLevel writes the large copies only for the ids in homeArt, so every picture
            // asked for here must be among them.
            LevelArt a{DecodeImageBytes(ReadFileBytes(paths.Large(art, "grey")), art),
                       DecodeImageBytes(ReadFileBytes(paths.Large(art, "color")), art), {}};
            auto mark = GamePlay::PaintMarkData::FromJson(ReadFileText(paths.Levels() / art / MarkFileName(art)));
            if (!mark) throw BuildError("the mark file of " + art + " cannot be read");
            a.mark = std::move(*mark);
            return a;
        },
        opt.work / "ui");
    const fs::path shipped = opt.out / "assets";
    fs::create_directories(shipped / "Levels");
    // Up to here the shipped bundles and packages are untouched, so a build that fails earlier
    // leaves the previous ones in place.
    WriteFileAtomic(shipped / "a.bundle", BundleDirectories({opt.work / "catalogue"}));
    WriteFileAtomic(shipped / "b.bundle", BundleStringTables(opt.assets / "strings", opt.assets / "catalogue" / "strings"));
    WriteFileAtomic(shipped / "c.bundle", BundleDirectories({opt.assets / "templates", opt.assets / "ui", opt.assets / "licences", opt.work / "ui"}));
    {
        fs::create_directories(opt.work / "sounds");
        // A JSON file is a recipe and becomes a .wav with the same stem; any other file is copied
        // under its own name.
        for (const auto& recipe : FilesIn(opt.assets / "sounds"))
            if (recipe.extension() == ".json") MakeSoundFile(recipe, opt.work / "sounds" / (recipe.stem().string() + ".wav"));
            else CopyFileAtomic(recipe, opt.work / "sounds" / recipe.filename());
        WriteFileAtomic(shipped / "d.bundle", BundleDirectories({opt.work / "sounds"}));
    }
    std::set<std::string> ship(manifest.ship.begin(), manifest.ship.end());
    // Packages from earlier builds that the manifest no longer ships are removed. FilesIn returns
    // a finished list, so deleting does not disturb a running directory walk.
    for (const auto& old : FilesIn(shipped / "Levels"))
        if (!ship.count(old.stem().string())) fs::remove(old);
    for (const auto& id : manifest.ship) CopyFileAtomic(paths.Package(id), shipped / "Levels" / (id + ".pdf"));

    SiteInput site;
    // Only a pointer is kept, so `docs` must live until WriteSite has returned.
    site.documents = &docs;
    site.listIds = ShippedListIds(manifest);
    // The shipped lists keep their place at the front, and the remaining ones follow without
    // duplicates.
    for (const auto& [id, entries] : manifest.lists)
        if (std::find(site.listIds.begin(), site.listIds.end(), id) == site.listIds.end()) site.listIds.push_back(id);
    // The site gets every picture of the art list, shipped or not, as paths into the work folder.
    for (const auto& p : art.pictures) site.levels.push_back({p.id, paths.Package(p.id), paths.Thumb(p.id)});
    WriteSite(site, opt.out / "site");

    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!opt.quiet)
        std::printf("[build] done: %zu pictures, %zu shipped, %zu lists, %.1f s\n", art.pictures.size(), manifest.ship.size(),
                    site.listIds.size(), s);
}

}  // namespace Quorvel::LevelBuilder
