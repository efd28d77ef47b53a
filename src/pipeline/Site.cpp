/*
 * Packs asset folders and string tables into zip archives, makes sound files from recipes and
 * writes the directory tree of a site. Both bundlers collect files in sorted order, derive entry
 * names from file names and refuse duplicates before handing the bytes to one shared archive
 * writer. The site is built in a temporary directory beside its target and moved into place by
 * renaming once every file is written. Problems found in the input are thrown as BuildError naming
 * the file, key or id at fault.
 */
#include "Site.h"

#include "StableZip.h"

#include <map>
#include <random>
#include <set>

#include "Level.h"
#include "Raster.h"
#include "Synth.h"
#include "base/ArchiveCrypto.h"
#include "base/Zip.h"

namespace Quorvel::LevelBuilder {
namespace fs = std::filesystem;
using Json::Json;

// Folder and last extension are dropped, so a/icon.png and b/icon.jpg both become "icon"; the
// bundlers have to deal with such clashes.
std::string AssetName(const fs::path& file) {
    std::string name = file.stem().string();
    if (!IsValidId(name))
        throw BuildError("asset file " + file.string() + ": \"" + name + "\" is not a valid asset name (letters, digits, '_', '-')");
    return name;
}

namespace {

// rfind with position 0 tests for a prefix, so README.md and README_fonts.txt are both left out.
// Just the file's own name counts, not the folders above it.
bool Skipped(const fs::path& p) {
    const std::string n = p.filename().string();
    return n.empty() || n[0] == '.' || n.rfind("README", 0) == 0;
}

std::vector<std::uint8_t> Zip(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
    if (entries.empty()) throw BuildError("nothing to put into the archive: its folders hold no file");
    // A later entry of a name replaces an earlier one.
    std::map<std::string, std::size_t> last;
    // Records the last position of each name; the second pass skips the others. For a, b, a the
    // archive holds b and then the second a.
    for (std::size_t i = 0; i < entries.size(); ++i) last[entries[i].first] = i;
    StableZip w;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [name, bytes] = entries[i];
        if (last[name] != i) continue;
        if (name.empty() || name.find("..") != std::string::npos || name[0] == '/')
            throw BuildError("cannot add " + name + " to an archive: not a plain entry name");
        // PNG and JPEG gain nothing from deflate.
        bool packed = bytes.size() > 4 && ((bytes[0] == 0x89 && bytes[1] == 'P') || (bytes[0] == 0xFF && bytes[1] == 0xD8));
        // The format is told from the leading bytes because the entry names made by the bundlers
        // carry no extension.
        w.AddBytes(name, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, !packed);
    }
    return w.Finish();
}

}  // namespace

// Names must be unique across all the folders together, since byName outlives the loop over them.
// A folder that does not exist is passed over; if nothing is found at all, Zip throws.
std::vector<std::uint8_t> BundleDirectories(const std::vector<fs::path>& dirs) {
    std::map<std::string, fs::path> byName;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    for (const auto& dir : dirs) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && !Skipped(e.path())) files.push_back(e.path());
        // Directory iteration has no defined order, so sorting is what gives the same files the
        // same entry order on every machine.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::string name = AssetName(f);
            auto [it, fresh] = byName.emplace(name, f);
            if (!fresh) throw BuildError("two files give the asset name \"" + name + "\": " + it->second.string() + " and " + f.string());
            entries.push_back({name, ReadFileBytes(f)});
        }
    }
    return Zip(entries);
}

// Tables of the same name are merged: en.json in both folders yields one entry "en" with the keys
// of both. A key may come from one of the two files but not from both, so neither folder can
// silently override the other.
std::vector<std::uint8_t> BundleStringTables(const fs::path& ui, const fs::path& catalogue) {
    std::map<std::string, Json> tables;  // asset name -> merged object
    // Remembers which file brought each key, so that the error for a duplicate can name both
    // files.
    std::map<std::string, std::map<std::string, fs::path>> keyFrom;
    for (const auto& dir : {ui, catalogue}) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() == ".json" && !Skipped(e.path())) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            Json j;
            try {
                j = Json::parse(ReadFileText(f));
            } catch (const Json::exception& e) {
                throw BuildError(f.string() + " is not valid JSON: " + e.what());
            }
            if (!j.is_object()) throw BuildError(f.string() + " must be one object of key -> text");
            std::string name = AssetName(f);
            // Finds the table begun by the earlier folder or starts an empty one. This happens
            // before the keys are read, so a file holding {} still yields an entry.
            Json& table = tables.try_emplace(name, Json::object()).first->second;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!it->is_string()) throw BuildError(f.string() + ": the text of \"" + it.key() + "\" must be a string");
                auto [k, fresh] = keyFrom[name].emplace(it.key(), f);
                if (!fresh)
                    throw BuildError("the key \"" + it.key() + "\" of " + name + " is defined in " + k->second.string() + " and in " + f.string());
                table[it.key()] = *it;
            }
        }
    }
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    // The map iterates in name order, which keeps the archive order independent of the folders.
    for (const auto& [name, table] : tables) {
        std::string text = table.dump();
        entries.push_back({name, std::vector<std::uint8_t>(text.begin(), text.end())});
    }
    return Zip(entries);
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> ReadBundle(const fs::path& bundle) {
    std::string error;
    auto entries = Utility::UnzipToMemory(bundle.string(), std::nullopt, {}, &error);
    if (!entries) throw BuildError("cannot read " + bundle.string() + ": " + error);
    return std::move(*entries);
}

void MakeSoundFile(const fs::path& recipe, const fs::path& wav) {
    Json j;
    try {
        j = Json::parse(ReadFileText(recipe));
    } catch (const Json::exception& e) {
        throw BuildError(recipe.string() + " is not valid JSON: " + e.what());
    }
    int rate = 0;
    try {
        // Synthesis must come first, as rate is passed to it as a variable and read by EncodeWav
        // afterwards.
        auto samples = SynthesizeSound(j, rate);
        WriteFileAtomic(wav, EncodeWav(samples, rate));
    } catch (const BuildError& e) {
        // Puts the recipe's path in front of the message, for errors from synthesis, encoding and
        // writing alike.
        throw BuildError(recipe.string() + ": " + e.what());
    }
}

void WriteSite(const SiteInput& in, const fs::path& dir) {
    if (in.documents == nullptr) throw BuildError("internal: no documents for the site");
    // One generator per thread avoids locking; its tag keeps the temporary names of parallel runs
    // apart.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    fs::path parent = dir.parent_path().empty() ? fs::path(".") : dir.parent_path();
    fs::create_directories(parent);
    const std::string tag = std::to_string(rng() % 1000000000);
    // For out/site the new tree grows in out/.site.new followed by the tag. Staying in the same
    // parent keeps both on one file system, which a directory rename needs.
    fs::path tmp = parent / ("." + dir.filename().string() + ".new" + tag);
    fs::path old = parent / ("." + dir.filename().string() + ".old" + tag);
    std::error_code ec;
    try {
        // Writes a document and, beside it, the MD5 of exactly the same text, so the pair always
        // matches.
        auto serve = [&](const fs::path& sub, const std::string& name, const std::string& text) {
            if (text.empty()) throw BuildError("document " + name + " is empty");
            WriteFileAtomic(tmp / sub / (name + ".dat"), text);
            WriteFileAtomic(tmp / sub / (name + ".ck"), Utility::ArchiveCrypto::Md5Hex(text));
        };
        const auto& texts = in.documents->texts;
        serve("i/gc", "gc", texts.at("gc"));
        for (const auto& id : in.listIds) {
            // The id becomes part of a path below, so it is checked before any use; the same holds
            // for level ids.
            RequireValidId(id, "list id");
            auto it = texts.find(id);
            if (it == texts.end()) throw BuildError("list " + id + " has no document");
            serve("i/lc", id, it->second);
        }
        for (const auto& l : in.levels) {
            RequireValidId(l.id, "level id");
            WriteFileAtomic(tmp / "pdf" / l.id / (l.id + ".pdf"), ReadFileBytes(l.package));
            WriteFileAtomic(tmp / "pdf" / l.id / (l.id + ".jpg"), ReadFileBytes(l.thumbnail));
        }
        // The existing site has to move aside first, because a directory cannot be renamed onto
        // one that is not empty.
        if (fs::exists(dir)) fs::rename(dir, old);
        fs::rename(tmp, dir);
        // The new site is already in place here, so a failure to delete the old one goes into ec
        // and does not fail the build.
        fs::remove_all(old, ec);
    } catch (const fs::filesystem_error& e) {
        fs::remove_all(tmp, ec);
        throw BuildError("cannot write the site " + dir.string() + ": " + e.code().message());
    } catch (...) {
        // The overload with ec does not throw file system errors, so cleaning up cannot hide the
        // error being passed on.
        fs::remove_all(tmp, ec);
        throw;
    }
}

}  // namespace Quorvel::LevelBuilder
