#pragma once
// "About and licences": where the pictures' art comes from and under which licences, opened from
// a button of the options window.
#include <string>

#include "engine/Widgets.h"
#include "ui/popup/UIPopupWindow.h"

namespace Quorvel::UI {

class UIAboutWindow : public UIPopupWindow {
public:
    Engine::Button* closeBtn = nullptr;

    void Start() override;
    void Fields(Engine::FieldMap& f) override;
};

// Put beside a Button: a click opens the about window over the whole screen.
class UIAboutButton : public Engine::Component {
public:
    void Start() override;
};

void RegisterAboutComponentTypes();

}  // namespace Quorvel::UI
