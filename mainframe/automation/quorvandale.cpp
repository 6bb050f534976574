#include "mainframe/automation/quorvandale.h"

#include "folder/folder_state.h"
#include "mainframe/frame/main_frame.h"
#include "platform/file_handle.h"

namespace {

void OpenAndRaise(const std::wstring& path, void (*then)(CMainFrame&))
{
    CMainFrame* frame = g_MainFrame;
    if (frame == nullptr)
        return;
    OpenAutomationPath(frame->GetState().GetFolderState(), path);
    if (then != nullptr)
        then(*frame);
    frame->Raise();
}

} // namespace

void OpenAutomationPath(FolderState& folder, const std::wstring& path)
{
    QV::Platform::FileInformation information;
    if (path.empty() || !QV::Platform::GetFileInformation(path, information))
        return;
    if (information.isFolder) {
        folder.OpenFolderPath(path);
        return;
    }
    const std::size_t slash = path.find_last_of(L'/');
    if (slash == std::wstring::npos)
        return;
    // A file in the root folder keeps the root as its folder.
    const std::wstring parent = slash == 0 ? std::wstring(L"/") : path.substr(0, slash);
    if (folder.OpenFolderPath(parent))
        folder.SelectItemByName(path.substr(slash + 1));
}

void CQuorvandale::OpenFolder(const std::wstring& path) { OpenAndRaise(path, nullptr); }

void CQuorvandale::ShowFullScreen(const std::wstring& path)
{
    OpenAndRaise(path, [](CMainFrame& frame) { frame.ShowSlideShow(true); });
}

void CQuorvandale::SlideShow(const std::wstring& path)
{
    OpenAndRaise(path, [](CMainFrame& frame) { frame.ShowSlideShow(false); });
}
