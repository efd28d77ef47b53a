/*
 * Steps through a list of textures at a set rate and puts the current one into an image. The first
 * OnEnable() decides whether playback starts; Update() then gathers time and moves mCurFrame by
 * one, forwards or backwards. The controls set flags and position that Update() reads on its next
 * call.
 */
#include "ui/widgets/UIFrameAnimation.h"

#include "engine/Idle.h"
#include "engine/Template.h"

namespace Quorvel::UI {

void UIFrameAnimation::Awake() {
    if (!ImageSource) ImageSource = GetComponent<Engine::ImageView>();
}

void UIFrameAnimation::OnEnable() {
    // The first activation decides; later ones keep whatever was asked meanwhile.
    if (wasActive_) return;
    wasActive_ = true;
    if (AutoPlay) Play();
    else IsPlaying = false;
}

void UIFrameAnimation::Play() {
    // Continues from the current frame; Rewind() is the call that starts over.
    Foward = true;
    IsPlaying = true;
}

void UIFrameAnimation::PlayReverse() {
    Foward = false;
    IsPlaying = true;
}

void UIFrameAnimation::Pause() { IsPlaying = false; }

void UIFrameAnimation::Resume() { IsPlaying = true; }

void UIFrameAnimation::Stop() {
    mCurFrame = 0;
    mDelta = 0;
    ShowFrame();
    IsPlaying = false;
}

void UIFrameAnimation::Rewind() {
    mCurFrame = 0;
    mDelta = 0;
    ShowFrame();
    Play();
}

void UIFrameAnimation::ShowFrame() {
    // Covers an empty list as well as an index left one past either end by a finished run.
    if (!ImageSource || mCurFrame < 0 || mCurFrame >= FrameCount()) return;
    ImageSource->texture = SpriteFrames[static_cast<std::size_t>(mCurFrame)];
}

void UIFrameAnimation::Update(float dt) {
    if (!IsPlaying || FrameCount() == 0) return;
    Engine::Idle::KeepAwake();
    mDelta += dt;
    // At FPS 5 a step comes once more than 0.2 s has gathered. An FPS of 0 or less holds the
    // picture and avoids the division.
    if (FPS <= 0 || mDelta <= 1.f / FPS) return;
    // Any excess time is dropped, so a slow update moves one frame and never skips.
    mDelta = 0;
    mCurFrame += Foward ? 1 : -1;
    if (mCurFrame >= FrameCount()) {
        // The index stays out of range and the last picture remains: with 4 frames it ends at 4
        // while frame 3 is showing.
        if (!Loop) {
            IsPlaying = false;
            return;
        }
        mCurFrame = 0;
    } else if (mCurFrame < 0) {
        if (!Loop) {
            IsPlaying = false;
            return;
        }
        mCurFrame = FrameCount() - 1;
    }
    ShowFrame();
}

void UIFrameAnimation::Fields(Engine::FieldMap& f) {
    f.Ref("ImageSource", ImageSource);
    f.Float("FPS", FPS);
    f.Bool("Foward", Foward);
    f.Bool("AutoPlay", AutoPlay);
    f.Bool("Loop", Loop);
    auto& j = f.json();
    if (f.reading()) {
        auto it = j.find("SpriteFrames");
        if (it == j.end() || !it->is_array()) return;
        // Copied because the loop adds a key to `j`, the object `it` points into.
        Engine::TemplateJson names = *it;
        SpriteFrames.clear();
        for (auto& n : names) {
            if (!n.is_string()) continue;
            // TextureField() looks up by key, so each name is lent a temporary one. Names that
            // give no texture are skipped, which makes FrameCount() smaller than the list.
            j["__frame"] = n;
            Engine::TexturePtr tex;
            std::string name;
            f.TextureField("__frame", tex, name);
            if (tex) SpriteFrames.push_back(tex);
        }
        j.erase("__frame");
    } else {
        Engine::TemplateJson names = Engine::TemplateJson::array();
        for (auto& t : SpriteFrames)
            if (t && !t->name.empty()) names.push_back(t->name);
        j["SpriteFrames"] = names;
    }
}

}  // namespace Quorvel::UI
