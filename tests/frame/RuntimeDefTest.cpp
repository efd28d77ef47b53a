/*
 * Checks the shape of the two endpoint strings and the values the three passwords fall back to;
 * the process environment decides which password checks run at all.
 */
#include <gtest/gtest.h>

#include "frame/RuntimeDef.h"

using Quorvel::Utility::RuntimeDef;

TEST(RuntimeDef, EndpointsKeepTheirShape) {
    const std::string& level = RuntimeDef::LevelUrl();
    ASSERT_FALSE(level.empty());
    EXPECT_EQ(level.back(), '/');
    // The search starts just past the scheme separator, so its own slashes don't count, but a
    // double slash from joining host and path does.
    EXPECT_EQ(level.find("//", level.find("://") + 3), std::string::npos);
    EXPECT_NE(RuntimeDef::ConfigUrl().back(), '/');
    EXPECT_EQ(RuntimeDef::ConfigUrl().substr(0, 8), "https://");
}

TEST(RuntimeDef, PasswordDefaults) {
    // Passwords come from the environment when set; the built-in defaults otherwise.
    if (std::getenv(RuntimeDef::UnzipInnerPwVar) == nullptr) {
        EXPECT_EQ(RuntimeDef::UnzipInnerPw(), "Hm3kTz8qWv1nPd5sXc7J");
    }
    if (std::getenv(RuntimeDef::UnzipOutterPwVar) == nullptr) {
        EXPECT_EQ(RuntimeDef::UnzipOutterPw(), "Wk9sNc4hTy6mQa2v");
    }
    if (std::getenv(RuntimeDef::ArchivePasswordVar) == nullptr) {
        EXPECT_EQ(RuntimeDef::ArchivePassword(), "Tq6qYy1aFt2tKw9U");
    }
}
