// The import window over the real templates and renderer, with a real photograph (Debian's desktop
// backgrounds): the preview made at each detail with its zone count, cancel, "Start" storing the
// picture and opening it, and a file that is no picture ending in a notice with nothing stored.
#include "ui_windows/WindowsKit.h"

#include <array>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "content/PhotoImport.h"
#include "gallery/GalleryScene.h"
#include "gallery/ImportPanelCtrl.h"
#include "gallery/PhotoImportFlow.h"
#include "ui/popup/UINotices.h"

using namespace QuorvelTest;
using namespace Quorvel;
using Gallery::ImportPanelCtrl;
using Utility::MyPictureUtility;

namespace {

const char* kPhoto = "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg";

// Drives the import window by stepping frames on the test's own thread. Waits for a preview go
// through StepUntil, because a plain sleep would pass real time without letting the window move
// from one state to the next.
class ImportPanelTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // GTEST_SKIP returns from SetUp at this point, so neither the lines below nor the test
        // body run on a machine without the photograph; the base SetUp has already run by then.
        if (!std::filesystem::exists(kPhoto)) GTEST_SKIP() << kPhoto << " missing (Debian package mate-backgrounds)";
        Gallery::RegisterGalleryComponents();
        Module::GameModule::Instance()->curSceneIndex = 1;  // the gallery shows
    }
    // Looked up afresh on each call, since a window can be closed or replaced between two checks;
    // null means that none is open.
    ImportPanelCtrl* Panel() { return canvas->GetComponentInChildren<ImportPanelCtrl>(); }
    // Frames until `done`, the workers running meanwhile.
    bool StepUntil(const std::function<bool()>& done, double seconds = 180) {
        // The limit counts real time, not stepped time. Each pass gives the app 0.02 s but sleeps
        // only 2 ms, so app time may run up to ten times faster than this clock.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            app->Step(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asked once more after the loop, so a condition that came true in the last step counts
        // even when the time ran out with it. `done` may therefore be called again after it has
        // held and must not change anything.
        return done();
    }
    // A folder that was never made counts as nothing stored, just like an empty one.
    bool NothingStored() {
        std::error_code ec;
        return !std::filesystem::exists(MyPictureUtility::Dir(), ec) || std::filesystem::is_empty(MyPictureUtility::Dir(), ec);
    }
};

}  // namespace

TEST_F(ImportPanelTest, APhotoBecomesAPictureOfThePlayersOwnAndOpens) {
    Gallery::RequestPhotoImport(kPhoto);
    ImportPanelCtrl* w = Panel();
    ASSERT_NE(w, nullptr);
    // Read before any frame has been stepped: the request itself opens the window, which starts
    // out in Loading.
    EXPECT_EQ(w->GetState(), ImportPanelCtrl::State::Loading);
    ASSERT_TRUE(StepUntil([&] { return w->GetState() == ImportPanelCtrl::State::Ready; })) << static_cast<int>(w->GetState());
    EXPECT_EQ(w->Detail(), 1) << "medium detail first";
    // Kept as the yardstick for the rest of the test: the medium preview must come back with this
    // very count, and the simple one must stay below it.
    const int medium = w->ZoneCount();
    EXPECT_GT(medium, 50);
    EXPECT_NE(w->zoneText->text().find(std::to_string(medium)), std::string::npos) << w->zoneText->text();
    EXPECT_TRUE(w->previewImage->node()->activeSelf());
    EXPECT_TRUE(w->photoImage->node()->activeSelf());
    EXPECT_FALSE(w->busyObj->activeSelf());
    EXPECT_TRUE(w->startBtn->interactable);
    EXPECT_NE(w->startBtn->node()->name().find("Start"), std::string::npos);
    // The photo lies beside or above the numbered preview, never over it, both inside the frame.
    auto box = [](Engine::Node* n) {
        // Corners 0 and 2 lie opposite each other, so a box reads {low x, low y, high x, high y};
        // the comparisons below rely on that order.
        Engine::Vec2 c[4];
        n->GetWorldCorners(c);
        return std::array<float, 4>{c[0].x, c[0].y, c[2].x, c[2].y};
    };
    const auto preview = box(w->previewImage->node());
    // Measured two levels above the image itself, so the card around the photo counts too. A
    // change in the nesting of that template changes what is compared here.
    const auto photoCard = box(w->photoImage->node()->parent()->parent());
    const auto frame = box(w->previewFrame);
    // Two boxes are apart when one ends before the other begins on at least one axis, hence four
    // alternatives joined by "or". Half a unit is allowed for rounding: a preview ending at 400
    // beside a card starting at 399.6 still passes, as 400 <= 400.1.
    const bool apart = preview[2] <= photoCard[0] + 0.5f || photoCard[2] <= preview[0] + 0.5f ||
                       preview[3] <= photoCard[1] + 0.5f || photoCard[3] <= preview[1] + 0.5f;
    EXPECT_TRUE(apart) << "preview " << preview[0] << "," << preview[1] << " - " << preview[2] << "," << preview[3];
    for (const auto& b : {preview, photoCard}) {
        EXPECT_GE(b[0], frame[0] - 0.5f);
        EXPECT_GE(b[1], frame[1] - 0.5f);
        EXPECT_LE(b[2], frame[2] + 0.5f);
        EXPECT_LE(b[3], frame[3] + 0.5f);
    }
    // And it is no stamp: at least half the frame's width or height.
    EXPECT_GE(std::max(preview[2] - preview[0], preview[3] - preview[1]), 0.5f * (frame[2] - frame[0]));
    Snap("import-ready");

    // More detail: the bar runs, cancel stops it, the medium preview comes back at once.
    ASSERT_TRUE(app->Tap(w->detailBtns[2]->node()->Path()));
    // One frame only: the finer preview must still be in the making when its state is read and
    // when cancel is tapped.
    app->Step(0.02f);
    EXPECT_EQ(w->GetState(), ImportPanelCtrl::State::Building);
    EXPECT_TRUE(w->busyObj->activeSelf());
    EXPECT_FALSE(w->startBtn->interactable);
    Snap("import-building");
    ASSERT_TRUE(app->Tap(w->cancelBtn->node()->Path()));
    app->Step(0.02f);
    EXPECT_EQ(w->GetState(), ImportPanelCtrl::State::Stopped);
    EXPECT_EQ(w->zoneText->text(), L("IMPORT_STOPPED"));
    // No frame is stepped between this call and the next check, so Ready can only come from a
    // preview that was kept, not from one made again.
    w->SelectDetail(1);
    EXPECT_EQ(w->GetState(), ImportPanelCtrl::State::Ready) << "kept from before";
    EXPECT_EQ(w->ZoneCount(), medium);
    // This detail has not been made before, so it needs a wait. StepUntil looks at the state
    // before its first frame; if Ready were still left over from the medium preview, the count
    // would be equal and the strict comparison below would fail.
    w->SelectDetail(0);
    ASSERT_TRUE(StepUntil([&] { return w->GetState() == ImportPanelCtrl::State::Ready; }));
    EXPECT_LT(w->ZoneCount(), medium) << "simple has fewer zones";

    // Taken before the tap, so the event, the stored files and the list are all compared with one
    // id and the window need not be asked again.
    const std::string id = w->LevelId();
    ASSERT_TRUE(app->Tap(w->startBtn->node()->Path()));
    // Storage is read only once the event has been posted, so the checks below also show that the
    // picture is already stored when it is opened.
    ASSERT_TRUE(StepUntil([&] { return !PostedNamed("EnterLevel").empty(); }));
    const auto enter = PostedNamed("EnterLevel");
    EXPECT_EQ(enter[0].text, std::vector<std::string>{id});
    EXPECT_TRUE(MyPictureUtility::IsMine(id));
    // The whole list is compared: of the medium and simple previews made above, only the one that
    // was started ends up stored.
    EXPECT_EQ(MyPictureUtility::List(), std::vector<std::string>{id});
    EXPECT_EQ(P()->GetLevelList(MyPictureUtility::CategoryId).size(), 1u);
}

TEST_F(ImportPanelTest, AFileThatIsNoPictureEndsInANoticeAndLeavesNothing) {
    // Named .png but holding plain text, so the refusal has to come from the contents and not from
    // the extension.
    const std::string notes = Data() + "/../notes.png";
    ASSERT_TRUE(Engine::FileSystem::WriteTextAtomic(notes, "not a picture at all"));
    Gallery::RequestPhotoImport(notes);
    ASSERT_TRUE(StepUntil([&] { return canvas->GetComponentInChildren<UI::UIDialogWarningCtrl>() != nullptr; }, 10));
    auto* dialog = canvas->GetComponentInChildren<UI::UIDialogWarningCtrl>();
    EXPECT_EQ(dialog->descText->text(), L("IMPORT_NOT_IMAGE"));
    // Gives the import window time to close after the notice has appeared; only then is its
    // absence checked.
    app->StepSeconds(0.5f, 0.05f);
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_TRUE(NothingStored());
    Snap("import-refused");
}

TEST_F(ImportPanelTest, APhotoDroppedOutsideTheGalleryWaitsForIt) {
    // With any scene index but the gallery's 1, here 2, the request is only remembered and no
    // window opens.
    Module::GameModule::Instance()->curSceneIndex = 2;
    Gallery::RequestPhotoImport(kPhoto);
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(Gallery::PendingImport(), kPhoto);
    // The scene index is still 2 here, yet the window opens: this call does not test the scene, so
    // its caller decides when the time is right.
    Gallery::OpenPendingImport(canvas);
    EXPECT_NE(Panel(), nullptr);
    // Opening uses up the remembered path, so a second call would not bring the same photo back.
    EXPECT_TRUE(Gallery::PendingImport().empty());
    // Back in the gallery a second photo replaces the first one's window.
    Module::GameModule::Instance()->curSceneIndex = 1;
    // Held through a Ref because the window is about to be replaced; a plain pointer could not be
    // asked afterwards whether it was destroyed. The check accepts either an empty Ref or an
    // object marked as destroyed.
    Engine::Ref<ImportPanelCtrl> first(Panel());
    Gallery::RequestPhotoImport(kPhoto);
    app->StepSeconds(0.3f, 0.05f);
    EXPECT_TRUE(!first.get() || first.get()->IsDestroyed());
    std::vector<ImportPanelCtrl*> open;
    // Panel() yields a single window and would hide a second one, so all of them are collected and
    // counted.
    canvas->GetComponentsInChildren(open, false);
    EXPECT_EQ(open.size(), 1u);
    Panel()->HideForce();
    app->StepSeconds(0.3f, 0.05f);
}

TEST_F(ImportPanelTest, OwnPaintsFromAPaletteFileNumberThePictureAndABadFileIsNamedAndChangesNothing) {
    // The palette is held outside the window and outlives it. It is cleared here as well as at the
    // end, because a failed ASSERT leaves a test early and would skip the last line.
    Gallery::ImportPalette().reset();
    Gallery::RequestPhotoImport(kPhoto);
    ImportPanelCtrl* w = Panel();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(StepUntil([&] { return w->GetState() == ImportPanelCtrl::State::Ready; }));
    ASSERT_NE(w->paletteText, nullptr);
    EXPECT_EQ(w->paletteText->text(), L("IMPORT_PALETTE"));
    Snap("import-palette-offered");

    // Refused files: a warning naming the problem; the photo's own colours stay.
    const std::string dir = Data() + "/../palettes";
    std::filesystem::create_directories(dir);
    struct Bad {
        const char* file;
        std::string text;
        const char* key;
    } bad[] = {{"empty.gpl", "GIMP Palette\n", "PALETTE_NO_COLOURS"},
               {"word.txt", "#ff0000\nbanana\n", "PALETTE_BAD_LINE"},
               {"many.txt", [] {
                    std::string s;
                    // Makes 70 different blues, so repeats cannot hide the excess. The extra "0"
                    // keeps two digits: 10 gives #00000a, 16 gives #000010 and 69 gives #000045.
                    for (int i = 0; i < 70; ++i) s += "#0000" + std::string(i < 16 ? "0" : "") + [i] {
                        char b[4];
                        std::snprintf(b, sizeof b, "%x", i);
                        return std::string(b);
                    }() + "\n";
                    return s;
                }(), "PALETTE_TOO_MANY"}};
    const int before = w->ZoneCount();
    for (const Bad& b : bad) {
        ASSERT_TRUE(Engine::FileSystem::WriteTextAtomic(dir + "/" + b.file, b.text));
        EXPECT_FALSE(w->UsePaletteFile(dir + "/" + b.file)) << b.file;
        app->StepSeconds(0.4f, 0.05f);
        auto* dialog = canvas->GetComponentInChildren<UI::UIDialogWarningCtrl>();
        ASSERT_NE(dialog, nullptr) << b.file;
        EXPECT_EQ(dialog->descText->text(), L(b.key)) << b.file;
        // The notice is dismissed and given time to go, otherwise the next round would find this
        // one and read the wrong text.
        dialog->okBtn->onClick.Invoke();
        app->StepSeconds(0.4f, 0.05f);
        // A refused file must not leave a partly read palette behind, nor start a new preview:
        // state and zone count stay as they were.
        EXPECT_EQ(Gallery::ImportPalette(), nullptr) << b.file;
        EXPECT_EQ(w->GetState(), ImportPanelCtrl::State::Ready);
        EXPECT_EQ(w->ZoneCount(), before);
    }

    // A palette: the preview is made again in its colours, numbered by their places in the file.
    ASSERT_TRUE(Engine::FileSystem::WriteTextAtomic(
        dir + "/meadow.gpl", "GIMP Palette\nName: Meadow\n250 250 245 White\n120 170 60 Grass\n60 110 40 Leaf\n"
                             "150 190 230 Sky\n90 80 60 Earth\n230 200 80 Straw\n"));
    ASSERT_TRUE(w->UsePaletteFile(dir + "/meadow.gpl"));
    // The expected text is the locale string with the three characters "{0}" replaced by the
    // palette's name and its number of colours. Were the placeholder missing, find would give npos
    // and replace would throw.
    EXPECT_EQ(w->paletteText->text(), Module::LocaleModule::Instance()->GetLocale("IMPORT_PALETTE_SET").replace(
                                          Module::LocaleModule::Instance()->GetLocale("IMPORT_PALETTE_SET").find("{0}"),
                                          3, "Meadow · 6"));
    ASSERT_TRUE(StepUntil([&] { return w->GetState() == ImportPanelCtrl::State::Ready; }));
    Snap("import-palette-used");
    const std::string id = w->LevelId();
    ASSERT_TRUE(app->Tap(w->startBtn->node()->Path()));
    ASSERT_TRUE(StepUntil([&] { return !PostedNamed("EnterLevel").empty(); }));
    // The stored picture's colours are the palette's, and its names lie beside it.
    auto names = Engine::FileSystem::ReadText(MyPictureUtility::FolderOf(id) + "/palette.json");
    ASSERT_TRUE(names);
    // Six names in file order; the "Name: Meadow" header is not among them, so positions in this
    // array match the paint numbers.
    EXPECT_EQ(*names, R"(["White","Grass","Leaf","Sky","Earth","Straw"])");
    Gallery::ImportPalette().reset();
}
