/*
 * Builds node trees from JSON templates, writes trees back to JSON, and loads templates and
 * textures from zip archives. A component lists its fields once, in Fields; a FieldMap in read or
 * write mode then moves them in or out under the same keys. Build creates the nodes and collects
 * references between them as paths, which InstantiateJson resolves once the whole tree exists,
 * before moving it to its real parent. Cloning serialises a tree and instantiates the result.
 * Malformed data throws on the way down, and InstantiateJson or Template::Parse logs it and
 * returns null.
 */
#include "engine/Template.h"

#include <zip.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <typeindex>

#include "engine/Graphics.h"
#include "engine/Log.h"

namespace Quorvel::Engine {

// ---------------------------------------------------------------- FieldMap

namespace {
[[noreturn]] void OutOfRange(const std::string& what) {
    throw std::runtime_error("field '" + what + "' is out of range");
}

// A number of a template as a double; a boolean counts as 0 or 1.
double NumberOf(const TemplateJson& v, const std::string& what) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (!v.is_number()) throw std::runtime_error("field '" + what + "' is not a number");
    return v.get<double>();
}

// Converting a double outside a float's or an int's range is undefined behaviour, so every number
// read from a template is checked first.
float FloatOf(const TemplateJson& v, const std::string& what) {
    const double d = NumberOf(v, what);
    // The test is made on the double, before the cast: 1e39 is a valid double but lies above the
    // largest float, about 3.4e38, and is refused.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) OutOfRange(what);
    return static_cast<float>(d);
}

// Integral values exactly; other numbers toward zero, as a C++ conversion would.
int IntOf(const TemplateJson& v, const std::string& what, int lo, int hi) {
    // This test has to come first, because is_number_integer is true for unsigned values too, and
    // one above the signed 64-bit range would turn negative in the branch below.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi)) OutOfRange(what);
        return static_cast<int>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i < lo || i > hi) OutOfRange(what);
        return static_cast<int>(i);
    }
    // The fraction is cut before the range test, so with hi = 10 a value of 10.9 becomes 10 and
    // passes, while 11.0 is refused. Booleans also end up here and become 0 or 1.
    const double d = std::trunc(NumberOf(v, what));
    if (!std::isfinite(d) || d < lo || d > hi) OutOfRange(what);
    return static_cast<int>(d);
}
}  // namespace

// A missing key leaves v as it was, so a component's own initial value serves as the default. The
// other field methods read the same way.
void FieldMap::Float(const char* key, float& v) {
    if (reading()) {
        if (auto it = j_.find(key); it != j_.end()) v = FloatOf(*it, key);
    } else {
        j_[key] = v;
    }
}
void FieldMap::Int(const char* key, int& v) {
    Int(key, v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}
// The range is enforced on reading only; writing stores v as it stands.
void FieldMap::Int(const char* key, int& v, int min, int max) {
    if (reading()) {
        if (auto it = j_.find(key); it != j_.end()) v = IntOf(*it, key, min, max);
    } else {
        j_[key] = v;
    }
}
// A number is accepted too, with anything but zero meaning true. Text such as "true" is refused.
void FieldMap::Bool(const char* key, bool& v) {
    if (reading()) {
        auto it = j_.find(key);
        if (it == j_.end()) return;
        if (it->is_boolean()) v = it->get<bool>();
        else if (it->is_number()) v = it->get<double>() != 0;
        else throw std::runtime_error(std::string("field '") + key + "' is not a boolean");
    } else {
        j_[key] = v;
    }
}
void FieldMap::String(const char* key, std::string& v) {
    if (reading()) {
        auto it = j_.find(key);
        if (it == j_.end()) return;
        if (!it->is_string()) throw std::runtime_error(std::string("field '") + key + "' is not a string");
        v = it->get<std::string>();
    } else {
        j_[key] = v;
    }
}
void FieldMap::ColorField(const char* key, Color& v) {
    if (reading()) {
        auto it = j_.find(key);
        if (it == j_.end()) return;
        if (it->is_string()) {
            if (!Color::Parse(it->get<std::string>(), &v))
                throw std::runtime_error(std::string("field '") + key + "' is not a colour");
        } else if (it->is_array() && it->size() >= 3) {
            // Three numbers give an opaque colour, a fourth sets alpha, and further ones are
            // ignored. The values are not clamped here. Writing uses the text form only.
            const auto& a = *it;
            v = {FloatOf(a[0], key), FloatOf(a[1], key), FloatOf(a[2], key), a.size() > 3 ? FloatOf(a[3], key) : 1.f};
        } else {
            throw std::runtime_error(std::string("field '") + key + "' is not a colour");
        }
    } else {
        j_[key] = v.ToHex();
    }
}
void FieldMap::Vec2Field(const char* key, Vec2& v) {
    if (reading()) {
        auto it = j_.find(key);
        if (it == j_.end()) return;
        if (!it->is_array() || it->size() != 2) throw std::runtime_error(std::string("field '") + key + "' is not [x, y]");
        v = {FloatOf((*it)[0], key), FloatOf((*it)[1], key)};
    } else {
        j_[key] = {v.x, v.y};
    }
}
// Reading tells three cases apart: a missing key keeps the current texture, null clears texture
// and name, and a name is looked up through the context.
void FieldMap::TextureField(const char* key, TexturePtr& tex, std::string& name) {
    if (reading()) {
        auto it = j_.find(key);
        if (it == j_.end()) return;
        if (it->is_null()) {
            tex.reset();
            name.clear();
            return;
        }
        if (!it->is_string()) throw std::runtime_error(std::string("field '") + key + "' is not a texture name");
        name = it->get<std::string>();
        tex = ctx_ && ctx_->textures ? ctx_->textures(name) : nullptr;
        // A texture that cannot be found does not stop the build: it is reported as a warning at
        // the end. The name is kept, so writing the component again still saves it.
        if (!tex && ctx_) ctx_->errors.push_back("texture not found: " + name);
    } else if (!name.empty()) {
        // A texture without a name leaves no trace in the JSON. CloneNode hands such textures over
        // in a separate pass.
        j_[key] = name;
    }
}
// Returns false for a missing key and for null alike, and the caller then leaves its reference
// untouched. An empty string is a real path: it means the root.
bool FieldMap::ReadPath(const char* key, std::string& path) {
    auto it = j_.find(key);
    if (it == j_.end() || it->is_null()) return false;
    if (!it->is_string()) throw std::runtime_error(std::string("field '") + key + "' is not a path");
    path = it->get<std::string>();
    return true;
}
// The target may be a later sibling or a child that has not been built yet, so the assignment is
// stored and run once the tree is complete. Without a context the request is dropped.
void FieldMap::Defer(const std::string& path, std::function<void(Node*)> fix) {
    if (ctx_) ctx_->fixups.emplace_back(path, std::move(fix));
}
// Both the root and a null node give an empty string; WritePath keeps them apart by writing null
// for the latter.
std::string FieldMap::PathOf(Node* n) const {
    if (!n) return {};
    Node* root = ctx_ ? ctx_->root : nullptr;
    if (n == root) return "";
    std::string p;
    // Walks up and puts each name in front, leaving out the root's: for Ok inside Panel inside the
    // root, p is "Ok", then "Panel/Ok". For a node outside the tree the walk runs to its topmost
    // ancestor.
    for (Node* k = n; k && k != root; k = k->parent()) p = p.empty() ? k->name() : k->name() + "/" + p;
    return p;
}
void FieldMap::WritePath(const char* key, Node* n) {
    if (!n) j_[key] = nullptr;
    else j_[key] = PathOf(n);
}
void FieldMap::NodeRef(const char* key, Node*& ref) {
    if (reading()) {
        std::string path;
        if (!ReadPath(key, path)) return;
        // The stored function writes through this address later, so the component must stay where
        // it is until the fixups have run. They run in the same InstantiateJson call that built
        // it. A path that leads nowhere sets the reference to null.
        Node** slot = &ref;
        Defer(path, [slot](Node* n) { *slot = n; });
    } else {
        WritePath(key, ref);
    }
}

// ---------------------------------------------------------------- registry

namespace {
struct Registry {
    // The transparent comparison lets find take a string_view without making a string.
    std::map<std::string, ComponentRegistry::Factory, std::less<>> factories;
    std::map<std::type_index, std::string> names;
    std::once_flag engineOnce;
};
// Created on first use, so a type can be registered from another file's static initialiser,
// whatever order those run in.
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

void ComponentRegistry::Register(std::string name, Factory f, const std::type_info& type) {
    // The name is copied here before the next line moves it away, so these two lines cannot be
    // swapped. Registering a name again replaces its factory, and a type registered under two
    // names is saved under the later one.
    Reg().names[std::type_index(type)] = name;
    Reg().factories[std::move(name)] = std::move(f);
}
std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
    RegisterEngineTypes();
    auto it = Reg().factories.find(name);
    if (it == Reg().factories.end()) return nullptr;
    return it->second();
}
bool ComponentRegistry::Has(std::string_view name) {
    RegisterEngineTypes();
    return Reg().factories.find(name) != Reg().factories.end();
}
std::string ComponentRegistry::NameOf(const Component& c) {
    RegisterEngineTypes();
    // typeid gives the object's actual class and the match is exact: a subclass that is not
    // registered itself gets an empty name even when its base has one, and Serialize then leaves
    // it out.
    auto it = Reg().names.find(std::type_index(typeid(c)));
    return it == Reg().names.end() ? std::string{} : it->second;
}

void RegisterEngineComponentTypes();  // Components.cpp: the engine's interactive components
// Runs at the latest on the first Create, Has or NameOf, and replaces a factory registered earlier
// under one of the names below.
void ComponentRegistry::RegisterEngineTypes() {
    // Nothing called in here may use Create, Has or NameOf, as they would enter the same call_once
    // again and hang. Register is fine because it only touches the maps.
    std::call_once(Reg().engineOnce, [] {
        auto reg = [](const char* n, Factory f, const std::type_info& t) { Register(n, std::move(f), t); };
        reg("Canvas", [] { return std::make_unique<Canvas>(); }, typeid(Canvas));
        reg("CanvasScaler", [] { return std::make_unique<CanvasScaler>(); }, typeid(CanvasScaler));
        reg("CanvasGroup", [] { return std::make_unique<CanvasGroup>(); }, typeid(CanvasGroup));
        reg("RectMask2D", [] { return std::make_unique<RectMask2D>(); }, typeid(RectMask2D));
        reg("Camera", [] { return std::make_unique<Camera>(); }, typeid(Camera));
        // These strings are what templates contain in "type", and they need not match the class:
        // "Image" creates an ImageView. Renaming one makes existing templates fail with an unknown
        // type.
        reg("Image", [] { return std::make_unique<ImageView>(); }, typeid(ImageView));
        reg("RawImage", [] { return std::make_unique<RawImage>(); }, typeid(RawImage));
        reg("Shape", [] { return std::make_unique<Shape>(); }, typeid(Shape));
        reg("Text", [] { return std::make_unique<Text>(); }, typeid(Text));
        RegisterEngineComponentTypes();
    });
}

// ---------------------------------------------------------------- building

namespace {
// Callers pass the node's current value as def, so a key left out of "rect" keeps what
// Node::Create set.
Vec2 ReadVec2(const TemplateJson& j, const char* key, Vec2 def) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    if (!it->is_array() || it->size() != 2) throw std::runtime_error(std::string("rect.") + key + " is not [x, y]");
    const std::string what = std::string("rect.") + key;
    return {FloatOf((*it)[0], what), FloatOf((*it)[1], what)};
}

float ReadFloat(const TemplateJson& j, const char* key, float def) {
    auto it = j.find(key);
    return it == j.end() ? def : FloatOf(*it, std::string("rect.") + key);
}

// Deeper trees than any screen needs are refused instead of recursing until the stack runs out.
constexpr int kMaxTemplateDepth = 64;

// Creates a node, fills its components, then does the same for its children in order. Any
// malformed part throws, and the exception ends the whole build, not just this node.
Node* Build(const TemplateJson& j, Node* parent, TemplateContext& ctx, int depth = 0) {
    if (!j.is_object()) throw std::runtime_error("a node is not an object");
    // The root has depth 0, so a node 64 levels below it is still built and one at level 65 is
    // refused.
    if (depth > kMaxTemplateDepth)
        throw std::runtime_error("nodes nested deeper than " + std::to_string(kMaxTemplateDepth) + " levels");
    std::string name = j.value("name", std::string("Node"));
    Node* n = Node::Create(name, parent);
    // Only the outermost call finds this empty, so every nested node shares the same root.
    if (!ctx.root) ctx.root = n;
    // A value that is not a boolean is ignored here, unlike in a component's fields, where a wrong
    // type throws.
    if (auto it = j.find("active"); it != j.end() && it->is_boolean()) n->SetActive(it->get<bool>());
    if (auto it = j.find("keepLeftToRight"); it != j.end() && it->is_boolean()) n->keepLeftToRight = it->get<bool>();
    if (auto it = j.find("rect"); it != j.end()) {
        const auto& r = *it;
        n->anchorMin = ReadVec2(r, "anchorMin", n->anchorMin);
        n->anchorMax = ReadVec2(r, "anchorMax", n->anchorMax);
        n->pivot = ReadVec2(r, "pivot", n->pivot);
        n->anchoredPosition = ReadVec2(r, "pos", n->anchoredPosition);
        n->sizeDelta = ReadVec2(r, "size", n->sizeDelta);
        // Templates hold two scale numbers; the third is set to 1.
        Vec2 s = ReadVec2(r, "scale", {n->localScale.x, n->localScale.y});
        n->localScale = {s.x, s.y, 1};
        n->localRotation = ReadFloat(r, "rotation", 0.f);
        n->depth = ReadFloat(r, "depth", 0.f);
    }
    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) throw std::runtime_error("components of " + name + " is not a list");
        for (const auto& cj : *it) {
            std::string type = cj.value("type", std::string());
            auto comp = ComponentRegistry::Create(type);
            // A component without a "type" arrives here with an empty name and is refused in the
            // same way.
            if (!comp) throw std::runtime_error("unknown component type '" + type + "' on " + name);
            Component* c = n->AddComponentPtr(std::move(comp));
            // FieldMap works on JSON it may change, since the same class also writes. The copy
            // keeps the template's own data out of reach, so it can be instantiated again.
            TemplateJson copy = cj;
            FieldMap f(FieldMap::Mode::Read, copy, &ctx, n);
            c->Fields(f);
            // The enabled state belongs to every component, so it is handled here and not in
            // Fields. It is applied last, after the fields have their values.
            if (auto e = cj.find("enabled"); e != cj.end() && e->is_boolean()) c->SetEnabled(e->get<bool>());
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) throw std::runtime_error("children of " + name + " is not a list");
        for (const auto& ch : *it) Build(ch, n, ctx, depth + 1);
    }
    return n;
}

// The counterpart of Build: both must agree on the keys. Values equal to the default are mostly
// left out, such as an active state of true or a rotation of 0, which Build supplies again.
TemplateJson Serialize(const Node* n, TemplateContext& ctx) {
    TemplateJson j;
    j["name"] = n->name();
    if (!n->activeSelf()) j["active"] = false;
    if (n->keepLeftToRight) j["keepLeftToRight"] = true;
    TemplateJson r;
    r["anchorMin"] = {n->anchorMin.x, n->anchorMin.y};
    r["anchorMax"] = {n->anchorMax.x, n->anchorMax.y};
    r["pivot"] = {n->pivot.x, n->pivot.y};
    r["pos"] = {n->anchoredPosition.x, n->anchoredPosition.y};
    r["size"] = {n->sizeDelta.x, n->sizeDelta.y};
    r["scale"] = {n->localScale.x, n->localScale.y};
    if (n->localRotation != 0) r["rotation"] = n->localRotation;
    if (n->depth != 0) r["depth"] = n->depth;
    j["rect"] = r;
    TemplateJson comps = TemplateJson::array();
    for (auto& c : n->components()) {
        // A destroyed component or child can still be in its list at this point, and copying it
        // would bring it back to life.
        if (c->IsDestroyed()) continue;
        std::string type = ComponentRegistry::NameOf(*c);
        if (type.empty()) continue;  // code-only components are not copied
        TemplateJson cj;
        cj["type"] = type;
        if (!c->enabled()) cj["enabled"] = false;
        // FieldMap takes a non-const node because reading needs one, hence the cast. In write mode
        // the fields go into cj, which is why it is added to the list only after Fields has run.
        FieldMap f(FieldMap::Mode::Write, cj, &ctx, const_cast<Node*>(n));
        c->Fields(f);
        comps.push_back(cj);
    }
    if (!comps.empty()) j["components"] = comps;
    TemplateJson kids = TemplateJson::array();
    for (auto& ch : n->children())
        if (!ch->IsDestroyed()) kids.push_back(Serialize(ch.get(), ctx));
    if (!kids.empty()) j["children"] = kids;
    return j;
}

// Works in three stages: build everything, resolve the references, then attach the result. An
// exception in the first two leaves the intended parent untouched.
Node* InstantiateJson(const TemplateJson& j, Node* parent, const TextureLookup& textures, const std::string& what) {
    // Built under an inactive holder so that Awake/OnEnable see every field and reference set.
    Node* holder = Node::Create("__building", nullptr);
    holder->SetActive(false);
    TemplateContext ctx;
    ctx.textures = textures;
    Node* root = nullptr;
    try {
        root = Build(j, holder, ctx);
        for (auto& [path, fix] : ctx.fixups) {
            // An empty path stands for the root itself. When nothing is found, the fix still runs,
            // with null, and the tree is kept with a warning.
            Node* target = path.empty() ? root : root->Find(path);
            if (!target) ctx.errors.push_back("reference not found: " + path);
            fix(target);
        }
    } catch (const std::exception& e) {
        LogError("[Template] " + what + ": " + e.what());
        Node::Destroy(holder);
        return nullptr;
    }
    for (auto& e : ctx.errors) LogWarning("[Template] " + what + ": " + e);
    // The root has to leave the holder before the holder is destroyed on the next line, or it
    // would go with it.
    root->SetParent(parent, false);
    Node::Destroy(holder);
    return root;
}
}  // namespace

// Checks only the syntax and that the top level is an object. Unknown component types and wrong
// field types show up when the template is instantiated, so a non-null result can still fail
// there.
std::shared_ptr<Template> Template::Parse(std::string_view text, std::string name) {
    try {
        auto j = TemplateJson::parse(text);
        if (!j.is_object()) {
            LogError("[Template] " + name + ": not a JSON object");
            return nullptr;
        }
        return std::make_shared<Template>(std::move(j), std::move(name));
    } catch (const std::exception& e) {
        LogError("[Template] " + name + ": " + e.what());
        return nullptr;
    }
}

Node* Template::Instantiate(Node* parent, const TextureLookup& textures) const {
    return InstantiateJson(json_, parent, textures, name_.empty() ? "template" : name_);
}

TemplateJson SerializeNode(const Node* node) {
    TemplateContext ctx;
    // Makes reference paths relative to the node being saved, so they still resolve when the copy
    // sits somewhere else.
    ctx.root = const_cast<Node*>(node);
    return Serialize(node, ctx);
}

// Copies what Serialize can express, so components without a registered name are not in the
// result. Returns null for a null source or when the rebuild fails.
Node* CloneNode(const Node* source, Node* parent, const TextureLookup& textures) {
    if (!source) return nullptr;
    // Textures already loaded on the source are reused by name, without a lookup service.
    std::map<std::string, TexturePtr> known;
    struct Scan {
        static void Run(const Node* n, std::map<std::string, TexturePtr>& k) {
            for (auto& c : n->components()) {
                // Collects loaded textures by name through the whole subtree. If a name occurs
                // more than once, the texture visited last is the one kept.
                if (auto* i = dynamic_cast<ImageView*>(c.get()); i && i->texture && !i->textureName.empty()) k[i->textureName] = i->texture;
                if (auto* r = dynamic_cast<RawImage*>(c.get()); r && r->texture && !r->textureName.empty()) k[r->textureName] = r->texture;
            }
            for (auto& ch : n->children()) Run(ch.get(), k);
        }
    };
    Scan::Run(source, known);
    // The source's own textures come first, so the copy shares those objects. The caller's lookup
    // is asked only for the remaining names and may be empty, in which case they resolve to null.
    TextureLookup lookup = [known, textures](const std::string& name) -> TexturePtr {
        if (auto it = known.find(name); it != known.end()) return it->second;
        return textures ? textures(name) : nullptr;
    };
    Node* copy = InstantiateJson(SerializeNode(source), parent, lookup, "copy of " + source->name());
    // Textures set from code (no asset name) are shared with the copy too.
    if (copy) {
        struct Share {
            // Walks both trees in step, pairing components of the same type and children by
            // position, so it relies on the copy keeping the source's order. Only empty textures
            // are filled, and the double bounds stop at the shorter list.
            static void Run(const Node* a, Node* b) {
                auto ia = a->GetComponents<ImageView>();
                auto ib = b->GetComponents<ImageView>();
                for (std::size_t k = 0; k < ia.size() && k < ib.size(); ++k)
                    if (!ib[k]->texture) ib[k]->texture = ia[k]->texture;
                auto ra = a->GetComponents<RawImage>();
                auto rb = b->GetComponents<RawImage>();
                for (std::size_t k = 0; k < ra.size() && k < rb.size(); ++k)
                    if (!rb[k]->texture) rb[k]->texture = ra[k]->texture;
                for (std::size_t k = 0; k < a->childCount() && k < b->childCount(); ++k) Run(a->GetChild(k), b->GetChild(k));
            }
        };
        Share::Run(source, copy);
    }
    return copy;
}

// ---------------------------------------------------------------- archive

bool IsSafeAssetName(std::string_view n) {
    // The limit counts bytes, so a name with accented letters may hold fewer than 128 characters.
    if (n.empty() || n.size() > 128) return false;
    if (n == "." || n == "..") return false;
    for (char c : n) {
        // char may be signed, and a UTF-8 byte from 0x80 up would then be negative and fail the
        // control character test. The cast lets such names through.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '/' || c == '\\' || c == ':' || u == 0x7F) return false;
    }
    // Two dots in a row are refused anywhere, so "a..b" fails too, while "a.b" passes.
    return n.find("..") == std::string_view::npos;
}

// Reads every accepted entry into memory and closes the zip before anything is decoded. One entry
// that cannot be read makes the whole archive fail.
std::shared_ptr<TemplateArchive> TemplateArchive::Open(const std::string& path, const std::string& password) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        LogError("[TemplateArchive] cannot open " + path);
        return nullptr;
    }
    // Must be set before the entries are opened below, which use it when they are encrypted.
    if (!password.empty()) zip_set_default_password(z, password.c_str());
    std::map<std::string, std::vector<std::uint8_t>> entries;
    zip_int64_t n = zip_get_num_entries(z, 0);
    bool ok = true;
    for (zip_int64_t i = 0; i < n && ok; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, i, 0, &st) != 0) continue;
        std::string name = st.name ? st.name : "";
        if (!name.empty() && name.back() == '/') continue;  // folder entries
        // A '/' is refused, so a file inside a folder, such as "img/a.png", is skipped with a
        // warning and only entries at the top level are loaded.
        if (!IsSafeAssetName(name)) {
            LogWarning("[TemplateArchive] skipped entry with an unsafe name in " + path);
            continue;
        }
        zip_file_t* f = zip_fopen_index(z, i, 0);
        if (!f) {
            LogError("[TemplateArchive] cannot read " + name + " in " + path);
            ok = false;
            break;
        }
        std::vector<std::uint8_t> bytes;
        bytes.reserve(st.valid & ZIP_STAT_SIZE ? st.size : 0);
        std::uint8_t buf[65536];
        for (;;) {
            zip_int64_t got = zip_fread(f, buf, sizeof buf);
            if (got < 0) {  // a wrong password may only show here
                ok = false;
                break;
            }
            if (got == 0) break;
            bytes.insert(bytes.end(), buf, buf + got);
        }
        // Closed before ok is checked, so the entry is released after a failed read as well.
        zip_fclose(f);
        if (!ok) {
            LogError("[TemplateArchive] read failed for " + name + " in " + path);
            break;
        }
        // If the zip holds the same name twice, the later entry replaces the earlier one.
        entries[name] = std::move(bytes);
    }
    // Releases the archive without writing anything back. The loop leaves by break and not by
    // return so that every failure passes through here.
    zip_discard(z);
    if (!ok) return nullptr;
    return FromEntries(std::move(entries));
}

// Sorts entries by their content, not by their file extension: images first, then templates, and
// the rest as raw bytes. An image that does not decode or a template that does not parse also ends
// up among the raw bytes.
std::shared_ptr<TemplateArchive> TemplateArchive::FromEntries(std::map<std::string, std::vector<std::uint8_t>> entries) {
    auto a = std::make_shared<TemplateArchive>();
    for (auto& [name, bytes] : entries) {
        bool png = bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
        bool jpg = bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
        if (png || jpg) {
            if (auto t = Texture::Decode(bytes, false)) {
                t->name = name;
                a->textures_[name] = t;
                continue;
            }
        }
        // Only entries whose first character after white space is '{' are tried as templates.
        // Plain text files are thus kept without a parse error in the log.
        std::size_t k = 0;
        while (k < bytes.size() && std::isspace(bytes[k])) ++k;
        if (k < bytes.size() && bytes[k] == '{') {
            auto t = Template::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), name);
            if (t) {
                a->templates_[name] = t;
                continue;
            }
        }
        // The bytes are moved only here, after both attempts to read them have returned.
        a->other_[name] = std::move(bytes);
    }
    return a;
}

std::shared_ptr<Template> TemplateArchive::GetTemplate(const std::string& name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second;
}
TexturePtr TemplateArchive::GetTexture(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}
// The pointer leads into the archive's own map, so it must not be used after the archive is gone.
// Entries recognised as textures or templates are not found here.
const std::vector<std::uint8_t>* TemplateArchive::GetBytes(const std::string& name) const {
    auto it = other_.find(name);
    return it == other_.end() ? nullptr : &it->second;
}
std::vector<std::string> TemplateArchive::TextureNames() const {
    std::vector<std::string> v;
    for (auto& [k, t] : textures_) v.push_back(k);
    return v;
}
std::vector<std::string> TemplateArchive::TemplateNames() const {
    std::vector<std::string> v;
    for (auto& [k, t] : templates_) v.push_back(k);
    return v;
}
// The function holds its own copy of the map, so it keeps working after the archive is released.
TextureLookup TemplateArchive::Lookup() const {
    auto textures = textures_;
    return [textures](const std::string& n) -> TexturePtr {
        auto it = textures.find(n);
        return it == textures.end() ? nullptr : it->second;
    };
}
// Texture names are resolved within this archive only. One that is missing leaves a warning and an
// empty texture, not a failed instance.
Node* TemplateArchive::Instantiate(const std::string& name, Node* parent) const {
    auto t = GetTemplate(name);
    if (!t) {
        LogError("[TemplateArchive] no template named " + name);
        return nullptr;
    }
    return t->Instantiate(parent, Lookup());
}

}  // namespace Quorvel::Engine
