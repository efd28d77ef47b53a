/*
 * Runs the strip of colour cells and removes a colour from it once it is complete. The data
 * vector, in strip order, is the source for both drawing and selection: the scroller asks the
 * control for a count, a width and a view per entry, and views hold only a copy. A tap travels
 * from the view's delegate to the control, which moves the selection and posts "SketchSelect".
 * Removal takes two calls: RemoveSketchCell plays the animation and reports back, then DeleteCell
 * drops the entry. After a mouse press the dropped entry stays in data as an empty gap at leaving_
 * until CloseGap erases it, so indices into data and indices of the remaining colours can differ
 * by one.
 */
#include "paint/screen/ui/SketchCellControl.h"

#include <algorithm>
#include <cmath>

#include "engine/Idle.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"
#include "paint/model/PaintMarkData.h"
#include "paint/model/PaintProgress.h"

namespace Quorvel::GamePlay {

using Engine::Color;
using Engine::Node;
namespace Tweens = Engine::Tweens;

// ---------------------------------------------------------------- data

void SketchCellData::Init(std::int32_t _sketchId, Color _color, float _progress) {
    sketchId = _sketchId;
    color = _color;
    progress = _progress;
}

// ---------------------------------------------------------------- view

float SketchCellView::Luminance(const Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Shifts the colour away from itself so the ring stands out on the cell: light colours are halved,
// the rest doubled. Each channel is capped on its own, so 0.6 doubled stops at 1 instead of 1.2,
// while pure black stays black.
Color SketchCellView::RingColor(const Color& c) {
    float k = Luminance(c) > LightLuminance ? 0.5f : 2.f;
    return {std::min(1.f, c.r * k), std::min(1.f, c.g * k), std::min(1.f, c.b * k), 1};
}

// Uses the same threshold as the ring, so digits, check mark and ring change over at the same
// brightness.
Color SketchCellView::NumberColor(const Color& c) {
    return Luminance(c) > LightLuminance ? Color::Black() : Color::White();
}

void SketchCellView::Start() {
    // The handler reads sketchId at the moment of the click, so a view reused for another colour
    // needs no new listener.
    if (button) button->onClick.AddListener([this] { OnButton(); });
}

void SketchCellView::OnButton() {
    // A tap passes false for isJump: the tapped cell is already on screen, so the strip need not
    // scroll.
    if (sketchCellBtnDelegate) sketchCellBtnDelegate(sketchId, false);
}

// Brings a view completely in line with its entry, whatever it showed before. Don't call it on a
// view whose removal is playing: it hides the check mark, shows the number again and undoes the
// shrinking.
void SketchCellView::SetData(const SketchCellData& cellData) {
    data = cellData;
    sketchId = cellData.sketchId;
    Color c = cellData.color;
    c.a = 1;
    if (progressBar) progressBar->color = RingColor(c);
    if (numText) {
        numText->color = NumberColor(c);
        numText->SetText(std::to_string(cellData.sketchId));
    }
    if (sketchImage) sketchImage->color = c;
    if (checkObj) {
        checkObj->SetActive(false);
        if (auto* g = checkObj->GetComponent<Engine::Graphic>()) g->color = NumberColor(c);
    }
    if (progressBar) progressBar->fillAmount = cellData.progress;
    RefreshCellView();
}

// Besides marking the selection, setting the scale and the number's visibility here restores a
// reused view that a removal left at scale 0 with its number hidden.
void SketchCellView::RefreshCellView() {
    Node* c = container ? container : node();
    c->SetLocalScale(data.isSelected ? SelectedScale : 1.f);
    if (backgroundObj) backgroundObj->SetActive(data.isSelected);
    if (progressBar) progressBar->fillAmount = data.progress;
    if (numText) numText->node()->SetActive(true);
}

// Built from the instance id, so cancelling one cell's removal leaves another cell's running.
std::string SketchCellView::DeleteTweenId() const { return std::to_string(GetInstanceID()) + "_sketch_delete"; }

bool SketchCellView::IsDeleting() const { return deleteTween_.IsPlaying(); }

// Plays the completion in two stages of 0.2 s, the ring and then the shrinking, about 0.4 s in
// all. The callback gets true when both have run, or false from RecyleCell if the view is recycled
// first.
void SketchCellView::SetDelete(std::function<void(bool)> onComplete) {
    if (button) button->interactable = false;
    if (progressBar) progressBar->fillAmount = 1;
    if (checkObj) checkObj->SetActive(true);
    if (numText) numText->node()->SetActive(false);
    Node* c = container ? container : node();
    Engine::Shape* ring = progressBar;
    // The callback is held jointly by the tween and pendingDelete_, so either ending can report
    // it, and the tween can still do so after the view itself is gone.
    auto done = std::make_shared<std::function<void(bool)>>(std::move(onComplete));
    pendingDelete_ = done;
    deleteTween_ = Tweens::Sequence({
                                        [ring, c] {
                                            // Without a ring, a delay of equal length keeps the
                                            // check mark visible just as long before the cell
                                            // shrinks.
                                            return ring ? Tweens::Fill(ring, 1.f, 0.2f)
                                                        : Tweens::Delay(0.2f, {}, c);
                                        },
                                        [c] { return Tweens::Scale(c, 0.f, 0.2f).SetEase(Engine::Ease::InQuad); },
                                    })
                       .SetId(DeleteTweenId())
                       .OnComplete([self = Engine::Ref<SketchCellView>(this), done] {
                           if (auto* v = self.get()) {
                               if (v->button) v->button->interactable = true;
                               v->pendingDelete_.reset();
                           }
                           // Has to come after pendingDelete_ is cleared. The callback may lead to
                           // DeleteCell, whose reload can recycle this very view, and RecyleCell
                           // would then report the same removal again with false.
                           if (*done) (*done)(true);
                       });
}

// Returns the view to a reusable state. Clearing the tween handle makes IsDeleting false, and
// moving the callback out before calling it means a second recycle has nothing left to report.
void SketchCellView::RecyleCell() {
    Tweens::Cancel(DeleteTweenId());
    deleteTween_ = {};
    if (button) button->interactable = true;
    // A removal cut short still has to report its end, or the screen would wait for it forever.
    if (auto done = std::move(pendingDelete_); done && *done) (*done)(false);
}

void SketchCellView::Fields(Engine::FieldMap& f) {
    Engine::RecycledCellView::Fields(f);
    f.Ref("button", button);
    f.Ref("container", container);
    f.Ref("backgroundObj", backgroundObj);
    f.Ref("progressBar", progressBar);
    f.Ref("sketchImage", sketchImage);
    f.Ref("numText", numText);
    f.Ref("checkObj", checkObj);
}

// ---------------------------------------------------------------- control

float SketchCellControl::CellWidth() { return Utility::RuntimeDef::SketchCellWidth; }

void SketchCellControl::Awake() {
    if (!hScroller) hScroller = GetComponent<Engine::RecycledScroller>();
    // Already here, not only at start: the screen may fill the strip before its first frame.
    Start();
}

// Runs from Awake as well as on its own; it only assigns, so the second run changes nothing.
void SketchCellControl::Start() {
    if (!hScroller) return;
    hScroller->Delegate = this;
    hScroller->cellViewWillRecycle = [this](Engine::RecycledCellView* v) { RecycleCellView(v); };
}

void SketchCellControl::OnDestroy() {
    // Detaches only while this control is still the delegate, so one that has taken over the
    // scroller keeps its hooks.
    if (hScroller && hScroller->Delegate == this) {
        hScroller->Delegate = nullptr;
        hScroller->cellViewWillRecycle = nullptr;
    }
}

// Counts the gap too, which is what keeps the cells behind it in place.
int SketchCellControl::GetNumberOfCells(Engine::RecycledScroller&) { return static_cast<int>(data.size()); }

float SketchCellControl::GetCellViewSize(Engine::RecycledScroller&, int) { return CellWidth(); }

Engine::RecycledCellView* SketchCellControl::GetCellView(Engine::RecycledScroller& scroller, int dataIndex, int) {
    if (!cellViewPrefab || dataIndex < 0 || dataIndex >= static_cast<int>(data.size())) return nullptr;
    auto* view = dynamic_cast<SketchCellView*>(scroller.GetCellView(*cellViewPrefab, textures));
    if (!view) {
        Engine::LogError("[SketchCellControl] the cell template carries no SketchCellView");
        return nullptr;
    }
    Node* n = view->node();
    n->SetLocalScale(1);
    n->depth = 0;
    view->sketchCellBtnDelegate = [this](std::int32_t value, bool isJump) { OnSketchCellDelegate(value, isJump); };
    n->SetName(std::to_string(data[static_cast<std::size_t>(dataIndex)].sketchId));
    view->SetData(data[static_cast<std::size_t>(dataIndex)]);
    // SetData has just restored the normal scale, so the gap's cell must be shrunk again, or a
    // finished colour would reappear when it scrolls back into view.
    if (dataIndex == leaving_) (view->container ? view->container : n)->SetLocalScale(0);
    return view;
}

// Rebuilds the strip from the saved progress. A colour with 3 of its 4 zones filled starts at
// 0.75; one without zones starts at 0, and an id missing from the mark data gives a white cell at
// 0. The reload comes after the vector is complete because the scroller reads its count and cells
// from it.
void SketchCellControl::Init(const std::vector<std::int32_t>& sketchList, const PaintMarkData& paintMarkData,
                             const PaintProgress& paintProgress) {
    data.clear();
    curIndex = -1;
    inAnim = false;
    leaving_ = -1;
    for (std::int32_t id : sketchList) {
        SketchCellData d;
        float progress = 0;
        Color color = Color::White();
        if (const PaintSketch* s = paintMarkData.GetSketchOfIndex(id)) {
            if (!s->zones.empty()) {
                std::size_t n = 0;
                for (std::int32_t z : s->zones)
                    if (paintProgress.HasFilled(z)) ++n;
                progress = static_cast<float>(n) / static_cast<float>(s->zones.size());
            }
            color = Color::Rgb(std::clamp(s->r, 0, 255), std::clamp(s->g, 0, 255), std::clamp(s->b, 0, 255));
        }
        d.Init(id, color, progress);
        data.push_back(d);
    }
    if (hScroller) hScroller->ReloadData(0);
    SetDefaultSelected(0);
}

void SketchCellControl::SetDefaultSelected(int index) {
    // The index counts remaining colours only. With 5 entries and a gap, 0 to 3 are valid and 4
    // falls back to the first colour.
    const int colours = static_cast<int>(data.size()) - (leaving_ >= 0 ? 1 : 0);
    Select(DataIndex(index >= 0 && index < colours ? index : 0));
}

// Takes an index into data, gap included. Anything out of range becomes 0, and the gap itself
// gives way to the first remaining colour. With no entries curIndex ends at 0, hence the range
// check before the flag is set. Nothing is posted here, so a selection made by code sends no
// "SketchSelect".
void SketchCellControl::Select(int dataIndex) {
    const int n = static_cast<int>(data.size());
    if (curIndex >= 0 && curIndex < n) data[static_cast<std::size_t>(curIndex)].SetSelectedFlag(false);
    curIndex = dataIndex >= 0 && dataIndex < n ? dataIndex : 0;
    if (curIndex == leaving_) curIndex = DataIndex(0);
    if (curIndex < n) data[static_cast<std::size_t>(curIndex)].SetSelectedFlag(true);
    RefreshVisible();
}

void SketchCellControl::RefreshVisible() {
    if (!hScroller) return;
    for (auto* v : hScroller->activeCellViews()) {
        auto* view = dynamic_cast<SketchCellView*>(v);
        if (!view || view->dataIndex < 0 || view->dataIndex >= static_cast<int>(data.size())) continue;
        // Refreshing these would bring a vanishing or vanished cell back to full size.
        if (view->IsDeleting() || view->dataIndex == leaving_) continue;
        view->SetData(data[static_cast<std::size_t>(view->dataIndex)]);
    }
}

int SketchCellControl::IndexOfSketch(std::int32_t sketchId) const {
    for (int i = static_cast<int>(data.size()) - 1; i >= 0; --i)
        if (i != leaving_ && data[static_cast<std::size_t>(i)].sketchId == sketchId) return i;
    return -1;
}

void SketchCellControl::OnSketchCellDelegate(std::int32_t value, bool isJump) {
    // Taps are ignored from the start of a removal until DeleteCell or Init clears inAnim, so the
    // selection can't change under the indices being handled.
    if (inAnim) return;
    const int n = static_cast<int>(data.size());
    if (curIndex >= 0 && curIndex < n && data[static_cast<std::size_t>(curIndex)].sketchId == value) return;
    int index = IndexOfSketch(value);
    // A colour the strip does not show (already complete) selects nothing.
    if (index < 0) return;
    Select(index);
    if (isJump && hScroller) {
        // Aims two cells past the chosen one so that its followers show as well: in a strip of 10,
        // index 3 scrolls to 5, and index 8 stops at 9.
        int target = std::min(index + 2, n - 1);
        hScroller->JumpToDataIndex(target, 1, 1, true, hScrollerTweenType, hScrollerTweenTime);
    }
    if (auto* bus = Module::MessageModule::Instance())
        bus->PostMessage("SketchSelect", this, Module::OneEventArgs(value));
}

// The index counts remaining colours, and a negative one is dropped before it is converted. A cell
// that is scrolled out only has its entry updated; its view picks up the value when it is next
// requested.
void SketchCellControl::UpdateProgress(int index, float progress) {
    if (index < 0) return;
    index = DataIndex(index);
    if (index >= static_cast<int>(data.size())) return;
    data[static_cast<std::size_t>(index)].progress = progress;
    if (auto* v = ViewAt(index); v && !v->IsDeleting()) v->SetData(data[static_cast<std::size_t>(index)]);
}

void SketchCellControl::Shake(int index) {
    SketchCellView* view = index >= 0 ? ViewAt(DataIndex(index)) : nullptr;
    if (!view || view->IsDeleting()) return;
    Engine::Node* n = view->container ? view->container : view->node();
    if (Engine::Tweens::IsTweening(ShakeTweenId)) return;  // one shake at a time, from rest
    const Engine::Vec3 base = n->localPosition();
    // Three swings that die away, back to where it was.
    Engine::Tweens::Value(0, 1, 0.36f, [n, base](float t) {
        // Over t from 0 to 1 the sine makes three full periods while the factor 1 - t fades it.
        // The first peak, at t = 1/12, is 18 * 11/12 = 16.5 units, and at t = 1 the offset is 0,
        // so the cell ends at its base position.
        const float x = std::sin(t * 3.14159265f * 6) * (1 - t) * 18;
        n->SetLocalPosition({base.x + x, base.y, base.z});
    }, n).SetId(ShakeTweenId).SetEase(Engine::Ease::Linear);
}

SketchCellView* SketchCellControl::ViewAt(int dataIndex) const {
    if (!hScroller) return nullptr;
    return dynamic_cast<SketchCellView*>(hScroller->GetCellViewAtDataIndex(dataIndex));
}

void SketchCellControl::RemoveSketchCell(int index, std::function<void(bool)> onComplete) {
    // Another colour done while a gap waits: that gap closes first, so indices match again.
    CloseGap();
    SketchCellView* view = ViewAt(index);
    // Without a view there is nothing to animate, so the callback gets false at once and inAnim
    // stays untouched.
    if (!view) {
        if (onComplete) onComplete(false);
        return;
    }
    // The end of the animation does not clear this. The caller has to follow with DeleteCell, with
    // both indices in range, even when the callback reports false; until then taps are ignored.
    inAnim = true;
    view->SetDelete(std::move(onComplete));
}

// Here pre is the finished entry's index before removal, and cur is the index to select once it is
// gone. With pre = 2 and cur = 2 the selection goes to the colour that stood at 3.
void SketchCellControl::DeleteCell(int pre, int cur) {
    CloseGap();
    const int n = static_cast<int>(data.size());
    if (pre < 0 || cur < 0 || pre >= n || cur >= n) return;
    // With a mouse the pointer usually still rests on the strip, and closing up at once would
    // slide a different colour under the next click.
    if (Engine::EventSystem::Get().LastPressWasMouse()) {
        // The shrunk cell keeps its place for now; the selection moves as it would.
        leaving_ = pre;
        leavingSince_ = Engine::Time::unscaledTime();
        for (auto& d : data) d.SetSelectedFlag(false);
        curIndex = -1;
        // Depends on leaving_ being set already: DataIndex then allows for the gap, and cur
        // reaches the same colour as in the branch that erases at once.
        Select(DataIndex(cur));
        inAnim = false;
        return;
    }
    data.erase(data.begin() + pre);
    curIndex = cur;
    for (std::size_t i = 0; i < data.size(); ++i) data[i].SetSelectedFlag(static_cast<int>(i) == curIndex);
    if (hScroller) {
        // Read before the reload, which starts again at 0, and put back afterwards, limited to the
        // range of the now shorter strip.
        float pos = hScroller->ScrollPosition();
        hScroller->ReloadData(0);
        hScroller->SetScrollPosition(std::min(pos, hScroller->ScrollSize()));
    }
    inAnim = false;
}

void SketchCellControl::CloseGap() {
    if (leaving_ < 0) return;
    const int gone = leaving_;
    // Cleared before the reload, or GetCellView would shrink the cell that moves into the freed
    // index.
    leaving_ = -1;
    if (gone >= static_cast<int>(data.size())) return;
    data.erase(data.begin() + gone);
    // Entries behind the gap move down by one: with the gap at 2, a selection at 4 becomes 3 and
    // one at 1 stays.
    if (curIndex > gone) --curIndex;
    curIndex = std::clamp(curIndex, 0, std::max(0, static_cast<int>(data.size()) - 1));
    for (std::size_t i = 0; i < data.size(); ++i) data[i].SetSelectedFlag(static_cast<int>(i) == curIndex);
    if (hScroller) {
        float pos = hScroller->ScrollPosition();
        hScroller->ReloadData(0);
        hScroller->SetScrollPosition(std::min(pos, hScroller->ScrollSize()));
    }
}

bool SketchCellControl::MouseOverStrip() const {
    const auto& es = Engine::EventSystem::Get();
    if (!es.MouseInWindow()) return false;
    Engine::Vec2 c[4];
    node()->GetWorldCorners(c);
    const Engine::Vec2 m = es.MousePosition();
    // Corners 0 and 2 lie diagonally opposite; taking min and max makes the test independent of
    // which one is lower or further left.
    return m.x >= std::min(c[0].x, c[2].x) && m.x <= std::max(c[0].x, c[2].x) && m.y >= std::min(c[0].y, c[2].y) &&
           m.y <= std::max(c[0].y, c[2].y);
}

// Closes the gap once the last press is MouseHoldSeconds old and the pointer is off the strip, or
// after MouseHoldMaxSeconds even if the pointer never leaves.
void SketchCellControl::Update(float) {
    if (leaving_ < 0) return;
    const double now = Engine::Time::unscaledTime();
    const auto& es = Engine::EventSystem::Get();
    const bool atMost = now - leavingSince_ >= MouseHoldMaxSeconds;
    const bool settled = now - es.LastPressTime() >= MouseHoldSeconds && !MouseOverStrip();
    if (atMost || settled) {
        CloseGap();
        return;
    }
    // The window loop sleeps while nothing moves: come back when the gap may close.
    const double byClick = es.LastPressTime() + MouseHoldSeconds - now;
    const double byLimit = leavingSince_ + MouseHoldMaxSeconds - now;
    // Sleeps until the nearer deadline still ahead. With 0.3 s left by click and 2 s by limit it
    // wakes in 0.3 s; once the click delay has passed, only the limit counts. The floor of 0.02 s
    // rules out a zero or negative wait.
    Engine::Idle::WakeIn(std::max(0.02, std::min(byLimit, byClick > 0 ? byClick : byLimit)));
}

void SketchCellControl::RecycleCellView(Engine::RecycledCellView* view) {
    auto* v = dynamic_cast<SketchCellView*>(view);
    if (!v) return;
    // Comes first so that a removal in progress is stopped and reported before the view is parked
    // far outside the strip.
    v->RecyleCell();
    Engine::Vec3 p = v->node()->localPosition();
    v->node()->SetLocalPosition({p.x + 10000, p.y + 10000, p.z});
}

bool SketchCellControl::IsFullyInView(int index) {
    if (!hScroller || !ViewAt(index)) return false;
    float start = hScroller->GetScrollPositionForDataIndex(index);
    float end = hScroller->GetScrollPositionForDataIndex(index, true);
    float pos = hScroller->ScrollPosition();
    // Half a unit of tolerance keeps rounding in the scroll position from making a fully visible
    // cell count as cut off.
    const float eps = 0.5f;
    return start >= pos - eps && end <= pos + hScroller->ScrollRectSize() + eps;
}

void SketchCellControl::CheckNeighborInScreen(bool isLeft) {
    const int n = static_cast<int>(data.size());
    if (n == 0) return;
    int target = isLeft ? curIndex - 1 : curIndex + 1;
    // Steps over the gap: with the gap at 3 and the selection at 2, the right neighbour is 4. If
    // that leaves the strip, the selected cell itself is brought into view.
    if (target == leaving_) target += isLeft ? -1 : 1;
    if (target < 0 || target >= n) target = std::clamp(curIndex, 0, n - 1);
    CheckMoveToTarget(target, isLeft);
}

void SketchCellControl::CheckMoveToTarget(int index, bool isLeft, bool immediate) {
    if (!hScroller || index < 0 || index >= static_cast<int>(data.size())) return;
    if (IsFullyInView(index)) return;
    // Aligns the cell with the side it comes from, so the strip moves no further than needed to
    // show it whole.
    float edge = isLeft ? 0.f : 1.f;
    hScroller->JumpToDataIndex(index, edge, edge, false, Engine::Ease::Linear, immediate ? 0.f : hScrollerTweenTime);
}

void SketchCellControl::Fields(Engine::FieldMap& f) {
    f.Ref("hScroller", hScroller);
    f.Float("hScrollerTweenTime", hScrollerTweenTime);
    f.Enum("hScrollerTweenType", hScrollerTweenType);
    auto& j = f.json();
    if (f.reading()) {
        // The template is stored inline as a JSON object. If the key is missing or holds something
        // else, the current template stays.
        if (auto it = j.find("cellViewPrefab"); it != j.end() && it->is_object())
            cellViewPrefab = std::make_shared<Engine::Template>(*it, "SketchCell");
    } else if (cellViewPrefab) {
        j["cellViewPrefab"] = cellViewPrefab->json();
    }
}

}  // namespace Quorvel::GamePlay
