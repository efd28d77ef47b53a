/*
 * Prints a level as a PDF sheet: PrintLevelSheet asks the installed maker for a task, waits for it
 * frame by frame, passes the file to the opener hook and posts a notice with the outcome. The
 * maker has to be installed through SetSheetTaskMaker beforehand, or the print ends in the failure
 * notice.
 */
#include "ui/popup/UISheetPrint.h"

#include <SDL.h>

#include <filesystem>

#include "engine/Log.h"
#include "frame/MessageModule.h"
#include "ui/locale/StringExtension.h"
#include "ui/platform/PhotoAlbum.h"

namespace Quorvel::UI {
namespace fs = std::filesystem;

namespace {
SheetTaskMaker& Maker() {
    static SheetTaskMaker maker;
    return maker;
}

void Notice(const std::string& text, float seconds) {
    if (auto* bus = Module::MessageModule::Instance())
        bus->PostMessage("FloatMessage", nullptr, Module::TwoEventArgs(text, seconds));
}
}  // namespace

void SetSheetTaskMaker(SheetTaskMaker maker) { Maker() = std::move(maker); }

std::string SheetFileFor(const std::string& level) {
    return (fs::path(DesktopPhotoAlbum::FindPicturesDir()) / "Quorvel" / (level + "-sheet.pdf")).string();
}

// Returned by reference: assigning to the result replaces the opener for later prints.
SheetOpener& SheetOpenerHook() {
    static SheetOpener opener = [](const std::string& file) {
        if (!DesktopShareSheet::HasSystemOpener()) return false;
        if (SDL_OpenURL(DesktopShareSheet::FileUrl(file).c_str()) != 0) {
            Engine::LogError(std::string("[SheetPrint] cannot open the sheet: ") + SDL_GetError());
            return false;
        }
        return true;
    };
    return opener;
}

// The level is taken by value because the coroutine still reads it after it has been suspended.
Engine::Coroutine PrintLevelSheet(std::string level) {
    const std::string file = SheetFileFor(level);
    std::error_code ec;
    // With an error_code a failure does not throw; the task's own result decides the notice.
    fs::create_directories(fs::path(file).parent_path(), ec);
    std::shared_ptr<ISheetTask> task = Maker() ? Maker()(level, file) : nullptr;
    if (!task) {
        Notice(StringExtension::ToLocale("PRINT_FAILED"), 2.5f);
        co_return;
    }
    while (!task->Done()) co_await Engine::NextFrame{};
    if (!task->Ok()) {
        Engine::LogWarning("[SheetPrint] no sheet of " + level + ": " + task->Error());
        Notice(StringExtension::ToLocale("PRINT_FAILED"), 2.5f);
        co_return;
    }
    if (auto& open = SheetOpenerHook()) open(file);
    // Where it is, whether or not a viewer opened it; the folder below Pictures and the name are
    // what the player looks for (a whole path does not fit the notice).
    const fs::path p(file);
    // For level "cat" the notice names Quorvel/cat-sheet.pdf.
    Notice(StringExtension::ToLocale("PRINT_SAVED_TO", (p.parent_path().filename() / p.filename()).string()), 4);
}

}  // namespace Quorvel::UI
