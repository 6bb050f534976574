/*
 * Builds the texts of the delete, overwrite and error boxes and turns the button pressed into the
 * answer a file operation acts on. The members that show a box take its text from the static
 * members, which show nothing themselves. No state is kept from one call to the next.
 */
#include "base/wx/file_operation_host_wx.h"

#include "base/message_box.h"
#include "platform/format.h"

namespace QV {
namespace {

constexpr UINT kQuestionStyle = MB_YESNO | MB_ICONQUESTION;
constexpr UINT kOverwriteStyle = MB_YESNOCANCEL | MB_ICONEXCLAMATION;
constexpr UINT kErrorStyle = MB_OK | MB_ICONHAND;

// The name a user knows a path by: its last part.
std::wstring NameOf(const std::wstring& path)
{
    std::wstring trimmed = path;
    // Without this, a folder given as '/a/b/' would have an empty name: it is cut to '/a/b', whose
    // part after the last slash is 'b'. The size check keeps one character, so '/' stays '/'.
    while (trimmed.size() > 1 && trimmed.back() == L'/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind(L'/');
    return slash == std::wstring::npos || trimmed.size() == 1 ? trimmed : trimmed.substr(slash + 1);
}

} // namespace

std::wstring FileOperationHostWx::DeleteQuestion(const std::vector<std::wstring>& paths, bool toTrash)
{
    if (paths.size() == 1)
        return Platform::FormatString(toTrash ? L"Are you sure you want to move '%s' to the Trash?"
                                         : L"Are you sure you want to delete '%s' permanently?",
                                 NameOf(paths.front()));
    return Platform::FormatString(toTrash ? L"Are you sure you want to move these %d items to the Trash?"
                                     : L"Are you sure you want to delete these %d items permanently?",
                             static_cast<int>(paths.size()));
}

std::wstring FileOperationHostWx::OverwriteQuestion(const std::wstring& source, const std::wstring& target)
{
    // The name and the first path are those of the file that would be lost; the last path is the
    // one that takes its place.
    return Platform::FormatString(L"This folder already contains a file named '%s'.\n\n%s\n\nWould you like to replace "
                             L"it with\n\n%s?",
                             NameOf(target), target, source);
}

std::wstring FileOperationHostWx::ErrorText(const std::wstring& path, const std::wstring& message)
{
    return Platform::FormatString(L"Cannot work on '%s':\n%s", path, message);
}

bool FileOperationHostWx::ConfirmDelete(const std::vector<std::wstring>& paths, bool toTrash)
{
    // An empty list counts as agreed, without a box.
    if (paths.empty())
        return true;
    return CMessageBox().ShowText(DeleteQuestion(paths, toTrash), kQuestionStyle) == IDYES;
}

OverwriteAnswer FileOperationHostWx::ConfirmOverwrite(const std::wstring& source, const std::wstring& target)
{
    switch (CMessageBox().ShowText(OverwriteQuestion(source, target), kOverwriteStyle)) {
    case IDYES:
        return OverwriteAnswer::Yes;
    case IDNO:
        return OverwriteAnswer::No;
    // IDCANCEL and any other result stop the operation, so a file is replaced only on an explicit
    // Yes.
    default:
        return OverwriteAnswer::Cancel;
    }
}

void FileOperationHostWx::ReportError(const std::wstring& path, const std::wstring& message)
{
    CMessageBox().ShowText(ErrorText(path, message), kErrorStyle);
}

} // namespace QV
