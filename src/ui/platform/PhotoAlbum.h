#pragma once
// The photo album and the share sheet as the game sees them. Desktop: the album is a folder named
// after the application inside the user's Pictures folder, and sharing hands the file to the
// system's opener. Mobile builds put their platform's album and share sheet behind the same calls.
#include <functional>
#include <memory>
#include <string>

#include "engine/Coroutine.h"

namespace Quorvel::UI {

enum class AlbumPermission { NotDetermined, Granted, Denied };

class IPhotoAlbum {
public:
    virtual ~IPhotoAlbum() = default;
    virtual AlbumPermission GetWritePermission() = 0;
    // Asks the player; `done` runs on the main thread with the answer (desktop: granted at once).
    virtual void RequestPermission(std::function<void(AlbumPermission)> done) = 0;
    // Copies the image file into the album `album` under `fileName`. False on any failure (logged).
    virtual bool SaveImage(const std::string& imagePath, const std::string& album, const std::string& fileName) = 0;
};

class IShareSheet {
public:
    virtual ~IShareSheet() = default;
    // Offers the image file to other applications, with no text and no subject. False when nothing
    // could be opened.
    virtual bool ShareImage(const std::string& imagePath) = 0;
    // The same for the picture of a level: a copy made instead is named after the level.
    virtual bool ShareLevelImage(const std::string& imagePath, const std::string& level) {
        (void)level;
        return ShareImage(imagePath);
    }
    // The same for a video file. False where the platform cannot share videos.
    virtual bool ShareVideo(const std::string&) { return false; }
    // After a share: where the picture was copied instead when no application could take it (the
    // player is told); empty when it was handed over.
    virtual std::string SavedInstead() const { return {}; }
};

// The desktop album: <Pictures>/<album>/<fileName>, where Pictures is XDG_PICTURES_DIR (from the
// environment or ~/.config/user-dirs.dirs), else ~/Pictures. `picturesDir` overrides the lookup.
class DesktopPhotoAlbum : public IPhotoAlbum {
public:
    explicit DesktopPhotoAlbum(std::string picturesDir = {});
    AlbumPermission GetWritePermission() override { return AlbumPermission::Granted; }
    void RequestPermission(std::function<void(AlbumPermission)> done) override;
    bool SaveImage(const std::string& imagePath, const std::string& album, const std::string& fileName) override;
    // The Pictures folder this album writes below.
    std::string PicturesDir() const;
    // `stem` + `ext` when the album has no such file yet, else the first free "stem (n)" + `ext`.
    std::string FreeName(const std::string& album, const std::string& stem, const std::string& ext) const;
    static std::string FindPicturesDir();

private:
    std::string picturesDir_;
};

// Desktop sharing: the system opener shows the file (a file:// URL through SDL_OpenURL, no shell).
// Without one (no xdg-open on the PATH) the picture is copied into the album as saving does, as
// <level>.jpg ("<level> (2).jpg" and so on when the album has one already): never over an earlier copy.
class DesktopShareSheet : public IShareSheet {
public:
    explicit DesktopShareSheet(std::string picturesDir = {}) : album_(std::move(picturesDir)) {}
    bool ShareImage(const std::string& imagePath) override;
    bool ShareLevelImage(const std::string& imagePath, const std::string& level) override;
    // A video is already in the Videos folder: without an opener it stays there (false).
    bool ShareVideo(const std::string& videoPath) override;
    std::string SavedInstead() const override { return savedInstead_; }
    // Whether the system has an opener to hand files to.
    static bool HasSystemOpener();
    // The file:// URL of an absolute path, percent-encoded.
    static std::string FileUrl(const std::string& absolutePath);

private:
    // Hands an existing file to the system opener (no shell sees the path).
    static bool Open(const std::string& absolutePath);
    // Offers the picture, or copies it into the album as `stem` (numbered when taken).
    bool Share(const std::string& imagePath, std::string stem);
    DesktopPhotoAlbum album_;
    std::string savedInstead_;
};

// Makes the shareable picture of a level (from its package) and offers it through `sheet`; does
// nothing when the picture cannot be made. A floating notice ("FloatMessage") says where the
// picture went when it was copied instead, or that sharing failed. Await it from the button's routine.
Engine::Coroutine ShareLevelPicture(std::string level, std::shared_ptr<IShareSheet> sheet);

// The user's Videos folder: XDG_VIDEOS_DIR (from the environment or ~/.config/user-dirs.dirs),
// else ~/Videos; empty without a home.
std::string FindVideosDir();
// <Videos>/<album> (`videosDir` overrides the lookup), created when missing; empty when it cannot
// be made or `album` is no plain name.
std::string VideoAlbumDir(const std::string& album, const std::string& videosDir = {});

// The application's name, used for the album.
inline constexpr const char* AlbumName = "Quorvel";

}  // namespace Quorvel::UI
