// The side notice: slides in only with its work's thumbnail, stays ten seconds, slides back and is
// gone two seconds later; its buttons and the home panel's closing.
#include "ui_windows/WindowsKit.h"

#include "ui/popup/UISideFloatNotify.h"

using namespace QuorvelTest;
using namespace Quorvel;

namespace {

class SideNoticeTest : public WindowsTest {
protected:
    // Builds the notice as the game does: created by name, put on the canvas, given its picture,
    // then shown. SetData comes before Show, and null is returned when the object cannot be
    // created.
    UISideFloatNotify* Place(const std::string& level) {
        Engine::Node* n = F()->CreateObject("SideFloatNotify");
        if (!n) return nullptr;
        n->SetParent(canvas, false);
        auto* s = n->GetComponent<UISideFloatNotify>();
        s->SetData(level);
        s->Show();
        return s;
    }
    // Lets the decode on the worker finish within the first frames.
    void Settle() {
        // Ten steps of 0.01 s are 0.1 s of game time, against at least 30 ms of real time for the
        // worker. The steps are kept short so that the slide has hardly begun when a test looks at
        // it.
        for (int i = 0; i < 10; ++i) {
            app->Step(0.01f);
            SDL_Delay(3);
        }
    }
};

}  // namespace

TEST_F(SideNoticeTest, StaysWhereItWasPlacedWithoutAReadableThumbnail) {
    struct Case {
        const char* name;
        const char* level;
        const char* thumbnail;  // nullptr: none
    };
    // Three ways to have no usable picture: no file, a file that does not decode, and an id that
    // names no work.
    const Case cases[] = {{"no thumbnail", "v01910", nullptr},
                          {"not a picture", "v01911", "this is not a JPEG"},
                          {"an id that is no id", "../p", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.thumbnail) {
            std::filesystem::create_directories(WorkDir(c.level));
            // The text is stored under the thumbnail's name, so the file is found and fails at
            // decoding.
            ASSERT_TRUE(Engine::FileSystem::WriteTextAtomic(WorkDir(c.level) + "/thumbnail.jpg", c.thumbnail));
        }
        auto* s = Place(c.level);
        ASSERT_NE(s, nullptr);
        Engine::Ref<Engine::Node> root(s->node());
        Settle();
        // Three seconds are more than a slide takes, so a notice that wrongly started would have
        // left x = 0 by now.
        app->StepSeconds(3, 0.1f);
        ASSERT_FALSE(Gone(root));
        EXPECT_FLOAT_EQ(s->node()->anchoredPosition.x, 0.f);
        EXPECT_FALSE(s->previewImage->node()->activeSelf());
        // A notice that never slid in does not remove itself within this time, so the test takes
        // it away before the next case.
        Engine::Node::Destroy(s->node());
        app->Step();
    }
}

// Follows x over time: 0 when placed, -700 when fully in, and 0 again before the node is
// destroyed.
TEST_F(SideNoticeTest, SlidesInStaysTenSecondsAndLeaves) {
    MakeWork("v01912", 60);
    auto* s = Place("v01912");
    Engine::Ref<Engine::Node> root(s->node());
    Settle();
    ASSERT_NE(s->previewImage->texture, nullptr);
    EXPECT_TRUE(s->previewImage->node()->activeSelf());
    EXPECT_EQ(s->previewImage->texture->filterMode(), Engine::FilterMode::Bilinear);
    // The slide has started but not finished, as Settle used up about 0.1 s.
    EXPECT_TRUE(Engine::Tweens::IsTweening("Show"));
    app->StepSeconds(1.0f, 0.05f);
    EXPECT_NEAR(s->node()->anchoredPosition.x, -700.f, 0.01f);
    Snap("phone_side_notice");
    // About 0.1 + 1.0 + 9.8 = 10.9 s after placing, the notice is still fully in. The next 0.4 s
    // take it past the end of its stay, and it must have moved.
    app->StepSeconds(9.8f, 0.1f);
    EXPECT_NEAR(s->node()->anchoredPosition.x, -700.f, 0.01f) << "still in after 9.8 s";
    app->StepSeconds(0.4f, 0.1f);
    EXPECT_GT(s->node()->anchoredPosition.x, -700.f) << "on its way back after 10 s";
    app->StepSeconds(0.9f, 0.1f);
    EXPECT_NEAR(s->node()->anchoredPosition.x, 0.f, 0.01f);
    // Back at its starting place the node still exists; its removal follows later, not with the
    // end of the slide.
    EXPECT_FALSE(Gone(root));
    app->StepSeconds(1.0f, 0.1f);
    EXPECT_TRUE(Gone(root)) << "gone 2 s after it started back";
}

TEST_F(SideNoticeTest, ItsButtonsAndTheHomePanelClosingIt) {
    MakeWork("v01913", 60);
    auto* bus = Module::MessageModule::Instance();
    // Handlers that other objects registered are part of this number, so the checks below compare
    // against it and not against zero.
    const std::size_t before = bus->HandlerCount("CloseHomePanel");
    struct Case {
        const char* name;
        const char* act;
    };
    const Case cases[] = {{"close button", "close"}, {"picture", "image"}, {"home panel closes", "home"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posted.clear();
        auto* s = Place("v01913");
        Engine::Ref<Engine::Node> root(s->node());
        Settle();
        // Long enough for the slide in to finish, so the notice is tapped while fully on the
        // screen.
        app->StepSeconds(1.1f, 0.05f);
        EXPECT_EQ(bus->HandlerCount("CloseHomePanel"), before + 1);
        const std::string act = c.act;
        if (act == "close") {
            ASSERT_TRUE(app->Tap(s->closeBtn->node()->Path()));
            app->StepSeconds(1.0f, 0.05f);
            EXPECT_NEAR(s->node()->anchoredPosition.x, 0.f, 0.01f);
            EXPECT_FALSE(Gone(root));
            // Together with the 1.0 s above this makes 2.05 s since the tap, just past the two
            // seconds after which the node goes.
            app->StepSeconds(1.05f, 0.05f);
            EXPECT_TRUE(Gone(root));
            EXPECT_TRUE(PostedNamed("EnterLevel").empty());
        } else if (act == "image") {
            // The tap goes to the parent of the preview image, which takes the press. This way out
            // skips the slide back and is done within a frame.
            ASSERT_TRUE(app->Tap(s->previewImage->node()->parent()->Path()));
            app->Step();
            EXPECT_TRUE(Gone(root));
            auto enter = PostedNamed("EnterLevel");
            // Asserted before the message is read by index.
            ASSERT_EQ(enter.size(), 1u);
            EXPECT_EQ(enter[0].text, std::vector<std::string>{"v01913"});
            EXPECT_EQ(enter[0].ints, std::vector<std::int32_t>{1});
        } else {
            bus->PostMessage("CloseHomePanel");
            app->Step();
            EXPECT_TRUE(Gone(root));
        }
        // Back at the starting count in all three ways of closing. A handler left behind would be
        // called for a destroyed notice on the next "CloseHomePanel".
        EXPECT_EQ(bus->HandlerCount("CloseHomePanel"), before) << "unsubscribed";
        // The tweens are looked up by name, so one left running here would also be found by the
        // checks of a later notice.
        EXPECT_FALSE(Engine::Tweens::IsTweening("Show"));
        EXPECT_FALSE(Engine::Tweens::IsTweening("Hide"));
    }
}
