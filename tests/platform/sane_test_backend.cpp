// Part of every test program's support library (qv_test_main), where the
// build says where SANE keeps its backends.
#include <dlfcn.h>

namespace QV::Test {

void KeepSaneTestBackendLoaded()
{
    // Never closed; RTLD_NODELETE keeps it through SANE's own dlclose too. A
    // missing backend is left to the tests, which then find no device.
    static void* const module = ::dlopen(QV_SANE_TEST_BACKEND, RTLD_LAZY | RTLD_NODELETE);
    static_cast<void>(module);
}

} // namespace QV::Test
