// The desktop photo album and share sheet: real files in a temporary Pictures folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/FileSystem.h"
#include "base/Image.h"
#include "ui/platform/PhotoAlbum.h"
#include "ui_locale/TestKit.h"

using namespace QuorvelTest;
using namespace Quorvel;
namespace fs = std::filesystem;

namespace {
// Writes an 8 by 8 RGBA picture, 256 bytes all set to 120, as a real PNG or JPEG file and returns
// its path. The checks are EXPECT because gtest's ASSERT macros return without a value and so
// cannot be used in a function that returns a string.
std::string WritePicture(const TempDir& dir, const std::string& name, bool png) {
    Engine::Image img;
    img.width = img.height = 8;
    img.layout = Engine::PixelLayout::RGBA;
    img.pixels.assign(8 * 8 * 4, 120);
    auto bytes = png ? Engine::EncodePng(img) : Engine::EncodeJpeg(img, 90);
    EXPECT_TRUE(bytes);
    std::string path = dir / name;
    EXPECT_TRUE(Engine::FileSystem::WriteFileAtomic(path, *bytes));
    return path;
}
}  // namespace

TEST(PhotoAlbum, SavesIntoTheApplicationsFolderAsJpeg) {
    TempDir dir;
    UI::DesktopPhotoAlbum album(dir / "Pictures");
    // Both passes save under the same album name, so the JPEG pass also covers saving when
    // v01868.jpg is already there from the PNG pass.
    for (bool png : {true, false}) {
        std::string src = WritePicture(dir, png ? "tmp.png" : "tmp.jpg", png);
        ASSERT_TRUE(album.SaveImage(src, UI::AlbumName, "v01868.jpg"));
        auto out = Engine::FileSystem::ReadFile(dir / "Pictures/Quorvel/v01868.jpg");
        ASSERT_TRUE(out && out->size() > 3);
        // A JPEG file starts with the bytes FF D8 and a PNG with 89, so a plain copy of tmp.png
        // under the .jpg name would fail here.
        EXPECT_EQ((*out)[0], 0xFF) << "JPEG content under a .jpg name, png source " << png;
        EXPECT_EQ((*out)[1], 0xD8);
        auto decoded = Engine::DecodeImage(*out);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 8);
    }
    EXPECT_EQ(album.GetWritePermission(), UI::AlbumPermission::Granted);
}

TEST(PhotoAlbum, RefusesNamesThatLeaveTheAlbumAndMissingPictures) {
    TempDir dir;
    UI::DesktopPhotoAlbum album(dir / "Pictures");
    std::string src = WritePicture(dir, "tmp.jpg", false);
    LogCapture log;
    // The pairs are album and file name: a parent step in either, a slash inside the file name,
    // and an empty string in either.
    for (auto [a, f] : std::vector<std::pair<std::string, std::string>>{
             {"..", "x.jpg"}, {"Quorvel", "../x.jpg"}, {"Quorvel", "a/b.jpg"}, {"", "x.jpg"}, {"Quorvel", ""}}) {
        EXPECT_FALSE(album.SaveImage(src, a, f)) << a << "/" << f;
    }
    // Joined without a check, Pictures plus ".." plus "x.jpg" would land exactly here, beside the
    // Pictures folder.
    EXPECT_FALSE(fs::exists(dir / "x.jpg"));
    EXPECT_FALSE(album.SaveImage(dir / "missing.jpg", UI::AlbumName, "x.jpg"));
    // Five refused names and one missing picture make the six errors; each refusal has to leave a
    // log line, not just return false.
    EXPECT_GE(log.CountContaining(Engine::LogLevel::Error, "[PhotoAlbum]"), 6);
}

TEST(PhotoAlbum, PicturesFolderFromTheUserDirectories) {
    TempDir dir;
    fs::create_directories(dir.Path() / "config");
    {
        // The inner block closes the stream, so the text is on disk before FindPicturesDir reads
        // it.
        std::ofstream out(dir.Path() / "config/user-dirs.dirs");
        out << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    }
    const char* oldHome = std::getenv("HOME");
    const char* oldCfg = std::getenv("XDG_CONFIG_HOME");
    // The values are copied because setenv may invalidate what getenv returned. Afterwards the two
    // pointers serve just to tell whether the variable was set at all.
    std::string home = oldHome ? oldHome : "", cfg = oldCfg ? oldCfg : "";
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // An inherited XDG_PICTURES_DIR must not decide the answer in place of the file.
    unsetenv("XDG_PICTURES_DIR");
    // $HOME in the file is expanded with the temporary home. The test creates no home/Bilder, so
    // the folder need not exist to be the answer.
    EXPECT_EQ(UI::DesktopPhotoAlbum::FindPicturesDir(), dir / "home/Bilder");
    fs::remove(dir.Path() / "config/user-dirs.dirs");
    // With the file gone the answer falls back to Pictures under HOME.
    EXPECT_EQ(UI::DesktopPhotoAlbum::FindPicturesDir(), dir / "home/Pictures");
    if (oldHome) setenv("HOME", home.c_str(), 1);
    if (oldCfg) setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST(ShareSheet, FileUrlsAreEncodedAndMissingFilesAreNotShared) {
    // The slashes stay as separators while the space becomes %20 and the # becomes %23; a bare #
    // would start a URL fragment and cut the path short.
    EXPECT_EQ(UI::DesktopShareSheet::FileUrl("/tmp/a b/c#d.jpg"), "file:///tmp/a%20b/c%23d.jpg");
    // Encoding goes byte by byte: the two UTF-8 bytes C3 A9 of one letter give two escapes.
    EXPECT_EQ(UI::DesktopShareSheet::FileUrl("/x/\xC3\xA9.jpg"), "file:///x/%C3%A9.jpg");
    UI::DesktopShareSheet share;
    EXPECT_FALSE(share.ShareImage("/no/such/file.jpg"));
}

TEST(ShareSheet, WithoutASystemOpenerThePictureGoesToThePicturesFolder) {
    TempDir dir;
    const std::string picture = WritePicture(dir, "v01868_color.jpg", false);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // A PATH with no xdg-open on it, then one with an executable xdg-open.
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "bin");
    // PATH is replaced, not extended, so that an xdg-open installed on the machine running the
    // test cannot be found.
    setenv("PATH", (dir / "empty").c_str(), 1);
    EXPECT_FALSE(UI::DesktopShareSheet::HasSystemOpener());
    UI::DesktopShareSheet share(dir / "Pictures");
    EXPECT_TRUE(share.ShareImage(picture));
    // The copy drops the "_color" ending: v01868_color.jpg is saved as v01868.jpg in the album
    // folder.
    const fs::path copy = dir / "Pictures/Quorvel/v01868.jpg";
    EXPECT_EQ(share.SavedInstead(), copy.string());
    EXPECT_TRUE(fs::is_regular_file(copy));
    EXPECT_GT(fs::file_size(copy), 0u);
    // A missing picture is still nothing shared, and says nothing was copied.
    EXPECT_FALSE(share.ShareImage(dir / "gone.jpg"));
    EXPECT_TRUE(share.SavedInstead().empty());

    Engine::FileSystem::WriteTextAtomic(dir / "bin/xdg-open", "#!/bin/sh\nexit 0\n");
    // Sets the owner's execute bit, without which the script would not count as a program that can
    // be run.
    fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
    // The / binds tighter than the +, so this joins two finished paths with a colon. The empty
    // folder comes first, so the search has to go on to the second entry.
    setenv("PATH", (dir / "empty" + ":" + dir / "bin").c_str(), 1);
    EXPECT_TRUE(UI::DesktopShareSheet::HasSystemOpener());
    setenv("PATH", oldPath.c_str(), 1);
}

// Copies made for want of an opener are named after the picture and never replace an earlier one,
// whatever file the picture came from (the cache's "tmp.jpg" included).
TEST(ShareSheet, CopiesAreNamedAfterThePictureAndNumbered) {
    TempDir dir;
    const std::string cached = WritePicture(dir, "tmp.jpg", false);
    const std::string colour = WritePicture(dir, "v01900_color.jpg", false);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::create_directories(dir / "empty");
    setenv("PATH", (dir / "empty").c_str(), 1);
    UI::DesktopShareSheet share(dir / "Pictures");
    // A file to share, the level that names the copy, and the file name expected in the album.
    struct Case {
        std::string file;
        std::string level;
        std::string copy;
    };
    const Case cases[] = {
        {cached, "v01868", "v01868.jpg"},
        {cached, "v01868", "v01868 (2).jpg"},
        {colour, "v01868", "v01868 (3).jpg"},
        {cached, "v01900", "v01900.jpg"},
        {colour, "", "v01900 (2).jpg"},  // no level: the name of the colour picture
        {cached, "v01900", "v01900 (3).jpg"},
    };
    // The rows share one folder and depend on their order. The fifth has no level, so
    // v01900_color.jpg gives the name v01900; the fourth row already took v01900.jpg, hence
    // "v01900 (2).jpg".
    for (const Case& c : cases) {
        ASSERT_TRUE(share.ShareLevelImage(c.file, c.level)) << c.copy;
        EXPECT_EQ(share.SavedInstead(), (fs::path(dir / "Pictures/Quorvel") / c.copy).string());
        EXPECT_TRUE(fs::is_regular_file(fs::path(dir / "Pictures/Quorvel") / c.copy)) << c.copy;
    }
    EXPECT_FALSE(fs::exists(dir / "Pictures/Quorvel/tmp.jpg"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "Pictures/Quorvel")) ++files;
    // Six shares must leave six files; fewer would mean that a later copy replaced an earlier one.
    EXPECT_EQ(files, std::size(cases));
    setenv("PATH", oldPath.c_str(), 1);
}

TEST(ShareSheet, AVideoWithoutASystemOpenerStaysWhereItIsAndIsNotCopied) {
    TempDir dir;
    fs::create_directories(dir / "Videos/Quorvel");
    const std::string video = dir / "Videos/Quorvel/v01868.mp4";
    Engine::FileSystem::WriteTextAtomic(video, "not really a video");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::create_directories(dir / "empty");
    setenv("PATH", (dir / "empty").c_str(), 1);
    UI::DesktopShareSheet share(dir / "Pictures");
    EXPECT_FALSE(share.ShareVideo(video));
    EXPECT_TRUE(share.SavedInstead().empty());
    // Not even the Pictures folder is created, which separates this from the picture case, where
    // the copy goes there.
    EXPECT_FALSE(fs::exists(dir / "Pictures"));
    EXPECT_FALSE(share.ShareVideo(dir / "gone.mp4"));
    setenv("PATH", oldPath.c_str(), 1);
}
