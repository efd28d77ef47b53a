#pragma once
// The timelapse video window: makes the video of one finished picture on a worker thread with a
// progress bar and a cancel button, saves it into the Videos folder and then offers to share it.
// The window knows the work only through IVideoTask; the paint screen provides the maker (the
// replay renderer), installed once at start by the composition root.
#include <functional>
#include <memory>
#include <string>

#include "engine/Graphics.h"
#include "engine/Widgets.h"
#include "ui/popup/UIPopupWindow.h"

namespace Quorvel::UI {

class IShareSheet;

class IVideoTask {
public:
    virtual ~IVideoTask() = default;
    virtual float Progress() const = 0;  // 0..1, any thread
    virtual bool Done() const = 0;
    virtual bool Succeeded() const = 0;
    virtual void Cancel() = 0;
    virtual std::string Error() const = 0;  // why it failed, for the log
    // True when it failed because this system cannot encode H.264 at all.
    virtual bool Unsupported() const { return false; }
};

// Starts the video of `level` into `file` (a new file or a replaced one; nothing is left behind on
// failure or cancel).
using VideoTaskMaker = std::function<std::shared_ptr<IVideoTask>(const std::string& level, const std::string& file)>;
void SetVideoTaskMaker(VideoTaskMaker maker);
const VideoTaskMaker& GetVideoTaskMaker();

class UIVideoExport : public UIPopupWindow {
public:
    Engine::Text* titleText = nullptr;
    Engine::Text* descText = nullptr;
    Engine::Node* progressBar = nullptr;  // stretched from the left by the progress
    Engine::Text* percentText = nullptr;
    Engine::Node* progressRect = nullptr;
    Engine::Button* cancelBtn = nullptr;
    Engine::Button* shareBtn = nullptr;
    Engine::Button* doneBtn = nullptr;
    std::shared_ptr<IShareSheet> shareSheet;  // desktop opener unless a test sets one
    std::string videosDir;                    // empty: the user's Videos folder
    std::function<void()> beforeShare;        // runs before the share sheet opens

    enum class State { Idle, Making, Saved, Failed };

    // Starts the video of `level`; the window shows its progress.
    void SetData(const std::string& level);
    State GetState() const { return state_; }
    const std::string& File() const { return file_; }
    void OnCancelBtn();
    void OnShareBtn();

    void Start() override;
    void Update(float dt) override;
    void BeforeHide() override;
    void Fields(Engine::FieldMap& f) override;

private:
    void ShowState(State s);
    void SetBar(float v);
    std::string level_;
    std::string file_;
    std::shared_ptr<IVideoTask> task_;
    State state_ = State::Idle;
};

}  // namespace Quorvel::UI
