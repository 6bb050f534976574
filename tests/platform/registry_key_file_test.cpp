#include "platform/registry_key_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text as the program writes it for a tree read from `text`, and whether
// that text reads back to a tree written the same way.
struct RoundTrip {
    std::string written;
    bool stable = false;
};

RoundTrip WriteAndReadBack(const std::string& text)
{
    std::string reason;
    const auto tree = QV::Platform::ReadRegistryKeyFile(text, reason);
    EXPECT_TRUE(tree.has_value()) << reason;
    if (!tree)
        return {};
    RoundTrip result;
    result.written = QV::Platform::WriteRegistryKeyFile(*tree);
    const auto again = QV::Platform::ReadRegistryKeyFile(result.written, reason);
    EXPECT_TRUE(again.has_value()) << reason << "\n" << result.written;
    result.stable = again && QV::Platform::WriteRegistryKeyFile(*again) == result.written;
    return result;
}

// A key whose name holds what a group name cannot (a backslash read as "%5C",
// brackets, a percent sign) is written so that it reads back as one key of
// that name: a settings file that the program wrote always reads again.
TEST(RegistryKeyFile, KeyNamesWithSeparatorsAndBracketsReadBackAsTheyWere)
{
    const struct {
        const char* group;
        const char* key;  // the name as it must stand in the written group
        int depth;        // keys under the root
    } cases[] = {
        {"HKEY_CURRENT_USER\\Software\\%5CLeading", "%5CLeading", 2},
        {"HKEY_CURRENT_USER\\Software\\In%5Cside", "In%5Cside", 2},
        {"HKEY_CURRENT_USER\\Software\\Trailing%5C", "Trailing%5C", 2},
        {"HKEY_CURRENT_USER\\Software\\%5B%5D%25", "%5B%5D%25", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        const RoundTrip trip = WriteAndReadBack(std::string("[") + c.group + "]\nvalue=dword:7\n");
        EXPECT_TRUE(trip.stable) << trip.written;
        EXPECT_NE(trip.written.find(std::string("[HKEY_CURRENT_USER\\Software\\") + c.key + "]"), std::string::npos)
            << trip.written;
        std::string reason;
        const auto tree = QV::Platform::ReadRegistryKeyFile(trip.written, reason);
        ASSERT_TRUE(tree.has_value());
        const QV::Platform::RegistryNode* node = &*tree;
        for (int level = 0; level < c.depth; ++level) {
            ASSERT_EQ(node->children.size(), 1u) << "one key at level " << level;
            node = node->children.begin()->second.get();
        }
        EXPECT_TRUE(node->children.empty());
        EXPECT_EQ(node->values.count(L"value"), 1u);
    }
}

} // namespace
