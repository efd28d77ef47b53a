/*
 * Puts the paint screen's controls on stage for a test, with a recorder answering where the real
 * controller would. Build sets the level, then makes the picture, the recorder and the "PaintUI"
 * template, and steps the app twice before a test looks at the result. Taps on the controls travel
 * from the template's buttons to the recorder, whose call list the test reads back. The screen
 * still waits for its own Init after Build; MakeMarks and Palette supply the colours and zones for
 * that.
 */
#pragma once
// The paint screen's controls as the scene builds them, with a stand-in for the paint screen
// controller that records what the controls asked of it, and a picture behind them.
#include <array>
#include <cmath>

#include "paint/model/PaintMarkData.h"
#include "paint/model/PaintProgress.h"

#include "engine/Widgets.h"
#include "paint/screen/ui/PaintUICtrl.h"
#include "paint/screen/ui/SketchCellControl.h"
#include "paint_ui/UiFixture.h"

namespace QuorvelTest {

class RecordingPaint : public Quorvel::Engine::Component, public Quorvel::GamePlay::IPaintCtrl {
public:
    void DoTips() override { calls.push_back("DoTips"); }
    void DoFill() override { calls.push_back("DoFill"); }
    void AutoPaint() override { calls.push_back("AutoPaint"); }
    void OnExit() override {
        calls.push_back("OnExit");
        if (onExit) onExit();
    }
    // Runs after "OnExit" is recorded, so a test can log what follows it; an empty function is
    // skipped.
    std::function<void()> onExit;
    void EnableTouch() override {
        calls.push_back("EnableTouch");
        touch = true;
    }
    void DisableTouch() override {
        calls.push_back("DisableTouch");
        touch = false;
    }
    void Dislike() override { calls.push_back("Dislike"); }
    void RestartReplay() override { calls.push_back("RestartReplay"); }
    int Count(const std::string& c) const {
        int n = 0;
        for (auto& x : calls) n += x == c;
        return n;
    }
    std::vector<std::string> calls;
    bool touch = true;
};

// A colourful stand-in picture in world space, seen by an orthographic camera.
inline Quorvel::Engine::Node* MakePicture(int size = 1024) {
    using namespace Quorvel::Engine;
    Node* world = Node::Create("World");
    auto* cam = world->AddComponent<Camera>();
    cam->orthographicSize = 900;
    Node* pic = Node::Create("Picture", world);
    pic->sizeDelta = {static_cast<float>(size), static_cast<float>(size)};
    auto* img = pic->AddComponent<RawImage>();
    auto tex = Texture::Create(size, size);
    auto& px = tex->rawData();
    const std::uint32_t colours[6] = {0xFFFFD166, 0xFF06D6A0, 0xFF118AB2, 0xFFEF476F, 0xFFFFF3B0, 0xFF2A3D66};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Polar coordinates from the middle: r is 1 on the circle touching the sides and about
            // 1.41 in the corners, which therefore come out white.
            float dx = x - size / 2.f, dy = y - size / 2.f;
            float r = std::sqrt(dx * dx + dy * dy) / (size / 2.f);
            float a = std::atan2(dy, dx);
            int ring = static_cast<int>(r * 6);
            int petal = static_cast<int>((a + 3.1416f) / (2 * 3.1416f) * 12);
            // A point within 0.02 of a whole ring or petal number lies on an outline.
            bool line = std::fabs(r * 6 - std::round(r * 6)) < 0.02f ||
                        std::fabs((a + 3.1416f) / (2 * 3.1416f) * 12 - std::round((a + 3.1416f) / (2 * 3.1416f) * 12)) < 0.02f;
            // The tests run in order: outside the circle, outline, filled cell, pale cell. Ring 2
            // with petal 4 sums to 6, divisible by 3, and takes colours[0].
            std::uint32_t c = r > 1 ? 0xFFFFFFFF : line ? 0xFF3A3F4B : (ring + petal) % 3 == 0 ? colours[(ring + petal) % 6] : 0xFFEDEEF2;
            std::size_t i = (static_cast<std::size_t>(y) * size + x) * 4;
            // Bytes go out highest first: 0xFFFFD166 is stored as FF, FF, D1, 66.
            px[i] = c >> 24;
            px[i + 1] = (c >> 16) & 255;
            px[i + 2] = (c >> 8) & 255;
            px[i + 3] = c & 255;
        }
    tex->Apply();
    img->texture = tex;
    return world;
}

// A mark record with `n` colours of `zonesEach` zones; colour i has id i + 1.
inline Quorvel::GamePlay::PaintMarkData MakeMarks(const std::vector<std::array<int, 3>>& rgb, int zonesEach = 4) {
    Quorvel::GamePlay::PaintMarkData m;
    // Runs on across colours and starts at 1, so with four zones each the second colour owns uids
    // 5 to 8.
    int uid = 1;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        Quorvel::GamePlay::PaintSketch s;
        s.id = static_cast<int>(i) + 1;
        s.r = rgb[i][0];
        s.g = rgb[i][1];
        s.b = rgb[i][2];
        for (int z = 0; z < zonesEach; ++z) {
            Quorvel::GamePlay::PaintZone zone;
            zone.uid = uid;
            zone.sketchId = s.id;
            zone.diameter = 40;
            m.zones.push_back(zone);
            // The increment waits until here so that the record and the colour list the zone under
            // the same uid.
            s.zones.push_back(uid++);
        }
        m.sketches.push_back(s);
    }
    return m;
}

// Colours repeat after twelve: Palette(13) ends with the first one again. Zero gives an empty
// list.
inline std::vector<std::array<int, 3>> Palette(int n) {
    static const std::array<int, 3> base[] = {{239, 71, 111}, {255, 209, 102}, {6, 214, 160},  {17, 138, 178},
                                              {42, 61, 102},  {255, 243, 176}, {255, 159, 90}, {155, 93, 229},
                                              {0, 0, 0},      {250, 250, 250}, {120, 200, 80}, {90, 90, 200}};
    std::vector<std::array<int, 3>> out;
    for (int i = 0; i < n; ++i) out.push_back(base[i % 12]);
    return out;
}

class PaintScreenTest : public UiTest {
protected:
    void Build(const std::string& level = "v01868") {
        Quorvel::Module::GameModule::Instance()->curLevel = level;
        picture = MakePicture();
        Quorvel::Engine::Node* holder = Quorvel::Engine::Node::Create("PaintHolder");
        paint = holder->AddComponent<RecordingPaint>();
        ui = Quorvel::Module::PrefabModule::Instance()->CreateObject("PaintUI");
        // A fatal assertion leaves Build but not the test that called it.
        ASSERT_NE(ui, nullptr);
        ctrl = ui->GetComponent<Quorvel::GamePlay::PaintUICtrl>();
        ASSERT_NE(ctrl, nullptr);
        cells = ctrl->sketchCellControl;
        ASSERT_NE(cells, nullptr);
        app->Step();
        app->Step();
    }
    Quorvel::Engine::Node* Find(const std::string& path) { return ui->Find(path); }
    Quorvel::Engine::Node* picture = nullptr;
    Quorvel::Engine::Node* ui = nullptr;
    RecordingPaint* paint = nullptr;
    Quorvel::GamePlay::PaintUICtrl* ctrl = nullptr;
    Quorvel::GamePlay::SketchCellControl* cells = nullptr;
};

}  // namespace QuorvelTest
