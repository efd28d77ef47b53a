#pragma once
// The launch scene's controller: shows the launch screen (logo, spinner, version), starts the
// modules in their fixed order, loads the player data and moves on to the gallery. In the picture
// mode of the command line (`--level ID`) it opens the paint scene on that picture as soon as the
// player's records are read; a picture the player has finished opens the gallery on its notice.
#include <functional>
#include <string>

#include "engine/Node.h"

namespace Quorvel {

class LaunchCtrl : public Engine::Component {
public:
    static constexpr int LaunchScene = 0;
    static constexpr int GalleryScene = 1;
    static constexpr int PaintScene = 2;

    Engine::Node* canvasTrans = nullptr;
    // Picture mode: the picture to open (empty: the gallery, as usual).
    static std::string& OpenLevel();
    // Picture mode, when no picture of that id exists anywhere (records, catalogue, shipped files,
    // level cache): called instead of opening it. Without one the paint screen tries, fails and
    // returns to the gallery with its load failure.
    static std::function<void(const std::string&)>& UnknownLevelHandler();

    // Every module, in the launch order: analytics, message bus, sound, window factory,
    // localisation, GameModule (with Init); then the once-per-process work.
    static void StartModules(Engine::Node* uiCanvas);

    void Start() override;
    void Update(float dt) override;
    void Fields(Engine::FieldMap& f) override;

    // The look of the launch screen ("LaunchScene" template) under the canvas; nullptr when the
    // window factory has no such template (the plain ground stays).
    Engine::Node* screen() const { return screen_; }

private:
    void BuildScreen();
    Engine::Node* screen_ = nullptr;
    // The player data is read on the frame after the launch screen was first drawn, so a window
    // shows the logo and spinner at once instead of staying black while the data loads.
    void ReadPlayerData();
    bool dataPending_ = false;
    bool started_ = false;
    bool waitingForPlayer_ = false;
    bool moved_ = false;
};

// Builds scene 0 (a canvas with the LaunchCtrl).
void BuildLaunchScene();

}  // namespace Quorvel
