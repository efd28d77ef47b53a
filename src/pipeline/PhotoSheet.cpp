/*
 * Makes two level packages from each photo of a list, one per photo style, measures them against
 * the photo and can draw the results on one contact sheet. ComparePhotoPaths reads and checks the
 * whole list first, then starts worker threads that take job numbers from a shared atomic counter.
 * The result vectors have their full size before the threads start, so a job writes to its own
 * slots without a lock. Errors are stored per job and thrown after the join, because an exception
 * that leaves a thread function ends the program. DrawSheet and PhotoTable only read the finished
 * results.
 */
#include "PhotoSheet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#include "Level.h"
#include "Package.h"
#include "Sheet.h"
#include "base/JsonRead.h"

namespace Quorvel::LevelBuilder {
namespace fs = std::filesystem;

namespace {

// Reduced copies kept for the contact sheet, in the same order as the results; grey and colour are
// indexed by style, 0 for basic and 1 for clean.
struct Pictures {
    Image photo;
    std::vector<Image> grey, colour;  // one per path
};

const char* StyleName(PhotoStyle s) { return s == PhotoStyle::Basic ? "basic" : "clean"; }

// Fitted into a cell `cell` wide and `tall` high, centred.
void Paste(Image& sheet, const Image& src, int x0, int y0, int cell, int tall) {
    // An empty picture leaves its cell blank; going on would divide by its zero width.
    if (src.Empty()) return;
    // The smaller ratio makes both sides fit: a 1000 x 500 picture in a 440 x 440 cell gets 0.44,
    // becomes 440 x 220 and is placed 110 pixels down.
    const double s = std::min(static_cast<double>(cell) / src.width, static_cast<double>(tall) / src.height);
    Image small = Resize(src, std::max(1, static_cast<int>(std::lround(src.width * s))),
                         std::max(1, static_cast<int>(std::lround(src.height * s))));
    const int ox = x0 + (cell - small.width) / 2, oy = y0 + (tall - small.height) / 2;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            const std::uint8_t* p = small.At(x, y);
            std::uint8_t* o = sheet.At(ox + x, oy + y);
            // Only the colour is copied: the sheet keeps its own alpha, and a transparent source
            // pixel shows its stored colour.
            o[0] = p[0], o[1] = p[1], o[2] = p[2];
        }
}

std::string Caption(const PhotoRun& r) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s: %d zones, %d colours, difference %.3f (95%% %.3f), smallest %d px, %zu problem(s)",
                  r.style.c_str(), r.figures.zones, r.figures.colours, r.difference.mean, r.difference.p95,
                  r.figures.smallestArea, r.problems.size());
    return buf;
}

Image DrawSheet(const std::vector<PhotoResult>& results, const std::vector<Pictures>& pictures) {
    TextPainter text;
    const int cell = 440, pad = 16, captionH = 22, headH = 30, titleH = 44;
    const int columns = 5;
    // One margin, then five cells each followed by a margin: 16 + 5 * 456 = 2296 pixels.
    const int W = pad + columns * (cell + pad);
    // Each row as tall as its pictures (a wide photo leaves no gap above its captions).
    std::vector<int> tall(results.size(), cell);
    // Upright and square photos keep the full 440; a 3000 x 2000 one lowers its row to 293.
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Image& p = pictures[i].photo;
        if (!p.Empty() && p.width > p.height) tall[i] = static_cast<int>(std::lround(static_cast<double>(cell) * p.height / p.width));
    }
    int H = titleH + headH + pad + pad;
    // Must add the same row height by which y0 advances below, or the last rows would fall outside
    // the sheet.
    for (int t : tall) H += t + captionH * 2 + pad;
    Image sheet(W, H, {244, 244, 246});
    text.Draw(sheet, "Photos: the basic photo path against the clean one", 26, pad, pad, {40, 40, 50}, true);
    const char* heads[columns] = {"photo", "basic, grey", "basic, colour", "clean, grey", "clean, colour"};
    for (int c = 0; c < columns; ++c) text.Draw(sheet, heads[c], 18, pad + c * (cell + pad), titleH + 4, {70, 70, 80}, true);
    int y0 = titleH + headH + pad;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Pictures& p = pictures[i];
        const int t = tall[i];
        Paste(sheet, p.photo, pad, y0, cell, t);
        text.Draw(sheet, results[i].name, 16, pad, y0 + t + 4, {50, 50, 60}, true);
        text.Draw(sheet, results[i].what, 14, pad, y0 + t + 4 + captionH, {80, 80, 90});
        for (std::size_t k = 0; k < results[i].runs.size() && k < 2; ++k) {
            // A run fills a grey and a colour column to the right of the photo, so run 0 starts in
            // column 1 (x = 472) and run 1 in column 3 (x = 1384).
            const int x0 = pad + static_cast<int>(1 + 2 * k) * (cell + pad);
            Paste(sheet, p.grey[k], x0, y0, cell, t);
            Paste(sheet, p.colour[k], x0 + cell + pad, y0, cell, t);
            const PhotoRun& r = results[i].runs[k];
            text.Draw(sheet, Caption(r), 14, x0, y0 + t + 4, {50, 50, 60});
            if (!r.problems.empty()) {
                // The first problem without the package's path.
                std::string first = r.problems.front();
                // The wanted text starts six characters on, the length of the marker; a message
                // without the marker is shown from its start.
                auto colon = first.find(".pdf: ");
                if (colon != std::string::npos) first = first.substr(colon + 6);
                text.Draw(sheet, first.substr(0, 110), 13, x0, y0 + t + 4 + captionH, {170, 40, 40});
            }
        }
        y0 += t + captionH * 2 + pad;
    }
    return sheet;
}

}  // namespace

std::vector<PhotoResult> ComparePhotoPaths(const PhotoSheetOptions& options) {
    Json::Json list;
    try {
        list = Json::Json::parse(ReadFileText(options.list));
    } catch (const Json::Json::exception& e) {
        throw BuildError(options.list.string() + " is not a photo list: " + e.what());
    }
    if (!list.contains("photos") || !list["photos"].is_array() || list["photos"].empty())
        throw BuildError(options.list.string() + " lists no photo");
    // Both are filled in step, so index i means the same photo here and later in `pictures`.
    std::vector<PhotoResult> results;
    std::vector<fs::path> paths;
    for (const auto& p : list["photos"]) {
        if (!p.is_object() || !p.contains("name") || !p.contains("source") || !p.contains("file"))
            throw BuildError(options.list.string() + ": every photo needs a name, a source and a file");
        PhotoResult r;
        r.name = p["name"].get<std::string>();
        // The name becomes part of the level id and of the package's file name, so it is checked
        // before a path is built from it.
        RequireValidId(r.name, "photo name");
        r.what = p.value("what", "");
        r.file = p["source"].get<std::string>() + "/" + p["file"].get<std::string>();
        const fs::path path = options.photoDir / r.file;
        // Names come from the list: a file must stay inside the photo folder.
        if (path.lexically_normal().string().rfind(options.photoDir.lexically_normal().string(), 0) != 0 ||
            r.file.find("..") != std::string::npos)
            throw BuildError(options.list.string() + ": photo " + r.name + " lies outside the photo folder");
        if (!fs::is_regular_file(path)) throw BuildError("photo " + r.name + ": " + path.string() + " does not exist");
        paths.push_back(path);
        results.push_back(std::move(r));
    }
    std::error_code ec;
    fs::create_directories(options.work, ec);
    if (ec) throw BuildError("cannot create " + options.work.string() + ": " + ec.message());

    // This order decides the index k of a run, and the column heads in DrawSheet rely on it.
    const PhotoStyle styles[2] = {PhotoStyle::Basic, PhotoStyle::Clean};
    for (auto& r : results) r.runs.resize(2);
    std::vector<Pictures> pictures(results.size());
    for (auto& p : pictures) p.grey.resize(2), p.colour.resize(2);
    const std::size_t jobsCount = results.size() * 2;
    std::atomic<std::size_t> next{0};
    std::vector<std::string> errors(jobsCount);
    auto work = [&] {
        // The atomic increment hands out each job number once; a thread stops when the number it
        // gets is past the end.
        for (std::size_t j = next++; j < jobsCount; j = next++) {
            // Job 5, for example, is photo 2 in the clean style.
            const std::size_t i = j / 2, k = j % 2;
            try {
                PhotoRun& run = results[i].runs[k];
                run.style = StyleName(styles[k]);
                const std::string id = results[i].name + "-" + run.style;
                MakeOptions mo;
                mo.size = options.size;
                mo.photo = 1;
                mo.photoStyle = styles[k];
                // One pixel for each 512 of the level's size, but at least 2: 2048 gives 4, while
                // 1024 and smaller give 2.
                mo.segment.lineWidth = std::max(2.0, options.size / 512.0);
                LevelPictures level = MakeLevelFromFile(paths[i], id, mo);
                LevelFiles files = EncodeLevel(level, mo.jpegQuality);
                run.package = options.work / (id + ".pdf");
                WriteFileAtomic(run.package, PackLevel(files, id, {}));
                // Problems found in the package are a result to show, not an error: the run goes
                // on to be measured.
                run.problems = ValidatePackage(run.package, {});
                // Measured on the package as the game opens it (the colour picture as JPEG).
                OpenedLevel opened = OpenLevel(UnpackLevel(run.package, id, {}), id);
                LoadOptions lo;
                // The photo is loaded at the long side of the packaged picture, so the two are
                // compared at like size.
                lo.longSide = std::max(opened.images.colour.width, opened.images.colour.height);
                const Image photo = LoadImageFile(paths[i], lo);
                run.difference = ComparePhoto(opened.images.colour, opened.images.zone, photo);
                run.figures = MeasureZones(opened.images, opened.mark,
                                           DefaultMinArea(opened.images.zone.width, opened.images.zone.height));
                constexpr int kKeep = 880;  // twice the sheet's cell: sharp enough, and small
                pictures[i].grey[k] = ResizeLongSide(opened.images.grey, kKeep);
                pictures[i].colour[k] = ResizeLongSide(opened.images.colour, kKeep);
                // Both jobs of a photo load it, but only the basic one stores it, so two threads
                // never write this field.
                if (k == 0) pictures[i].photo = ResizeLongSide(photo, kKeep);
            } catch (const std::exception& e) {
                errors[j] = results[i].name + ": " + e.what();
            }
        }
    };
    // A count of zero or less takes the machine's thread count, at most 4 and at least 1, because
    // hardware_concurrency may report 0. A count given by the caller is not capped at 4.
    const unsigned jobs = options.jobs > 0 ? static_cast<unsigned>(options.jobs)
                                           : std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 4u));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::min<unsigned>(jobs, static_cast<unsigned>(jobsCount)); ++t) threads.emplace_back(work);
    for (auto& t : threads) t.join();
    // The first message in job order is thrown, whichever thread failed first. No sheet is drawn
    // then, though packages already written stay in the work folder.
    for (const auto& e : errors)
        if (!e.empty()) throw BuildError(e);
    if (!options.sheet.empty()) WriteFileAtomic(options.sheet, EncodePng(DrawSheet(results, pictures)));
    return results;
}

std::string PhotoTable(const std::vector<PhotoResult>& results) {
    std::string out =
        "| photo | path | zones | colours | mean Oklab difference | 95th percentile | smallest zone (px) | smallest label "
        "diameter | zones below the minimum | small islands | problems |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|\n";
    char buf[320];
    for (const auto& r : results)
        for (const auto& run : r.runs) {
            // The eleven values must stay in the order of the header's columns.
            std::snprintf(buf, sizeof buf, "| %s | %s | %d | %d | %.4f | %.4f | %d | %d | %d | %d | %zu |\n", r.name.c_str(),
                          run.style.c_str(), run.figures.zones, run.figures.colours, run.difference.mean, run.difference.p95,
                          run.figures.smallestArea, run.figures.smallestDiameter, run.figures.belowMinArea,
                          run.figures.smallIslands, run.problems.size());
            out += buf;
        }
    return out;
}

}  // namespace Quorvel::LevelBuilder
