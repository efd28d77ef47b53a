/*
 * Reads named entries out of zip files kept in one assets directory. AssetArchive wraps a single
 * libzip handle from Open to its destructor and returns whole entries in memory once their size
 * and checksum have been checked. AssetLibrary sits on top: its reads and lookups go through
 * Archive, which opens a bundle on first use and keeps the outcome in open_ for later calls.
 * Errors travel up as text through the optional error pointer, and the library turns them into log
 * lines.
 */
#include "engine/services/AssetArchive.h"

#include <zip.h>

#include "engine/Log.h"

namespace Quorvel::Engine {
namespace {
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}
zip_t* Zip(void* p) {
    return static_cast<zip_t*>(p);
}

// A bundle is named by a plain file name; nothing that walks out of the assets directory.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}
}  // namespace

std::unique_ptr<AssetArchive> AssetArchive::Open(const std::string& path, std::string* error) {
    int code = 0;
    // ZIP_CHECKCONS adds libzip's consistency checks, so an archive whose records disagree is
    // refused at opening.
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        SetError(error, "cannot open " + path + ": " + zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return nullptr;
    }
    return std::unique_ptr<AssetArchive>(new AssetArchive(path, zip));
}

AssetArchive::~AssetArchive() {
    // Nothing is written through this handle, so it is discarded; zip_discard closes without
    // trying to save changes.
    if (zip_) zip_discard(Zip(zip_));
}

bool AssetArchive::Has(const std::string& name) const {
    return zip_name_locate(Zip(zip_), name.c_str(), 0) >= 0;
}

std::vector<std::string> AssetArchive::Names() const {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(Zip(zip_), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // libzip gives null for an entry whose name it cannot return; that entry is left out, so
        // the result can be shorter than count.
        if (const char* name = zip_get_name(Zip(zip_), static_cast<zip_uint64_t>(i), 0))
            names.emplace_back(name);
    }
    return names;
}

std::optional<std::vector<std::uint8_t>> AssetArchive::ReadBytes(const std::string& name,
                                                                 std::string* error) const {
    zip_t* zip = Zip(zip_);
    const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
    if (index < 0) {
        SetError(error, "no asset " + name + " in " + path_);
        return std::nullopt;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The size must be known, not just the call succeed: the limit, the reservation and the final
    // length check all rest on st.size.
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE)) {
        SetError(error, "cannot stat " + name + ": " + zip_strerror(zip));
        return std::nullopt;
    }
    // Checked before anything is reserved. The limit is 512 << 20 = 536870912 bytes, and an entry
    // of exactly that size still passes.
    if (st.size > kMaxEntryBytes) {
        SetError(error, "asset " + name + " is too large");
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        SetError(error, "cannot open " + name + ": " + zip_strerror(zip));
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<size_t>(st.size));
    std::uint8_t chunk[64 * 1024];
    // Read to the end: a damaged entry (or a wrong password) only shows as a negative read, often
    // at the last chunk when the checksum is compared.
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n < 0) {
            SetError(error, "cannot read " + name + ": " + zip_file_strerror(file));
            zip_fclose(file);
            return std::nullopt;
        }
        if (n == 0) break;
        // Stops the output growing past the declared size. With st.size 100000, a first chunk of
        // 65536 fits and the rest may bring at most 34464 bytes.
        if (out.size() + static_cast<size_t>(n) > st.size) {
            SetError(error, "asset " + name + " is longer than its directory entry says");
            zip_fclose(file);
            return std::nullopt;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    const int closed = zip_fclose(file);
    // An entry that is too short ends the loop normally, so its length is compared here.
    if (closed != 0 || out.size() != st.size) {
        SetError(error, "asset " + name + " is damaged");
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> AssetArchive::ReadText(const std::string& name,
                                                  std::string* error) const {
    auto bytes = ReadBytes(name, error);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Trailing slashes go because Archive adds its own: "assets//" becomes "assets", while a lone "/"
// stays.
AssetLibrary::AssetLibrary(std::string assetsDirectory) : directory_(std::move(assetsDirectory)) {
    while (directory_.size() > 1 && directory_.back() == '/') directory_.pop_back();
}

// The returned pointer belongs to open_ and stays valid as long as the library does, since entries
// are not erased.
AssetArchive* AssetLibrary::Archive(const std::string& bundle) {
    auto it = open_.find(bundle);
    if (it != open_.end()) return it->second.get();
    std::unique_ptr<AssetArchive> archive;
    if (!IsPlainFileName(bundle)) {
        LogError("[AssetLibrary] refusing bundle name " + bundle);
    } else {
        std::string error;
        archive = AssetArchive::Open(directory_ + "/" + bundle, &error);
        if (!archive) LogError("[AssetLibrary] " + error);
    }
    // A failure is remembered too, so a missing bundle is reported once.
    return open_.emplace(bundle, std::move(archive)).first->second.get();
}

std::optional<std::vector<std::uint8_t>> AssetLibrary::ReadBytes(const std::string& bundle,
                                                                 const std::string& asset) {
    AssetArchive* archive = Archive(bundle);
    if (!archive) return std::nullopt;
    std::string error;
    auto bytes = archive->ReadBytes(asset, &error);
    if (!bytes) LogWarning("[AssetLibrary] " + error);
    return bytes;
}

std::optional<std::string> AssetLibrary::ReadText(const std::string& bundle,
                                                  const std::string& asset) {
    auto bytes = ReadBytes(bundle, asset);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Opens the bundle if needed, so even this query can log a failure; a bundle that cannot be opened
// has no assets.
bool AssetLibrary::Has(const std::string& bundle, const std::string& asset) {
    AssetArchive* archive = Archive(bundle);
    return archive && archive->Has(asset);
}

}  // namespace Quorvel::Engine
