// The part of QV::Blob that needs a stream: loading a stream's whole content.
#include "imaging/blob.h"

#include "base/stream.h"

namespace QV {

bool Blob::Load(IStreamIn& stream)
{
    ULONGLONG size = 0;
    stream.GetSize(size);
    if (size < 1)
        return false;
    Resize(static_cast<std::size_t>(size));
    return stream.Read(Data(), static_cast<DWORD>(size), nullptr);
}

} // namespace QV
