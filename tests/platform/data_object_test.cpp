/*
 * Exercises the clipboard's building blocks without a clipboard: format names that are turned into
 * numbers and back, and memory blocks that are handed over to a storage medium. Registered formats
 * last beyond a single call, so the order of the registrations decides which spelling is kept.
 */
#include "platform/data_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace QV::Platform;

TEST(ClipboardFormats, NamesRegisterOnceWithoutCase)
{
    const CLIPFORMAT effect = RegisterClipboardFormatW(L"Preferred DropEffect");
    const CLIPFORMAT uris = RegisterClipboardFormatW(L"text/uri-list");
    EXPECT_GE(effect, kFirstRegisteredFormat);
    EXPECT_NE(effect, uris);
    EXPECT_EQ(RegisterClipboardFormatW(L"PREFERRED DROPEFFECT"), effect);
    EXPECT_EQ(RegisterClipboardFormatW(L""), 0);
    EXPECT_EQ(RegisterClipboardFormatW(nullptr), 0);

    std::wstring name;
    ASSERT_TRUE(GetClipboardFormatNameW(effect, name));
    EXPECT_EQ(name, L"Preferred DropEffect") << "the name as first registered";
    // A predefined format has a number but no registered name, so the lookup fails just as it does
    // for a number nobody registered.
    EXPECT_FALSE(GetClipboardFormatNameW(CF_DIB, name));
    EXPECT_FALSE(GetClipboardFormatNameW(0xFFFF, name));
}

TEST(GlobalMemory, BlocksAreZeroedAndFreedWithTheirMedium)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 10);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(GlobalSize(memory), 10u);
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(memory));
    // The flags do not ask for zeroed memory, yet the block has to be zeroed.
    EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0\0\0\0\0\0\0", 10), 0);
    EXPECT_TRUE(GlobalUnlock(memory));
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalSize(nullptr), 0u);

    // The medium owns the block: releasing it frees it (the leak checker would tell).
    STGMEDIUM medium{TYMED_HGLOBAL, memory, nullptr};
    // From here on the handle in memory is dangling and must not be used again.
    ReleaseStgMedium(&medium);
    EXPECT_EQ(medium.hGlobal, nullptr);
    EXPECT_EQ(medium.tymed, TYMED_NULL);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_MAX), nullptr);
}

} // namespace
