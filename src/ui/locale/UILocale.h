#pragma once
// Fills the label of its own node from a localisation key. Screen templates carry it as
//   {"type": "Text", ...}, {"type": "UILocale", "key": "CONTINUE"}
// An empty key leaves the label's template text as it is. A later change of language does not
// refresh labels that are already filled.
#include <string>

#include "engine/Graphics.h"
#include "engine/Node.h"

namespace Quorvel::UI {

class UILocale : public Engine::Component {
public:
    // The label it fills: the Text of its own node, taken when the component first becomes active.
    Engine::Text* text = nullptr;

    const std::string& key() const { return _key; }
    // Stores the key and refreshes the label.
    void SetKey(std::string key);
    // Nothing for an empty key, else the key's text in the current language.
    std::string localizedText() const;

    void Awake() override;
    void Fields(Engine::FieldMap& f) override;

private:
    void Refresh();
    std::string _key;
};

// Registers UILocale as a template type. Start-up calls it: a static registration alone can be
// dropped by the linker when no code names UILocale.
void RegisterLocaleComponents();

}  // namespace Quorvel::UI
