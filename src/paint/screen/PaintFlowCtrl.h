#pragma once
// The paint scene as a whole: prepares it when it opens, shows floating notices, applies a change
// of highlight theme, owns the camera's pan and zoom (pinch, mouse wheel, drag) and shows the pause
// panel when the program comes back after a long absence.
#include <functional>
#include <string>

#include "engine/Gesture.h"
#include "engine/Node.h"

namespace Quorvel::Module {
class EventArgs;
}
namespace Quorvel::GamePlay {
class PaintCtrl;
class PaintUICtrl;
}  // namespace Quorvel::GamePlay

namespace Quorvel {

class PaintFlowCtrl : public Engine::Component {
public:
    GamePlay::PaintCtrl* paintCtrl = nullptr;
    GamePlay::PaintUICtrl* paintUICtrl = nullptr;
    Engine::Node* popCanvas = nullptr;
    Engine::PanZoomCamera* zoomPan = nullptr;
    std::string level;
    double pauseTime = 0;  // seconds on the pause clock when the program went to the background

    // An absence longer than this shows the pause panel.
    static constexpr double PauseAfterSeconds = 5;
    // Screen space the controls take above and below the picture, in design units.
    static constexpr float TopReserved = 170;
    static constexpr float BottomReserved = 230;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void Fields(Engine::FieldMap& f) override;

    void FloatMessageHandler(const void* sender, const Module::EventArgs& e);
    void HighlightThemeHandler(const void* sender, const Module::EventArgs& e);
    // A save that failed while painting (a full disk): the warning dialog over the picture.
    void WarningDialogHandler(const void* sender, const Module::EventArgs& e);
    bool IsDragging() const;
    void EnableZoom(bool e);
    // Camera framing for a picture of w x h pixels: the whole picture in the space between the
    // controls, and the zoom and pan limits around it.
    // Zoomed out, the view never shows the picture smaller than fitted.
    void FramePicture(int w, int h);
    // The orthographic size that shows the whole picture between the controls.
    float FitSize() const { return fitSize_; }
    // Back to the fitted view (key 0, a double click), in a short move.
    void FitView();
    // Whether the camera shows the fitted view now.
    bool IsFitted() const;
    // Where the camera goes to show a picture-space point of the world at orthographic size
    // `size`: the point at the centre of the band between the controls, within the pan limits.
    Engine::Vec3 ViewCentreFor(Engine::Vec2 world, float size) const;
    void Update(float dt) override;
    static constexpr const char* FitTweenId = "PaintFitView";

    // The clock of the absence rule (steady seconds; tests put their own).
    static void SetClockForTesting(std::function<double()> clock);
    static double Now();

private:
    // The limits around a picture for the current screen size; the camera is moved only by `fit`.
    void ApplyFraming(bool fit);
    Engine::Camera* Cam() const;
    bool registered_ = false;
    float fitSize_ = 0;
    float fitY_ = 0;          // camera y of the fitted view
    int picW_ = 0, picH_ = 0;
    Engine::Vec2 framedFor_;  // screen size the framing was computed for
};

}  // namespace Quorvel
