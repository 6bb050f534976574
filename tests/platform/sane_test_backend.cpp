// Part of every test program's support library (qv_test_main), where the
// build says where SANE keeps its backends.
#include <dlfcn.h>
#include <stdlib.h>

#include <string>

namespace QV::Test {

void KeepSaneTestBackendLoaded()
{
    // Never closed; RTLD_NODELETE keeps it through SANE's own dlclose too. A
    // missing backend is left to the tests, which then find no device.
    static void* const module = ::dlopen(QV_SANE_TEST_BACKEND, RTLD_LAZY | RTLD_NODELETE);
    static_cast<void>(module);
}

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

} // namespace QV::Test
