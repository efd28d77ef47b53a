#include "engine/Poller.h"

#include <vector>

namespace Quorvel::Engine {
namespace {
struct Entry {
    PollerId id;
    std::function<void()> fn;
};
struct PollList {
    std::vector<Entry> entries;
    PollerId next = 1;
};
PollList& List() {
    static PollList list;
    return list;
}
}  // namespace

PollerId AddPoller(std::function<void()> fn) {
    auto& l = List();
    PollerId id = l.next++;
    l.entries.push_back({id, std::move(fn)});
    return id;
}

void RemovePoller(PollerId id) {
    auto& l = List();
    for (auto& e : l.entries) {
        if (e.id == id) e.id = 0;  // swept after the round; keeps iteration safe
    }
}

void RunPollers() {
    auto& l = List();
    // Only the pollers present when the round starts run; each is looked up by index because a
    // poller may add others (push_back may reallocate).
    const std::size_t n = l.entries.size();
    for (std::size_t i = 0; i < n && i < l.entries.size(); ++i) {
        if (l.entries[i].id == 0) continue;
        auto fn = l.entries[i].fn;  // copy: the entry may be removed or moved while it runs
        fn();
    }
    std::erase_if(l.entries, [](const Entry& e) { return e.id == 0; });
}

std::size_t PollerCount() {
    std::size_t n = 0;
    for (auto& e : List().entries) n += e.id != 0;
    return n;
}

}  // namespace Quorvel::Engine
