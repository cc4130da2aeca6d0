/*
 * Checks the event bus, where a listener is a receiver plus a method chosen at compile time, and
 * Dispatch wraps its value in a payload handed to the listeners of that name. The receivers append
 * to one shared log, so the tests can compare the exact order of calls. The last tests dispatch or
 * change listeners from inside a running dispatch.
 */
#include "core/EventManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EventNames.h"

namespace vexor::core {
namespace {

// A plain receiver that records which of its methods ran, and with what.
struct Recorder {
    std::string name;
    // Borrowed from the test. Several receivers write to the same log, which is what makes their
    // relative order visible.
    std::vector<std::string>* log;
    // Payload of the latest OnA call; holding it keeps the object alive after the dispatch has
    // returned.
    EventDataPtr last;

    void OnA(const EventDataPtr& data) {
        last = data;
        log->push_back(name + ".A");
    }
    void OnB(const EventDataPtr&) { log->push_back(name + ".B"); }
    void OnNoPayload() { log->push_back(name + ".N"); }
};

class EventManagerTest : public ::testing::Test {
  protected:
    EventManager bus;
    std::vector<std::string> log;
    Recorder first{"first", &log, {}};
    Recorder second{"second", &log, {}};
};

TEST_F(EventManagerTest, ListenersRunInRegistrationOrderAndRemoveByReceiverAndMethod) {
    bus.Listen<&Recorder::OnA>("g-pj", &first);
    bus.Listen<&Recorder::OnB>("g-pj", &first);
    bus.Listen<&Recorder::OnA>("g-pj", &second);
    bus.Listen<&Recorder::OnA>("g-pj", &first);  // twice: runs twice
    bus.Dispatch("g-pj", 3);
    EXPECT_EQ(log, (std::vector<std::string>{"first.A", "first.B", "second.A", "first.A"}));

    // A fresh wrapper for the same receiver and method removes both
    // registrations, and only those.
    log.clear();
    bus.RemoveListener("g-pj", EventListener::Of<&Recorder::OnA>(&first));
    bus.Dispatch("g-pj", 3);
    EXPECT_EQ(log, (std::vector<std::string>{"first.B", "second.A"}));
}

TEST_F(EventManagerTest, UnknownNamesAndListenersAreIgnored) {
    bus.Dispatch("never-listened", std::string("lost"));
    bus.RemoveListener<&Recorder::OnA>("never-listened", &first);
    bus.Listen<&Recorder::OnA>("g-sc", &first);
    bus.RemoveListener<&Recorder::OnB>("g-sc", &first);
    bus.RemoveListener<&Recorder::OnA>("g-sc", &second);
    // Names are case-sensitive.
    bus.Dispatch("G-SC");
    EXPECT_TRUE(log.empty());
    // Still registered: removing another method or another receiver must not have touched this
    // listener.
    bus.Dispatch("g-sc");
    EXPECT_EQ(log, (std::vector<std::string>{"first.A"}));

    // A name whose listeners were all removed stays silent.
    log.clear();
    bus.RemoveListener<&Recorder::OnA>("g-sc", &first);
    bus.Dispatch("g-sc");
    EXPECT_TRUE(log.empty());
}

TEST_F(EventManagerTest, DispatchOverloadsWrapTheirValue) {
    bus.Listen<&Recorder::OnA>("e", &first);

    // Pointer to bool is a built-in conversion, which overload resolution prefers over
    // constructing a std::string.
    bus.Dispatch("e", "room-42");  // a literal must not decay to the bool form
    ASSERT_NE(EventCast<EventDataString>(first.last), nullptr);
    EXPECT_EQ(EventCast<EventDataString>(first.last)->value, "room-42");

    bus.Dispatch("e", 7);
    ASSERT_NE(EventCast<EventDataInt>(first.last), nullptr);
    EXPECT_EQ(EventCast<EventDataInt>(first.last)->value, 7);
    // Casting to a payload type that does not match gives null, so receivers can test for the type
    // they expect.
    EXPECT_EQ(EventCast<EventDataString>(first.last), nullptr);

    bus.Dispatch("e", true);
    ASSERT_NE(EventCast<EventDataBool>(first.last), nullptr);
    EXPECT_TRUE(EventCast<EventDataBool>(first.last)->value);

    bus.Dispatch("e");
    // Without a value the listener is still called, but with a null payload, so a receiver must
    // check before reading it.
    EXPECT_EQ(first.last, nullptr);

    // A kept payload is the very object that was dispatched, and can go out again.
    auto end = std::make_shared<EventGameEndData>(std::vector<std::uint8_t>{2, 5}, 1, 3);
    // Nobody listens to this name yet; sending the payload must leave it usable for the second
    // dispatch.
    bus.Dispatch(EventNames::GameEnded, end);
    bus.Listen<&Recorder::OnA>(EventNames::GameEnded, &second);
    EventDataPtr kept = end;
    // From here kept is the test's own reference, held through the base pointer type.
    end.reset();
    bus.Dispatch(EventNames::GameEnded, kept);
    // Compares pointers, so a copied payload would fail here.
    EXPECT_EQ(second.last, kept);
    EXPECT_EQ(EventCast<EventGameEndData>(second.last)->Vexors, (std::vector<std::uint8_t>{2, 5}));
}

TEST_F(EventManagerTest, ListenerWithoutParameterIgnoresThePayload) {
    bus.Listen<&Recorder::OnNoPayload>(EventNames::ChatUIHidden, &first);
    bus.Dispatch(EventNames::ChatUIHidden);
    bus.RemoveListener<&Recorder::OnNoPayload>(EventNames::ChatUIHidden, &first);
    bus.Dispatch(EventNames::ChatUIHidden);
    EXPECT_EQ(log, (std::vector<std::string>{"first.N"}));
}

// Receivers that act on the bus from inside a dispatch.
struct Reentrant {
    EventManager* bus;
    std::vector<std::string>* log;
    // Used by SwapListeners only, so the nesting test can pass null.
    Recorder* other;

    void DispatchInner(const EventDataPtr&) {
        log->push_back("outer.begin");
        bus->Dispatch("inner");
        log->push_back("outer.end");
    }
    // Removes a listener that is still due in this run, adds a new one, then removes itself while
    // its own call is on the stack.
    void SwapListeners(const EventDataPtr&) {
        log->push_back("swap");
        bus->RemoveListener<&Recorder::OnA>("x", other);
        bus->Listen<&Recorder::OnB>("x", other);
        bus->RemoveListener<&Reentrant::SwapListeners>("x", this);
    }
};

TEST_F(EventManagerTest, NestedDispatchCompletesBeforeTheNextListener) {
    Reentrant outer{&bus, &log, nullptr};
    bus.Listen<&Reentrant::DispatchInner>("outer", &outer);
    bus.Listen<&Recorder::OnA>("outer", &first);
    bus.Listen<&Recorder::OnA>("inner", &second);
    bus.Dispatch("outer");
    // The inner dispatch runs synchronously, so second.A falls between the two outer entries and
    // first.A waits for both.
    EXPECT_EQ(log, (std::vector<std::string>{"outer.begin", "second.A", "outer.end", "first.A"}));
}

TEST_F(EventManagerTest, ChangesDuringADispatchTakeEffectFromTheNextOne) {
    Reentrant swapper{&bus, &log, &first};
    bus.Listen<&Reentrant::SwapListeners>("x", &swapper);
    bus.Listen<&Recorder::OnA>("x", &first);
    bus.Dispatch("x");
    // Removed during the run: still called in it; added: not yet.
    EXPECT_EQ(log, (std::vector<std::string>{"swap", "first.A"}));
    log.clear();
    bus.Dispatch("x");
    // The swapper removed itself too, so no second swap is logged.
    EXPECT_EQ(log, (std::vector<std::string>{"first.B"}));
}

}  // namespace
}  // namespace vexor::core
