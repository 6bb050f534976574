// What the program and its FreeImage helper process say to each other: one
// request (the format, what the sink asks, the file's bytes), answered by the
// calls the loader makes on its sink, one message each, ending with the
// loader's result. The helper's answer is read as outside data: nothing in it
// is trusted before it is checked. Used by QV::FreeImageHelper (the program
// side) and by the helper program itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/blob.h"
#include "base/exceptions.h"
#include "imaging/image_stream.h"

namespace QV {

class IStreamIn;

// The channel closed, timed out or carried something no helper sends; what()
// is the detail.
class helper_failure : public invalid_file {
public:
    // reported: the helper itself answered with the error and can serve on.
    explicit helper_failure(std::string detail, bool reported = false)
        : invalid_file(std::move(detail)), m_reported(reported)
    {
    }
    const char* what() const noexcept override { return detail().c_str(); }
    bool Reported() const { return m_reported; }

private:
    bool m_reported;
};

// Byte channels; both throw helper_failure when the bytes cannot go through.
class HelperInput {
public:
    virtual void ReadExact(void* data, std::size_t size) = 0;

protected:
    ~HelperInput() = default;
};

class HelperOutput {
public:
    virtual void WriteAll(const void* data, std::size_t size) = 0;
    // Sends what is buffered; the default buffers nothing.
    virtual void Flush() {}

protected:
    ~HelperOutput() = default;
};

// The file a request carries: no larger than a blob holds, and a helper
// holding a copy of a larger one would be over its memory limit anyway.
constexpr uint64_t kLargestHelperFile = uint64_t{1} << 31;
// Metadata blocks and texts in an answer; a real one is kilobytes.
constexpr uint32_t kLargestHelperBlock = 64u << 20;

struct HelperRequest {
    int32_t format = -1;
    bool thumbnail = false;
    SIZE thumbnailSize{0, 0};
    bool wantOriginalStream = false;
    Blob file;
};

// The request as the program writes it; the file from the stream's start.
void WriteHelperRequest(HelperOutput& output, int32_t format, IImageStream& sink, IStreamIn& file);
// Reads one request; false when the channel ended cleanly before one began.
bool ReadHelperRequest(HelperInput& input, HelperRequest& request);

// The helper's sink: every call becomes a message; the questions are answered
// from the request, ContinueAfterMetaData by asking the program.
class HelperAnswerSink final : public IImageStream {
public:
    HelperAnswerSink(const HelperRequest& request, HelperInput& input, HelperOutput& output);

    void CreatePage(const RECT& rect, PixelFormat format, bool rowsInOrder) override;
    void SetLine(int y, const uint8_t* row) override;
    void SetPalette(const uint32_t* palette) override;
    void Finish() override;
    SIZE GetThumbnailSize() override { return m_request.thumbnailSize; }
    bool IsThumbnail() override { return m_request.thumbnail; }
    bool ContinueAfterMetaData() override;
    bool WantOriginalStream() override { return m_request.wantOriginalStream; }
    void AddPageFlags(uint32_t flags) override;
    void AddImageFlags(uint32_t flags) override;
    void SetFrameDelay(int delay) override;
    void SetDisposalMethod(int method) override;
    void SetBackgroundColor(COLORREF color) override;
    void SetTransparentColor(COLORREF color) override;
    void SetStatistics(const std::wstring& text) override;
    void SetLoaderName(const std::wstring& text) override;
    void SetProperties(const ImageProperties& properties) override;
    void SetMetaDataFromStream(IStreamIn& stream, int kind) override;
    void SetMetaData(const MetaData& entry) override;
    void SetDescription(const MetaData& iptc, const MetaData& xmp) override;

    // The loader's result, or the text of what stopped it; ends the answer.
    void SendResult(bool result);
    void SendError(const std::string& text);

private:
    void Send(uint32_t kind, const std::vector<uint8_t>& payload);

    const HelperRequest& m_request;
    HelperInput& m_input;
    HelperOutput& m_output;
    std::size_t m_stride = 0;  // of the page being sent
};

// Replays the helper's answer on the program's sink, checking each message
// against what came before (a row only of the page made, of its stride, within
// its height). Returns the loader's result; throws helper_failure for an
// error the helper reported or an answer no helper sends, and what the sink
// throws (QV::image_too_large). `original` is the stream the request was made
// from, for the metadata taken from the whole file.
bool ReplayHelperAnswer(HelperInput& input, HelperOutput& output, IImageStream& sink, IStreamIn& original);

} // namespace QV
