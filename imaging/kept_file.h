// A file that an image was read from, kept by its path and identity instead of
// by its bytes: the lossless paths (turning a JPEG on its coefficients,
// re-writing a PNG chunk by chunk) read it again when they need it, so that an
// image does not hold its file in memory beside its pixels for a use that may
// never come. Made by Image::SetMetaDataFromStream for plain file streams.
#pragma once

#include <stdexcept>
#include <string>

#include "base/blob.h"
#include "base/referenced.h"
#include "platform/file_handle.h"

namespace QV {

class IStreamIn;

// The kept file is no longer the one that was read (changed, replaced, moved
// away or gone) or cannot be read in full: its bytes would not be the image's.
class kept_file_changed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class KeptFile : public Referenced {
public:
    // The file as it was when read: device, inode, size and modification time.
    KeptFile(std::wstring path, const Platform::FileInformation& identity);

    // The file a stream reads, when the stream delivers exactly a regular
    // file's bytes and names its path; null for any other stream (memory, a
    // compressed file), for an empty file and for one too large for a blob.
    static RefPtr<KeptFile> OfStream(IStreamIn& stream);

    const std::wstring& GetPath() const { return m_path; }
    const Platform::FileInformation& GetIdentity() const { return m_identity; }

    // The file's bytes, read afresh into a new blob. Throws kept_file_changed,
    // naming the path, unless the path still leads to the same file with the
    // same size and modification time before and after the read, and every
    // byte came.
    Blob Read() const;

    // Whether the path still leads to the file that was read, unchanged (a
    // look at the file, not a read: Read checks again).
    bool IsUnchanged() const;

    // Whether the path leads to this file now (the same device and inode), as
    // a file written there would replace it.
    bool IsAt(const std::wstring& path) const;

    // Same path and identity.
    bool IsSame(const KeptFile& other) const;

private:
    bool Matches(const Platform::FileInformation& now) const;
    [[noreturn]] void Fail(const std::string& why) const;

    std::wstring m_path;
    Platform::FileInformation m_identity;
};

} // namespace QV
