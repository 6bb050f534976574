// The byte-stream interfaces through which every loader, archive, cache and tool
// reads and writes: IStreamIn (read), IStreamOut (write) and their common part
// IStreamCommon (seek, size, name, abort, close). Files, memory, resources and
// compressed files implement them.
#pragma once

#include <string>

#include "base/status.h"
#include "platform/win_types.h"

namespace QV {

class IStreamCommon {
public:
    virtual ~IStreamCommon() = default;

    // Moves by `distance` from FILE_BEGIN, FILE_CURRENT or FILE_END (any other
    // origin counts as FILE_BEGIN); returns the new position. The file streams
    // return INVALID_SET_FILE_POINTER on failure; the memory streams define
    // FILE_END and the result their own way.
    virtual ULONGLONG Seek(int origin, LONGLONG distance) = 0;
    // Fills and returns the caller's value.
    virtual ULONGLONG GetSize(ULONGLONG& size) = 0;
    // A path for file streams, empty for memory streams.
    virtual void GetFileName(std::wstring& name) = 0;
    // Stops using the stream without finishing it.
    virtual bool Abort() = 0;
    // Finishes the stream (a temporary output is committed); problems go to
    // `status`, which may be null.
    virtual bool Close(IStatus* status) = 0;
};

class IStreamIn : public virtual IStreamCommon {
public:
    // `read` (may be null) receives the count delivered; what the result means
    // is stated by each implementation.
    virtual bool Read(void* buffer, DWORD count, DWORD* read) = 0;
};

class IStreamOut : public virtual IStreamCommon {
public:
    virtual bool Write(const void* buffer, DWORD count, DWORD* written) = 0;
    virtual bool Flush() = 0;
};

} // namespace QV
