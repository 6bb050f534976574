/*
 * Remembers a file by its path and identity (device, inode, size and last write time) instead of
 * holding its bytes, and reads the bytes again on demand. OfStream takes the identity from a
 * stream's open file, and Read hands out a Blob only if the file at the path matches that identity
 * both before and after the reading; otherwise it throws kept_file_changed. The remaining queries
 * compare identities without reading contents.
 */
#include "imaging/kept_file.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/file.h"
#include "base/stream.h"
#include "platform/text.h"

namespace QV {
namespace {

// Closes the descriptor when the read is over, also when it throws.
class ReadHandle {
public:
    explicit ReadHandle(const std::wstring& path) : m_file(Platform::OpenFileRead(path)) {}
    ~ReadHandle()
    {
        if (m_file != Platform::INVALID_HANDLE_VALUE)
            Platform::CloseHandle(m_file);
    }
    // A copy would close the same descriptor a second time.
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    Platform::FileHandle get() const { return m_file; }

private:
    Platform::FileHandle m_file;
};

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

} // namespace

KeptFile::KeptFile(std::wstring path, const Platform::FileInformation& identity)
    : m_path(std::move(path)), m_identity(identity)
{
}

RefPtr<KeptFile> KeptFile::OfStream(IStreamIn& stream)
{
    const auto* file = dynamic_cast<const CFile*>(&stream);
    if (file == nullptr)
        return nullptr;
    // The identity comes from the stream's open descriptor, not from the path, so it describes the
    // file really being read. If another file has taken over the path meanwhile, Read notices the
    // difference.
    Platform::FileInformation identity;
    // A file no blob could hold is not kept either way (the caller's read fails).
    if (!Platform::GetFileInformation(file->GetPlainFile(), identity) || !identity.isRegularFile ||
        identity.size == 0 || identity.size > UINT32_MAX - Blob::kHeaderBytes)
        return nullptr;
    std::wstring path;
    stream.GetFileName(path);
    if (path.empty())
        return nullptr;
    return new RefObj<KeptFile>(std::move(path), identity);
}

bool KeptFile::Matches(const Platform::FileInformation& now) const
{
    // A file replaced by a new one of equal size and time still fails on its inode.
    return now.isRegularFile && now.device == m_identity.device && now.inode == m_identity.inode &&
           now.size == m_identity.size && SameTime(now.lastWriteTime, m_identity.lastWriteTime);
}

void KeptFile::Fail(const std::string& why) const
{
    // Read has no return after its failed checks and depends on this throwing every time.
    throw kept_file_changed(Platform::WideToUtf8(m_path) + ": " + why);
}

Blob KeptFile::Read() const
{
    const ReadHandle file(m_path);
    if (file.get() == Platform::INVALID_HANDLE_VALUE)
        Fail(Platform::WideToUtf8(Platform::SystemErrorText(Platform::GetLastError())));
    Platform::FileInformation before;
    if (!Platform::GetFileInformation(file.get(), before) || !Matches(before))
        Fail("the file has changed since it was read");
    // OfStream has checked this limit, but the constructor accepts any identity.
    if (m_identity.size > UINT32_MAX - Blob::kHeaderBytes)
        Fail("the file is too large to keep");
    Blob bytes;
    bytes.Allocate(static_cast<std::size_t>(m_identity.size));
    // Reads of at most 1 GiB each, as the platform's read takes a 32-bit count.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    std::size_t done = 0;
    // Short reads simply continue: 2.5 GiB takes at least three rounds. An error or an early end
    // leaves done below the size, which the check after the loop reports.
    while (done < bytes.Size()) {
        DWORD read = 0;
        const auto piece = static_cast<DWORD>(std::min(bytes.Size() - done, kPiece));
        if (!Platform::ReadFile(file.get(), bytes.Data() + done, piece, read) || read == 0)
            break;
        done += read;
    }
    // A write that lands during the read shows in the modification time (or the
    // size) afterwards; one byte more or less than the size read is the same fault.
    Platform::FileInformation after;
    uint8_t more = 0;
    DWORD extra = 0;
    // The extra read must succeed with zero bytes, which shows the file ends where expected. The
    // identity is queried last so that it covers this read too.
    if (done != bytes.Size() || !Platform::ReadFile(file.get(), &more, 1, extra) || extra != 0 ||
        !Platform::GetFileInformation(file.get(), after) || !Matches(after))
        Fail("the file has changed since it was read");
    return bytes;
}

bool KeptFile::IsUnchanged() const
{
    Platform::FileInformation now;
    return Platform::GetFileInformation(m_path, now) && Matches(now);
}

bool KeptFile::IsAt(const std::wstring& path) const
{
    Platform::FileInformation there;
    // Size and time are left out, so a file edited in place still counts, as does another hard
    // link to it.
    return Platform::GetFileInformation(path, there) && there.device == m_identity.device &&
           there.inode == m_identity.inode;
}

bool KeptFile::IsSame(const KeptFile& other) const
{
    // Paths are compared as text, so one file kept under two names is not the same here.
    return m_path == other.m_path && m_identity.device == other.m_identity.device &&
           m_identity.inode == other.m_identity.inode && m_identity.size == other.m_identity.size &&
           SameTime(m_identity.lastWriteTime, other.m_identity.lastWriteTime);
}

} // namespace QV
