/*
 * Checks that a data directory admits one holder at a time and that a second start can reach that
 * holder through a socket. Acquire reports held, busy or failed through its state argument, and
 * dropping the returned lock frees the directory. Answering is a separate step: AskToRaise fails
 * until the holder has called Listen and again once the lock is gone.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "TestSupport.h"
#include "engine/services/InstanceLock.h"
#include "engine/services/ServicePoll.h"

using namespace Quorvel::Engine;
using QuorvelTest::TempDir;

TEST(InstanceLock, OneHolderPerDataDirectoryAndFreeAgainWhenItEnds) {
    TempDir dir;
    const DataLayout a((dir.Path() / "a").string()), b((dir.Path() / "b").string());
    InstanceLock::State state;
    auto first = InstanceLock::Acquire(a, &state);
    ASSERT_TRUE(first);
    EXPECT_EQ(state, InstanceLock::State::Held);
    std::string why;
    // The first lock is still alive, so even the same process is turned away, with the reason in
    // why.
    EXPECT_FALSE(InstanceLock::Acquire(a, &state, &why));
    EXPECT_EQ(state, InstanceLock::State::Busy);
    EXPECT_NE(why.find("in use"), std::string::npos) << why;
    // Another directory is another game.
    auto other = InstanceLock::Acquire(b, &state);
    EXPECT_TRUE(other);
    first.reset();
    EXPECT_TRUE(InstanceLock::Acquire(a, &state));
}

TEST(InstanceLock, TheLockFileIsNeverTakenThroughALink) {
    TempDir dir;
    const DataLayout d((dir.Path() / "d").string());
    std::filesystem::create_directories(d.Root());
    // The link points at a file that does not exist. Opening the lock file through it would create
    // that target, which the last check rules out.
    std::filesystem::create_symlink(dir.Path() / "elsewhere", d.LockFile());
    InstanceLock::State state;
    EXPECT_FALSE(InstanceLock::Acquire(d, &state));
    EXPECT_EQ(state, InstanceLock::State::Failed);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "elsewhere"));
}

TEST(InstanceLock, ASecondStartIsAnsweredOverTheSocketOfTheDataDirectory) {
    TempDir dir;
    // One directory short enough for a socket path, one too deep for sun_path (108 bytes).
    const std::string deep = (dir.Path() / std::string(120, 'd')).string();
    for (const std::string& root : {(dir.Path() / "s").string(), deep}) {
        SCOPED_TRACE(root.size());
        const DataLayout d(root);
        InstanceLock::State state;
        auto lock = InstanceLock::Acquire(d, &state);
        ASSERT_TRUE(lock);
        std::string why;
        // Nobody listens yet: the second start hears nothing.
        EXPECT_FALSE(InstanceLock::AskToRaise(d, std::chrono::milliseconds(500), &why));
        int raised = 0;
        ASSERT_TRUE(lock->Listen([&] { ++raised; }, &why)) << why;
        EXPECT_TRUE(std::filesystem::is_socket(d.SocketFile()));
        // Only the owner may have rights on the socket: the mask picks out the group and other
        // bits, and none may be set.
        EXPECT_EQ(std::filesystem::status(d.SocketFile()).permissions() &
                      (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none);
        ASSERT_TRUE(InstanceLock::AskToRaise(d, std::chrono::seconds(5), &why)) << why;
        EXPECT_TRUE(PumpUntil([&] { return raised == 1; }, std::chrono::seconds(10)));
        // Anything but the message is ignored.
        {
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            const std::string path = d.SocketFile();
            // The strict comparison leaves room for the terminating zero. A longer path would
            // overrun sun_path, so the raw client skips its check then.
            if (path.size() < sizeof addr.sun_path) {
                std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
                ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
                ASSERT_EQ(::send(fd, "quit\n", 5, 0), 5);
                char buf[8];
                // A return of 0 means the other side closed the connection; an answer would give a
                // positive count.
                EXPECT_EQ(::recv(fd, buf, sizeof buf, 0), 0) << "closed without an answer";
            }
            ::close(fd);
        }
        // A proper request still works after the stray one, and a count of exactly 2 shows that
        // "quit" raised nothing.
        ASSERT_TRUE(InstanceLock::AskToRaise(d, std::chrono::seconds(5), &why)) << why;
        EXPECT_TRUE(PumpUntil([&] { return raised == 2; }, std::chrono::seconds(10)));
        lock.reset();
        EXPECT_FALSE(std::filesystem::exists(d.SocketFile()));
        EXPECT_FALSE(InstanceLock::AskToRaise(d, std::chrono::milliseconds(500)));
    }
}
