/*
 * Lays the gallery's pictures out in rows of a recycled scroller and fills the cells with
 * thumbnails. A grid worked out from the list's width or the fixed layout gives the row count, the
 * row height and the place of each cell. LevelRows::View gets a row from the scroller, arranges it
 * and hands it one slot per column; the row shows or hides its cells accordingly. A shown cell
 * waits briefly, asks the image loader for its thumbnail and puts its marks on when the texture
 * arrives. The loader counts uses of each picture, so a cell has to hand back the use it was given
 * before it takes another picture or goes away.
 */
#include "gallery/LevelCells.h"

#include <algorithm>
#include <cmath>

#include "content/PhotoImport.h"
#include "content/PlayerModule.h"
#include "engine/Log.h"
#include "engine/ScreenShape.h"
#include "engine/Template.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::Gallery {

using Engine::Node;
using Module::ImageLoadModule;
using Module::LevelData;
using Module::LevelState;
using Module::PlayerModule;
using Utility::RuntimeDef;

// ---------------------------------------------------------------- layout

bool RowLayout::IsThree() {
    // Without a game module the answer is false, which selects the normal layout.
    auto* game = Module::GameModule::Instance();
    return game && game->isThree;
}

int RowLayout::CellsPerRow(bool isThree) {
    return isThree ? RuntimeDef::BroadLevelCellNumber : RuntimeDef::NormalLevelCellNumber;
}

float RowLayout::RowHeight(bool isThree) {
    return isThree ? RuntimeDef::BroadLevelCellHeight : RuntimeDef::NormalLevelCellHeight;
}

// Rounds up so that a partly filled last row still counts: with 3 cells per row, 7 pictures give
// (7 + 2) / 3 = 3 rows. An empty list still takes one row when a placeholder is wanted.
int RowLayout::RowCount(int pictures, bool isThree, bool placeholder) {
    if (pictures <= 0) return placeholder ? 1 : 0;
    const int k = CellsPerRow(isThree);
    return (pictures + k - 1) / k;
}

// Tests for the empty list the same way as RowCount, so the single placeholder row gets its own
// height.
float RowLayout::RowSize(int pictures, bool isThree, bool placeholder) {
    if (pictures <= 0 && placeholder) return RuntimeDef::LoadCellSize;
    return RowHeight(isThree);
}

// Picks columns and cell side for a wide screen. If, say, the largest cell were 300, the smallest
// 200 and the gap 20, an available width of 900 would give ceil(920 / 320) = 3 columns with a side
// of (900 - 40) / 3, about 287, subject to the WideColumns cap.
RowGrid RowLayout::WideGrid(float width) {
    RowGrid g;
    g.wide = true;
    g.gap = WideGap;
    const float avail = std::max(WideCellMin, width - 2 * WideMargin);
    // The fewest columns whose cells are not wider than the largest cell; one less when that makes
    // them narrower than the smallest.
    int n = static_cast<int>(std::ceil((avail + WideGap) / (WideCellMax + WideGap)));
    n = std::max(1, n);
    // n cells need n - 1 gaps, hence the term subtracted. With one column fewer the cells could
    // come out wider than the largest cell, which the min on the side below prevents.
    if (n > 1 && (avail - (n - 1) * WideGap) / n < WideCellMin) --n;
    n = std::min(n, WideColumns);
    g.columns = n;
    g.side = std::min(WideCellMax, (avail - (n - 1) * WideGap) / n);
    const float used = n * g.side + (n - 1) * WideGap;
    // Whatever width the cells leave over is split evenly between both ends. The value is the
    // centre of the first cell, not its left edge, because ArrangeCells sets the pivot in the
    // middle of a cell.
    g.first = (width - used) / 2 + g.side / 2;
    g.rowHeight = g.side + WideGap;
    return g;
}

RowGrid RowLayout::Grid(float width) {
    if (Engine::ScreenShape::Current().Wide()) return WideGrid(width);
    return FixedGrid(IsThree());
}

// Sets just the columns and the row height; the other fields keep the defaults of RowGrid.
RowGrid RowLayout::FixedGrid(bool three) {
    RowGrid g;
    g.columns = CellsPerRow(three);
    g.rowHeight = RowHeight(three);
    return g;
}

// A scroller without a node is measured as if it had the width of the standard resolution.
RowGrid RowLayout::GridFor(const Engine::RecycledScroller& list) {
    const Engine::Node* n = list.node();
    return Grid(n ? n->size().x : Utility::RuntimeDef::StandardResolution.x);
}

int RowLayout::RowCount(int pictures, const RowGrid& grid, bool placeholder) {
    if (pictures <= 0) return placeholder ? 1 : 0;
    // Keeps the division valid for a grid whose columns were not filled in.
    const int k = std::max(1, grid.columns);
    return (pictures + k - 1) / k;
}

float RowLayout::RowSize(int pictures, const RowGrid& grid, bool placeholder) {
    if (pictures <= 0 && placeholder) return RuntimeDef::LoadCellSize;
    return grid.rowHeight;
}

// ---------------------------------------------------------------- thumbnail holder

void PictureCell::Fields(Engine::FieldMap& f) {
    f.NodeRef("content", content);
    f.Ref("previewImage", previewImage);
    f.NodeRef("loadingImage", loadingImage);
    f.NodeRef("finishImage", finishImage);
    f.Ref("favImage", favImage);
    f.NodeRef("progressImage", progressImage);
    f.NodeRef("progressBack", progressBack);
    f.Ref("favBtn", favBtn);
    f.Ref("button", button);
}

void PictureCell::HideMarks() {
    if (finishImage) finishImage->SetActive(false);
    if (progressBack) progressBack->SetActive(false);
    // One node may serve as both bar and background; it is then already switched off above.
    if (progressImage && progressImage != progressBack) progressImage->SetActive(false);
    if (favBtn) favBtn->node()->SetActive(false);
    else if (favImage) favImage->node()->SetActive(false);
}

void PictureCell::ReleaseTexture() {
    if (!previewImage || !previewImage->texture) return;
    // A pooled texture belongs to the pool; dropping this reference frees one the cell owned alone.
    previewImage->texture.reset();
}

// Puts the cell into its loading look and starts a fresh thumbnail request. The marks stay hidden
// until OnThumbnail, so those of the previous picture are not seen on the new one.
void PictureCell::BeginShow(const std::string& level) {
    HideMarks();
    if (previewImage) previewImage->node()->SetActive(false);
    if (loadingImage) loadingImage->SetActive(true);
    node()->SetActive(true);
    if (content) content->SetActive(true);
    // A routine still waiting belongs to the previous picture and must not go on to request it.
    if (routine_) {
        StopCoroutine(routine_);
        routine_ = 0;
    }
    // Has to come after the node is switched on, since the test looks at the active state. Under
    // an inactive parent, or with an empty level, no request is made and the loading sign stays.
    if (node()->activeInHierarchy() && !level.empty()) routine_ = StartCoroutine(ThumbnailRoutine(level));
}

// Takes the level by value: the coroutine keeps its own copy across the wait, when the caller's
// string may have changed or gone.
Engine::Coroutine PictureCell::ThumbnailRoutine(std::string level) {
    ReleaseTexture();
    // The texture of the previous picture is no longer shown by this cell.
    if (!marked_.empty()) {
        if (auto* loader = ImageLoadModule::Instance()) loader->UnMarkUse(marked_);
        marked_.clear();
    }
    if (!imageLoadTask) {
        // The callback goes through a Ref and checks it, so a thumbnail that arrives after the
        // cell is gone is dropped. The task is made once and reused for later pictures by changing
        // its level.
        Engine::Ref<PictureCell> self(this);
        imageLoadTask = std::make_shared<Module::ImageLoadTask>(
            std::to_string(GetInstanceID()), 1, [self](const Engine::TexturePtr& tex) {
                if (auto* cell = self.get()) cell->OnThumbnail(tex);
            });
    }
    imageLoadTask->level = level;
    requested_ = level;
    // During fast scrolling a cell is often reused or hidden within this wait. BeginShow or
    // ReleaseHolder then stops the routine, and the picture that flew past is not loaded.
    co_await Engine::WaitSeconds{SettleSeconds};
    // Cleared before the routine ends, so that later calls do not try to stop one that has
    // finished.
    routine_ = 0;
    if (!imageLoadTask || imageLoadTask->level != level) co_return;
    if (auto* loader = ImageLoadModule::Instance()) loader->LoadPreviewImage(imageLoadTask);
}

void PictureCell::ShowThumbnail(const Engine::TexturePtr& tex) {
    // The loader counted one use of this picture for this cell.
    marked_ = requested_;
    if (!previewImage) return;
    previewImage->texture = tex;
    previewImage->node()->SetActive(true);
    if (loadingImage) loadingImage->SetActive(false);
}

// Stops the waiting routine before cancelling the task, so no new load can start afterwards.
// Calling it again hands back nothing twice, because marked_ and routine_ are cleared once dealt
// with.
void PictureCell::ReleaseHolder() {
    if (routine_) {
        StopCoroutine(routine_);
        routine_ = 0;
    }
    ReleaseTexture();
    if (imageLoadTask) imageLoadTask->Cancel();
    // Only a use this cell was given is handed back: a cell that never received its thumbnail
    // must not take away another cell's count of the same picture.
    if (!marked_.empty()) {
        if (auto* loader = ImageLoadModule::Instance()) loader->UnMarkUse(marked_);
        marked_.clear();
    }
    requested_.clear();
}

// Moves the right anchor of the bar to the fraction: 0.4 puts it at 40 percent of the parent's
// width. Values outside 0 to 1 are clamped, and at 0 the bar is hidden.
void PictureCell::SetProgress(float fraction) {
    progressFill_ = std::clamp(fraction, 0.f, 1.f);
    if (progressImage) {
        progressImage->anchorMax.x = progressFill_;
        progressImage->SetActive(progressFill_ > 0);
    }
}

void PictureCell::SetHeart(bool visible, bool fav) {
    if (favBtn) favBtn->node()->SetActive(visible);
    if (!favImage) return;
    favImage->node()->SetActive(visible);
    if (auto* prefab = Module::PrefabModule::Instance()) {
        const char* name = fav ? "heart_fill" : "heart_nofill";
        // If the texture is not found, the image keeps the one it has, while the name still
        // changes to the wanted heart.
        if (auto tex = prefab->GetTexture(name)) favImage->texture = tex;
        favImage->textureName = name;
    }
}

// ---------------------------------------------------------------- catalogue cell

void LevelSingleCell::Fields(Engine::FieldMap& f) {
    PictureCell::Fields(f);
    f.NodeRef("tagImage", tagImage);
}

void LevelSingleCell::Start() {
    if (button) button->onClick.AddListener([this] { OnLevelCellBtn(); });
    if (favBtn) favBtn->onClick.AddListener([this] { OnFavBtn(); });
}

void LevelSingleCell::OnDestroy() { Recycle(); }

// The state is read once here and kept: OnThumbnail and OnLevelCellBtn use this copy, so a later
// change shows up only after the next Show.
void LevelSingleCell::Show(const LevelData& data, const std::string& cate) {
    levelData = data;
    category = cate;
    auto* player = PlayerModule::Instance();
    levelState = player ? player->GetLevelState(data.n) : LevelState::Normal;
    // The tag belongs to this class alone, so HideMarks does not cover it.
    if (tagImage) tagImage->SetActive(false);
    BeginShow(data.n);
}

void LevelSingleCell::OnThumbnail(const Engine::TexturePtr& tex) {
    // A null texture leaves the loading sign and the hidden marks as they are, and no use is
    // recorded to hand back.
    if (!tex || !previewImage) return;
    ShowThumbnail(tex);
    if (!levelData) return;
    auto* player = PlayerModule::Instance();
    const std::string& n = levelData->n;
    if (finishImage) finishImage->SetActive(levelState == LevelState::Finished);
    const bool inProgress = levelState == LevelState::InProgress;
    if (progressBack) progressBack->SetActive(inProgress);
    // The player's progress is in percent, so 45 becomes a fraction of 0.45.
    SetProgress(inProgress && player ? player->GetLevelProgress(n) / 100.f : 0.f);
    if (progressImage && !inProgress) progressImage->SetActive(false);
    if (tagImage) tagImage->SetActive(player && player->IsLevelNew(levelData->u, n));
    SetHeart(true, player && player->IsLevelFav(n));
}

void LevelSingleCell::OnLevelCellBtn() {
    if (!levelData || levelData->n.empty()) return;
    // A picture of the player's own always opens its notice: deleting it is only offered there.
    const bool mine = Utility::MyPictureUtility::IsMine(levelData->n);
    // An unfinished catalogue picture is entered at once, without a notice. Finished pictures and
    // the player's own go on to the notice below, where an unfinished one of their own gets the
    // Progress kind.
    if (levelState != LevelState::Finished && !mine) {
        if (auto* bus = Module::MessageModule::Instance())
            bus->PostMessage("EnterLevel", this, Module::TwoEventArgs(levelData->n, std::int32_t{1}));
        return;
    }
    auto* game = Module::GameModule::Instance();
    if (auto* prefab = Module::PrefabModule::Instance(); prefab && game)
        prefab->PopNotifyWithTexture(game->uiCanvasTrans, levelData->n,
                                     levelState == LevelState::Finished ? UI::NotifyType::Finish : UI::NotifyType::Progress);
}

void LevelSingleCell::OnFavBtn() {
    if (!levelData || levelData->n.empty()) return;
    auto* player = PlayerModule::Instance();
    if (!player) return;
    player->AddOrRemoveFavList(levelData->n);
    // Reads the favourite state back after the change instead of flipping it here, so the heart
    // matches what the player module holds.
    SetHeart(true, player->IsLevelFav(levelData->n));
}

// Switches off the content but leaves the cell's node active; BeginShow turns the content on
// again.
void LevelSingleCell::Hide() {
    Recycle();
    if (content) content->SetActive(false);
}

// With levelData empty, both button handlers return early, so a recycled cell does not react to
// taps.
void LevelSingleCell::Recycle() {
    ReleaseHolder();
    levelData.reset();
    category.clear();
    levelState = LevelState::Normal;
}

// ---------------------------------------------------------------- rows

void LevelRowView::SetLevels(std::vector<std::optional<LevelData>> levels, const std::string& cate) {
    levels_ = std::move(levels);
    category = cate;
    RefreshCellView();
}

// Cells and levels are matched by index. An empty slot, or a cell past the end of the levels, is
// hidden: with 5 pictures in rows of two, the last row shows its first cell and hides the second.
void LevelRowView::RefreshCellView() {
    auto cells = Cells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        LevelSingleCell* cell = cells[i];
        if (!cell) continue;
        if (i < levels_.size() && levels_[i]) cell->Show(*levels_[i], category);
        else cell->Hide();
    }
}

// Hides just the cells that hold a level, since RefreshCellView has already hidden the others.
// Hiding stops their loading and gives their thumbnails back.
void LevelRowView::CellWillRecycle() {
    auto cells = Cells();
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i] && i < levels_.size() && levels_[i]) cells[i]->Hide();
}

void LevelCellView::SetData(std::optional<LevelData> left, std::optional<LevelData> right, const std::string& cate) {
    SetLevels({std::move(left), std::move(right)}, cate);
}

void LevelCellView::Fields(Engine::FieldMap& f) {
    Engine::RecycledCellView::Fields(f);
    f.Ref("leftCell", leftCell);
    f.Ref("rightCell", rightCell);
}

void LevelCellThreeView::SetData(std::optional<LevelData> level1, std::optional<LevelData> level2,
                                 std::optional<LevelData> level3, const std::string& cate) {
    SetLevels({std::move(level1), std::move(level2), std::move(level3)}, cate);
}

void LevelCellThreeView::Fields(Engine::FieldMap& f) {
    Engine::RecycledCellView::Fields(f);
    f.Ref("leftCell", leftCell);
    f.Ref("midCell", midCell);
    f.Ref("rightCell", rightCell);
}

void PictureRowView::ArrangeCells(const std::vector<Node*>& cells, const RowGrid& grid) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        Node* c = cells[i];
        if (!c) continue;
        const bool inGrid = static_cast<int>(i) < grid.columns;
        c->SetActive(inGrid);
        if (!inGrid) continue;
        // Anchored to the middle of the row's left edge with a centred pivot, so the x position is
        // the distance from that edge to the cell's centre.
        c->anchorMin = c->anchorMax = {0, 0.5f};
        c->pivot = {0.5f, 0.5f};
        c->anchoredPosition = {grid.CenterX(static_cast<int>(i)), 0};
        c->sizeDelta = {grid.side, grid.side};
    }
}

void LevelCellWideView::Arrange(const RowGrid& grid) {
    std::vector<Node*> nodes;
    // Missing cells stay in the list as null, so the index of each remaining cell still equals its
    // column.
    for (auto* c : cells) nodes.push_back(c ? c->node() : nullptr);
    ArrangeCells(nodes, grid);
}

void LevelCellWideView::Fields(Engine::FieldMap& f) {
    Engine::RecycledCellView::Fields(f);
    f.RefList("cells", cells);
}

// Puts "Wide" before the final "View": "LevelCellView" becomes "LevelCellWideView". A name that
// does not end in "CellView" comes back unchanged, and null gives an empty name.
std::string LevelRows::WideTemplateOf(const char* twoCells) {
    std::string name = twoCells ? twoCells : "";
    const std::string tail = "CellView";
    if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
        name.insert(name.size() - std::string("View").size(), "Wide");
    return name;
}

// Asks for a placeholder, so an empty list reports one row, which View fills from the placeholder
// template. The grid passed here and to Size should come from GridFor on the same scroller,
// because View works out its own that way.
int LevelRows::Count(const std::vector<LevelData>& list, const RowGrid& grid) {
    return RowLayout::RowCount(static_cast<int>(list.size()), grid, true);
}

float LevelRows::Size(const std::vector<LevelData>& list, const RowGrid& grid) {
    return RowLayout::RowSize(static_cast<int>(list.size()), grid, true);
}

Engine::RecycledCellView* LevelRows::View(Engine::RecycledScroller& scroller, const std::vector<LevelData>& list,
                                          int row, const std::string& category) {
    auto* prefab = Module::PrefabModule::Instance();
    if (!prefab) return nullptr;
    if (list.empty()) {
        auto tpl = prefab->GetTemplate(PlaceholderTemplate);
        auto* v = tpl ? scroller.GetCellView(*tpl, prefab->TextureLookup()) : nullptr;
        if (v) v->node()->SetLocalScale(1);
        return v;
    }
    auto* view = MakeRow<LevelRowView>(scroller, TwoCellTemplate, ThreeCellTemplate, category + "-" + std::to_string(row));
    if (!view) return nullptr;
    const RowGrid grid = RowLayout::GridFor(scroller);
    view->Arrange(grid);
    const int k = grid.columns;
    std::vector<std::optional<LevelData>> levels(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) {
        // With 3 columns, row 2 covers indexes 6, 7 and 8; in a list of 8 pictures the last slot
        // stays empty and its cell is hidden.
        const std::size_t idx = static_cast<std::size_t>(row * k + i);
        if (idx < list.size()) levels[static_cast<std::size_t>(i)] = list[idx];
    }
    view->SetLevels(std::move(levels), category);
    return view;
}

// Chooses the row template by grid: the wide one is named after the two-cell template, otherwise
// the three-cell or two-cell one is taken. Returns null, with a log entry, if there is no template
// or its view is not a PictureRowView, so callers must check.
PictureRowView* LevelRows::MakeRowView(Engine::RecycledScroller& scroller, const char* twoCells, const char* threeCells,
                                       const std::string& name) {
    auto* prefab = Module::PrefabModule::Instance();
    const RowGrid grid = RowLayout::GridFor(scroller);
    const std::string wide = grid.wide ? WideTemplateOf(twoCells) : std::string();
    auto tpl = !prefab ? nullptr
               : grid.wide ? prefab->GetTemplate(wide)
                           : prefab->GetTemplate(RowLayout::IsThree() ? threeCells : twoCells);
    auto* view = tpl ? dynamic_cast<PictureRowView*>(scroller.GetCellView(*tpl, prefab->TextureLookup())) : nullptr;
    if (!view) {
        Engine::LogError("[LevelRows] the row template carries no row view");
        return nullptr;
    }
    view->node()->SetLocalScale(1);
    view->node()->SetName(name);
    return view;
}

// Lets a picture row release its thumbnails, then shifts the view by ParkOffset from where it
// stands. Views of other types are just moved.
void LevelRows::Recycle(Engine::RecycledCellView* view) {
    if (!view) return;
    if (auto* row = dynamic_cast<PictureRowView*>(view)) row->CellWillRecycle();
    Node* n = view->node();
    Engine::Vec3 p = n->localPosition();
    n->SetLocalPosition({p.x + ParkOffset, p.y + ParkOffset, p.z});
}

}  // namespace Quorvel::Gallery
