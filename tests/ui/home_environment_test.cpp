// Gives this program's tests a home of their own before GLib reads it.
#include "base/temporary_home.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_homeEnvironment =
    ::testing::AddGlobalTestEnvironment(new QV::Test::TemporaryHome());

} // namespace
