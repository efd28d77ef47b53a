#pragma once
// Small components that templates attach to their nodes: spinners, a pulsing label, a label that
// sizes its box to its text, selected/unselected marks and two-state layer switches.
#include "engine/Graphics.h"

namespace Quorvel::UI {

// Spins its own node clockwise at 120 degrees a second while active.
class UIRotation : public Engine::Component {
public:
    static constexpr float DegreesPerSecond = 120;
    void Show();
    void Hide();
    void Update(float dt) override;
};

// The loading mask: shown and hidden as a whole; its picture spins while it is shown.
class LoadingMaskCtrl : public Engine::Component {
public:
    Engine::Node* loadingImage = nullptr;
    void Show();
    void Hide();
    void Update(float dt) override;
    void Fields(Engine::FieldMap& f) override;
};

// A label that breathes: its scale and alpha rise and fall.
class UITextShine : public Engine::Component {
public:
    Engine::Text* descText = nullptr;
    float scalingSpeed = 0.3f;
    float length = 0.2f;
    float targetScale = 0.8f;
    float colorLen = 0.5f;
    float colorScale = 0.5f;
    float scalingTime = 0;
    void Start() override;
    void Update(float dt) override;
    void Fields(Engine::FieldMap& f) override;
    // Rises from 0 to len and back with period 2 len.
    static float PingPong(float t, float len);

private:
    float startTime_ = 0;
};

// When first active, its own width becomes the label's preferred width.
class UITextFit : public Engine::Component {
public:
    Engine::Text* text = nullptr;
    void Start() override;
    void Fields(Engine::FieldMap& f) override;
};

class UISelectable : public Engine::Component {
public:
    Engine::Node* selectImage = nullptr;
    Engine::Node* unselectImage = nullptr;
    void OnSelect();
    void OnUnSelect();
    void Fields(Engine::FieldMap& f) override;
};

class UISelectableText : public Engine::Component {
public:
    Engine::Text* text = nullptr;
    Engine::Color selectColor = Engine::Color::Black();
    Engine::Color unselectColor = Engine::Color{0.5f, 0.5f, 0.5f, 1};
    bool selectStyle = true;    // bold
    bool unselectStyle = false;
    void OnSelect();
    void OnUnSelect();
    void Fields(Engine::FieldMap& f) override;
};

class UISelectableWithTextColor : public Engine::Component {
public:
    Engine::Graphic* selectImage = nullptr;
    Engine::Text* text = nullptr;
    Engine::Color selectColor = Engine::Color::Black();
    Engine::Color unselectColor = Engine::Color{0.5f, 0.5f, 0.5f, 1};
    void OnSelect();
    void OnUnSelect();
    void Fields(Engine::FieldMap& f) override;
};

// Shows foreObj when triggered, backObj when not.
class UIBackFore : public Engine::Component {
public:
    Engine::Node* backObj = nullptr;
    Engine::Node* foreObj = nullptr;
    bool isTrigger = false;
    void Start() override;
    void Tigger(bool b);
    void Fields(Engine::FieldMap& f) override;
};

class UIFore : public Engine::Component {
public:
    Engine::Node* foreObj = nullptr;
    bool isTrigger = false;
    void Start() override;
    void Tigger(bool b);
    void Fields(Engine::FieldMap& f) override;
};

// Registers every component type of the UI kit with the template factory (idempotent). Static
// registration alone is not enough: the linker drops unreferenced objects of a static library.
void RegisterUIComponentTypes();

// A progress bar: `bar` stretched from the left of its track to the fraction v (hidden at 0), and
// the percentage in `percent`.
void ShowProgress(Engine::Node* bar, Engine::Text* percent, float v);

}  // namespace Quorvel::UI
