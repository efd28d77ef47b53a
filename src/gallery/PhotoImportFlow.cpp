/*
 * Passes one photo path at a time to the import window, or keeps it until the gallery can take it.
 * ChoosePhotoToImport starts a file dialog and polls it; a chosen path goes on to
 * RequestPhotoImport, which either opens the window under the gallery's canvas or stores the path
 * in PendingImport for OpenPendingImport to take later. The waiting path, the palette and the
 * dialog are function-local statics, so they outlast any one scene.
 */
#include "gallery/PhotoImportFlow.h"

#include <filesystem>
#include <memory>

#include "engine/Log.h"
#include "engine/Poller.h"
#include "engine/services/FileChooser.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "gallery/ImportPanelCtrl.h"
#include "ui/locale/StringExtension.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::Gallery {

namespace {
Engine::Node* GalleryPopupParent() {
    auto* game = Module::GameModule::Instance();
    if (!game || game->curSceneIndex != 1) return nullptr;
    return game->uiCanvasTrans;
}

struct Chooser {
    std::shared_ptr<Engine::FileChoice> choice;
    Engine::ScopedPoller poller;
};
Chooser& TheChooser() {
    static Chooser c;
    return c;
}
}  // namespace

std::string& PendingImport() {
    static std::string path;
    return path;
}

std::shared_ptr<const Print::Palette>& ImportPalette() {
    static std::shared_ptr<const Print::Palette> palette;
    return palette;
}

// A failed absolute() sets ec, and the path then goes on as it was given. With the gallery
// showing, a path still waiting is cleared so that it can't open later over this newer photo;
// otherwise this one replaces it, so only the latest waits.
void RequestPhotoImport(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    Engine::LogInfo("[PhotoImportFlow] photo " + absolute);
    if (Engine::Node* parent = GalleryPopupParent()) {
        PendingImport().clear();
        // A newer photo takes the place of one still in the window.
        if (auto* open = parent->GetComponentInChildren<ImportPanelCtrl>()) open->HideForce();
        PopImportPanel(parent, ec ? path : absolute);
    } else {
        PendingImport() = ec ? path : absolute;
    }
}

void OpenPendingImport(Engine::Node* parent) {
    if (PendingImport().empty() || !parent) return;
    // Emptied before the window opens, so one waiting file opens one window; a null parent has
    // returned above and leaves the file waiting.
    const std::string path = std::exchange(PendingImport(), std::string());
    // Asked for from outside the game: over the notices of the login, taking input first.
    PopImportPanel(parent, path);
}

void ChoosePhotoToImport() {
    Chooser& c = TheChooser();
    if (c.choice && !c.choice->Done()) return;  // one dialog at a time
    c.choice = Engine::OpenFileChooser(UI::StringExtension::ToLocale("IMPORT_CHOOSE"),
                                       {{UI::StringExtension::ToLocale("IMPORT_TITLE"),
                                         {"image/png", "image/jpeg", "image/webp", "image/svg+xml"}}});
    c.poller = Engine::ScopedPoller([] {
        Chooser& ch = TheChooser();
        if (!ch.choice || !ch.choice->Done()) return;
        // Moved out before the result is handled: with ch.choice empty, ChoosePhotoToImport no
        // longer sees a pending dialog and can open the next one.
        auto choice = std::move(ch.choice);
        switch (choice->GetResult()) {
            case Engine::FileChoice::Result::Chosen: RequestPhotoImport(choice->Path()); break;
            case Engine::FileChoice::Result::Unavailable:
                Engine::LogInfo("[PhotoImportFlow] no file chooser: " + choice->Error());
                if (auto* bus = Module::MessageModule::Instance())
                    bus->PostMessage("WarningDialog", nullptr,
                                     Module::OneEventArgs(UI::StringExtension::ToLocale("IMPORT_DROP_HINT")));
                break;
            default: break;
        }
        ch.poller.Reset();
    });
}

}  // namespace Quorvel::Gallery
