// The fault tests' main: the program takes a mount namespace of its own before any thread exists,
// so that the small and read-only file systems the tests mount are seen by the games they start
// and vanish with the program.
#include <gtest/gtest.h>

#include <cstdlib>

namespace FaultTest {
void EnterPrivateMounts();
}

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    FaultTest::EnterPrivateMounts();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
