/*
 * Owns the scene tree and drives the life of its nodes and components. Parents own children and
 * nodes own components through unique_ptr, and the root list in Scene owns the top level. Activity
 * changes run Awake, OnEnable and OnDisable at once, while Start, Update and LateUpdate come from
 * the frame passes, which walk a list collected beforehand. Destroy only sets flags and queues;
 * ProcessDestroyQueue later runs the closing callbacks and frees memory, so raw pointers stay
 * usable until then. Geometry is not cached: sizes and matrices are worked out from the layout
 * fields up the parent chain on each call.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/LayoutDirection.h"
#include "engine/Log.h"

namespace Quorvel::Engine {
namespace {
// Raw pointers are enough here, because a queued node stays owned by its parent or the root list
// until ProcessDestroyQueue takes it out.
std::vector<Node*>& PendingNodes() {
    static std::vector<Node*> v;
    return v;
}
std::vector<Component*>& PendingComponents() {
    static std::vector<Component*> v;
    return v;
}
// Kept between frames so that UpdatePass can reuse the allocation.
std::vector<Component*>& Snapshot() {
    static std::vector<Component*> v;
    return v;
}

// Depth first: a node's own components come before those of its children, and siblings go in
// order. Stopping at an inactive node drops its whole subtree, so starting from the roots needs no
// activeInHierarchy check.
void Collect(Node* n, std::vector<Component*>& out) {
    if (!n->activeSelf() || n->IsDestroyed()) return;
    for (auto& c : n->components())
        if (c->enabled() && !c->IsDestroyed()) out.push_back(c.get());
    for (auto& ch : n->children()) Collect(ch.get(), out);
}
void CollectAll(std::vector<Component*>& out) {
    out.clear();
    for (auto& r : Scene::Roots()) Collect(r.get(), out);
}
}  // namespace

// ---------------------------------------------------------------- Component

Component::~Component() { Coroutines::StopAll(this); }

// On an inactive or not yet awoken component only the flag changes; PropagateActivation or Attach
// calls OnEnable later. enableCalled_ keeps OnEnable and OnDisable strictly paired, and is set
// before the callback so that a nested SetEnabled sees the new state.
void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!node_ || !awoken_ || IsDestroyed() || !node_->activeInHierarchy()) return;
    if (on && !enableCalled_) {
        enableCalled_ = true;
        OnEnable();
    } else if (!on && enableCalled_) {
        enableCalled_ = false;
        OnDisable();
    }
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && node_ && !IsDestroyed() && node_->activeInHierarchy();
}

// A component already marked for destruction gets id 0 and its coroutine is not started.
CoroutineId Component::StartCoroutine(Coroutine co) {
    if (IsDestroyed()) return 0;
    return Coroutines::Start(this, std::move(co));
}
void Component::StopCoroutine(CoroutineId id) { Coroutines::Stop(id); }
void Component::StopAllCoroutines() { Coroutines::StopAll(this); }

// ---------------------------------------------------------------- Node

Node::Node(std::string name) : name_(std::move(name)) {}
Node::~Node() {
    // Children first, then components (their destructors stop coroutines).
    children_.clear();
    components_.clear();
}

// Ownership goes straight to the parent or the root list, so the returned pointer is only
// borrowed. A new node goes last among its siblings.
Node* Node::Create(std::string name, Node* parent) {
    std::unique_ptr<Node> n(new Node(std::move(name)));
    Node* raw = n.get();
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(n));
    } else {
        Scene::MutableRoots().push_back(std::move(n));
    }
    return raw;
}

// The whole subtree is flagged at once, so lookups that test IsDestroyed skip it before anything
// is freed.
void Node::MarkDestroyed() {
    destroyRequested_ = true;
    for (auto& c : components_) c->destroyRequested_ = true;
    for (auto& ch : children_) ch->MarkDestroyed();
}

// Null and repeated calls do nothing. If a child is destroyed and then its parent, both are
// queued, and ProcessDestroyQueue leaves the child to go with the parent.
void Node::Destroy(Node* node) {
    if (!node || node->IsDestroyed()) return;
    node->MarkDestroyed();
    PendingNodes().push_back(node);
}

void Node::Destroy(Component* c) {
    if (!c || c->IsDestroyed()) return;
    c->destroyRequested_ = true;
    PendingComponents().push_back(c);
}

bool Node::activeInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->activeSelf_) return false;
    return true;
}

// Runs only when the effective state of this node has flipped. Awake runs once in a component's
// life, even if the component is disabled; OnEnable needs it enabled as well. The loops go by
// index because a callback may add components or children and so reallocate the vectors.
void Node::PropagateActivation(bool nowActive) {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->IsDestroyed()) continue;
        if (nowActive) {
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
            // Awake may have switched this node or an ancestor off, so activity is asked again
            // before OnEnable.
            if (c->enabled_ && !c->enableCalled_ && activeInHierarchy()) {
                c->enableCalled_ = true;
                c->OnEnable();
            }
        } else if (c->enableCalled_) {
            c->enableCalled_ = false;
            c->OnDisable();
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Node* ch = children_[i].get();
        // A child that is off by its own flag was inactive before and stays so, hence its subtree
        // gets no callbacks.
        if (ch->activeSelf_ && !ch->IsDestroyed()) ch->PropagateActivation(nowActive);
    }
}

// Under an inactive parent the flag changes but the effective state does not, so no callback runs
// until the parent is switched on.
void Node::SetActive(bool on) {
    if (activeSelf_ == on) return;
    bool was = activeInHierarchy();
    activeSelf_ = on;
    bool now = activeInHierarchy();
    if (was != now && !IsDestroyed()) PropagateActivation(now);
}

// The flag goes on the root because DestroyAllButSurvivors looks at roots only; everything under
// that root survives with it.
void Node::DontDestroyOnLoad() {
    Node* r = root();
    r->dontDestroy_ = true;
}

Node* Node::root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

// Strict: a node is not a child of itself, which is why SetParent tests that case separately.
bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = parent_; n; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

// The component is linked and stored before Awake, so Awake can use node() and find its siblings.
// On an active node Awake and OnEnable run before AddComponent returns, so fields the caller sets
// afterwards are not yet visible to them. On an inactive node both wait for the first activation.
void Node::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->node_ = this;
    components_.push_back(std::move(c));
    if (!IsDestroyed() && activeInHierarchy()) {
        raw->awoken_ = true;
        raw->Awake();
        // Awake may destroy the component, disable it or switch the node off; each of these
        // cancels OnEnable.
        if (raw->enabled_ && !raw->enableCalled_ && !raw->IsDestroyed() && activeInHierarchy()) {
            raw->enableCalled_ = true;
            raw->OnEnable();
        }
    }
}

// Nodes marked for destruction still count until they are removed from the list.
int Node::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : Scene::Roots();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

// The index is the final position, clamped to the list. Moving A to 2 in A B C D first leaves B C
// D and then gives B C A D.
void Node::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : Scene::MutableRoots();
    int cur = GetSiblingIndex();
    if (cur < 0) return;
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (index == cur) return;
    auto self = std::move(list[cur]);
    list.erase(list.begin() + cur);
    list.insert(list.begin() + index, std::move(self));
}

void Node::SetAsLastSibling() {
    auto& list = parent_ ? parent_->children_ : Scene::Roots();
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

// The node goes last among its new siblings; naming its present parent changes nothing, not even
// the order. Without worldPositionStays the layout fields are kept and take effect against the new
// parent's rectangle.
void Node::SetParent(Node* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent == this || (newParent && newParent->IsChildOf(this))) {
        LogError("[Node] SetParent would make a cycle: " + name_);
        return;
    }
    // Both the old matrix and the old activity depend on the parent chain, so they must be read
    // before the node is relinked.
    Affine oldWorld = LocalToWorld();
    bool was = activeInHierarchy();
    auto& from = parent_ ? parent_->children_ : Scene::MutableRoots();
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    if (it == from.end()) return;
    std::unique_ptr<Node> self = std::move(*it);
    from.erase(it);
    parent_ = newParent;
    auto& to = parent_ ? parent_->children_ : Scene::MutableRoots();
    to.push_back(std::move(self));
    if (worldPositionStays) {
        Affine parentWorld = parent_ ? parent_->LocalToWorld() : Affine{};
        Affine local = parentWorld.Inverse() * oldWorld;
        // Moved between a mirrored layout and one that is not, the node keeps its place but takes
        // its new parent's direction (a mirror kept as scale and rotation would stand it on its head).
        if (local.a * local.d - local.b * local.c < 0) local = local * Affine::Scale(-1, 1);
        // Splits the matrix into rotation and two scales; any shear is lost. With a=0, b=2, c=-2,
        // d=0 this gives sx=2, det=4, sy=2 and a rotation of 90 degrees. A zero sx gives sy=0
        // rather than a division by zero.
        float sx = std::sqrt(local.a * local.a + local.b * local.b);
        float det = local.a * local.d - local.b * local.c;
        float sy = sx > 1e-9f ? det / sx : 0.f;
        localRotation = std::atan2(local.b, local.a) * 180.f / 3.14159265358979f;
        localScale.x = sx;
        localScale.y = sy;
        // Needs parent_ to be the new parent already, because the anchored position is worked out
        // from that parent's size and pivot.
        SetLocalPosition({local.tx, local.ty, depth});
    }
    bool now = activeInHierarchy();
    if (was != now && !IsDestroyed()) PropagateActivation(now);
}

namespace {

// One step of a path among `list`: the first live node named `part`; failing that, "Name[k]" is
// the k-th live node named "Name" (k from 0, in sibling order), the form Scene::PathOf gives to a
// later namesake.
Node* SelectByName(const std::vector<std::unique_ptr<Node>>& list, std::string_view part) {
    // The literal name is tried first, so a node really called "Item[1]" wins over the second
    // "Item".
    for (auto& n : list)
        if (n->name() == part && !n->IsDestroyed()) return n.get();
    // The shortest indexed form is "A[0]", four characters. The check below also refuses an empty
    // name before the bracket and empty brackets.
    if (part.size() < 4 || part.back() != ']') return nullptr;
    auto open = part.rfind('[');
    if (open == std::string_view::npos || open == 0 || open + 2 > part.size() - 1) return nullptr;
    std::size_t k = 0;
    for (char c : part.substr(open + 1, part.size() - open - 2)) {
        // The bound is tested before each multiplication, which keeps k far from overflow however
        // many digits follow.
        if (c < '0' || c > '9' || k > 100000) return nullptr;
        k = k * 10 + static_cast<std::size_t>(c - '0');
    }
    std::string_view base = part.substr(0, open);
    for (auto& n : list)
        if (n->name() == base && !n->IsDestroyed() && k-- == 0) return n.get();
    return nullptr;
}

// The step that names `n` among `list`: its name, with "[k]" when k earlier live siblings share it.
std::string Step(const std::vector<std::unique_ptr<Node>>& list, const Node* n) {
    std::size_t k = 0;
    for (auto& o : list) {
        if (o.get() == n) break;
        if (o->name() == n->name() && !o->IsDestroyed()) ++k;
    }
    return k == 0 ? n->name() : n->name() + "[" + std::to_string(k) + "]";
}

}  // namespace

// Empty steps are skipped, so "A//B" equals "A/B" and an empty path returns this node.
Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        cur = SelectByName(cur->children_, part);
    }
    return const_cast<Node*>(cur);
}

// Uses bare names, so namesakes give the same string; Scene::PathOf tells them apart.
std::string Node::Path() const {
    std::string p = name_;
    for (const Node* n = parent_; n; n = n->parent_) p = n->name_ + "/" + p;
    return p;
}

// ---- rectangle transform

Vec2 Node::parentSize() const { return parent_ ? parent_->size() : Vec2{0, 0}; }

// Each axis is the anchor span plus sizeDelta: in a parent 200 wide, anchors 0 to 1 and a
// sizeDelta of -20 give a width of 180. With pivot 0.5 the rectangle then starts at x = -90, as
// the pivot is the origin.
Rect Node::RectIn(Vec2 ps) const {
    Vec2 s = sizeDelta + (anchorMax - anchorMin).Scale(ps);
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

// parentSize asks the parent for its own rect, so this recurses to the root, whose parent size is
// zero and whose size is therefore its sizeDelta.
Rect Node::rect() const { return RectIn(parentSize()); }

Vec2 Node::AnchorReference(Vec2 ps, Vec2 pp) const {
    Vec2 parentMin = (-pp).Scale(ps);
    return parentMin + Vec2::Lerp(anchorMin, anchorMax, pivot).Scale(ps);
}

Vec3 Node::localPosition() const {
    Vec2 pp = parent_ ? parent_->pivot : Vec2{0.5f, 0.5f};
    Vec2 ref = AnchorReference(parentSize(), pp);
    return {ref + anchoredPosition, depth};
}

// Exact inverse of localPosition: it changes anchoredPosition and depth and leaves anchors, pivot
// and size alone.
void Node::SetLocalPosition(Vec3 p) {
    Vec2 pp = parent_ ? parent_->pivot : Vec2{0.5f, 0.5f};
    anchoredPosition = p.xy() - AnchorReference(parentSize(), pp);
    depth = p.z;
}

// Factors apply to a point from right to left: the inner mirror, then scale, rotation and
// translation. Scale and rotation thus turn about the pivot.
Affine Node::LocalToParentIn(Vec2 ps, Vec2 pp) const {
    Vec2 lp = AnchorReference(ps, pp) + anchoredPosition;
    Affine m = Affine::Translate(lp.x, lp.y);
    if (localRotation != 0) m = m * Affine::Rotate(localRotation);
    float sx = localScale.x * feedbackScale, sy = localScale.y * feedbackScale;
    if (sx != 1 || sy != 1) m = m * Affine::Scale(sx, sy);
    if (keepLeftToRight && parent_ && LayoutDirection::RightToLeft()) {
        // Mirror the inside back about the rectangle's centre line.
        float cx = RectIn(ps).center().x;
        // Maps x to 2*cx - x, which leaves the rectangle itself in place. With a width of 100 and
        // pivot 0, cx is 50 and x = 10 goes to 90.
        m = m * Affine{-1, 0, 0, 1, 2 * cx, 0};
    }
    return m;
}

Affine Node::LocalToParent() const {
    return LocalToParentIn(parentSize(), parent_ ? parent_->pivot : Vec2{0.5f, 0.5f});
}

// Each ancestor is multiplied on the left, so the node's own transform applies first and the
// root's last.
Affine Node::LocalToWorld() const {
    Affine m = LocalToParent();
    for (const Node* n = parent_; n; n = n->parent_) m = n->LocalToParent() * m;
    return m;
}

// A negative determinant means one axis is flipped; two flips, such as a mirrored canvas and a
// keepLeftToRight node inside it, cancel out. A negative scale on one axis counts as well.
bool Node::IsMirrored() const {
    Affine m = LocalToWorld();
    return m.a * m.d - m.b * m.c < 0;
}

// z is this node's own depth, not a sum over its ancestors.
Vec3 Node::position() const {
    Vec2 p = LocalToWorld().Apply({0, 0});
    return {p, depth};
}

void Node::SetPosition(Vec3 world) {
    Affine parentWorld = parent_ ? parent_->LocalToWorld() : Affine{};
    Vec2 local = parentWorld.Inverse().Apply(world.xy());
    SetLocalPosition({local, world.z});
}

// The order follows the local axes, so on a mirrored node out[0] lies at the right on screen.
void Node::GetWorldCorners(Vec2 out[4]) const {
    Rect r = rect();
    Affine m = LocalToWorld();
    out[0] = m.Apply({r.xMin(), r.yMin()});
    out[1] = m.Apply({r.xMin(), r.yMax()});
    out[2] = m.Apply({r.xMax(), r.yMax()});
    out[3] = m.Apply({r.xMax(), r.yMin()});
}

Vec2 Node::offsetMin() const { return anchoredPosition - sizeDelta.Scale(pivot); }
Vec2 Node::offsetMax() const { return anchoredPosition + sizeDelta.Scale(Vec2{1, 1} - pivot); }

// With size 100, pivot 0.5 and position 0 the left offset is -50. Setting it to -30 gives off =
// 20, size 80 and position 10, so the right offset stays at 10 + 40 = 50.
void Node::SetOffsetMin(Vec2 v) {
    Vec2 off = v - offsetMin();
    sizeDelta -= off;
    anchoredPosition += off.Scale(Vec2{1, 1} - pivot);
}

void Node::SetOffsetMax(Vec2 v) {
    Vec2 off = v - offsetMax();
    sizeDelta += off;
    anchoredPosition += off.Scale(pivot);
}

// Takes the anchor span off the wanted size: for 150 in a parent 200 wide with anchors 0.25 to
// 0.75, sizeDelta becomes 150 - 100 = 50. The pivot point stays where it is.
void Node::SetSizeWithCurrentAnchors(bool horizontal, float s) {
    Vec2 ps = parentSize();
    int i = horizontal ? 0 : 1;
    sizeDelta[i] = s - ps[i] * (anchorMax[i] - anchorMin[i]);
}

// ---------------------------------------------------------------- Scene

std::vector<std::unique_ptr<Node>>& Scene::MutableRoots() {
    static std::vector<std::unique_ptr<Node>> roots;
    return roots;
}
const std::vector<std::unique_ptr<Node>>& Scene::Roots() { return MutableRoots(); }

Node* Scene::FindRoot(std::string_view name) { return SelectByName(Roots(), name); }

// Only live earlier namesakes are counted, so the second "Item" under "List" is "List/Item[1]"
// until the first is destroyed, and "List/Item" after that. Null gives an empty path.
std::string Scene::PathOf(const Node* node) {
    if (!node) return {};
    std::string path;
    for (const Node* n = node; n; n = n->parent()) {
        std::string step = Step(n->parent() ? n->parent()->children() : Roots(), n);
        path = path.empty() ? step : step + "/" + path;
    }
    return path;
}

// The first step is looked up among the roots and the rest is left to Node::Find.
Node* Scene::FindByPath(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    auto slash = path.find('/');
    Node* r = FindRoot(path.substr(0, slash));
    if (!r || slash == std::string_view::npos) return r;
    return r->Find(path.substr(slash + 1));
}

// Components added during the pass are not in the list and wait for the next one. The raw pointers
// hold as long as the destroy queue is not processed inside the loop.
void Scene::UpdatePass(float dt) {
    auto& snap = Snapshot();
    CollectAll(snap);
    std::vector<Component*> local;
    local.swap(snap);  // re-entrancy: a nested pass (tests stepping inside Update) gets its own list
    for (Component* c : local) {
        if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
        if (!c->started_) {
            c->started_ = true;
            c->Start();
            // Start may have disabled or destroyed the component, which must then get no Update.
            if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
        }
        c->Update(dt);
    }
    // Hands the buffer back so that the next frame need not allocate it again.
    local.swap(snap);
}

// Starts components that joined after the update list was collected, so that LateUpdatePass, which
// skips unstarted ones, can include them. Their first Update comes with the next UpdatePass.
void Scene::StartPending() {
    std::vector<Component*> local;
    CollectAll(local);
    for (Component* c : local) {
        if (c->started_ || c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->Start();
    }
}

void Scene::LateUpdatePass(float dt) {
    std::vector<Component*> local;
    CollectAll(local);
    for (Component* c : local)
        if (c->started_ && !c->IsDestroyed() && c->isActiveAndEnabled()) c->LateUpdate(dt);
}

void Scene::ProcessDestroyQueue() {
    // OnDisable and OnDestroy may queue more objects. Those land in the emptied queues and are
    // handled in the next round; the cap stops callbacks that keep queueing from looping forever.
    for (int round = 0; round < 32; ++round) {
        auto comps = std::move(PendingComponents());
        PendingComponents().clear();
        auto nodes = std::move(PendingNodes());
        PendingNodes().clear();
        if (comps.empty() && nodes.empty()) return;

        // Components destroyed on their own (their node lives on).
        for (Component* c : comps) {
            Node* n = c->node_;
            if (!n || n->IsDestroyed()) continue;  // goes with its node
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
            // A component that never woke, because its node was never active, gets no OnDestroy.
            if (c->awoken_) c->OnDestroy();
            auto& list = n->components_;
            // Searched only after the callbacks, since they may have changed the list.
            auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
            if (it != list.end()) {
                // Taken out of the vector first, so the list is already consistent when the
                // destructor runs at the end of this block.
                auto dead = std::move(*it);
                list.erase(it);
            }
        }

        // Only the top of each destroyed subtree is detached; its subtree goes with it.
        std::vector<Node*> tops;
        for (Node* n : nodes)
            if (!n->parent_ || !n->parent_->IsDestroyed()) tops.push_back(n);
        for (Node* top : tops) {
            // Two full walks: every OnDisable in the subtree runs before the first OnDestroy, so
            // no OnDisable meets a neighbour that has already had its OnDestroy.
            struct Walk {
                static void Disable(Node* n) {
                    for (std::size_t i = 0; i < n->components_.size(); ++i) {
                        Component* c = n->components_[i].get();
                        if (c->enableCalled_) {
                            c->enableCalled_ = false;
                            c->OnDisable();
                        }
                    }
                    for (std::size_t i = 0; i < n->children_.size(); ++i) Disable(n->children_[i].get());
                }
                static void Destroyed(Node* n) {
                    for (std::size_t i = 0; i < n->components_.size(); ++i) {
                        Component* c = n->components_[i].get();
                        if (c->awoken_) {
                            c->awoken_ = false;
                            c->OnDestroy();
                        }
                    }
                    for (std::size_t i = 0; i < n->children_.size(); ++i) Destroyed(n->children_[i].get());
                }
            };
            Walk::Disable(top);
            Walk::Destroyed(top);
            auto& list = top->parent_ ? top->parent_->children_ : MutableRoots();
            auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == top; });
            if (it != list.end()) {
                auto dead = std::move(*it);
                list.erase(it);
                dead.reset();
            }
        }
    }
    LogWarning("[Scene] destroy queue still busy after 32 rounds");
}

// Destroy only marks, so the root list does not change while it is walked; removal happens in
// ProcessDestroyQueue.
void Scene::DestroyAllButSurvivors() {
    for (auto& r : Roots())
        if (!r->dontDestroy_) Node::Destroy(r.get());
    ProcessDestroyQueue();
}

void Scene::DestroyAll() {
    for (auto& r : Roots()) Node::Destroy(r.get());
    ProcessDestroyQueue();
}

namespace {
// Calls `fn` on every live component. A handler may end the scene at once (a relaunch outside the
// frame loop), so each component is reached through a weak reference taken beforehand.
template <class Fn>
void ForEachLive(Fn fn) {
    std::vector<Component*> local;
    CollectAll(local);
    std::vector<Ref<Component>> refs(local.begin(), local.end());
    for (auto& r : refs)
        if (Component* c = r.get(); c && !c->IsDestroyed()) fn(c);
}
}  // namespace

// Disabled components and those on inactive nodes are not collected, so they do not get the call.
void Scene::Broadcast(void (Component::*fn)()) {
    ForEachLive([fn](Component* c) { (c->*fn)(); });
}

void Scene::BroadcastPause(bool paused) {
    ForEachLive([paused](Component* c) { c->OnApplicationPause(paused); });
}

void Scene::BroadcastFocus(bool focused) {
    ForEachLive([focused](Component* c) { c->OnApplicationFocus(focused); });
}

namespace {
bool g_quitting = false;
}
bool Scene::ApplicationQuitting() { return g_quitting; }
void Scene::SetApplicationQuitting(bool q) { g_quitting = q; }

// Counts inactive nodes too, and nodes marked for destruction but not yet removed.
std::size_t Scene::NodeCount() {
    struct C {
        static std::size_t Count(const Node* n) {
            std::size_t k = 1;
            for (auto& ch : n->children()) k += Count(ch.get());
            return k;
        }
    };
    std::size_t k = 0;
    for (auto& r : Roots()) k += C::Count(r.get());
    return k;
}

}  // namespace Quorvel::Engine
