/*
 * Slides a thumbnail notice in, holds it and slides it out again. Start wires the buttons,
 * subscribes to CloseHomePanel and begins loading the thumbnail; once that is decoded the slide-in
 * runs, and its completion starts the stay, which ends in Hide. SetData has to come before Start,
 * which looks at the level to decide whether to load. A tap on the picture posts EnterLevel and
 * removes the notice without a slide.
 */
#include "ui/popup/UISideFloatNotify.h"

#include <filesystem>

#include "base/IdRule.h"
#include "content/PlayerModule.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/Texture.h"
#include "engine/Tween.h"
#include "engine/services/Services.h"

using namespace Quorvel;
using Engine::Node;
namespace Tweens = Engine::Tweens;

std::string UISideFloatNotify::DataPath() { return Module::PlayerModule::Layout().WorkRoot(); }

void UISideFloatNotify::SetData(const std::string& lvl) { level = lvl; }

void UISideFloatNotify::Show() { node()->SetActive(true); }

void UISideFloatNotify::Hide() {
    if (IsDestroyed()) return;
    Node* self = node();
    Tweens::Cancel("Show");
    Tweens::AnchorPos(self, {0, self->anchoredPosition.y}, SlideSeconds).SetId("Hide");
    if (hiding_) return;  // the first call's removal stands
    hiding_ = true;
    // The slide takes 1 second and the removal comes at 2, so the slide has ended before the node
    // goes.
    Tweens::Delay(GoneAfter, [self] { Node::Destroy(self); }, self);
}

void UISideFloatNotify::OnCloseBtn() {
    // Ends a thumbnail load or a stay that is still waiting, so neither slides the notice in nor
    // calls Hide afterwards.
    StopAllCoroutines();
    Hide();
}

void UISideFloatNotify::OnImageBtn() {
    StopAllCoroutines();
    // Posted before the node is destroyed, as the message takes this and level from it.
    if (auto* bus = Module::MessageModule::Instance())
        bus->PostMessage("EnterLevel", this, Module::TwoEventArgs(level, std::int32_t{1}));
    Node::Destroy(node());
}

void UISideFloatNotify::OnCloseHomePanel(const void*, const Module::EventArgs&) { Node::Destroy(node()); }

void UISideFloatNotify::Start() {
    if (closeBtn) closeBtn->onClick.AddListener([this] { OnCloseBtn(); });
    if (imageBtn) imageBtn->onClick.AddListener([this] { OnImageBtn(); });
    if (auto* bus = Module::MessageModule::Instance()) {
        bus->AddMessageHandler("CloseHomePanel", this, &UISideFloatNotify::OnCloseHomePanel);
        subscribed_ = true;
    }
    if (!level.empty()) StartCoroutine(ThumbnailCoroutine());
}

Engine::Coroutine UISideFloatNotify::ThumbnailCoroutine() {
    // The id becomes part of a path: only well-formed ids are looked up.
    if (!Utility::IdRule::IsValid(level)) {
        Engine::LogWarning("[UISideFloatNotify] refused level id " + level);
        co_return;
    }
    // Joined without a separator, so DataPath() must end in one.
    const std::string path = DataPath() + level + "/thumbnail.jpg";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) co_return;
    auto load = Engine::Services::Get().Images().DecodeFile(path);
    co_await load;
    Engine::TexturePtr tex;
    if (auto img = load->TakeImage()) tex = Engine::Texture::FromImage(std::move(*img));
    if (!tex) co_return;  // unreadable: the notice stays as it is
    tex->SetFilterMode(Engine::FilterMode::Bilinear);
    // The image may have gone while the decode was awaited; without it there is nothing to show.
    if (!previewImage || previewImage->IsDestroyed()) {
        Node::Destroy(node());
        co_return;
    }
    previewImage->texture = tex;
    previewImage->node()->SetActive(true);
    // The notice can be closed during the slide, so the completion holds a Ref and checks it
    // before starting the stay.
    Engine::Ref<UISideFloatNotify> self(this);
    Tweens::AnchorPos(node(), {ShownX, node()->anchoredPosition.y}, SlideSeconds).SetId("Show").OnComplete([self] {
        auto* n = self.get();
        if (n && !n->IsDestroyed() && n->node()->activeInHierarchy()) n->StartCoroutine(n->StayCoroutine());
    });
}

Engine::Coroutine UISideFloatNotify::StayCoroutine() {
    // The ten seconds count from the end of the slide-in: 1 + 10 + 1 gives about 12 seconds in
    // sight.
    co_await Engine::WaitSeconds{StaySeconds};
    Hide();
}

void UISideFloatNotify::OnDestroy() {
    if (subscribed_) {
        if (auto* bus = Module::MessageModule::Instance())
            bus->RemoveEventHandler("CloseHomePanel", this, &UISideFloatNotify::OnCloseHomePanel);
        subscribed_ = false;
    }
    StopAllCoroutines();
    Tweens::Cancel("Show");
    Tweens::Cancel("Hide");
}

void UISideFloatNotify::Fields(Engine::FieldMap& f) {
    f.Ref("closeBtn", closeBtn);
    f.Ref("imageBtn", imageBtn);
    f.Ref("previewImage", previewImage);
    f.String("level", level);
}

namespace Quorvel::UI {
void RegisterSideNotifyComponentType() {
    Engine::ComponentRegistry::Register("UISideFloatNotify", [] { return std::make_unique<UISideFloatNotify>(); },
                                        typeid(UISideFloatNotify));
}
}  // namespace Quorvel::UI
