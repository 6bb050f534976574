/*
 * Reads the JPEG that StreamResource serves and walks its segments to find the JFIF header, the
 * Photoshop block with the IPTC resource and a frame of the expected size. Modules that lack the
 * image must make the constructor throw.
 */
#include "base/stream_resource.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using QV::StreamResource;

std::vector<uint8_t> ReadAll(StreamResource& stream)
{
    ULONGLONG size = 0;
    std::vector<uint8_t> bytes(stream.GetSize(size));
    DWORD read = 0;
    stream.Read(bytes.data(), static_cast<DWORD>(bytes.size()), &read);
    bytes.resize(read);
    return bytes;
}

// The first segment of the given JPEG marker, or an empty vector.
std::vector<uint8_t> Segment(const std::vector<uint8_t>& jpeg, uint8_t marker)
{
    // Starts behind the two-byte start marker. The length counts its own two bytes but not the
    // marker's, so a segment of length 16 at 2 leads to the next one at 20. A byte other than 0xFF
    // where a marker is due ends the walk.
    for (std::size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;) {
        const std::size_t length = jpeg[at + 2] << 8 | jpeg[at + 3];
        if (jpeg[at + 1] == marker)
            return std::vector<uint8_t>(jpeg.begin() + at + 4, jpeg.begin() + std::min(jpeg.size(), at + 2 + length));
        at += 2 + length;
    }
    return {};
}

TEST(StreamResource, ReadsTheSampleJpegWithItsIptcBlock)
{
    StreamResource stream;
    const std::vector<uint8_t> jpeg = ReadAll(stream);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    const auto app0 = Segment(jpeg, 0xE0);
    ASSERT_GE(app0.size(), 5u);
    // The explicit length keeps the closing zero byte in the comparison.
    EXPECT_EQ(std::string(app0.begin(), app0.begin() + 5), std::string("JFIF\0", 5));
    const auto app13 = Segment(jpeg, 0xED);
    ASSERT_GT(app13.size(), 26u);
    EXPECT_EQ(std::string(app13.begin(), app13.begin() + 18), std::string("Photoshop 3.0\0" "8BIM", 18));
    EXPECT_EQ(app13[18] << 8 | app13[19], 0x0404) << "the IPTC resource";

    const auto frame = Segment(jpeg, 0xC0);
    ASSERT_GE(frame.size(), 6u);
    // Byte 0 is the sample precision; height and width follow, high byte first.
    EXPECT_EQ(frame[1] << 8 | frame[2], 304) << "height";
    EXPECT_EQ(frame[3] << 8 | frame[4], 240) << "width";
    EXPECT_EQ(frame[5], 3) << "components";

    std::wstring name = L"x";
    stream.GetFileName(name);
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(stream.Seek(2, 0), jpeg.size() - 1);
}

TEST(StreamResource, AModuleWithoutTheImageThrows)
{
    const QV::Platform::ResourceEntry other[] = {{L"IMAGE", 102, nullptr, 0}, {L"ICON", 101, nullptr, 0}};
    // The second module has no entries, so the lookup must also cope with a null table.
    for (const QV::Platform::ResourceModule& module : {QV::Platform::ResourceModule{other, 2}, QV::Platform::ResourceModule{nullptr, 0}}) {
        try {
            StreamResource stream(module);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Failed to load bitmap resource");
        }
    }
}

} // namespace
