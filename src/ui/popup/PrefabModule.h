#pragma once
// The window factory: owns the templates and pictures of the shipped template archive, creates
// windows and panels from it by name, places them under a parent, hands them their data and shows
// them. Every popup, notice, dialog and gallery panel is created through one of its Pop... calls.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Texture.h"
#include "base/Image.h"
#include "frame/Singleton.h"
#include "ui/popup/UINotices.h"
#include "ui/popup/UIVideoExport.h"

namespace Quorvel::Module {

class PrefabModule : public Singleton<PrefabModule> {
public:
    // Below the shipped-files directory.
    std::string PrefabBundlePath = "/c.bundle";
    std::map<std::string, std::shared_ptr<Engine::Template>> templates;
    bool isInited = false;

    ~PrefabModule() override;
    // Loads every picture of the archive (decoded in the background; GetTexture waits for them); a
    // second call does nothing.
    void Init();
    // A new copy of the template `name` (a root node; Pop... attach it). Nullptr when the archive
    // has no such template (logged).
    Engine::Node* CreateObject(const std::string& name);
    // The template itself (loaded once and kept), for lists that make their cells from it.
    std::shared_ptr<Engine::Template> GetTemplate(const std::string& name);
    Engine::TexturePtr GetTexture(const std::string& name) const;
    Engine::TextureLookup TextureLookup() const;
    // The archive file: the shipped-files directory + PrefabBundlePath.
    std::string BundleFile() const;
    // Where the archive lives (tests and tools point it elsewhere); empty: the engine's assets.
    std::string shippedDir;

    void PopFloatWarning(Engine::Node* parentTrans, float interval, const std::string& txt);
    void PopFloatDownWarning(Engine::Node* parentTrans, float interval, const std::string& txt);
    UI::UIConfirmWarning* PopConfirmWarning(Engine::Node* parentTrans, const std::string& title,
                                            const std::string& desc, UI::ConfirmDelegate process);
    UI::UINotifyWithTexture* PopNotifyWithTexture(Engine::Node* parentTrans, const std::string& level,
                                                  UI::NotifyType notifyType);
    UI::FirstLevelNotify* PopFirstLevelNotify(Engine::Node* parentTrans);
    // The timelapse video window, already making the video of `level`.
    UI::UIVideoExport* PopVideoExport(Engine::Node* parentTrans, const std::string& level);
    Engine::Node* PopWinfx(Engine::Node* parentTrans);
    UI::UIPopupWindow* PopOptionWindow(Engine::Node* parentTrans);
    UI::UIPopupWindow* PopRateDialog(Engine::Node* parentTrans);
    UI::UIPopupWindow* PopAboutWindow(Engine::Node* parentTrans);
    Engine::Node* PopHomePanel(Engine::Node* parentTrans);
    Engine::Node* PopLibraryPanel(Engine::Node* parentTrans);
    Engine::Node* PopWorksPanel(Engine::Node* parentTrans);
    UI::UIDialogWarningCtrl* PopWarningDialog(Engine::Node* parentTrans, const std::string& desc, bool reopen = false);
    Engine::Node* PopGDPRWarning(Engine::Node* parentTrans);
    UI::UIPopupWindow* PopCategoryLevelPanel(Engine::Node* parentTrans, const std::string& cate,
                                             const std::string& cateName, bool force = false);

    // Seconds the celebration stays.
    static constexpr float WinfxLifetime = 3.f;

private:
    struct DecodeJob {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::optional<Engine::Image> image;
        std::string error;
    };
    // Joins the decoders and turns their pictures into textures (main thread).
    void FinishDecoding() const;
    mutable std::map<std::string, Engine::TexturePtr> textureDict;
    mutable std::vector<std::thread> decoders_;
    mutable std::shared_ptr<std::vector<DecodeJob>> pending_;

    enum class Place { Unchanged, Last, First };
    // CreateObject, attached under the parent keeping its world placement, then placed.
    Engine::Node* Spawn(const std::string& name, Engine::Node* parent, Place place, bool fill);
    Engine::Node* PopPanel(const std::string& name, Engine::Node* parent);
    void PopFloat(const std::string& name, Engine::Node* parent, float interval, const std::string& txt);
};

}  // namespace Quorvel::Module
