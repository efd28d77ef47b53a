#pragma once
// Templates: node trees as JSON, with components by registered type name, their fields, and
// references to other nodes of the same template by path.
//
//   {"name": "Window", "rect": {"anchorMin": [0,0], "anchorMax": [1,1], "size": [0,0]},
//    "components": [{"type": "Shape", "color": "#00000080"}],
//    "children": [{"name": "Container", "components": [{"type": "UIPopupWindowLike",
//                   "container": "Container", "interval": 0.2}]}]}
//
// A component type takes part by overriding Fields(FieldMap&) and being registered:
//   QUORVEL_REGISTER_COMPONENT(MyCtrl, "MyCtrl");       // in the .cpp of MyCtrl
//   void MyCtrl::Fields(FieldMap& f) { f.Float("speed", speed); f.Ref("target", target); }
// References are paths relative to the template's root node ("" is the root itself); they are
// resolved after the whole tree is built, before any Awake runs.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Texture.h"

namespace Quorvel::Engine {

using TemplateJson = nlohmann::ordered_json;

class TemplateContext;

class FieldMap {
public:
    enum class Mode { Read, Write };
    FieldMap(Mode m, TemplateJson& j, TemplateContext* ctx, Node* self) : mode_(m), j_(j), ctx_(ctx), self_(self) {}
    Mode mode() const { return mode_; }
    bool reading() const { return mode_ == Mode::Read; }

    void Float(const char* key, float& v);
    void Int(const char* key, int& v);
    // An integer that must lie in [min, max] (counts that size an allocation): anything else fails
    // the template.
    void Int(const char* key, int& v, int min, int max);
    void Bool(const char* key, bool& v);
    void String(const char* key, std::string& v);
    void ColorField(const char* key, Color& v);
    void Vec2Field(const char* key, Vec2& v);
    template <class E>
    void Enum(const char* key, E& v) {
        int i = static_cast<int>(v);
        Int(key, i);
        v = static_cast<E>(i);
    }
    // Texture by asset name (looked up in the context's texture source).
    void TextureField(const char* key, TexturePtr& tex, std::string& name);
    // Node reference by path relative to the template root.
    void NodeRef(const char* key, Node*& ref);
    // Component reference: the first T on the node at that path.
    template <class T>
    void Ref(const char* key, T*& ref) {
        if constexpr (std::is_same_v<T, Node>) {
            NodeRef(key, ref);
        } else if (reading()) {
            std::string path;
            if (!ReadPath(key, path)) return;
            T** slot = &ref;
            Defer(path, [slot](Node* n) { *slot = n ? n->GetComponent<T>() : nullptr; });
        } else {
            WritePath(key, ref ? ref->node() : nullptr);
        }
    }
    template <class T>
    void RefList(const char* key, std::vector<T*>& list) {
        if (reading()) {
            if (!j_.contains(key) || !j_[key].is_array()) return;
            list.assign(j_[key].size(), nullptr);
            std::vector<T*>* vec = &list;
            for (std::size_t i = 0; i < j_[key].size(); ++i) {
                if (!j_[key][i].is_string()) continue;
                Defer(j_[key][i].get<std::string>(), [vec, i](Node* n) {
                    if (i < vec->size()) {
                        if constexpr (std::is_same_v<T, Node>) (*vec)[i] = n;
                        else (*vec)[i] = n ? n->GetComponent<T>() : nullptr;
                    }
                });
            }
        } else {
            TemplateJson arr = TemplateJson::array();
            for (T* t : list) {
                Node* n = nullptr;
                if constexpr (std::is_same_v<T, Node>) n = t;
                else n = t ? t->node() : nullptr;
                arr.push_back(PathOf(n));
            }
            j_[key] = arr;
        }
    }
    TemplateJson& json() { return j_; }
    Node* self() const { return self_; }

private:
    bool ReadPath(const char* key, std::string& path);
    void WritePath(const char* key, Node* n);
    std::string PathOf(Node* n) const;
    void Defer(const std::string& path, std::function<void(Node*)> fix);
    Mode mode_;
    TemplateJson& j_;
    TemplateContext* ctx_;
    Node* self_;
};

// Registry of component types by name.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    static void Register(std::string name, Factory f, const std::type_info& type);
    static std::unique_ptr<Component> Create(std::string_view name);
    static bool Has(std::string_view name);
    // Registered name of a live component ("" when its type is not registered).
    static std::string NameOf(const Component& c);
    // Registers the engine's own components (called once by the App and the template factory).
    static void RegisterEngineTypes();
};

template <class T>
struct ComponentRegistration {
    explicit ComponentRegistration(const char* name) {
        ComponentRegistry::Register(name, [] { return std::make_unique<T>(); }, typeid(T));
    }
};
#define QUORVEL_REGISTER_COMPONENT(Type, Name) \
    static ::Quorvel::Engine::ComponentRegistration<Type> s_quorvelReg_##Type(Name)

// Source of textures for templates (asset name -> texture).
using TextureLookup = std::function<TexturePtr(const std::string&)>;

class TemplateContext {
public:
    Node* root = nullptr;
    TextureLookup textures;
    std::vector<std::pair<std::string, std::function<void(Node*)>>> fixups;
    std::vector<std::string> errors;
};

// A parsed template; Instantiate makes a new copy of its tree each time.
class Template {
public:
    Template() = default;
    explicit Template(TemplateJson j, std::string name = {}) : json_(std::move(j)), name_(std::move(name)) {}
    static std::shared_ptr<Template> Parse(std::string_view text, std::string name = {});
    // Builds the tree under `parent` (a root node when null). Awake/OnEnable run after every field
    // and reference is set. Returns nullptr (logged) when the template is malformed.
    Node* Instantiate(Node* parent = nullptr, const TextureLookup& textures = {}) const;
    const TemplateJson& json() const { return json_; }
    const std::string& name() const { return name_; }

private:
    TemplateJson json_;
    std::string name_;
};

// A copy of a live subtree (through the components' Fields), under `parent`.
Node* CloneNode(const Node* source, Node* parent, const TextureLookup& textures = {});
// The JSON form of a live subtree.
TemplateJson SerializeNode(const Node* node);

// A zip archive of templates and pictures whose entry names are asset names (no folder, no
// extension). Entries that decode as PNG/JPEG are textures; entries that parse as JSON objects are
// templates; anything else is kept as bytes.
class TemplateArchive {
public:
    // Opens a zip file (optionally with a password). Returns nullptr (logged) when it cannot be read.
    static std::shared_ptr<TemplateArchive> Open(const std::string& path, const std::string& password = {});
    // From entries already in memory (name -> bytes).
    static std::shared_ptr<TemplateArchive> FromEntries(std::map<std::string, std::vector<std::uint8_t>> entries);
    std::shared_ptr<Template> GetTemplate(const std::string& name) const;
    TexturePtr GetTexture(const std::string& name) const;
    const std::vector<std::uint8_t>* GetBytes(const std::string& name) const;
    std::vector<std::string> TextureNames() const;
    std::vector<std::string> TemplateNames() const;
    Node* Instantiate(const std::string& name, Node* parent = nullptr) const;
    TextureLookup Lookup() const;

private:
    std::map<std::string, std::shared_ptr<Template>> templates_;
    std::map<std::string, TexturePtr> textures_;
    std::map<std::string, std::vector<std::uint8_t>> other_;
};

// Checks an asset/entry name: no folder, no "..", no drive letter, not empty, no control chars.
bool IsSafeAssetName(std::string_view name);

}  // namespace Quorvel::Engine
