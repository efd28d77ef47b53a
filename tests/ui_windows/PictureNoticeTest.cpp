// The picture notice: its preview through the thumbnail pool, repaint and delete behind their
// confirmations (records and files really gone), save and share with their button states, and
// every button of both panels wired.
#include "ui_windows/WindowsKit.h"

#include "content/PhotoImport.h"
#include "ui/popup/UINotices.h"

using namespace QuorvelTest;
using namespace Quorvel;
namespace fs = std::filesystem;
using UI::NotifyType;
using UI::UINotifyWithTexture;

namespace {

// Every test opens its notice through Pop, which swaps the album and the share sheet for recording
// ones, then steps frames until the notice's own work has ended.
class NoticeTest : public WindowsTest {
protected:
    // Each call makes a new album and share sheet, so the members belong to the notice popped last
    // and their counts start from zero. With an earlier notice still open, its album can no longer
    // be reached through them.
    UINotifyWithTexture* Pop(const std::string& level, NotifyType type) {
        auto* w = F()->PopNotifyWithTexture(canvas, level, type);
        if (!w) return nullptr;
        album = std::make_shared<TestAlbum>(dir / "Pictures");
        share = std::make_shared<TestShare>();
        w->photoAlbum = album;
        w->shareSheet = share;
        return w;
    }
    // Frames until the pool has delivered (the decode runs on a worker).
    void WaitForPreview(UINotifyWithTexture* w) {
        // Step moves the app's clock and SDL_Delay gives the worker real time; stepping alone
        // could use up all the rounds before the decode is done. Running out of rounds is no
        // failure here, so callers check the texture themselves.
        for (int i = 0; i < 200 && !w->previewImage->texture; ++i) {
            app->Step(0.02f);
            SDL_Delay(2);
        }
    }
    // Frames until the notice's save or share routine has ended.
    void WaitForRoutines(UINotifyWithTexture* w) {
        // Returns at once when neither routine runs, so it may also be called after a button that
        // starts none.
        for (int i = 0; i < 400 && (w->IsSaving() || w->IsSharing()); ++i) {
            app->Step(0.02f);
            SDL_Delay(2);
        }
    }
    UI::UIConfirmWarning* Confirmation(UINotifyWithTexture* w) {
        // The confirmation is searched below the notice's own node, so one opened elsewhere would
        // not be found. Null means none is open.
        return w->node()->GetComponentInChildren<UI::UIConfirmWarning>();
    }
    std::shared_ptr<TestAlbum> album;
    std::shared_ptr<TestShare> share;
};

}  // namespace

TEST_F(NoticeTest, PreviewComesFromThePoolAndIsLetGoWhenTheNoticeCloses) {
    MakeWork("v01900", 40);
    auto* pool = Module::ImageLoadModule::Instance();
    auto* w = Pop("v01900", NotifyType::Progress);
    ASSERT_NE(w, nullptr);
    // Keeps a handle that can still be asked about the node after closing; the window pointer must
    // not be used by then.
    Engine::Ref<Engine::Node> root(w->node());
    WaitForPreview(w);
    ASSERT_NE(w->previewImage->texture, nullptr) << "the work's own thumbnail";
    EXPECT_EQ(w->previewImage->texture->name, "v01900");
    // The thumbnail written by MakeWork is 256 pixels wide, so this width shows that the file was
    // loaded at its own size.
    EXPECT_EQ(w->previewImage->texture->width(), 256);
    EXPECT_TRUE(pool->IsInPool("v01900"));
    EXPECT_EQ(pool->UseCount("v01900"), 1);

    // A second holder of the same picture gets the pooled texture at once.
    auto* again = Pop("v01900", NotifyType::Progress);
    // A single step has to do, without waiting for a worker, because the picture is already in the
    // pool.
    app->Step();
    EXPECT_EQ(again->previewImage->texture, w->previewImage->texture);
    EXPECT_EQ(pool->UseCount("v01900"), 2);
    // Closing by force gives up the use within one step, while Hide below is given 0.3 s of frames
    // to finish.
    again->HideForce();
    app->Step();
    EXPECT_EQ(pool->UseCount("v01900"), 1);
    w->Hide();
    app->StepSeconds(0.3f, 0.05f);
    EXPECT_TRUE(Gone(root));
    EXPECT_EQ(pool->UseCount("v01900"), 0) << "may leave the pool now";
    EXPECT_TRUE(pool->IsInPool("v01900")) << "but is kept while there is room";
}

TEST_F(NoticeTest, ANoticeClosedBeforeItsPreviewArrivesGetsNothingAndHoldsNothing) {
    MakeWork("v01900", 40);
    auto* pool = Module::ImageLoadModule::Instance();
    auto* w = Pop("v01900", NotifyType::Progress);
    app->Step();  // started: the load runs
    // Makes sure the load is really under way; otherwise closing the notice now would not test a
    // late delivery.
    ASSERT_EQ(pool->RunningCount(), 1u);
    w->HideForce();
    // Lets the load run out after the notice is gone. Only then does a use count of 0 show that
    // the delivery took no hold on the picture.
    for (int i = 0; i < 100 && pool->RunningCount() > 0; ++i) {
        app->Step(0.02f);
        SDL_Delay(2);
    }
    EXPECT_EQ(pool->RunningCount(), 0u);
    EXPECT_EQ(pool->UseCount("v01900"), 0);
}

TEST_F(NoticeTest, RepaintAndDeleteAskFirstThenRemoveTheWork) {
    struct Case {
        const char* name;
        NotifyType type;
        int percent;
        bool viaDelete;
    };
    // The percentage also picks the list in MakeWork: 40 goes to the works in progress, 100 to the
    // finished ones, so both lists are tested with both actions.
    const Case cases[] = {
        {"repaint a started picture", NotifyType::Progress, 40, false},
        {"repaint a finished picture", NotifyType::Finish, 100, false},
        {"delete a started picture", NotifyType::Progress, 40, true},
        {"delete a finished picture", NotifyType::Finish, 100, true},
    };
    auto* pool = Module::ImageLoadModule::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posted.clear();
        MakeWork("v01900", c.percent);
        MakeWork("v01901", 55);  // another work, untouched
        CachePackage(Data(), "v01900");
        // The favourite is set in the stored list and in the lookup set, so that the two agree
        // before the work is removed.
        P()->favLevelArchive = std::vector<std::string>{"v01900"};
        P()->favLevelHash = {"v01900"};
        auto* w = Pop("v01900", c.type);
        ASSERT_NE(w, nullptr);
        Engine::Ref<Engine::Node> root(w->node());
        WaitForPreview(w);
        // The preview must be in the pool beforehand, or the later check that it has left would
        // hold without any removal.
        ASSERT_TRUE(pool->IsInPool("v01900"));
        app->StepSeconds(0.25f, 0.05f);

        // The panel's button asks, over the notice; cancelling changes nothing.
        Engine::Node* panel = c.type == NotifyType::Progress ? w->inProcessNotifyPanel : w->finishNotifyPanel;
        // Both panels use the same paths for these buttons, so the path depends on the action
        // alone.
        std::string btn = std::string(c.viaDelete ? "DeleteBtnCol/DeleteBtn" : "RepaintBtnCol/RepaintBtn");
        ASSERT_TRUE(app->Tap(panel->Find(btn)->Path()));
        auto* ask = Confirmation(w);
        ASSERT_NE(ask, nullptr) << "a confirmation over the notice";
        EXPECT_EQ(ask->titleText->text(), L(c.viaDelete ? "DELETE" : "REPAINT") + "?");
        EXPECT_EQ(ask->descText->text(), L("DELETE_WARNING"));
        app->StepSeconds(0.25f, 0.05f);
        ASSERT_TRUE(app->Tap(ask->cancelBtn->node()->Path()));
        app->StepSeconds(0.25f, 0.05f);
        // Cancelling must take away the confirmation and leave the progress file on disk, with no
        // removal announced.
        EXPECT_EQ(Confirmation(w), nullptr);
        EXPECT_TRUE(fs::exists(WorkDir("v01900") + "/pp.sv"));
        EXPECT_TRUE(PostedNamed("RemoveRecord").empty());

        ASSERT_TRUE(app->Tap(panel->Find(btn)->Path()));
        // Looked up again because the first confirmation is gone; the old pointer must not be
        // used.
        ask = Confirmation(w);
        ASSERT_NE(ask, nullptr);
        app->StepSeconds(0.25f, 0.05f);
        ASSERT_TRUE(app->Tap(ask->confirmBtn->node()->Path()));
        app->Step();
        EXPECT_TRUE(Gone(root)) << "the notice closes at once";

        // Records: gone from the stored percentages and both lists; favourite kept.
        EXPECT_EQ(P()->GetLevelState("v01900"), Module::LevelState::Normal);
        EXPECT_EQ(P()->GetLevelProgress("v01900"), 0);
        EXPECT_EQ(StoredProgress().find("v01900"), std::string::npos) << StoredProgress();
        EXPECT_NE(StoredProgress().find("v01901"), std::string::npos);
        EXPECT_TRUE(P()->IsLevelFav("v01900"));
        // Files: the work directory with its progress and thumbnail; the package only on delete.
        EXPECT_FALSE(fs::exists(WorkDir("v01900")));
        EXPECT_TRUE(fs::exists(WorkDir("v01901") + "/thumbnail.jpg"));
        // For a repaint the package must still exist, for a delete it must not: with viaDelete
        // true the expected value is false.
        EXPECT_EQ(fs::exists(Data() + "/cache/l/v01900.pdf"), !c.viaDelete);
        // The pooled preview goes, so every cell loads the picture again.
        EXPECT_FALSE(pool->IsInPool("v01900"));
        // Lists and cells refresh on "RemoveRecord"; a repaint opens the picture from the start.
        std::vector<std::string> order;
        // Keeps the posting order of the two messages that matter and drops the rest, so
        // "RemoveRecord" has to come before "EnterLevel".
        for (auto& p : posted)
            if (p.name == "RemoveRecord" || p.name == "EnterLevel") order.push_back(p.name);
        if (c.viaDelete) {
            EXPECT_EQ(order, std::vector<std::string>{"RemoveRecord"});
        } else {
            EXPECT_EQ(order, (std::vector<std::string>{"RemoveRecord", "EnterLevel"}));
            auto enter = PostedNamed("EnterLevel");
            EXPECT_EQ(enter[0].text, std::vector<std::string>{"v01900"});
            EXPECT_EQ(enter[0].ints, std::vector<std::int32_t>{1});
        }
        // MakeWork appends without looking for duplicates, so without this v01901 would stand in
        // the list once more with each case.
        P()->inProgressList.clear();
        P()->finishedList.clear();
        P()->progressDictArchive.clear();
        app->StepSeconds(0.3f, 0.05f);
    }
}

TEST_F(NoticeTest, SaveDimsTheButtonSavesOnceAndStaysSpent) {
    MakeWork("v01900", 100);
    CachePackage(Data(), "v01900");
    auto* w = Pop("v01900", NotifyType::Finish);
    app->StepSeconds(0.25f, 0.05f);
    EXPECT_EQ(w->saveText->text(), L("SAVE"));
    // Set by hand so that the check after the press shows the save has cleared it.
    P()->triggerPause = true;
    w->OnSaveBtn();
    // Disabled and dimmed in the same frame, so a second press starts nothing.
    EXPECT_FALSE(w->saveBtn->interactable);
    EXPECT_FLOAT_EQ(w->saveText->color.a, 0.2f);
    EXPECT_FLOAT_EQ(w->saveImage->color.a, 0.2f);
    EXPECT_FALSE(P()->triggerPause);
    // Calls the handler directly, past the disabled button, so the handler itself has to refuse a
    // second save.
    w->OnSaveBtn();
    WaitForRoutines(w);
    // One save for two calls.
    EXPECT_EQ(album->saves, 1);
    EXPECT_TRUE(fs::exists(dir / "Pictures/Quorvel/v01900.jpg"));
    // Decoding the file shows that an image was written, not merely a file with the right name.
    auto saved = Engine::LoadImageFile(dir / "Pictures/Quorvel/v01900.jpg");
    ASSERT_TRUE(saved) << "a real picture";
    EXPECT_EQ(Floats(), std::vector<std::string>{L("SAVED_DESC")});
    EXPECT_EQ(w->saveText->text(), L("SAVED"));
    EXPECT_FALSE(w->saveBtn->interactable) << "saved once per notice";
    EXPECT_FLOAT_EQ(w->saveText->color.a, 0.2f);
    // The colour is kept, only the alpha changes.
    Engine::Color label = w->saveText->color;
    // Dimming by putting in white with a lower alpha would pass the alpha checks but lose the
    // label's tint; this catches it.
    EXPECT_FALSE(label.r == 1 && label.g == 1 && label.b == 1);
    // The first save has ended by now, so this call tests the spent state and not the running
    // routine.
    w->OnSaveBtn();
    WaitForRoutines(w);
    EXPECT_EQ(album->saves, 1);
    Snap("phone_notice_saved");
}

TEST_F(NoticeTest, SaveWithoutAPictureRestoresTheButtonAndPermissionsAreAskedOrRefused) {
    // No package: the picture cannot be made.
    auto* w = Pop("v01902", NotifyType::Finish);
    app->StepSeconds(0.25f, 0.05f);
    w->OnSaveBtn();
    WaitForRoutines(w);
    EXPECT_EQ(album->saves, 0);
    EXPECT_TRUE(w->saveBtn->interactable);
    EXPECT_FLOAT_EQ(w->saveText->color.a, 1.f);
    EXPECT_FLOAT_EQ(w->saveImage->color.a, 1.f);
    EXPECT_EQ(w->saveText->text(), L("SAVE"));
    EXPECT_TRUE(Floats().empty());

    // From here the picture can be made, so a save that does not happen comes down to the
    // permission.
    CachePackage(Data(), "v01902");
    album->state = UI::AlbumPermission::NotDetermined;
    // Counts from zero so that only the changes made around the permission question are seen.
    P()->triggerCount = 0;
    w->OnSaveBtn();
    WaitForRoutines(w);
    EXPECT_EQ(album->requests, 1);
    EXPECT_EQ(P()->triggerCount, 2) << "the system's question pauses and resumes twice";
    EXPECT_EQ(album->saves, 0) << "the player presses save again after answering";
    // The button comes back after the question, as the player has to press it again.
    EXPECT_TRUE(w->saveBtn->interactable);

    album->state = UI::AlbumPermission::Denied;
    w->OnSaveBtn();
    WaitForRoutines(w);
    EXPECT_EQ(album->saves, 0);
    EXPECT_EQ(Floats(), std::vector<std::string>{L("NO_PERMISSION_ALBUM")});
}

TEST_F(NoticeTest, ClosingTheNoticeStopsARunningSave) {
    MakeWork("v01900", 100);
    CachePackage(Data(), "v01900");
    auto* w = Pop("v01900", NotifyType::Finish);
    app->StepSeconds(0.25f, 0.05f);
    w->OnSaveBtn();
    // True without a frame in between: the routine counts as running from the press itself.
    EXPECT_TRUE(w->IsSaving());
    w->Hide();
    // Hide ends the routine in the same call and not when the closing frames are over.
    EXPECT_FALSE(w->IsSaving());
    app->StepSeconds(0.5f, 0.05f);
    // More frames and real time after closing, so that a save still being worked on would show up
    // in the checks below.
    for (int i = 0; i < 20; ++i) {
        app->Step(0.02f);
        SDL_Delay(2);
    }
    EXPECT_EQ(album->saves, 0);
    EXPECT_FALSE(fs::exists(dir / "Pictures/Quorvel/v01900.jpg"));
}

TEST_F(NoticeTest, ShareHandsThePictureOverAndComesBack) {
    MakeWork("v01900", 100);
    CachePackage(Data(), "v01900");
    auto* w = Pop("v01900", NotifyType::Finish);
    app->StepSeconds(0.25f, 0.05f);
    P()->triggerPause = true;
    w->OnShareBtn();
    // Sharing lowers the flag raised above, as saving does.
    EXPECT_FALSE(P()->triggerPause);
    EXPECT_FALSE(w->shareBtn->interactable);
    w->OnShareBtn();  // a second press while sharing
    WaitForRoutines(w);
    // Two presses, one picture: the second press must not queue another share.
    ASSERT_EQ(share->shared.size(), 1u);
    // The entry is a file path, and the file must still be there after the routine has ended.
    EXPECT_TRUE(fs::exists(share->shared[0]));
    EXPECT_TRUE(w->shareBtn->interactable);
    // Without a picture nothing is shared and the button comes back.
    auto* other = Pop("v01903", NotifyType::Finish);
    app->StepSeconds(0.25f, 0.05f);
    other->OnShareBtn();
    WaitForRoutines(other);
    // Pop has put in a new share sheet, so the first notice's picture is not in this list.
    EXPECT_TRUE(share->shared.empty());
    EXPECT_TRUE(other->shareBtn->interactable);
}

TEST_F(NoticeTest, EveryButtonOfBothPanelsIsWired) {
    struct Case {
        NotifyType type;
        const char* button;  // below the panel
        const char* expect;  // "enter", "ask", "save", "share", "close"
    };
    const Case cases[] = {
        {NotifyType::Progress, "ContinueBtn", "enter"},
        {NotifyType::Progress, "RepaintBtnCol/RepaintBtn", "ask"},
        {NotifyType::Progress, "DeleteBtnCol/DeleteBtn", "ask"},
        {NotifyType::Finish, "RepaintBtnCol/RepaintBtn", "ask"},
        {NotifyType::Finish, "DeleteBtnCol/DeleteBtn", "ask"},
        {NotifyType::Finish, "ShareBtnCol/ShareBtn", "share"},
        {NotifyType::Finish, "SaveBtnCol/SaveBtn", "save"},
        {NotifyType::Finish, "", "close"},
    };
    // Only the package is cached, with no work on disk: saving and sharing have to manage with
    // that.
    CachePackage(Data(), "v01900");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        posted.clear();
        auto* w = Pop("v01900", c.type);
        Engine::Ref<Engine::Node> root(w->node());
        app->StepSeconds(0.25f, 0.05f);
        Engine::Node* panel = c.type == NotifyType::Progress ? w->inProcessNotifyPanel : w->finishNotifyPanel;
        // The close button is not looked up below the panel, so its row has an empty path and the
        // window's own field is used.
        Engine::Node* b = std::string(c.expect) == "close" ? w->closeBtn->node() : panel->Find(c.button);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(app->Tap(b->Path()));
        const std::string e = c.expect;
        if (e == "enter") {
            EXPECT_TRUE(Gone(root));
            ASSERT_EQ(PostedNamed("EnterLevel").size(), 1u);
            // The message carries the integer 1, the same value a repaint sends.
            EXPECT_EQ(PostedNamed("EnterLevel")[0].ints, std::vector<std::int32_t>{1});
            continue;
        }
        // The confirmation is left open here; it hangs below the notice and goes with it at the
        // end of the round.
        if (e == "ask") { EXPECT_NE(Confirmation(w), nullptr); }
        WaitForRoutines(w);
        // The album is new for this row, so a count of 1 is this tap's save alone.
        if (e == "save") { EXPECT_EQ(album->saves, 1); }
        if (e == "share") { EXPECT_EQ(share->shared.size(), 1u); }
        if (e == "close") {
            app->StepSeconds(0.3f, 0.05f);
            EXPECT_TRUE(Gone(root));
            continue;
        }
        // Rows that leave the notice open close it by force, so that it does not lie over the next
        // row's notice and take its taps.
        w->HideForce();
        app->Step();
    }
}

TEST_F(NoticeTest, APictureOfThePlayersOwnHasEveryActionPaintedOrNot) {
    const std::string own = Utility::MyPictureUtility::NewId();
    // The folder has to exist before the package can be written into it.
    fs::create_directories(Utility::MyPictureUtility::FolderOf(own));
    ASSERT_TRUE(Engine::FileSystem::WriteTextAtomic(Utility::MyPictureUtility::PackageOf(own), "package"));
    // Checked up front so that the IsMine test at the end shows a change made by the delete.
    ASSERT_TRUE(Utility::MyPictureUtility::IsMine(own));
    struct Case {
        const char* name;
        int percent;  // -1: never painted
        NotifyType type;
        const char* continueText;  // empty: no continue button
        std::vector<std::string> columns;  // the action columns shown, in order
    };
    // What differs: repainting needs a start, so the unpainted picture lacks that column, and the
    // video column appears only for the finished one.
    const std::vector<Case> cases = {
        // Every picture prints, painted or not.
        {"never painted", -1, NotifyType::Progress, "START", {"ShareBtnCol", "SaveBtnCol", "PrintBtnCol", "DeleteBtnCol"}},
        {"in progress", 40, NotifyType::Progress, "CONTINUE",
         {"ShareBtnCol", "SaveBtnCol", "PrintBtnCol", "RepaintBtnCol", "DeleteBtnCol"}},
        {"finished", 100, NotifyType::Finish, "",
         {"ShareBtnCol", "SaveBtnCol", "VideoBtnCol", "PrintBtnCol", "RepaintBtnCol", "DeleteBtnCol"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the records of the previous row, or the picture would stand in two lists at once.
        P()->inProgressList.clear();
        P()->finishedList.clear();
        P()->progressDictArchive.clear();
        // The unpainted row skips MakeWork and so has neither a record nor a work directory. It
        // comes first because the later rows leave the directory on disk.
        if (c.percent >= 0) MakeWork(own, c.percent);
        posted.clear();
        auto* w = Pop(own, c.type);
        ASSERT_NE(w, nullptr);
        Engine::Ref<Engine::Node> root(w->node());
        app->StepSeconds(0.3f, 0.05f);
        // The player's own pictures use the finish panel even when the notice is opened with the
        // Progress type.
        EXPECT_FALSE(w->inProcessNotifyPanel->activeInHierarchy());
        ASSERT_TRUE(w->finishNotifyPanel->activeInHierarchy());
        // The shown columns, side by side and centred, above the continue button when it is there.
        std::vector<std::string> shown;
        std::vector<float> xs;
        for (const auto& child : w->finishNotifyPanel->children()) {
            const std::string& n = child->name();
            // Takes the visible children whose names end in "Col": "ShareBtnCol" counts,
            // "ContinueBtn" does not.
            if (child->activeSelf() && n.size() > 3 && n.compare(n.size() - 3, 3, "Col") == 0) {
                shown.push_back(n);
                xs.push_back(child->anchoredPosition.x);
                // The first character of an empty text is zero, so the finished row expects the
                // lower position; "START" and "CONTINUE" expect the raised one.
                EXPECT_EQ(child->anchoredPosition.y, *c.continueText ? UINotifyWithTexture::ActionRowRaisedY
                                                                      : UINotifyWithTexture::ActionRowY);
            }
        }
        EXPECT_EQ(shown, c.columns);
        ASSERT_FALSE(xs.empty());
        // Centred means that the first and last columns mirror each other. With four columns of
        // width W the positions are -1.5W, -0.5W, 0.5W and 1.5W; with five they run from -2W to
        // 2W.
        EXPECT_FLOAT_EQ(xs.front(), -xs.back());
        // The difference is signed, so the columns must also run from left to right in the order
        // of the children.
        for (std::size_t i = 1; i < xs.size(); ++i)
            EXPECT_FLOAT_EQ(xs[i] - xs[i - 1], UINotifyWithTexture::ActionColumnWidth);
        Engine::Node* go = w->finishNotifyPanel->Find("ContinueBtn");
        ASSERT_NE(go, nullptr);
        // The button is part of the panel in every case and is only hidden for a finished picture.
        EXPECT_EQ(go->activeSelf(), *c.continueText != 0);
        // The percentage chooses the file name: -1 gives "notice_own_unpainted", 40
        // "notice_own_in_progress" and 100 "notice_own_finished".
        Snap(std::string("notice_own_") + (c.percent < 0 ? "unpainted" : c.percent < 100 ? "in_progress" : "finished"));
        if (*c.continueText) {
            EXPECT_EQ(go->Find("Label")->GetComponent<Engine::Text>()->text(), L(c.continueText));
            ASSERT_TRUE(app->Tap(go->Path()));
            EXPECT_TRUE(Gone(root));
            ASSERT_EQ(PostedNamed("EnterLevel").size(), 1u);
            EXPECT_EQ(PostedNamed("EnterLevel")[0].text, std::vector<std::string>{own});
        } else {
            w->HideForce();
        }
        app->StepSeconds(0.3f, 0.05f);
    }
    // Deleting it from the notice, never painted: the picture's own folder goes.
    P()->inProgressList.clear();
    P()->progressDictArchive.clear();
    // The painted rows left a work directory; without it the disk is again as for a picture never
    // painted.
    fs::remove_all(WorkDir(own));
    auto* w = Pop(own, NotifyType::Progress);
    ASSERT_NE(w, nullptr);
    app->StepSeconds(0.3f, 0.05f);
    ASSERT_TRUE(app->Tap(w->finishNotifyPanel->Find("DeleteBtnCol/DeleteBtn")->Path()));
    auto* ask = Confirmation(w);
    ASSERT_NE(ask, nullptr);
    app->StepSeconds(0.25f, 0.05f);
    ASSERT_TRUE(app->Tap(ask->confirmBtn->node()->Path()));
    app->Step();
    // Deleting takes the whole folder of the player's own picture, and with it the id stops
    // counting as theirs.
    EXPECT_FALSE(fs::exists(Utility::MyPictureUtility::FolderOf(own)));
    EXPECT_FALSE(Utility::MyPictureUtility::IsMine(own));
    // The messages were last cleared at the start of the finished row, which deletes nothing, so
    // the one counted here comes from this delete.
    EXPECT_EQ(PostedNamed("RemoveRecord").size(), 1u);
}
