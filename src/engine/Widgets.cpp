/*
 * Handles press feedback for buttons, dragging, gliding and springing for scrolled content, and
 * long lists that hold views just for the cells in or near sight. ScrollRect turns pointer input
 * into a content position and goes on moving it in LateUpdate. RecycledScroller places that same
 * content, then compares position and view size in its own LateUpdate to swap cells in and out.
 * ReloadData must run before cells can appear, since it asks the Delegate for the sizes from which
 * the offsets are built. Button and list animations are tweens bound to the component, so they can
 * be cancelled with it.
 */
#include "engine/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/Idle.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace Quorvel::Engine {

// ---------------------------------------------------------------- Button

bool Button::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    // Climbs from the button's own node to the root. One enabled group that is not interactable
    // blocks the button, whatever the groups above it say; disabled groups are passed over.
    for (Node* n = node(); n; n = n->parent())
        for (auto* g : n->GetComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

void Button::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    if (pressedScale != 1) {
        Node* n = node();
        // An older feedback tween would write feedbackScale in the same frames. The new one starts
        // from the current value, so a quick press and release does not jump.
        Tweens::CancelTarget(this);
        Tweens::Value(n->feedbackScale, pressedScale, 0.08f, [n](float v) { n->feedbackScale = v; }, this)
            .SetEase(Ease::OutQuad)
            .SetUnscaled();
    }
}

void Button::OnPointerUp(PointerEventData&) {
    // Tests the earlier press and not IsInteractable, so a button that was switched off while held
    // still grows back.
    if (!pressed_) return;
    pressed_ = false;
    if (pressedScale != 1) {
        Node* n = node();
        Tweens::CancelTarget(this);
        Tweens::Value(n->feedbackScale, 1.f, 0.14f, [n](float v) { n->feedbackScale = v; }, this)
            .SetEase(Ease::OutBack)
            .SetUnscaled();
    }
}

void Button::OnPointerClick(PointerEventData&) {
    // Asked again here because the state may have changed since the pointer went down.
    if (IsInteractable()) onClick.Invoke();
}

void Button::Press() {
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnDisable() {
    pressed_ = false;
    Tweens::CancelTarget(this);
    // The cancelled tween can no longer bring the scale back, so a button disabled while pressed
    // would come back shrunk.
    node()->feedbackScale = 1;
}

void Button::Fields(FieldMap& f) {
    f.Bool("interactable", interactable);
    f.Float("pressedScale", pressedScale);
}

// ---------------------------------------------------------------- ScrollRect

namespace {
// Moves current towards target like a damped spring. vel is read and written, so the caller must
// keep it from frame to frame.
float SmoothDamp(float current, float target, float& vel, float smoothTime, float dt) {
    // The floor keeps the division below finite when elasticity is 0.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * dt;
    float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (vel + omega * change) * dt;
    vel = (vel - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True once the step has reached or passed the target from the side it started on. The value
    // then stops at the target, and the velocity becomes 0 instead of swinging back.
    if ((target - current > 0) == (out > target)) {
        out = target;
        vel = (out - target) / dt;
    }
    return out;
}
}  // namespace

Rect ScrollRect::viewBounds() { return viewRect()->rect(); }

Rect ScrollRect::contentBounds() {
    if (!content) return {};
    // Takes the content's rectangle into the view's local space, so both can be compared whatever
    // scale or offset lies between them.
    Affine m = viewRect()->WorldToLocal() * content->LocalToWorld();
    Rect cb = TransformBounds(m, content->rect());
    Rect vb = viewBounds();
    // Content smaller than the view behaves as if it filled the view, anchored at its pivot.
    Vec2 excess = vb.size() - cb.size();
    Vec2 centre = cb.center();
    if (excess.x > 0) {
        centre.x -= excess.x * (content->pivot.x - 0.5f);
        cb.width = vb.width;
    }
    if (excess.y > 0) {
        // Shifts the centre so that the edge holding the pivot stays put. A content 60 high in a
        // view of 100 with pivot y 1 has excess 40: the centre drops by 20, the height becomes
        // 100, and the top edge does not move.
        centre.y -= excess.y * (content->pivot.y - 0.5f);
        cb.height = vb.height;
    }
    cb.x = centre.x - cb.width * 0.5f;
    cb.y = centre.y - cb.height * 0.5f;
    return cb;
}

// Returns the correction that would bring the content back over the view if it first moved by
// delta; zero means no gap would show.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) {
    Vec2 offset{0, 0};
    if (movementType == MovementType::Unrestricted || !content) return offset;
    Rect vb = viewBounds();
    Rect cb = contentBounds();
    if (horizontal) {
        // With a view from 0 to 100 and content from 0 to 300, a delta of 20 opens a gap on the
        // left and gives -20. A delta of -230 puts the right edge at 70 and gives 30.
        float minOff = vb.xMin() - (cb.xMin() + delta.x);
        float maxOff = vb.xMax() - (cb.xMax() + delta.x);
        if (minOff < -0.001f) offset.x = minOff;
        else if (maxOff > 0.001f) offset.x = maxOff;
    }
    if (vertical) {
        float minOff = vb.yMin() - (cb.yMin() + delta.y);
        float maxOff = vb.yMax() - (cb.yMax() + delta.y);
        if (maxOff > 0.001f) offset.y = maxOff;
        else if (minOff < -0.001f) offset.y = minOff;
    }
    return offset;
}

float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    // Grows ever more slowly and stays below viewSize. With a view of 100, pulling 100 too far
    // yields about 35.5; the sign follows over.
    return (1 - 1 / ((std::fabs(over) * 0.55f / viewSize) + 1)) * viewSize * (over < 0 ? -1.f : 1.f);
}

Vec2 ScrollRect::ViewLocal(Vec2 screen) {
    // Overlay canvases keep world space in screen pixels.
    return viewRect()->InverseTransformPoint(screen);
}

Vec2 ScrollRect::normalizedPosition() {
    Rect vb = viewBounds(), cb = contentBounds();
    Vec2 out{0, 0};
    // The share of the hidden length lying left of the view: content 300 wide in a view of 100,
    // starting at -50, gives 50 / 200 = 0.25. The y axis counts from the bottom, so 1 is the top.
    if (cb.width > vb.width + 0.001f) out.x = (vb.xMin() - cb.xMin()) / (cb.width - vb.width);
    else out.x = vb.xMin() > cb.xMin() ? 1.f : 0.f;
    if (cb.height > vb.height + 0.001f) out.y = (vb.yMin() - cb.yMin()) / (cb.height - vb.height);
    else out.y = vb.yMin() > cb.yMin() ? 1.f : 0.f;
    return out;
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
    SetHorizontalNormalizedPosition(p.x);
    SetVerticalNormalizedPosition(p.y);
}

void ScrollRect::SetNormalizedAxis(int axis, float v) {
    if (!content) return;
    Rect vb = viewBounds(), cb = contentBounds();
    float hidden = cb.size()[axis] - vb.size()[axis];
    // The reverse of normalizedPosition: v 0.25 with 200 hidden puts the content's lower edge 50
    // before the view's.
    float want = vb.min()[axis] - v * hidden;
    Vec2 p = content->anchoredPosition;
    p[axis] += want - cb.min()[axis];
    // Set even along an axis the user cannot drag (code may still place it).
    bool& allowed = axis == 0 ? horizontal : vertical;
    bool was = allowed;
    allowed = true;
    SetContentAnchoredPosition(p);
    allowed = was;
    // Stops a glide on this axis, which would otherwise carry the content away from the place just
    // set.
    velocity_[axis] = 0;
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetNormalizedAxis(0, v); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalizedAxis(1, v); }

// Scrolling by drag, wheel, glide or code passes through here. Locked axes keep their place, and
// listeners hear of real changes alone.
void ScrollRect::SetContentAnchoredPosition(Vec2 p) {
    if (!content) return;
    if (!horizontal) p.x = content->anchoredPosition.x;
    if (!vertical) p.y = content->anchoredPosition.y;
    if (p == content->anchoredPosition) return;
    content->anchoredPosition = p;
    onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != 0) return;
    // Pressing on a gliding list stops it, even if no drag follows.
    velocity_ = {0, 0};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != 0 || !content) return;
    pointerStart_ = ViewLocal(e.position);
    contentStart_ = content->anchoredPosition;
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != 0 || !content) return;
    Vec2 local = ViewLocal(e.position);
    // Measured from the start of the drag, not from the last event, so errors do not add up and
    // the rubber stretch is not applied on top of itself.
    Vec2 position = contentStart_ + (local - pointerStart_);
    Vec2 offset = CalculateOffset(position - content->anchoredPosition);
    position += offset;
    if (movementType == MovementType::Elastic) {
        Rect vb = viewBounds();
        // offset has already pulled the content back to the edge; this lets it out again by the
        // reduced amount. Dragged 100 past the edge of a view 100 wide, it shows about 35.5 past
        // it.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, vb.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, vb.height);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != 0) return;
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!content) return;
    Vec2 pos = content->anchoredPosition;
    float d = e.scrollDelta.y * scrollSensitivity;
    // The wheel drives one axis; vertical wins when both are allowed.
    if (vertical) pos.y -= d;
    else if (horizontal) pos.x += d;
    // Stops hard at the edge, in Elastic mode too: the wheel has no release after which the
    // content could spring back.
    if (movementType != MovementType::Unrestricted) pos += CalculateOffset(pos - content->anchoredPosition);
    velocity_ = {0, 0};
    SetContentAnchoredPosition(pos);
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {0, 0};
    // Otherwise the first drag frame after enabling would take the whole move since the old
    // position for speed.
    havePrev_ = false;
}

void ScrollRect::LateUpdate(float) {
    if (!content) return;
    // Unscaled time keeps scrolling alive while timeScale is 0. Leaving on dt 0 protects the
    // divisions by dt here and in SmoothDamp.
    float dt = Time::unscaledDeltaTime();
    if (dt <= 0) return;
    Vec2 offset = CalculateOffset({0, 0});
    if (!dragging_ && (offset != Vec2{0, 0} || velocity_ != Vec2{0, 0})) {
        Idle::KeepAwake();  // gliding or springing back
        Vec2 position = content->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                float v = velocity_[axis];
                position[axis] = SmoothDamp(content->anchoredPosition[axis], content->anchoredPosition[axis] + offset[axis], v,
                                            elasticity, dt);
                // Small speeds are cut to 0. Without this the remaining motion would fade without
                // ending, and KeepAwake would be called on and on.
                if (std::fabs(v) < 1) v = 0;
                velocity_[axis] = v;
            } else if (inertia) {
                // The rate is the share of speed left after one second, so the glide does not
                // depend on the frame rate: rate 0.25 with dt 0.5 leaves half.
                velocity_[axis] *= std::pow(decelerationRate, dt);
                if (std::fabs(velocity_[axis]) < 1) velocity_[axis] = 0;
                position[axis] += velocity_[axis] * dt;
            } else {
                velocity_[axis] = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // The glide may have carried the content past the edge, so the new position is
            // corrected before it is set.
            offset = CalculateOffset(position - content->anchoredPosition);
            position += offset;
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && havePrev_) {
        Vec2 nv = (content->anchoredPosition - prevPosition_) / dt;
        // Smooths the pointer's speed during the drag; what has built up at release drives the
        // glide. A frame of 0.016 s takes 16 % of the new speed, one of 0.1 s or more takes all of
        // it.
        velocity_ = Vec2::Lerp(velocity_, nv, std::min(1.f, dt * 10));
    }
    if (!horizontal) velocity_.x = 0;
    if (!vertical) velocity_.y = 0;
    // Stored after the movement above and also without a drag, so the next frame measures just its
    // own step.
    prevPosition_ = content->anchoredPosition;
    havePrev_ = true;
}

void ScrollRect::Fields(FieldMap& f) {
    f.Ref("content", content);
    f.Ref("viewport", viewport);
    f.Bool("horizontal", horizontal);
    f.Bool("vertical", vertical);
    f.Enum("movementType", movementType);
    f.Float("elasticity", elasticity);
    f.Bool("inertia", inertia);
    f.Float("decelerationRate", decelerationRate);
    f.Float("scrollSensitivity", scrollSensitivity);
}

// ---------------------------------------------------------------- RecycledScroller

void RecycledScroller::Awake() {
    scroll_ = GetComponent<ScrollRect>();
    if (!scroll_) scroll_ = node()->AddComponent<ScrollRect>();
    EnsureContent();
}

void RecycledScroller::Start() { EnsureContent(); }

// May run repeatedly: it adds the mask and the content when they are absent, and sets the scroll
// axis from the orientation again.
void RecycledScroller::EnsureContent() {
    if (!scroll_) return;
    scroll_->horizontal = !vertical();
    scroll_->vertical = vertical();
    Node* view = scroll_->viewRect();
    if (!view->GetComponent<RectMask2D>()) view->AddComponent<RectMask2D>();
    if (!scroll_->content) scroll_->content = Node::Create("Content", view);
}

void RecycledScroller::Layout() {
    Node* c = scroll_->content;
    if (vertical()) {
        c->anchorMin = {0, 1};
        c->anchorMax = {1, 1};
        // With anchor and pivot on the top edge, anchoredPosition.y is 0 at the start of the list
        // and grows as it scrolls, which ScrollPosition relies on.
        c->pivot = {0.5f, 1};
        c->sizeDelta = {0, contentLength_};
        c->anchoredPosition.x = 0;
    } else {
        c->anchorMin = {0, 0};
        c->anchorMax = {0, 1};
        c->pivot = {0, 0.5f};
        c->sizeDelta = {contentLength_, 0};
        c->anchoredPosition.y = 0;
    }
}

float RecycledScroller::ScrollRectSize() {
    Rect v = scroll_->viewBounds();
    return vertical() ? v.height : v.width;
}
float RecycledScroller::ScrollSize() { return std::max(0.f, contentLength_ - ScrollRectSize()); }
float RecycledScroller::ScrollPosition() {
    if (!scroll_ || !scroll_->content) return 0;
    // Scrolling forward moves a horizontal list's content to the left, hence the changed sign.
    return vertical() ? scroll_->content->anchoredPosition.y : -scroll_->content->anchoredPosition.x;
}
void RecycledScroller::SetScrollPosition(float p) {
    if (!scroll_ || !scroll_->content) return;
    Vec2 a = scroll_->content->anchoredPosition;
    if (vertical()) a.y = p;
    else a.x = -p;
    scroll_->SetContentAnchoredPosition(a);
}
float RecycledScroller::NormalizedScrollPosition() {
    float s = ScrollSize();
    return s > 0 ? Clamp01(ScrollPosition() / s) : 0.f;
}

float RecycledScroller::GetScrollPositionForDataIndex(int i, bool cellEnd) const {
    if (i < 0 || i >= static_cast<int>(starts_.size())) return 0;
    return starts_[i] + (cellEnd ? sizes_[i] : 0);
}

void RecycledScroller::ReloadData(float normalizedPosition) {
    EnsureContent();
    // A running jump would go on writing positions worked out from the old sizes.
    tween_.Kill();
    Prune();
    // Walks a copy, because the recycle callback is outside code and might change active_.
    for (auto* v : std::vector<RecycledCellView*>(active_)) Recycle(v);
    active_.clear();
    int n = Delegate ? std::max(0, Delegate->GetNumberOfCells(*this)) : 0;
    sizes_.assign(n, 0);
    starts_.assign(n, 0);
    float pos = paddingStart;
    for (int i = 0; i < n; ++i) {
        sizes_[i] = std::max(0.f, Delegate->GetCellViewSize(*this, i));
        starts_[i] = pos;
        // Spacing goes between cells, not after the last. Three cells of 50 with spacing 10 and
        // paddingStart 5 start at 5, 65 and 125 and end at 175.
        pos += sizes_[i] + (i + 1 < n ? spacing : 0);
    }
    contentLength_ = pos + paddingEnd;
    // The size these cells were measured for; LateUpdate reloads when the view departs from it.
    reloadViewSize_ = scroll_->viewBounds().size();
    Layout();
    scroll_->StopMovement();
    SetScrollPosition(Clamp01(normalizedPosition) * ScrollSize());
    // Forced, because the data may be new even when position and view size are the same.
    UpdateVisible(true);
}

void RecycledScroller::RefreshActiveCellViews() {
    for (auto* v : std::vector<RecycledCellView*>(active_)) v->RefreshCellView();
}

RecycledCellView* RecycledScroller::GetCellViewAtDataIndex(int i) const {
    for (auto* v : active_)
        if (v->dataIndex == i) return v;
    return nullptr;
}

bool RecycledScroller::Prune() {
    auto gone = [this](RecycledCellView* v) {
        auto it = alive_.find(v);
        // The order matters: the token is tested first, since v may already be freed and must not
        // be touched once it has expired.
        return it == alive_.end() || it->second.expired() || v->IsDestroyed();
    };
    std::size_t shown = active_.size();
    std::erase_if(active_, gone);
    std::erase_if(recycled_, gone);
    for (auto it = alive_.begin(); it != alive_.end();) {
        if (it->second.expired()) {
            // Forgets the address too, so a later view at the same address does not inherit an old
            // origin.
            origin_.erase(it->first);
            it = alive_.erase(it);
        } else {
            ++it;
        }
    }
    // Tells whether a shown view vanished, so that UpdateVisible fills the hole even though
    // nothing scrolled.
    return active_.size() != shown;
}

void RecycledScroller::DestroyRecycled() {
    Prune();
    for (RecycledCellView* v : recycled_) Node::Destroy(v->node());
    recycled_.clear();
}

void RecycledScroller::Recycle(RecycledCellView* v) {
    // Called before the index is cleared, so the callback can still see which cell the view
    // showed. Taking the view out of active_ is left to the caller.
    if (cellViewWillRecycle) cellViewWillRecycle(v);
    v->active = false;
    v->dataIndex = -1;
    v->node()->SetActive(false);
    recycled_.push_back(v);
}

void RecycledScroller::Place(RecycledCellView* v, int i) {
    Node* n = v->node();
    if (n->parent() != scroll_->content) n->SetParent(scroll_->content, false);
    if (vertical()) {
        n->anchorMin = {0, 1};
        n->anchorMax = {1, 1};
        n->pivot = {0.5f, 1};
        // y points up while starts_ counts down from the top: a start of 65 is placed at -65.
        n->anchoredPosition = {0, -starts_[i]};
        n->sizeDelta = {0, sizes_[i]};
    } else {
        n->anchorMin = {0, 0};
        n->anchorMax = {0, 1};
        n->pivot = {0, 0.5f};
        n->anchoredPosition = {starts_[i], 0};
        n->sizeDelta = {sizes_[i], 0};
    }
}

namespace {
RecycledCellView* ViewOf(Node* n) {
    if (!n) return nullptr;
    if (auto* v = n->GetComponent<RecycledCellView>()) return v;
    return n->AddComponent<RecycledCellView>();
}
}  // namespace

RecycledCellView* RecycledScroller::GetCellView(const Template& t, const TextureLookup& textures) {
    Prune();
    for (auto it = recycled_.begin(); it != recycled_.end(); ++it) {
        // Views are matched by the address of their template, so reuse needs the same Template
        // object on each call; an equal copy would get fresh views.
        if (origin_[*it] == &t) {
            RecycledCellView* v = *it;
            recycled_.erase(it);
            v->node()->SetActive(true);
            return v;
        }
    }
    Node* n = t.Instantiate(scroll_->content, textures);
    RecycledCellView* v = ViewOf(n);
    if (v) {
        origin_[v] = &t;
        alive_[v] = v->AliveToken();
        ++created_;
    }
    return v;
}

RecycledCellView* RecycledScroller::GetCellView(const Node* prefab) {
    Prune();
    for (auto it = recycled_.begin(); it != recycled_.end(); ++it) {
        if (origin_[*it] == prefab) {
            RecycledCellView* v = *it;
            recycled_.erase(it);
            v->node()->SetActive(true);
            return v;
        }
    }
    Node* n = CloneNode(prefab, scroll_->content);
    // The clone may come from a prefab that is kept inactive.
    if (n) n->SetActive(true);
    RecycledCellView* v = ViewOf(n);
    if (v) {
        origin_[v] = prefab;
        alive_[v] = v->AliveToken();
        ++created_;
    }
    return v;
}

void RecycledScroller::UpdateVisible(bool force) {
    // The delegate and the callbacks run inside this method; the flag keeps a nested call from
    // changing active_ in the middle of the loops.
    if (!scroll_ || !Delegate || inUpdate_) return;
    float pos = ScrollPosition();
    float viewLen = ScrollRectSize();
    bool lost = Prune();
    if (!force && !lost && pos == lastPos_ && viewLen == lastViewLen_) return;
    lastPos_ = pos;
    lastViewLen_ = viewLen;
    // Recorded while the view size is known. After a resize LateUpdate needs the old values, which
    // could no longer be worked out.
    lastNorm_ = NormalizedScrollPosition();
    NotePlace(pos);
    inUpdate_ = true;
    int n = NumberOfCells();
    int first = 0, last = -1;
    if (n > 0) {
        float lo = pos - lookAhead, hi = pos + ScrollRectSize() + lookAhead;
        // First cell whose end passes lo; last cell whose start is before hi.
        auto itFirst = std::lower_bound(starts_.begin(), starts_.end(), lo, [&](const float& s, float v) {
            // The comparison receives a value from starts_, so its index, needed for the size, is
            // recovered from its address.
            std::size_t i = static_cast<std::size_t>(&s - starts_.data());
            // With starts 5, 65 and 125, sizes of 50 and lo 55, the first cell ends exactly at lo
            // and is skipped, so first is 1.
            return s + sizes_[i] <= v;
        });
        first = static_cast<int>(itFirst - starts_.begin());
        auto itLast = std::lower_bound(starts_.begin(), starts_.end(), hi);
        // The search finds the first start at or after hi, so the cell before it is the last to
        // show: hi 125 leaves out the cell starting at 125.
        last = static_cast<int>(itLast - starts_.begin()) - 1;
        first = std::clamp(first, 0, n - 1);
        last = std::clamp(last, -1, n - 1);
    }
    std::vector<RecycledCellView*> keep;
    for (auto* v : active_) {
        // A forced pass recycles all views, so the delegate fills them again, usually with views
        // from the pool.
        if (v->dataIndex >= first && v->dataIndex <= last && !force) keep.push_back(v);
        else Recycle(v);
    }
    active_ = keep;
    for (int i = first; i <= last; ++i) {
        if (GetCellViewAtDataIndex(i)) continue;
        RecycledCellView* v = Delegate->GetCellView(*this, i, static_cast<int>(active_.size()));
        if (!v) continue;
        // A view that a delegate took from the pool but that is still listed as active elsewhere.
        std::erase(recycled_, v);
        v->dataIndex = i;
        v->cellIndex = i;
        v->active = true;
        Place(v, i);
        active_.push_back(v);
    }
    // Scrolling back appends earlier cells at the end; sorting restores data order.
    std::sort(active_.begin(), active_.end(), [](auto* a, auto* b) { return a->dataIndex < b->dataIndex; });
    first_ = first;
    last_ = last;
    // Cleared before the callback, so a reload made there can build its cells.
    inUpdate_ = false;
    if (scrollerScrolled) scrollerScrolled(*this, scroll_->normalizedPosition(), pos);
}

void RecycledScroller::LateUpdate(float) {
    // A new view size (rotation, window resize, first layout) may change the cell sizes the data
    // source gives: reload where the list was.
    Vec2 vs = scroll_ ? scroll_->viewBounds().size() : Vec2{};
    // Small differences are ignored. During a jump or a drag the reload waits: reloadViewSize_
    // keeps its old value, so the test succeeds again in a later frame.
    if (Delegate && reloadViewSize_.x >= 0 && (std::fabs(vs.x - reloadViewSize_.x) > 0.5f || std::fabs(vs.y - reloadViewSize_.y) > 0.5f) &&
        !tween_.IsPlaying() && !(scroll_ && scroll_->dragging())) {
        // Across the list the size changed: a grid may hold more or fewer items a row now, so the
        // item at the view's start stays there (the same pictures stay in sight).
        const bool across = vertical() ? std::fabs(vs.x - reloadViewSize_.x) > 0.5f : std::fabs(vs.y - reloadViewSize_.y) > 0.5f;
        // Copied first, because ReloadData overwrites these members through NotePlace.
        const int item = lastItem_;
        const float within = lastWithin_, pos = lastPos_;
        ReloadData(lastNorm_);
        const int n = NumberOfCells();
        if (across && n > 0 && item >= 0 && pos > 0) {
            // Item 12 is in cell 4 with 3 items a row, but in cell 3 with 4 a row, so the delegate
            // is asked again.
            const int i = std::clamp(Delegate->CellOfItem(*this, item), 0, n - 1);
            const float at = starts_[static_cast<std::size_t>(i)] + within * sizes_[static_cast<std::size_t>(i)];
            SetScrollPosition(std::clamp(at, 0.f, ScrollSize()));
            UpdateVisible(true);
            // The same item is the anchor of the next resize too, until the list is scrolled.
            lastItem_ = item;
            lastWithin_ = within;
        }
        return;
    }
    UpdateVisible(false);
}

void RecycledScroller::NotePlace(float pos) {
    const std::size_t n = sizes_.size();
    // Cleared first, so an early return leaves no item and the next resize just keeps the
    // normalized position.
    lastItem_ = -1;
    if (n == 0 || starts_.size() != n || !Delegate) return;
    auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    // The last cell starting at or before pos. With starts 5, 65 and 125 and sizes of 50, pos 95
    // gives cell 1 and 0.6 within it; in a gap between cells the share stops at 1.
    std::size_t i = it == starts_.begin() ? 0 : static_cast<std::size_t>(it - starts_.begin()) - 1;
    lastWithin_ = sizes_[i] > 0 ? std::clamp((pos - starts_[i]) / sizes_[i], 0.f, 1.f) : 0.f;
    lastItem_ = Delegate->FirstItemOfCell(*this, static_cast<int>(i));
}

void RecycledScroller::JumpToDataIndex(int i, float scrollerOffset, float cellOffset, bool useSpacing, Ease ease,
                                       float duration, std::function<void()> done) {
    // A bad index moves nothing but still calls done, so a caller waiting for it goes on.
    if (i < 0 || i >= NumberOfCells()) {
        if (done) done();
        return;
    }
    float cellLen = sizes_[i] + (useSpacing && cellOffset > 0 ? spacing : 0);
    // Puts a point of the cell on a point of the view. Offsets 0.5 and 0.5 centre it: start 300,
    // cell 50 and view 200 give 300 - 100 + 25 = 225.
    float target = starts_[i] - scrollerOffset * ScrollRectSize() + cellOffset * cellLen;
    target = std::clamp(target, 0.f, ScrollSize());
    // A jump that is replaced ends without its done callback.
    tween_.Kill();
    scroll_->StopMovement();
    if (duration <= 0) {
        SetScrollPosition(target);
        UpdateVisible(false);
        if (done) done();
        return;
    }
    tween_ = Tweens::Value(ScrollPosition(), target, duration, [this](float v) { SetScrollPosition(v); }, this)
                 .SetEase(ease)
                 .OnComplete([this, done] {
                     // Brings the cells up to date first, so done finds the target's view in
                     // place.
                     UpdateVisible(false);
                     if (done) done();
                 });
}

// The tween's callbacks hold this, so it must not outlive the scroller.
void RecycledScroller::OnDestroy() { tween_.Kill(); }

void RecycledScroller::Fields(FieldMap& f) {
    f.Enum("orientation", orientation);
    f.Float("spacing", spacing);
    f.Float("paddingStart", paddingStart);
    f.Float("paddingEnd", paddingEnd);
    f.Float("lookAhead", lookAhead);
}

}  // namespace Quorvel::Engine
