#include "base/shell_file_operation.h"

#include <cerrno>
#include <memory>

#include "base/file.h"

namespace QV {
namespace {

// Confirms the deletion the caller already decided on and keeps the reason
// of a failure, asking the user nothing.
class TrashHost final : public IFileOperationHost {
public:
    bool ConfirmDelete(const std::vector<std::wstring>&, bool) override { return true; }
    OverwriteAnswer ConfirmOverwrite(const std::wstring&, const std::wstring&) override { return OverwriteAnswer::No; }
    void ReportError(const std::wstring&, const std::wstring& message) override { failure = message; }

    std::wstring failure;
};

// Writes the copy as a save writes its output: into a temporary file beside
// the target that takes the target's place only once it is whole, so that a
// disk too full for it leaves the old file as it was.
class CommittedReplacer final : public IFileReplacer {
public:
    int ReplaceWithCopy(const std::wstring& source, const std::wstring& target, Failure& failure) override
    {
        CFile in;
        if (!in.OpenRead(source))
            return FailedAt(source, failure);
        CFileTemp out;
        // The name is replaced, not the file it holds: a file with a second
        // name (a backup tree of hard links, say, or another account's file)
        // keeps its old content and permissions under its other names, and a
        // link there (which may be another account's) or a pipe is replaced
        // itself.
        if (!out.OpenWrite(target, CFileTemp::LinkAtTarget::ReplaceTheName))
            return FailedAt(target, failure);
        static constexpr DWORD kBlock = 65536;
        const auto buffer = std::make_unique<char[]>(kBlock);
        for (DWORD read = kBlock; read == kBlock;) {
            if (!in.Read(buffer.get(), kBlock, &read)) {
                const int error = FailedAt(source, failure);
                out.Abort();
                return error;
            }
            // A failed write is remembered: the commit then refuses with its reason.
            if (read != 0 && !out.Write(buffer.get(), read, nullptr))
                break;
        }
        if (out.Close(nullptr))
            return 0;
        const int error = FailedAt(target, failure);
        failure.nameChanged = out.NameWasChanged();
        return error;
    }

private:
    static int FailedAt(const std::wstring& path, Failure& failure)
    {
        const int error = Platform::GetLastError();
        failure.path = path;
        return error != 0 ? error : EIO;
    }
};

} // namespace

int ShellFileOperation::Run(IFileOperationHost& host)
{
    CommittedReplacer replacer;
    return Platform::SHFileOperationW(m_fileOp, host, replacer);
}

bool MoveToTrash(const std::wstring& path, std::wstring& failure)
{
    ShellFileOperation operation({path});
    operation.m_fileOp.wFunc = FO_DELETE;
    operation.m_fileOp.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION;
    TrashHost host;
    if (operation.Run(host) == 0)
        return true;
    failure = host.failure;
    return false;
}

} // namespace QV
