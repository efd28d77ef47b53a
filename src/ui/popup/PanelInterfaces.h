#pragma once
// What the window factory needs of the gallery's panels, which live with the gallery (the UI kit
// does not include gallery code). The panels' controllers derive from these.
#include <string>

namespace Quorvel::UI {

// Home, library and works panels.
class IGalleryPanel {
public:
    virtual ~IGalleryPanel() = default;
    virtual void SetData() = 0;
    virtual void Show() = 0;
};

// The category picture list (a UIPopupWindow of the gallery).
class ICategoryLevelPanel {
public:
    virtual ~ICategoryLevelPanel() = default;
    virtual void SetData(const std::string& cate, const std::string& cateName) = 0;
};

// Windows that fill themselves before they are shown (options, rating).
class IWindowData {
public:
    virtual ~IWindowData() = default;
    virtual void SetData() = 0;
};

}  // namespace Quorvel::UI
