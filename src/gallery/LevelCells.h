#pragma once
// The picture grid shared by every catalogue list of the gallery: one picture cell (thumbnail,
// badges, heart, tap), rows of two or three cells, and the row layout that the vertical lists use.
#include <optional>
#include <string>
#include <vector>

#include "base/CatalogueConfig.h"
#include "content/ImageLoadModule.h"
#include "content/PlayerRecords.h"
#include "engine/Coroutine.h"
#include "engine/Graphics.h"
#include "engine/Widgets.h"

namespace Quorvel::Gallery {

// The columns of one picture grid: how many cells a row holds, their side and the row's height
// (design units), and where the first cell's centre lies from the row's left edge.
struct RowGrid {
    int columns = 2;
    float rowHeight = 480;
    float side = 452;
    float gap = 40;
    float first = 0;
    bool wide = false;
    float CenterX(int column) const { return first + column * (side + gap); }
};

// Rows of picture cells: two cells of 480 on a phone, three of 320 on a tablet; an empty list has
// one placeholder row of 500. A wide window (engine/ScreenShape.h) takes its columns from the
// list's width: cells of 200 to 260 dp, rows as high as a cell and its gap.
struct RowLayout {
    static constexpr float WideCellMin = 400, WideCellMax = 520;  // 200 and 260 dp
    static constexpr float WideGap = 40, WideMargin = 56;
    static constexpr int WideColumns = 12;  // cells of the wide row template
    // The grid of a wide list `width` units across.
    static RowGrid WideGrid(float width);
    // The grid of a list `width` units across on the output now: rows of two or three (the device
    // class) on phone and tablet shapes, WideGrid on a wide one.
    static RowGrid Grid(float width);
    static RowGrid GridFor(const Engine::RecycledScroller& list);
    // The rows of two or three of phones and tablets.
    static RowGrid FixedGrid(bool isThree);
    static int RowCount(int pictures, const RowGrid& grid, bool placeholder);
    static float RowSize(int pictures, const RowGrid& grid, bool placeholder);
    static bool IsThree();  // the device class of GameModule
    static int CellsPerRow(bool isThree);
    static float RowHeight(bool isThree);
    // Rows for `pictures`; with `placeholder` an empty list still has its one placeholder row.
    static int RowCount(int pictures, bool isThree, bool placeholder);
    // Height of row `row` of a list of `pictures` (the placeholder's when the list is empty).
    static float RowSize(int pictures, bool isThree, bool placeholder);
};

// A cell that shows one picture's thumbnail through the thumbnail loader, holding it the way the
// loader's pool expects: a pooled texture is never destroyed here, one the cell owns alone is
// dropped as soon as the cell shows another picture or is hidden.
class PictureCell : public Engine::Component {
public:
    Engine::Node* content = nullptr;
    Engine::RawImage* previewImage = nullptr;
    Engine::Node* loadingImage = nullptr;
    Engine::Node* finishImage = nullptr;
    Engine::RawImage* favImage = nullptr;
    Engine::Node* progressImage = nullptr;  // the bar's fill: its right anchor is the fraction done
    Engine::Node* progressBack = nullptr;
    Engine::Button* favBtn = nullptr;
    Engine::Button* button = nullptr;
    Module::LevelState levelState = Module::LevelState::Normal;
    Module::ImageLoadTaskPtr imageLoadTask;

    // Seconds a cell shows the same picture before it asks for its thumbnail, so a fast fling does
    // not flood the loader.
    static constexpr float SettleSeconds = 0.06f;

    float progressFill() const { return progressFill_; }
    bool HasThumbnail() const { return previewImage && previewImage->texture != nullptr; }
    void Fields(Engine::FieldMap& f) override;

protected:
    // Hides the marks and the thumbnail, shows the loading image, then asks for the thumbnail of
    // `level` once it has stayed for SettleSeconds.
    void BeginShow(const std::string& level);
    // Drops the shown texture (destroyed unless the pool owns it), cancels the request and gives
    // back this cell's use of the pooled picture.
    void ReleaseHolder();
    void ShowThumbnail(const Engine::TexturePtr& tex);
    void SetProgress(float fraction);
    void SetHeart(bool visible, bool fav);
    void HideMarks();
    virtual void OnThumbnail(const Engine::TexturePtr& tex) = 0;
    // The level whose thumbnail this cell asked for last.
    const std::string& requestedLevel() const { return requested_; }

private:
    Engine::Coroutine ThumbnailRoutine(std::string level);
    void ReleaseTexture();
    Engine::CoroutineId routine_ = 0;
    std::string requested_;
    std::string marked_;  // the level whose use count this cell holds (it received that texture)
    float progressFill_ = 0;
};

// One picture cell of a catalogue list.
class LevelSingleCell : public PictureCell {
public:
    Engine::Node* tagImage = nullptr;  // the "new" badge
    std::optional<Module::LevelData> levelData;
    std::string category;

    void Start() override;
    void OnDestroy() override;
    void Show(const Module::LevelData& data, const std::string& cate);
    void Hide();
    void Recycle();
    void OnLevelCellBtn();
    void OnFavBtn();
    void Fields(Engine::FieldMap& f) override;

protected:
    void OnThumbnail(const Engine::TexturePtr& tex) override;
};

// A row of a picture grid: before it leaves the list it hides the cells that show a picture.
class PictureRowView : public Engine::RecycledCellView {
public:
    virtual void CellWillRecycle() = 0;
    // Places the cells for the grid (the rows of a wide window; fixed rows keep their template's).
    virtual void Arrange(const RowGrid&) {}
    // Puts cells[i] at column i of the grid and hides the cells beyond its columns.
    static void ArrangeCells(const std::vector<Engine::Node*>& cells, const RowGrid& grid);
};

// A row of picture cells (two or three, by template); cells without a picture are hidden.
class LevelRowView : public PictureRowView {
public:
    std::string category;
    virtual std::vector<LevelSingleCell*> Cells() const = 0;
    // One entry per cell, in order; a missing entry or none hides the cell.
    void SetLevels(std::vector<std::optional<Module::LevelData>> levels, const std::string& cate);
    void CellWillRecycle() override;
    void RefreshCellView() override;
    const std::vector<std::optional<Module::LevelData>>& levels() const { return levels_; }

private:
    std::vector<std::optional<Module::LevelData>> levels_;
};

class LevelCellView : public LevelRowView {
public:
    LevelSingleCell* leftCell = nullptr;
    LevelSingleCell* rightCell = nullptr;
    void SetData(std::optional<Module::LevelData> left, std::optional<Module::LevelData> right, const std::string& cate);
    std::vector<LevelSingleCell*> Cells() const override { return {leftCell, rightCell}; }
    void Fields(Engine::FieldMap& f) override;
};

class LevelCellThreeView : public LevelRowView {
public:
    LevelSingleCell* leftCell = nullptr;
    LevelSingleCell* midCell = nullptr;
    LevelSingleCell* rightCell = nullptr;
    void SetData(std::optional<Module::LevelData> level1, std::optional<Module::LevelData> level2,
                 std::optional<Module::LevelData> level3, const std::string& cate);
    std::vector<LevelSingleCell*> Cells() const override { return {leftCell, midCell, rightCell}; }
    void Fields(Engine::FieldMap& f) override;
};

// The row of a wide window: as many cells as the grid has columns (at most RowLayout::WideColumns).
class LevelCellWideView : public LevelRowView {
public:
    std::vector<LevelSingleCell*> cells;
    std::vector<LevelSingleCell*> Cells() const override { return cells; }
    void Arrange(const RowGrid& grid) override;
    void Fields(Engine::FieldMap& f) override;
};

// The row views of a vertical picture list: the placeholder row while the list is empty, then the
// rows of the layout, named after the category, a dash and the row index.
struct LevelRows {
    static constexpr const char* TwoCellTemplate = "LevelCellView";
    static constexpr const char* ThreeCellTemplate = "LevelCellThreeView";
    // The wide row template of a two-cell one: "LevelCellView" -> "LevelCellWideView".
    static std::string WideTemplateOf(const char* twoCells);
    static constexpr const char* PlaceholderTemplate = "LoadingCellView";
    static constexpr float ParkOffset = 10000;

    static int Count(const std::vector<Module::LevelData>& list, const RowGrid& grid);
    static float Size(const std::vector<Module::LevelData>& list, const RowGrid& grid);
    static Engine::RecycledCellView* View(Engine::RecycledScroller& scroller, const std::vector<Module::LevelData>& list,
                                          int row, const std::string& category);
    // A row view (new or recycled) of the two- or three-cell template for the device class, at
    // scale 1 and named `name`; none (logged) when the template carries no row of type R.
    template <class R>
    static R* MakeRow(Engine::RecycledScroller& scroller, const char* twoCells, const char* threeCells,
                      const std::string& name) {
        return dynamic_cast<R*>(MakeRowView(scroller, twoCells, threeCells, name));
    }
    // A view leaving the list: a row hides its cells; every view is parked out of sight.
    static void Recycle(Engine::RecycledCellView* view);

private:
    static PictureRowView* MakeRowView(Engine::RecycledScroller& scroller, const char* twoCells, const char* threeCells,
                                       const std::string& name);
};

}  // namespace Quorvel::Gallery
