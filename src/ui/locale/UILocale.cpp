/*
 * Fills a label with the text for a key: the template field or SetKey supplies the key, Awake
 * finds the label, and Refresh writes the text.
 */
#include "ui/locale/UILocale.h"

#include "engine/Template.h"
#include "ui/locale/StringExtension.h"

namespace Quorvel::UI {

void RegisterLocaleComponents() {
    Engine::ComponentRegistry::Register("UILocale", [] { return std::make_unique<UILocale>(); }, typeid(UILocale));
}

namespace {
const bool kRegistered = (RegisterLocaleComponents(), true);
}

void UILocale::SetKey(std::string key) {
    _key = std::move(key);
    Refresh();
}

std::string UILocale::localizedText() const {
    if (_key.empty()) return {};
    return StringExtension::ToLocale(_key);
}

void UILocale::Awake() {
    text = GetComponent<Engine::Text>();
    Refresh();
}

void UILocale::Refresh() {
    // Runs from both SetKey and Awake, so key and label may arrive in either order.
    if (text && !_key.empty()) text->SetText(localizedText());
}

void UILocale::Fields(Engine::FieldMap& f) { f.String("key", _key); }

}  // namespace Quorvel::UI
