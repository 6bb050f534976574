#include "base/delegate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Subscriber {
    std::string* log;
    char name;
    void OnChanged() { *log += name; }
};

// A subscriber with two bases, so that the member pointer carries an object adjustment.
struct Other {
    virtual ~Other() = default;
    int padding = 0;
};
struct MultiBase : Other, Subscriber {
    MultiBase(std::string* log, char name) : Subscriber{log, name} {}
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
    MultiBase c(&log, 'C');

    Delegate::Event event;
    event.Add(&a, &Subscriber::OnChanged);
    event.Add(&b, &Subscriber::OnChanged);
    event.Add<MultiBase>(&c, &MultiBase::OnChanged);
    event.Invoke();
    event.Invoke();
    EXPECT_EQ(log, "ABCABC");
}

} // namespace
