// libtiff over the program's streams: a handle opened through client procedures
// with its own error handler (which keeps libtiff's last error message and
// shows nothing) and a cap on single allocations, so that nothing global of
// libtiff (which FreeImage shares) is touched. The TIFF loader reads and
// writes through it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include <tiffio.h>

#include "base/stream.h"

namespace QV {

// The largest block libtiff may allocate at once for this handle, and the
// largest band or row buffer the loader makes beside it: a hostile
// header (a strip of 65,535 rows of 4 GiB) fails cleanly instead of filling
// memory. Far above any strip a real file has.
constexpr tmsize_t kTiffMaxBufferBytes = tmsize_t{256} << 20;

// Owns an open libtiff handle and the stream procedures' state; closing it
// (TIFFClose) leaves the stream open for its owner to close.
class TiffClient {
public:
    TiffClient() = default;
    ~TiffClient();
    TiffClient(const TiffClient&) = delete;
    TiffClient& operator=(const TiffClient&) = delete;

    // Opens the TIFF that begins at the start of the stream; false when libtiff
    // refuses it (not a TIFF, a broken header).
    bool OpenRead(IStreamIn& stream);
    // Starts a TIFF at the start of a stream that can also be read back: libtiff
    // reads the directory it wrote last when it links the next one.
    bool OpenWrite(IStreamIn& readBack, IStreamOut& stream);
    // The same in the byte order given, rather than the machine's.
    bool OpenWrite(IStreamIn& readBack, IStreamOut& stream, bool bigEndian);
    // Writes what is pending (a directory not yet written) and closes; false
    // when that write failed.
    bool Close();

    TIFF* Get() const { return m_tiff; }
    // libtiff's last error message for this handle ("" when there was none),
    // its module's name first.
    const std::string& LastError() const { return m_lastError; }
    // Whether libtiff asked to read bytes beyond the end of the stream: it
    // reads only what a directory or a strip declares, so the file was cut
    // short (a value of a tag, a strip or a tile is missing).
    bool ReadPastEnd() const { return m_streams.ReadPastEnd; }

private:
    bool Open(const char* mode);

    // The client data of the procedures: exactly one stream position per
    // handle, whatever libtiff asks.
    struct Streams {
        IStreamIn* In = nullptr;
        IStreamOut* Out = nullptr;
        IStreamCommon* Common = nullptr;
        bool ReadPastEnd = false;
    };

    static tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size);
    static tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size);
    static toff_t SeekProc(thandle_t handle, toff_t offset, int whence);
    static int CloseProc(thandle_t handle);
    static toff_t SizeProc(thandle_t handle);
    static int MapProc(thandle_t handle, void** base, toff_t* size);
    static void UnmapProc(thandle_t handle, void* base, toff_t size);

    static int ErrorHandler(TIFF* tiff, void* client, const char* module, const char* format, va_list arguments);

    Streams m_streams;
    TIFF* m_tiff = nullptr;
    std::string m_lastError;
};

} // namespace QV
