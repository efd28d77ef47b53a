#pragma once
// The window that turns a photo into the player's own picture: the photo, three levels of detail
// with the zone count of each, the numbered preview built on a worker thread (progress bar and
// cancel), and "Start", which stores the package among the player's pictures and opens it.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/Poller.h"
#include "engine/services/FileChooser.h"
#include "content/PhotoImport.h"
#include "engine/Graphics.h"
#include "engine/Widgets.h"
#include "ui/popup/UIPopupWindow.h"

namespace Quorvel::Gallery {

class ImportPanelCtrl : public UI::UIPopupWindow {
public:
    Engine::Text* titleText = nullptr;
    Engine::Node* previewFrame = nullptr;     // the box the preview is fitted into
    Engine::RawImage* previewImage = nullptr;  // the numbered picture, or the photo while it is made
    Engine::RawImage* photoImage = nullptr;    // the photo, small, in the frame's corner
    Engine::Node* busyObj = nullptr;           // veil with the status, bar and cancel button
    Engine::Text* statusText = nullptr;
    Engine::Node* progressBar = nullptr;  // stretched from the left by the progress
    Engine::Text* percentText = nullptr;
    Engine::Button* cancelBtn = nullptr;
    Engine::Text* zoneText = nullptr;
    std::array<Engine::Button*, 3> detailBtns{};
    Engine::Button* startBtn = nullptr;
    Engine::Button* closeBtn = nullptr;
    Engine::Button* paletteBtn = nullptr;  // the painter's own paints (a palette file)
    Engine::Text* paletteText = nullptr;

    enum class State { Idle, Loading, Building, Ready, Stopped, Saving, Failed };

    // Starts reading `path`; the window follows the work.
    void SetData(const std::string& path);
    void SelectDetail(int index);
    void OnCancelBtn();
    void OnStartBtn();
    // The desktop's file chooser for a palette file.
    void OnPaletteBtn();
    // Makes the previews again with the palette of `path`; a file that cannot be used is named in a
    // warning and the palette before stays. False when refused.
    bool UsePaletteFile(const std::string& path);

    State GetState() const { return state_; }
    int Detail() const { return detail_; }
    const std::string& LevelId() const { return id_; }
    Utility::ImportFailure Failure() const { return failure_; }
    // Zones of the preview shown, 0 while there is none.
    int ZoneCount() const;

    void Start() override;
    void Update(float dt) override;
    void BeforeHide() override;
    void Fields(Engine::FieldMap& f) override;

private:
    struct Pending;
    void ShowState(State s);
    void SetBar(float v);
    void StartBuild();
    void ShowPreview();
    void Fit(Engine::RawImage* image, const Engine::TexturePtr& tex);
    void Fail(Utility::ImportFailure f, const std::string& detail);
    void ShowPalette();

    std::string path_;
    std::string id_;
    int detail_ = 1;
    State state_ = State::Idle;
    Utility::ImportFailure failure_ = Utility::ImportFailure::None;
    std::shared_ptr<Pending> pending_;  // the file being read, or the package being stored
    std::shared_ptr<const Utility::ImportSource> source_;
    std::array<std::shared_ptr<Utility::ImportBuild>, 3> builds_;
    std::array<Engine::TexturePtr, 3> previews_;
    Engine::TexturePtr photo_;
    std::shared_ptr<Engine::FileChoice> paletteChoice_;
    Engine::ScopedPoller paletteChooser_;
};

// Opens the window over the gallery for `path` (a file dropped, chosen or named on the command line).
// `below`: under the windows already open (the privacy notice of a first start stays on top).
ImportPanelCtrl* PopImportPanel(Engine::Node* parent, const std::string& path, bool below = false);

}  // namespace Quorvel::Gallery
