/*
 * Fills the carousel and promotion rows of the home list and carries out what a tap on them opens.
 * A carousel row takes its banner entries in SetData, hands them to a horizontal recycled scroller
 * as its data source, and keeps scroller, pager and dots on one index through GoTo, whether a
 * swipe or the timer asks for the turn. Views are reused: SetData or Show loads an entry, Recycle
 * drops it, and a tap acts on whatever entry is held at that moment. Category lists and finished
 * pictures open through the prefab module, while unfinished pictures and the library are asked for
 * by messages on the bus.
 */
#include "gallery/HomeRows.h"

#include <algorithm>
#include <cmath>

#include "content/PlayerModule.h"
#include "engine/Idle.h"
#include "engine/Log.h"
#include "engine/services/Services.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"
#include "gallery/HomePanelCtrl.h"
#include "ui/locale/StringExtension.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::Gallery {

using Engine::Node;
using Module::GameModule;
using Module::PrefabModule;
using Module::PromoteConfigEntity;
using Module::TopConfigEntity;
using UI::StringExtension;

namespace {

// Shifts a recycled view far out of sight and keeps its z. The move is relative to where the view
// stands, so parking it twice moves it 20000 on each axis.
void Park(Engine::RecycledCellView* v) {
    if (!v) return;
    Node* n = v->node();
    Engine::Vec3 p = n->localPosition();
    n->SetLocalPosition({p.x + 10000, p.y + 10000, p.z});
}

// Gives null for an empty name or before the prefab module exists. Callers assign the result as it
// is, so a reused cell loses its former picture rather than keeping it.
Engine::TexturePtr ShippedPicture(const std::string& name) {
    auto* prefab = PrefabModule::Instance();
    return prefab && !name.empty() ? prefab->GetTexture(name) : nullptr;
}

}  // namespace

void OpenCategoryList(const std::string& cate) {
    auto* prefab = PrefabModule::Instance();
    auto* game = GameModule::Instance();
    if (!prefab || !game || cate.empty()) return;
    // The list titles itself with the localised id.
    prefab->PopCategoryLevelPanel(game->canvasTrans, cate, cate);
}

// Without a player module a picture counts as unfinished and goes the EnterLevel way.
void OpenPicture(const std::string& level) {
    if (level.empty()) return;
    auto* player = Module::PlayerModule::Instance();
    const bool finished = player && player->GetLevelState(level) == Module::LevelState::Finished;
    if (!finished) {
        if (auto* bus = Module::MessageModule::Instance())
            bus->PostMessage("EnterLevel", nullptr, Module::TwoEventArgs(level, std::int32_t{1}));
        return;
    }
    auto* game = GameModule::Instance();
    if (auto* prefab = PrefabModule::Instance(); prefab && game)
        prefab->PopNotifyWithTexture(game->uiCanvasTrans, level, UI::NotifyType::Finish);
}

// ---------------------------------------------------------------- pager

Engine::ScrollRect* HomeCarouselPage::OuterList() const {
    // The walk begins at the parent so that the pager never finds itself. Horizontal or disabled
    // scrollers on the way up are passed over.
    for (Node* n = node()->parent(); n; n = n->parent())
        if (auto* s = n->GetComponent<Engine::ScrollRect>(); s && s->vertical && s->enabled()) return s;
    return nullptr;
}

void HomeCarouselPage::OnInitializePotentialDrag(Engine::PointerEventData& e) {
    // A touch stops the list's fling too, as it would without the carousel in between.
    if (auto* list = OuterList()) list->OnInitializePotentialDrag(e);
    // The pager gets the touch as well, because the direction that decides between it and the list
    // is known only in OnBeginDrag.
    ScrollRectPage::OnInitializePotentialDrag(e);
}

// Settles once, for the whole drag, who receives it. A first delta of (10, 12) goes to the list;
// (12, 10) and a tie such as (10, 10) go to the pager, as does a vertical drag when no list
// encloses it.
void HomeCarouselPage::OnBeginDrag(Engine::PointerEventData& e) {
    outer_ = nullptr;
    if (std::fabs(e.delta.y) > std::fabs(e.delta.x)) outer_ = OuterList();
    if (outer_) outer_->OnBeginDrag(e);
    else ScrollRectPage::OnBeginDrag(e);
}

void HomeCarouselPage::OnDrag(Engine::PointerEventData& e) {
    if (outer_) outer_->OnDrag(e);
    else ScrollRectPage::OnDrag(e);
}

void HomeCarouselPage::OnEndDrag(Engine::PointerEventData& e) {
    if (!outer_) {
        ScrollRectPage::OnEndDrag(e);
        return;
    }
    Engine::ScrollRect* list = outer_;
    // Cleared before the list is told, so routedToList() is already false while the list handles
    // the end of the drag.
    outer_ = nullptr;
    list->OnEndDrag(e);
}

// ---------------------------------------------------------------- banner

void TopBarCellView::Fields(Engine::FieldMap& f) {
    RecycledCellView::Fields(f);
    f.Ref("button", button);
    f.Ref("previewImage", previewImage);
    f.Ref("captionText", captionText);
    f.NodeRef("captionTag", captionTag);
}

void TopBarCellView::Start() {
    // One listener serves every entry the view will ever show, since OnTap reads `data` when the
    // tap comes.
    if (button) button->onClick.AddListener([this] { OnTap(); });
}

void TopBarCellView::OnDestroy() { Recycle(); }

// An empty result means that there is nothing to announce, and SetData then hides the tag. That
// happens for a list entry without a category and for types not handled here.
std::string TopBarCellView::CaptionOf(const TopConfigEntity& entry) {
    switch (entry.t) {
        case TopConfigEntity::OpenList: return entry.p.empty() ? std::string() : StringExtension::ToLocale(entry.p);
        case TopConfigEntity::OpenUrl: return StringExtension::ToLocale("BANNER_LINK");
        case TopConfigEntity::OpenLevel: {
            // A finished picture opens its notice, not the paint screen: the tag says which.
            auto* player = Module::PlayerModule::Instance();
            const bool finished = player && player->GetLevelState(entry.p) == Module::LevelState::Finished;
            return StringExtension::ToLocale(finished ? "BANNER_FINISHED" : "BANNER_PLAY");
        }
        default: return {};
    }
}

void TopBarCellView::SetData(const TopConfigEntity& entry) {
    data = entry;
    if (previewImage) {
        previewImage->texture = ShippedPicture(entry.n);
        previewImage->textureName = entry.n;
    }
    const std::string caption = CaptionOf(entry);
    if (captionTag) {
        captionTag->SetActive(!caption.empty());
    }
    if (captionText) {
        captionText->SetText(caption);
        // The width can be measured only once the text is set. A caption 200 wide gives a tag of
        // 200 + 48 = 248.
        if (captionTag && !caption.empty()) captionTag->sizeDelta.x = captionText->preferredWidth() + TagPadding;
    }
    node()->SetActive(true);
}

// Lets go of the texture so that a parked view does not hold it, and empties `data`, after which a
// tap does nothing.
void TopBarCellView::Recycle() {
    if (previewImage) {
        previewImage->texture.reset();
        previewImage->textureName.clear();
    }
    data.reset();
}

void TopBarCellView::OnTap() {
    if (!data) return;
    switch (data->t) {
        case TopConfigEntity::OpenList: OpenCategoryList(data->p); break;
        case TopConfigEntity::OpenUrl:
            // Installed() is asked first, so Get() is not reached without services. A refused
            // address only leaves a warning in the log.
            if (!Engine::Services::Installed() || !Engine::Services::Get().System().OpenURL(data->p))
                Engine::LogWarning("[TopBarCellView] the banner's address was not opened: " + data->p);
            break;
        case TopConfigEntity::OpenLevel: OpenPicture(data->p); break;
        default: break;
    }
}

// ---------------------------------------------------------------- dots

void IndicatorPanelCtrl::Fields(Engine::FieldMap& f) { f.String("indicatorPrefab", indicatorPrefab); }

// Appends to the dots already there, so Clear has to come first when a panel is filled again, as
// TopBarListCellView::SetData does.
void IndicatorPanelCtrl::Init(int count, int index) {
    auto* prefab = PrefabModule::Instance();
    for (int i = 0; i < count && prefab; ++i) {
        Node* dot = prefab->CreateObject(indicatorPrefab);
        if (!dot) break;
        dot->SetParent(node(), false);
        dot->SetName("Dot" + std::to_string(i));
        // A dot without a Graphic is still entered, as null, to keep list positions equal to
        // banner indexes. SetIndex and Layout skip such entries.
        indicatorList.push_back(dot->GetComponent<Engine::Graphic>());
    }
    SetIndex(index);
}

// An index outside the list is accepted and leaves every dot in the Off colour.
void IndicatorPanelCtrl::SetIndex(int index) {
    curIndex = index;
    for (std::size_t i = 0; i < indicatorList.size(); ++i)
        if (indicatorList[i]) indicatorList[i]->color = static_cast<int>(i) == index ? On : Off;
    Layout();
}

// Three dots give a pill of 2 * 18 + 36 + 2 * (14 + 12) = 124, whichever is current. With the
// middle one current the dots start at 18, 44 and 92, and the last ends at 106, leaving the
// padding of 18.
void IndicatorPanelCtrl::Layout() {
    const int n = static_cast<int>(indicatorList.size());
    // The panel is a pill just wide enough for its dots, centred where the template puts it.
    node()->sizeDelta.x = n > 0 ? 2 * Padding + OnWidth + (n - 1) * (DotSize + Gap) : 0;
    float x = Padding;
    for (int i = 0; i < n; ++i) {
        Engine::Graphic* g = indicatorList[static_cast<std::size_t>(i)];
        const float w = i == curIndex ? OnWidth : DotSize;
        if (g) {
            Node* d = g->node();
            // Anchor and pivot both sit at the left middle, so `x` is the dot's left edge measured
            // from the pill's.
            d->anchorMin = d->anchorMax = {0, 0.5f};
            d->pivot = {0, 0.5f};
            d->anchoredPosition = {x, 0};
            d->sizeDelta = {w, DotSize};
        }
        x += w + Gap;
    }
}

void IndicatorPanelCtrl::Clear() {
    // The children are copied out first, because destroying them while walking the node's own list
    // could change it underfoot.
    std::vector<Node*> kids;
    for (const auto& c : node()->children()) kids.push_back(c.get());
    for (Node* k : kids) Node::Destroy(k);
    indicatorList.clear();
    node()->sizeDelta.x = 0;
}

// ---------------------------------------------------------------- carousel

void TopBarListCellView::Fields(Engine::FieldMap& f) {
    RecycledCellView::Fields(f);
    f.Ref("page", page);
    f.Ref("indicatorCtrl", indicatorCtrl);
    f.Ref("hScroller", hScroller);
    f.String("cellViewTemplate", cellViewTemplate);
    f.Enum("hScrollerTweenType", hScrollerTweenType);
    f.Float("hScrollerTweenTime", hScrollerTweenTime);
}

void TopBarListCellView::Awake() {
    if (!hScroller) return;
    // A banner that scrolls out gives up its picture before it is moved away.
    hScroller->cellViewWillRecycle = [](Engine::RecycledCellView* v) {
        if (auto* banner = dynamic_cast<TopBarCellView*>(v)) banner->Recycle();
        Park(v);
    };
}

void TopBarListCellView::OnDestroy() {
    // The scroller is released only if this row is still its data source; another one's hooks stay
    // untouched.
    if (hScroller && hScroller->Delegate == this) {
        hScroller->Delegate = nullptr;
        hScroller->cellViewWillRecycle = nullptr;
    }
    isInited = false;
}

// Also serves to refill a row in use: index and timer restart at the first banner. `data` and
// `dataCount` must be set before ReloadData, because the scroller reads its cells back through
// this object.
void TopBarListCellView::SetData(const std::vector<TopConfigEntity>& list) {
    if (hScroller) hScroller->Delegate = this;
    data = list;
    timer = 0;
    curIndex = 0;
    dataCount = static_cast<int>(data.size());
    if (indicatorCtrl) {
        indicatorCtrl->Clear();
        indicatorCtrl->Init(dataCount, 0);
    }
    if (page) {
        // Without this a refilled row would carry two listeners and handle each swipe twice.
        if (listener_) page->RemoveEndDragListener(listener_);
        listener_ = page->AddEndDragListener([this](int target, UI::ScrollRectPage::Done) { OnSwipe(target); });
        page->curCategoryIndex = 0;
        page->categoryCount = dataCount;
    }
    if (hScroller) {
        hScroller->ReloadData(0);
        hScroller->JumpToDataIndex(0);
    }
    isInited = true;
}

// Clearing isInited is what stops the turning in Update; the next SetData sets it again.
void TopBarListCellView::Recycle() {
    if (page && listener_) page->RemoveEndDragListener(listener_);
    listener_ = 0;
    if (indicatorCtrl) indicatorCtrl->Clear();
    isInited = false;
}

// Moves scroller, pager and dots together. curIndex is left to the callers, which set it before
// they call.
void TopBarListCellView::GoTo(int index, float duration) {
    if (hScroller) hScroller->JumpToDataIndex(index, 0, 0, true, hScrollerTweenType, duration);
    if (page) page->curCategoryIndex = index;
    if (indicatorCtrl) indicatorCtrl->SetIndex(index);
}

void TopBarListCellView::Update(float dt) {
    if (!isInited || dataCount <= 0) return;
    // A banner held under the finger does not turn away.
    if (page && page->dragging()) return;
    // With the default tween time a timed turn glides for 3 * 0.3 = 0.9 seconds, slower than the
    // 0.3 after a swipe.
    if (timer > Utility::RuntimeDef::AutoTopScrollInterval) {
        timer = 0;
        curIndex = (curIndex + 1) % dataCount;
        GoTo(curIndex, 3 * hScrollerTweenTime);
    } else {
        timer += dt;
    }
    // A window that sleeps while nothing moves still wakes for the next turn.
    Engine::Idle::WakeIn(std::max(0.0, static_cast<double>(Utility::RuntimeDef::AutoTopScrollInterval) - timer) + 0.01);
}

void TopBarListCellView::OnSwipe(int target) {
    // The pager settles by itself only on an answer, and the carousel never answers: it always
    // moves to a banner, wrapping at both ends.
    if (dataCount <= 0) return;
    // The remainder of a negative number is negative in C++, hence the added dataCount. With 4
    // banners, -1 gives (-1 + 4) % 4 = 3 and 4 gives 0.
    curIndex = ((target % dataCount) + dataCount) % dataCount;
    GoTo(curIndex, hScrollerTweenTime);
    // A banner just swiped to gets a full interval before the next turn.
    timer = 0;
}

int TopBarListCellView::GetNumberOfCells(Engine::RecycledScroller&) { return dataCount; }

float TopBarListCellView::GetCellViewSize(Engine::RecycledScroller&, int) {
    return Utility::RuntimeDef::StandardResolution.x;
}

Engine::RecycledCellView* TopBarListCellView::GetCellView(Engine::RecycledScroller& s, int i, int) {
    auto* prefab = PrefabModule::Instance();
    if (!prefab || i < 0 || i >= dataCount) return nullptr;
    auto tpl = prefab->GetTemplate(cellViewTemplate);
    // The cast gives null if the template's view is of another type; that is logged and the cell
    // stays empty.
    auto* view = tpl ? dynamic_cast<TopBarCellView*>(s.GetCellView(*tpl, prefab->TextureLookup())) : nullptr;
    if (!view) {
        Engine::LogError("[TopBarListCellView] the banner template carries no TopBarCellView");
        return nullptr;
    }
    Node* n = view->node();
    // Scale and depth are set each time, since the view may come from earlier use.
    n->SetLocalScale(1);
    n->depth = 0;
    n->SetName(data[static_cast<std::size_t>(i)].n);
    view->SetData(data[static_cast<std::size_t>(i)]);
    return view;
}

// ---------------------------------------------------------------- promotions

void PromCellCtrl::Fields(Engine::FieldMap& f) {
    f.Ref("thumbnail", thumbnail);
    f.Ref("nameText", nameText);
    f.Ref("button", button);
}

void PromCellCtrl::Start() {
    if (button) button->onClick.AddListener([this] { OnTap(); });
}

void PromCellCtrl::OnDestroy() { Recycle(); }

// `n` serves both as the text key of the name and as the name of the picture.
void PromCellCtrl::Show(const PromoteConfigEntity& entry) {
    promote = entry;
    if (nameText) nameText->SetText(StringExtension::ToLocale(entry.n));
    if (thumbnail) {
        thumbnail->texture = ShippedPicture(entry.n);
        thumbnail->textureName = entry.n;
    }
    node()->SetActive(true);
}

void PromCellCtrl::Recycle() {
    if (thumbnail) {
        thumbnail->texture.reset();
        thumbnail->textureName.clear();
    }
    promote.reset();
}

void PromCellCtrl::OnTap() {
    if (!promote) return;
    // Type 1 opens the category named by the entry; every other type leads to the library.
    if (promote->t == 1) {
        OpenCategoryList(promote->n);
        return;
    }
    if (auto* bus = Module::MessageModule::Instance()) bus->PostMessage("SwitchLibraryPanel", this);
}

void PromListCellView::Fields(Engine::FieldMap& f) {
    RecycledCellView::Fields(f);
    f.RefList("promCellList", promCellList);
    f.Ref("titleText", titleText);
}

void PromListCellView::SetData(const std::vector<PromoteConfigEntity>* list) {
    if (!list) return;
    // Entries beyond the number of cells in the template are left out.
    const std::size_t shown = std::min(list->size(), promCellList.size());
    for (std::size_t i = 0; i < shown; ++i)
        if (promCellList[i]) promCellList[i]->Show((*list)[i]);
    // The shown cells share the row evenly, whatever their number.
    const float width = node()->size().x > 0 ? node()->size().x : Utility::RuntimeDef::StandardResolution.x;
    for (std::size_t i = 0; i < shown; ++i) {
        if (!promCellList[i]) continue;
        Node* c = promCellList[i]->node();
        c->anchorMin.x = c->anchorMax.x = 0;
        // Each cell is centred in its share of the row: three cells in a width of 1080 stand at
        // 180, 540 and 900. The anchors are at the left edge, so x counts from there.
        c->anchoredPosition.x = width * (static_cast<float>(i) + 0.5f) / static_cast<float>(shown);
    }
}

void PromListCellView::CellWillRecycle() {
    for (auto* c : promCellList)
        if (c) c->Recycle();
}

}  // namespace Quorvel::Gallery
