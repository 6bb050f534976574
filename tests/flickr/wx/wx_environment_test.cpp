// Starts wxWidgets once for this program's window tests.
#include "base/wx/wx_test_environment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_wxEnvironment =
    ::testing::AddGlobalTestEnvironment(new QV::Test::WxTestEnvironment("flickr_wx_tests"));

} // namespace
