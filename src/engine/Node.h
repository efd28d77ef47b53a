#pragma once
// The scene graph: a tree of named nodes, each with a rectangle transform and a list of components.
//
//   Node* panel = Node::Create("Panel", canvas->node());
//   RectExtension-style layout: panel->anchorMin = {0, 0}; panel->anchorMax = {1, 1};
//   auto* img = panel->AddComponent<Image>();
//   Node* c = canvasNode->Find("Panel/Container");        // lookup by path
//   auto* list = Scene::FindObjectOfType<RecycledScroller>();
//   Node::Destroy(panel);                                  // at the end of the frame
//
// Coordinates are y-up. A node's rectangle is placed in its parent's rectangle by two anchors
// (normalised, (0,0) = parent's bottom-left), a pivot, an anchored position (pivot offset from the
// anchors' reference point) and a size delta (size minus the span between the anchors).
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace Quorvel::Engine {

class Node;
class FieldMap;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    Node* node() const { return node_; }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Life cycle, called by the engine on the main thread.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update(float /*dt*/) {}
    virtual void LateUpdate(float /*dt*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    // Fields read from (and written to) templates; see Template.h.
    virtual void Fields(FieldMap& /*f*/) {}
    // Registered type name (set by the template registry; "" for unregistered types).
    virtual std::string_view TypeName() const { return {}; }

    // Coroutines owned by this component: stopped when it is destroyed.
    CoroutineId StartCoroutine(Coroutine co);
    void StopCoroutine(CoroutineId id);
    void StopAllCoroutines();

    template <class T> T* GetComponent() const;

private:
    friend class Node;
    friend class Scene;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
};

class Node final : public Object {
public:
    // Creates a node under `parent` (a root node of the scene when parent is null).
    static Node* Create(std::string name, Node* parent = nullptr);
    // Marks the node, its subtree and their components for destruction at the end of the frame.
    static void Destroy(Node* node);
    static void Destroy(Component* component);
    ~Node() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    // Hierarchy.
    Node* parent() const { return parent_; }
    // Moves the node under another parent (null: a root). With worldPositionStays the node keeps
    // its place, rotation and scale on screen.
    void SetParent(Node* parent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    Node* GetChild(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // "A/B/C" relative to this node; nullptr when any step is missing. Inactive nodes are found.
    Node* Find(std::string_view path) const;
    // Path from the root, "Root/A/B".
    std::string Path() const;
    Node* root();
    bool IsChildOf(const Node* ancestor) const;

    // Activity.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);
    // Survives scene loads (only meaningful on root nodes; a child follows its root).
    void DontDestroyOnLoad();
    bool dontDestroyOnLoad() const { return dontDestroy_; }

    // Rectangle transform.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec3 localScale{1, 1, 1};
    float localRotation = 0;  // degrees, counter-clockwise
    float depth = 0;          // local z; draw order is the sibling order
    // Transient visual scale around the pivot (press feedback); multiplies localScale for drawing,
    // hit tests and world positions, but is not part of the layout that code sets.
    float feedbackScale = 1;
    // Under a right-to-left layout this node's rectangle still takes its mirrored place, but what is
    // inside it is laid out left to right (content that must keep its order on screen). On a root
    // canvas: the canvas is not mirrored at all.
    bool keepLeftToRight = false;
    // True when the node is drawn mirrored on screen (a right-to-left layout): screen x grows
    // where its local x shrinks.
    bool IsMirrored() const;

    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void SetOffsetMin(Vec2 v);  // moves only the bottom-left corner
    void SetOffsetMax(Vec2 v);  // moves only the top-right corner
    void SetSizeWithCurrentAnchors(bool horizontal, float size);
    void SetLocalScale(float s) { localScale = {s, s, s}; }

    // Local rectangle (pivot at the origin) and size.
    Rect rect() const;
    Vec2 size() const { return rect().size(); }
    Vec2 parentSize() const;
    // Pivot position in the parent's space, with depth as z.
    Vec3 localPosition() const;
    void SetLocalPosition(Vec3 p);
    Vec3 position() const;  // world
    void SetPosition(Vec3 world);
    Affine LocalToParent() const;
    Affine LocalToWorld() const;
    Affine WorldToLocal() const { return LocalToWorld().Inverse(); }
    Vec2 TransformPoint(Vec2 local) const { return LocalToWorld().Apply(local); }
    Vec2 InverseTransformPoint(Vec2 world) const { return WorldToLocal().Apply(world); }
    // Corners of rect() in world space: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vec2 out[4]) const;
    // Layout helpers used during traversal (parent size known).
    Rect RectIn(Vec2 parentSize) const;
    Affine LocalToParentIn(Vec2 parentSize, Vec2 parentPivot) const;

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Adds an already constructed component (template factory).
    Component* AddComponentPtr(std::unique_ptr<Component> c) {
        Component* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Component;
    explicit Node(std::string name);
    void Attach(std::unique_ptr<Component> c);
    void MarkDestroyed();
    void PropagateActivation(bool nowActive);
    Vec2 AnchorReference(Vec2 parentSize, Vec2 parentPivot) const;

    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool dontDestroy_ = false;
};

template <class T>
T* Component::GetComponent() const {
    return node_ ? node_->GetComponent<T>() : nullptr;
}

// The scene: the root nodes and the frame-level passes over them.
class Scene {
public:
    static const std::vector<std::unique_ptr<Node>>& Roots();
    static Node* FindRoot(std::string_view name);
    // Path from a root: "Canvas/Panel/Button". Each step takes the first live node of that name;
    // "Name[k]" takes the k-th (from 0) when no node is literally named so. A name holding "/"
    // cannot be reached by path.
    static Node* FindByPath(std::string_view path);
    // The path FindByPath resolves back to `node`: names, with "[k]" on the k-th namesake.
    static std::string PathOf(const Node* node);

    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        for (auto& r : Roots())
            if (!r->IsDestroyed())
                if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        for (auto& r : Roots())
            if (!r->IsDestroyed()) r->GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }

    // Frame passes (the App calls these).
    static void UpdatePass(float dt);
    static void StartPending();
    static void LateUpdatePass(float dt);
    // Destroys what Destroy() marked, calling OnDisable/OnDestroy first.
    static void ProcessDestroyQueue();
    // Destroys every root not marked to survive (a scene load); runs at once.
    static void DestroyAllButSurvivors();
    // Destroys everything (shutdown, tests).
    static void DestroyAll();
    static void Broadcast(void (Component::*fn)());
    static void BroadcastPause(bool paused);
    static void BroadcastFocus(bool focused);
    static std::size_t NodeCount();
    // Set once the quit notification went out (reset by a new App).
    static bool ApplicationQuitting();
    static void SetApplicationQuitting(bool q);

private:
    friend class Node;
    static std::vector<std::unique_ptr<Node>>& MutableRoots();
};

}  // namespace Quorvel::Engine
