#pragma once
// The side notice: the thumbnail of one of the player's works slides in from the right edge, stays
// ten seconds and slides back out; a tap on the picture opens the work. A screen template carries
// it with a work id; it stays where it was placed when the work has no readable thumbnail.
#include <string>

#include "engine/Coroutine.h"
#include "engine/Graphics.h"
#include "engine/Widgets.h"
#include "frame/MessageModule.h"

class UISideFloatNotify : public Quorvel::Engine::Component {
public:
    Quorvel::Engine::Button* closeBtn = nullptr;
    Quorvel::Engine::Button* imageBtn = nullptr;
    Quorvel::Engine::RawImage* previewImage = nullptr;
    std::string level;

    // Anchored x it slides to, seconds of each slide, seconds it stays in, and the seconds after
    // Hide() at which it is gone.
    static constexpr float ShownX = -700;
    static constexpr float SlideSeconds = 1;
    static constexpr float StaySeconds = 10;
    static constexpr float GoneAfter = 2;

    // <data>/data/g/, where the works keep their thumbnails.
    static std::string DataPath();

    void SetData(const std::string& level);
    void Show();
    void Hide();
    void OnCloseBtn();
    void OnImageBtn();

    void Start() override;
    void OnDestroy() override;
    void Fields(Quorvel::Engine::FieldMap& f) override;

private:
    void OnCloseHomePanel(const void* sender, const Quorvel::Module::EventArgs& e);
    Quorvel::Engine::Coroutine ThumbnailCoroutine();
    Quorvel::Engine::Coroutine StayCoroutine();
    bool subscribed_ = false;
    bool hiding_ = false;
};

namespace Quorvel::UI {
void RegisterSideNotifyComponentType();
}
