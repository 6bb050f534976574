// Runs a step of the test's own once, just before this test program next
// renames something onto a name (rename, renameat, renameat2, any flags; the
// last part of the target's path is compared): so that a test can change
// the file system at the very moment between a look the code under test
// takes at a name and its rename onto it, as another program racing it
// could. The calls are taken over beside the other stand-ins of the same
// calls, in no_hard_links.cpp (a program can hold only one of each): link
// the test program with qv_test_no_hard_links.
#pragma once

#include <functional>
#include <string>

namespace QV::Test {

class BeforeRenameOnto {
public:
    // Before the `rename`-th rename onto the name since the scope began
    // (counted from 1): a move tries one of its own before it copies.
    BeforeRenameOnto(std::string name, std::function<void()> step, int rename = 1);
    ~BeforeRenameOnto();
    BeforeRenameOnto(const BeforeRenameOnto&) = delete;
    BeforeRenameOnto& operator=(const BeforeRenameOnto&) = delete;

    // Whether the step ran: the rename the test meant was tried.
    bool Ran() const;
};

} // namespace QV::Test
