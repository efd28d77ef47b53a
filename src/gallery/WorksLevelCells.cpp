/*
 * Fills the grid of the works panel from the player's lists and answers taps on its pictures. The
 * scroller asks WorksLevelCellControl for a row; the control works out the row's item numbers, has
 * WorksLevelCellData turn them into ids and passes these to a row view, which shows or hides each
 * cell or makes it the "+" tile. The lists are read live, so after a change to them RefreshView
 * has to run to bring the rows back into step. Scroll positions are kept per tab in GameModule,
 * outside the control.
 */
#include "gallery/WorksLevelCells.h"

#include <algorithm>

#include "content/PhotoImport.h"
#include "content/PlayerModule.h"
#include "engine/Template.h"
#include "frame/MessageModule.h"
#include "gallery/PhotoImportFlow.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::Gallery {

using Module::LevelState;
using Module::PlayerModule;

// ---------------------------------------------------------------- data

const std::vector<std::string>& WorksLevelCellData::levelList() const {
    static const std::vector<std::string> none;
    auto* player = PlayerModule::Instance();
    if (!player) return none;
    switch (worksType) {
        case WorksType::InProgress: return player->inProgressList;
        case WorksType::Finished: return player->finishedList;
        case WorksType::Collection: return player->favLevelArchive ? *player->favLevelArchive : none;
    }
    return none;
}

// On the in-progress tab the "+" cell takes index 0 and shifts the list by one: with three
// pictures, IdAt(0) gives "+", IdAt(3) gives list[2] and IdAt(4) an empty id, which the row turns
// into a hidden cell.
std::string WorksLevelCellData::IdAt(int i) const {
    if (i < 0) return {};
    if (HasAddCell()) {
        if (i == 0) return AddCellId;
        --i;
    }
    const auto& list = levelList();
    return static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : std::string();
}

// ---------------------------------------------------------------- cell

void WorksLevelSingleCell::Fields(Engine::FieldMap& f) {
    PictureCell::Fields(f);
    f.NodeRef("addImage", addImage);
}

void WorksLevelSingleCell::Start() {
    if (button) button->onClick.AddListener([this] { OnLevelCellBtn(); });
    if (favBtn) favBtn->onClick.AddListener([this] { OnFavBtn(); });
}

void WorksLevelSingleCell::OnDestroy() { Recycle(); }

void WorksLevelSingleCell::Show(const std::string& lvl, WorksType type) {
    isAddCell = false;
    if (addImage) addImage->SetActive(false);
    level = lvl;
    worksType = type;
    auto* player = PlayerModule::Instance();
    levelState = player ? player->GetLevelState(level) : LevelState::Normal;
    BeginShow(level);
}

// Recycle clears level, so OnFavBtn does nothing on this tile, and OnLevelCellBtn has to test
// isAddCell before its empty-level check.
void WorksLevelSingleCell::ShowAdd(WorksType type) {
    Recycle();
    worksType = type;
    levelState = LevelState::Normal;
    BeginShow(std::string());  // no thumbnail: the marks and the picture stay hidden
    if (loadingImage) loadingImage->SetActive(false);
    isAddCell = true;
    if (addImage) addImage->SetActive(true);
}

void WorksLevelSingleCell::OnThumbnail(const Engine::TexturePtr& tex) {
    if (!tex || !previewImage) return;
    ShowThumbnail(tex);
    auto* player = PlayerModule::Instance();
    if (finishImage) finishImage->SetActive(levelState == LevelState::Finished);
    const bool inProgress = levelState == LevelState::InProgress;
    if (progressBack) progressBack->SetActive(inProgress);
    // The player's progress is divided by 100 to give a fraction: 45 becomes 0.45. In other states
    // the bar is set to 0 and its image hidden afterwards, so the hiding has the last word.
    SetProgress(inProgress && player ? player->GetLevelProgress(level) / 100.f : 0.f);
    if (progressImage && !inProgress) progressImage->SetActive(false);
    UpdateHeart();
}

void WorksLevelSingleCell::UpdateHeart() {
    auto* player = PlayerModule::Instance();
    SetHeart(worksType == WorksType::Collection, player && player->IsLevelFav(level));
}

// What a tap does follows levelState as read in Show, not the player's state at the moment of the
// tap. On the default path, a picture that is neither the player's own nor on the favourites tab
// gets no response.
void WorksLevelSingleCell::OnLevelCellBtn() {
    if (isAddCell) {
        ChoosePhotoToImport();
        return;
    }
    if (level.empty()) return;
    auto* game = Module::GameModule::Instance();
    auto* prefab = Module::PrefabModule::Instance();
    switch (levelState) {
        case LevelState::InProgress:
            if (prefab && game) prefab->PopNotifyWithTexture(game->uiCanvasTrans, level, UI::NotifyType::Progress);
            break;
        case LevelState::Finished:
            if (prefab && game) prefab->PopNotifyWithTexture(game->uiCanvasTrans, level, UI::NotifyType::Finish);
            break;
        default:
            // A favourite never started opens for painting; one of the player's own pictures opens
            // its notice, where it can be deleted too.
            if (Utility::MyPictureUtility::IsMine(level)) {
                if (prefab && game) prefab->PopNotifyWithTexture(game->uiCanvasTrans, level, UI::NotifyType::Progress);
            } else if (worksType == WorksType::Collection)
                if (auto* bus = Module::MessageModule::Instance())
                    bus->PostMessage("EnterLevel", this, Module::TwoEventArgs(level, std::int32_t{1}));
            break;
    }
}

// The heart is redrawn from the player's data after the toggle, not flipped locally. On the
// favourites tab the message goes out last: WorksPanelCtrl answers it by reloading the grid this
// cell sits in, so nothing here may use the cell after the post.
void WorksLevelSingleCell::OnFavBtn() {
    if (level.empty()) return;
    auto* player = PlayerModule::Instance();
    if (!player) return;
    player->AddOrRemoveFavList(level);
    UpdateHeart();
    if (worksType == WorksType::Collection)
        if (auto* bus = Module::MessageModule::Instance()) bus->PostMessage("RefreshCollection");
}

void WorksLevelSingleCell::Hide() {
    Recycle();
    isAddCell = false;
    if (addImage) addImage->SetActive(false);
    if (content) content->SetActive(false);
}

void WorksLevelSingleCell::Recycle() {
    ReleaseHolder();
    level.clear();
}

// ---------------------------------------------------------------- rows

void WorksLevelRowView::SetLevels(std::vector<std::string> levels, WorksType type) {
    levels_ = std::move(levels);
    worksType = type;
    RefreshCellView();
}

void WorksLevelRowView::RefreshCellView() {
    auto cells = Cells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i]) continue;
        // The "+" test comes first because AddCellId is itself a non-empty string; the next branch
        // would take it for a level id. Ids {"a", ""} show the first cell and hide the second.
        if (i < levels_.size() && levels_[i] == WorksLevelCellData::AddCellId) cells[i]->ShowAdd(worksType);
        else if (i < levels_.size() && !levels_[i].empty()) cells[i]->Show(levels_[i], worksType);
        else cells[i]->Hide();
    }
}

// Cells without an id were already hidden by RefreshCellView, so only the filled ones are left to
// clear. The "+" tile counts as filled.
void WorksLevelRowView::CellWillRecycle() {
    auto cells = Cells();
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i] && i < levels_.size() && !levels_[i].empty()) cells[i]->Hide();
}

void WorksLevelCellView::SetData(const std::string& left, const std::string& right, WorksType type) {
    leftLevel = left;
    rightLevel = right;
    SetLevels({left, right}, type);
}

namespace {
// A short id list yields empty ids, so the row hides its spare cells instead of reading past the
// end.
const std::string& IdAt(const std::vector<std::string>& ids, std::size_t i) {
    static const std::string none;
    return i < ids.size() ? ids[i] : none;
}
}  // namespace

void WorksLevelCellView::SetIds(const std::vector<std::string>& ids, WorksType type) {
    SetData(IdAt(ids, 0), IdAt(ids, 1), type);
}

void WorksLevelCellThreeView::SetIds(const std::vector<std::string>& ids, WorksType type) {
    SetData(IdAt(ids, 0), IdAt(ids, 1), IdAt(ids, 2), type);
}

void WorksLevelCellWideView::Arrange(const RowGrid& grid) {
    std::vector<Engine::Node*> nodes;
    for (auto* c : cells) nodes.push_back(c ? c->node() : nullptr);
    ArrangeCells(nodes, grid);
}

void WorksLevelCellWideView::Fields(Engine::FieldMap& f) {
    Engine::RecycledCellView::Fields(f);
    f.RefList("cells", cells);
}

void WorksLevelCellView::Fields(Engine::FieldMap& f) {
    Engine::RecycledCellView::Fields(f);
    f.Ref("leftCell", leftCell);
    f.Ref("rightCell", rightCell);
}

void WorksLevelCellThreeView::SetData(const std::string& left, const std::string& mid, const std::string& right,
                                      WorksType type) {
    leftLevel = left;
    midLevel = mid;
    rightLevel = right;
    SetLevels({left, mid, right}, type);
}

void WorksLevelCellThreeView::Fields(Engine::FieldMap& f) {
    Engine::RecycledCellView::Fields(f);
    f.Ref("leftCell", leftCell);
    f.Ref("midCell", midCell);
    f.Ref("rightCell", rightCell);
}

// ---------------------------------------------------------------- grid

void WorksLevelCellControl::Fields(Engine::FieldMap& f) {
    f.Ref("vScroller", vScroller);
    f.String("cellViewPrefab", cellViewPrefab);
    f.String("cellViewThreePrefab", cellViewThreePrefab);
}

void WorksLevelCellControl::Awake() {
    if (!vScroller) vScroller = GetComponent<Engine::RecycledScroller>();
}

// Returns a reference into curWorkOffset, which a later call with a higher index can resize and so
// invalidate: use it at once or copy the value. Index 2 on an empty list makes three entries of 0.
// Without a GameModule the shared spare is reset at each call, so nothing is remembered.
float& WorksLevelCellControl::Offset(WorksType type) {
    static float spare = 0;
    auto* game = Module::GameModule::Instance();
    const auto i = static_cast<std::size_t>(type);
    if (!game) return spare = 0;
    if (game->curWorkOffset.size() <= i) game->curWorkOffset.resize(i + 1, 0.f);
    return game->curWorkOffset[i];
}

// Relies on the WorksType values following the order of these names: value 1 with row 4 gives
// "Finished-4".
std::string WorksLevelCellControl::RowName(WorksType type, int row) {
    static const char* tabs[] = {"InProgress", "Finished", "Collection"};
    return std::string(tabs[static_cast<int>(type) % 3]) + "-" + std::to_string(row);
}

// Called from both Start and RefreshView, since a refresh can come first; bound_ lets only the
// first call that has a scroller take effect. The scroll callback captures this, which is why
// OnDestroy has to clear it.
void WorksLevelCellControl::Bind() {
    if (!vScroller || bound_) return;
    vScroller->Delegate = this;
    vScroller->cellViewWillRecycle = [](Engine::RecycledCellView* v) { LevelRows::Recycle(v); };
    vScroller->scrollerScrolled = [this](Engine::RecycledScroller&, Engine::Vec2, float) { OnScrolled(); };
    bound_ = true;
}

void WorksLevelCellControl::Start() {
    Bind();
    RefreshView();
}

void WorksLevelCellControl::OnDestroy() {
    // Cleared only while this control is still the delegate, so the callbacks of another owner
    // stay in place.
    if (vScroller && vScroller->Delegate == this) {
        vScroller->Delegate = nullptr;
        vScroller->cellViewWillRecycle = nullptr;
        vScroller->scrollerScrolled = nullptr;
    }
}

void WorksLevelCellControl::OnScrolled() {
    if (!vScroller) return;
    const float pos = vScroller->ScrollPosition(), size = vScroller->ScrollSize();
    // Kept as a fraction of the scroll size, the form RefreshView passes to ReloadData: 300 of
    // 1200 is stored as 0.25. A list with nothing to scroll stores 0, which also avoids a division
    // by zero.
    Offset(worksType) = pos <= 0 || size <= 0 ? 0.f : pos / size;
}

void WorksLevelCellControl::RefreshView() {
    data.Init(worksType);
    if (!vScroller) return;
    Bind();
    vScroller->DestroyRecycled();
    // Reloading reports scroll positions on the way: keep the tab's own.
    const float at = Offset(worksType);
    vScroller->ReloadData(at);
    Offset(worksType) = at;
}

// The old tab's position needs no saving here, as OnScrolled has stored it along the way.
// worksType has to change before RefreshView, which picks both the list and the remembered
// position by it.
void WorksLevelCellControl::SwitchType(WorksType type) {
    if (type == worksType) return;
    worksType = type;
    RefreshView();
}

void WorksLevelCellControl::ResetScroll() {
    if (!vScroller || data.CellCount() == 0) return;
    vScroller->JumpToDataIndex(0, 0, 0, true, Engine::Ease::Linear, ResetScrollSeconds);
}

int WorksLevelCellControl::GetNumberOfCells(Engine::RecycledScroller& s) {
    return RowLayout::RowCount(data.CellCount(), RowLayout::GridFor(s), false);
}

float WorksLevelCellControl::GetCellViewSize(Engine::RecycledScroller& s, int) {
    return RowLayout::GridFor(s).rowHeight;
}

Engine::RecycledCellView* WorksLevelCellControl::GetCellView(Engine::RecycledScroller& s, int row, int) {
    auto* view = LevelRows::MakeRow<WorksLevelRowView>(s, cellViewPrefab.c_str(), cellViewThreePrefab.c_str(),
                                                       RowName(worksType, row));
    if (!view) return nullptr;
    const RowGrid grid = RowLayout::GridFor(s);
    view->Arrange(grid);
    const int k = grid.columns;
    std::vector<std::string> ids(static_cast<std::size_t>(k));
    // Items run on from row to row: with three columns, row 1 holds items 3, 4 and 5. On an
    // in-progress tab with four pictures these are list[2], list[3] and an empty id, so the last
    // cell of the row is hidden.
    for (int i = 0; i < k; ++i) ids[static_cast<std::size_t>(i)] = data.IdAt(row * k + i);
    view->SetIds(ids, worksType);
    return view;
}

// This and CellOfItem convert between rows and items by the current column count, so a position
// can be carried over when the columns change: with three columns, item 7 is in row 2, whose first
// item is 6. The lower bound of 1 keeps the division from hitting zero.
int WorksLevelCellControl::FirstItemOfCell(Engine::RecycledScroller& s, int row) { return row * std::max(1, RowLayout::GridFor(s).columns); }
int WorksLevelCellControl::CellOfItem(Engine::RecycledScroller& s, int item) { return item / std::max(1, RowLayout::GridFor(s).columns); }

}  // namespace Quorvel::Gallery
