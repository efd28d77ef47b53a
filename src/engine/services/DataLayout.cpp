#include "engine/services/DataLayout.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/services/Services.h"

namespace Quorvel::Engine {

DataLayout::DataLayout(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

DataLayout DataLayout::Current() { return DataLayout(Services::Get().System().DataDirectory()); }

std::string DataLayout::DefaultRootFor(const char* xdgDataHome, const char* home) {
    auto strip = [](std::string s) {
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    };
    if (xdgDataHome && xdgDataHome[0] == '/') return strip(xdgDataHome) + "/Quorvel";
    if (home && home[0] == '/') return strip(home) + "/.local/share/Quorvel";
    return {};
}

std::string DataLayout::DefaultRoot() {
    const char* home = std::getenv("HOME");
    std::string fromPasswd;
    if (!home || home[0] != '/') {
        // No usable $HOME: the account's home directory.
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) fromPasswd = pw->pw_dir;
        home = fromPasswd.c_str();
    }
    return DefaultRootFor(std::getenv("XDG_DATA_HOME"), home);
}

namespace {
namespace fs = std::filesystem;

// Files and bytes below `p`, to check a copy against its source.
std::pair<std::uintmax_t, std::uintmax_t> Tally(const fs::path& p) {
    std::error_code ec;
    std::uintmax_t files = 0, bytes = 0;
    if (fs::is_regular_file(fs::symlink_status(p, ec))) return {1, fs::file_size(p, ec)};
    for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        ++files;
        bytes += it->file_size(ec);
    }
    return {files, bytes};
}

// One entry from the old folder into the new one. False (with `why`) when it stays where it is.
bool MoveEntry(const fs::path& from, const fs::path& to, std::string& why) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) {
        why = from.string() + ": " + ec.message();
        return false;
    }
    // Another file system: a copy beside the target, checked, renamed into place, then the source
    // deleted. A start cut short leaves the source whole and at most a ".moving" copy, made again.
    const fs::path part = to.string() + ".moving";
    fs::remove_all(part, ec);
    fs::copy(from, part, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec || Tally(part) != Tally(from)) {
        why = from.string() + ": the copy does not match" + (ec ? " (" + ec.message() + ")" : "");
        fs::remove_all(part, ec);
        return false;
    }
    fs::rename(part, to, ec);
    if (ec) {
        why = to.string() + ": " + ec.message();
        return false;
    }
    fs::remove_all(from, ec);
    return true;
}
}  // namespace

int DataLayout::MoveOldDefault(const std::string& defaultRoot, std::string* error) {
    const fs::path root(defaultRoot), old(OldDefaultRoot(defaultRoot));
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(old, ec))) return 0;
    int moved = 0;
    std::string first;
    for (fs::directory_iterator it(old, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path to = root / it->path().filename();
        std::error_code e;
        if (fs::exists(fs::symlink_status(to, e))) {
            if (first.empty()) first = to.string() + " exists already: " + it->path().string() + " stays";
            continue;
        }
        std::string why;
        if (MoveEntry(it->path(), to, why))
            ++moved;
        else if (first.empty())
            first = why;
    }
    fs::remove(old, ec);  // only when it is empty now
    if (error) *error = first;
    return moved;
}

}  // namespace Quorvel::Engine
