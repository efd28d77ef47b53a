#include "engine/services/AsyncOperation.h"

#include <exception>
#include <string>

#include "engine/Log.h"

namespace Quorvel::Engine {

void AsyncOperation::OnDone(std::function<void()> callback) {
    if (!callback) return;
    if (done_) {
        callback();
        return;
    }
    callbacks_.push_back(std::move(callback));
}

void AsyncOperation::Finish() {
    if (done_) return;
    done_ = true;
    // A callback may add another one (it runs at once, done_ is set) or drop the last owner of this
    // object; keep the list on the stack.
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (auto& callback : callbacks) {
        try {
            callback();
        } catch (const std::exception& e) {
            LogError(std::string("[AsyncOperation] completion callback threw: ") + e.what());
        } catch (...) {
            LogError("[AsyncOperation] completion callback threw an unknown exception");
        }
    }
}

}  // namespace Quorvel::Engine
