/*
 * Holds one shared callback, built on first use, and asks it afresh on every query, so no answer
 * is cached.
 */
#include "engine/LayoutDirection.h"

namespace Quorvel::Engine {
namespace {
std::function<bool()>& Source() {
    static std::function<bool()> s;
    return s;
}
}  // namespace

void LayoutDirection::SetRightToLeftSource(std::function<bool()> source) { Source() = std::move(source); }

bool LayoutDirection::RightToLeft() {
    const auto& s = Source();
    return s && s();
}

}  // namespace Quorvel::Engine
