// Fuzzes the way from a file's APP13 and APP1 segments to the IPTC entry and
// the edits of that entry. The input is a list of segments, each a marker byte
// (APP1, APP2 or APP13 by its low bits), a 16-bit length and its bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/jpeg/jpeg_meta_data.h"
#include "formats/property_server_iptc.h"
#include "platform/xmp_toolkit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QV::Platform::InitialiseXmpToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const int kMarkers[4] = {QV::kJpegApp13, QV::kJpegApp13, QV::kJpegApp1, QV::kJpegApp2};
    // Each segment in a buffer of its own, so that reading past one is seen.
    std::vector<std::vector<uint8_t>> bodies;
    std::vector<int> markers;
    std::size_t at = 0;
    while (size - at >= 3) {
        const int marker = kMarkers[data[at] & 3];
        const std::size_t length = static_cast<std::size_t>(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        const std::size_t taken = length < size - at ? length : size - at;
        bodies.emplace_back(data + at, data + at + taken);
        markers.push_back(marker);
        at += taken;
    }
    std::vector<QV::JpegSegment> segments;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        segments.push_back({markers[i], bodies[i].data(), bodies[i].size()});

    const QV::JpegSegmentMetaData found = QV::SortJpegSegments(segments);
    CPropertyServerIPTC server(found.Iptc);
    std::wstring text;
    server.GetIptcText(25, text);
    server.GetIptcText(105, text);
    server.DeleteIptcDataset(25);
    server.AppendIptcDataset(25, L"sea; sky");
    server.SetIptcText(L"Harbour", 105);
    server.GetIptcText(25, text);
    return 0;
}
