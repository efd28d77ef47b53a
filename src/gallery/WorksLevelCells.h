#pragma once
// The grid of the works panel: the player's own pictures of one tab (in progress, finished,
// favourites) in rows of two or three picture cells, straight from the player data's lists.
#include <string>
#include <vector>

#include "engine/Widgets.h"
#include "frame/GameModule.h"
#include "gallery/LevelCells.h"

namespace Quorvel::Gallery {

using WorksType = Module::WorksType;

// Which player-data list a tab shows. The list is read where it lives, never copied.
class WorksLevelCellData {
public:
    WorksType worksType = WorksType::InProgress;
    void Init(WorksType type) { worksType = type; }
    const std::vector<std::string>& levelList() const;
    int Count() const { return static_cast<int>(levelList().size()); }
    // The in-progress tab starts with the cell that makes a new picture from a photo.
    static constexpr const char* AddCellId = "+";
    bool HasAddCell() const { return worksType == WorksType::InProgress; }
    int CellCount() const { return Count() + (HasAddCell() ? 1 : 0); }
    // The id of grid cell i (AddCellId for the first cell of the in-progress tab; empty past the end).
    std::string IdAt(int i) const;
};

// One of the player's pictures: the catalogue cell without the "new" badge, by level id; the heart
// shows only on the favourites tab.
class WorksLevelSingleCell : public PictureCell {
public:
    std::string level;
    WorksType worksType = WorksType::InProgress;
    Engine::Node* addImage = nullptr;  // the "+" tile
    bool isAddCell = false;

    void Start() override;
    void OnDestroy() override;
    void Show(const std::string& level, WorksType worksType);
    // The "+" tile in place of a picture.
    void ShowAdd(WorksType worksType);
    void Hide();
    void Fields(Engine::FieldMap& f) override;
    void Recycle();
    void OnLevelCellBtn();
    void OnFavBtn();

protected:
    void OnThumbnail(const Engine::TexturePtr& tex) override;

private:
    void UpdateHeart();
};

// A row of works cells; an empty id hides its cell.
class WorksLevelRowView : public PictureRowView {
public:
    WorksType worksType = WorksType::InProgress;
    virtual std::vector<WorksLevelSingleCell*> Cells() const = 0;
    // The row's ids in order (an empty id: no picture), through the row's own SetData.
    virtual void SetIds(const std::vector<std::string>& ids, WorksType type) = 0;
    void CellWillRecycle() override;
    void RefreshCellView() override;
    const std::vector<std::string>& levels() const { return levels_; }

protected:
    void SetLevels(std::vector<std::string> levels, WorksType type);

private:
    std::vector<std::string> levels_;
};

class WorksLevelCellView : public WorksLevelRowView {
public:
    WorksLevelSingleCell* leftCell = nullptr;
    WorksLevelSingleCell* rightCell = nullptr;
    std::string leftLevel, rightLevel;
    void SetData(const std::string& left, const std::string& right, WorksType type);
    void SetIds(const std::vector<std::string>& ids, WorksType type) override;
    std::vector<WorksLevelSingleCell*> Cells() const override { return {leftCell, rightCell}; }
    void Fields(Engine::FieldMap& f) override;
};

class WorksLevelCellThreeView : public WorksLevelRowView {
public:
    WorksLevelSingleCell* leftCell = nullptr;
    WorksLevelSingleCell* midCell = nullptr;
    WorksLevelSingleCell* rightCell = nullptr;
    std::string leftLevel, midLevel, rightLevel;
    void SetData(const std::string& left, const std::string& mid, const std::string& right, WorksType type);
    void SetIds(const std::vector<std::string>& ids, WorksType type) override;
    std::vector<WorksLevelSingleCell*> Cells() const override { return {leftCell, midCell, rightCell}; }
    void Fields(Engine::FieldMap& f) override;
};

// A row of a wide window: as many cells as the grid has columns.
class WorksLevelCellWideView : public WorksLevelRowView {
public:
    std::vector<WorksLevelSingleCell*> cells;
    void SetIds(const std::vector<std::string>& ids, WorksType type) override { SetLevels(ids, type); }
    std::vector<WorksLevelSingleCell*> Cells() const override { return cells; }
    void Arrange(const RowGrid& grid) override;
    void Fields(Engine::FieldMap& f) override;
};

// The vertical grid of the current tab, remembering each tab's scroll position.
class WorksLevelCellControl : public Engine::Component, public Engine::IRecycledListDataSource {
public:
    Engine::RecycledScroller* vScroller = nullptr;
    std::string cellViewPrefab = "WorksLevelCellView";
    std::string cellViewThreePrefab = "WorksLevelCellThreeView";
    WorksLevelCellData data;
    WorksType worksType = WorksType::InProgress;

    static constexpr float ResetScrollSeconds = 0.3f;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void RefreshView();
    void SwitchType(WorksType type);
    void ResetScroll();

    int GetNumberOfCells(Engine::RecycledScroller& s) override;
    float GetCellViewSize(Engine::RecycledScroller& s, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& s, int dataIndex, int cellIndex) override;
    int FirstItemOfCell(Engine::RecycledScroller& s, int dataIndex) override;
    int CellOfItem(Engine::RecycledScroller& s, int item) override;
    void Fields(Engine::FieldMap& f) override;

    // The tab's remembered scroll position (0 .. 1).
    static float& Offset(WorksType type);
    // Name of a row view: the tab and the row index.
    static std::string RowName(WorksType type, int row);

private:
    void Bind();
    void OnScrolled();
    bool bound_ = false;
};

}  // namespace Quorvel::Gallery
