#include "base/shell_file_operation.h"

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

} // namespace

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
