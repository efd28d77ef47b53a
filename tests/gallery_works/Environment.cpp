#include <cstdlib>

namespace {
// Settings are read once: fix them before any test reads them. Packages that are not in the cache
// are asked of a loopback port nobody listens on, so a missing picture fails at once; the support
// address is one the tests know.
const bool kSettings = (setenv("QUORVEL_LEVEL_URL", "http://127.0.0.1:9/pdf/", 1),
                        setenv("QUORVEL_SUPPORT_EMAIL", "help@quorvel.test", 1), true);
}  // namespace
