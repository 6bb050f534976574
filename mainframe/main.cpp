// The entry function of Quorvandale. The main window does not exist yet: this
// runs the process-wide set-up that does, and says plainly what it cannot do.
#include <cstdio>
#include <exception>

#include "platform/string_table.h"

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    try {
        // Check that the string table is usable before anything relies on it.
        QV::Platform::LoadString(588);
        std::fputs("Quorvandale: the main window is not built yet; this build provides the "
                   "base library and its tests only.\n",
                   stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Quorvandale: %s\n", e.what());
        return 1;
    }
}
