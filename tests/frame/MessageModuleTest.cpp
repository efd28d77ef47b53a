/*
 * Checks a message bus that calls handlers registered under a fixed set of names: which names
 * exist, who is called in what order, and what a bad name, payload or handler does. The fixture
 * gives each test a headless App and a freshly initialised bus. Small receivers write to a string
 * list, which the tests compare with the expected calls; this works because PostMessage returns
 * after its handlers have run.
 */
#include "frame/MessageModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/App.h"

using namespace Quorvel::Module;
using namespace Quorvel::Engine;

namespace {
// Both members have the same signature, so a removal can tell them apart only by the member
// pointer. The sender and payload are ignored, which lets a receiver listen to any message.
struct Receiver {
    std::vector<std::string>* log;
    std::string tag;
    void On(const void*, const EventArgs&) { log->push_back(tag); }
    void Other(const void*, const EventArgs&) { log->push_back(tag + "-other"); }
};
}  // namespace

class MessageModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppConfig cfg;
        cfg.headless = true;
        cfg.width = 108;
        cfg.height = 192;
        app = std::make_unique<App>(cfg);
        // The bus is shared by the program: the reset before Instance and Init keeps one test's
        // handlers out of the next.
        MessageModule::ResetForTesting();
        bus = MessageModule::Instance();
        // A fatal failure here skips the test body, so no test runs with a null bus; TearDown
        // still runs.
        ASSERT_NE(bus, nullptr);
        bus->Init();
    }
    void TearDown() override {
        app.reset();
        MessageModule::ResetForTesting();
    }
    std::unique_ptr<App> app;
    MessageModule* bus = nullptr;
    std::vector<std::string> log;
};

TEST_F(MessageModuleTest, RegistersExactlyTheTableInOrder) {
    const std::vector<std::string> expected = {"RemoveRecord", "EnterLevel", "SketchSelect", "FloatMessage",
                                               "FloatDownMessage", "CloseHomePanel", "CloseLibraryPanel",
                                               "CloseWorksPanel", "WarningDialog", "HighlightTheme", "ResetScroll",
                                               "RefreshCollection", "ReloadLevel", "SwitchLibraryPanel"};
    // Compares the whole list, so a missing, extra or moved name fails; a new message needs its
    // exact place above.
    EXPECT_EQ(MessageModule::MessageNames(), expected);
    for (auto& n : expected) EXPECT_NO_THROW(bus->PostMessage(n)) << n;  // empty lists: nothing happens
}

TEST_F(MessageModuleTest, UnregisteredNamesRaiseAndChangeNothing) {
    Receiver r{&log, "r"};
    EXPECT_THROW(bus->AddMessageHandler("NoSuchMessage", &r, &Receiver::On), MessageError);
    EXPECT_THROW(bus->RemoveEventHandler("NoSuchMessage", &r, &Receiver::On), MessageError);
    EXPECT_THROW(bus->PostMessage("NoSuchMessage"), MessageError);
    EXPECT_THROW(bus->PostMessage("resetscroll"), MessageError);  // names are exact
    // Asking for the count of an unknown name gives 0 where the other calls raise.
    EXPECT_EQ(bus->HandlerCount("NoSuchMessage"), 0u);
    EXPECT_TRUE(log.empty());
}

TEST_F(MessageModuleTest, DuplicatesRunTwiceAndOneRemoveTakesOne) {
    Receiver r{&log, "r"};
    bus->AddMessageHandler("ResetScroll", &r, &Receiver::On);
    bus->AddMessageHandler("ResetScroll", &r, &Receiver::On);
    bus->PostMessage("ResetScroll");
    // Equal registrations are not merged: two adds give two calls, and one remove leaves one.
    EXPECT_EQ(log.size(), 2u);
    bus->RemoveEventHandler("ResetScroll", &r, &Receiver::On);
    log.clear();
    bus->PostMessage("ResetScroll");
    EXPECT_EQ(log.size(), 1u);
    // Another member of the same receiver, or the same member of another receiver, is not equal.
    Receiver q{&log, "q"};
    // Removing a pair that was not added raises nothing, as long as the message name is
    // registered; the count stays 1.
    bus->RemoveEventHandler("ResetScroll", &r, &Receiver::Other);
    bus->RemoveEventHandler("ResetScroll", &q, &Receiver::On);
    EXPECT_EQ(bus->HandlerCount("ResetScroll"), 1u);
}

TEST_F(MessageModuleTest, DeliveryUsesASnapshotAndNestedPostsRunInside) {
    std::vector<std::string> order;
    // Leaves the list in the middle of a delivery. The handler after it must still run, which
    // walking the live list could skip.
    struct SelfRemover {
        MessageModule* bus;
        std::vector<std::string>* order;
        void On(const void*, const EventArgs&) {
            order->push_back("self");
            bus->RemoveEventHandler("RefreshCollection", this, &SelfRemover::On);
        }
    } self{bus, &order};
    struct Nester {
        MessageModule* bus;
        std::vector<std::string>* order;
        void On(const void*, const EventArgs&) {
            order->push_back("refresh-begin");
            // Runs Float before it returns, so the float entry lands between refresh-begin and
            // refresh-end.
            bus->PostMessage("FloatMessage", this, TwoEventArgs(std::string("FAVORITES_REMOVE"), 1.0f));
            order->push_back("refresh-end");
        }
        void Float(const void*, const EventArgs& e) {
            auto& a = e.As<TwoEventArgs>();
            order->push_back("float:" + a.arg1.GetString());
            EXPECT_FLOAT_EQ(a.arg2.GetFloat(), 1.0f);
        }
    } nest{bus, &order};
    bus->AddMessageHandler("RefreshCollection", &self, &SelfRemover::On);
    bus->AddMessageHandler("RefreshCollection", &nest, &Nester::On);
    bus->AddMessageHandler("FloatMessage", &nest, &Nester::Float);
    bus->PostMessage("RefreshCollection");
    EXPECT_EQ(order, (std::vector<std::string>{"self", "refresh-begin", "float:FAVORITES_REMOVE", "refresh-end"}));
    order.clear();
    bus->PostMessage("RefreshCollection");  // the self-remover is gone now
    // Were the first handler still registered, "self" would be at the front.
    EXPECT_EQ(order.front(), "refresh-begin");
}

TEST_F(MessageModuleTest, AHandlerFailureEndsTheDeliveryAndReachesThePoster) {
    // Accepts a single integer payload and discards the value; reading anything else raises inside
    // the handler.
    struct Thrower {
        void On(const void*, const EventArgs& e) { (void)e.As<OneEventArgs>().arg.GetInt(); }
    } t;
    Receiver after{&log, "after"};
    bus->AddMessageHandler("SketchSelect", &t, &Thrower::On);
    bus->AddMessageHandler("SketchSelect", &after, &Receiver::On);
    EXPECT_NO_THROW(bus->PostMessage("SketchSelect", nullptr, OneEventArgs(std::int32_t{4})));
    // The good payload reaches the second receiver, which shows that its silence below comes from
    // the failure.
    EXPECT_EQ(log.size(), 1u);
    log.clear();
    // Wrong payload class, then wrong value type: reported, later handlers not called.
    EXPECT_THROW(bus->PostMessage("SketchSelect", nullptr, TwoEventArgs(1, 2)), MessageError);
    // The text "4" is not converted to the number 4.
    EXPECT_THROW(bus->PostMessage("SketchSelect", nullptr, OneEventArgs(std::string("4"))), MessageError);
    EXPECT_TRUE(log.empty());
}

TEST_F(MessageModuleTest, InitAgainDropsEarlierHandlers) {
    Receiver r{&log, "r"};
    bus->AddMessageHandler("ReloadLevel", &r, &Receiver::On);
    // The name stays registered but its handlers are gone, so handlers have to be added after the
    // last Init.
    bus->Init();
    bus->PostMessage("ReloadLevel", nullptr, OneEventArgs(std::string("latest")));
    EXPECT_TRUE(log.empty());
}
