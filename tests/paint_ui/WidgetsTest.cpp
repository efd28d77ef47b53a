// The small components templates attach: frame animation, spinners, the pulsing label, the
// selected marks, the layer switches and the option selectors.
#include "paint_ui/UiFixture.h"

#include "engine/Template.h"
#include "engine/Time.h"
#include "frame/RuntimeDef.h"
#include "ui/widgets/UIFrameAnimation.h"
#include "ui/widgets/UIMultiSelector.h"
#include "ui/widgets/UIWidgets.h"

using namespace QuorvelTest;
using namespace Quorvel;
using Engine::Node;

namespace {
// Builds the widgets in code and fills by hand the fields a template would set. The tests then
// drive them with app steps, direct calls or a tap, and read the result back from the nodes.
class WidgetTest : public UiTest {
protected:
    // Each frame is a 1x1 texture named after its index, which is how Shown later tells the frames
    // apart. With `frames` at 0 the list stays empty. Playback is left for the test to start.
    UI::UIFrameAnimation* Animation(int frames, float fps, bool loop) {
        Node* n = Node::Create("Anim");
        n->AddComponent<Engine::ImageView>();
        auto* a = n->AddComponent<UI::UIFrameAnimation>();
        for (int i = 0; i < frames; ++i) {
            auto t = Engine::Texture::Create(1, 1);
            t->name = std::to_string(i);
            a->SpriteFrames.push_back(t);
        }
        a->FPS = fps;
        a->Loop = loop;
        return a;
    }
    // Gives -1 while the image has no texture. The name must be a number, as Animation makes it,
    // because std::stoi throws on anything else.
    static int Shown(UI::UIFrameAnimation* a) {
        return a->ImageSource->texture ? std::stoi(a->ImageSource->texture->name) : -1;
    }
    // A selector of `cells` cells, wired as a template wires it.
    template <class S>
    S* Selector(int cells) {
        // The counter gives every selector a canvas name of its own, so cells of two selectors
        // built in one test do not end up with the same path. Tap is given such a path.
        Node* canvas = Node::Create("Canvas" + std::to_string(++canvases_));
        canvas->AddComponent<Engine::Canvas>();
        canvas->AddComponent<Engine::CanvasScaler>();
        Node* root = Node::Create("Selector", canvas);
        root->sizeDelta = {1000, 200};
        auto* s = root->AddComponent<S>();
        for (int i = 0; i < cells; ++i) {
            Node* c = Node::Create("Cell" + std::to_string(i), root);
            // Five cells get x offsets from -400 to 400 in steps of 200, so no two of them share a
            // position.
            c->anchoredPosition = {-400.f + 200.f * i, 0};
            c->AddComponent<Engine::Shape>();
            auto* b = c->AddComponent<Engine::Button>();
            Node* mark = Node::Create("Check", c);
            auto* cell = c->AddComponent<UIMultiSelectorCell>();
            cell->btn = b;
            cell->checkMark = mark;
            cell->owner = s;
            cell->index = i;
            // Called by hand once btn, owner and index are set, because AddComponent returned
            // before any of them had a value.
            cell->OnEnable();
            s->childs.push_back(cell);
        }
        return s;
    }
    // One entry per cell in childs order. It reads each mark's own active flag, so the result does
    // not depend on whether the parents are active.
    static std::vector<bool> Marks(UIMultiSelector* s) {
        std::vector<bool> out;
        for (auto* c : s->childs) out.push_back(c->checkMark->activeSelf());
        return out;
    }
    Engine::IPreferences& Prefs() { return Engine::Services::Get().Prefs(); }
    int canvases_ = 0;
};
}  // namespace

TEST_F(WidgetTest, LoopingAnimationShowsEachFrameForItsTimeAndWraps) {
    auto* a = Animation(4, 5, true);
    a->Play();
    std::vector<int> seen{Shown(a)};
    std::vector<double> changedAt{Engine::Time::time()};
    // At 5 FPS a frame lasts 0.2 s, or four steps of 0.05 s, so the five changes need about 1 s.
    // The limit of 60 steps (3 s) ends the loop if the animation stalls.
    for (int i = 0; i < 60 && seen.size() < 6; ++i) {
        app->Step(0.05f);
        if (Shown(a) != seen.back()) {
            seen.push_back(Shown(a));
            changedAt.push_back(Engine::Time::time());
        }
    }
    // Play alone puts up no frame: the image stays empty (-1) until the first change, which goes
    // straight to frame 1. Frame 0 first appears after the wrap from 3.
    EXPECT_EQ(seen, (std::vector<int>{-1, 1, 2, 3, 0, 1}));
    // Starts at 2 to compare only gaps between two real changes, since entry 0 is the moment of
    // Play. The small tolerance absorbs rounding in the summed step times.
    for (std::size_t i = 2; i < changedAt.size(); ++i) EXPECT_GE(changedAt[i] - changedAt[i - 1], 0.2 - 1e-4);
    // Backwards from the first frame to the last.
    a->Stop();
    EXPECT_EQ(Shown(a), 0);
    a->PlayReverse();
    // Ten steps are 0.5 s, more than the 0.2 s that frame 0 lasts, and the loop leaves at the
    // first change, before frame 3 can give way to 2.
    for (int i = 0; i < 10 && Shown(a) == 0; ++i) app->Step(0.05f);
    EXPECT_EQ(Shown(a), 3);
}

TEST_F(WidgetTest, OneShotAnimationStaysAtItsEndUntilRewound) {
    auto* a = Animation(3, 10, false);
    // Rewind also starts playback, so no Play is needed. Three frames at 10 FPS take 0.3 s, well
    // inside the second that follows.
    a->Rewind();
    app->StepSeconds(1.f, 0.05f);
    EXPECT_FALSE(a->IsPlaying);
    EXPECT_EQ(Shown(a), 2);
    // Play resumes from the current frame instead of going back to 0, so a finished one-shot has
    // nothing left to show.
    a->Play();
    app->StepSeconds(0.3f, 0.05f);
    EXPECT_FALSE(a->IsPlaying) << "stops again at the next step";
    EXPECT_EQ(Shown(a), 2);
    a->Pause();
    a->Rewind();
    // Checked without a step in between: Rewind shows frame 0 itself, unlike Play.
    EXPECT_EQ(Shown(a), 0);
    EXPECT_TRUE(a->IsPlaying);
}

TEST_F(WidgetTest, EmptyAnimationOnlyChangesItsPlayingState) {
    auto* a = Animation(0, 5, true);
    // Rewind would normally show frame 0, so with no frames it has to skip the texture and still
    // change the state.
    a->Rewind();
    EXPECT_TRUE(a->IsPlaying);
    EXPECT_EQ(a->ImageSource->texture, nullptr);
    a->Stop();
    EXPECT_FALSE(a->IsPlaying);
    app->StepSeconds(0.5f, 0.05f);
    EXPECT_EQ(a->ImageSource->texture, nullptr);
}

TEST_F(WidgetTest, AutoPlayStartsWhenFirstActiveFromATemplate) {
    auto tpl = Engine::Template::Parse(
        R"({"name":"A","components":[{"type":"Image"},{"type":"UIFrameAnimation","AutoPlay":true,"FPS":12,"Loop":true}]})");
    // The component types have to be known before Instantiate, where the type names in the
    // template become components.
    UI::RegisterUIComponentTypes();
    Node* n = tpl->Instantiate();
    auto* a = n->GetComponent<UI::UIFrameAnimation>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsPlaying);
    EXPECT_FLOAT_EQ(a->FPS, 12);
    // The template names no image for the animation, so the component has to pick up the ImageView
    // on its own node.
    EXPECT_EQ(a->ImageSource, n->GetComponent<Engine::ImageView>());
}

TEST_F(WidgetTest, SpinnersTurnClockwiseAt120DegreesASecond) {
    Node* spin = Node::Create("Spin");
    auto* r = spin->AddComponent<UI::UIRotation>();
    Node* mask = Node::Create("Mask");
    Node* image = Node::Create("Image", mask);
    auto* m = mask->AddComponent<UI::LoadingMaskCtrl>();
    m->loadingImage = image;
    app->StepSeconds(0.5f, 0.05f);
    // 120 degrees a second for 0.5 s is 60 degrees, and clockwise is negative. The mask turns its
    // loadingImage, not its own node.
    EXPECT_NEAR(spin->localRotation, -60.f, 0.5f);
    EXPECT_NEAR(image->localRotation, -60.f, 0.5f);
    r->Hide();
    m->Hide();
    app->StepSeconds(0.5f, 0.05f);
    EXPECT_NEAR(spin->localRotation, -60.f, 0.5f) << "still while hidden";
    EXPECT_FALSE(mask->activeSelf());
    m->Show();
    EXPECT_TRUE(mask->activeSelf());
}

TEST_F(WidgetTest, PulsingLabelBreathesBetweenItsBounds) {
    Node* n = Node::Create("Pulse");
    Node* label = Node::Create("Label", n);
    auto* t = label->AddComponent<Engine::Text>();
    auto* s = n->AddComponent<UI::UITextShine>();
    s->descText = t;
    // Both minimums start above and both maximums below the expected range, so the first sample
    // replaces them.
    float lo = 10, hi = -10, alo = 10, ahi = -10;
    for (int i = 0; i < 200; ++i) {
        app->Step(0.05f);
        lo = std::min(lo, label->localScale.x);
        hi = std::max(hi, label->localScale.x);
        alo = std::min(alo, t->color.a);
        ahi = std::max(ahi, t->color.a);
    }
    // Samples are 0.05 s apart and can miss the exact turning points, hence the tolerances.
    EXPECT_NEAR(lo, 0.8f, 0.02f);
    EXPECT_NEAR(hi, 1.0f, 0.02f);
    EXPECT_NEAR(alo, 0.5f, 0.03f);
    EXPECT_NEAR(ahi, 1.0f, 0.03f);
    // 0.3 is 0.1 beyond the upper end of 0.2, so the value is folded back to 0.2 - 0.1 = 0.1.
    EXPECT_FLOAT_EQ(UI::UITextShine::PingPong(0.3f, 0.2f), 0.1f);
}

TEST_F(WidgetTest, TextFitTakesTheLabelsWidthOnce) {
    Node* n = Node::Create("Fit");
    n->sizeDelta = {10, 50};
    auto* t = n->AddComponent<Engine::Text>();
    t->SetText("Pick a colour");
    auto* fit = n->AddComponent<UI::UITextFit>();
    fit->text = t;
    // The fit happens on a step and not on attaching, which leaves time to assign `text` after
    // AddComponent.
    app->Step();
    float w = n->sizeDelta.x;
    EXPECT_NEAR(w, t->preferredWidth(), 0.5f);
    EXPECT_GT(w, 50.f);
    EXPECT_FLOAT_EQ(n->sizeDelta.y, 50.f);
    t->SetText("Pick a much longer colour name");
    app->Step();
    EXPECT_FLOAT_EQ(n->sizeDelta.x, w) << "later texts do not resize it";
}

TEST_F(WidgetTest, SelectableMarksAndTexts) {
    Node* a = Node::Create("On");
    Node* b = Node::Create("Off");
    Node* holder = Node::Create("Tab");
    auto* sel = holder->AddComponent<UI::UISelectable>();
    sel->selectImage = a;
    sel->unselectImage = b;
    sel->OnSelect();
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    sel->OnUnSelect();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());

    auto* text = Node::Create("Label")->AddComponent<Engine::Text>();
    auto* st = holder->AddComponent<UI::UISelectableText>();
    st->text = text;
    st->selectColor = Engine::Color::Rgb(108, 92, 231);
    st->OnSelect();
    EXPECT_EQ(text->color, Engine::Color::Rgb(108, 92, 231));
    EXPECT_TRUE(text->bold);
    st->OnUnSelect();
    EXPECT_FALSE(text->bold);

    auto* img = Node::Create("Under")->AddComponent<Engine::Shape>();
    img->color = Engine::Color::Rgb(10, 20, 30);
    auto* tc = holder->AddComponent<UI::UISelectableWithTextColor>();
    tc->selectImage = img;
    tc->text = text;
    tc->OnUnSelect();
    // Unselecting lowers only the alpha and leaves red, green and blue alone, so OnSelect can
    // restore the colour by setting alpha back to 1.
    EXPECT_FLOAT_EQ(img->color.a, 0.01f);
    EXPECT_EQ(text->color, tc->unselectColor);
    tc->OnSelect();
    EXPECT_EQ(img->color, Engine::Color::Rgb(10, 20, 30)) << "colour kept, alpha back to 1";
}

TEST_F(WidgetTest, LayerSwitchesChangeOnlyOnAChange) {
    Node* back = Node::Create("Back");
    Node* fore = Node::Create("Fore");
    auto* bf = Node::Create("Switch")->AddComponent<UI::UIBackFore>();
    bf->backObj = back;
    bf->foreObj = fore;
    // The first step applies the initial state. With isTrigger left at its default, that is the
    // back layer.
    app->Step();
    EXPECT_TRUE(back->activeSelf());
    EXPECT_FALSE(fore->activeSelf());
    bf->Tigger(true);
    EXPECT_TRUE(fore->activeSelf());
    EXPECT_FALSE(back->activeSelf());
    fore->SetActive(false);  // someone else hid it meanwhile
    bf->Tigger(true);
    EXPECT_FALSE(fore->activeSelf()) << "the same state again changes nothing";
    bf->Tigger(false);
    EXPECT_TRUE(back->activeSelf());

    Node* only = Node::Create("Only");
    auto* f = Node::Create("Fore2")->AddComponent<UI::UIFore>();
    f->foreObj = only;
    // Set before the first step, so that step shows foreObj and the later Tigger(false) counts as
    // a change.
    f->isTrigger = true;
    app->Step();
    EXPECT_TRUE(only->activeSelf());
    f->Tigger(false);
    EXPECT_FALSE(only->activeSelf());
}

TEST_F(WidgetTest, HighlightChoiceIsStoredAnnouncedAndShownAgain) {
    auto* s = Selector<UIHighlightSelector>(5);
    s->SetData();
    EXPECT_EQ(Marks(s), (std::vector<bool>{false, false, true, false, false})) << "default theme 2";
    app->Step();
    // The tap has to pass from the cell's button through the cell to its owner, so this also
    // covers the wiring done in Selector.
    ASSERT_TRUE(app->Tap(s->childs[1]->node()->Path()));
    EXPECT_EQ(Prefs().GetInt(Utility::RuntimeDef::HighlightKey, -1), 1);
    EXPECT_EQ(Module::GameModule::Instance()->highlight, 1);
    auto themes = PostedNamed("HighlightTheme");
    ASSERT_EQ(themes.size(), 1u);
    EXPECT_EQ(themes[0].ints, std::vector<std::int32_t>{1});
    // A new selector has no choice of its own yet, so a mark on cell 1 must come from what the tap
    // left behind.
    auto* again = Selector<UIHighlightSelector>(5);
    again->SetData();
    EXPECT_EQ(Marks(again), (std::vector<bool>{false, true, false, false, false}));
}

TEST_F(WidgetTest, FillAnimationChoiceSwitchesTheEffect) {
    auto* s = Selector<UIFillAnimationSelector>(2);
    s->SetData();
    // Cell 0 stands for off and cell 1 for on, and with nothing stored the effect is on.
    EXPECT_EQ(Marks(s), (std::vector<bool>{false, true}));
    s->ProcessSelector(0);
    EXPECT_EQ(Prefs().GetInt(Utility::RuntimeDef::FillKey, -1), 0);
    EXPECT_FALSE(Module::GameModule::Instance()->fillAnim);
    EXPECT_EQ(Marks(s), (std::vector<bool>{true, false}));
    s->ProcessSelector(1);
    EXPECT_TRUE(Module::GameModule::Instance()->fillAnim);
}

TEST_F(WidgetTest, AStoredIndexBeyondTheCellsShowsNoMark) {
    Prefs().SetInt(Utility::RuntimeDef::HighlightKey, 7);
    auto* s = Selector<UIHighlightSelector>(5);
    s->SetData();
    EXPECT_EQ(Marks(s), std::vector<bool>(5, false));
    // The stored 7 is kept as it is, neither clamped to 4 nor reset to the default. No cell has
    // that index, so no mark is shown.
    EXPECT_EQ(s->curIndex, 7);
}
