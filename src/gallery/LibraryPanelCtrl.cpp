/*
 * Runs the library panel's category bar and ties it to the chapter pager. The panel links the two
 * controls to each other and then initialises both, and from there each passes changes on: a
 * tapped tab switches the pager's page, and a swiped page marks and reveals its tab. The bar's
 * data holds the selection, of which the tab views keep copies, so Mark updates both. GameModule's
 * curCategoryIndex remembers the chosen chapter between openings. Messages from the bus refresh
 * the visible pages, scroll the current list to the top or destroy the panel.
 */
#include "gallery/LibraryPanelCtrl.h"

#include <algorithm>
#include <cmath>

#include "content/PlayerModule.h"
#include "engine/Log.h"
#include "frame/GameModule.h"
#include "gallery/LevelListControl.h"
#include "ui/locale/StringExtension.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::Gallery {

using Engine::Node;
using Module::GameModule;

// ---------------------------------------------------------------- tab view

void NavCellView::Fields(Engine::FieldMap& f) {
    Engine::RecycledCellView::Fields(f);
    f.Ref("chapterText", chapterText);
    f.Ref("bgImage", bgImage);
    f.Ref("navBtn", navBtn);
}

void NavCellView::Start() {
    if (navBtn)
        navBtn->onClick.AddListener([this] {
            if (hasData && navCellClickDelegate) navCellClickDelegate(data.index);
        });
}

// Copies the entry and keeps no pointer to it. The caption is set before its width is measured,
// and the width goes back into the caller's entry as well as the copy.
void NavCellView::SetData(NavCellData* d) {
    if (!d) return;
    data = *d;
    hasData = true;
    if (chapterText) chapterText->SetText(UI::StringExtension::ToLocale(d->n));
    ApplySelection();
    if (chapterText) d->length = chapterText->preferredWidth();
    data.length = d->length;
}

void NavCellView::ApplySelection() {
    if (chapterText) chapterText->color = data.isSelected ? SelectedText : UnselectedText;
    if (bgImage) bgImage->SetAlpha(data.isSelected ? 1.f : UnselectedBackground);
}

// Redraws the selection colours only; the caption and its width stay as SetData left them.
void NavCellView::RefreshCellView() { ApplySelection(); }

// ---------------------------------------------------------------- bar

float NavCellControl::TabWidth(float captionWidth) { return std::max(captionWidth + CaptionPadding, minWidth); }

void NavCellControl::Fields(Engine::FieldMap& f) {
    f.Ref("preText", preText);
    f.Ref("hScroller", hScroller);
}

void NavCellControl::Awake() {
    if (!hScroller) hScroller = GetComponent<Engine::RecycledScroller>();
    Bind();
}

void NavCellControl::Bind() {
    // Without a scroller bound_ stays false, so the later call from Init can still bind.
    if (bound_ || !hScroller) return;
    hScroller->Delegate = this;
    hScroller->cellViewWillRecycle = [](Engine::RecycledCellView* v) {
        // The tab forgets its entry, then its node is moved far out of sight until it is used
        // again.
        if (auto* tab = dynamic_cast<NavCellView*>(v)) tab->Forget();
        if (v) {
            Node* n = v->node();
            Engine::Vec3 p = n->localPosition();
            n->SetLocalPosition({p.x + 10000, p.y + 10000, p.z});
        }
    };
    bound_ = true;
}

void NavCellControl::OnDestroy() {
    if (hScroller && hScroller->Delegate == this) {
        hScroller->Delegate = nullptr;
        hScroller->cellViewWillRecycle = nullptr;
    }
}

// Rebuilds the tabs from the same ids as the pager, so tab and page indexes agree. The bar itself
// starts at its beginning; when a later chapter is remembered, the pager scrolls the bar through
// SetDefaultSelectedFirst.
void NavCellControl::Init() {
    data.clear();
    auto* game = GameModule::Instance();
    curIndex = game ? game->curCategoryIndex : 0;
    int i = 0;
    for (const std::string& id : LibraryCategoryIds()) {
        NavCellData d;
        d.index = i;
        d.n = id;
        d.isSelected = i == curIndex;
        data.push_back(d);
        ++i;
    }
    Bind();
    if (hScroller) hScroller->ReloadData(0);
}

int NavCellControl::GetNumberOfCells(Engine::RecycledScroller&) { return static_cast<int>(data.size()); }

float NavCellControl::GetCellViewSize(Engine::RecycledScroller&, int i) {
    if (i < 0 || i >= static_cast<int>(data.size())) return minWidth;
    float w = 0;
    // preText serves as a measuring label: its text is overwritten with each caption asked for.
    // Without it the width comes from the padding and minWidth alone.
    if (preText) {
        preText->SetText(UI::StringExtension::ToLocale(data[static_cast<std::size_t>(i)].n));
        w = preText->preferredWidth();
    }
    return TabWidth(w);
}

Engine::RecycledCellView* NavCellControl::GetCellView(Engine::RecycledScroller& s, int i, int) {
    auto* prefab = Module::PrefabModule::Instance();
    if (!prefab || i < 0 || i >= static_cast<int>(data.size())) return nullptr;
    auto tpl = prefab->GetTemplate(TabTemplate);
    auto* view = tpl ? dynamic_cast<NavCellView*>(s.GetCellView(*tpl, prefab->TextureLookup())) : nullptr;
    if (!view) {
        Engine::LogError("[NavCellControl] the tab template carries no NavCellView");
        return nullptr;
    }
    Node* n = view->node();
    n->SetLocalScale(1);
    n->depth = 0;
    view->navCellClickDelegate = [this](int index) { OnTab(index); };
    n->SetName(data[static_cast<std::size_t>(i)].n);
    // Passes the bar's own entry rather than a copy, so that SetData can write the measured length
    // into it.
    view->SetData(&data[static_cast<std::size_t>(i)]);
    return view;
}

// A tap on the current tab does nothing. Otherwise the tab is marked and remembered without the
// usual scroll, the bar moves just far enough to show it, and the pager switches without a tween.
// No action is handed to the pager, so it does not call back into the bar.
void NavCellControl::OnTab(int index) {
    if (index == curIndex) return;
    SetDefaultSelected(index, false);
    if (hScroller) {
        const float target = RevealTargetFor(index);
        // A tab already fully in view gives the current position as its target, and the bar stays
        // still.
        if (std::fabs(target - hScroller->ScrollPosition()) > 0.5f) {
            // Offsets of JumpToDataIndex: the tab's start at the view's start, or its end at the end.
            const bool before = target < hScroller->ScrollPosition();
            hScroller->JumpToDataIndex(index, before ? 0.f : 1.f, before ? 0.f : 1.f, true, Engine::Ease::Linear,
                                       RevealSeconds);
        }
    }
    if (levelListControl) levelListControl->ChangeChapterPageNoTween(index);
}

// An index outside the list marks tab 0. Active tabs hold copies of their entries, so the flags
// are copied over before the refresh; otherwise they would redraw the old selection.
void NavCellControl::Mark(int index) {
    curIndex = index >= 0 && index < static_cast<int>(data.size()) ? index : 0;
    for (auto& d : data) d.isSelected = d.index == curIndex;
    if (!hScroller) return;
    for (auto* v : hScroller->activeCellViews())
        if (auto* tab = dynamic_cast<NavCellView*>(v); tab && tab->dataIndex >= 0 &&
                                                        tab->dataIndex < static_cast<int>(data.size()))
            tab->data.isSelected = data[static_cast<std::size_t>(tab->dataIndex)].isSelected;
    hScroller->RefreshActiveCellViews();
}

// Finds the smallest scroll that shows the whole tab. With the bar at 300 and a view of 800, a tab
// from 1000 to 1250 ends past 1100, so the target is 1250 - 800 = 450; a tab starting at 200 gives
// 200. An invalid index keeps the current position.
float NavCellControl::RevealTargetFor(int index) {
    if (!hScroller || index < 0 || index >= static_cast<int>(data.size())) return hScroller ? hScroller->ScrollPosition() : 0;
    const float pos = hScroller->ScrollPosition(), view = hScroller->ScrollRectSize();
    const float start = hScroller->GetScrollPositionForDataIndex(index, false);
    const float end = hScroller->GetScrollPositionForDataIndex(index, true);
    float target = pos;
    if (start < pos) target = start;
    else if (end > pos + view) target = end - view;
    return std::clamp(target, 0.f, hScroller->ScrollSize());
}

// Computes the position ScrollTo aims for, without moving the bar. If the target tab ends at 1300
// and the view is 800 wide, the result is 500, kept within the scroll range.
float NavCellControl::ScrollTargetFor(int index) {
    if (!hScroller || data.empty()) return 0;
    const int last = static_cast<int>(data.size()) - 1;
    const int target = std::min(std::max(index, 0) + 2, last);
    // The tab's end at the bar's far edge: its end position less one view length.
    float end = hScroller->GetScrollPositionForDataIndex(target, true);
    return std::clamp(end - hScroller->ScrollRectSize(), 0.f, hScroller->ScrollSize());
}

void NavCellControl::ScrollTo(int index, bool tween) {
    if (!hScroller || data.empty()) return;
    const int last = static_cast<int>(data.size()) - 1;
    // Aims two tabs past the chosen one, so its neighbours come into view too: of ten tabs, index
    // 3 aims at 5, and index 8 stops at the last, 9.
    const int target = std::min(std::max(index, 0) + 2, last);
    // Offsets: the target tab's end (1) at the view's end (1).
    hScroller->JumpToDataIndex(target, 1, 1, true, Engine::Ease::Linear, tween ? 0.2f : 0.f);
}

// Stores curIndex rather than the argument, because Mark may have replaced an index outside the
// list with 0.
void NavCellControl::SetDefaultSelected(int index, bool move) {
    Mark(index);
    if (auto* game = GameModule::Instance()) game->curCategoryIndex = curIndex;
    if (move) ScrollTo(curIndex, true);
}

// Used when the panel opens on a remembered chapter: the bar jumps without a tween, and the
// remembered index is not written again.
void NavCellControl::SetDefaultSelectedFirst(int index) {
    Mark(index);
    ScrollTo(curIndex, false);
}

// ---------------------------------------------------------------- panel

void LibraryPanelCtrl::Fields(Engine::FieldMap& f) {
    f.Ref("navCellControl", navCellControl);
    f.Ref("levelListControl", levelListControl);
}

// Both links are set before either Init, since the pager reaches the bar through navCellControl
// when it restores a chapter. The bar is filled first: with no tabs, Mark would turn any index
// into 0.
void LibraryPanelCtrl::SetData() {
    if (navCellControl) navCellControl->levelListControl = levelListControl;
    if (levelListControl) levelListControl->navCellControl = navCellControl;
    if (navCellControl) navCellControl->Init();
    if (levelListControl) levelListControl->Init();
}

void LibraryPanelCtrl::Show() { node()->SetActive(true); }

void LibraryPanelCtrl::Start() {
    // Registers the three handlers once; OnDestroy has to remove the same three, as the bus is
    // given a pointer to this panel.
    if (registered_) return;
    if (auto* bus = Module::MessageModule::Instance()) {
        bus->AddMessageHandler("RemoveRecord", this, &LibraryPanelCtrl::RemoveRecordHandler);
        bus->AddMessageHandler("ResetScroll", this, &LibraryPanelCtrl::ResetScrollHandler);
        bus->AddMessageHandler("CloseLibraryPanel", this, &LibraryPanelCtrl::CloseHandler);
        registered_ = true;
    }
}

void LibraryPanelCtrl::OnDestroy() {
    if (!registered_) return;
    if (auto* bus = Module::MessageModule::Instance()) {
        bus->RemoveEventHandler("RemoveRecord", this, &LibraryPanelCtrl::RemoveRecordHandler);
        bus->RemoveEventHandler("ResetScroll", this, &LibraryPanelCtrl::ResetScrollHandler);
        bus->RemoveEventHandler("CloseLibraryPanel", this, &LibraryPanelCtrl::CloseHandler);
    }
    registered_ = false;
}

// Redraws the rows of the pages in sight without reloading their lists, so scroll positions are
// kept.
void LibraryPanelCtrl::RemoveRecordHandler(const void*, const Module::EventArgs&) {
    if (!levelListControl) return;
    for (auto* p : levelListControl->VisiblePages()) p->RefreshCellView();
}

void LibraryPanelCtrl::ResetScrollHandler(const void*, const Module::EventArgs&) {
    if (!levelListControl) return;
    // The list is null when the current chapter's page is not in sight, and the message then has
    // no effect.
    if (auto* list = levelListControl->CurChapterScroller())
        list->JumpToDataIndex(0, 0, 0, true, Engine::Ease::Linear, 0.3f);
}

void LibraryPanelCtrl::CloseHandler(const void*, const Module::EventArgs&) { Node::Destroy(node()); }

}  // namespace Quorvel::Gallery
