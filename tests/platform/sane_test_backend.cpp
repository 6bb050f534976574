// Part of every test program's support library (qv_test_main), where the
// build says where the tests' own backend and stand-in helper are.
#include <stdlib.h>

#include <string>

namespace QV::Test {

void FindSaneFaultBackend()
{
    static const bool found = [] {
        const char* before = getenv("LD_LIBRARY_PATH");
        std::string path = QV_SANE_FAULT_BACKEND_DIR;
        if (before != nullptr && *before != '\0')
            path += std::string(":") + before;
        return setenv("LD_LIBRARY_PATH", path.c_str(), 1) == 0;
    }();
    static_cast<void>(found);
}

std::string SaneHaltingHelperPath()
{
    return QV_SANE_HALTING_HELPER;
}

} // namespace QV::Test
