/*
 * Builds the library's chapter pager: a horizontal scroller whose pages each hold a vertical list
 * of picture rows for one category. Init fills the chapter list, the scroller asks GetCellView for
 * pages, and each page's SetData loads its own pictures and reloads its inner list. Pages share
 * GameModule's curCategoryOffsetY, where a page keeps its scroll offset under its chapter index,
 * so a recycled page can reopen where the player left it. Swipes and the navigation bar both end
 * in ChangePage, which moves the scroller, updates curIndex and informs the ScrollRectPage.
 */
#include "gallery/LevelListControl.h"

#include <algorithm>

#include "content/PhotoImport.h"
#include "content/PlayerModule.h"
#include "engine/Log.h"
#include "frame/GameModule.h"
#include "frame/RuntimeDef.h"
#include "gallery/LevelCells.h"
#include "gallery/LibraryPanelCtrl.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::Gallery {

using Engine::Node;
using Module::GameModule;
using Module::PlayerModule;

// Replaces the whole list, so repeated calls do not pile up pictures; without a PlayerModule the
// chapter becomes empty.
void LevelListData::LoadLevel() {
    auto* player = PlayerModule::Instance();
    levelList = player ? player->GetLevelList(category) : std::vector<Module::LevelData>{};
}

// ---------------------------------------------------------------- chapter page

void LevelListView::Fields(Engine::FieldMap& f) {
    Engine::RecycledCellView::Fields(f);
    f.Ref("scroller", scroller);
}

void LevelListView::Awake() { Bind(); }

// Assigns the delegate and callbacks outright, so calling it from both Awake and SetData leaves
// one set of them.
void LevelListView::Bind() {
    if (!scroller) return;
    scroller->Delegate = this;
    scroller->cellViewWillRecycle = [](Engine::RecycledCellView* v) { LevelRows::Recycle(v); };
    scroller->scrollerScrolled = [this](Engine::RecycledScroller&, Engine::Vec2, float pos) { OnScrolled(pos); };
}

// registered_ is set only once a message bus was there to register with, so OnDestroy removes the
// handler only if it was really added.
void LevelListView::Start() {
    if (registered_) return;
    if (auto* bus = Module::MessageModule::Instance()) {
        bus->AddMessageHandler("ReloadLevel", this, &LevelListView::ReloadLevelHandler);
        registered_ = true;
    }
}

void LevelListView::OnDestroy() {
    if (registered_)
        if (auto* bus = Module::MessageModule::Instance())
            bus->RemoveEventHandler("ReloadLevel", this, &LevelListView::ReloadLevelHandler);
    registered_ = false;
    // The callbacks are cleared only while this page is still the scroller's delegate, so another
    // owner's binding is left alone. scrollerScrolled captures this and must not outlive the page.
    if (scroller && scroller->Delegate == this) {
        scroller->Delegate = nullptr;
        scroller->cellViewWillRecycle = nullptr;
        scroller->scrollerScrolled = nullptr;
    }
}

// Takes a copy of the chapter and loads the pictures into that copy; the pager's own entries carry
// just the index and category. hasData has to be set before ReloadData, because GetNumberOfCells
// reports no rows without it.
void LevelListView::SetData(const LevelListData& d) {
    data = d;
    hasData = true;
    data.LoadLevel();
    Bind();
    float at = 0;
    // An index outside the offset table opens the page at the top.
    if (auto* game = GameModule::Instance();
        game && data.index >= 0 && data.index < static_cast<int>(game->curCategoryOffsetY.size()))
        at = game->curCategoryOffsetY[static_cast<std::size_t>(data.index)];
    if (scroller) scroller->ReloadData(at);
}

void LevelListView::OnScrolled(float position) {
    auto* game = GameModule::Instance();
    if (!hasData || !game || !scroller) return;
    if (data.index < 0 || data.index >= static_cast<int>(game->curCategoryOffsetY.size())) return;
    const float size = scroller->ScrollSize();
    // The offset is kept as a fraction of the scroll size, the form handed back to ReloadData:
    // position 1200 of 4800 is stored as 0.25. A list with no scroll size stores 0, which also
    // avoids dividing by zero.
    game->curCategoryOffsetY[static_cast<std::size_t>(data.index)] = position <= 0 || size <= 0 ? 0.f : position / size;
}

// Fetches the pictures again and rebuilds the rows. With reset the stored offset of this chapter
// alone is zeroed first, so the list returns to the top; otherwise it reopens at its stored
// fraction.
void LevelListView::ReloadLevelList(bool reset) {
    data.LoadLevel();
    auto* game = GameModule::Instance();
    const bool inRange =
        game && data.index >= 0 && data.index < static_cast<int>(game->curCategoryOffsetY.size());
    if (reset && inRange) game->curCategoryOffsetY[static_cast<std::size_t>(data.index)] = 0;
    if (scroller) scroller->ReloadData(inRange ? game->curCategoryOffsetY[static_cast<std::size_t>(data.index)] : 0.f);
}

void LevelListView::ReloadLevelHandler(const void*, const Module::EventArgs& e) {
    const auto& args = e.As<Module::OneEventArgs>();
    // The message carries a category id, and pages showing another category ignore it. The list
    // has changed, so the old offset is dropped as well.
    if (hasData && args.arg.IsString() && args.arg.GetString() == data.category) ReloadLevelList(true);
}

// Hides the picture rows of a page that is leaving the pager. The pager's recycle callback reaches
// only the page itself, so the rows inside have to be passed on here.
void LevelListView::RecyclePageView() {
    if (!scroller) return;
    for (auto* v : scroller->activeCellViews()) LevelRows::Recycle(v);
}

void LevelListView::RefreshCellView() {
    if (scroller) scroller->RefreshActiveCellViews();
}

int LevelListView::GetNumberOfCells(Engine::RecycledScroller& s) {
    // A page without data has no rows at all, while one with data and an empty list gets its
    // placeholder row from LevelRows.
    return hasData ? LevelRows::Count(data.levelList, RowLayout::GridFor(s)) : 0;
}

float LevelListView::GetCellViewSize(Engine::RecycledScroller& s, int) {
    return LevelRows::Size(data.levelList, RowLayout::GridFor(s));
}

Engine::RecycledCellView* LevelListView::GetCellView(Engine::RecycledScroller& s, int dataIndex, int) {
    return LevelRows::View(s, data.levelList, dataIndex, data.category);
}

// ---------------------------------------------------------------- pager

void LevelListControl::Fields(Engine::FieldMap& f) {
    f.Ref("hScroller", hScroller);
    f.Ref("page", page);
    f.Enum("hScrollerTweenType", hScrollerTweenType);
    f.Float("hScrollerTweenTime", hScrollerTweenTime);
}

void LevelListControl::Awake() {
    if (!hScroller) hScroller = GetComponent<Engine::RecycledScroller>();
    if (!page) page = GetComponent<UI::ScrollRectPage>();
    Bind();
}

// Runs once: Init calls it after Awake, and a second pass would add another end-drag listener,
// changing the page twice per swipe.
void LevelListControl::Bind() {
    if (bound_) return;
    if (hScroller) {
        hScroller->Delegate = this;
        hScroller->cellViewWillRecycle = [](Engine::RecycledCellView* v) {
            // The page's rows are recycled first, then the page node itself is shifted out of
            // sight by ParkOffset on both axes.
            if (auto* p = dynamic_cast<LevelListView*>(v)) p->RecyclePageView();
            if (v) {
                Node* n = v->node();
                Engine::Vec3 pos = n->localPosition();
                n->SetLocalPosition({pos.x + LevelRows::ParkOffset, pos.y + LevelRows::ParkOffset, pos.z});
            }
        };
    }
    if (page) {
        // The swipe reports the page it wants. done is told whether that chapter exists, and only
        // then does the pager move and the bar mark the same chapter and scroll to it.
        endDragListener_ = page->AddEndDragListener([this](int target, UI::ScrollRectPage::Done done) {
            const bool exists = target >= 0 && target < static_cast<int>(data.size());
            done(exists);
            if (exists)
                ChangeChapterPage(target, [this, target] {
                    if (navCellControl) navCellControl->SetDefaultSelected(target, true);
                });
        });
    }
    bound_ = true;
}

void LevelListControl::Start() { TellPage(); }

void LevelListControl::OnDestroy() {
    if (page && endDragListener_) page->RemoveEndDragListener(endDragListener_);
    endDragListener_ = 0;
    if (hScroller && hScroller->Delegate == this) {
        hScroller->Delegate = nullptr;
        hScroller->cellViewWillRecycle = nullptr;
    }
}

// The pager and the navigation bar both build their lists from this order, so a chapter index
// means the same category in each. A change here must keep both in step.
std::vector<std::string> LibraryCategoryIds() {
    std::vector<std::string> ids;
    if (!Utility::MyPictureUtility::List().empty()) ids.push_back(Utility::MyPictureUtility::CategoryId);
    auto* player = PlayerModule::Instance();
    if (player && player->categoryConfig)
        for (const auto& c : player->categoryConfig->data) ids.push_back(c.n);
    return ids;
}

// Rebuilds the chapters, with each index equal to its place in data, and reloads the pager from
// the first page.
void LevelListControl::Init() {
    data.clear();
    int i = 0;
    for (const std::string& id : LibraryCategoryIds()) {
        LevelListData d;
        d.index = i++;
        d.category = id;
        data.push_back(std::move(d));
    }
    // The player's own chapter is one more than the configuration counted.
    if (auto* g = GameModule::Instance(); g && g->curCategoryOffsetY.size() < data.size())
        g->curCategoryOffsetY.resize(data.size(), 0.f);
    Bind();
    if (hScroller) hScroller->ReloadData(0);
    auto* game = GameModule::Instance();
    const int remembered = game ? game->curCategoryIndex : 0;
    // A remembered chapter is opened one frame after the reload; chapter 0 needs no jump, since
    // ReloadData(0) already shows it.
    if (remembered != 0) StartCoroutine(OpenOnChapter(remembered));
    else SetCurrentChapter(0);
    TellPage();
}

Engine::Coroutine LevelListControl::OpenOnChapter(int index) {
    co_await Engine::NextFrame{};
    ChangeChapterPageNoTween(index, [this, index] {
        if (navCellControl) navCellControl->SetDefaultSelectedFirst(index);
    });
}

// An index outside the list falls back to chapter 0. curIndex starts at -1, so the first call with
// 0 is not taken for a repeat.
void LevelListControl::SetCurrentChapter(int index) {
    if (index == curIndex) return;
    curIndex = index >= 0 && index < static_cast<int>(data.size()) ? index : 0;
}

// Ignores an index outside the list: no jump and no action. The action runs as soon as the jump
// has been requested, not when the tween ends, so the bar moves along with the pages.
void LevelListControl::ChangePage(int index, bool tween, std::function<void()> action) {
    if (index >= 0 && index < static_cast<int>(data.size())) {
        if (hScroller) {
            if (tween) hScroller->JumpToDataIndex(index, 0, 0, true, hScrollerTweenType, hScrollerTweenTime);
            else hScroller->JumpToDataIndex(index, 0, 0, true, Engine::Ease::Linear, 0);
        }
        SetCurrentChapter(index);
        if (action) action();
    }
    TellPage();
}

void LevelListControl::ChangeChapterPage(int index, std::function<void()> action) { ChangePage(index, true, std::move(action)); }

void LevelListControl::ChangeChapterPageNoTween(int index, std::function<void()> action) {
    ChangePage(index, false, std::move(action));
}

void LevelListControl::TellPage() {
    if (!page) return;
    // Before a chapter is chosen curIndex is -1, which is reported as 0.
    page->curCategoryIndex = std::max(0, curIndex);
    page->categoryCount = static_cast<int>(data.size());
}

Engine::RecycledScroller* LevelListControl::CurChapterScroller() const {
    if (!hScroller) return nullptr;
    // A page that is not in sight yields a null view, and the cast carries that through to a null
    // result.
    auto* v = dynamic_cast<LevelListView*>(hScroller->GetCellViewAtDataIndex(curIndex));
    return v ? v->scroller : nullptr;
}

std::vector<LevelListView*> LevelListControl::VisiblePages() const {
    std::vector<LevelListView*> out;
    if (!hScroller) return out;
    for (auto* v : hScroller->activeCellViews())
        if (auto* p = dynamic_cast<LevelListView*>(v)) out.push_back(p);
    return out;
}

int LevelListControl::GetNumberOfCells(Engine::RecycledScroller&) { return static_cast<int>(data.size()); }

float LevelListControl::GetCellViewSize(Engine::RecycledScroller& s, int) {
    // A page is as wide as the pager (1080 on phones and tablets, the panel's width on a wide window).
    const float w = s.node() ? s.node()->size().x : 0;
    return w > 0 ? w : Utility::RuntimeDef::StandardResolution.x;
}

Engine::RecycledCellView* LevelListControl::GetCellView(Engine::RecycledScroller& s, int dataIndex, int) {
    auto* prefab = Module::PrefabModule::Instance();
    if (!prefab || dataIndex < 0 || dataIndex >= static_cast<int>(data.size())) return nullptr;
    auto tpl = prefab->GetTemplate(PageTemplate);
    // The view may be new or recycled, so everything a previous use could have left behind is set
    // again below: scale, running tweens, depth and the container's position.
    auto* view = tpl ? dynamic_cast<LevelListView*>(s.GetCellView(*tpl, prefab->TextureLookup())) : nullptr;
    if (!view) {
        Engine::LogError("[LevelListControl] the page template carries no LevelListView");
        return nullptr;
    }
    Node* n = view->node();
    n->SetLocalScale(1);
    Engine::Tweens::CancelTarget(n);
    n->depth = 0;
    if (Node* c = n->Find("Container")) c->SetLocalPosition({0, 0, 0});
    // Loads the pictures and reloads the inner list at this chapter's stored offset.
    view->SetData(data[static_cast<std::size_t>(dataIndex)]);
    n->SetName("Page_" + data[static_cast<std::size_t>(dataIndex)].category);
    return view;
}

// Converts between rows and pictures with the current column count: with three columns row 2
// starts at picture 6, and picture 7 lies in row 2. The minimum of 1 keeps CellOfItem from
// dividing by zero.
int LevelListView::FirstItemOfCell(Engine::RecycledScroller& s, int row) { return row * std::max(1, RowLayout::GridFor(s).columns); }
int LevelListView::CellOfItem(Engine::RecycledScroller& s, int item) { return item / std::max(1, RowLayout::GridFor(s).columns); }

}  // namespace Quorvel::Gallery
