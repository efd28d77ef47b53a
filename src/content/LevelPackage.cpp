/*
 * Opens a two-layer package and puts one picture's folder into place. Unpack does the checking: it
 * opens the outer layer, compares the tree it finds with the permitted names, then does the same
 * with the inner layer. UnpackInto gives it a work folder inside the destination and afterwards
 * swaps folders by renaming. Failures travel as text through an error pointer that may be null;
 * once unpacking has begun, the work folder is removed before a failure is reported.
 */
#include "content/LevelPackage.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>

#include <unistd.h>

#include "base/IdRule.h"
#include "engine/Log.h"

namespace Quorvel::Utility {
namespace fs = std::filesystem;

namespace {
void Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
}

// Every path below `root`, relative and "/" separated, folders with a final "/".
std::optional<std::vector<std::string>> TreeOf(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        // symlink_status does not follow a link, so a link to a file or folder shows up as neither
        // kind and ends the walk with nothing.
        const auto status = it->symlink_status(ec);
        if (ec) return std::nullopt;
        std::string rel = fs::relative(it->path(), root, ec).generic_string();
        if (ec) return std::nullopt;
        if (fs::is_directory(status)) rel += "/";
        else if (!fs::is_regular_file(status)) return std::nullopt;
        out.push_back(std::move(rel));
    }
    // An error in increment also ends the loop, so this check keeps a half-read tree from passing
    // as a complete one.
    if (ec) return std::nullopt;
    return out;
}

// The first entry of `tree` that is not in `allowed`, or nothing.
std::optional<std::string> Foreign(const std::vector<std::string>& tree, const std::set<std::string>& allowed) {
    for (const auto& p : tree)
        if (!allowed.count(p)) return p;
    return std::nullopt;
}
}  // namespace

std::vector<std::string> LevelPackage::PictureFiles(const std::string& level) {
    return {level + "/" + level + "_color.jpg", level + "/" + level + "_zone.jpg",
            level + "/" + level + "_grey.jpg", level + "/" + level + "_mark.json"};
}

std::optional<std::string> LevelPackage::Unpack(const std::string& package, const std::string& work,
                                                const std::string& level, const std::string& outerPw,
                                                const std::string& innerPw, std::string* error) {
    // The id becomes part of the paths below, so it is checked before anything is removed or
    // unpacked.
    if (!IdRule::IsValid(level)) {
        Fail(error, "\"" + level + "\" is not a level id");
        return std::nullopt;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    const fs::path outerDir = fs::path(work) / "outer";
    const fs::path innerDir = fs::path(work) / "inner";
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        std::error_code rc;
        fs::remove_all(work, rc);
        Fail(error, why);
        return std::nullopt;
    };
    UnzipResult outer = UnzipToDirectory(package, outerDir.string(), outerPw);
    if (!outer) return fail("the package does not open: " + outer.error);
    auto outerTree = TreeOf(outerDir);
    if (!outerTree) return fail("the package holds a link or a special file");
    if (auto f = Foreign(*outerTree, {InnerFileName(level)}))
        return fail("the package holds \"" + *f + "\", which is not one of " + level + "'s own entries");
    const fs::path inner = outerDir / InnerFileName(level);
    if (!fs::is_regular_file(inner, ec)) return fail("the package holds no " + InnerFileName(level));
    UnzipResult in = UnzipToDirectory(inner.string(), innerDir.string(), innerPw);
    if (!in) return fail(InnerFileName(level) + " does not open: " + in.error);
    auto innerTree = TreeOf(innerDir);
    if (!innerTree) return fail(InnerFileName(level) + " holds a link or a special file");
    // TreeOf lists the folder itself as well, so it needs an entry beside the four files. Foreign
    // looks only for extra names; a picture lacking some of its files still passes.
    std::set<std::string> allowed{level + "/"};
    for (const auto& f : PictureFiles(level)) allowed.insert(f);
    if (auto f = Foreign(*innerTree, allowed))
        return fail(InnerFileName(level) + " holds \"" + *f + "\", which is not one of " + level + "'s own entries");
    fs::remove_all(outerDir, ec);
    return (innerDir / level).string();
}

bool LevelPackage::UnpackInto(const std::string& package, const std::string& dir, const std::string& level,
                              const std::string& outerPw, const std::string& innerPw, std::string* error) {
    std::string why;
    auto fail = [&](const std::string& w) {
        Engine::LogWarning("[LevelPackage] " + level + ": " + w);
        Fail(error, w);
        return false;
    };
    if (!IdRule::IsValid(level)) return fail("not a level id");
    // "." is no id character: no level's files can be named like these folders.
    static std::atomic<unsigned> serial{0};
    // The process id separates programs working in the same folder and the counter separates calls
    // within one, so two calls for one level get different folders, such as <id>.unpack-812-0 and
    // <id>.unpack-812-1.
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(serial++);
    const fs::path base(dir);
    const fs::path work = base / (level + ".unpack-" + tag);
    auto folder = Unpack(package, work.string(), level, outerPw, innerPw, &why);
    if (!folder) return fail(why);
    std::error_code ec;
    const fs::path target = base / level;
    const fs::path old = base / (level + ".old-" + tag);
    // symlink_status lets a link count as present even when its target is gone, so it too is moved
    // aside.
    if (fs::exists(fs::symlink_status(target, ec))) {
        fs::rename(target, old, ec);
        if (ec) {
            fs::remove_all(work, ec);
            return fail("cannot move the earlier files aside: " + ec.message());
        }
    }
    // An inner layer without entries for the level leaves no folder, and the rename below needs
    // one to move.
    if (!fs::is_directory(*folder, ec)) fs::create_directories(*folder, ec);
    fs::rename(*folder, target, ec);
    // The calls that follow reuse ec, so the outcome and its message are saved first.
    const bool moved = !ec;
    const std::string moveError = ec.message();
    if (!moved && fs::exists(old, ec)) fs::rename(old, target, ec);
    fs::remove_all(old, ec);
    fs::remove_all(work, ec);
    if (!moved) return fail("cannot move the unpacked files into place: " + moveError);
    return true;
}

}  // namespace Quorvel::Utility
