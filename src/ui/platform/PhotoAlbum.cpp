/*
 * Saves pictures into an album folder under the user's Pictures directory and shares pictures and
 * videos through the system's opener. A share first checks that the file exists, then opens it;
 * where no opener is found, a picture is copied into the album under a free name and a video is
 * refused. ShareLevelPicture runs the whole path for one level, from loading the picture to a
 * message on screen, and learns of a copy through SavedInstead.
 */
#include "ui/platform/PhotoAlbum.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include <unistd.h>

#include "content/PlayerModule.h"
#include "frame/MessageModule.h"
#include "ui/locale/StringExtension.h"
#include "engine/Log.h"
#include "base/FileSystem.h"
#include "base/Image.h"

namespace Quorvel::UI {

namespace fs = std::filesystem;

namespace {
// Empty when HOME is not set; the directory searches test for that before they build a default
// path.
std::string HomeDir() {
    const char* h = std::getenv("HOME");
    return h ? h : "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" (or another key) from user-dirs.dirs.
std::string FromUserDirs(const std::string& name = "XDG_PICTURES_DIR") {
    std::string config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) config = x;
    else if (!HomeDir().empty()) config = HomeDir() + "/.config";
    if (config.empty()) return {};
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = name + "=";
        // rfind from position 0 is a starts-with test, so commented-out lines and other keys are
        // passed over.
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // With HOME=/home/u the value "$HOME/Bilder" loses its quotes above, then its first 5
        // characters, and becomes /home/u/Bilder. A result that is not absolute is ignored and
        // reading goes on.
        if (v.rfind("$HOME", 0) == 0) v = HomeDir() + v.substr(5);
        if (!v.empty() && v.front() == '/') return v;
    }
    return {};
}

// Looks only at the three opening bytes of a JPEG; the rest of the data is not examined.
bool IsJpeg(const std::vector<std::uint8_t>& b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

bool EndsWith(const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// Names that stay inside the album folder.
bool SafeName(const std::string& n) {
    // The name must be a single path component of at most 255 bytes. In the loop the cast to
    // unsigned char keeps UTF-8 bytes, negative where char is signed, from counting as control
    // characters.
    if (n.empty() || n == "." || n == ".." || n.size() > 255) return false;
    for (char c : n)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}
}  // namespace

DesktopPhotoAlbum::DesktopPhotoAlbum(std::string picturesDir) : picturesDir_(std::move(picturesDir)) {}

// The environment comes first, then user-dirs.dirs, then Pictures under HOME; empty if none gives
// a directory. A relative path in the environment is ignored.
std::string DesktopPhotoAlbum::FindPicturesDir() {
    if (const char* x = std::getenv("XDG_PICTURES_DIR"); x && *x == '/') return x;
    std::string d = FromUserDirs();
    if (!d.empty()) return d;
    if (!HomeDir().empty()) return HomeDir() + "/Pictures";
    return {};
}

std::string FindVideosDir() {
    if (const char* x = std::getenv("XDG_VIDEOS_DIR"); x && *x == '/') return x;
    std::string d = FromUserDirs("XDG_VIDEOS_DIR");
    if (!d.empty()) return d;
    if (!HomeDir().empty()) return HomeDir() + "/Videos";
    return {};
}

// Creates the folder if needed. An empty result covers every failure: no videos directory, a
// refused album name or a folder that cannot be made.
std::string VideoAlbumDir(const std::string& album, const std::string& videosDir) {
    std::string root = videosDir.empty() ? FindVideosDir() : videosDir;
    if (root.empty() || !SafeName(album)) return {};
    std::string dir = root + "/" + album;
    if (!Engine::FileSystem::EnsureDirectory(dir)) {
        Engine::LogError("[PhotoAlbum] cannot create " + dir);
        return {};
    }
    return dir;
}

// For stem "cat" it tries "cat.jpg", "cat (2).jpg", "cat (3).jpg" and so on up to 9999, then gives
// up with an empty name. It only looks; no file or folder is created.
std::string DesktopPhotoAlbum::FreeName(const std::string& album, const std::string& stem, const std::string& ext) const {
    const std::string root = PicturesDir();
    if (root.empty() || !SafeName(album) || !SafeName(stem + ext)) return {};
    const fs::path dir = fs::path(root) / album;
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? stem + ext : stem + " (" + std::to_string(n) + ")" + ext;
        // exists also answers false on an error, so ec is tested too: a folder that cannot be
        // examined must not make a name look free.
        if (!fs::exists(dir / name, ec) && !ec) return name;
    }
    return {};
}

std::string DesktopPhotoAlbum::PicturesDir() const { return picturesDir_.empty() ? FindPicturesDir() : picturesDir_; }

void DesktopPhotoAlbum::RequestPermission(std::function<void(AlbumPermission)> done) {
    // There is nothing to ask for here, so the callback runs before this method returns.
    if (done) done(AlbumPermission::Granted);
}

// Names, target directory and source are checked before the album folder is made, so a refusal
// there leaves nothing behind. A file that is already JPEG is copied byte for byte; other pictures
// are re-encoded only for a name ending in ".jpg".
bool DesktopPhotoAlbum::SaveImage(const std::string& imagePath, const std::string& album, const std::string& fileName) {
    if (!SafeName(album) || !SafeName(fileName)) {
        Engine::LogError("[PhotoAlbum] SaveImage: refused name " + album + "/" + fileName);
        return false;
    }
    std::string root = PicturesDir();
    if (root.empty()) {
        Engine::LogError("[PhotoAlbum] SaveImage: no Pictures folder");
        return false;
    }
    auto bytes = Engine::FileSystem::ReadFile(imagePath);
    if (!bytes || bytes->empty()) {
        Engine::LogError("[PhotoAlbum] SaveImage: cannot read " + imagePath);
        return false;
    }
    // The album file is named .jpg: make its content JPEG too.
    if (EndsWith(fileName, ".jpg") && !IsJpeg(*bytes)) {
        auto img = Engine::DecodeImage(*bytes);
        if (!img) {
            Engine::LogError("[PhotoAlbum] SaveImage: " + imagePath + " is no picture");
            return false;
        }
        auto jpg = Engine::EncodeJpeg(*img, 92);
        if (!jpg || jpg->empty()) return false;
        *bytes = std::move(*jpg);
    }
    std::string dir = root + "/" + album;
    if (!Engine::FileSystem::EnsureDirectory(dir)) {
        Engine::LogError("[PhotoAlbum] SaveImage: cannot create " + dir);
        return false;
    }
    if (!Engine::FileSystem::WriteFileAtomic(dir + "/" + fileName, *bytes)) {
        Engine::LogError("[PhotoAlbum] SaveImage: cannot write " + dir + "/" + fileName);
        return false;
    }
    Engine::LogInfo("[PhotoAlbum] saved " + dir + "/" + fileName);
    return true;
}

std::string DesktopShareSheet::FileUrl(const std::string& absolutePath) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : absolutePath) {
        bool keep = std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool DesktopShareSheet::HasSystemOpener() {
#if defined(__linux__) || defined(__FreeBSD__)
    // SDL hands file URLs to xdg-open; without it the share would silently do nothing.
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // By Unix custom an empty PATH entry means the current directory; it is not searched here.
        if (dir.empty()) continue;
        std::error_code ec;
        fs::path cand = fs::path(dir) / "xdg-open";
        if (fs::is_regular_file(cand, ec) && ::access(cand.c_str(), X_OK) == 0) return true;
    }
    return false;
#else
    return true;
#endif
}

bool DesktopShareSheet::ShareImage(const std::string& imagePath) {
    std::string stem = fs::path(imagePath).stem().string();
    // "cat_color.jpg" is shared as "cat". The strict size test keeps a stem that is just "_color"
    // from becoming empty.
    if (constexpr std::string_view suffix = "_color"; stem.size() > suffix.size() && stem.ends_with(suffix))
        stem.resize(stem.size() - suffix.size());
    return Share(imagePath, stem);
}

bool DesktopShareSheet::ShareLevelImage(const std::string& imagePath, const std::string& level) {
    // The picture may come from a cache file ("tmp.jpg"): its name says nothing.
    return level.empty() ? ShareImage(imagePath) : Share(imagePath, level);
}

// True means either that the opener took the file or that a copy was made; savedInstead_ tells
// which. stem matters only for naming the copy.
bool DesktopShareSheet::Share(const std::string& imagePath, std::string stem) {
    // Cleared first, so a failed or opened share does not report the path of an earlier copy.
    savedInstead_.clear();
    std::error_code ec;
    fs::path p = fs::absolute(imagePath, ec);
    if (ec || !fs::is_regular_file(p, ec)) {
        Engine::LogError("[ShareSheet] nothing to share at " + imagePath);
        return false;
    }
    if (!HasSystemOpener()) {
        const std::string name = album_.FreeName(AlbumName, stem, ".jpg");
        if (name.empty() || !album_.SaveImage(p.string(), AlbumName, name)) return false;
        savedInstead_ = album_.PicturesDir() + "/" + AlbumName + "/" + name;
        Engine::LogInfo("[ShareSheet] no system opener: copied to " + savedInstead_);
        return true;
    }
    return Open(p.string());
}

// Success means that SDL passed the request on, not that a program showed the file.
bool DesktopShareSheet::Open(const std::string& absolutePath) {
    // Handed over as one argument to the system opener: no shell sees the path.
    if (SDL_OpenURL(FileUrl(absolutePath).c_str()) != 0) {
        Engine::LogError(std::string("[ShareSheet] cannot open the file: ") + SDL_GetError());
        return false;
    }
    return true;
}

// Unlike a picture, a video is not copied when there is no opener: the result is false and
// savedInstead_ stays empty.
bool DesktopShareSheet::ShareVideo(const std::string& videoPath) {
    savedInstead_.clear();
    std::error_code ec;
    fs::path p = fs::absolute(videoPath, ec);
    if (ec || !fs::is_regular_file(p, ec)) {
        Engine::LogError("[ShareSheet] nothing to share at " + videoPath);
        return false;
    }
    if (!HasSystemOpener()) {
        Engine::LogInfo("[ShareSheet] no system opener: the video stays at " + p.string());
        return false;
    }
    return Open(p.string());
}

// Both parameters are taken by value so that they live in the coroutine across the co_await;
// references could outlast the caller's objects.
Engine::Coroutine ShareLevelPicture(std::string level, std::shared_ptr<IShareSheet> sheet) {
    std::string path;
    if (auto* pm = Module::PlayerModule::Instance())
        co_await pm->LoadLogoPngAssetAsync(level, [&path](const std::string& p) { path = p; });
    if (path.empty() || !sheet) co_return;
    // Never nothing: a copy in the Pictures folder says where it went, a failure says so.
    std::string notice;
    float seconds = 1.5f;
    if (!sheet->ShareLevelImage(path, level)) {
        notice = StringExtension::ToLocale("SAVE_FAILED");
    } else if (std::string saved = sheet->SavedInstead(); !saved.empty()) {
        notice = StringExtension::ToLocale("SHARE_SAVED_TO", saved);
        seconds = 4;  // a path takes a while to read
    }
    // Stays empty when the opener took the picture, so no message covers that case.
    if (!notice.empty())
        if (auto* bus = Module::MessageModule::Instance())
            bus->PostMessage("FloatMessage", sheet.get(), Module::TwoEventArgs(notice, seconds));
}

}  // namespace Quorvel::UI
