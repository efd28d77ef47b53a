#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace QuorvelTest {

// A fresh directory per test, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string DataFile(const std::string& name);
// Runs a shell command; fails the test when it exits non-zero.
void RunCommand(const std::string& command);

}  // namespace QuorvelTest
