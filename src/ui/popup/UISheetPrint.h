#pragma once
// The picture notice's Print button: the picture as a colouring sheet (PDF) in the player's
// Pictures folder, handed to the system's opener so it can be printed from there. The notice knows
// the work only through ISheetTask; the composition root provides the maker (the sheet code and
// the packages are not the ui's).
#include <functional>
#include <memory>
#include <string>

#include "engine/Coroutine.h"

namespace Quorvel::UI {

class ISheetTask {
public:
    virtual ~ISheetTask() = default;
    virtual bool Done() const = 0;  // the sheet is written or has failed
    virtual bool Ok() const = 0;
    virtual std::string Error() const = 0;
};

using SheetTaskMaker = std::function<std::shared_ptr<ISheetTask>(const std::string& level, const std::string& file)>;
void SetSheetTaskMaker(SheetTaskMaker maker);

// <Pictures>/Quorvel/<level>-sheet.pdf
std::string SheetFileFor(const std::string& level);

// Hands the written sheet to the system (desktop: SDL_OpenURL of its file URL); tests put their own.
using SheetOpener = std::function<bool(const std::string& file)>;
SheetOpener& SheetOpenerHook();

// Writes the sheet and opens it; a floating notice says where it went, or that it failed. Await it
// from the button's routine.
Engine::Coroutine PrintLevelSheet(std::string level);

}  // namespace Quorvel::UI
