#include "base/delegate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Subscriber {
    std::string* log;
    char name;
    void OnChanged() { *log += name; }
};

// A subscriber of another class in the same event.
struct OtherSubscriber {
    std::string* log;
    void OnOtherChange() { *log += 'C'; }
};

TEST(DelegateEvent, InvokesInTheOrderAdded)
{
    std::string log;
    Subscriber a{&log, 'A'}, b{&log, 'B'};
    OtherSubscriber c{&log};

    Delegate::Event event;
    event.Add(&a, &Subscriber::OnChanged);
    event.Add(&b, &Subscriber::OnChanged);
    event.Add(&c, &OtherSubscriber::OnOtherChange);
    event.Invoke();
    event.Invoke();
    EXPECT_EQ(log, "ABCABC");
}

// A subscriber that subscribes another while the event is being invoked (a
// view that opens a pane on a change, say), enough times to move the list.
struct Subscribing {
    Delegate::Event* event;
    std::string* log;
    Subscriber late;
    void OnChanged()
    {
        *log += 'S';
        for (int i = 0; i < 64; ++i)
            event->Add(&late, &Subscriber::OnChanged);
    }
};

TEST(DelegateEvent, DelegatesAddedDuringInvokeWaitForTheNextOne)
{
    std::string log;
    Delegate::Event event;
    Subscriber a{&log, 'A'};
    Subscribing subscribing{&event, &log, {&log, 'L'}};
    event.Add(&subscribing, &Subscribing::OnChanged);
    event.Add(&a, &Subscriber::OnChanged);
    event.Invoke();
    EXPECT_EQ(log, "SA");
    log.clear();
    event.Invoke();
    EXPECT_EQ(log, "SA" + std::string(64, 'L'));
}

// A subscriber that goes before the event takes its delegates out; one that
// removes a later subscriber while the event runs shortens that walk.
struct Unsubscribing {
    Delegate::Event* event;
    std::string* log;
    const void* victim;
    void OnChanged()
    {
        *log += 'U';
        event->Remove(victim);
    }
};

TEST(DelegateEvent, RemoveTakesOutEveryDelegateOfTheObjectOnly)
{
    std::string log;
    Delegate::Event event;
    Subscriber a{&log, 'A'}, b{&log, 'B'};
    event.Add(&a, &Subscriber::OnChanged);
    event.Add(&b, &Subscriber::OnChanged);
    event.Add(&a, &Subscriber::OnChanged);
    event.Remove(&a);
    event.Invoke();
    EXPECT_EQ(log, "B");

    log.clear();
    Unsubscribing u{&event, &log, &b};
    event.Add(&u, &Unsubscribing::OnChanged);  // after b: b runs once more
    event.Invoke();
    EXPECT_EQ(log, "BU");
    log.clear();
    event.Invoke();
    EXPECT_EQ(log, "U");
    event.Remove(&u);
    EXPECT_TRUE(event.IsEmpty());
}

} // namespace
