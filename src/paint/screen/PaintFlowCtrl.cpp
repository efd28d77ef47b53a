/*
 * Ties the paint scene to the rest of the program: bus messages become popups or a highlight
 * refresh, a long absence brings up the pause panel, and the camera is framed on the picture.
 * FramePicture stores the picture's size and calls ApplyFraming, which computes the fitted view
 * and gives the zoom control its limits. Update runs it again when the screen's pixel size
 * changes. Before the first framing FitView does nothing and IsFitted is false.
 */
#include "paint/screen/PaintFlowCtrl.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "content/ImageLoadModule.h"
#include "content/PlayerModule.h"
#include "engine/App.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/Tween.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"
#include "paint/screen/PaintCtrl.h"
#include "paint/screen/ui/PaintUICtrl.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel {

using namespace Engine;
using Module::GameModule;
using Module::MessageModule;
using Module::PlayerModule;
using Utility::RuntimeDef;

QUORVEL_REGISTER_COMPONENT(PaintFlowCtrl, "PaintFlowCtrl");

namespace {
// Empty unless a test sets it; Now then reads the steady clock.
std::function<double()>& Clock() {
    static std::function<double()> c;
    return c;
}
}  // namespace

void PaintFlowCtrl::SetClockForTesting(std::function<double()> clock) { Clock() = std::move(clock); }

double PaintFlowCtrl::Now() {
    if (Clock()) return Clock()();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void PaintFlowCtrl::Fields(FieldMap& f) {
    f.Ref("paintCtrl", paintCtrl);
    f.Ref("zoomPan", zoomPan);
    f.NodeRef("popCanvas", popCanvas);
}

void PaintFlowCtrl::Awake() {
    // The gallery's pooled thumbnails and its pending loads are not needed while painting.
    if (auto* pool = Module::ImageLoadModule::Instance()) pool->ClearAll();
}

void PaintFlowCtrl::Start() {
    if (auto* bus = MessageModule::Instance()) {
        bus->AddMessageHandler("FloatMessage", this, &PaintFlowCtrl::FloatMessageHandler);
        bus->AddMessageHandler("HighlightTheme", this, &PaintFlowCtrl::HighlightThemeHandler);
        bus->AddMessageHandler("WarningDialog", this, &PaintFlowCtrl::WarningDialogHandler);
        registered_ = true;
    }
    GameModule* game = GameModule::Instance();
    if (popCanvas) {
        if (auto* scaler = popCanvas->GetComponent<CanvasScaler>())
            scaler->matchWidthOrHeight = (game && game->isThree) ? 1.f : 0.f;
    }
    if (game) {
        game->uiCanvasTrans = popCanvas;
        game->canvasTrans = popCanvas;
        game->curSceneIndex = 2;
        level = game->curLevel;
    }
}

void PaintFlowCtrl::OnDestroy() {
    // Only handlers that Start really added are taken off: without a bus at Start the flag stays
    // false.
    if (registered_)
        if (auto* bus = MessageModule::Instance()) {
            bus->RemoveEventHandler("FloatMessage", this, &PaintFlowCtrl::FloatMessageHandler);
            bus->RemoveEventHandler("HighlightTheme", this, &PaintFlowCtrl::HighlightThemeHandler);
            bus->RemoveEventHandler("WarningDialog", this, &PaintFlowCtrl::WarningDialogHandler);
        }
    registered_ = false;
}

void PaintFlowCtrl::FloatMessageHandler(const void*, const Module::EventArgs& e) {
    const auto& args = e.As<Module::TwoEventArgs>();
    const std::string& txt = args.arg1.GetString();
    float interval = args.arg2.GetFloat();
    if (auto* prefab = Module::PrefabModule::Instance()) prefab->PopFloatWarning(popCanvas, interval, txt);
}

void PaintFlowCtrl::WarningDialogHandler(const void*, const Module::EventArgs& e) {
    const auto& args = e.As<Module::OneEventArgs>();
    if (auto* prefab = Module::PrefabModule::Instance(); prefab && args.arg.IsString())
        prefab->PopWarningDialog(popCanvas, args.arg.GetString());
}

void PaintFlowCtrl::HighlightThemeHandler(const void*, const Module::EventArgs&) {
    if (paintCtrl) paintCtrl->RefreshHighlight();
}

bool PaintFlowCtrl::IsDragging() const { return zoomPan && zoomPan->enabled() && zoomPan->IsDragging(); }

void PaintFlowCtrl::EnableZoom(bool e) {
    if (zoomPan) zoomPan->SetEnabled(e);
}

// The marks for expected absences are tested before the time, and each return uses up one:
// triggerPause false skips one return and is set again, triggerCount 2 skips two. After that,
// leaving at 100 s and returning at 106 s shows the panel; 105 s does not, since the limit must be
// exceeded.
void PaintFlowCtrl::OnApplicationPause(bool paused) {
    if (paused) {
        pauseTime = Now();
        return;
    }
    PlayerModule* pm = PlayerModule::Instance();
    if (!pm) return;
    if (!pm->triggerPause) {
        // An absence this screen caused itself (share sheet, album).
        pm->triggerPause = true;
        return;
    }
    if (pm->triggerCount >= 1) {
        --pm->triggerCount;  // a return from the permission dialog
        return;
    }
    if (Now() - pauseTime > PauseAfterSeconds && paintUICtrl) {
        LogInfo("[PaintFlowCtrl] back after " + std::to_string(int(Now() - pauseTime)) + " s: pause panel");
        paintUICtrl->ShowPausePanel();
    }
}

Camera* PaintFlowCtrl::Cam() const {
    Camera* cam = zoomPan ? zoomPan->camera : nullptr;
    if (!cam && paintCtrl) cam = paintCtrl->mainCamera;
    if (!cam) cam = Camera::main();
    return cam;
}

void PaintFlowCtrl::FramePicture(int w, int h) {
    if (w <= 0 || h <= 0) return;
    picW_ = w;
    picH_ = h;
    ApplyFraming(true);
}

// Size and both coordinates may each be off by 1% of the fitted size: with 2000, up to 20 units.
bool PaintFlowCtrl::IsFitted() const {
    Camera* cam = Cam();
    if (!cam || fitSize_ <= 0) return false;
    Vec3 p = cam->node()->position();
    return std::fabs(cam->orthographicSize - fitSize_) <= fitSize_ * 0.01f && std::fabs(p.x) <= fitSize_ * 0.01f &&
           std::fabs(p.y - fitY_) <= fitSize_ * 0.01f;
}

void PaintFlowCtrl::FitView() {
    Camera* cam = Cam();
    if (!cam || fitSize_ <= 0) return;
    // A fit already running is stopped first, so two moves do not pull at the camera. Both tweens
    // share the id, so one Cancel stops both.
    Tweens::Cancel(FitTweenId);
    Vec3 p = cam->node()->position();
    Tweens::OrthoSize(cam, fitSize_, 0.25f).SetEase(Ease::OutCubic).SetId(FitTweenId);
    Tweens::LocalMove(cam->node(), Vec3(0, fitY_, p.z), 0.25f).SetEase(Ease::OutCubic).SetId(FitTweenId);
}

Vec3 PaintFlowCtrl::ViewCentreFor(Vec2 world, float size) const {
    Camera* cam = Cam();
    if (!cam) return Vec3(world, 0);
    const Vec3 before = cam->node()->position();
    const float beforeSize = cam->orthographicSize;
    // Try it: the pan-zoom control knows the limits.
    const Vec2 px = cam->pixelSize();
    const float perPixel = px.y > 0 ? 2 * size / px.y : 0;
    // With 1000 pixels of height and size 500 a pixel is one unit; insets of 230 below and 170
    // above give a shift of 30. The camera goes 30 lower, so the point appears 530 pixels up, the
    // middle of the free band 230..830.
    const float bandShift = zoomPan ? (zoomPan->insetBottom - zoomPan->insetTop) * perPixel * 0.5f : 0;
    cam->orthographicSize = size;
    cam->node()->SetPosition({world.x, world.y - bandShift, before.z});
    // ClampView works on the camera itself, so size and position are set first, the corrected
    // position is read, and both are then put back.
    if (zoomPan) zoomPan->ClampView();
    const Vec3 target = cam->node()->position();
    cam->orthographicSize = beforeSize;
    cam->node()->SetPosition(before);
    return target;
}

void PaintFlowCtrl::Update(float) {
    Camera* cam = Cam();
    if (!cam || picW_ <= 0) return;
    const Vec2 px = cam->pixelSize();
    if (px.x == framedFor_.x && px.y == framedFor_.y) return;
    // A new window size: a fitted view fits again; another keeps its centre and zoom.
    const bool fitted = IsFitted() || Tweens::IsTweening(FitTweenId);
    // Whether the view was fitted is settled before this call, which overwrites the values
    // IsFitted compares with. A fit still in motion counts as fitted and is replaced by a jump.
    ApplyFraming(fitted);
}

// For a screen of 1000 x 2000 at scale 1, 952 x 1600 pixels are free. A picture of 1904 x 1904
// gets k = min(0.5, 0.84) = 0.5 and a fitted size of 2000 / (2 * 0.5) = 2000. The band's centre is
// at 230 + 800 = 1030, 30 pixels above the screen's, so the camera goes to y = -60.
void PaintFlowCtrl::ApplyFraming(bool fit) {
    const int w = picW_, h = picH_;
    Camera* cam = Cam();
    if (!cam || w <= 0 || h <= 0) return;
    Vec2 px = cam->pixelSize();
    if (px.x <= 0 || px.y <= 0) return;
    float s = px.x / RuntimeDef::StandardResolution.x;
    if (auto* app = App::Instance()) s = app->designScale();
    float top = TopReserved * s, bottom = BottomReserved * s, side = 24 * s;
    // At least one pixel each way keeps k above zero in a window smaller than the reserved bands,
    // so the divisions below stay finite.
    float availW = std::max(1.f, px.x - 2 * side), availH = std::max(1.f, px.y - top - bottom);
    float k = std::min(availW / float(w), availH / float(h));  // pixels per picture pixel
    // Noted only once the screen has a real size; until then Update keeps trying.
    framedFor_ = px;
    fitSize_ = px.y / (2 * k);
    // The centre of the free band, as an offset from the screen's centre, moves the camera.
    float bandCentre = bottom + availH * 0.5f;
    fitY_ = -(bandCentre - px.y * 0.5f) / k;
    if (fit) {
        Tweens::Cancel(FitTweenId);
        cam->orthographicSize = fitSize_;
        Vec3 p = cam->node()->position();
        cam->node()->SetPosition({0, fitY_, p.z});
    }
    if (zoomPan) {
        zoomPan->camera = cam;
        // The smaller of the two keeps the near limit under the far one, even when a small
        // picture's fitted size is below CameraNear.
        zoomPan->minSize = std::min(RuntimeDef::CameraNear, fitSize_) * 0.6f;
        // Zoomed out as far as it goes, the picture is fitted: smaller only loses the numbers.
        zoomPan->maxSize = fitSize_;
        // Zoomed in, the picture's edge may come a little into view, never half the screen.
        zoomPan->keepContentInView = true;
        zoomPan->content = Rect(-w * 0.5f, -h * 0.5f, float(w), float(h));
        zoomPan->insetTop = top;
        zoomPan->insetBottom = bottom;
        zoomPan->edgeRoom = 0.2f;
        if (!fit) zoomPan->ClampView();
    }
}

}  // namespace Quorvel
