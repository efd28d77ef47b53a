#include <cstdlib>

namespace {
// Level packages that are not in the cache are asked of a loopback port nobody listens on, so a
// missing picture fails at once instead of waiting for a real endpoint. Set before any test reads
// the setting (it is read once).
const bool kLevelUrl = (setenv("QUORVEL_LEVEL_URL", "http://127.0.0.1:9/pdf/", 1), true);
}  // namespace
