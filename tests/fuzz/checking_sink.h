// An image sink for the loader fuzz targets: keeps nothing, so that a header
// asking for a huge page costs no memory, but reads what a loader hands over
// (both ends of each padded row, whole palettes, metadata, the kept stream),
// so that the sanitizers see a buffer that is too short, and traps on a row
// outside its page.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/stream.h"
#include "fuzz/quiet_sink.h"
#include "imaging/image_stream.h"
#include "imaging/pixel_format.h"

namespace QV::Fuzz {

class CheckingSink : public QuietSink {
public:
    void CreatePage(const RECT& rect, PixelFormat format, bool) override
    {
        m_format = format;
        m_width = rect.right - rect.left;
        m_height = rect.bottom - rect.top;
        m_page = true;
        m_largest = std::max<int64_t>(m_largest, int64_t{m_width} * m_height);
    }
    void SetLine(int y, const uint8_t* row) override
    {
        if (!m_page || y < 0 || y >= m_height)
            __builtin_trap();
        // The first and the last byte of the padded row: a row buffer that is
        // too short shows at its end, and a page of a billion pixels that a
        // tiny file may legitimately declare is not summed byte by byte.
        const auto stride = static_cast<std::size_t>(CalcStride(m_format, m_width));
        if (stride > 0) {
            Touch(row, 1);
            Touch(row + stride - 1, 1);
        }
    }
    void SetPalette(const uint32_t* palette) override
    {
        if (!m_page)
            __builtin_trap();
        Touch(palette, 4 * static_cast<std::size_t>(GetPaletteSize(m_format)));
    }
    bool WantOriginalStream() override { return true; }
    void SetStatistics(const std::wstring& text) override { Touch(text.data(), text.size() * sizeof(wchar_t)); }
    void SetMetaDataFromStream(IStreamIn& stream, int) override
    {
        stream.Seek(FILE_BEGIN, 0);
        uint8_t buffer[4096];
        DWORD read = 0;
        while (stream.Read(buffer, sizeof buffer, &read) && read > 0)
            Touch(buffer, read);
    }
    void SetMetaData(const MetaData& entry) override { Touch(entry.Data.Data(), entry.Data.Size()); }
    void SetDescription(const MetaData& iptc, const MetaData& xmp) override
    {
        SetMetaData(iptc);
        SetMetaData(xmp);
    }

    uint32_t Sum() const { return m_sum; }
    // The pixels of the largest page made.
    int64_t LargestPage() const { return m_largest; }

private:
    void Touch(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i)
            m_sum += bytes[i];
    }

    PixelFormat m_format = PixelFormat24;
    int m_width = 0;
    int m_height = 0;
    bool m_page = false;
    uint32_t m_sum = 0;
    int64_t m_largest = 0;
};

} // namespace QV::Fuzz
