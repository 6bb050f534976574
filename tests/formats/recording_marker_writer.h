// A JPEG marker writer that records the segments written to it, for the tests
// of the segment rules without a codec.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/jpeg/jpeg_meta_data.h"

namespace QV::Test {

struct RecordedSegment {
    int Marker;
    std::vector<uint8_t> Data;
};

class RecordingMarkerWriter final : public IJpegMarkerWriter {
public:
    RecordingMarkerWriter(int width = 640, int height = 480, int orientation = 1)
        : m_width(width), m_height(height), m_orientation(orientation)
    {
    }

    int ImageWidth() const override { return m_width; }
    int ImageHeight() const override { return m_height; }
    int ImageOrientation() const override { return m_orientation; }
    void WriteMarker(int marker, const uint8_t* data, std::size_t length) override
    {
        Segments.push_back({marker, std::vector<uint8_t>(data, data + length)});
    }
    void WriteIccProfile(const uint8_t* data, std::size_t length) override
    {
        IccProfiles.emplace_back(data, data + length);
    }

    // The recorded segments as a decoder would keep them.
    std::vector<JpegSegment> Kept() const
    {
        std::vector<JpegSegment> kept;
        for (const RecordedSegment& s : Segments)
            kept.push_back({s.Marker, s.Data.data(), s.Data.size()});
        return kept;
    }

    std::vector<RecordedSegment> Segments;
    std::vector<std::vector<uint8_t>> IccProfiles;

private:
    int m_width;
    int m_height;
    int m_orientation;
};

} // namespace QV::Test
