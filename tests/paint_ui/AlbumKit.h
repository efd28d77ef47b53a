#pragma once
// The photo album, the share sheet and a cached level package as the save and share buttons meet
// them: a permission state the test sets, files in a real Pictures folder, a real encrypted package.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/Zip.h"
#include "base/Image.h"
#include "frame/RuntimeDef.h"
#include "ui/platform/PhotoAlbum.h"

namespace QuorvelTest {

// The album as a platform would answer: a permission state the test sets, and files kept in a
// real Pictures folder below the test directory.
class TestAlbum : public Quorvel::UI::DesktopPhotoAlbum {
public:
    explicit TestAlbum(std::string pictures) : DesktopPhotoAlbum(std::move(pictures)) {}
    Quorvel::UI::AlbumPermission GetWritePermission() override { return state; }
    void RequestPermission(std::function<void(Quorvel::UI::AlbumPermission)> done) override {
        ++requests;
        if (done) done(state);
    }
    bool SaveImage(const std::string& path, const std::string& album, const std::string& name) override {
        ++saves;
        return DesktopPhotoAlbum::SaveImage(path, album, name);
    }
    Quorvel::UI::AlbumPermission state = Quorvel::UI::AlbumPermission::Granted;
    int requests = 0;
    int saves = 0;
};

class TestShare : public Quorvel::UI::IShareSheet {
public:
    bool ShareImage(const std::string& path) override {
        shared.push_back(path);
        return true;
    }
    std::vector<std::string> shared;
};

// A level package with a real colour picture, as the cache holds it.
inline void CachePackage(const std::string& dataDir, const std::string& level) {
    Quorvel::Engine::Image img;
    img.width = img.height = 64;
    img.layout = Quorvel::Engine::PixelLayout::RGBA;
    img.pixels.assign(64 * 64 * 4, 200);
    auto jpg = Quorvel::Engine::EncodeJpeg(img, 90);
    ASSERT_TRUE(jpg);
    auto inner = Quorvel::Utility::ZipWriter::CreateInMemory();
    inner->SetEncryption(Quorvel::Utility::ZipEncryption::Aes256, Quorvel::Utility::RuntimeDef::UnzipInnerPw());
    ASSERT_TRUE(inner->AddBytes(level + "/" + level + "_color.jpg",
                                {reinterpret_cast<const char*>(jpg->data()), jpg->size()}));
    ASSERT_TRUE(inner->Close());
    auto innerBytes = inner->TakeBytes();
    std::filesystem::create_directories(dataDir + "/cache/l");
    auto outer = Quorvel::Utility::ZipWriter::Create(dataDir + "/cache/l/" + level + ".pdf");
    outer->SetEncryption(Quorvel::Utility::ZipEncryption::Aes256, Quorvel::Utility::RuntimeDef::UnzipOutterPw());
    ASSERT_TRUE(outer->AddBytes(level + ".dat", {reinterpret_cast<const char*>(innerBytes.data()), innerBytes.size()}));
    ASSERT_TRUE(outer->Close());
}

}  // namespace QuorvelTest
