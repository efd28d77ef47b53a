/*
 * Helpers for the service tests: a uniquely named temporary directory that goes away with its
 * object, paths to test data, and shell commands that must succeed.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <random>

namespace QuorvelTest {

TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("quorvel-svc-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string DataFile(const std::string& name) {
    return std::string(QUORVEL_TEST_DATA_DIR) + "/" + name;
}

void RunCommand(const std::string& command) {
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    // ASSERT returns from this function only; the calling test carries on.
    ASSERT_EQ(rc, 0) << command;
}

}  // namespace QuorvelTest
