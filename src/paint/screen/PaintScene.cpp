/*
 * Makes the world and the controls from their templates and links their controllers to each other.
 * BuildPaintScene registers the component types first, because objects made from a template need
 * them, then finds the controllers and fills in the pointers between them. CurrentPaintCtrl
 * searches the scene afresh at each call, so it keeps no pointer to one that was closed.
 */
#include "paint/screen/PaintScene.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "paint/screen/NumberLabelLayer.h"
#include "paint/screen/PaintCtrl.h"
#include "paint/screen/PaintEffectCtrl.h"
#include "paint/screen/PaintFlowCtrl.h"
#include "paint/screen/PictureImage.h"
#include "paint/screen/ui/PaintUICtrl.h"
#include "paint/screen/ui/SketchCellControl.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::GamePlay {

using namespace Engine;

void RegisterPaintComponents() {
    auto reg = [](const char* name, ComponentRegistry::Factory f, const std::type_info& t) {
        // A name already taken is skipped, so the scene can be built again and again, also when a
        // type has registered itself.
        if (!ComponentRegistry::Has(name)) ComponentRegistry::Register(name, std::move(f), t);
    };
    reg("PaintCtrl", [] { return std::make_unique<PaintCtrl>(); }, typeid(PaintCtrl));
    reg("PaintFlowCtrl", [] { return std::make_unique<PaintFlowCtrl>(); }, typeid(PaintFlowCtrl));
    reg("PaintEffectCtrl", [] { return std::make_unique<PaintEffectCtrl>(); }, typeid(PaintEffectCtrl));
    reg("CircleEffectCtrl", [] { return std::make_unique<CircleEffectCtrl>(); }, typeid(CircleEffectCtrl));
    reg("PictureImage", [] { return std::make_unique<PictureImage>(); }, typeid(PictureImage));
    reg("NumberLabelLayer", [] { return std::make_unique<NumberLabelLayer>(); }, typeid(NumberLabelLayer));
}

bool BuildPaintScene() {
    RegisterPaintComponents();
    auto* prefab = Module::PrefabModule::Instance();
    if (!prefab) return false;
    Node* world = prefab->CreateObject("PaintScene");
    if (!world) {
        LogError("[PaintScene] the template archive has no \"PaintScene\"");
        return false;
    }
    Node* ui = prefab->CreateObject("PaintUI");
    auto* paint = world->GetComponentInChildren<PaintCtrl>(true);
    auto* flow = world->GetComponent<PaintFlowCtrl>();
    auto* controls = ui ? ui->GetComponent<PaintUICtrl>() : nullptr;
    // A missing PaintUI ends here too, since controls is then null; both halves are destroyed so
    // no half-built scene remains.
    if (!paint || !flow || !controls) {
        LogError("[PaintScene] the paint templates lack their controllers");
        Node::Destroy(world);
        if (ui) Node::Destroy(ui);
        return false;
    }
    // The links are set last, when all three controllers are known to exist.
    paint->paintFlowCtrl = flow;
    paint->paintUICtrl = controls;
    paint->sketchCellControl = controls->sketchCellControl;
    paint->paintCanvasTrans = controls->popCanvas;
    flow->paintCtrl = paint;
    flow->paintUICtrl = controls;
    flow->popCanvas = controls->popCanvas;
    controls->paintCtrl = paint;
    return true;
}

PaintCtrl* CurrentPaintCtrl() { return Scene::FindObjectOfType<PaintCtrl>(true); }

}  // namespace Quorvel::GamePlay
