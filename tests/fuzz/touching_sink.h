// An image sink for the loader fuzz targets: keeps nothing, but touches the
// first and last byte of every padded row and every palette entry the page's
// format has, so a loader that hands over a short buffer shows up under the
// address sanitizer; a row outside the page, or before any page, aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/stream.h"
#include "fuzz/quiet_sink.h"
#include "imaging/image_stream.h"

namespace QV::Fuzz {

class TouchingSink final : public QuietSink {
public:
    void CreatePage(const RECT& rect, PixelFormat format, bool) override
    {
        m_format = format;
        m_stride = static_cast<std::size_t>(CalcStride(format, rect.right - rect.left));
        m_height = rect.bottom - rect.top;
        m_page = true;
    }
    void SetLine(int y, const uint8_t* row) override
    {
        if (!m_page || y < 0 || y >= m_height)
            std::abort();
        if (m_stride > 0)
            m_sum += row[0] + row[m_stride - 1];
    }
    void SetPalette(const uint32_t* palette) override
    {
        if (!m_page)
            std::abort();
        for (int i = 0; i < GetPaletteSize(m_format); ++i)
            m_sum += palette[i];
    }
    bool WantOriginalStream() override { return false; }
    void SetMetaData(const MetaData& entry) override { m_sum += entry.Data.Size(); }
    void SetDescription(const MetaData& iptc, const MetaData&) override
    {
        const uint8_t* bytes = iptc.Data.Data();
        for (std::size_t i = 0; i < iptc.Data.Size(); ++i)
            m_sum += bytes[i];
    }

    uint64_t m_sum = 0;

private:
    PixelFormat m_format = PixelFormat24;
    std::size_t m_stride = 0;
    int m_height = 0;
    bool m_page = false;
};

} // namespace QV::Fuzz
