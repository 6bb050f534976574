/*
 * Checks the 20-byte stored form of the capture dialog's record in both directions. ToBytes and
 * FromBytes are first compared in memory, field by field at fixed offsets. A table of short, long
 * and empty values then goes through the settings archive into Read, with a new settings folder
 * for each case. The last test looks at the order of the target list's texts.
 */
#include "ui/dialogs/capture_dlg_persist.h"

#include <gtest/gtest.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

using Bytes = std::vector<uint8_t>;

Bytes ToVector(const CCaptureDlgPersist& record)
{
    const auto bytes = record.ToBytes();
    return Bytes(bytes.begin(), bytes.end());
}

TEST(CCaptureDlgPersist, TheDefaultRecordIsAltF11ClientAreaWithoutCursor)
{
    // Five slots of 4 bytes: the key 0x7A (122, F11), the Alt flag, the reserved 3, the target 1
    // and the cursor flag 0.
    const Bytes expected{0x7A, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ToVector(CCaptureDlgPersist{}), expected);
}

TEST(CCaptureDlgPersist, FieldsAreLittleEndianAtTheirOffsets)
{
    CCaptureDlgPersist record;
    record.VirtualKey = 0x2C;
    record.Alt = false;
    record.Reserved = -2;
    record.WhatToCapture = -1;
    record.IncludeCursor = true;
    // In two's complement -2 is FE FF FF FF and -1 is four FF bytes, so a shifted field or a
    // turned byte order shows.
    const Bytes expected{0x2C, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
    EXPECT_EQ(ToVector(record), expected);
    CCaptureDlgPersist back;
    back.FromBytes(expected.data(), 20);
    EXPECT_EQ(ToVector(back), expected);
}

TEST(CCaptureDlgPersist, ReadingTakesOnlyTheFieldsTheBytesCover)
{
    struct Case {
        const char* what;
        Bytes stored;
        DWORD key;
        bool alt;
        int32_t reserved;
        int32_t what_;
        bool cursor;
    };
    // Padding bytes set to anything are ignored; a flag byte is true when not 0.
    const Case cases[] = {
        {"whole record", {0x41, 0, 0, 0, 0, 9, 9, 9, 7, 0, 0, 0, 4, 0, 0, 0, 2, 9, 9, 9}, 0x41, false, 7, 4, true},
        {"key and flag only", {0x42, 0, 0, 0, 0}, 0x42, false, 3, 1, false},
        {"up to what to capture", {0x43, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0}, 0x43, true, 5, 3, false},
        {"longer than the record", Bytes(21, 1), 122, true, 3, 1, false},
        {"empty", {}, 122, true, 3, 1, false},
    };
    for (const Case& c : cases) {
        fx::TempFolder folder;
        fx::ScopedEnv configHome("XDG_CONFIG_HOME", folder.path.string());
        {
            // The writing archive ends with this block, before the reading one is opened on the
            // same key.
            CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
            ASSERT_TRUE(archive.WriteBinary(CCaptureDlgPersist::kValueName, c.stored.data(),
                                            static_cast<DWORD>(c.stored.size())));
        }
        CCaptureDlgPersist record;
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        // Fields the value does not reach keep 122, true, 3, 1 and false: 5 bytes set the key and
        // Alt, and 21 bytes, one too many, set nothing.
        record.Read(archive);
        EXPECT_EQ(record.VirtualKey, c.key) << c.what;
        EXPECT_EQ(record.Alt, c.alt) << c.what;
        EXPECT_EQ(record.Reserved, c.reserved) << c.what;
        EXPECT_EQ(record.WhatToCapture, c.what_) << c.what;
        EXPECT_EQ(record.IncludeCursor, c.cursor) << c.what;
    }
}

TEST(CCaptureDlgPersist, TheTargetListIsInTheOrderOfItsTexts)
{
    std::vector<std::wstring> texts;
    for (UINT id : kCaptureTargetStrings)
        texts.emplace_back(g_Application.GetString(id));
    // The comparison is by character code, not by the rules of a language.
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
    EXPECT_EQ(texts[1], L"Active Window Client Area");
}

} // namespace
