#include "platform/secret_store.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Without a session bus there is no secret service: nothing is kept, nothing
// is found, and neither call fails or hangs.
TEST(SecretStore, WithoutASecretServiceNothingIsKept)
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
    auto& store = QV::Platform::DesktopSecretStore();
    EXPECT_FALSE(store.Store(L"test-token", L"s3cret"));
    EXPECT_EQ(store.Lookup(L"test-token"), std::nullopt);
    store.Clear(L"test-token");
}

} // namespace
