/*
 * Wraps a level's four files in two nested zips and opens such packages again for checking.
 * PackLevel puts the files under <id>/ in an inner archive, which becomes the single entry
 * <id>.dat of the outer one; UnpackLevel undoes this and refuses missing or foreign entries.
 * OpenLevel turns the file bytes into pictures and mark data, and ValidatePackage chains the two
 * before running the level checks. The id ties the layers together, so it is checked before any
 * entry name is built from it. Failures travel as BuildError, which ValidatePackage turns into
 * report lines.
 */
#include "Package.h"

#include <random>

#include "StableZip.h"
#include "base/Zip.h"
#include "base/PackagePasswords.h"

namespace Quorvel::LevelBuilder {
namespace fs = std::filesystem;
using Utility::ZipCompression;
using Utility::ZipEncryption;
using Utility::ZipWriter;

namespace {

// An empty option falls back to the game's setting, so a package cannot be given an empty password
// through PackOptions. Packing and unpacking both resolve passwords here, so equal options open
// what they wrote.
std::string Outer(const PackOptions& o) { return o.outerPw.empty() ? Utility::PackagePasswords::Outter() : o.outerPw; }
std::string Inner(const PackOptions& o) { return o.innerPw.empty() ? Utility::PackagePasswords::Inner() : o.innerPw; }

// Borrows the bytes without copying: the vector must outlive the view and keep its size meanwhile.
std::string_view View(const std::vector<std::uint8_t>& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// ZipWriter reports failure by return value, so its calls go through here to become a BuildError
// with the writer's own message.
void Check(bool ok, const ZipWriter& w, const std::string& what) {
    if (!ok) throw BuildError("cannot write " + what + ": " + w.Error());
}

// A temporary file for the inner archive, removed when this goes out of scope.
class TempFile {
public:
    // Only picks a name; the file appears when someone writes to Path(). Each thread has its own
    // randomly seeded generator, so parallel unpackings need no lock and are very unlikely to
    // share a name.
    TempFile() {
        static thread_local std::mt19937_64 rng{std::random_device{}()};
        path_ = fs::temp_directory_path() / ("quorvel-inner-" + std::to_string(rng()) + ".zip");
    }
    ~TempFile() {
        // The error_code overload keeps a failed delete from throwing out of the destructor, which
        // would end the program. A file that was never written is no error either.
        std::error_code ec;
        fs::remove(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

std::vector<std::uint8_t> PackLevel(const LevelFiles& files, const std::string& id, const PackOptions& options) {
    RequireValidId(id, "level id");
    if (!options.pkware) {
        // AES: written by the levelbuilder itself, so the same level always gives the same bytes.
        StableZip inner(Inner(options));
        inner.AddDirectory(id + "/");
        inner.AddBytes(id + "/" + ColourFileName(id), View(files.colourJpg), false);
        inner.AddBytes(id + "/" + ZoneFileName(id), View(files.zonePng), false);
        inner.AddBytes(id + "/" + GreyFileName(id), View(files.greyJpg), false);
        inner.AddBytes(id + "/" + MarkFileName(id), files.markJson, true);
        // Kept in a local because View only borrows it while the outer archive is built.
        const auto innerBytes = inner.Finish();
        StableZip outer(Outer(options));
        outer.AddBytes(id + ".dat", View(innerBytes), false);
        return outer.Finish();
    }
    const ZipEncryption method = ZipEncryption::TraditionalPkware;
    std::string error;
    auto inner = ZipWriter::CreateInMemory(&error);
    if (!inner) throw BuildError("cannot start the inner archive: " + error);
    inner->SetEncryption(method, Inner(options));
    // Pictures are compressed already; the mark file shrinks well.
    Check(inner->AddDirectory(id + "/"), *inner, "the inner archive");
    Check(inner->AddBytes(id + "/" + ColourFileName(id), View(files.colourJpg), ZipCompression::Store), *inner, "the inner archive");
    Check(inner->AddBytes(id + "/" + ZoneFileName(id), View(files.zonePng), ZipCompression::Store), *inner, "the inner archive");
    Check(inner->AddBytes(id + "/" + GreyFileName(id), View(files.greyJpg), ZipCompression::Store), *inner, "the inner archive");
    Check(inner->AddBytes(id + "/" + MarkFileName(id), files.markJson), *inner, "the inner archive");
    // Closed before its bytes are taken, so a failure while finishing the archive is caught here
    // and not wrapped into the package.
    Check(inner->Close(), *inner, "the inner archive");
    auto innerBytes = inner->TakeBytes();

    auto outer = ZipWriter::CreateInMemory(&error);
    if (!outer) throw BuildError("cannot start the package: " + error);
    outer->SetEncryption(method, Outer(options));
    Check(outer->AddBytes(id + ".dat", View(innerBytes), ZipCompression::Store), *outer, "the package");
    Check(outer->Close(), *outer, "the package");
    return outer->TakeBytes();
}

LevelFiles ReadLevelFiles(const fs::path& dir, std::string& id) {
    fs::path d = dir;
    // A trailing slash leaves the file name empty: "levels/cat/" becomes "levels/cat", which gives
    // the id "cat". The caller's id is overwritten even when a later step throws.
    if (d.filename().empty()) d = d.parent_path();
    id = d.filename().string();
    RequireValidId(id, "level folder name");
    LevelFiles f;
    f.colourJpg = ReadFileBytes(d / ColourFileName(id));
    f.zonePng = ReadFileBytes(d / ZoneFileName(id));
    f.greyJpg = ReadFileBytes(d / GreyFileName(id));
    f.markJson = ReadFileText(d / MarkFileName(id));
    return f;
}

LevelFiles UnpackLevel(const fs::path& package, const std::string& id, const PackOptions& options) {
    RequireValidId(id, "level id");
    std::error_code ec;
    if (!fs::is_regular_file(package, ec)) throw BuildError("cannot read " + package.string() + ": no such file");
    std::string error;
    auto outer = Utility::UnzipToMemory(package.string(), Outer(options), {}, &error);
    if (!outer) throw BuildError("the outer layer of the package cannot be opened (wrong outer password or a damaged file): " + error);
    // Points into the outer result, which therefore has to stay alive until the inner archive is
    // written out below.
    const std::vector<std::uint8_t>* innerBytes = nullptr;
    // The game refuses a package with anything but its own entries: they could replace other files.
    for (const auto& [name, bytes] : *outer)
        if (name == id + ".dat") innerBytes = &bytes;
    // Tested before foreign entries, so a package for "cat" that holds only "dog.dat" is reported
    // as lacking cat.dat.
    if (innerBytes == nullptr) throw BuildError("the package holds no " + id + ".dat");
    // The game refuses a package with anything but its own entries: they could replace other files.
    for (const auto& entry : *outer)
        if (entry.first != id + ".dat")
            throw BuildError("the package holds \"" + entry.first + "\", which is not one of " + id + "'s own entries");

    // The inner archive goes through a file because UnzipToMemory is given a path. The file is
    // removed on every way out, including the throws below.
    TempFile tmp;
    WriteFileAtomic(tmp.Path(), *innerBytes);
    auto inner = Utility::UnzipToMemory(tmp.Path().string(), Inner(options), {}, &error);
    if (!inner) throw BuildError("the inner layer " + id + ".dat cannot be opened (wrong inner password or a damaged archive): " + error);
    LevelFiles f;
    // Presence is tracked apart from content, so an entry of zero bytes counts as found and is
    // left for decoding to judge.
    bool colour = false, zone = false, grey = false, mark = false;
    for (auto& [name, bytes] : *inner) {
        if (name == id + "/" + ColourFileName(id)) f.colourJpg = std::move(bytes), colour = true;
        else if (name == id + "/" + ZoneFileName(id)) f.zonePng = std::move(bytes), zone = true;
        else if (name == id + "/" + GreyFileName(id)) f.greyJpg = std::move(bytes), grey = true;
        else if (name == id + "/" + MarkFileName(id)) f.markJson.assign(bytes.begin(), bytes.end()), mark = true;
        else throw BuildError(id + ".dat holds \"" + name + "\", which is not one of " + id + "'s own entries");
    }
    // Gathers every absent name before throwing, so one message lists them all; each brings its
    // own leading space.
    std::string missing;
    if (!colour) missing += " " + ColourFileName(id);
    if (!zone) missing += " " + ZoneFileName(id);
    if (!grey) missing += " " + GreyFileName(id);
    if (!mark) missing += " " + MarkFileName(id);
    if (!missing.empty()) throw BuildError(id + ".dat lacks" + missing + " in the folder " + id + "/");
    return f;
}

OpenedLevel OpenLevel(const LevelFiles& files, const std::string& id) {
    // The cap the game opens a package's pictures with (2048 x 2048, twice that a side).
    constexpr std::uint64_t kPictureMaxPixels = 4096ull * 4096;
    OpenedLevel o;
    o.images.colour = DecodeImageBytes(files.colourJpg, ColourFileName(id), kPictureMaxPixels);
    o.images.zone = DecodeImageBytes(files.zonePng, ZoneFileName(id), kPictureMaxPixels);
    o.images.grey = DecodeImageBytes(files.greyJpg, GreyFileName(id), kPictureMaxPixels);
    std::string err;
    auto mark = GamePlay::PaintMarkData::FromJson(files.markJson, &err);
    if (!mark) throw BuildError(MarkFileName(id) + " is not a mark file: " + err);
    // Moved out only after the check above, since a failed parse leaves nothing to take.
    o.mark = std::move(*mark);
    return o;
}

std::vector<std::string> ValidatePackage(const fs::path& package, const PackOptions& options, ArtMeasures* measures) {
    // The file name decides which entries are expected: "out/cat.zip" must hold cat.dat, so a
    // renamed package fails even if its content is intact.
    const std::string id = package.stem().string();
    std::vector<std::string> out;
    try {
        RequireValidId(id, "package name");
        OpenedLevel o = OpenLevel(UnpackLevel(package, id, options), id);
        for (auto& p : ValidateLevel(o.images, o.mark)) out.push_back(package.string() + ": " + p);
        for (auto& p : CheckPlayable(o.images, o.mark)) out.push_back(package.string() + ": " + p);
        // Filled before the thumbnail is looked at, so a thumbnail that cannot be decoded still
        // leaves the caller with measures.
        if (measures) *measures = MeasureArt(o.images, o.mark);
        // The endpoint serves the catalogue thumbnail beside the package.
        const fs::path thumb = fs::path(package).replace_extension(".jpg");
        // With an error_code a missing or unreachable thumbnail just reads as false, and its check
        // is skipped without a report line.
        std::error_code ec;
        if (fs::is_regular_file(thumb, ec))
            for (auto& p : CheckThumbnail(DecodeImageBytes(ReadFileBytes(thumb), thumb.string()), o.images.colour))
                out.push_back(thumb.string() + ": " + p);
    } catch (const BuildError& e) {
        // Lines gathered before the throw are kept and this one is added last. Exceptions of types
        // not derived from BuildError pass through to the caller.
        out.push_back(package.string() + ": " + e.what());
    }
    return out;
}

}  // namespace Quorvel::LevelBuilder
