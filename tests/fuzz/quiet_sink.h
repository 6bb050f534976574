// The base of the loader fuzz targets' image sinks: the calls that none of them
// checks do nothing, and no thumbnail is asked for. Each sink makes its own
// pages, rows and palette, and says whether it wants the original stream.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"
#include "imaging/image_stream.h"

namespace QV::Fuzz {

class QuietSink : public IImageStream {
public:
    void Finish() override {}
    SIZE GetThumbnailSize() override { return SIZE{0, 0}; }
    bool IsThumbnail() override { return false; }
    bool ContinueAfterMetaData() override { return true; }
    void AddPageFlags(uint32_t) override {}
    void AddImageFlags(uint32_t) override {}
    void SetFrameDelay(int) override {}
    void SetDisposalMethod(int) override {}
    void SetBackgroundColor(COLORREF) override {}
    void SetTransparentColor(COLORREF) override {}
    void SetStatistics(const std::wstring&) override {}
    void SetLoaderName(const std::wstring&) override {}
    void SetProperties(const ImageProperties&) override {}
    void SetMetaDataFromStream(IStreamIn&, int) override {}
    void SetMetaData(const MetaData&) override {}
    void SetDescription(const MetaData&, const MetaData&) override {}
};

} // namespace QV::Fuzz
