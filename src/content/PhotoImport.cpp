/*
 * Turns a picture file into a playable level and keeps it on disk. LoadImportFile reads the bytes
 * and LoadImportBytes recognises the format, checks it and produces an upright, size-limited
 * ImportSource. ImportBuild::Start hands that source to a detached worker, whose Run makes the
 * level, stores the result and sets done_ last; the accessors give nothing useful before that.
 * MyPictureUtility then encodes a finished level into a folder named after its id, and lists or
 * deletes such folders. Expected problems come back as failure codes or false with a text.
 */
#include "content/PhotoImport.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "base/IdRule.h"
#include "content/PlayerModule.h"
#include "engine/Log.h"
#include "base/Image.h"
#include "pipeline/Package.h"

namespace Quorvel::Utility {
namespace fs = std::filesystem;
namespace LB = LevelBuilder;

// None and Cancelled give an empty key, as neither is an error to tell the player about.
const char* ImportFailureKey(ImportFailure failure) {
    switch (failure) {
        case ImportFailure::None: return "";
        case ImportFailure::Unreadable: return "IMPORT_UNREADABLE";
        case ImportFailure::NotImage: return "IMPORT_NOT_IMAGE";
        case ImportFailure::Damaged: return "IMPORT_DAMAGED";
        case ImportFailure::TooLarge: return "IMPORT_TOO_LARGE";
        case ImportFailure::SideTooLong: return "IMPORT_SIDE_TOO_LONG";
        case ImportFailure::TooSmall: return "IMPORT_TOO_SMALL";
        case ImportFailure::UnsafeSvg: return "IMPORT_UNSAFE_SVG";
        case ImportFailure::NoZones: return "IMPORT_NO_ZONES";
        case ImportFailure::Disk: return "IMPORT_DISK";
        case ImportFailure::Cancelled: return "";
    }
    return "";
}

namespace {

ImportLoad Fail(ImportFailure f, std::string detail) {
    ImportLoad r;
    r.failure = f;
    r.detail = std::move(detail);
    return r;
}

bool StartsWith(const std::vector<std::uint8_t>& b, std::size_t at, const char* s) {
    const std::size_t n = std::strlen(s);
    return b.size() >= at + n && std::memcmp(b.data() + at, s, n) == 0;
}

bool IsPng(const std::vector<std::uint8_t>& b) { return b.size() >= 8 && b[0] == 0x89 && StartsWith(b, 1, "PNG"); }
bool IsJpeg(const std::vector<std::uint8_t>& b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }
// Bytes 4 to 7 hold the RIFF length, which differs from file to file, so they are skipped.
bool IsWebp(const std::vector<std::uint8_t>& b) { return StartsWith(b, 0, "RIFF") && StartsWith(b, 8, "WEBP"); }

// Text that opens like an SVG document: optional byte-order mark and white space, then markup
// with an <svg element near the start.
bool LooksLikeSvg(const std::vector<std::uint8_t>& b) {
    std::size_t i = 0;
    if (StartsWith(b, 0, "\xEF\xBB\xBF")) i = 3;
    while (i < b.size() && std::isspace(b[i])) ++i;
    if (i >= b.size() || b[i] != '<') return false;
    // Only the first 64 KiB are searched, which bounds the work on a large file. A zero byte in
    // that stretch marks the data as binary rather than text.
    const std::size_t window = std::min<std::size_t>(b.size(), 64 * 1024);
    const std::string head(reinterpret_cast<const char*>(b.data()), window);
    if (head.find('\0') != std::string::npos) return false;
    return head.find("<svg") != std::string::npos;
}

// The EXIF orientation (1..8) of a JPEG, 1 when it has none.
int JpegOrientation(const std::vector<std::uint8_t>& b) {
    // Starts behind the two-byte start marker, which IsJpeg has already matched for the caller.
    std::size_t i = 2;
    while (i + 4 <= b.size() && b[i] == 0xFF) {
        const int marker = b[i + 1];
        if (marker == 0xDA || marker == 0xD9) break;  // image data: no more headers
        // The length is big-endian and counts its own two bytes but not the marker. With i = 2 and
        // a length of 16, the contents run from 6 up to 20, where the next marker is expected.
        const std::size_t len = (std::size_t(b[i + 2]) << 8) | b[i + 3];
        if (len < 2 || i + 2 + len > b.size()) break;
        const std::size_t seg = i + 4, segEnd = i + 2 + len;
        // More than 14 bytes means the six-byte Exif mark and the eight-byte TIFF header both fit,
        // so the byte-order letters and the directory offset can be read.
        if (marker == 0xE1 && segEnd - seg > 14 && std::memcmp(b.data() + seg, "Exif\0\0", 6) == 0) {
            const std::size_t t = seg + 6;
            const bool le = b[t] == 'I' && b[t + 1] == 'I';
            if (!le && !(b[t] == 'M' && b[t + 1] == 'M')) return 1;
            // Both readers follow the byte order the header declares and give 0 for a read past
            // the segment, so a damaged offset cannot lead beyond it.
            auto u16 = [&](std::size_t at) -> unsigned {
                if (at + 2 > segEnd) return 0;
                return le ? b[at] | (b[at + 1] << 8) : (b[at] << 8) | b[at + 1];
            };
            auto u32 = [&](std::size_t at) -> std::uint32_t {
                if (at + 4 > segEnd) return 0;
                return le ? std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
                                (std::uint32_t(b[at + 3]) << 24)
                          : (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
                                (std::uint32_t(b[at + 2]) << 8) | std::uint32_t(b[at + 3]);
            };
            // Offsets inside the EXIF data count from the TIFF header at t, not from the start of
            // the file.
            const std::uint32_t ifd = u32(t + 4);
            if (ifd == 0 || t + ifd + 2 > segEnd) return 1;
            const unsigned count = u16(t + ifd);
            for (unsigned e = 0; e < count; ++e) {
                // A directory entry has 12 bytes: tag (2), type (2), count (4) and value (4). The
                // orientation is a 16-bit number, so it sits in the first two value bytes, at
                // offset 8, in either byte order.
                const std::size_t at = t + ifd + 2 + std::size_t(e) * 12;
                if (at + 12 > segEnd) break;
                if (u16(at) == 0x0112) {
                    const unsigned v = u16(at + 8);
                    return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
                }
            }
            return 1;
        }
        i = segEnd;
    }
    return 1;
}

// Turns the pixels the way the camera asked, so the photo stands upright.
LB::Image Orient(const LB::Image& src, int orientation) {
    if (orientation <= 1 || orientation > 8) return src;
    const int w = src.width, h = src.height;
    // Orientations 5 to 8 include a quarter turn, so width and height change places.
    const bool swap = orientation >= 5;
    LB::Image out(swap ? h : w, swap ? w : h);
    for (int oy = 0; oy < out.height; ++oy)
        for (int ox = 0; ox < out.width; ++ox) {
            // Works backwards: for each target pixel it finds the source pixel, so no target is
            // left unfilled. With orientation 6 and a 4 x 3 source the result is 3 x 4, and its
            // corner (0, 0) comes from (0, 2): the bottom left moves to the top left, a clockwise
            // quarter turn.
            int sx = ox, sy = oy;
            switch (orientation) {
                case 2: sx = w - 1 - ox; break;
                case 3: sx = w - 1 - ox, sy = h - 1 - oy; break;
                case 4: sy = h - 1 - oy; break;
                case 5: sx = oy, sy = ox; break;
                case 6: sx = oy, sy = h - 1 - ox; break;
                case 7: sx = w - 1 - oy, sy = h - 1 - ox; break;
                case 8: sx = w - 1 - oy, sy = ox; break;
                default: break;
            }
            std::memcpy(out.At(ox, oy), src.At(sx, sy), 4);
        }
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value of an attribute that starts at `at` (just after its name): "= 'value'" or '= "value"'.
std::string AttributeValue(const std::string& s, std::size_t at) {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    if (at >= s.size() || s[at] != '=') return {};
    ++at;
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    if (at >= s.size() || (s[at] != '"' && s[at] != '\'')) return {};
    const char q = s[at];
    const std::size_t end = s.find(q, at + 1);
    // For the text ="#a" the opening quote is at 1 and the closing one at 4, so two characters
    // from 2 are returned: #a. Without a closing quote the rest of the text is the value.
    return s.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The colon counts as part of a name, so xlink:href is one name and the href inside it does not
// start another.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':'; }

}  // namespace

// Searches the lower-cased text instead of parsing it, so a forbidden word counts wherever it
// stands, even in a comment or a caption. True means the drawing must be refused.
bool SvgReachesOutside(const std::string& svgText) {
    const std::string s = Lower(svgText);
    for (const char* bad : {"<script", "<!entity", "<foreignobject", "@import", "<iframe", "javascript:"})
        if (s.find(bad) != std::string::npos) return true;
    // A document type may pull in outside definitions.
    if (std::size_t d = s.find("<!doctype"); d != std::string::npos) {
        // An unclosed declaration is taken to run to the end of the text. An opening bracket
        // starts a set of definitions inside the declaration, which is refused like an outside
        // one.
        const std::size_t end = s.find('>', d);
        const std::string decl = s.substr(d, end == std::string::npos ? std::string::npos : end - d);
        if (decl.find("system") != std::string::npos || decl.find("public") != std::string::npos ||
            decl.find('[') != std::string::npos)
            return true;
    }
    // Event handlers (onload=, onclick=, ...) and references: only to parts of the document itself
    // ("#id") or to pixels carried inside it (data:image/png, jpeg, gif, webp).
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Names are tested only where one begins, so the letters "on" or "src" in the middle of a
        // longer word are passed over.
        const bool start = i == 0 || !IsNameChar(s[i - 1]);
        if (!start) continue;
        // An attribute named on...: it follows white space inside a tag.
        if (i > 0 && std::isspace(static_cast<unsigned char>(s[i - 1])) && s.compare(i, 2, "on") == 0) {
            std::size_t j = i + 2;
            while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
            std::size_t k = j;
            while (k < s.size() && std::isspace(static_cast<unsigned char>(s[k]))) ++k;
            // At least one letter must follow "on", and an equals sign must come after optional
            // white space: "onload =" matches, while the word "once" in running text does not.
            if (j > i + 2 && k < s.size() && s[k] == '=') return true;
        }
        std::size_t nameEnd = std::string::npos;
        if (s.compare(i, 10, "xlink:href") == 0) nameEnd = i + 10;
        else if (s.compare(i, 4, "href") == 0) nameEnd = i + 4;
        else if (s.compare(i, 3, "src") == 0) nameEnd = i + 3;
        // The character after the name must end it, so hreflang is not taken for href.
        if (nameEnd != std::string::npos && (nameEnd >= s.size() || !IsNameChar(s[nameEnd]))) {
            std::string v = AttributeValue(s, nameEnd);
            // When the value is nothing but white space, the search gives npos and the erase
            // empties it, which leaves no reference to judge.
            v.erase(0, v.find_first_not_of(" \t\r\n"));
            if (!v.empty() && v[0] != '#') {
                const bool inlinePixels = v.rfind("data:image/png", 0) == 0 || v.rfind("data:image/jpeg", 0) == 0 ||
                                          v.rfind("data:image/gif", 0) == 0 || v.rfind("data:image/webp", 0) == 0;
                if (!inlinePixels) return true;
            }
        }
    }
    // CSS references: url(#id) only.
    for (std::size_t u = s.find("url("); u != std::string::npos; u = s.find("url(", u + 4)) {
        // Quotes and white space before the target are skipped, so url('#g') is accepted. A url(
        // that ends the text, or one holding data:, is refused; embedded pixels are accepted only
        // in the attributes above.
        std::size_t v = u + 4;
        while (v < s.size() && (std::isspace(static_cast<unsigned char>(s[v])) || s[v] == '"' || s[v] == '\'')) ++v;
        if (v >= s.size() || s[v] != '#') return true;
    }
    return false;
}

// Chooses the reader by the content's first bytes, never by the file name, and tries the pixel
// formats before SVG. Exceptions for build errors and lack of memory are turned into failure codes
// here.
ImportLoad LoadImportBytes(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    if (bytes.empty()) return Fail(ImportFailure::NotImage, name + " is empty");
    if (bytes.size() > kImportMaxFileBytes) return Fail(ImportFailure::TooLarge, name + " is too large");
    auto source = std::make_shared<ImportSource>();
    source->name = name;
    try {
        if (IsPng(bytes) || IsJpeg(bytes) || IsWebp(bytes)) {
            Engine::DecodeOptions options;
            options.maxPixels = LB::kSourceMaxPixels;
            options.allowWebp = true;
            std::string error;
            std::optional<Engine::Image> decoded = Engine::DecodeImage(bytes, options, &error);
            if (!decoded) {
                // The decoder's message is all that tells these cases apart, so a change to its
                // wording changes the code reported here. A side refusal wins when both tests
                // match, and any other message means Damaged.
                const bool large = error.find("refused") != std::string::npos || error.find("out of memory") != std::string::npos;
                const bool side = error.find(Engine::kSideRefused) != std::string::npos;
                return Fail(side ? ImportFailure::SideTooLong : large ? ImportFailure::TooLarge : ImportFailure::Damaged,
                            name + ": " + error);
            }
            // These are the file's own dimensions, taken before shrinking and turning; for a JPEG
            // with orientation 5 to 8 the finished image has its sides the other way round.
            source->fileWidth = decoded->width;
            source->fileHeight = decoded->height;
            // The long side must reach the minimum and the short side at least 16, so a strip of
            // 3000 x 10 is refused despite its length.
            if (std::max(decoded->width, decoded->height) < LB::kMinRasterSide || std::min(decoded->width, decoded->height) < 16)
                return Fail(ImportFailure::TooSmall, name + " is " + std::to_string(decoded->width) + " x " +
                                                         std::to_string(decoded->height));
            LB::Image img;
            img.width = decoded->width;
            img.height = decoded->height;
            // The pixels are moved rather than copied, so a large photo is not held twice.
            img.px = std::move(decoded->pixels);
            decoded.reset();
            // Shrinking comes before turning so that Orient, which needs a second image, handles
            // fewer pixels. The long side stays the same length under a quarter turn, so the limit
            // still holds afterwards.
            if (std::max(img.width, img.height) > kImportLongSide) img = LB::ResizeLongSide(img, kImportLongSide);
            if (IsJpeg(bytes)) img = Orient(img, JpegOrientation(bytes));
            source->image = std::move(img);
            return ImportLoad{std::move(source), ImportFailure::None, {}};
        }
        if (LooksLikeSvg(bytes)) {
            const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            // This check has to come before RasteriseSvg, so that a refused drawing never reaches
            // the rasteriser.
            if (SvgReachesOutside(text)) return Fail(ImportFailure::UnsafeSvg, name + " refers to outside files or scripts");
            LB::LoadOptions lo;
            lo.longSide = kImportLongSide;
            source->image = LB::RasteriseSvg(text, lo, name);
            // A drawing reports the size it was rasterised at, not a size written in the file.
            source->fileWidth = source->image.width;
            source->fileHeight = source->image.height;
            source->drawing = true;
            return ImportLoad{std::move(source), ImportFailure::None, {}};
        }
    } catch (const LB::BuildError& e) {
        return Fail(ImportFailure::Damaged, e.what());
    } catch (const std::bad_alloc&) {
        return Fail(ImportFailure::TooLarge, name + ": out of memory");
    }
    return Fail(ImportFailure::NotImage, name + " is none of PNG, JPEG, WebP or SVG");
}

ImportLoad LoadImportFile(const std::string& path) {
    const fs::path p(path);
    const std::string name = p.filename().string();
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return Fail(ImportFailure::Unreadable, path + " is not a file");
    const auto size = fs::file_size(p, ec);
    if (ec) return Fail(ImportFailure::Unreadable, path + ": " + ec.message());
    // The size is tested before the buffer is allocated, so an oversized file costs no memory.
    // LoadImportBytes tests again because it can be called directly.
    if (size > kImportMaxFileBytes) return Fail(ImportFailure::TooLarge, path + " has " + std::to_string(size) + " bytes");
    std::ifstream in(p, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // An empty file skips the read and goes on to LoadImportBytes, which reports it as NotImage. A
    // file that has become shorter since its size was taken fails the read.
    if (!in || (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))))
        return Fail(ImportFailure::Unreadable, path + " cannot be read");
    return LoadImportBytes(bytes, name);
}

// ---------------------------------------------------------------- building

namespace {
// Thrown by the progress callback to unwind out of MakeLevel. It has no std::exception base, so
// the general handler in Run cannot mistake it for a failed build.
struct CancelledBuild {};

// One mutex and one condition variable serve all builds. A finishing build wakes every waiter, and
// each checks its own build's done_.
struct BuildWaiters {
    std::mutex mutex;
    std::condition_variable cv;
};
BuildWaiters& Waiters() {
    static BuildWaiters* w = new BuildWaiters;  // outlives workers still running at exit
    return *w;
}
}  // namespace

std::shared_ptr<ImportBuild> ImportBuild::Start(std::shared_ptr<const ImportSource> source, int colours, std::string id,
                                                std::shared_ptr<const Print::Palette> palette) {
    std::shared_ptr<ImportBuild> build(new ImportBuild);
    // The fields Run reads are set before the thread starts, so the worker needs no lock for them.
    build->colours_ = colours;
    build->palette_ = std::move(palette);
    // The worker holds the build, so a panel that lets go of it early does not wait for it.
    std::thread([build, source = std::move(source), id = std::move(id)]() mutable {
        build->Run(std::move(source), std::move(id));
    }).detach();
    return build;
}

ImportBuild::~ImportBuild() = default;

void ImportBuild::Run(std::shared_ptr<const ImportSource> source, std::string id) {
    ImportFailure failure = ImportFailure::None;
    std::string error;
    LB::LevelPictures level;
    try {
        // A null or empty source takes the same path as a failed build and ends as NoZones.
        if (!source || source->image.Empty()) throw LB::BuildError("no picture");
        LB::MakeOptions options;
        options.size = std::max(source->image.width, source->image.height);
        options.quantize.maxColors = colours_;
        if (palette_)
            for (const auto& c : palette_->colours) options.quantize.fixedPalette.push_back(LB::Rgb{c.r, c.g, c.b});
        options.photo = source->drawing ? 0 : 1;
        // A photo gets the detail limits of the table row whose colour count equals colours_;
        // without such a row the option defaults stay. The casts cut off fractions, so 37.5 would
        // become 37.
        if (!source->drawing)
            for (const ImportDetail& d : kImportDetails)
                if (d.colours == colours_) {
                    const int w = source->image.width, h = source->image.height;
                    options.segment.minArea = static_cast<int>(LB::DefaultMinArea(w, h) * d.areaScale);
                    options.segment.minDiameter = static_cast<int>(LB::DefaultMinDiameter(w, h) * d.diameterScale);
                    options.segment.maxZones = d.maxZones;
                }
        // Cancelling takes effect when MakeLevel next reports progress, not at once. Reports are
        // mapped to 0.02 to 0.98 (0.5 stays 0.5), which leaves 1 for the end of Run.
        options.progress = [this](float p) {
            if (cancel_) throw CancelledBuild{};
            progress_ = 0.02f + 0.96f * std::clamp(p, 0.f, 1.f);
        };
        level = LB::MakeLevel(source->image, id, options, source->drawing);
        // The names are added in the same order as the colours given to fixedPalette above.
        if (palette_)
            for (const auto& c : palette_->colours) level.colourNames.push_back(c.name);
        // Catches a cancel that arrived after the last progress report, so that its level is not
        // published.
        if (cancel_) throw CancelledBuild{};
    } catch (const CancelledBuild&) {
        failure = ImportFailure::Cancelled;
    } catch (const LB::BuildError& e) {
        failure = ImportFailure::NoZones;
        error = e.what();
    } catch (const std::bad_alloc&) {
        // This handler must stand before the one for std::exception, the base of bad_alloc, or
        // running out of memory would be reported as NoZones.
        failure = ImportFailure::TooLarge;
        error = "out of memory";
    } catch (const std::exception& e) {
        failure = ImportFailure::NoZones;
        error = e.what();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = failure;
        error_ = std::move(error);
        if (failure == ImportFailure::None) level_ = std::move(level);
    }
    // Set after a failure or a cancel too, so full progress does not mean that a level exists.
    progress_ = 1.f;
    {
        // done_ changes under the mutex that Wait holds while testing it; otherwise the
        // notification could fall between the test and the sleep and be missed. It comes after the
        // results are stored, because Failure and Level read them once done_ is true.
        std::lock_guard<std::mutex> lock(Waiters().mutex);
        done_ = true;
    }
    Waiters().cv.notify_all();
}

// None is also the answer while the build is running, so it means success only once the build is
// done.
ImportFailure ImportBuild::Failure() const {
    if (!done_) return ImportFailure::None;
    return failure_;
}

// The pointer leads into the build itself, so the caller must keep the build alive while using it.
// It is null while running and after a failure.
const LB::LevelPictures* ImportBuild::Level() const {
    if (!done_ || failure_ != ImportFailure::None) return nullptr;
    return &level_;
}

void ImportBuild::Wait() {
    std::unique_lock<std::mutex> lock(Waiters().mutex);
    Waiters().cv.wait(lock, [this] { return done_.load(); });
}

// ---------------------------------------------------------------- storing

std::string MyPictureUtility::Dir() { return Module::PlayerModule::Layout().MyPictureDir(); }
// Joined without a separator, so Dir must end with a slash.
std::string MyPictureUtility::FolderOf(const std::string& id) { return Dir() + id; }
std::string MyPictureUtility::PackageOf(const std::string& id) { return FolderOf(id) + "/" + id + ".pdf"; }
std::string MyPictureUtility::ThumbnailOf(const std::string& id) { return FolderOf(id) + "/" + ThumbnailFile; }

namespace {
// The prefix requirement keeps Store and Delete away from folders of pictures that are not the
// player's own.
bool IsMyId(const std::string& id) {
    return IdRule::IsValid(id) && id.rfind(MyPictureUtility::IdPrefix, 0) == 0;
}
}  // namespace

bool MyPictureUtility::IsMine(const std::string& id) {
    if (!IsMyId(id)) return false;
    std::error_code ec;
    return fs::is_regular_file(PackageOf(id), ec);
}

std::vector<std::string> MyPictureUtility::List() {
    std::vector<std::string> ids;
    std::error_code ec;
    for (fs::directory_iterator it(Dir(), ec), end; !ec && it != end; it.increment(ec)) {
        // IsMine drops a folder without its package, and also the temporary folders of Store,
        // whose leading dot is no id character.
        const std::string id = it->path().filename().string();
        if (IsMine(id)) ids.push_back(id);
    }
    // The time is part of the id.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    return ids;
}

std::string MyPictureUtility::NewId(const std::function<bool(const std::string&)>& taken) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // UTC keeps the order of ids independent of time zone and summer-time changes.
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char suffix[8];
        // Four padded hex digits, so 0x2f gives 002f; with the final zero they fit the eight
        // bytes.
        std::snprintf(suffix, sizeof suffix, "%04x", static_cast<unsigned>(rng() & 0xFFFF));
        std::string id = std::string(IdPrefix) + stamp + "_" + suffix;
        std::error_code ec;
        // An id is passed over when its folder exists or when the caller's test, which may be
        // empty, claims it. After 1000 failed attempts the result is an empty string, which
        // callers must check for.
        if (fs::exists(FolderOf(id), ec)) continue;
        if (taken && taken(id)) continue;
        return id;
    }
    return {};
}

bool MyPictureUtility::Store(const LB::LevelPictures& level, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Engine::LogWarning("[MyPictureUtility] Store " + level.id + ": " + why);
        return false;
    };
    if (!IsMyId(level.id)) return fail("not an id of the player's own pictures");
    std::error_code ec;
    const fs::path folder = FolderOf(level.id);
    // A stored picture is never overwritten; the caller has to delete it or take a new id.
    if (fs::exists(folder, ec)) return fail("the folder exists already");
    // The temporary folder lies beside the final one, so moving it into place is a plain rename
    // within one directory.
    const fs::path temp = Dir() + "." + level.id + ".part";
    auto cleanup = [&] {
        std::error_code e;
        fs::remove_all(temp, e);
    };
    try {
        // All encoding happens before the disk is touched, so an encoder's exception leaves no
        // half-written folder.
        const LB::LevelFiles files = LB::EncodeLevel(level, 90);
        const std::vector<std::uint8_t> package = LB::PackLevel(files, level.id, {});
        const std::vector<std::uint8_t> thumb = LB::EncodeJpeg(LB::MakeThumbnail(level.grey, level.colour, 400, LB::ThumbStyle::Shaded), 88);
        // Clears what an interrupted earlier attempt with this id may have left behind.
        cleanup();
        fs::create_directories(temp, ec);
        if (ec) return fail("cannot make " + temp.string() + ": " + ec.message());
        auto write = [&](const fs::path& p, const std::vector<std::uint8_t>& b) {
            std::ofstream out(p, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
            // Flushing first brings buffered write errors to light before the stream is tested. A
            // file that did not open fails the same test.
            out.flush();
            return static_cast<bool>(out);
        };
        // Only the names are known here, so the colour values are filled with zeros. A level
        // without names gets no names file.
        const std::string names = level.colourNames.empty() ? std::string() : [&] {
            Print::Palette p;
            for (const auto& n : level.colourNames) p.colours.push_back({0, 0, 0, n});
            return Print::PaletteNamesJson(p);
        }();
        // The names of an own palette, for the key of the picture's colouring sheet.
        if (!write(temp / (level.id + ".pdf"), package) || !write(temp / ThumbnailFile, thumb) ||
            (!names.empty() &&
             !write(temp / std::string(Print::kPaletteNamesFile), std::vector<std::uint8_t>(names.begin(), names.end())))) {
            cleanup();
            return fail("cannot write into " + temp.string());
        }
        // The whole folder appears at once.
        fs::rename(temp, folder, ec);
        if (ec) {
            cleanup();
            return fail("cannot rename into place: " + ec.message());
        }
    } catch (const std::exception& e) {
        cleanup();
        return fail(e.what());
    }
    Engine::LogInfo("[MyPictureUtility] stored " + level.id);
    return true;
}

bool MyPictureUtility::Delete(const std::string& id) {
    // The id is checked before it becomes a path for remove_all.
    if (!IsMyId(id)) return false;
    std::error_code ec;
    fs::remove_all(FolderOf(id), ec);
    if (ec) Engine::LogWarning("[MyPictureUtility] Delete " + id + ": " + ec.message());
    // Success means the folder is gone, so deleting a picture that was not there also gives true.
    return !fs::exists(FolderOf(id), ec);
}

}  // namespace Quorvel::Utility
