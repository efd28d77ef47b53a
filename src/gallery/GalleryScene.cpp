/*
 * Registers the gallery's component types under their names and builds the scene from its
 * template. BuildGalleryScene registers first, then creates the window canvas and the
 * "GalleryScene" object, and finally joins the two by handing the canvas to the controller. The
 * file also holds the placeholder panel, which lives until the message named in its closeMessage
 * field arrives.
 */
#include "gallery/GalleryScene.h"

#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "gallery/CateLevelListPanelCtrl.h"
#include "gallery/GalleryFlowCtrl.h"
#include "gallery/GalleryPanels.h"
#include "gallery/HomePanelCtrl.h"
#include "gallery/LevelCells.h"
#include "gallery/LevelListControl.h"
#include "gallery/LibraryPanelCtrl.h"
#include "gallery/WorksPanelCtrl.h"
#include "ui/layout/ScrollRects.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::Gallery {

using namespace Engine;

void GalleryPlaceholderPanel::Fields(FieldMap& f) { f.String("closeMessage", closeMessage); }

// A panel with an empty closeMessage subscribes to nothing, so no message closes it. The text must
// stay unchanged after this point, because OnDestroy unsubscribes under whatever closeMessage
// holds then.
void GalleryPlaceholderPanel::Start() {
    if (closeMessage.empty() || registered_) return;
    if (auto* bus = Module::MessageModule::Instance()) {
        bus->AddMessageHandler(closeMessage, this, &GalleryPlaceholderPanel::CloseHandler);
        registered_ = true;
    }
}

void GalleryPlaceholderPanel::OnDestroy() {
    if (registered_)
        if (auto* bus = Module::MessageModule::Instance())
            bus->RemoveEventHandler(closeMessage, this, &GalleryPlaceholderPanel::CloseHandler);
    registered_ = false;
}

// Destroys the whole node, not just this component.
void GalleryPlaceholderPanel::CloseHandler(const void*, const Module::EventArgs&) { Node::Destroy(node()); }

void RegisterGalleryComponents() {
    UI::RegisterLayoutComponents();
    // Names already present are skipped, so the function can run again each time the scene is
    // built. It also allows for GalleryFlowCtrl, which is registered under the same name in its
    // own file. The name has to match the one used in the templates.
    auto reg = [](const char* name, ComponentRegistry::Factory f, const std::type_info& t) {
        if (!ComponentRegistry::Has(name)) ComponentRegistry::Register(name, std::move(f), t);
    };
    reg("GalleryFlowCtrl", [] { return std::make_unique<GalleryFlowCtrl>(); }, typeid(GalleryFlowCtrl));
    reg("LibraryPanelCtrl", [] { return std::make_unique<LibraryPanelCtrl>(); }, typeid(LibraryPanelCtrl));
    reg("NavCellControl", [] { return std::make_unique<NavCellControl>(); }, typeid(NavCellControl));
    reg("NavCellView", [] { return std::make_unique<NavCellView>(); }, typeid(NavCellView));
    reg("LevelListControl", [] { return std::make_unique<LevelListControl>(); }, typeid(LevelListControl));
    reg("LevelListView", [] { return std::make_unique<LevelListView>(); }, typeid(LevelListView));
    reg("LevelCellView", [] { return std::make_unique<LevelCellView>(); }, typeid(LevelCellView));
    reg("LevelCellThreeView", [] { return std::make_unique<LevelCellThreeView>(); }, typeid(LevelCellThreeView));
    reg("LevelCellWideView", [] { return std::make_unique<LevelCellWideView>(); }, typeid(LevelCellWideView));
    reg("LevelSingleCell", [] { return std::make_unique<LevelSingleCell>(); }, typeid(LevelSingleCell));
    reg("CateLevelListPanelCtrl", [] { return std::make_unique<CateLevelListPanelCtrl>(); },
        typeid(CateLevelListPanelCtrl));
    reg("CateLevelListControl", [] { return std::make_unique<CateLevelListControl>(); }, typeid(CateLevelListControl));
    RegisterHomeComponents();
    reg("GalleryPlaceholderPanel", [] { return std::make_unique<GalleryPlaceholderPanel>(); },
        typeid(GalleryPlaceholderPanel));
    RegisterWorksComponents();
}

bool BuildGalleryScene() {
    RegisterGalleryComponents();
    auto* prefab = Module::PrefabModule::Instance();
    // Nothing has been created yet, so there is nothing to undo.
    if (!prefab) return false;
    // The window canvas first, so the controller finds it when it starts.
    Node* pop = Node::Create("PopCanvas");
    auto* canvas = pop->AddComponent<Canvas>();
    canvas->sortingOrder = 100;
    pop->AddComponent<CanvasScaler>()->physicalWhenWide = true;
    Node* scene = prefab->CreateObject("GalleryScene");
    // A missing scene object and one without a GalleryFlowCtrl both end as a null flow, so one
    // branch handles both.
    auto* flow = scene ? scene->GetComponent<GalleryFlowCtrl>() : nullptr;
    if (!flow) {
        LogError("[GalleryScene] the template archive has no usable \"GalleryScene\"");
        // Both nodes are removed, so a failed build leaves neither an empty window canvas nor half
        // a scene behind.
        if (scene) Node::Destroy(scene);
        Node::Destroy(pop);
        return false;
    }
    // The controller opens its dialogs and notices on this canvas, while the panels go on
    // galleryCanvas.
    flow->popCanvas = pop;
    return true;
}

}  // namespace Quorvel::Gallery
