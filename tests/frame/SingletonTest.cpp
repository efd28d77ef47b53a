/*
 * Drives the per-type Singleton through two empty module classes: creation on first use, adoption
 * of a placed component, and the null answer after quitting or destruction. The fixture builds a
 * headless App for each test and clears both types' state. It gathers error lines, which lets the
 * tests tell a silent creation from a reported adoption.
 */
#include "frame/Singleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Log.h"

using namespace Quorvel;
using namespace Quorvel::Engine;

namespace Quorvel::Module {
class TestModuleA : public Singleton<TestModuleA> {};
class TestModuleB : public Singleton<TestModuleB> {};
}  // namespace Quorvel::Module
using Quorvel::Module::TestModuleA;
using Quorvel::Module::TestModuleB;

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppConfig cfg;
        cfg.headless = true;
        cfg.width = 108;
        cfg.height = 192;
        app = std::make_unique<App>(cfg);
        // The state belongs to the type, not to the fixture, so it outlives a test; a module
        // retired by the quit or destroy test would otherwise still answer null in the next one.
        TestModuleA::ResetForTesting();
        TestModuleB::ResetForTesting();
        SetLogSink([this](LogLevel l, std::string_view s) {
            if (l == LogLevel::Error) errors.emplace_back(s);
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so it goes first: the App's shutdown may log, and errors
        // dies with the fixture.
        SetLogSink({});
        app.reset();
        TestModuleA::ResetForTesting();
        TestModuleB::ResetForTesting();
    }
    std::unique_ptr<App> app;
    std::vector<std::string> errors;
};

TEST_F(SingletonTest, CreatedOnFirstUseOnASurvivingNodeAndReusedSilently) {
    TestModuleA* a = TestModuleA::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->node()->name(), "Singleton_Quorvel.Module.TestModuleA");
    EXPECT_TRUE(a->node()->dontDestroyOnLoad());
    EXPECT_EQ(TestModuleA::Instance(), a);
    EXPECT_TRUE(errors.empty());
    // A scene load keeps it.
    app->RegisterScene(1, "Other", [] { Node::Create("SceneObject"); });
    app->LoadScene(1);
    app->Step();
    EXPECT_EQ(TestModuleA::Instance(), a);
    EXPECT_NE(Scene::FindRoot("Singleton_Quorvel.Module.TestModuleA"), nullptr);
}

TEST_F(SingletonTest, AdoptsOneHandPlacedObjectWithAnErrorLine) {
    Node* placed = Node::Create("PlacedA");
    auto* mine = placed->AddComponent<TestModuleA>();
    EXPECT_EQ(TestModuleA::Instance(), mine);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "[Singleton] Using instance already created: PlacedA");
}

TEST_F(SingletonTest, TwoHandPlacedObjectsGiveOneOfThemAndNoLog) {
    auto* x = Node::Create("A1")->AddComponent<TestModuleA>();
    auto* y = Node::Create("A2")->AddComponent<TestModuleA>();
    TestModuleA* got = TestModuleA::Instance();
    // Which of the two is chosen is left open, so callers can't count on the first one placed.
    EXPECT_TRUE(got == x || got == y);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SingletonTest, AfterQuitEveryModuleAnswersNone) {
    ASSERT_NE(TestModuleA::Instance(), nullptr);
    app->Quit();
    app->Step();
    EXPECT_EQ(TestModuleA::Instance(), nullptr);
    EXPECT_EQ(TestModuleB::Instance(), nullptr);  // never created, still none
}

TEST_F(SingletonTest, DestroyingTheModuleRetiresItForGood) {
    TestModuleA* a = TestModuleA::Instance();
    Node::Destroy(a->node());
    // The step gives the destruction a frame to take effect before the module is asked for again.
    app->Step();
    EXPECT_EQ(TestModuleA::Instance(), nullptr);
    // The null answer must not have built a replacement node under the old name either.
    EXPECT_EQ(Scene::FindRoot("Singleton_Quorvel.Module.TestModuleA"), nullptr);
}
