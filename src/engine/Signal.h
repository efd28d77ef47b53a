#pragma once
// A list of listeners (button clicks, value changes). Listeners added or removed while it is being
// invoked take effect from the next invocation.
#include <functional>
#include <utility>
#include <vector>

namespace Quorvel::Engine {

template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;
    int AddListener(Fn fn) {
        int id = next_++;
        list_.push_back({id, std::move(fn)});
        return id;
    }
    void RemoveListener(int id) { std::erase_if(list_, [id](auto& e) { return e.first == id; }); }
    void RemoveAllListeners() { list_.clear(); }
    std::size_t size() const { return list_.size(); }
    void Invoke(Args... args) const {
        auto copy = list_;
        for (auto& [id, fn] : copy) fn(args...);
    }

private:
    std::vector<std::pair<int, Fn>> list_;
    int next_ = 1;
};

}  // namespace Quorvel::Engine
