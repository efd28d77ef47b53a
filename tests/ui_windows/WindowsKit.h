#pragma once
// The windows a player reaches from the gallery, on the real templates and string tables: a headless
// app, a canvas to open them on, a recording URL opener in place of the system's, the thumbnail pool
// wired to the player records as the launch wires it, and helpers for works on disk.
#include <filesystem>
#include <string>
#include <vector>

#include "content/ArchiveUtility.h"
#include "content/ImageLoadModule.h"
#include "content/PlayerModule.h"
#include "engine/services/AssetArchive.h"
#include "base/FileSystem.h"
#include "base/Image.h"
#include "engine/services/SystemInfo.h"
#include "paint_ui/AlbumKit.h"
#include "paint_ui/UiFixture.h"

namespace QuorvelTest {

class WindowsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The source templates with the pictures the build made for the archive (rating faces,
        // hearts), so the windows look as shipped.
        auto entries = FolderEntries(SourceDir() + "/assets/templates", ".json");
        if (auto built = Quorvel::Engine::AssetArchive::Open(std::string(QUORVEL_BUILD_DIR) + "/assets/c.bundle")) {
            for (const auto& name : built->Names()) {
                if (entries.count(name)) continue;
                if (auto bytes = built->ReadBytes(name)) entries[name] = std::string(bytes->begin(), bytes->end());
            }
        }
        WriteZip(dir / "assets/c.bundle", entries);
        MakeApp(1080, 1920);
        Open();
    }
    void TearDown() override {
        UiTest::TearDown();
        Quorvel::Module::ImageLoadModule::ResetForTesting();
    }
    // A fresh app at another size, with the same services.
    void Resize(int w, int h) {
        MakeApp(w, h);
        Quorvel::Module::ImageLoadModule::ResetForTesting();
        Open();
    }
    void Open() {
        using namespace Quorvel;
        auto& services = Engine::Services::Get();
        services.system = std::make_shared<Engine::DesktopSystemInfo>((dir.Path() / "data").string(),
                                                                     [this](const std::string& url) {
                                                                         opened.push_back(url);
                                                                         return true;
                                                                     });
        Module::PlayerModule::Hooks hooks;
        hooks.removeTexture = [](const std::string& level) {
            if (auto* pool = Module::ImageLoadModule::Instance()) pool->RemoveTexture(level);
        };
        Module::PlayerModule::SetHooks(hooks);
        canvas = Engine::Node::Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        auto* scaler = canvas->AddComponent<Engine::CanvasScaler>();
        scaler->screenMatchMode = Engine::CanvasScaler::ScreenMatchMode::Expand;
        auto* bg = canvas->AddComponent<Engine::Shape>();
        bg->color = Engine::Color::Hex("#F6F7FB");
        bg->raycastTarget = false;
        Module::GameModule::Instance()->uiCanvasTrans = canvas;
    }
    Quorvel::Module::PrefabModule* F() { return Quorvel::Module::PrefabModule::Instance(); }
    Quorvel::Module::PlayerModule* P() { return Quorvel::Module::PlayerModule::Instance(); }
    std::string L(const std::string& key) { return Quorvel::Module::LocaleModule::Instance()->GetLocale(key); }
    std::string Data() { return (dir.Path() / "data").string(); }
    std::string WorkDir(const std::string& level) { return Data() + "/data/g/" + level; }

    // A square picture of four coloured quarters, as a PNG.
    static std::string PicturePng(int size = 256) {
        Quorvel::Engine::Image img;
        img.width = img.height = size;
        img.layout = Quorvel::Engine::PixelLayout::RGBA;
        img.pixels.resize(static_cast<std::size_t>(size) * size * 4);
        const unsigned char quarters[4][3] = {{255, 209, 102}, {6, 214, 160}, {17, 138, 178}, {239, 71, 111}};
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const unsigned char* c = quarters[(y < size / 2 ? 0 : 2) + (x < size / 2 ? 0 : 1)];
                std::size_t i = (static_cast<std::size_t>(y) * size + x) * 4;
                img.pixels[i] = c[0];
                img.pixels[i + 1] = c[1];
                img.pixels[i + 2] = c[2];
                img.pixels[i + 3] = 255;
            }
        auto png = Quorvel::Engine::EncodePng(img);
        return png ? std::string(png->begin(), png->end()) : std::string();
    }
    // A work on disk and in the records: its progress record, its thumbnail and its percentage.
    void MakeWork(const std::string& level, int percent) {
        std::filesystem::create_directories(WorkDir(level));
        ASSERT_TRUE(Quorvel::Engine::FileSystem::WriteTextAtomic(WorkDir(level) + "/pp.sv", "{\"finishedZones\":[1,2]}"));
        ASSERT_TRUE(Quorvel::Engine::FileSystem::WriteTextAtomic(WorkDir(level) + "/thumbnail.jpg", PicturePng()));
        auto* p = P();
        if (percent >= 100) {
            p->progressDictArchive.set(level, 100);
            p->finishedList.push_back(level);
        } else {
            p->progressDictArchive.set(level, percent);
            p->inProgressList.push_back(level);
        }
        p->SaveProgressArchive();
    }
    // "pa.sv" as stored.
    std::string StoredProgress() {
        auto text = Quorvel::Utility::ArchiveUtility::LoadText(Data() + "/data/p/pa.sv", true);
        return text ? *text : std::string("<none>");
    }
    std::string Out() {
        std::string d = std::string(QUORVEL_BUILD_DIR) + "/test-output/ui_windows";
        std::filesystem::create_directories(d);
        return d;
    }
    void Snap(const std::string& name) {
        app->Step(0);
        ASSERT_TRUE(app->Screenshot(Out() + "/" + name + ".png"));
    }
    static bool Gone(const Quorvel::Engine::Ref<Quorvel::Engine::Node>& n) { return !n.get() || n.get()->IsDestroyed(); }

    std::vector<std::string> opened;
    Quorvel::Engine::Node* canvas = nullptr;
};

}  // namespace QuorvelTest
