/*
 * Steps a running app frame by frame and checks what nodes, components, coroutines, tweens and
 * scene loads have done by then. Many cases share one pattern: callbacks append short strings to a
 * vector, the test steps the app, then compares the vector with the expected order. Probes reach
 * the fixture's vector through a file-level pointer that they do not check, so their callbacks may
 * run only between set-up and tear-down. Some work is put off to a later point in the frame, so
 * where a check stands relative to a step matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Coroutine.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/Tween.h"

using namespace Quorvel::Engine;

namespace {
std::vector<std::string>* g_log = nullptr;
struct Probe : Component {
    std::string tag;
    void Awake() override { g_log->push_back(tag + ":Awake"); }
    void OnEnable() override { g_log->push_back(tag + ":OnEnable"); }
    void Start() override { g_log->push_back(tag + ":Start"); }
    void Update(float) override { g_log->push_back(tag + ":Update"); }
    void OnDisable() override { g_log->push_back(tag + ":OnDisable"); }
    void OnDestroy() override { g_log->push_back(tag + ":OnDestroy"); }
};
}  // namespace

class NodeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_log = &log;
    }
    void TearDown() override {
        // The base tears down first, so a Probe callback fired during it still has a log to write
        // to.
        EngineTest::TearDown();
        g_log = nullptr;
    }
    Probe* AddProbe(Node* n, const char* tag) {
        // On an active node Awake fires inside this call, while the tag is still empty, and logs
        // ":Awake". On an inactive node it waits until activation, by which time the tag is set.
        auto* p = n->AddComponent<Probe>();
        p->tag = tag;  // set after Awake ran: tests use the tag from the next callback on
        return p;
    }
    std::vector<std::string> log;
};

TEST_F(NodeTest, LifecycleOrderAcrossActivationAndDestroy) {
    Node* n = Node::Create("N");
    n->SetActive(false);
    auto* p = AddProbe(n, "p");
    EXPECT_TRUE(log.empty());  // inactive: no Awake yet
    n->SetActive(true);
    app->Step();
    app->Step();
    EXPECT_EQ(log, (std::vector<std::string>{"p:Awake", "p:OnEnable", "p:Start", "p:Update", "p:Update"}));
    log.clear();
    // Four callbacks are left to expect: the disabled probe misses the frame, no frame runs
    // between enabling and deactivating it, Start does not repeat, and destroying an already
    // inactive node adds no further OnDisable.
    p->SetEnabled(false);
    app->Step();
    p->SetEnabled(true);
    n->SetActive(false);
    Node::Destroy(n);
    EXPECT_EQ(Scene::FindRoot("N"), nullptr);  // marked: lookups skip it at once
    app->Step();
    EXPECT_EQ(log, (std::vector<std::string>{"p:OnDisable", "p:OnEnable", "p:OnDisable", "p:OnDestroy"}));
}

TEST_F(NodeTest, StartRunsBeforeTheFirstDrawEvenWhenCreatedDuringUpdate) {
    struct Spawner : Component {
        bool done = false;
        void Update(float) override {
            if (done) return;
            done = true;
            auto* p = Node::Create("Child", node())->AddComponent<Probe>();
            p->tag = "c";
        }
    };
    Node::Create("S")->AddComponent<Spawner>();
    app->Step();
    // Searches for single entries because the child's earliest callbacks ran before its tag was
    // set. Finding c:Start after one step shows that Start ran in the very frame that created the
    // child.
    EXPECT_NE(std::find(log.begin(), log.end(), "c:Start"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "c:Update"), log.end());  // first Update next frame
}

TEST_F(NodeTest, LookupByPathAndTypeAndUniqueIds) {
    Node* root = Node::Create("Root");
    Node* panel = Node::Create("Panel", root);
    Node* container = Node::Create("Container", panel);
    container->SetActive(false);
    container->AddComponent<Probe>();
    // Find starts below the node it is called on, so that node's name is left out, while
    // FindByPath begins with the root's name. Both reach the inactive container.
    EXPECT_EQ(root->Find("Panel/Container"), container);
    EXPECT_EQ(Scene::FindByPath("Root/Panel/Container"), container);
    EXPECT_EQ(root->Find("Panel/Missing"), nullptr);
    EXPECT_EQ(container->Path(), "Root/Panel/Container");
    EXPECT_EQ(Scene::FindObjectOfType<Probe>(), nullptr);  // inactive ones only on request
    EXPECT_NE(Scene::FindObjectOfType<Probe>(true), nullptr);
    EXPECT_NE(root->GetInstanceID(), panel->GetInstanceID());
    EXPECT_NE(panel->GetInstanceID(), container->GetComponent<Probe>()->GetInstanceID());
}

TEST_F(NodeTest, SceneLoadDestroysAllButSurvivorsAtTheEndOfTheFrame) {
    Node* keep = Node::Create("Keep");
    keep->DontDestroyOnLoad();
    AddProbe(Node::Create("Old"), "old");
    app->RegisterScene(2, "Paint", [] { Node::Create("New"); });
    struct Loader : Component {
        App* a;
        void Update(float) override {
            // Called from inside a frame, the load is put off until the frame ends, so its results
            // are checked only after the step.
            a->LoadScene(2);
            // Still there for the rest of this frame.
            EXPECT_NE(Scene::FindRoot("Old"), nullptr);
            Node::Destroy(this);
        }
    };
    Node::Create("L")->AddComponent<Loader>()->a = app.get();
    app->Step();
    EXPECT_EQ(app->activeScene(), 2);
    EXPECT_EQ(Scene::FindRoot("Old"), nullptr);
    EXPECT_NE(Scene::FindRoot("Keep"), nullptr);
    EXPECT_NE(Scene::FindRoot("New"), nullptr);
    // Shows that the old probe was really destroyed, not just hidden from lookups as a marked node
    // is.
    EXPECT_NE(std::find(log.begin(), log.end(), "old:OnDestroy"), log.end());
}

// Rect transform cases: parent 1000 x 500, pivot centre.
TEST_F(NodeTest, RectTransformPlacement) {
    Node* p = Node::Create("P");
    p->sizeDelta = {1000, 500};
    struct Case {
        // Top-left case traced: the anchor is the parent's corner (-500, 250), the position moves
        // the pivot to (-490, 230), and the bottom edge lies 50 lower, at 180. Where the anchors
        // are apart, the size is added to their distance: the bottom bar is 1000 - 40 = 960 wide,
        // from -480 to 480.
        Vec2 amin, amax, pivot, pos, size;
        Rect expectWorld;  // in the parent's space (parent at the origin)
    } cases[] = {
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {-500, -250, 1000, 500}},         // stretch full
        {{0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50}, {-490, 180, 100, 50}},           // top-left
        {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 30}, {200, 100}, {-100, -220, 200, 100}},  // bottom centre
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-40, 80}, {-480, -250, 960, 80}},          // stretched bottom bar
    };
    for (auto& c : cases) {
        Node* n = Node::Create("N", p);
        n->anchorMin = c.amin;
        n->anchorMax = c.amax;
        n->pivot = c.pivot;
        n->anchoredPosition = c.pos;
        n->sizeDelta = c.size;
        Vec2 corners[4];
        // Corner 0 is the bottom-left and corner 2 the top-right, enough to fix an unrotated
        // rectangle.
        n->GetWorldCorners(corners);
        EXPECT_NEAR(corners[0].x, c.expectWorld.x, 1e-3);
        EXPECT_NEAR(corners[0].y, c.expectWorld.y, 1e-3);
        EXPECT_NEAR(corners[2].x, c.expectWorld.xMax(), 1e-3);
        EXPECT_NEAR(corners[2].y, c.expectWorld.yMax(), 1e-3);
    }
    // Offsets move one corner only.
    Node* n = Node::Create("O", p);
    n->anchorMin = {0, 0};
    n->anchorMax = {1, 1};
    n->sizeDelta = {0, 0};
    // Under full stretch the offsets count from the parent's corners: min gives -500 + 10 = -490
    // and -250 + 20 = -230, max gives 500 - 30 = 470 and 250 - 40 = 210. Setting the max must not
    // disturb the min.
    n->SetOffsetMin({10, 20});
    n->SetOffsetMax({-30, -40});
    Vec2 k[4];
    n->GetWorldCorners(k);
    EXPECT_NEAR(k[0].x, -490, 1e-3);
    EXPECT_NEAR(k[0].y, -230, 1e-3);
    EXPECT_NEAR(k[2].x, 470, 1e-3);
    EXPECT_NEAR(k[2].y, 210, 1e-3);
    // Reparenting keeps the world placement.
    Node* q = Node::Create("Q");
    q->anchoredPosition = {300, 100};
    // Q shifts and doubles whatever hangs below it, so the reparenting needs a new local placement
    // to keep the world position unchanged.
    q->localScale = {2, 2, 1};
    Vec3 before = n->position();
    n->SetParent(q, true);
    EXPECT_NEAR(n->position().x, before.x, 1e-3);
    EXPECT_NEAR(n->position().y, before.y, 1e-3);
}

namespace {
struct Routines : Component {
    std::vector<std::string>* out;
    Coroutine Inner() {
        out->push_back("inner-start");
        co_await WaitSeconds{0.5f};
        out->push_back("inner-end");
    }
    Coroutine Outer() {
        out->push_back("outer-start");
        co_await NextFrame{};
        out->push_back("after-frame");
        // Inner runs up to its own wait without giving up the frame, which is why a single step
        // logs both after-frame and inner-start.
        co_await Inner();
        out->push_back("after-inner");
        co_await Tweens::Scale(node(), 2.f, 0.25f);
        out->push_back("after-tween");
    }
};
struct FakeRequest {
    bool done = false;
    std::vector<std::function<void()>> cbs;
    bool IsDone() const { return done; }
    // A callback registered after completion runs at once, so a late waiter is not left hanging.
    void OnDone(std::function<void()> f) {
        if (done) f();
        else cbs.push_back(std::move(f));
    }
    void Finish() {
        done = true;
        // The list is moved out before the calls, and done is already set: a callback that
        // registers another has it run at once and cannot grow the vector being looped over. A
        // second Finish finds an empty list.
        auto c = std::move(cbs);
        for (auto& f : c) f();
    }
};
}  // namespace

TEST_F(NodeTest, CoroutinesWaitForFramesSecondsNestedRoutinesAndTweens) {
    std::vector<std::string> out;
    auto* r = Node::Create("R")->AddComponent<Routines>();
    r->out = &out;
    r->StartCoroutine(r->Outer());
    EXPECT_EQ(out, (std::vector<std::string>{"outer-start"}));  // ran to its first wait
    app->Step();
    EXPECT_EQ(out.back(), "inner-start");
    app->StepSeconds(0.4f);
    EXPECT_EQ(out.back(), "inner-start");
    // 0.4 + 0.2 = 0.6 s passes the 0.5 s wait. The tween has then used about 0.1 s of its 0.25 s,
    // so after-tween has to wait for the next 0.3 s.
    app->StepSeconds(0.2f);
    EXPECT_EQ(out.back(), "after-inner");
    app->StepSeconds(0.3f);
    EXPECT_EQ(out.back(), "after-tween");
    EXPECT_FLOAT_EQ(r->node()->localScale.x, 2.f);
    EXPECT_EQ(Coroutines::Count(), 0u);
}

TEST_F(NodeTest, CoroutinesAwaitDoneObjectsAndStopWithTheirOwner) {
    // Static because a local class cannot use the test's automatic variables. The reset below
    // matters when the test is repeated in one process, as statics keep their values.
    static FakeRequest req;
    req = FakeRequest{};
    static int resumed = 0;
    resumed = 0;
    struct Waiter : Component {
        static Coroutine Wait() {
            co_await req;
            ++resumed;
        }
    };
    auto* a = Node::Create("A")->AddComponent<Waiter>();
    auto* b = Node::Create("B")->AddComponent<Waiter>();
    a->StartCoroutine(Waiter::Wait());
    b->StartCoroutine(Waiter::Wait());
    EXPECT_EQ(Coroutines::Count(), 2u);
    // FakeRequest has no way to unregister, so Finish must cope with a callback whose routine is
    // already gone.
    Node::Destroy(b->node());
    app->Step();  // b is gone with its routine
    EXPECT_EQ(Coroutines::Count(), 1u);
    req.Finish();  // a completion for the stopped routine does nothing
    app->Step();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(Coroutines::Count(), 0u);
}

TEST_F(NodeTest, TweensEaseCompleteAndCancelById) {
    Node* n = Node::Create("T");
    n->SetLocalScale(0);
    bool completed = false;
    Tweens::Scale(n, 1.f, 0.2f).SetEase(Ease::InOutCubic).SetId("Show1").OnComplete([&] { completed = true; });
    // Half of 0.2 s is t = 0.5, where the curve gives 4 x 0.5 x 0.5 x 0.5 = 0.5.
    app->StepSeconds(0.1f);
    EXPECT_NEAR(n->localScale.x, 0.5f, 0.02f);  // cubic in-out is symmetric
    app->StepSeconds(0.11f);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(n->localScale.x, 1.f);

    bool second = false;
    Tweens::LocalMoveX(n, 1080, 0.2f).SetId("Hide1").OnComplete([&] { second = true; });
    app->StepSeconds(0.1f);
    // Cancel returns the number of tweens it stopped and leaves the node part-way to 1080 instead
    // of jumping to the end.
    EXPECT_EQ(Tweens::Cancel("Hide1"), 1);
    float x = n->localPosition().x;
    app->StepSeconds(0.2f);
    EXPECT_FALSE(second);  // cancelled without completing
    EXPECT_FLOAT_EQ(n->localPosition().x, x);

    // A tween on a destroyed node stops quietly.
    Tweens::Scale(n, 3.f, 1.f).OnComplete([&] { second = true; });
    Node::Destroy(n);
    // Longer than the tween's 1 s, so one that outlived its node would have set the flag by now.
    app->StepSeconds(1.2f);
    EXPECT_FALSE(second);
    EXPECT_EQ(Tweens::Count(), 0);
}

TEST_F(NodeTest, SequencesRunStepsInOrder) {
    Node* n = Node::Create("S");
    std::vector<std::string> order;
    // Steps are functions, not ready tweens: each is called when its turn comes, so "b" is missing
    // after 0.1 s and the second tween is created only once the first has ended. Both need 0.4 s,
    // well inside the 0.6 s stepped in total.
    Tweens::Sequence({[&] { order.push_back("a"); return Tweens::Scale(n, 2.f, 0.2f); },
                      [&] { order.push_back("b"); return Tweens::Scale(n, 0.f, 0.2f); }})
        .OnComplete([&] { order.push_back("done"); });
    app->StepSeconds(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"a"}));
    app->StepSeconds(0.5f);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "done"}));
    EXPECT_FLOAT_EQ(n->localScale.x, 0.f);
}

TEST_F(NodeTest, PauseResumeAndQuitNotificationsFromSystemEvents) {
    struct Listener : Component {
        std::vector<std::string>* out;
        void OnApplicationPause(bool p) override { out->push_back(p ? "pause" : "resume"); }
        void OnApplicationQuit() override { out->push_back("quit"); }
    };
    std::vector<std::string> got;
    Node::Create("L")->AddComponent<Listener>()->out = &got;
    auto window = [](Uint8 ev) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = ev;
        SDL_PushEvent(&e);
    };
    auto app_event = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    };
    window(SDL_WINDOWEVENT_FOCUS_LOST);  // desktop: away when the window loses focus
    app->Step();
    window(SDL_WINDOWEVENT_MINIMIZED);   // still away: no second pause
    app->Step();
    window(SDL_WINDOWEVENT_RESTORED);    // restored but without focus: still paused
    app->Step();
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    app->Step();
    app_event(SDL_APP_WILLENTERBACKGROUND);  // mobile
    app->Step();
    EXPECT_TRUE(app->paused());
    app_event(SDL_APP_DIDENTERFOREGROUND);
    app->Step();
    app_event(SDL_QUIT);
    app->Step();
    EXPECT_TRUE(app->quitRequested());
    // Seven events give five notifications: minimising and restoring change nothing while the
    // focus is away, and quitting adds its own entry after the two pause and resume pairs.
    EXPECT_EQ(got, (std::vector<std::string>{"pause", "resume", "pause", "resume", "quit"}));
}

TEST_F(NodeTest, AResumeThatLoadsASceneAtOnceReachesNoComponentOfTheOldOne) {
    // A return from the background may relaunch: outside the frame loop the scene load runs at once,
    // in the middle of the notification.
    struct Relauncher : Component {
        App* app = nullptr;
        void OnApplicationPause(bool p) override {
            // Destroys the old scene, this component included, so nothing of the component may be
            // used after the call.
            if (!p) app->LoadScene(7);
        }
    };
    struct Listener : Component {
        int* calls = nullptr;
        void OnApplicationPause(bool) override { ++*calls; }
    };
    int calls = 0, loads = 0;
    app->RegisterScene(7, "Next", [&] { ++loads; });
    // Pausing before any component exists keeps the pause out of the count, so calls can rise only
    // through the resume.
    app->SetPaused(true);
    Node::Create("First")->AddComponent<Relauncher>()->app = app.get();
    for (int i = 0; i < 20; ++i) Node::Create("Later" + std::to_string(i))->AddComponent<Listener>()->calls = &calls;
    app->SetPaused(false);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(calls, 0) << "the old scene is gone before its later components hear of the return";
}
