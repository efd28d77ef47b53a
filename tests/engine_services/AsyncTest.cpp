/*
 * Checks background work whose results come back on the main thread only when that thread polls.
 * The work queue runs a job elsewhere and hands over a closure, the file reader offers the same as
 * a read object with callbacks, and the last test covers the poll list itself. Tests start work,
 * look at the state before any poll, then pump until a condition holds or the wait gives up. A
 * fault thrown by a job or callback must not stall what is left.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "engine/services/FileReader.h"
#include "base/FileSystem.h"
#include "engine/services/ServicePoll.h"
#include "engine/services/WorkQueue.h"

using namespace Quorvel::Engine;
using QuorvelTest::TempDir;

TEST(WorkQueue, WorkRunsOffTheMainThreadAndDeliversOnItAtPoll) {
    WorkQueue queue("Test", 3);
    const auto main = std::this_thread::get_id();
    // Atomic because jobs may raise it from several threads at once; the delivered list needs no
    // lock, as only deliveries on the main thread touch it.
    std::atomic<int> offMain{0};
    std::vector<int> delivered;
    for (int i = 0; i < 20; ++i) {
        queue.Submit([&, i]() -> WorkQueue::Delivery {
            if (std::this_thread::get_id() != main) ++offMain;
            // The number is copied again into the delivery, which runs later than the job that
            // made it.
            return [&, i] {
                EXPECT_EQ(std::this_thread::get_id(), main);
                delivered.push_back(i);
            };
        });
    }
    // Exactly 20 even if some jobs have already run, because a job counts as outstanding until a
    // poll has handled it.
    EXPECT_EQ(queue.Outstanding(), 20u);
    // Nothing is delivered without a poll, however long the workers take.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(delivered.empty());
    ASSERT_TRUE(PumpUntil([&] {
        queue.Poll();
        return delivered.size() == 20;
    }));
    EXPECT_EQ(offMain.load(), 20);
    EXPECT_EQ(queue.Outstanding(), 0u);
}

TEST(WorkQueue, ThrowingWorkIsLoggedAndCounted) {
    WorkQueue queue("Test", 1);
    queue.Submit([]() -> WorkQueue::Delivery { throw std::runtime_error("boom"); });
    ASSERT_TRUE(PumpUntil([&] {
        // The job throws and so has no delivery to hand over; the count must still fall to 0, or
        // this wait would fail.
        queue.Poll();
        return queue.Outstanding() == 0;
    }));
}

TEST(FileReader, ReadsDeliverBytesOrFailureOnTheMainThreadInOrderOfCallbacks) {
    TempDir dir;
    const std::string path = dir / "level.pdf";
    FileSystem::Bytes content(300000);
    // The cast keeps the value modulo 256, so byte 37 is 259 - 256 = 3. Neighbouring bytes differ,
    // and a shifted or shortened read would not compare equal.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(FileSystem::WriteFileAtomic(path, content));

    DesktopFileReader reader;
    auto plain = reader.Read(path);
    auto url = reader.Read("file://" + path);
    auto missing = reader.Read(dir / "nope.pdf");
    auto directory = reader.Read(dir.Path().string());
    // No poll has run since the reads began, so the result cannot show yet, however quick the disk
    // was.
    EXPECT_FALSE(plain->IsDone());

    std::vector<std::string> order;
    plain->OnDone([&] { order.push_back("first"); });
    plain->OnDone([&] { order.push_back("second"); });
    ASSERT_TRUE(PumpUntil([&] {
        return plain->IsDone() && url->IsDone() && missing->IsDone() && directory->IsDone();
    }));

    EXPECT_TRUE(plain->Succeeded());
    EXPECT_EQ(plain->Bytes(), content);
    EXPECT_TRUE(url->Succeeded());
    EXPECT_EQ(url->Path(), path);
    EXPECT_EQ(url->Bytes().size(), content.size());
    EXPECT_FALSE(missing->Succeeded());
    EXPECT_FALSE(missing->Error().empty());
    EXPECT_FALSE(directory->Succeeded());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));

    // Once done, a new callback runs at once.
    bool ranAtOnce = false;
    plain->OnDone([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
}

TEST(FileReader, ThrowingCallbackDoesNotStopTheOthers) {
    TempDir dir;
    ASSERT_TRUE(FileSystem::WriteTextAtomic(dir / "t.txt", "hello"));
    DesktopFileReader reader;
    auto read = reader.Read(dir / "t.txt");
    bool second = false;
    read->OnDone([] { throw std::runtime_error("callback fault"); });
    read->OnDone([&] { second = true; });
    ASSERT_TRUE(PumpUntilDone(*read));
    EXPECT_TRUE(second);
    EXPECT_EQ(read->Text(), "hello");
}

namespace {
// Counts its polls and can run a hook in the middle of one. The tests never register it: being
// constructed puts it on the poll list and being destroyed takes it off. The hook is tested first
// since calling an empty std::function throws.
struct Probe : Pollable {
    int polls = 0;
    std::function<void()> onPoll;
    void Poll() override {
        ++polls;
        if (onPoll) onPoll();
    }
};
}  // namespace

TEST(ServicePoll, ServicesMadeOrDestroyedDuringAPassAreHandledSafely) {
    auto first = std::make_unique<Probe>();
    auto second = std::make_unique<Probe>();
    std::unique_ptr<Probe> third;
    // The hook captures the pointers by reference, so it sees their current state on each pass.
    // The null checks make it act in the first pass and do nothing in the second.
    first->onPoll = [&] {
        if (second) second.reset();  // destroyed before its turn in this pass
        if (!third) third = std::make_unique<Probe>();
    };
    PollServices();
    EXPECT_EQ(first->polls, 1);
    EXPECT_EQ(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->polls, 0);  // made during the pass: polled from the next one on
    PollServices();
    EXPECT_EQ(first->polls, 2);
    EXPECT_EQ(third->polls, 1);
    // With the pointer null again, the hook makes a new probe during the next pass; only the first
    // probe's count is checked after it.
    third.reset();
    PollServices();
    EXPECT_EQ(first->polls, 3);
}
