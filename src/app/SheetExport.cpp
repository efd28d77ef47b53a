/*
 * Turns a picture's package into a colouring sheet, either for the command line or for a print
 * task of the UI. Both ways go through ExportColouringSheet, which finds or downloads the package,
 * unpacks it into a temporary folder, converts its zones, colours and caption into a SheetPicture
 * and has that written to the file. The command line calls it directly with downloads on and turns
 * the result into an exit code. The UI task runs it on its own thread with downloads off, and is
 * polled until its done flag is set.
 */
#include "app/SheetExport.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <filesystem>

#include "content/ArchiveUtility.h"
#include "base/IdRule.h"
#include "content/PhotoImport.h"
#include "content/PlayerModule.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/services/DataLayout.h"
#include "base/FileSystem.h"
#include "engine/services/Http.h"
#include "base/Image.h"
#include "engine/services/ServicePoll.h"
#include "engine/services/Services.h"
#include "frame/RuntimeDef.h"
#include "paint/model/PaintMarkData.h"
#include "base/ZoneColorCode.h"
#include "print/PaletteFile.h"
#include "ui/popup/UISheetPrint.h"

namespace Quorvel {
namespace fs = std::filesystem;
using Utility::ArchiveUtility;
using Utility::RuntimeDef;

namespace {

// The error code overload makes a missing or unreadable path count as "no file" instead of
// throwing.
bool IsFile(const std::string& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The unpacked files of one export, removed whatever happens.
struct WorkDir {
    std::string path;
    // Clears the folder first too, so files left under the same name cannot mix with the new ones.
    // The destructor then covers every early return of the export.
    explicit WorkDir(std::string p) : path(std::move(p)) { ArchiveUtility::DelDir(path); }
    ~WorkDir() { ArchiveUtility::DelDir(path); }
};

// The package on this machine: the level cache, the player's own pictures, the shipped ones.
std::string LocalPackage(const std::string& dataDir, const std::string& assetsDir, const std::string& level) {
    // The first file found wins, so a cached package is preferred to a shipped one. The packages
    // end in .pdf but are opened as zip archives.
    const Engine::DataLayout layout(dataDir);
    for (const std::string& p : {layout.ZipCacheDir() + level + ".pdf",
                                 layout.MyPictureDir() + level + "/" + level + ".pdf",
                                 assetsDir + "/Levels/" + level + ".pdf"})
        if (IsFile(p)) return p;
    return {};
}

// Downloads the package into the level cache, as opening the picture would; empty when the endpoint
// cannot give it (*why says how it failed).
std::string DownloadPackage(const std::string& dataDir, const std::string& level, std::string* why) {
    if (!Engine::Services::Installed()) {
        *why = "no network services";
        return {};
    }
    const std::string url = ArchiveUtility::LevelDataUrl(level);
    if (url.empty()) {
        *why = "no address for it";
        return {};
    }
    auto options = Module::PlayerModule::PackageOptions();
    auto request = Engine::Services::Get().Http().Get(url, options);
    // The wait is bounded by the request's own two timeouts plus five seconds, so the request can
    // normally report its own timeout before this limit cuts it off.
    Engine::PumpUntilDone(*request, options.totalTimeout + options.connectTimeout + std::chrono::seconds(5));
    if (!request->IsDone()) {
        // The request is still running here, so it is cancelled before being given up.
        request->Cancel();
        *why = "the level server did not answer in time";
        return {};
    }
    if (!request->Succeeded()) {
        *why = request->IsHttpError() ? "the level server has no such picture (HTTP " +
                                            std::to_string(request->ResponseCode()) + ")"
                                      : "the level server cannot be reached" +
                                            (request->Error().empty() ? "" : " (" + request->Error() + ")");
        return {};
    }
    const std::string dir = Engine::DataLayout(dataDir).ZipCacheDir();
    // Stored under the first name LocalPackage tries, so the next export of this picture needs no
    // network.
    if (!ArchiveUtility::SaveZip(request->Bytes(), dir, level + ".pdf")) {
        *why = "the downloaded package cannot be stored in " + dir;
        return {};
    }
    return dir + level + ".pdf";
}

}  // namespace

// Never fails: a missing or broken credits file leaves the title empty and falls back to the
// general credit line.
SheetCaption SheetCaptionOf(const std::string& assetsDir, const std::string& level) {
    SheetCaption c;
    if (Utility::MyPictureUtility::IsMine(level)) {
        c.credit = "Made with Quorvel from your own photo.";
        return c;
    }
    if (auto text = Engine::FileSystem::ReadText(assetsDir + "/credits.json")) {
        try {
            auto j = Json::Json::parse(*text);
            if (j.is_object() && j.contains(level) && j[level].is_object()) {
                const auto& e = j[level];
                // The type is tested first because get<std::string>() throws on a value that is
                // not a string, which would also skip the credit after it.
                if (e.contains("title") && e["title"].is_string()) c.title = e["title"].get<std::string>();
                if (e.contains("credit") && e["credit"].is_string()) c.credit = e["credit"].get<std::string>();
            }
        } catch (const std::exception& e) {
            Engine::LogWarning(std::string("[SheetExport] credits.json: ") + e.what());
        }
    }
    if (c.credit.empty())
        c.credit = "A picture from Quorvel, made from openly licensed art: Twemoji (CC BY 4.0), Fluent Emoji (MIT), "
                   "Noto Emoji (Apache 2.0), OpenMoji (CC BY-SA 4.0), Open Clip Art (public domain).";
    return c;
}

SheetExportResult ExportColouringSheet(const std::string& dataDir, const std::string& assetsDir,
                                       const std::string& level, const std::string& file,
                                       const Print::SheetOptions& options, bool download) {
    SheetExportResult out;
    // Returns a copy of out with ok still false. Fields set before the call, such as noPicture,
    // travel with it.
    auto fail = [&out](std::string why) {
        out.message = std::move(why);
        return out;
    };
    // Has to come first: the id becomes part of file paths, of the download address and of the
    // folder that WorkDir deletes.
    if (!Utility::IdRule::IsValid(level)) {
        out.noPicture = true;
        return fail("\"" + level + "\" is not a picture id");
    }
    // Checked before the package is looked for, so a wrong file ending does not cost a download.
    if (Print::SheetFormatOf(file) == Print::SheetFormat::None)
        return fail("a sheet is written as PDF or SVG: name the file .pdf or .svg (got " +
                    fs::path(file).filename().string() + ")");

    std::string package = LocalPackage(dataDir, assetsDir, level);
    if (package.empty()) {
        std::string why = "it is not downloaded";
        if (download) package = DownloadPackage(dataDir, level, &why);
        if (package.empty()) {
            out.noPicture = true;
            return fail("the picture " + level + " is neither on this machine nor shipped with the game, and " +
                        (download ? why : "downloads are off"));
        }
    }

    // The process id and the serial keep simultaneous exports of one picture in separate folders,
    // for example "cat.sheet4711-0" and "cat.sheet4711-1". The serial is atomic because SheetJob
    // threads get here too.
    static std::atomic<int> serial{0};
    WorkDir work(Engine::DataLayout(dataDir).ZipCacheDir() + level + ".sheet" + std::to_string(::getpid()) + "-" +
                 std::to_string(serial++));
    const std::string inner = work.path + "/" + level + ".dat";
    const std::string files = work.path + "/" + level + "/" + level;
    // The outer archive may hold a second one, LEVEL.dat, with its own password. The test for it
    // works only after the outer one is unpacked; without a .dat the outer files are used as they
    // are.
    if (!ArchiveUtility::DecompressZip(package, work.path, RuntimeDef::UnzipOutterPw()) ||
        (IsFile(inner) && !ArchiveUtility::DecompressZip(inner, work.path, RuntimeDef::UnzipInnerPw())))
        return fail("the package of " + level + " does not open");

    std::string why;
    auto markText = Engine::FileSystem::ReadText(files + "_mark.json");
    auto mark = markText ? GamePlay::PaintMarkData::FromJson(*markText, &why) : std::nullopt;
    // A missing mark file leaves why empty, so the reason is added only when the parser gave one.
    if (!mark) return fail("the zones of " + level + " cannot be read" + (why.empty() ? "" : ": " + why));
    auto zone = Engine::LoadImageFile(files + "_zone.jpg", {}, &why);
    if (!zone) return fail("the zone picture of " + level + " cannot be decoded: " + why);
    auto grey = Engine::LoadImageFile(files + "_grey.jpg", {}, &why);
    // The grey picture is optional. One of another size is dropped, since both pictures are read
    // with the same pixel index; ink then stays empty.
    if (grey && (grey->width != zone->width || grey->height != zone->height)) grey.reset();

    Print::SheetPicture pic;
    pic.width = zone->width;
    pic.height = zone->height;
    const std::size_t n = static_cast<std::size_t>(pic.width) * pic.height;
    pic.zoneMap.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Pixels take four bytes each: in a picture 100 wide, x = 3, y = 2 is pixel 203 and starts
        // at byte 812.
        const std::uint8_t* p = &zone->pixels[i * 4];
        pic.zoneMap[i] = Utility::ZoneColorCode::RGB2ZoneUid(p[0], p[1], p[2]);
    }
    if (grey) {
        pic.ink.resize(n);
        // Ink is the inverse of brightness, taken from the first channel: white 255 becomes 0,
        // black 0 becomes 255.
        for (std::size_t i = 0; i < n; ++i) pic.ink[i] = static_cast<std::uint8_t>(255 - grey->pixels[i * 4]);
    }
    for (const auto& z : mark->zones)
        if (z.uid != 0) pic.zones.push_back({z.uid, z.sketchId});
    // The player's own palette names its colours (kept beside the picture's package).
    std::vector<std::string> names;
    if (auto text = Engine::FileSystem::ReadText(Engine::DataLayout(dataDir).MyPictureDir() + level + "/" +
                                                 std::string(Print::kPaletteNamesFile))) {
        names = Print::ReadPaletteNames(*text);
    }
    for (const auto& s : mark->sketches) {
        Print::SheetColour c;
        c.id = s.id;
        // Without the clamp the cast would wrap, turning 300 into 44 instead of 255.
        c.r = static_cast<std::uint8_t>(std::clamp(s.r, 0, 255));
        c.g = static_cast<std::uint8_t>(std::clamp(s.g, 0, 255));
        c.b = static_cast<std::uint8_t>(std::clamp(s.b, 0, 255));
        // Names are matched by id, counted from 1: with three names, id 3 takes names[2] and id 4
        // stays unnamed. Testing s.id >= 1 first keeps a negative id from becoming a huge unsigned
        // number.
        if (s.id >= 1 && static_cast<std::size_t>(s.id) <= names.size()) c.name = names[s.id - 1];
        pic.palette.push_back(std::move(c));
    }
    SheetCaption caption = SheetCaptionOf(assetsDir, level);
    pic.credit = std::move(caption.credit);
    pic.title = std::move(caption.title);

    Print::SheetOptions opt = options;
    if (opt.fontDir.empty()) opt.fontDir = assetsDir + "/fonts";
    // The whole result is kept even on failure, because ExportSheetCommand reads its error to
    // choose the exit code.
    out.sheet = Print::WriteColouringSheet(pic, opt, file);
    if (!out.sheet.ok()) return fail(out.sheet.message);
    out.ok = true;
    out.message = file;
    return out;
}

int ExportSheetCommand(const std::string& dataDir, const std::string& assetsDir, const std::string& level,
                       const std::string& file, const Print::SheetOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    SheetExportResult r = ExportColouringSheet(dataDir, assetsDir, level, file, options, true);
    if (!r.ok) {
        std::fprintf(stderr, "quorvel: no sheet of %s: %s\n", level.c_str(), r.message.c_str());
        // A wrong file ending sets neither noPicture nor a sheet error, so the name is examined
        // again here.
        const bool usage = r.noPicture || r.sheet.error == Print::SheetError::Folder ||
                           Print::SheetFormatOf(file) == Print::SheetFormat::None;
        return usage ? 2 : 1;
    }
    int leaders = 0;
    for (const auto& p : r.sheet.report.numbers) leaders += p.leader ? 1 : 0;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "quorvel: %s written (%zu numbers, %d in the margin, %s, %.1f s)\n", file.c_str(),
                 r.sheet.report.numbers.size(), leaders, r.sheet.report.landscape ? "landscape" : "portrait", s);
    return 0;
}

namespace {

// Letter where the player's locale prints on it (the United States, Canada, Mexico, the
// Philippines), A4 everywhere else.
Print::Paper PaperOfLocale() {
    // The first variable that is set and not empty decides alone: LC_PAPER=de_DE with LANG=en_US
    // gives A4, because LANG is no longer looked at.
    for (const char* var : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        const std::string s(v);
        for (const char* region : {"_US", "_CA", "_MX", "_PH"})
            if (s.find(region) != std::string::npos) return Print::Paper::Letter;
        return Print::Paper::A4;
    }
    return Print::Paper::A4;
}

// One sheet written on a thread of its own (unpacking and tracing take a moment); the package
// must be on the machine, since downloads are polled by the main loop.
class SheetJob : public UI::ISheetTask {
public:
    SheetJob(std::string dataDir, std::string assetsDir, std::string level, std::string file) {
        // Started in the constructor's body, when all members are initialised. The thread keeps
        // this pointer, so the job must stay at one address; the strings are moved in because the
        // parameters end with the constructor.
        thread_ = std::thread([this, dataDir = std::move(dataDir), assetsDir = std::move(assetsDir),
                               level = std::move(level), file = std::move(file)] {
            Print::SheetOptions options;
            options.outline = true;  // a sheet to colour in
            options.paper = PaperOfLocale();
            SheetExportResult r = ExportColouringSheet(dataDir, assetsDir, level, file, options, false);
            ok_ = r.ok;
            if (!r.ok) error_ = r.message;
            // Set last: the atomic store publishes ok_ and error_, which are plain members and may
            // be read by another thread only once done_ is true.
            done_ = true;
        });
    }
    ~SheetJob() override {
        // Destroying a job early blocks until its export ends. A std::thread destroyed while
        // joinable would terminate the program.
        if (thread_.joinable()) thread_.join();
    }
    bool Done() const override { return done_; }
    bool Ok() const override { return done_ && ok_; }
    std::string Error() const override { return done_ ? error_ : std::string(); }

private:
    std::atomic<bool> done_{false};
    bool ok_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace

void InstallSheetMaker() {
    UI::SetSheetTaskMaker([](const std::string& level, const std::string& file) -> std::shared_ptr<UI::ISheetTask> {
        std::string assets;
        if (auto* app = Engine::App::Instance()) assets = app->assetsDir();
        // Both folders are looked up on the calling thread when the task is made, so the worker
        // gets only its own strings.
        return std::make_shared<SheetJob>(Engine::Services::Get().System().DataDirectory(), assets, level, file);
    });
}

}  // namespace Quorvel
