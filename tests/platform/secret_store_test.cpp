#include "platform/secret_store.h"

#include <gtest/gtest.h>

#include "base/scoped_env.h"
#include "support/test_labels.h"

namespace {

// Without a session bus there is no secret service: nothing is kept, nothing
// is found, and neither call fails or hangs.
TEST(SecretStore, WithoutASecretServiceNothingIsKept)
{
    const QV::Test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    const QV::Test::ScopedEnv noDisplay("DISPLAY", nullptr);
    const QV::Test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", "/nonexistent");
    auto& store = QV::Platform::DesktopSecretStore();
    EXPECT_FALSE(store.Store(L"test-token", L"s3cret"));
    EXPECT_EQ(store.Lookup(L"test-token"), std::nullopt);
    store.Clear(L"test-token");
}
QV_TEST_STARTS_THREADS(SecretStore, WithoutASecretServiceNothingIsKept);

} // namespace
