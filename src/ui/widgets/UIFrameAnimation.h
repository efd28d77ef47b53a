#pragma once
// A sprite-sequence animation: shows its pictures one after another in the image of its own node.
// Templates give the frames by asset name: {"type": "UIFrameAnimation", "SpriteFrames": ["a", "b"],
// "FPS": 12, "Loop": false, "AutoPlay": false}. Code may also hand over textures directly.
#include <vector>

#include "engine/Graphics.h"

namespace Quorvel::UI {

class UIFrameAnimation : public Engine::Component {
public:
    Engine::ImageView* ImageSource = nullptr;
    std::vector<Engine::TexturePtr> SpriteFrames;
    float FPS = 5;
    bool IsPlaying = false;
    bool Foward = true;
    bool AutoPlay = false;
    bool Loop = false;
    int mCurFrame = 0;
    float mDelta = 0;

    int FrameCount() const { return static_cast<int>(SpriteFrames.size()); }

    void Play();
    void PlayReverse();
    void Pause();
    void Resume();
    void Stop();
    void Rewind();

    void Awake() override;
    void OnEnable() override;
    void Update(float dt) override;
    void Fields(Engine::FieldMap& f) override;

private:
    void ShowFrame();
    bool wasActive_ = false;
};

}  // namespace Quorvel::UI
