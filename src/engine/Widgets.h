#pragma once
// Interactive UI components: Button, ScrollRect and the recycled-cell list.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Graphics.h"
#include "engine/Input.h"
#include "engine/Signal.h"
#include "engine/Template.h"
#include "engine/Tween.h"

namespace Quorvel::Engine {

// A tappable area: press feedback (a short scale-down), a click signal, and the interactable flag
// (also off when a CanvasGroup above has interactable = false).
class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    bool interactable = true;
    float pressedScale = 0.96f;  // 1 = no scale feedback
    Signal<> onClick;
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }
    // Runs the click as if tapped (keyboard, tests).
    void Press();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnDisable() override;
    void Fields(FieldMap& f) override;

private:
    bool pressed_ = false;
    Vec3 restScale_{1, 1, 1};
};

// A scroll view: drag, inertia, elasticity, normalised position and velocity. Content and viewport
// are nodes; the viewport defaults to this node. Positions are content anchored positions.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };
    Node* content = nullptr;
    Node* viewport = nullptr;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    float scrollSensitivity = 60;     // design units per wheel notch
    Signal<Vec2> onValueChanged;      // normalised position

    Vec2 velocity() const { return velocity_; }
    void SetVelocity(Vec2 v) { velocity_ = v; }
    bool dragging() const { return dragging_; }
    void StopMovement() { velocity_ = {0, 0}; }

    // 0..1; (0, 0) = content's left/bottom end in view, (1, 1) = its right/top end.
    Vec2 normalizedPosition();
    void SetNormalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v);
    void SetVerticalNormalizedPosition(float v);

    // Bounds in the viewport's local space.
    Rect viewBounds();
    Rect contentBounds();
    Node* viewRect() { return viewport ? viewport : node(); }
    void SetContentAnchoredPosition(Vec2 p);

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void LateUpdate(float dt) override;
    void OnDisable() override;
    void Fields(FieldMap& f) override;

protected:
    void SetNormalizedAxis(int axis, float v);
    Vec2 CalculateOffset(Vec2 delta);
    Vec2 ViewLocal(Vec2 screen);
    static float RubberDelta(float over, float viewSize);
    Vec2 velocity_{0, 0};
    bool dragging_ = false;
    Vec2 pointerStart_{0, 0};
    Vec2 contentStart_{0, 0};
    Vec2 prevPosition_{0, 0};
    bool havePrev_ = false;
};

// One view of the recycled list. Derive to show data; RefreshCellView is called by
// RecycledScroller::RefreshActiveCellViews.
class RecycledCellView : public Component {
public:
    std::string cellIdentifier;
    int dataIndex = -1;
    int cellIndex = -1;
    bool active = false;
    virtual void RefreshCellView() {}
    void Fields(FieldMap& f) override { f.String("cellIdentifier", cellIdentifier); }
};

class RecycledScroller;
struct IRecycledListDataSource {
    virtual ~IRecycledListDataSource() = default;
    virtual int GetNumberOfCells(RecycledScroller& scroller) = 0;
    virtual float GetCellViewSize(RecycledScroller& scroller, int dataIndex) = 0;
    virtual RecycledCellView* GetCellView(RecycledScroller& scroller, int dataIndex, int cellIndex) = 0;
    // Lists whose cells hold several items (rows of a grid, whose columns follow the view's width):
    // the first item of a cell, and the cell that holds an item, each in the layout of the moment.
    // A new view size keeps the item at the view's start in sight. One item a cell by default.
    virtual int FirstItemOfCell(RecycledScroller&, int dataIndex) { return dataIndex; }
    virtual int CellOfItem(RecycledScroller&, int item) { return item; }
};

// A virtualised list over a ScrollRect on the same node: only the views in sight exist; views that
// leave are recycled for the next cells. Vertical lists run top to bottom, horizontal ones left to
// right. The scroll position is the distance from the start, 0 .. ScrollSize().
class RecycledScroller : public Component {
public:
    enum class Orientation { Vertical, Horizontal };
    Orientation orientation = Orientation::Vertical;
    float spacing = 0;
    float paddingStart = 0;  // top or left
    float paddingEnd = 0;    // bottom or right
    float lookAhead = 0;     // extra units kept alive beyond each end of the view

    IRecycledListDataSource* Delegate = nullptr;
    std::function<void(RecycledCellView*)> cellViewWillRecycle;
    std::function<void(RecycledScroller&, Vec2, float)> scrollerScrolled;

    // A view for a cell: a recycled one made from the same template if there is one, else a copy.
    RecycledCellView* GetCellView(const Template& cellTemplate, const TextureLookup& textures = {});
    RecycledCellView* GetCellView(const Node* prefab);

    void ReloadData(float normalizedPosition = 0);
    void RefreshActiveCellViews();
    // Destroys the parked views, so the next cells are made afresh from their templates.
    void DestroyRecycled();
    RecycledCellView* GetCellViewAtDataIndex(int dataIndex) const;
    const std::vector<RecycledCellView*>& activeCellViews() const { return active_; }
    int NumberOfCells() const { return static_cast<int>(sizes_.size()); }
    float ScrollPosition();
    void SetScrollPosition(float p);
    float ScrollSize();                 // content length minus the view length (>= 0)
    float ScrollRectSize();             // view length
    float NormalizedScrollPosition();
    float GetScrollPositionForDataIndex(int dataIndex, bool cellEnd = false) const;
    // Moves so that the point `cellOffset` (0 start .. 1 end of the cell) of cell `dataIndex` sits at
    // `scrollerOffset` (0 start .. 1 end) of the view; Linear/eased tween when duration > 0.
    void JumpToDataIndex(int dataIndex, float scrollerOffset = 0, float cellOffset = 0, bool useSpacing = true,
                         Ease ease = Ease::Linear, float duration = 0, std::function<void()> done = {});
    bool IsTweening() const { return tween_.IsPlaying(); }
    ScrollRect* scrollRect() const { return scroll_; }
    int createdViews() const { return created_; }
    std::size_t recycledCount() const { return recycled_.size(); }

    void Awake() override;
    void Start() override;
    void LateUpdate(float dt) override;
    void OnDestroy() override;
    void Fields(FieldMap& f) override;

private:
    void EnsureContent();
    void Layout();
    void UpdateVisible(bool force);
    void Recycle(RecycledCellView* v);
    void Place(RecycledCellView* v, int dataIndex);
    bool vertical() const { return orientation == Orientation::Vertical; }
    ScrollRect* scroll_ = nullptr;
    std::vector<float> sizes_, starts_;
    float contentLength_ = 0;
    std::vector<RecycledCellView*> active_;
    std::vector<RecycledCellView*> recycled_;
    std::map<RecycledCellView*, const void*> origin_;  // which template or prefab a view came from
    std::map<RecycledCellView*, std::weak_ptr<void>> alive_;
    bool Prune();  // forgets views destroyed by someone else; true when a shown one was lost
    int first_ = -1, last_ = -1;
    float lastPos_ = -1;
    float lastViewLen_ = -1;
    Vec2 reloadViewSize_{-1, -1};  // view size at the last ReloadData
    float lastNorm_ = 0;           // normalised position at the last visible update
    // The cell at the view's start at the last visible update: its first item and how far into it.
    int lastItem_ = -1;
    float lastWithin_ = 0;
    void NotePlace(float pos);
    bool inUpdate_ = false;
    int created_ = 0;
    Tween tween_;
};

}  // namespace Quorvel::Engine
