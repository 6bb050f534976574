#include "mainframe/automation/quorvandale.h"

#include <cerrno>
#include <stdexcept>

#include "folder/folder_state.h"
#include "mainframe/frame/main_frame.h"
#include "platform/file_handle.h"
#include "platform/text.h"

namespace {

// Opens the path in the window; `strict` makes a path that did not open the
// call's failure, before anything else happens.
void OpenAndRaise(const std::wstring& path, bool strict, void (*then)(CMainFrame&))
{
    CMainFrame* frame = g_MainFrame;
    if (frame == nullptr)
        return;
    const std::wstring problem = OpenAutomationPath(frame->GetState().GetFolderState(), path);
    if (strict && !problem.empty())
        throw std::runtime_error(QV::Platform::WideToUtf8(problem));
    if (then != nullptr)
        then(*frame);
    frame->Raise();
}

} // namespace

std::wstring OpenAutomationPath(FolderState& folder, const std::wstring& path)
{
    if (path.empty())
        return L"No path was given.";
    // The caller's working folder is not ours: a relative path names nothing here.
    if (path.front() != L'/')
        return path + L" is not an absolute path.";
    QV::Platform::FileInformation information;
    if (!QV::Platform::GetFileInformation(path, information))
        return path + L": " + QV::Platform::SystemErrorText(errno);
    const std::wstring cannotOpen = L" cannot be opened as a folder.";
    if (information.isFolder)
        return folder.OpenFolderPath(path) ? std::wstring() : path + cannotOpen;
    const std::size_t slash = path.find_last_of(L'/');
    // A file in the root folder keeps the root as its folder.
    const std::wstring parent = slash == 0 ? std::wstring(L"/") : path.substr(0, slash);
    if (!folder.OpenFolderPath(parent))
        return parent + cannotOpen;
    folder.SelectItemByName(path.substr(slash + 1));
    return {};
}

void CQuorvandale::OpenFolder(const std::wstring& path) { OpenAndRaise(path, true, nullptr); }

void CQuorvandale::ShowFullScreen(const std::wstring& path)
{
    OpenAndRaise(path, false, [](CMainFrame& frame) { frame.ShowSlideShow(true); });
}

void CQuorvandale::SlideShow(const std::wstring& path)
{
    OpenAndRaise(path, false, [](CMainFrame& frame) { frame.ShowSlideShow(false); });
}
