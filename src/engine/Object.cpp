/*
 * Numbers objects from one atomic counter and gives each its own alive token.
 */
#include "engine/Object.h"

#include <atomic>

namespace Quorvel::Engine {
namespace {
std::atomic<int> g_nextId{1};
}

Object::Object() : id_(g_nextId++), alive_(std::make_shared<char>(0)) {}
Object::~Object() = default;

}  // namespace Quorvel::Engine
