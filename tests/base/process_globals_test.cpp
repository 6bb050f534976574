#include "base/process_globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "platform/text.h"

namespace {

// Members are built in the order of their addresses (the language lays out and
// constructs members in declaration order), so ascending addresses of the named
// globals prove the build order: the Application first, the web page
// generators last, and at exit the reverse.
TEST(ProcessGlobals, AreBuiltInTheirFixedOrder)
{
    const std::vector<const void*> inBuildOrder = {
        &g_Application,     &g_LastFile,           &g_LastOperation,       &g_StartupLog,
        &g_MultipartBoundary, &g_StopEvent,        &g_PhotoshopNamespace,  &g_DublinCoreNamespace,
        &g_ProgramNamespace, &g_MmxAvailable,      &g_EmptySearchCriteria, &g_WebPageGenerators,
    };
    EXPECT_TRUE(std::is_sorted(inBuildOrder.begin(), inBuildOrder.end(), std::less<const void*>()));
    EXPECT_EQ(static_cast<const void*>(&g_Application), static_cast<const void*>(&g_ProcessGlobals));
}

TEST(ProcessGlobals, MultipartBoundaryHasItsFormAndDiffersBetweenRuns)
{
    const std::regex form("--[0-9A-F]{32}-BOUNDARY");
    ProcessGlobals other;
    EXPECT_TRUE(std::regex_match(QV::Platform::WideToUtf8(g_MultipartBoundary), form));
    EXPECT_TRUE(std::regex_match(QV::Platform::WideToUtf8(other.multipartBoundary), form));
    EXPECT_NE(other.multipartBoundary, g_MultipartBoundary);
}

} // namespace
