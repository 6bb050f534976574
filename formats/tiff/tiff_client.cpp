#include "formats/tiff/tiff_client.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

namespace QV {
namespace {

// What a procedure returns to libtiff for a failed seek.
constexpr toff_t kTiffSeekFailed = static_cast<toff_t>(-1);
// The name libtiff puts in its messages.
constexpr const char* kClientName = "MemSource";

// libtiff's warnings are not shown. Answering 1 keeps libtiff from passing a
// message on to the process-wide handlers.
int SilentHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// The stream's position; false when the stream cannot say.
bool CurrentPosition(IStreamCommon& stream, uint64_t& position)
{
    position = stream.Seek(FILE_CURRENT, 0);
    return position != INVALID_SET_FILE_POINTER;
}

// Moves to an absolute position; false unless the stream got exactly there.
bool SeekTo(IStreamCommon& stream, uint64_t target)
{
    if (target > static_cast<uint64_t>(std::numeric_limits<LONGLONG>::max()))
        return false;
    return stream.Seek(FILE_BEGIN, static_cast<LONGLONG>(target)) == target;
}

} // namespace

TiffClient::~TiffClient()
{
    if (m_tiff != nullptr)
        TIFFClose(m_tiff);
}

bool TiffClient::OpenRead(IStreamIn& stream)
{
    m_streams = {&stream, nullptr, &stream};
    return Open("r");
}

bool TiffClient::OpenWrite(IStreamIn& readBack, IStreamOut& stream)
{
    m_streams = {&readBack, &stream, &stream};
    return Open("w");
}

bool TiffClient::OpenWrite(IStreamIn& readBack, IStreamOut& stream, bool bigEndian)
{
    m_streams = {&readBack, &stream, &stream};
    return Open(bigEndian ? "wb" : "wl");
}

bool TiffClient::Open(const char* mode)
{
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        throw std::bad_alloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kTiffMaxBufferBytes);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ErrorHandler, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), SilentHandler, nullptr);
    m_tiff = TIFFClientOpenExt(kClientName, mode, &m_streams, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                               MapProc, UnmapProc, options.get());
    return m_tiff != nullptr;
}

int TiffClient::ErrorHandler(TIFF*, void* client, const char* module, const char* format, va_list arguments)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    std::string& last = static_cast<TiffClient*>(client)->m_lastError;
    // The module is libtiff's routine, or the handle's name, which says nothing.
    const bool named = module != nullptr && *module != '\0' && std::strcmp(module, kClientName) != 0;
    last = named ? std::string(module) + ": " + message : std::string(message);
    return 1;
}

bool TiffClient::Close()
{
    if (m_tiff == nullptr)
        return false;
    const bool flushed = TIFFFlush(m_tiff) != 0;
    TIFFClose(m_tiff);
    m_tiff = nullptr;
    return flushed;
}

// A stream that throws (a compressed file with bad data) must not unwind
// through libtiff: the exception becomes a failed read or write, which libtiff
// reports through its results.

tmsize_t TiffClient::ReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* streams = static_cast<Streams*>(handle);
    if (streams->In == nullptr || size < 0)
        return 0;
    tmsize_t done = 0;
    try {
        while (done < size) {
            const auto count = static_cast<DWORD>(std::min<tmsize_t>(size - done, 1 << 30));
            DWORD read = 0;
            if (!streams->In->Read(static_cast<uint8_t*>(buffer) + done, count, &read) || read == 0)
                break;
            done += static_cast<tmsize_t>(read);
        }
    } catch (const std::exception&) {
        return -1;
    }
    if (done < size)
        streams->ReadPastEnd = true;
    return done;
}

tmsize_t TiffClient::WriteProc(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* streams = static_cast<Streams*>(handle);
    if (streams->Out == nullptr || size < 0)
        return 0;
    tmsize_t done = 0;
    try {
        while (done < size) {
            const auto count = static_cast<DWORD>(std::min<tmsize_t>(size - done, 1 << 30));
            DWORD written = 0;
            if (!streams->Out->Write(static_cast<const uint8_t*>(buffer) + done, count, &written) || written == 0)
                break;
            done += static_cast<tmsize_t>(written);
        }
    } catch (const std::exception&) {
        return -1;
    }
    return done;
}

// libtiff passes a step back as a huge unsigned offset (one byte back is
// 0xFFFF...FFFF with SEEK_CUR): every request is turned into the 64-bit
// absolute position it means and reached from FILE_BEGIN, which every stream
// takes the same way (the memory streams count FILE_END their own way); a
// position the stream cannot reach exactly is a failure.
toff_t TiffClient::SeekProc(thandle_t handle, toff_t offset, int whence)
{
    IStreamCommon& stream = *static_cast<Streams*>(handle)->Common;
    try {
        uint64_t target = offset;
        if (whence == SEEK_CUR || whence == SEEK_END) {
            uint64_t base = 0;
            if (whence == SEEK_CUR) {
                if (!CurrentPosition(stream, base))
                    return kTiffSeekFailed;
            } else {
                ULONGLONG size = 0;
                base = stream.GetSize(size);
            }
            const auto distance = static_cast<int64_t>(offset);
            // Before the start of the stream, or beyond any position.
            if (distance < 0 ? static_cast<uint64_t>(-(distance + 1)) >= base : offset > UINT64_MAX - base)
                return kTiffSeekFailed;
            target = base + offset;  // modulo 2^64: a step back lands below base
        }
        if (!SeekTo(stream, target))
            return kTiffSeekFailed;
        return target;
    } catch (const std::exception&) {
        return kTiffSeekFailed;
    }
}

int TiffClient::CloseProc(thandle_t) { return 0; }

toff_t TiffClient::SizeProc(thandle_t handle)
{
    ULONGLONG size = 0;
    return static_cast<Streams*>(handle)->Common->GetSize(size);
}

int TiffClient::MapProc(thandle_t, void**, toff_t*) { return 0; }

void TiffClient::UnmapProc(thandle_t, void*, toff_t) {}

} // namespace QV
