/*
 * Runs the tabbed works panel: which tab is chosen, whether its empty notice shows and when the
 * grid reloads. SetData takes over the tab kept in GameModule; after that SwitchTo stores each new
 * choice there and brings the tab marks, the notice and the grid into line with curWorkType.
 * Messages on the bus close the panel, scroll the grid back to its start or reload it after a
 * picture is removed. Their handlers are added in Start and taken off in OnDestroy.
 */
#include "gallery/WorksPanelCtrl.h"

#include "content/PlayerModule.h"
#include "engine/Template.h"
#include "frame/GameModule.h"
#include "ui/locale/StringExtension.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::Gallery {

using Module::GameModule;
using Module::PlayerModule;

void WorksPanelCtrl::Fields(Engine::FieldMap& f) {
    f.NodeRef("noDataObj", noDataObj);
    f.Ref("noDataText", noDataText);
    f.Ref("optionBtn", optionBtn);
    f.Ref("worksLevelCellControl", worksLevelCellControl);
    f.Ref("inProgressBtn", inProgressBtn);
    f.Ref("finishedBtn", finishedBtn);
    f.Ref("collectionBtn", collectionBtn);
}

int WorksPanelCtrl::CountOf(WorksType type) {
    auto* player = PlayerModule::Instance();
    if (!player) return 0;
    switch (type) {
        case WorksType::InProgress: return player->GetInProgressLevelCount();
        case WorksType::Finished: return player->GetFinishedLevelCount();
        case WorksType::Collection: return player->FavLevelCount();
    }
    return 0;
}

void WorksPanelCtrl::SetData() {
    if (auto* game = GameModule::Instance()) curWorkType = game->curWorkType;
    // Sets the type without reloading; the grid's own Start loads it through RefreshView. Once the
    // grid has started, a change of tab has to go through SwitchTo, or the old tab's rows would
    // stay.
    if (worksLevelCellControl) worksLevelCellControl->worksType = curWorkType;
    UpdateNotice();
    SelectTabs();
}

void WorksPanelCtrl::Show() { node()->SetActive(true); }

// Destroys the node instead of deactivating it, so Show can't bring this panel back.
void WorksPanelCtrl::Hide() { Engine::Node::Destroy(node()); }

void WorksPanelCtrl::UpdateNotice() {
    // Asks the player data, not the grid: CellCount adds one for the "+" cell, so by that count
    // the in-progress tab would never be empty.
    const bool empty = CountOf(curWorkType) == 0;
    if (noDataObj) noDataObj->SetActive(empty);
    if (noDataText)
        noDataText->SetText(UI::StringExtension::ToLocale(curWorkType == WorksType::Collection ? "FAVORITES_EMPTY"
                                                                                               : "WORKS_EMPTY"));
}

void WorksPanelCtrl::SelectTabs() {
    auto mark = [this](UI::UISelectableWithTextColor* tab, WorksType type) {
        if (!tab) return;
        if (type == curWorkType) tab->OnSelect();
        else tab->OnUnSelect();
    };
    mark(inProgressBtn, WorksType::InProgress);
    mark(finishedBtn, WorksType::Finished);
    mark(collectionBtn, WorksType::Collection);
}

// curWorkType changes first because SelectTabs and UpdateNotice read it. The copy in GameModule
// lets the next SetData open on the same tab. A tap on the current tab returns early, leaving the
// grid and its scroll position alone.
void WorksPanelCtrl::SwitchTo(WorksType type) {
    if (type == curWorkType) return;
    curWorkType = type;
    if (auto* game = GameModule::Instance()) game->curWorkType = type;
    SelectTabs();
    UpdateNotice();
    if (worksLevelCellControl) worksLevelCellControl->SwitchType(type);
}

void WorksPanelCtrl::OnOptionBtn() {
    auto* game = GameModule::Instance();
    if (auto* prefab = Module::PrefabModule::Instance(); prefab && game) prefab->PopOptionWindow(game->uiCanvasTrans);
}

void WorksPanelCtrl::Start() {
    auto bind = [](Engine::Component* c, std::function<void()> fn) {
        // The button is looked up through the tab's component; a missing tab or button is skipped
        // and the other tabs still get their listeners.
        auto* b = c ? c->GetComponent<Engine::Button>() : nullptr;
        if (b) b->onClick.AddListener(std::move(fn));
    };
    bind(inProgressBtn, [this] { SwitchInProgress(); });
    bind(finishedBtn, [this] { SwitchFinished(); });
    bind(collectionBtn, [this] { SwitchCollection(); });
    if (optionBtn) optionBtn->onClick.AddListener([this] { OnOptionBtn(); });
    // registered_ keeps the handlers from being added twice and stays false without a bus, so
    // OnDestroy takes off only what was added. A message added here needs a matching
    // RemoveEventHandler there, with the same name and method.
    if (auto* bus = Module::MessageModule::Instance(); bus && !registered_) {
        bus->AddMessageHandler("RemoveRecord", this, &WorksPanelCtrl::RemoveRecordHandler);
        bus->AddMessageHandler("CloseWorksPanel", this, &WorksPanelCtrl::CloseWorksPanelHandler);
        bus->AddMessageHandler("ResetScroll", this, &WorksPanelCtrl::ResetScrollHandler);
        bus->AddMessageHandler("RefreshCollection", this, &WorksPanelCtrl::RefreshCollectionHandler);
        registered_ = true;
    }
}

void WorksPanelCtrl::OnDestroy() {
    if (!registered_) return;
    if (auto* bus = Module::MessageModule::Instance()) {
        bus->RemoveEventHandler("RemoveRecord", this, &WorksPanelCtrl::RemoveRecordHandler);
        bus->RemoveEventHandler("CloseWorksPanel", this, &WorksPanelCtrl::CloseWorksPanelHandler);
        bus->RemoveEventHandler("ResetScroll", this, &WorksPanelCtrl::ResetScrollHandler);
        bus->RemoveEventHandler("RefreshCollection", this, &WorksPanelCtrl::RefreshCollectionHandler);
    }
    registered_ = false;
}

void WorksPanelCtrl::RemoveRecordHandler(const void*, const Module::EventArgs&) {
    // The grid reads the player's list live, so a reload is enough to drop the removed picture.
    // The notice is then updated in case the tab has just lost its last one.
    if (worksLevelCellControl) worksLevelCellControl->RefreshView();
    UpdateNotice();
}

void WorksPanelCtrl::CloseWorksPanelHandler(const void*, const Module::EventArgs&) { Hide(); }

void WorksPanelCtrl::ResetScrollHandler(const void*, const Module::EventArgs&) {
    if (worksLevelCellControl) worksLevelCellControl->ResetScroll();
}

// Posted by a cell of the favourites tab after its heart is toggled. Other tabs can ignore it,
// since switching to favourites reloads that list anyway.
void WorksPanelCtrl::RefreshCollectionHandler(const void*, const Module::EventArgs&) {
    if (curWorkType != WorksType::Collection) return;
    if (worksLevelCellControl) worksLevelCellControl->RefreshView();
    UpdateNotice();
    if (auto* bus = Module::MessageModule::Instance())
        bus->PostMessage("FloatMessage", this,
                         Module::TwoEventArgs(UI::StringExtension::ToLocale("FAVORITES_REMOVE"), RemovedNoticeSeconds));
}

// A name already in the registry keeps its factory, so a repeated call changes nothing.
void RegisterWorksComponents() {
    auto reg = [](const char* name, Engine::ComponentRegistry::Factory f, const std::type_info& t) {
        if (!Engine::ComponentRegistry::Has(name)) Engine::ComponentRegistry::Register(name, std::move(f), t);
    };
    reg("WorksPanelCtrl", [] { return std::make_unique<WorksPanelCtrl>(); }, typeid(WorksPanelCtrl));
    reg("WorksLevelCellControl", [] { return std::make_unique<WorksLevelCellControl>(); }, typeid(WorksLevelCellControl));
    reg("WorksLevelCellView", [] { return std::make_unique<WorksLevelCellView>(); }, typeid(WorksLevelCellView));
    reg("WorksLevelCellWideView", [] { return std::make_unique<WorksLevelCellWideView>(); },
        typeid(WorksLevelCellWideView));
    reg("WorksLevelCellThreeView", [] { return std::make_unique<WorksLevelCellThreeView>(); },
        typeid(WorksLevelCellThreeView));
    reg("WorksLevelSingleCell", [] { return std::make_unique<WorksLevelSingleCell>(); }, typeid(WorksLevelSingleCell));
}

}  // namespace Quorvel::Gallery
