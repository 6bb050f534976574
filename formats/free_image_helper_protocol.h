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

#include "base/stream.h"
#include "base/exceptions.h"
#include "imaging/image_stream.h"
#include "platform/file_mapping.h"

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
    // The descriptor the other side sent next, owned by the caller; the
    // default channel carries none.
    virtual int ReceiveDescriptor() { throw helper_failure("the channel carries no descriptors"); }

protected:
    ~HelperInput() = default;
};

class HelperOutput {
public:
    virtual void WriteAll(const void* data, std::size_t size) = 0;
    // Sends what is buffered; the default buffers nothing.
    virtual void Flush() {}
    // Whether SendDescriptor can hand the other side a descriptor (a socket
    // to another process can).
    virtual bool CarriesDescriptors() const { return false; }
    // Sends a duplicate of the descriptor after what was flushed.
    virtual void SendDescriptor(int) { throw helper_failure("the channel carries no descriptors"); }

protected:
    ~HelperOutput() = default;
};

// The memory both sides map: the file of a request at its start, the rows of
// the page being answered after it.
class HelperArea {
public:
    // The bytes [offset, offset + size); with `grow` (the side that writes
    // them) the area grows to hold them. Throws helper_failure when the area
    // does not hold them or would be larger than kLargestHelperArea.
    virtual uint8_t* Reach(uint64_t offset, uint64_t size, bool grow) = 0;

protected:
    ~HelperArea() = default;
};

// The file a request carries: a helper holding a larger one would be over its
// memory limit anyway.
constexpr uint64_t kLargestHelperFile = uint64_t{1} << 31;
// The file and the rows of the largest page the pixel budget allows, with room.
constexpr uint64_t kLargestHelperArea = uint64_t{4} << 30;
// Metadata blocks and texts in an answer; a real one is kilobytes.
constexpr uint32_t kLargestHelperBlock = 64u << 20;

struct HelperRequest {
    int32_t format = -1;
    bool thumbnail = false;
    SIZE thumbnailSize{0, 0};
    bool wantOriginalStream = false;
    const uint8_t* file = nullptr;  // in the area, or in `mapped`
    uint64_t fileSize = 0;
    // The file handed by descriptor, mapped; and why it could not be, which
    // the helper answers as that file's error.
    Platform::FileMapping mapped;
    std::string fileError;
};

// The request as the program writes it. The file, from the stream's start:
// a plain file (QV::CFile) goes by descriptor, read-only, where the channel
// carries descriptors; any other stream is copied into the area.
void WriteHelperRequest(HelperOutput& output, HelperArea& area, int32_t format, IImageStream& sink, IStreamIn& file);
// Reads one request; false when the channel ended cleanly before one began.
bool ReadHelperRequest(HelperInput& input, HelperArea& area, HelperRequest& request);

// The helper's first answer to a request, sent as soon as it has read it: a
// helper that ends before it is read never saw the file (it ended while idle),
// so the file is not to blame. ReadHelperAcceptance throws helper_failure
// when the channel closes first or something else comes.
void SendHelperAcceptance(HelperOutput& output);
void ReadHelperAcceptance(HelperInput& input);

// The file of a request as a stream.
class HelperFileStream final : public IStreamIn {
public:
    HelperFileStream(const uint8_t* data, uint64_t size) : m_data(data), m_size(size) {}
    ULONGLONG Seek(int origin, LONGLONG distance) override;
    ULONGLONG GetSize(ULONGLONG& size) override { return size = m_size; }
    void GetFileName(std::wstring& name) override { name.clear(); }
    bool Abort() override { return true; }
    bool Close(IStatus*) override { return true; }
    // True when at least one byte was delivered.
    bool Read(void* buffer, DWORD count, DWORD* read) override;

private:
    const uint8_t* m_data;
    uint64_t m_size;
    uint64_t m_position = 0;
};

// The helper's sink: every call becomes a message; the questions are answered
// from the request, ContinueAfterMetaData by asking the program.
class HelperAnswerSink final : public IImageStream {
public:
    HelperAnswerSink(const HelperRequest& request, HelperInput& input, HelperOutput& output, HelperArea& area);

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
    // A size over the pixel budget comes to the program as the refusal it is
    // (QV::image_too_large), with its text.
    void SendResult(bool result);
    void SendError(const std::string& text);
    void SendTooLarge(const std::string& text);

private:
    void Send(uint32_t kind, const std::vector<uint8_t>& payload);
    bool Ask(uint32_t kind);

    const HelperRequest& m_request;
    HelperInput& m_input;
    HelperOutput& m_output;
    HelperArea& m_area;
    int m_pages = 0;
    // The page being sent: its rows in the area.
    uint8_t* m_rows = nullptr;
    std::size_t m_stride = 0;
    int m_height = 0;
    std::size_t m_unsent = 0;  // row bytes written since the rows were last announced
};

// Replays the helper's answer on the program's sink, checking each message
// against what came before (a row only of the page made, of its stride, within
// its height). Returns the loader's result; throws helper_failure for an
// error the helper reported or an answer no helper sends, QV::image_too_large
// for a size the helper's loader refused, and what the sink throws
// (QV::image_too_large). `original` is the stream the request was made
// from, for the metadata taken from the whole file.
bool ReplayHelperAnswer(HelperInput& input, HelperOutput& output, HelperArea& area, IImageStream& sink,
                        IStreamIn& original);

} // namespace QV
