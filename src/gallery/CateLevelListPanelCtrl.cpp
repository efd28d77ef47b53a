/*
 * Shows the levels of one category in a scrolling list inside a popup window and remembers how far
 * it was scrolled. The window's SetData hands the category to the list control, which loads the
 * levels and serves rows to the scroller as its delegate. Scroll positions travel back through
 * onOffset into the window, which stores them in GameModule when it is destroyed, unless the
 * player left by the back button. Two bus messages refresh or reload the list while the window
 * lives.
 */
#include "gallery/CateLevelListPanelCtrl.h"

#include <algorithm>

#include "frame/GameModule.h"
#include "gallery/LevelCells.h"
#include "ui/locale/StringExtension.h"

namespace Quorvel::Gallery {

using Module::GameModule;

// ---------------------------------------------------------------- list

void CateLevelListControl::Fields(Engine::FieldMap& f) { f.Ref("vScroller", vScroller); }

void CateLevelListControl::Awake() {
    if (!vScroller) vScroller = GetComponent<Engine::RecycledScroller>();
}

// The scroller keeps a raw pointer to this control and a callback that captures it; OnDestroy
// takes both back.
void CateLevelListControl::Bind() {
    if (!vScroller) return;
    vScroller->Delegate = this;
    vScroller->cellViewWillRecycle = [](Engine::RecycledCellView* v) { LevelRows::Recycle(v); };
    vScroller->scrollerScrolled = [this](Engine::RecycledScroller&, Engine::Vec2, float) {
        if (onOffset) onOffset(NormalizedOffset());
    };
}

void CateLevelListControl::OnDestroy() {
    // The hooks are cleared only while this control is still the delegate, so another owner's
    // hooks are left alone.
    if (vScroller && vScroller->Delegate == this) {
        vScroller->Delegate = nullptr;
        vScroller->cellViewWillRecycle = nullptr;
        vScroller->scrollerScrolled = nullptr;
    }
}

void CateLevelListControl::SetData(const std::string& cate) {
    if (cate.empty()) return;
    data = LevelListData{};
    data.index = -1;
    data.category = cate;
    data.LoadLevel();
    // Must be set before Reload: GetNumberOfCells answers 0 until then.
    hasData = true;
    Bind();
    auto* game = GameModule::Instance();
    Reload(game ? game->curCateLevelOffsetY : 0.f);
}

void CateLevelListControl::Reload(float at) {
    if (vScroller) vScroller->ReloadData(at);
}

// Position as a share of the scrollable size: 300 of 1200 gives 0.25. A position above the top, or
// a list with nothing to scroll, gives 0, which also avoids dividing by zero.
float CateLevelListControl::NormalizedOffset() {
    if (!vScroller) return 0;
    const float pos = vScroller->ScrollPosition(), size = vScroller->ScrollSize();
    return pos <= 0 || size <= 0 ? 0.f : pos / size;
}

int CateLevelListControl::GetNumberOfCells(Engine::RecycledScroller& s) {
    return hasData ? LevelRows::Count(data.levelList, RowLayout::GridFor(s)) : 0;
}

float CateLevelListControl::GetCellViewSize(Engine::RecycledScroller& s, int) {
    return LevelRows::Size(data.levelList, RowLayout::GridFor(s));
}

Engine::RecycledCellView* CateLevelListControl::GetCellView(Engine::RecycledScroller& s, int dataIndex, int) {
    return LevelRows::View(s, data.levelList, dataIndex, data.category);
}

// ---------------------------------------------------------------- window

void CateLevelListPanelCtrl::Fields(Engine::FieldMap& f) {
    UIPopupWindow::Fields(f);
    f.Ref("cateLevelControl", cateLevelControl);
    f.Ref("titleText", titleText);
    f.Ref("backBtn", backBtn);
}

void CateLevelListPanelCtrl::SetData(const std::string& c, const std::string& name) {
    cate = c;
    cateName = name;
    // Starts from the stored offset, so a window destroyed without any scrolling writes the same
    // value back instead of losing it.
    if (auto* game = GameModule::Instance()) offset_ = game->curCateLevelOffsetY;
    if (cateLevelControl) {
        // Installed before the list loads, so a scroll reported during the reload is recorded too.
        cateLevelControl->onOffset = [this](float at) { offset_ = at; };
        cateLevelControl->SetData(c);
    }
    if (titleText) titleText->SetText(UI::StringExtension::ToLocale(name));
}

void CateLevelListPanelCtrl::Start() {
    if (backBtn) backBtn->onClick.AddListener([this] { OnBackBtn(); });
    if (auto* bus = Module::MessageModule::Instance(); bus && !registered_) {
        bus->AddMessageHandler("RemoveRecord", this, &CateLevelListPanelCtrl::RemoveRecordHandler);
        bus->AddMessageHandler("ReloadLevel", this, &CateLevelListPanelCtrl::ReloadLevelHandler);
        registered_ = true;
    }
    // Records whatever SetData left in cate and cateName, so SetData has to run before Start.
    if (auto* game = GameModule::Instance()) {
        game->curCate = cate;
        game->curCateName = cateName;
    }
}

void CateLevelListPanelCtrl::OnBackBtn() {
    if (auto* game = GameModule::Instance()) {
        game->curCate.clear();
        game->curCateName.clear();
        game->curCateLevelOffsetY = 0;
    }
    // Set before Hide, because OnDestroy would otherwise put offset_ back over the 0 just stored.
    isBack = true;
    Hide();
}

void CateLevelListPanelCtrl::OnDestroy() {
    if (registered_)
        if (auto* bus = Module::MessageModule::Instance()) {
            bus->RemoveEventHandler("RemoveRecord", this, &CateLevelListPanelCtrl::RemoveRecordHandler);
            bus->RemoveEventHandler("ReloadLevel", this, &CateLevelListPanelCtrl::ReloadLevelHandler);
        }
    registered_ = false;
    UIPopupWindow::OnDestroy();
    // The callback captures this window, so the list must not keep it once the window is gone.
    if (cateLevelControl) cateLevelControl->onOffset = nullptr;
    if (!isBack)
        if (auto* game = GameModule::Instance()) game->curCateLevelOffsetY = offset_;
}

// Refreshes the visible rows only; the level list is not loaded again and the position is not
// reset.
void CateLevelListPanelCtrl::RemoveRecordHandler(const void*, const Module::EventArgs&) {
    if (cateLevelControl && cateLevelControl->vScroller) cateLevelControl->vScroller->RefreshActiveCellViews();
}

// A payload of another class makes As throw MessageError, while a value that is no string, or
// names another category, is ignored.
void CateLevelListPanelCtrl::ReloadLevelHandler(const void*, const Module::EventArgs& e) {
    const auto& args = e.As<Module::OneEventArgs>();
    if (!cateLevelControl || !args.arg.IsString() || args.arg.GetString() != cate) return;
    cateLevelControl->data.LoadLevel();
    cateLevelControl->Reload(0);
    if (cateLevelControl->vScroller) cateLevelControl->vScroller->JumpToDataIndex(0);
}

// With three columns, row 4 starts at item 12. A column count below 1 is treated as 1.
int CateLevelListControl::FirstItemOfCell(Engine::RecycledScroller& s, int row) { return row * std::max(1, RowLayout::GridFor(s).columns); }
// The inverse, rounded down: with three columns, items 12 to 14 all lie in row 4. The lower bound
// of 1 prevents a division by zero.
int CateLevelListControl::CellOfItem(Engine::RecycledScroller& s, int item) { return item / std::max(1, RowLayout::GridFor(s).columns); }

}  // namespace Quorvel::Gallery
