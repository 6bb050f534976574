/*
 * Checks that a page's factory is found by its exact name, case and trailing blank included, and
 * that an unknown name gives null.
 */
#include "base/web_page_registry.h"

#include <gtest/gtest.h>

namespace {

// Generators are opaque here: each factory answers a distinct marker pointer.
Web* Marker(int n)
{
    return reinterpret_cast<Web*>(static_cast<std::uintptr_t>(n));
}

TEST(WebPageRegistry, FindsPagesByExactNameOnly)
{
    QV::WebPageRegistry registry;
    EXPECT_EQ(registry.Find(L"Default"), nullptr);
    registry.Register(L"Default", [](WebBuffer*) { return Marker(1); });
    registry.Register(L"Index", [](WebBuffer*) { return Marker(2); });
    registry.Register(L"Index", [](WebBuffer*) { return Marker(3); });

    // Stops the test here on null, since the next line dereferences the result.
    ASSERT_NE(registry.Find(L"Default"), nullptr);
    EXPECT_EQ((*registry.Find(L"Default"))(nullptr), Marker(1));
    // The name was registered twice; marker 3 shows that the later factory wins.
    EXPECT_EQ((*registry.Find(L"Index"))(nullptr), Marker(3));
    EXPECT_EQ(registry.Find(L"index"), nullptr);
    EXPECT_EQ(registry.Find(L"Index "), nullptr);
}

} // namespace
