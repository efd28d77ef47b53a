/*
 * Binds the close button of the about window and the button that opens it, and registers both
 * component types by name.
 */
#include "ui/popup/UIAbout.h"

#include "engine/Template.h"
#include "frame/GameModule.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::UI {

void UIAboutWindow::Start() {
    if (closeBtn) closeBtn->onClick.AddListener([this] { Hide(); });
}

void UIAboutWindow::Fields(Engine::FieldMap& f) {
    UIPopupWindow::Fields(f);
    f.Ref("closeBtn", closeBtn);
}

void UIAboutButton::Start() {
    auto* button = node()->GetComponent<Engine::Button>();
    if (!button) return;
    button->onClick.AddListener([this] {
        // Looked up at click time: the window goes under the game's canvas when there is one,
        // otherwise under the root of this button's own tree, so it isn't nested in the window
        // that holds the button.
        auto* gm = Module::GameModule::Instance();
        Engine::Node* parent = gm && gm->uiCanvasTrans ? gm->uiCanvasTrans : node()->root();
        if (auto* f = Module::PrefabModule::Instance()) f->PopAboutWindow(parent);
    });
}

void RegisterAboutComponentTypes() {
    Engine::ComponentRegistry::Register("UIAboutWindow", [] { return std::make_unique<UIAboutWindow>(); },
                                        typeid(UIAboutWindow));
    Engine::ComponentRegistry::Register("UIAboutButton", [] { return std::make_unique<UIAboutButton>(); },
                                        typeid(UIAboutButton));
}

}  // namespace Quorvel::UI
