// The part of QV::Blob that needs a stream: loading a stream's whole content.
#include "base/blob.h"

#include "base/stream.h"

namespace QV {

bool Blob::Load(IStreamIn& stream)
{
    ULONGLONG size = 0;
    stream.GetSize(size);
    // A block, header included, is counted in 32 bits.
    if (size < 1 || size > UINT32_MAX - kHeaderBytes)
        return false;
    Resize(static_cast<std::size_t>(size));
    // A stream may deliver fewer bytes than its size (a file cut short while
    // open, a stream not at its start): the rest of the block would be garbage.
    DWORD read = 0;
    return stream.Read(Data(), static_cast<DWORD>(size), &read) && read == size;
}

} // namespace QV
