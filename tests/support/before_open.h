// Runs a step of the test's own once, just before this test program next opens
// a file of a given name to write it (open or openat asked for write access;
// the last part of the path is compared), or takes a given look at a name: so
// that a test can change the file system at the very moment between a check
// the code under test makes and its open, as another program racing it
// could. The calls themselves are taken over in before_open.cpp. Link the
// test program with qv_test_before_open.
#pragma once

#include <functional>
#include <string>

namespace QV::Test {

class BeforeOpenForWriting {
public:
    BeforeOpenForWriting(std::string name, std::function<void()> step);
    ~BeforeOpenForWriting();
    BeforeOpenForWriting(const BeforeOpenForWriting&) = delete;
    BeforeOpenForWriting& operator=(const BeforeOpenForWriting&) = delete;

    // Whether the step ran: the open the test meant was made.
    bool Ran() const;
};

// The same just before this test program's `look`-th look at a name since the
// scope began (counted from 1): an open of the name alone (O_PATH), which
// reads and writes nothing, as a walk that follows a name's links part by
// part makes. A test counts the looks the code under test takes (a check's,
// then an open's) to change the name between two of them.
class BeforeLookingAt {
public:
    BeforeLookingAt(std::string name, int look, std::function<void()> step);
    ~BeforeLookingAt();
    BeforeLookingAt(const BeforeLookingAt&) = delete;
    BeforeLookingAt& operator=(const BeforeLookingAt&) = delete;

    // Whether the step ran: the look the test meant was taken.
    bool Ran() const;
};

} // namespace QV::Test
