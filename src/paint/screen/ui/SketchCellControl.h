#pragma once
// The palette strip at the bottom of the paint screen: one round swatch per colour that is not yet
// complete, with its number and a ring that fills with the colour's progress. The strip is a
// horizontal recycled list; only the cells in sight have views.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Graphics.h"
#include "engine/Template.h"
#include "engine/Tween.h"
#include "engine/Widgets.h"

namespace Quorvel::GamePlay {

class PaintMarkData;
class PaintProgress;

class SketchCellData {
public:
    std::int32_t sketchId = 0;
    bool isSelected = false;
    float progress = 0;  // 0..1, filled zones of the colour
    Engine::Color color;  // opaque

    void Init(std::int32_t _sketchId, Engine::Color _color, float _progress);
    void SetSelectedFlag(bool flag) { isSelected = flag; }
};

// From a cell view to the controller: (colour id, scroll the strip to it).
using SketchCellBtnDelegate = std::function<void(std::int32_t value, bool isJump)>;

class SketchCellView : public Engine::RecycledCellView {
public:
    Engine::Button* button = nullptr;
    Engine::Node* container = nullptr;       // the visual part that scales (selection, removal)
    Engine::Node* backgroundObj = nullptr;   // selection background
    Engine::Shape* progressBar = nullptr;    // ring showing the progress
    Engine::Shape* sketchImage = nullptr;    // the swatch
    Engine::Text* numText = nullptr;
    Engine::Node* checkObj = nullptr;        // check mark shown while the cell leaves
    std::int32_t sketchId = 0;
    SketchCellData data;
    SketchCellBtnDelegate sketchCellBtnDelegate;

    // Light colours get a half-strength ring and a dark number, the others a double-strength ring
    // and a white number (luminance above this).
    static constexpr float LightLuminance = 0.75f;
    // Scale of the selected cell.
    static constexpr float SelectedScale = 1.1f;

    void Start() override;
    void OnButton();
    void SetData(const SketchCellData& cellData);
    void RefreshCellView() override;
    // Check mark, ring to full, then shrink to nothing; onComplete(true) at the end.
    void SetDelete(std::function<void(bool)> onComplete);
    void RecyleCell();
    // Id of the removal sequence of this view.
    std::string DeleteTweenId() const;
    bool IsDeleting() const;
    void Fields(Engine::FieldMap& f) override;

    // Colour helpers of the cell look (also used by tests).
    static float Luminance(const Engine::Color& c);
    static Engine::Color RingColor(const Engine::Color& c);
    static Engine::Color NumberColor(const Engine::Color& c);

private:
    Engine::Tween deleteTween_;
    std::shared_ptr<std::function<void(bool)>> pendingDelete_;
};

class SketchCellControl : public Engine::Component, public Engine::IRecycledListDataSource {
public:
    Engine::RecycledScroller* hScroller = nullptr;
    std::shared_ptr<Engine::Template> cellViewPrefab;  // template of one SketchCellView
    Engine::TextureLookup textures;                    // pictures the cell template names
    Engine::Ease hScrollerTweenType = Engine::Ease::Linear;
    float hScrollerTweenTime = 0.2f;
    std::vector<SketchCellData> data;
    std::int32_t curIndex = -1;
    bool inAnim = false;

    // Fixed cell width, in design units.
    static float CellWidth();
    // With a mouse, a finished colour's cell, once shrunk, keeps its place (the cells beside it stay
    // under the pointer) while the pointer is over the strip and until this long after the last
    // click, at most MouseHoldMaxSeconds. Touch closes the gap at once.
    static constexpr float MouseHoldSeconds = 1.f;
    static constexpr float MouseHoldMaxSeconds = 3.f;

    void Awake() override;
    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

    int GetNumberOfCells(Engine::RecycledScroller& scroller) override;
    float GetCellViewSize(Engine::RecycledScroller& scroller, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& scroller, int dataIndex, int cellIndex) override;

    // Rebuilds the cells from the colours still to paint (in that order), then selects the first.
    void Init(const std::vector<std::int32_t>& sketchList, const PaintMarkData& paintMarkData,
              const PaintProgress& paintProgress);
    // Moves the selection to `index` (0 when out of range) and redraws the cells in sight. Indices
    // given to the strip are those of the colours still to paint (PaintCtrl.curSketchList); a cell
    // that waits to leave is not counted.
    void SetDefaultSelected(int index = 0);
    // A colour was chosen (a cell tap, or a long press on the picture with isJump): selects it,
    // scrolls to it when isJump, and posts "SketchSelect".
    void OnSketchCellDelegate(std::int32_t value, bool isJump = false);
    void UpdateProgress(int index, float progress);
    // A short sideways shake of the cell at `index` (a tap on a zone of another colour).
    void Shake(int index);
    static constexpr const char* ShakeTweenId = "SketchCellShake";
    // Plays the removal of the cell at `index`; onComplete(false) at once when it is out of sight.
    void RemoveSketchCell(int index, std::function<void(bool)> onComplete);
    // Drops cell `pre` after its removal, selects `cur`, keeps the scroll position. With a mouse the
    // gap closes later (MouseHoldSeconds).
    void DeleteCell(int pre, int cur);
    // The cell that has shrunk and waits for the gap to close (a data index), -1 when none.
    int LeavingIndex() const { return leaving_; }
    // Closes the gap of the leaving cell now.
    void CloseGap();
    void RecycleCellView(Engine::RecycledCellView* view);
    void CheckNeighborInScreen(bool isLeft);
    void CheckMoveToTarget(int index, bool isLeft = false, bool immediate = false);

    // The view of a data index when it is in sight.
    SketchCellView* ViewAt(int dataIndex) const;
    // Index of the last cell with that colour id, -1 when none.
    int IndexOfSketch(std::int32_t sketchId) const;
    void Fields(Engine::FieldMap& f) override;

private:
    void RefreshVisible();
    // Data index of a colour index (past the leaving cell).
    int DataIndex(int index) const { return leaving_ >= 0 && index >= leaving_ ? index + 1 : index; }
    void Select(int dataIndex);
    bool MouseOverStrip() const;
    int leaving_ = -1;
    double leavingSince_ = 0;
    // True when the whole cell lies inside the strip's view.
    bool IsFullyInView(int index);
};

}  // namespace Quorvel::GamePlay
