#include "engine/services/ServicePoll.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace Quorvel::Engine {
namespace {
// Main thread only, like the services themselves.
std::vector<Pollable*>& Registry() {
    static std::vector<Pollable*> registry;
    return registry;
}
}  // namespace

Pollable::Pollable() { Registry().push_back(this); }

Pollable::~Pollable() {
    auto& registry = Registry();
    // Null the slot instead of erasing, so a pass in progress keeps its indices.
    std::replace(registry.begin(), registry.end(), static_cast<Pollable*>(this), static_cast<Pollable*>(nullptr));
}

void PollServices() {
    auto& registry = Registry();
    static int depth = 0;
    ++depth;
    const size_t count = registry.size();
    for (size_t i = 0; i < count && i < registry.size(); ++i) {
        if (registry[i]) registry[i]->Poll();
    }
    --depth;
    if (depth == 0) registry.erase(std::remove(registry.begin(), registry.end(), nullptr), registry.end());
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        PollServices();
        if (done()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace Quorvel::Engine
