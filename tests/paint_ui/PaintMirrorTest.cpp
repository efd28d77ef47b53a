// The paint screen's controls and windows, built once in English and once in Arabic over the real
// templates: each node stands at the mirror of its English place (the picture itself is world
// content and is never mirrored). The Arabic screens go to build/test-output/mirror/.
#include <filesystem>

#include "paint_ui/PaintScreenKit.h"
#include "support/MirrorKit.h"

using namespace QuorvelTest;
using namespace Quorvel;

namespace {

// Nodes whose Arabic place is not the whole mirror of their English one, each with the reason.
const std::vector<MirrorException> kExceptions = {
    {"FloatWarning", MirrorException::SizedByText, "the floating notice is as wide as its message, centred"},
};

class PaintMirrorTest : public PaintScreenTest {
protected:
    // The paint screen in `locale` at `s`, brought to `state`; its node rectangles.
    MirrorLayout Make(const ScreenSize& s, const std::string& locale, const std::string& state) {
        MakeApp(s.w, s.h);
        Module::LocaleModule::Instance()->SetLocale(locale);
        Module::PlayerModule::Instance()->progressDictArchive.set("v01868", 37);
        Build();
        auto marks = MakeMarks(Palette(12));
        GamePlay::PaintProgress progress;
        for (int z = 1; z <= 3; ++z) progress.AddFilled(z);
        std::vector<std::int32_t> list;
        for (auto& sk : marks.sketches) list.push_back(sk.id);
        cells->Init(list, marks, progress);
        ctrl->Init(marks.ZoneCount());
        app->StepFrames(3);
        if (state == "quit") ctrl->OnBackBtn();
        if (state == "pause") ctrl->ShowPausePanel();
        if (state == "ending") {
            ctrl->SetFinishBegin();
            ctrl->SetFinishEnd();
        }
        if (state == "float") Module::PrefabModule::Instance()->PopFloatWarning(ctrl->popCanvas, 1.5f, "Saved");
        app->StepSeconds(0.5f, 0.1f);
        MirrorLayout out = ReadMirrorLayout(*app);
        if (locale == Module::LocaleType::Arabic) {
            const std::string dir = std::string(QUORVEL_BUILD_DIR) + "/test-output/mirror";
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(app->Screenshot(dir + "/" + s.name + "_paint_" + state + ".png"));
        }
        return out;
    }
};

}  // namespace

TEST_F(PaintMirrorTest, ControlsAndWindowsMirrorInArabic) {
    for (const ScreenSize& s : kScreenSizes)
        for (const char* state : {"painting", "quit", "pause", "ending", "float"}) {
            SCOPED_TRACE(std::string(s.name) + " " + state);
            const MirrorLayout en = Make(s, Module::LocaleType::English, state);
            const MirrorLayout ar = Make(s, Module::LocaleType::Arabic, state);
            ExpectMirrored(en, ar, app->screenSize().x / app->designScale(), kExceptions);
        }
}
