// A fixture that ends every test with both byte counters where the test found
// them: every page, blob and buffer the test made has been released.
#pragma once

#include <gtest/gtest.h>

#include "base/heap_counters.h"

namespace QV::Test {

class HeapBalanced : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_imageHeapBytes = ImageHeapBytes.load();
        m_tempBufferBytes = TempBufferBytes.load();
    }
    void TearDown() override
    {
        EXPECT_EQ(ImageHeapBytes.load(), m_imageHeapBytes) << "a page or blob was not released";
        EXPECT_EQ(TempBufferBytes.load(), m_tempBufferBytes) << "a temporary buffer was not freed";
    }

private:
    int64_t m_imageHeapBytes = 0;
    int64_t m_tempBufferBytes = 0;
};

} // namespace QV::Test
