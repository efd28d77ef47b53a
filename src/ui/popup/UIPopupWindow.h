#pragma once
// Base of every animated window: shows it with one of four entrances, hides it with the matching
// exit and then destroys it. A window lives only while it is shown; nothing is reused.
#include <cstdint>
#include <string>

#include "engine/Node.h"

namespace Quorvel::Engine {
class Button;
}

namespace Quorvel::UI {

class UIPopupWindow : public Engine::Component {
public:
    enum class PopupType : std::int32_t { None = 0, Scale = 1, Left = 2, Right = 3 };

    PopupType popupType = PopupType::None;
    Engine::Node* container = nullptr;  // the part that scales or slides; the root stays in place
    float interval = 0.2f;
    // Keys while this is the top window: Return presses `defaultButton`; Escape (the Android back
    // key) presses `cancelButton` (the close, back or cancel button), or else hides the window. Never
    // the default button: Escape must not share, confirm or start anything.
    Engine::Button* defaultButton = nullptr;
    Engine::Button* cancelButton = nullptr;
    // What Escape does; true when the key was used.
    virtual bool OnBackKey();
    virtual bool OnReturnKey();

    // Distance of the slides: the design width.
    static float SlideDistance();
    // Size the container shrinks to on a scale exit.
    static constexpr float HideScale = 0.2f;

    void Show();
    void Hide();
    void ShowForce();
    void HideForce();
    virtual void BeforeHide() {}

    std::string ShowTweenId() const;
    std::string HideTweenId() const;

    void OnDestroy() override;
    void Fields(Engine::FieldMap& f) override;

protected:
    Engine::Node* Container() const { return container ? container : node(); }

private:
    void ListenToKeys(bool on);
    int keyFilter_ = 0;
};

}  // namespace Quorvel::UI
