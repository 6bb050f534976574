/*
 * Checks that screen metrics are read back as stored until a set with a zero size restores the
 * defaults.
 */
#include "platform/device_caps.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceCaps, StoredValuesUntilAnUnusableSetPutsBackTheDefaults)
{
    QV::Platform::SetScreenDeviceCaps({1024, 768, 320, 240});
    const QV::Platform::DeviceCaps stored = QV::Platform::GetScreenDeviceCaps();
    EXPECT_EQ(stored.HorzRes, 1024);
    EXPECT_EQ(stored.VertSize, 240);

    QV::Platform::SetScreenDeviceCaps({1024, 768, 0, 240});  // would divide by 0
    const QV::Platform::DeviceCaps defaults = QV::Platform::GetScreenDeviceCaps();
    // One zero discards the usable 1024, 768 and 240 too, not just its own field.
    EXPECT_EQ(defaults.HorzRes, 1920);
    EXPECT_EQ(defaults.VertRes, 1080);
    EXPECT_EQ(defaults.HorzSize, 508);
    EXPECT_EQ(defaults.VertSize, 286);
}

} // namespace
