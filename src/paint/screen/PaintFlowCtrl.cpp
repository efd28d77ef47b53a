#include "paint/screen/PaintFlowCtrl.h"

#include <algorithm>
#include <chrono>

#include "content/ImageLoadModule.h"
#include "content/PlayerModule.h"
#include "engine/App.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Template.h"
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
    if (registered_)
        if (auto* bus = MessageModule::Instance()) {
            bus->RemoveEventHandler("FloatMessage", this, &PaintFlowCtrl::FloatMessageHandler);
            bus->RemoveEventHandler("HighlightTheme", this, &PaintFlowCtrl::HighlightThemeHandler);
        }
    registered_ = false;
}

void PaintFlowCtrl::FloatMessageHandler(const void*, const Module::EventArgs& e) {
    const auto& args = e.As<Module::TwoEventArgs>();
    const std::string& txt = args.arg1.GetString();
    float interval = args.arg2.GetFloat();
    if (auto* prefab = Module::PrefabModule::Instance()) prefab->PopFloatWarning(popCanvas, interval, txt);
}

void PaintFlowCtrl::HighlightThemeHandler(const void*, const Module::EventArgs&) {
    if (paintCtrl) paintCtrl->RefreshHighlight();
}

bool PaintFlowCtrl::IsDragging() const { return zoomPan && zoomPan->enabled() && zoomPan->IsDragging(); }

void PaintFlowCtrl::EnableZoom(bool e) {
    if (zoomPan) zoomPan->SetEnabled(e);
}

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

void PaintFlowCtrl::FramePicture(int w, int h) {
    Camera* cam = zoomPan ? zoomPan->camera : nullptr;
    if (!cam && paintCtrl) cam = paintCtrl->mainCamera;
    if (!cam) cam = Camera::main();
    if (!cam || w <= 0 || h <= 0) return;
    Vec2 px = cam->pixelSize();
    if (px.x <= 0 || px.y <= 0) return;
    float s = px.x / RuntimeDef::StandardResolution.x;
    if (auto* app = App::Instance()) s = app->designScale();
    float top = TopReserved * s, bottom = BottomReserved * s, side = 24 * s;
    float availW = std::max(1.f, px.x - 2 * side), availH = std::max(1.f, px.y - top - bottom);
    float k = std::min(availW / float(w), availH / float(h));  // pixels per picture pixel
    fitSize_ = px.y / (2 * k);
    // The centre of the free band, as an offset from the screen's centre, moves the camera.
    float bandCentre = bottom + availH * 0.5f;
    float camY = -(bandCentre - px.y * 0.5f) / k;
    cam->orthographicSize = fitSize_;
    Vec3 p = cam->node()->position();
    cam->node()->SetPosition({0, camY, p.z});
    if (zoomPan) {
        zoomPan->camera = cam;
        zoomPan->minSize = std::min(RuntimeDef::CameraNear, fitSize_) * 0.6f;
        zoomPan->maxSize = std::max(RuntimeDef::CameraFar, fitSize_ * 1.15f);
        // Zoomed in, the picture's edge may come a little into view, never half the screen.
        zoomPan->keepContentInView = true;
        zoomPan->content = Rect(-w * 0.5f, -h * 0.5f, float(w), float(h));
        zoomPan->insetTop = top;
        zoomPan->insetBottom = bottom;
        zoomPan->edgeRoom = 0.2f;
    }
}

}  // namespace Quorvel
