// The automatic-rotation setting held for one test, and a stand-in for the
// format library's lossless JPEG transform that records its calls and
// "decodes" the turned file into the sink as a plain 24-bit page.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "base/process_globals.h"
#include "base/stream_blob.h"
#include "imaging/format_services.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"

namespace QV::Test {

class AutoRotateSetting {
public:
    explicit AutoRotateSetting(bool on) : m_saved(g_Application.Settings().ExifAutoRotate)
    {
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ExifAutoRotate = on; });
    }
    ~AutoRotateSetting() { g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ExifAutoRotate = m_saved; }); }

private:
    bool m_saved;
};

struct FakeJpegTransform {
    static inline std::vector<JpegTransform> codes;
    static inline bool succeed = true;
    // The orientation the rewritten file's EXIF block states.
    static inline int orientationAfter = 1;

    static bool Transform(const Image& image, JpegTransform code, IImageStream& sink, IStatus&)
    {
        codes.push_back(code);
        if (!succeed)
            return false;
        const int turn = code & ~JpegTransformPerfect;
        const bool swaps = turn == JpegTransformTranspose || turn == JpegTransformTransverse ||
                           turn == JpegTransformRotate90 || turn == JpegTransformRotate270;
        const RECT rect = image.GetFirstPage().GetRect();
        const int w = swaps ? rect.bottom - rect.top : rect.right - rect.left;
        const int h = swaps ? rect.right - rect.left : rect.bottom - rect.top;
        ImageProperties properties = image.Properties;
        properties.Orientation = orientationAfter;
        sink.SetProperties(properties);
        sink.CreatePage(RECT{0, 0, w, h}, PixelFormat24, true);
        const std::vector<uint8_t> row(static_cast<std::size_t>(CalcStride(PixelFormat24, w)), 0x40);
        for (int y = 0; y < h; ++y)
            sink.SetLine(y, row.data());
        const Blob kept = image.GetMetaData(MetaDataJpegFile).Data;
        StreamConstBlob stream(kept);
        sink.SetMetaDataFromStream(stream, MetaDataJpegFile);
        sink.Finish();
        return true;
    }
};

// Installs the fake for one test and removes it afterwards.
class FakeJpegTransformInstalled {
public:
    explicit FakeJpegTransformInstalled(bool succeed = true, int orientationAfter = 1)
    {
        FakeJpegTransform::codes.clear();
        FakeJpegTransform::succeed = succeed;
        FakeJpegTransform::orientationAfter = orientationAfter;
        InstallLosslessJpegTransformer(FakeJpegTransform::Transform);
    }
    ~FakeJpegTransformInstalled() { InstallLosslessJpegTransformer(nullptr); }
};

} // namespace QV::Test
