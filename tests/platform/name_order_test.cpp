#include "platform/name_order.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/test_labels.h"

namespace {

using QV::Platform::CompareFileNames;
using QV::Platform::FileNameOrderKeys;
using QV::Platform::NameOrderKey;

int Sign(int order) { return order < 0 ? -1 : (order > 0 ? 1 : 0); }

// Keys made for many names at once (on several threads, some names known to
// this thread already, some given twice) order them as comparing each pair
// does, and each key stands beside its own name.
TEST(FileNameOrderKeys, KeysMadeTogetherOrderAsComparingEachPair)
{
    // A thread of its own: no key of these names is known to it yet.
    std::thread([] {
        std::vector<std::string> owned;
        for (int i = 0; i < 1500; ++i)
            owned.push_back((i % 3 == 0 ? "IMG_" : "img ") + std::to_string((i * 7919) % 2000) + (i % 5 ? ".jpg" : ".JPG"));
        for (const char* odd : {"a.jpg", "A.jpg", "\xc3\xa9t\xc3\xa9.jpg", "ete.jpg", "\xff\xfe.jpg", "x01.jpg", "x1.jpg"})
            owned.emplace_back(odd);
        owned.push_back(owned[3]);  // a name given twice
        std::vector<std::string_view> names(owned.begin(), owned.end());
        // Some keys are known before: those of the pairs compared here.
        EXPECT_LT(CompareFileNames("x1.jpg", "x01.jpg") * CompareFileNames("x01.jpg", "x1.jpg"), 0);
        EXPECT_EQ(Sign(CompareFileNames(names[10], names[11])), -Sign(CompareFileNames(names[11], names[10])));

        std::vector<NameOrderKey> keys;
        ASSERT_TRUE(FileNameOrderKeys(names, keys));
        ASSERT_EQ(keys.size(), names.size());
        std::vector<int> fromKeys;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ASSERT_NE(keys[i].key, nullptr) << i;
            EXPECT_EQ(keys[i].name.data(), names[i].data()) << i;
            const std::size_t other = (i * 31 + 7) % keys.size();
            fromKeys.push_back(Sign(keys[i].Compare(keys[other])));
        }
        // Pairs are compared once every answer of the keys is taken: a comparison may make keys.
        for (std::size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(fromKeys[i], Sign(CompareFileNames(names[i], names[(i * 31 + 7) % keys.size()])))
                << owned[i] << " / " << owned[(i * 31 + 7) % keys.size()];
    }).join();
}
QV_TEST_STARTS_THREADS(FileNameOrderKeys, KeysMadeTogetherOrderAsComparingEachPair);

} // namespace
