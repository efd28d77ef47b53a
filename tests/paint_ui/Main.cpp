#include <gtest/gtest.h>

#include <cstdlib>

// Level packages that are not in the cache are asked of a loopback port nobody listens on, so a
// missing picture fails at once instead of waiting for a real endpoint.
int main(int argc, char** argv) {
    setenv("QUORVEL_LEVEL_URL", "http://127.0.0.1:9/pdf/", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
