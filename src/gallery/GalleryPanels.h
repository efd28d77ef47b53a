#pragma once
// A gallery panel that only shows its title and destroys itself on its close message: the home
// and works tabs use it until their own panels exist.
#include <string>

#include "engine/Node.h"
#include "frame/MessageModule.h"
#include "ui/popup/PanelInterfaces.h"

namespace Quorvel::Gallery {

class GalleryPlaceholderPanel : public Engine::Component, public UI::IGalleryPanel {
public:
    std::string closeMessage;  // "CloseHomePanel" or "CloseWorksPanel"

    void SetData() override {}
    void Show() override { node()->SetActive(true); }
    void Start() override;
    void OnDestroy() override;
    void Fields(Engine::FieldMap& f) override;

private:
    void CloseHandler(const void*, const Module::EventArgs&);
    bool registered_ = false;
};

}  // namespace Quorvel::Gallery
