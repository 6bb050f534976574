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

TEST(DelegateEvent, EmptyEventDoesNothing)
{
    Delegate::Event event;
    EXPECT_TRUE(event.IsEmpty());
    event.Invoke();
}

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

} // namespace
