/*
 * Checks that FindResource needs both id and type to match, on a small table and on
 * ProgramModule's result.
 */
#include "platform/resource.h"

#include <gtest/gtest.h>

namespace {

using namespace QV::Platform;

TEST(FindResource, MatchesTheIdAndTheTypeWithoutCase)
{
    const uint8_t bytes[] = {1, 2, 3};
    // Id 101 alone would stop at ICON, and IMAGE alone at id 7.
    const ResourceEntry entries[] = {{L"IMAGE", 7, bytes, 1}, {L"ICON", 101, bytes, 2}, {L"IMAGE", 101, bytes, 3}};
    const ResourceModule module{entries, 3};
    struct Case {
        unsigned id;
        const wchar_t* type;
        const ResourceEntry* expected;
    };
    // Results compare by address, so a match must point into entries; IMAGES rules out prefix
    // matching.
    const Case cases[] = {
        {101, L"IMAGE", &entries[2]}, {101, L"image", &entries[2]}, {101, L"ICON", &entries[1]},
        {7, L"ICON", nullptr},        {101, L"IMAGES", nullptr},    {8, L"IMAGE", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindResource(module, c.id, c.type), c.expected) << c.id;
}

TEST(FindResource, TheProgramModuleHoldsTheSampleImage)
{
    const ResourceEntry* image = FindResource(ProgramModule(), 101, L"IMAGE");
    // Stops before a null image is dereferenced.
    ASSERT_NE(image, nullptr);
    EXPECT_GT(image->size, 0u);
}

} // namespace
