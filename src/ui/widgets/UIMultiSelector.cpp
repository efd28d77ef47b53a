/*
 * Implements radio-style rows whose choice is kept in the preferences. A click goes from the cell
 * to its owner's ProcessSelector(), which in the two concrete selectors moves the check mark,
 * stores the number and updates GameModule. SetData() only restores the mark from the stored
 * number. A cell's `index` must match its place in `childs`, because clicks send the former and
 * marks go by the latter.
 */
#include "ui/widgets/UIMultiSelector.h"

#include "engine/Template.h"
#include "engine/services/Services.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"

using Quorvel::Engine::Services;
using Quorvel::Utility::RuntimeDef;

void UIMultiSelectorCell::OnEnable() {
    // Keeps the listener single when the cell is enabled again. Without a button the flag stays
    // false, so a later enable can still wire it.
    if (wired_ || !btn) return;
    wired_ = true;
    btn->onClick.AddListener([this] {
        if (owner) owner->ProcessSelector(index);
    });
}

void UIMultiSelectorCell::SetSeletor(bool enable) {
    if (checkMark) checkMark->SetActive(enable);
}

void UIMultiSelectorCell::Fields(Quorvel::Engine::FieldMap& f) {
    f.Ref("btn", btn);
    f.Ref("checkMark", checkMark);
    f.Ref("owner", owner);
    f.Int("index", index);
}

void UIMultiSelector::UpdateSelector(int index) {
    curIndex = index;
    // Empty slots keep their number, and an index outside the list clears every mark.
    for (std::size_t i = 0; i < childs.size(); ++i)
        if (childs[i]) childs[i]->SetSeletor(static_cast<int>(i) == index);
}

void UIMultiSelector::Fields(Quorvel::Engine::FieldMap& f) {
    f.RefList("childs", childs);
    f.Int("curIndex", curIndex);
}

void UIHighlightSelector::SetData() {
    UpdateSelector(Services::Get().Prefs().GetInt(RuntimeDef::HighlightKey, RuntimeDef::HighlightDefault));
}

void UIHighlightSelector::ProcessSelector(int index) {
    UpdateSelector(index);
    Services::Get().Prefs().SetInt(RuntimeDef::HighlightKey, index);
    // Preferences and GameModule are updated before the message goes out, so handlers read the new
    // value from either.
    if (auto* gm = Quorvel::Module::GameModule::Instance()) gm->highlight = index;
    if (auto* bus = Quorvel::Module::MessageModule::Instance())
        bus->PostMessage("HighlightTheme", this, Quorvel::Module::OneEventArgs(static_cast<std::int32_t>(index)));
}

void UIFillAnimationSelector::SetData() {
    UpdateSelector(Services::Get().Prefs().GetInt(RuntimeDef::FillKey, RuntimeDef::FillDefault));
}

void UIFillAnimationSelector::ProcessSelector(int index) {
    UpdateSelector(index);
    Services::Get().Prefs().SetInt(RuntimeDef::FillKey, index);
    // The exact number is stored but GameModule gets a yes or no: options 1 and 2 both give true,
    // and SetData() still marks the right one.
    if (auto* gm = Quorvel::Module::GameModule::Instance()) gm->fillAnim = index > 0;
}

namespace Quorvel::UI {
void RegisterSelectorComponentTypes() {
    // Each factory lambda has its own type, so `make` is generic.
    auto reg = [](const char* n, auto make, const std::type_info& t) { Engine::ComponentRegistry::Register(n, make, t); };
    reg("UIMultiSelectorCell", [] { return std::make_unique<UIMultiSelectorCell>(); }, typeid(UIMultiSelectorCell));
    reg("UIMultiSelector", [] { return std::make_unique<UIMultiSelector>(); }, typeid(UIMultiSelector));
    reg("UIHighlightSelector", [] { return std::make_unique<UIHighlightSelector>(); }, typeid(UIHighlightSelector));
    reg("UIFillAnimationSelector", [] { return std::make_unique<UIFillAnimationSelector>(); },
        typeid(UIFillAnimationSelector));
}
}  // namespace Quorvel::UI
