/*
 * Reads the pictures of one archive in the background and builds windows from the archive's
 * templates by name. Init starts the decoding, and the first request for a texture joins the
 * threads and uploads what they made, so building a window may wait there. GetTemplate caches
 * parsed templates; CreateObject instantiates one, Spawn attaches and places it, and the Pop
 * functions fill in data before showing the result. A template that is missing or lacks the
 * expected component gives the caller nullptr, so results have to be checked.
 */
#include "ui/popup/PrefabModule.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/services/AssetArchive.h"
#include "base/Image.h"
#include "engine/services/Services.h"
#include "ui/layout/RectExtension.h"
#include "ui/layout/WideLayout.h"
#include "ui/popup/PanelInterfaces.h"
#include "ui/widgets/UIParticleBurst.h"
#include "ui/widgets/UIWidgets.h"

namespace Quorvel::Module {

using Engine::Node;

namespace {
// Looks only at the leading bytes, and checks the length first so that a very short entry is not
// read past its end. Passing does not promise a decodable picture; that failure is reported in
// FinishDecoding.
bool LooksLikeImage(const std::vector<std::uint8_t>& b) {
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
    if (b.size() >= 4 && std::equal(png, png + 4, b.begin())) return true;
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}
}  // namespace

// An explicit shippedDir wins, then the asset library's directory, then the application's.
// PrefabBundlePath brings its own leading slash, so the directory is joined without one.
std::string PrefabModule::BundleFile() const {
    std::string dir = shippedDir;
    if (dir.empty()) {
        if (auto* lib = dynamic_cast<Engine::AssetLibrary*>(&Engine::Services::Get().Assets())) dir = lib->Directory();
        else if (auto* app = Engine::App::Instance()) dir = app->assetsDir();
    }
    return dir + PrefabBundlePath;
}

void PrefabModule::Init() {
    if (isInited) return;
    UI::RegisterUIComponentTypes();
    std::string error;
    auto archive = Engine::AssetArchive::Open(BundleFile(), &error);
    if (!archive) {
        Engine::LogError("[PrefabModule] Init: cannot open " + BundleFile() + ": " + error);
    } else {
        // The pictures decode on threads of their own while the launch screen shows; the first
        // texture asked for waits for them (done on the main thread they held up every start).
        auto jobs = std::make_shared<std::vector<DecodeJob>>();
        // Reading stays on the calling thread and only decoding is handed out. Entries that are no
        // pictures, such as the templates, are skipped here and read later by GetTemplate.
        for (const std::string& name : archive->Names()) {
            auto bytes = archive->ReadBytes(name);
            if (!bytes || !LooksLikeImage(*bytes)) continue;
            jobs->push_back({name, std::move(*bytes), std::nullopt, {}});
        }
        // Each fetch_add hands out a different index, so no two threads touch the same job and the
        // list needs no lock, as long as it is not resized once they run. The lambda holds both
        // shared pointers, which keeps list and counter alive for the threads.
        auto next = std::make_shared<std::atomic<std::size_t>>(0);
        auto work = [jobs, next] {
            for (std::size_t i; (i = next->fetch_add(1)) < jobs->size();) {
                DecodeJob& job = (*jobs)[i];
                job.image = Engine::Texture::DecodePixels(job.bytes, false, &job.error);
                // Drops the encoded bytes as soon as they are used, so they do not pile up beside
                // the decoded pixels.
                job.bytes = {};
            }
        };
        // hardware_concurrency may return 0, hence the lower bound of 1. With 16 cores, 40
        // pictures get 8 threads and 3 pictures get 3; no pictures means no threads.
        const std::size_t threads =
            std::min<std::size_t>(jobs->size(), std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        for (std::size_t t = 0; t < threads; ++t) decoders_.emplace_back(work);
        pending_ = std::move(jobs);
    }
    // Set after a failed open too, so Init does not try again. Templates can still load, since
    // GetTemplate opens the archive itself.
    isInited = true;
}

// Const because GetTexture is, which is why the members it changes are mutable. The joins come
// first: only after them may the jobs be read without a lock. Clearing the list matters as well,
// since a thread cannot be joined twice; later calls return at the pending_ check.
void PrefabModule::FinishDecoding() const {
    for (auto& t : decoders_) t.join();
    decoders_.clear();
    if (!pending_) return;
    for (auto& job : *pending_) {
        auto tex = job.image ? Engine::Texture::FromDecoded(std::move(*job.image)) : nullptr;
        if (!tex) {
            Engine::LogWarning("[PrefabModule] Init: picture " + job.name + " cannot be decoded" +
                               (job.error.empty() ? "" : ": " + job.error));
            // A failed picture gets no entry, so GetTexture answers nullptr for it as for an
            // unknown name.
            continue;
        }
        tex->name = job.name;
        textureDict[job.name] = tex;
    }
    pending_.reset();
}

// Destroying a std::thread that is still joinable ends the program, so decoders nobody waited for
// are joined here. Their pictures are dropped without becoming textures.
PrefabModule::~PrefabModule() {
    for (auto& t : decoders_) t.join();
}

Engine::TexturePtr PrefabModule::GetTexture(const std::string& name) const {
    FinishDecoding();
    auto it = textureDict.find(name);
    return it == textureDict.end() ? nullptr : it->second;
}

Engine::TextureLookup PrefabModule::TextureLookup() const {
    // The returned function captures this module and must not outlive it.
    return [this](const std::string& name) { return GetTexture(name); };
}

std::shared_ptr<Engine::Template> PrefabModule::GetTemplate(const std::string& name) {
    UI::RegisterUIComponentTypes();
    if (auto it = templates.find(name); it != templates.end()) return it->second;
    std::string error;
    // The archive is opened anew for each template not yet cached. Failures are not cached, so the
    // next request tries again.
    auto archive = Engine::AssetArchive::Open(BundleFile(), &error);
    if (!archive) {
        Engine::LogError("[PrefabModule] CreateObject " + name + ": cannot open " + BundleFile() + ": " + error);
        return nullptr;
    }
    auto text = archive->ReadText(name);
    if (!text) {
        Engine::LogError("[PrefabModule] CreateObject: no template " + name);
        return nullptr;
    }
    auto tpl = Engine::Template::Parse(*text, name);
    if (!tpl) {
        Engine::LogError("[PrefabModule] CreateObject: template " + name + " cannot be read");
        return nullptr;
    }
    templates.emplace(name, tpl);
    return tpl;
}

Node* PrefabModule::CreateObject(const std::string& name) {
    auto tpl = GetTemplate(name);
    if (!tpl) return nullptr;
    Node* n = tpl->Instantiate(nullptr, TextureLookup());
    if (!n) Engine::LogError("[PrefabModule] CreateObject: template " + name + " cannot be built");
    return n;
}

Node* PrefabModule::Spawn(const std::string& name, Node* parent, Place place, bool fill) {
    Node* n = CreateObject(name);
    if (!n) return nullptr;
    // Attaching comes before the sibling order, which only has meaning under the new parent. The
    // fill below then overrides the placement kept from the world, and Refit runs last because it
    // has to see the stretched rectangle.
    n->SetParent(parent, true);
    if (place == Place::Last) n->SetAsLastSibling();
    else if (place == Place::First) n->SetAsFirstSibling();
    if (fill) {
        n->SetLocalPosition({0, 0, 0});
        n->localRotation = 0;
        n->SetLocalScale(1);
        UI::RectExtension::StretchFull(n, 0, 0, 0, 0);
        if (auto* wide = n->GetComponent<UI::WideRect>()) wide->Refit();
    }
    return n;
}

void PrefabModule::PopFloat(const std::string& name, Node* parent, float interval, const std::string& txt) {
    // Not stretched to the parent: UIFloatWarning::Show sets scale, position and width itself, and
    // also destroys the notice when its time is up.
    Node* n = Spawn(name, parent, Place::Unchanged, false);
    if (!n) return;
    if (auto* w = n->GetComponent<UI::UIFloatWarning>()) w->Show(txt, interval);
    else Engine::LogError("[PrefabModule] " + name + " carries no UIFloatWarning");
}

void PrefabModule::PopFloatWarning(Node* parent, float interval, const std::string& txt) {
    PopFloat("FloatWarning", parent, interval, txt);
}

void PrefabModule::PopFloatDownWarning(Node* parent, float interval, const std::string& txt) {
    PopFloat("FloatDownWarning", parent, interval, txt);
}

UI::UIConfirmWarning* PrefabModule::PopConfirmWarning(Node* parent, const std::string& title, const std::string& desc,
                                                      UI::ConfirmDelegate process) {
    Node* n = Spawn("ConfirmWarning", parent, Place::Last, true);
    auto* w = n ? n->GetComponent<UI::UIConfirmWarning>() : nullptr;
    if (!w) return nullptr;
    w->SetData(title, desc, std::move(process));
    w->Show();
    return w;
}

UI::UINotifyWithTexture* PrefabModule::PopNotifyWithTexture(Node* parent, const std::string& level,
                                                            UI::NotifyType notifyType) {
    Node* n = Spawn("NotifyWithTexture", parent, Place::Last, true);
    auto* w = n ? n->GetComponent<UI::UINotifyWithTexture>() : nullptr;
    if (!w) return nullptr;
    // The level has to be known before the notice's Start runs, because the preview loading there
    // gives up on an empty level.
    w->SetData(level, notifyType);
    w->Show();
    return w;
}

UI::UIVideoExport* PrefabModule::PopVideoExport(Node* parent, const std::string& level) {
    Node* n = Spawn("VideoExport", parent, Place::Last, true);
    auto* w = n ? n->GetComponent<UI::UIVideoExport>() : nullptr;
    if (!w) return nullptr;
    w->SetData(level);
    w->Show();
    return w;
}

UI::FirstLevelNotify* PrefabModule::PopFirstLevelNotify(Node* parent) {
    Node* n = Spawn("FirstLevelNotify", parent, Place::Last, true);
    auto* w = n ? n->GetComponent<UI::FirstLevelNotify>() : nullptr;
    if (w) w->Show();
    return w;
}

Node* PrefabModule::PopWinfx(Node* parent) {
    Node* n = Spawn("WinFx", parent, Place::Unchanged, false);
    if (!n) return nullptr;
    n->SetLocalPosition({0, 500, 0});
    float parentRotation = 0;
    // Adds up the rotation of every ancestor and turns the effect back by the sum, so it stands
    // upright. With a parent at 90 and a grandparent at -30 the sum is 60, and the effect gets
    // -60.
    for (Node* p = n->parent(); p; p = p->parent()) parentRotation += p->localRotation;
    n->localRotation = -parentRotation;
    n->localScale = {400, 400, 400};
    std::vector<UI::UIParticleBurst*> bursts;
    n->GetComponentsInChildren(bursts, true);
    for (auto* b : bursts) b->Play();
    // The node is gone after WinfxLifetime seconds, so a caller must not keep the returned pointer
    // longer.
    Engine::Tweens::Delay(WinfxLifetime, [n] { Node::Destroy(n); }, n);
    return n;
}

UI::UIPopupWindow* PrefabModule::PopOptionWindow(Node* parent) {
    Node* n = Spawn("OptionWindow", parent, Place::Last, true);
    auto* w = n ? n->GetComponent<UI::UIPopupWindow>() : nullptr;
    if (!w) return nullptr;
    // The data interface is optional: a window without it is shown as its template left it.
    if (auto* d = n->GetComponent<UI::IWindowData>()) d->SetData();
    w->Show();
    return w;
}

UI::UIPopupWindow* PrefabModule::PopRateDialog(Node* parent) {
    Node* n = Spawn("RateDialog", parent, Place::Last, true);
    auto* w = n ? n->GetComponent<UI::UIPopupWindow>() : nullptr;
    if (!w) return nullptr;
    if (auto* d = n->GetComponent<UI::IWindowData>()) d->SetData();
    w->Show();
    return w;
}

UI::UIPopupWindow* PrefabModule::PopAboutWindow(Node* parent) {
    Node* n = Spawn("AboutWindow", parent, Place::Last, true);
    auto* w = n ? n->GetComponent<UI::UIPopupWindow>() : nullptr;
    if (w) w->Show();
    return w;
}

Node* PrefabModule::PopPanel(const std::string& name, Node* parent) {
    // Panels go in as the first child while dialogs go in last, so a dialog already open under the
    // same parent keeps its place after the panel.
    Node* n = Spawn(name, parent, Place::First, true);
    if (!n) return nullptr;
    if (auto* p = n->GetComponent<UI::IGalleryPanel>()) {
        p->SetData();
        p->Show();
    }
    return n;
}

Node* PrefabModule::PopHomePanel(Node* parent) { return PopPanel("HomePanel", parent); }
Node* PrefabModule::PopLibraryPanel(Node* parent) { return PopPanel("LibraryPanel", parent); }
Node* PrefabModule::PopWorksPanel(Node* parent) { return PopPanel("WorksPanel", parent); }

UI::UIDialogWarningCtrl* PrefabModule::PopWarningDialog(Node* parent, const std::string& desc, bool reopen) {
    Node* n = Spawn("DialogWarning", parent, Place::Last, true);
    auto* w = n ? n->GetComponent<UI::UIDialogWarningCtrl>() : nullptr;
    if (!w) return nullptr;
    if (w->descText) w->descText->SetText(desc);
    // OnOk and OnBackKey read this flag: when set, OK reloads the launch scene and the back key no
    // longer closes the dialog.
    w->reopen = reopen;
    w->Show();
    return w;
}

Node* PrefabModule::PopGDPRWarning(Node* parent) {
    Node* n = Spawn("GDPRWarning", parent, Place::Last, true);
    // This sheet is simply activated. It destroys itself when the player accepts.
    if (n) n->SetActive(true);
    return n;
}

UI::UIPopupWindow* PrefabModule::PopCategoryLevelPanel(Node* parent, const std::string& cate,
                                                       const std::string& cateName, bool force) {
    Node* n = Spawn("CateLevelListPanel", parent, Place::Last, true);
    auto* w = n ? n->GetComponent<UI::UIPopupWindow>() : nullptr;
    if (!w) return nullptr;
    // The category is handed over before either way of showing, so the list does not appear
    // without its data.
    if (auto* p = n->GetComponent<UI::ICategoryLevelPanel>()) p->SetData(cate, cateName);
    if (force) w->ShowForce();
    else w->Show();
    return w;
}

}  // namespace Quorvel::Module
