/*
 * Fills the component registry with UI types, each under a name, with a factory and its typeid.
 * Types listed here go through Reg<T>(), while the locale, selector, option, side notice and about
 * groups are added by their own functions in the same pass. RegisterUIComponentTypes() may be
 * called repeatedly, as the once flag lets a single pass complete.
 */
#include <mutex>

#include "engine/Template.h"
#include "ui/locale/UILocale.h"
#include "ui/popup/UINotices.h"
#include "ui/popup/UIAbout.h"
#include "ui/popup/UIOptions.h"
#include "ui/popup/UIPopupWindow.h"
#include "ui/popup/UISideFloatNotify.h"
#include "ui/widgets/UIFrameAnimation.h"
#include "ui/widgets/UIMultiSelector.h"
#include "ui/widgets/UIParticleBurst.h"
#include "ui/widgets/UIWidgets.h"
#include "ui/widgets/VectorIcon.h"

namespace Quorvel::UI {

namespace {
// T needs a default constructor. The name is a separate argument and isn't derived from T, so
// renaming a class leaves existing templates valid.
template <class T>
void Reg(const char* name) {
    Engine::ComponentRegistry::Register(name, [] { return std::make_unique<T>(); }, typeid(T));
}
}  // namespace

void RegisterUIComponentTypes() {
    static std::once_flag once;
    // Concurrent callers wait here until the running pass ends, so the types are registered when
    // any call returns.
    std::call_once(once, [] {
        Reg<VectorIcon>("VectorIcon");
        Reg<UIOutline>("UIOutline");
        Reg<UIFrameAnimation>("UIFrameAnimation");
        Reg<UIRotation>("UIRotation");
        Reg<LoadingMaskCtrl>("LoadingMaskCtrl");
        Reg<UITextShine>("UITextShine");
        Reg<UITextFit>("UITextFit");
        Reg<UISelectable>("UISelectable");
        Reg<UISelectableText>("UISelectableText");
        Reg<UISelectableWithTextColor>("UISelectableWithTextColor");
        Reg<UIBackFore>("UIBackFore");
        Reg<UIFore>("UIFore");
        Reg<UIParticleBurst>("UIParticleBurst");
        Reg<UIPopupWindow>("UIPopupWindow");
        Reg<UIFloatWarning>("UIFloatWarning");
        Reg<UIConfirmWarning>("UIConfirmWarning");
        Reg<UIDialogWarningCtrl>("UIDialogWarningCtrl");
        Reg<FirstLevelNotify>("FirstLevelNotify");
        Reg<UIGDPRDialog>("UIGDPRDialog");
        Reg<UINotifyWithTexture>("UINotifyWithTexture");
        RegisterLocaleComponents();
        RegisterSelectorComponentTypes();
        RegisterOptionComponentTypes();
        RegisterSideNotifyComponentType();
        RegisterAboutComponentTypes();
    });
}

}  // namespace Quorvel::UI
